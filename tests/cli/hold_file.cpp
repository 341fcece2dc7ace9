// hold_file PATH SECONDS: opens the file at PATH as an image viewer or a virus scanner does (read
// access, shared for reading only), says "held" on standard output and keeps it open for SECONDS.
// Windows only: the tests' stand-in for another program that has a picture open.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3)
        return 2;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(DWORD(std::wcstoul(argv[2], nullptr, 10) * 1000));
    CloseHandle(file);
    return 0;
}
