#pragma once
// Reads a CSV file the way a real reader does: through Python's csv module.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::test {

inline bool haveCsvReader()
{
    return !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
}

// The rows of the CSV file at path, a UTF-8 BOM skipped, RFC 4180 quoting strictly applied;
// nullopt when the file is no such CSV (or Python is missing).
inline std::optional<QList<QStringList>> readCsv(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                 "    json.dump(list(csv.reader(f, strict=True)), sys.stdout)\n"),
                  path});
    if (!python.waitForFinished() || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        return std::nullopt;
    QList<QStringList> rows;
    for (const QJsonValue &cells : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        rows.append(cells.toVariant().toStringList());
    return rows;
}

} // namespace velmora::test
