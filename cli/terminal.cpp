#include "cli/terminal.h"

#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace velmora::cli {

bool stderrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

void writeStdout(QByteArrayView bytes)
{
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeStderr(QByteArrayView bytes)
{
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

namespace {

void writeQtMessageToStderr(QtMsgType type, const QMessageLogContext &context,
                            const QString &message)
{
    const QString line = qFormatLogMessage(type, context, message);
    if (!line.isNull()) // null when the message pattern leaves nothing to print
        writeStderr((line + u'\n').toUtf8());
}

} // namespace

void writeQtMessagesToStderr()
{
    qInstallMessageHandler(writeQtMessageToStderr);
}

#ifdef Q_OS_WIN

namespace {

// The console's output code page before velmora-cli switched it, 0 when it was not switched.
// Also taken by the console's control handler, which runs on a thread of its own.
std::atomic<UINT> previousOutputCodePage{0};

void restoreOutputCodePage()
{
    if (const UINT previous = previousOutputCodePage.exchange(0))
        SetConsoleOutputCP(previous);
}

// Ctrl+C and the like end the process without returning from main; the code page is put back
// first, and the default handler then ends the process.
BOOL WINAPI restoreOnConsoleEnd(DWORD)
{
    restoreOutputCodePage();
    return FALSE;
}

} // namespace

Utf8Console::Utf8Console()
{
    // Only a console has a code page (0 without one); a pipe or file takes the bytes as they
    // come.
    const UINT current = GetConsoleOutputCP();
    if (current == 0 || current == CP_UTF8)
        return;
    // The handler first: a Ctrl+C the moment after the switch finds it in place.
    previousOutputCodePage = current;
    SetConsoleCtrlHandler(restoreOnConsoleEnd, TRUE);
    if (!SetConsoleOutputCP(CP_UTF8)) {
        SetConsoleCtrlHandler(restoreOnConsoleEnd, FALSE);
        previousOutputCodePage = 0;
    }
}

Utf8Console::~Utf8Console()
{
    SetConsoleCtrlHandler(restoreOnConsoleEnd, FALSE);
    restoreOutputCodePage();
}

void readStdinAsBinary()
{
    _setmode(_fileno(stdin), _O_BINARY);
}

void writeOutputAsBinary()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

#else

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

void readStdinAsBinary() {}
void writeOutputAsBinary() {}

#endif

// The C library's own reads: QFile over a pipe on Windows reports a failure (EINVAL) where the
// bytes came through.
std::optional<QByteArray> readStdin(QString &error)
{
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        bytes.append(buffer, qsizetype(got));
        if (got == sizeof buffer)
            continue;
        if (std::ferror(stdin)) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        return bytes;
    }
}

void keepRunningPastFileSizeLimit()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace velmora::cli
