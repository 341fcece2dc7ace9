# Shared by scripts/run and scripts/test: installs what the build needs and builds into build/.
# Sourced, not run. Safe to run again: it installs only what is missing.

VELMORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VELMORA_BUILD="$VELMORA_ROOT/build"

# Debian packages: the build, Qt's own Chinese translation the programs carry, the Song-style
# face the pictures are drawn in, the X server the window's tests run in with a small window
# manager (openbox: the tests of the window's frame on laptops' screens), and openpyxl, which
# the tests read the report's workbook with.
VELMORA_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libturbojpeg0-dev qt6-translations-l10n libzip-dev zlib1g-dev
    fonts-arphic-gbsn00lp
    xvfb xauth openbox
    python3-openpyxl
)

velmora_install_missing() {
    local missing=()
    for pkg in "${VELMORA_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Velmora needs these packages: ${missing[*]}" >&2
        echo "Install them with:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}" >&2
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

velmora_build() {
    cmake -S "$VELMORA_ROOT" -B "$VELMORA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
        cmake --build "$VELMORA_BUILD"
}
