#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// The outcome of a save: ok exactly when the file was written; otherwise error says why.
struct SaveResult
{
    bool ok = false;
    QString error;

    explicit operator bool() const { return ok; }
};

// Writes bytes to path atomically and durably, as a GroupSaver group of one: ok only once the file
// and its folder are on the disk. A replaced file is never half-written and keeps its
// permissions; a symbolic link at path stays and the file it leads to is written; a failure
// leaves the earlier file intact and no temporary file behind. On failure the error is the reason
// alone, without the path, which the caller names. Thread-safe.
SaveResult saveFile(const QString &path, const QByteArray &bytes);

} // namespace velmora
