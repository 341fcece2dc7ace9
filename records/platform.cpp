/*
 * Two builds of the same two functions, chosen by Q_OS_WIN: the Windows one asks the Win32 API,
 * the other has no marks to report and decodes through QStringDecoder.
 */
#include "records/platform.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QStringDecoder>
#endif

namespace velmora::platform {

#ifdef Q_OS_WIN

bool isHiddenOrSystem(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t *>(
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).utf16()));
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a failed lookup would
    // count as hidden.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

std::optional<QString> convertCp936(QByteArrayView bytes, Cp936Errors errors)
{
    // MultiByteToWideChar rejects a length of 0, which would turn empty input into a failure.
    if (bytes.isEmpty())
        return QString();
    if (bytes.size() > qsizetype(INT_MAX))
        return std::nullopt;
    const DWORD flags = errors == Cp936Errors::Fail ? MB_ERR_INVALID_CHARS : 0;
    const int size = int(bytes.size());
    // With no output buffer the call only returns the number of UTF-16 units needed.
    const int units = MultiByteToWideChar(936, flags, bytes.data(), size, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    QString text(units, Qt::Uninitialized);
    if (MultiByteToWideChar(936, flags, bytes.data(), size,
                            reinterpret_cast<wchar_t *>(text.data()), units) != units)
        return std::nullopt;
    return text;
}

#else

bool isHiddenOrSystem(const QString &)
{
    return false;
}

std::optional<QString> convertCp936(QByteArrayView bytes, Cp936Errors errors)
{
    QStringDecoder decoder("windows-936");
    if (!decoder.isValid())
        return std::nullopt;
    // decode() is lazy: the conversion to QString runs it, so hasError() means something only
    // afterwards.
    QString text = decoder.decode(bytes);
    if (errors == Cp936Errors::Fail && decoder.hasError())
        return std::nullopt;
    return text;
}

#endif

} // namespace velmora::platform
