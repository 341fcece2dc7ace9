#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velmora::cli {

// The one place of velmora-cli that calls the operating system directly.

// True when standard error is a terminal (a person watches it), so a progress bar may be drawn.
bool stderrIsTerminal();

// Writes bytes to standard output or standard error at once (unbuffered for standard error).
void writeStdout(QByteArrayView bytes);
void writeStderr(QByteArrayView bytes);

// velmora-cli writes UTF-8; while an object of this class lives, a Windows console shows it as
// such (an older console would show the Chinese texts garbled in its own code page). The
// console's own output code page comes back when the object is destroyed, so on every return
// from main, error exits included, and also when the console itself ends the program (Ctrl+C,
// Ctrl+Break, the console window closed). One at a time. Does nothing elsewhere.
class Utf8Console
{
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console &) = delete;
    Utf8Console &operator=(const Utf8Console &) = delete;
};

// Sends Qt's own messages (qWarning and the like) to standard error in UTF-8, as all else that
// velmora-cli writes. On Windows Qt writes them in the system's code page, which a console
// switched to UTF-8 shows garbled, and, without a console, to a debugger only. Call first.
void writeQtMessagesToStderr();

// Makes standard input give its bytes as they are. On Windows the C runtime reads it in text
// mode, which folds CR LF into LF and ends the input at a 0x1A byte, so a list would be cut
// differently than from a file. Does nothing elsewhere. Call before standard input is read.
void readStdinAsBinary();

// Makes standard output and standard error take the bytes as they are. In text mode the C runtime
// on Windows writes every LF as CR LF, so a script would read other bytes than on Linux; a
// console shows a bare LF as a new line all the same. Does nothing elsewhere.
void writeOutputAsBinary();

// Reads standard input to its end, its bytes as they come. No result when a read fails; error
// then holds the reason.
std::optional<QByteArray> readStdin(QString &error);

// Makes a write past the process's file-size limit fail with an error instead of ending the
// process (SIGXFSZ on POSIX), so a save cut short is reported and cleaned up like a full disk.
// Does nothing where there is no such signal. Call once, before anything is written.
void keepRunningPastFileSizeLimit();

} // namespace velmora::cli
