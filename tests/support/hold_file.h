#pragma once

// The tests' stand-in for another program that has files open, as a viewer or a virus scanner
// does (hold_file.exe, Windows only): the one beside the test program (the unpacked zip's test
// folder), else the build's, named by VELMORA_HOLD_FILE.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace velmora::test {

inline QString holderProgram()
{
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hold_file.exe"));
#ifdef VELMORA_HOLD_FILE
    return QFileInfo::exists(beside) ? beside : QStringLiteral(VELMORA_HOLD_FILE);
#else
    return beside;
#endif
}

} // namespace velmora::test
