#pragma once

#include <QByteArrayView>

namespace velmora::cli {

// The one place of velmora-cli that calls the operating system directly.

// True when standard error is a terminal (a person watches it), so a progress bar may be drawn.
bool stderrIsTerminal();

// Writes bytes to standard output or standard error at once (unbuffered for standard error).
void writeStdout(QByteArrayView bytes);
void writeStderr(QByteArrayView bytes);

// velmora-cli writes UTF-8; a Windows console is switched to show it as such (an older console
// would show the Chinese texts garbled in its own code page). Does nothing elsewhere.
void speakUtf8();

// Makes a write past the process's file-size limit fail with an error instead of ending the
// process (SIGXFSZ on POSIX), so a save cut short is reported and cleaned up like a full disk.
// Does nothing where there is no such signal. Call once, before anything is written.
void keepRunningPastFileSizeLimit();

} // namespace velmora::cli
