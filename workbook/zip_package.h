#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace velmora {

// One file of a zip package: its name (ASCII) and its bytes, made as pieces that follow each other.
struct PackagePart
{
    QByteArray name;
    qsizetype pieces = 1; // none: an empty file
    // Appends piece i (0 <= i < pieces) to out, which is empty. Called from several threads at
    // once, for different pieces; may throw std::bad_alloc.
    std::function<void(qsizetype i, QByteArray &out)> piece;
};

// A part of one piece: bytes made beforehand.
PackagePart wholePart(const QByteArray &name, const QByteArray &bytes);

// The outcome of zipPackage(): the archive's bytes, or the reason they could not be made.
struct PackageBytes
{
    QByteArray bytes;
    QString error; // empty exactly when bytes hold the archive
};

// The parts packed as a zip archive, in their order, each deflated; every file dated modified
// (its local time; before 1980 as 1980-01-01). Pieces are made and compressed on up to threads
// threads at once (threads <= 0: one per core), the calling thread among them; each piece is
// deflated on its own and the pieces joined into one stream per part, so the archive does not
// depend on the threads. No zip64: a part of 4 GiB or more, or an archive that would need it, is
// refused with a reason, as is a piece that cannot be made for want of memory.
PackageBytes zipPackage(const std::vector<PackagePart> &parts, const QDateTime &modified,
                        int threads = 0);

} // namespace velmora
