# Shared by scripts/build-windows, scripts/test-windows and scripts/make-screenshots-windows: the
# Windows build's packages, folders and checks, and Wine on a private desktop. Sourced after
# setup.sh, not run.

# Debian packages: the mingw-w64 compilers with posix threads (Qt 6 needs them), nasm for
# libjpeg-turbo's SIMD code, dpkg-dev for apt-get source, python3 for the zip file.
VELMORA_WINDOWS_PACKAGES=(
    mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    nasm dpkg-dev xz-utils python3
)

VELMORA_WINDOWS_BUILD="$VELMORA_ROOT/build-windows"
VELMORA_WINDOWS_ZIP="$VELMORA_WINDOWS_BUILD/velmora-windows-x64.zip"
VELMORA_WINDOWS_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/velmora/windows"

# The MinGW runtime the programs and Qt's DLLs load.
VELMORA_MINGW_RUNTIME=(
    /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll
    /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll
)

# DLLs that every Windows 10 and 11 has, which a portable folder does not carry.
VELMORA_WINDOWS_SYSTEM_DLLS=(
    advapi32 authz bcrypt comctl32 comdlg32 crypt32 d3d9 d3d11 d3d12 dwmapi dwrite dxgi gdi32 imm32
    kernel32 mpr msvcrt netapi32 ntdll ole32 oleaut32 opengl32 rpcrt4 setupapi shcore shell32 shlwapi
    user32 userenv uxtheme version winmm ws2_32 wtsapi32
)

# Prints, one a line, the DLLs that an .exe or .dll under folder $1 imports and that are neither
# in $1 itself nor Windows' own. Prints nothing when the folder is complete.
velmora_missing_dlls() {
    local folder=$1 name system=" ${VELMORA_WINDOWS_SYSTEM_DLLS[*]} "
    find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 |
        xargs -0 -n1 x86_64-w64-mingw32-objdump -p | sed -n 's/^\s*DLL Name: //p' |
        tr 'A-Z' 'a-z' | sort -u | while read -r name; do
            case "$name" in api-ms-win-*) continue ;; esac
            [[ "$system" == *" ${name%.dll} "* ]] && continue
            [ -n "$(find "$folder" -maxdepth 1 -iname "$name" -print -quit)" ] && continue
            echo "$name"
        done
}

# Wine, and the packages that run it on a private X server with a window manager.
VELMORA_WINE_PACKAGES=(wine64 wine xvfb openbox)
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# Starts a private X server with openbox (so that windows get frames) and a fresh Wine prefix in
# the scratch folder $1, exports DISPLAY, WINEPREFIX and WINEDEBUG, and adds the servers' process
# ids to the caller's array pids, for its clean-up (velmora_end_wine_desktop). The prefix is made
# with the display set, so its desktop draws there; without Mono and Gecko, which nothing here
# needs and whose installers would ask.
velmora_start_wine_desktop() {
    local work=$1
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
    openbox >/dev/null 2>&1 &
    pids+=($!)
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    "$WINE" wineboot --init >/dev/null 2>&1 || true
}

# Ends the Wine prefix in $1 and the processes in pids, and removes $1.
velmora_end_wine_desktop() {
    local work=$1
    WINEPREFIX="$work/prefix" "$WINESERVER" -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
