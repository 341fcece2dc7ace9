# Shared by scripts/build-windows and scripts/test-windows: the Windows build's packages, folders
# and checks. Sourced after setup.sh, not run.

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
