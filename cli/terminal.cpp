#include "cli/terminal.h"

#include <QtGlobal>

#include <algorithm>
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

namespace {

void writeBytes(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

#ifdef Q_OS_WIN

// The console behind standard handle which, or null when it is a file, a pipe or nothing. Asked
// once: the handles do not change while velmora-cli runs.
HANDLE consoleBehind(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

HANDLE stdoutConsole()
{
    static const HANDLE console = consoleBehind(STD_OUTPUT_HANDLE);
    return console;
}

HANDLE stderrConsole()
{
    static const HANDLE console = consoleBehind(STD_ERROR_HANDLE);
    return console;
}

// The console draws UTF-16 as it is. The C runtime's own writes (msvcrt) hand a console UTF-8
// one byte at a time, which it shows as U+FFFD even at code page 65001. Written in pieces of a
// size every console takes, never between the halves of a surrogate pair; false when the
// console refuses.
bool writeConsole(HANDLE console, const QString &text)
{
    constexpr qsizetype Piece = 8 * 1024;
    const auto *next = reinterpret_cast<const wchar_t *>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        qsizetype piece = std::min(left, Piece);
        if (piece < left && QChar::isHighSurrogate(char16_t(next[piece - 1])))
            --piece;
        DWORD written = 0;
        if (!WriteConsoleW(console, next, DWORD(piece), &written, nullptr) || written == 0)
            return false;
        next += written;
        left -= qsizetype(written);
    }
    return true;
}

void write(HANDLE console, std::FILE *stream, const QString &text)
{
    // A console that refuses takes the bytes as a file would, rather than nothing at all.
    if (console && writeConsole(console, text))
        return;
    writeBytes(stream, text.toUtf8());
}

#endif

void writeQtMessageToStderr(QtMsgType type, const QMessageLogContext &context,
                            const QString &message)
{
    const QString line = qFormatLogMessage(type, context, message);
    if (!line.isNull()) // null when the message pattern leaves nothing to print
        writeStderr(line + u'\n');
}

} // namespace

#ifdef Q_OS_WIN

bool stderrIsTerminal()
{
    return stderrConsole() != nullptr;
}

void writeStdout(const QString &text)
{
    write(stdoutConsole(), stdout, text);
}

void writeStderr(const QString &text)
{
    write(stderrConsole(), stderr, text);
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

bool stderrIsTerminal()
{
    return isatty(fileno(stderr)) != 0;
}

void writeStdout(const QString &text)
{
    writeBytes(stdout, text.toUtf8());
}

void writeStderr(const QString &text)
{
    writeBytes(stderr, text.toUtf8());
}

void readStdinAsBinary() {}
void writeOutputAsBinary() {}

#endif

void writeQtMessagesToStderr()
{
    qInstallMessageHandler(writeQtMessageToStderr);
}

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
