#include "ui/qt_translation.h"

#include "assets/assets.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>
#include <QtDebug>

namespace velmora {

bool installQtTranslation()
{
    // Owned by the application, so it lives as long as anything Qt translates.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString path = QString::fromUtf16(QtTranslationResource);
    if (!translator->load(path) || !QCoreApplication::installTranslator(translator)) {
        qWarning().noquote()
            << QStringLiteral("Velmora: cannot load Qt's translation %1").arg(path);
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

} // namespace velmora
