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

# Wine, and the packages that run it on a private X server with a window manager; locales holds
# the definitions from which the Unix locale that makes Wine a simplified-Chinese system is made.
VELMORA_WINE_PACKAGES=(wine64 wine xvfb openbox locales)
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# Wine makes a prefix the system of the Unix locale it runs in: zh_CN.UTF-8 gives a
# simplified-Chinese Windows (ANSI and OEM code page 936, locale zh-CN), as our users have;
# C.UTF-8 gives an English (en-US) one, ANSI code page 1252 and OEM 437.
VELMORA_WINE_ZH_CN=zh_CN.UTF-8
VELMORA_WINE_EN_US=C.UTF-8

# Makes the Unix locale zh_CN.UTF-8 when the system lacks it: without it Wine silently makes an
# English system.
velmora_make_zh_cn_locale() {
    locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8' && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Wine needs the locale zh_CN.UTF-8; make it with:  sudo localedef -i zh_CN -f UTF-8 zh_CN.UTF-8" >&2
        return 1
    fi
    localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
}

# Prints the value NAME (ACP, the ANSI code page, or OEMCP, a new console's) of the code pages of
# the Wine prefix WINEPREFIX, as Windows keeps them in its registry.
velmora_wine_code_page() {
    "$WINE" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v "$1" 2>/dev/null |
        tr -d '\r' | awk -v name="$1" '$1 == name { print $3 }'
}

# Fails, saying so, unless the prefix WINEPREFIX has the ANSI and OEM code page $1.
velmora_check_wine_code_page() {
    local name value
    for name in ACP OEMCP; do
        value=$(velmora_wine_code_page "$name")
        if [ "$value" != "$1" ]; then
            echo "The Wine prefix $WINEPREFIX has $name '${value:-none}', not $1 (LANG=${LANG:-unset})" >&2
            return 1
        fi
    done
}

# Makes a fresh Wine prefix in folder $1 as a system of the Unix locale $2, without Mono and
# Gecko, which nothing here needs and whose installers would ask. Every later Wine command in it
# must run in the same locale: Wine sets the system's language from it at each start.
velmora_make_wine_prefix() {
    WINEPREFIX=$1 LANG=$2 LC_ALL=$2 LANGUAGE='' WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        "$WINE" wineboot --init >/dev/null 2>&1 || true
}

# Starts a private X server with openbox (so that windows get frames), its screen large enough
# for the window at 200% display scaling, and a fresh Wine prefix,
# a simplified-Chinese system (code page 936, checked), in the scratch folder $1; exports
# DISPLAY, WINEPREFIX, WINEDEBUG and the locale, and adds the servers' process ids to the
# caller's array pids, for its clean-up (velmora_end_wine_desktop). The prefix is made with the
# display set, so its desktop draws there.
velmora_start_wine_desktop() {
    local work=$1
    velmora_make_zh_cn_locale
    Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
    openbox >/dev/null 2>&1 &
    pids+=($!)
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export LANG=$VELMORA_WINE_ZH_CN LC_ALL=$VELMORA_WINE_ZH_CN
    unset LANGUAGE
    velmora_make_wine_prefix "$WINEPREFIX" "$LANG"
    velmora_check_wine_code_page 936
}

# Sets the display scaling of the prefix WINEPREFIX to $1 dots per inch (96 is 100%, 120 125%,
# 144 150%, 192 200%) and waits for its Wine server to end, so that the next program started
# there reads it. Every Wine program of the prefix must have ended: fails when the server is
# still running after a minute.
velmora_set_wine_dpi() {
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 &&
        timeout 60 "$WINESERVER" -w
}

# Ends the Wine prefixes in $1 (every folder prefix*) and the processes in pids, and removes $1.
velmora_end_wine_desktop() {
    local work=$1 prefix
    for prefix in "$work"/prefix*; do
        [ -d "$prefix" ] && WINEPREFIX="$prefix" "$WINESERVER" -k 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
