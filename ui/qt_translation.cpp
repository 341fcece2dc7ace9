#include "ui/qt_translation.h"

#include "assets/assets.h"
#include "ui/texts.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>
#include <QtDebug>

namespace velmora {

namespace {

// The few texts of Qt's that its own translation has no Chinese for. Installed after it, so asked
// first; it answers nothing else, and Qt's translation answers the rest.
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QMessageBox") != 0)
            return {};
        if (qstrcmp(sourceText, "Show Details...") == 0)
            return QString::fromUtf16(ui_texts::ShowDetails);
        if (qstrcmp(sourceText, "Hide Details...") == 0)
            return QString::fromUtf16(ui_texts::HideDetails);
        return {};
    }
};

} // namespace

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
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
    return true;
}

} // namespace velmora
