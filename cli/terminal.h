#pragma once

#include <QByteArrayView>

namespace velmora::cli {

// The one place of velmora-cli that calls the operating system directly.

// True when standard error is a terminal (a person watches it), so a progress bar may be drawn.
bool stderrIsTerminal();

// Writes bytes to standard output or standard error at once (unbuffered for standard error).
void writeStdout(QByteArrayView bytes);
void writeStderr(QByteArrayView bytes);

} // namespace velmora::cli
