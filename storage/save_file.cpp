#include "storage/save_file.h"

#include "storage/texts.h"

#include <QSaveFile>

namespace velmora {

SaveResult saveFile(const QString &path, const QByteArray &bytes)
{
    const auto failure = [](const QString &reason) { return SaveResult{false, reason}; };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(file.errorString());
    // A write that stops short (a full disk, a file-size limit) reports no error of its own: the
    // reason only comes with the next write, so the rest is written until one fails outright.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != bytes.size()) {
        const QString reason =
            file.error() != QFileDevice::NoError
                ? file.errorString()
                : QString::fromUtf16(storage_texts::WriteCutShort).arg(written).arg(bytes.size());
        // Dropping the temporary file here keeps the earlier file as it was.
        file.cancelWriting();
        file.commit();
        return failure(reason);
    }
    // commit() removes its temporary file itself when the rename fails.
    if (!file.commit())
        return failure(file.errorString());
    return {true, {}};
}

} // namespace velmora
