#include "cli/terminal.h"

#include "storage/system_reason.h"

#include <QtGlobal>

#include <algorithm>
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

namespace {

constexpr int InterruptedStatus = 130; // 128 + SIGINT, as a shell reports it
constexpr int TerminatedStatus = 143;  // 128 + SIGTERM

// Set by the signal handler (or the console's control handler, on a thread of its own), read by
// the command between its lines: lock-free, so a signal handler may store to it.
std::atomic<int> interruption{0};
static_assert(std::atomic<int>::is_always_lock_free);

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
// size every console takes, never between the halves of a surrogate pair. Returns how much of
// text the console took: all of it, or less where it refused.
qsizetype writeConsole(HANDLE console, const QString &text)
{
    constexpr qsizetype Piece = 8 * 1024;
    const auto *start = reinterpret_cast<const wchar_t *>(text.utf16());
    qsizetype done = 0;
    while (done < text.size()) {
        qsizetype piece = std::min(text.size() - done, Piece);
        if (done + piece < text.size() && QChar::isHighSurrogate(char16_t(start[done + piece - 1])))
            --piece;
        DWORD written = 0;
        if (!WriteConsoleW(console, start + done, DWORD(piece), &written, nullptr) || written == 0)
            break;
        done += qsizetype(written);
    }
    return done;
}

void write(HANDLE console, std::FILE *stream, const QString &text)
{
    // What a console refuses it takes as a file would, rather than not at all: only what it
    // has not shown yet, so that nothing stands twice.
    const qsizetype shown = console ? writeConsole(console, text) : 0;
    if (shown < text.size())
        writeBytes(stream, QStringView(text).sliced(shown).toUtf8());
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

#ifdef Q_OS_WIN

namespace {

BOOL WINAPI onConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (interruption.exchange(InterruptedStatus) != 0)
            return FALSE; // the second: the system ends the process
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        interruption.store(event == CTRL_CLOSE_EVENT ? InterruptedStatus : TerminatedStatus);
        // The system ends the process as soon as this returns (and a few seconds later in any
        // case): it waits here while the command finishes what it began and exits.
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void stopOnInterruption()
{
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

#else

namespace {

void onSignal(int signal)
{
    interruption.store(signal == SIGTERM ? TerminatedStatus : InterruptedStatus);
}

} // namespace

void stopOnInterruption()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls: the store's writes and syncs go on as if nothing came. Reset: a second
    // signal ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

#endif

int interruptionStatus()
{
    return interruption.load();
}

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
            error = systemReason(errno);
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
