// hold_file SECONDS PATH...: opens each file as an image viewer or a virus scanner does (read
// access, shared for reading only), says "held" on standard output and keeps them open for
// SECONDS. Windows only: the tests' stand-in for other programs that have pictures open.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t **argv)
{
    if (argc < 3)
        return 2;
    for (int i = 2; i < argc; ++i) {
        // Left open until the process ends.
        if (CreateFileW(argv[i], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr) == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "hold_file: cannot open a file (error %lu)\n", GetLastError());
            return 1;
        }
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(DWORD(std::wcstoul(argv[1], nullptr, 10) * 1000));
    return 0;
}
