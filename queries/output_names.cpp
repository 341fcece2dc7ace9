#include "queries/output_names.h"

#include "queries/texts.h"

#include <QDir>

namespace velmora {

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Windows reserves these names whatever follows the first dot, on every drive and folder; a
// picture written under one on Linux could never be copied there, so they are refused everywhere.
bool isDeviceName(QStringView name)
{
    const qsizetype dot = name.indexOf(u'.');
    const QStringView stem = dot < 0 ? name : name.first(dot);
    for (const QStringView device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
        if (stem.compare(device, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (stem.size() == 4 && stem[3] >= u'1' && stem[3] <= u'9') {
        const QStringView prefix = stem.first(3);
        return prefix.compare(u"COM", Qt::CaseInsensitive) == 0 ||
               prefix.compare(u"LPT", Qt::CaseInsensitive) == 0;
    }
    return false;
}

} // namespace

QString refusedNameReason(QStringView name)
{
    if (name.isEmpty())
        return QString::fromUtf16(query_texts::NameEmpty);
    for (const QChar c : name) {
        if (isControl(c))
            return QString::fromUtf16(query_texts::NameHasControl);
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            return QString::fromUtf16(query_texts::NameHasForbidden);
    }
    if (name == u"." || name == u"..")
        return QString::fromUtf16(query_texts::NameIsDots);
    if (isDeviceName(name))
        return QString::fromUtf16(query_texts::NameIsDevice);
    return {};
}

QString numberedName(QStringView name, qsizetype number)
{
    return name.toString() + u'-' + QString::number(number);
}

QString picturePath(const QString &dir, QStringView name)
{
    QString fileName = name.toString();
    fileName += u".jpg";
    return QDir(dir).filePath(fileName);
}

} // namespace velmora
