#include "app/windows_support.h"
#include "assets/assets.h"
#include "ui/form1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    // Before Qt's platform starts, which ends the program on a Windows too old for it.
    if (!velmora::checkWindowsSupported())
        return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setWindowIcon(QIcon(QString::fromUtf16(velmora::IconResource)));

    velmora::Form1 window(QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
