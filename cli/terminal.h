#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::cli {

// The one place of velmora-cli that calls the operating system directly.

// True when standard error is a terminal or a Windows console (a person watches it), so a
// progress bar may be drawn.
bool stderrIsTerminal();

// Writes text to standard output or standard error at once. A Windows console gets it in UTF-16
// (WriteConsoleW), so it shows every character whatever the console's code page, which stays as
// the user set it; everything else (a file, a pipe, a terminal elsewhere) gets UTF-8 bytes.
void writeStdout(const QString &text);
void writeStderr(const QString &text);

// Sends Qt's own messages (qWarning and the like) to standard error by writeStderr(), as all else
// that velmora-cli writes. On Windows Qt would write them in the system's code page, and,
// without a console, to a debugger only. Call first.
void writeQtMessagesToStderr();

// Makes standard input give its bytes as they are. On Windows the C runtime reads it in text
// mode, which folds CR LF into LF and ends the input at a 0x1A byte, so a list would be cut
// differently than from a file. Does nothing elsewhere. Call before standard input is read.
void readStdinAsBinary();

// Makes standard output and standard error take the bytes as they are, where they are a file or a
// pipe. In text mode the C runtime on Windows writes every LF as CR LF, so a script would read
// other bytes than on Linux. Does nothing elsewhere.
void writeOutputAsBinary();

// Reads standard input to its end, its bytes as they come. No result when a read fails; error
// then holds the reason.
std::optional<QByteArray> readStdin(QString &error);

// From now on, SIGINT and SIGTERM (on Windows the console's Ctrl+C, Ctrl+Break and close, and
// the system's log-off and shut-down) no longer end the process: they set a flag that
// interruptionStatus() reads, and the command stops at its next line, so that what it has begun
// is finished and its run files are removed. A second signal ends the process at once, as before.
// Call once, just before anything is made; until then an interruption ends the process, which
// has nothing to clean up.
void stopOnInterruption();

// 0 until an interruption came; then the exit status it calls for: 130 for SIGINT and the
// console's Ctrl+C, Ctrl+Break and close, 143 for SIGTERM and the system's log-off and shut-down.
// Thread-safe.
int interruptionStatus();

// Makes a write past the process's file-size limit fail with an error instead of ending the
// process (SIGXFSZ on POSIX), so a save cut short is reported and cleaned up like a full disk.
// Does nothing where there is no such signal. Call once, before anything is written.
void keepRunningPastFileSizeLimit();

} // namespace velmora::cli
