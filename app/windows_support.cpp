#include "app/windows_support.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "app/texts.h"

#include <windows.h>

#include <string>
#endif

namespace velmora {

#ifdef Q_OS_WIN

namespace {

// The folder of the running program, with a backslash at its end.
std::wstring programFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// "10.0 (build 19045)": the version the system reports for itself, whatever the program's manifest
// says about the versions it knows.
std::wstring windowsVersion()
{
    using RtlGetVersion = LONG(WINAPI *)(OSVERSIONINFOW *);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    const auto get = reinterpret_cast<RtlGetVersion>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (!get || get(&info) != 0)
        return {};
    return std::to_wstring(info.dwMajorVersion) + L'.' + std::to_wstring(info.dwMinorVersion) +
           reinterpret_cast<const wchar_t *>(app_texts::BuildBefore) +
           std::to_wstring(info.dwBuildNumber) +
           reinterpret_cast<const wchar_t *>(app_texts::BuildAfter);
}

} // namespace

bool checkWindowsSupported()
{
    // The plugin the folder carries, as qt.conf names its place.
    const std::wstring plugin = programFolder() + L"plugins\\platforms\\qwindows.dll";
    if (GetFileAttributesW(plugin.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true; // an incomplete folder: Qt names what it misses
    // Loading it resolves everything it imports from the system, as Qt's own loading will; the
    // system shows no message of its own for a function or DLL it lacks.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExW(plugin.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = module ? ERROR_SUCCESS : GetLastError();
    SetErrorMode(oldMode);
    if (module) {
        FreeLibrary(module);
        return true;
    }
    if (error != ERROR_PROC_NOT_FOUND && error != ERROR_MOD_NOT_FOUND)
        return true;
    std::wstring text = reinterpret_cast<const wchar_t *>(app_texts::WindowsTooOld);
    if (const std::wstring version = windowsVersion(); !version.empty())
        text += reinterpret_cast<const wchar_t *>(app_texts::ThisWindows) + version;
    MessageBoxW(nullptr, text.c_str(), reinterpret_cast<const wchar_t *>(app_texts::MessageTitle),
                MB_OK | MB_ICONERROR);
    return false;
}

#else

bool checkWindowsSupported()
{
    return true;
}

#endif

} // namespace velmora
