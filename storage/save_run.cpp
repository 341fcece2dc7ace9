#include "storage/save_run.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <set>
#include <vector>

namespace velmora {

namespace {

// 128 random bits: no two runs anywhere pick the same.
QString newToken()
{
    QRandomGenerator *random = QRandomGenerator::system();
    return QStringLiteral("%1%2")
        .arg(random->generate64(), 16, 16, QLatin1Char('0'))
        .arg(random->generate64(), 16, 16, QLatin1Char('0'));
}

QString lockName(const QString &token)
{
    return QStringLiteral(".velmora-%1.lock").arg(token);
}

// A run's temporary (group 2 set) or lock file (group 2 empty); group 1 is its token.
const QRegularExpression &runFilePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.velmora-([0-9a-f]{32})(-[0-9]{1,20}\\.tmp|\\.lock)$"));
    return pattern;
}

// The temporaries of the version before, named by a process id, with no lock.
const QRegularExpression &pidTemporaryPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.velmora-[0-9]{1,19}-[0-9]{1,20}\\.tmp$"));
    return pattern;
}

QStringList runFilesIn(const QDir &dir, const QString &glob)
{
    return dir.entryList({glob}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
}

bool olderThanStaleAge(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() &&
           modified.secsTo(QDateTime::currentDateTime()) >
               std::chrono::duration_cast<std::chrono::seconds>(SaveRun::StaleAge).count();
}

} // namespace

SaveRun::SaveRun(Lock lock, SystemCalls &calls) : m_token(newToken()), m_lock(lock), m_calls(calls)
{
}

SaveRun::~SaveRun()
{
    for (auto &[folder, lock] : m_locks)
        lock.removeFile();
}

void SaveRun::enter(const QString &folder)
{
    const QString key = QFileInfo(folder).absoluteFilePath();
    std::unique_lock lock(m_mutex);
    if (m_locks.count(key) > 0)
        return;
    removeStale(key, m_token, m_calls);
    QString reason;
    m_locks.emplace(
        key, m_lock == Lock::None
                 ? FileLock()
                 : FileLock::create(QDir(key).filePath(lockName(m_token)), &reason, m_calls));
}

QString SaveRun::temporaryPath(const QString &folder)
{
    return QDir(folder).filePath(
        QStringLiteral(".velmora-%1-%2.tmp").arg(m_token).arg(m_next.fetch_add(1)));
}

bool SaveRun::isRunFileName(const QString &name)
{
    return runFilePattern().match(name).hasMatch();
}

void SaveRun::removeStale(const QString &folder, const QString &ownToken, SystemCalls &calls)
{
    const QDir dir(folder);
    std::set<QString> withLock;
    std::vector<std::pair<QString, QString>> temporaries; // token, name
    for (const QString &name : runFilesIn(dir, QStringLiteral(".velmora-*"))) {
        const QRegularExpressionMatch match = runFilePattern().match(name);
        if (!match.hasMatch()) {
            if (pidTemporaryPattern().match(name).hasMatch() &&
                olderThanStaleAge(dir.filePath(name)))
                calls.removeFile(dir.filePath(name));
            continue;
        }
        const QString token = match.captured(1);
        if (token == ownToken)
            continue;
        if (match.capturedView(2) == u".lock")
            withLock.insert(token);
        else
            temporaries.emplace_back(token, name);
    }
    for (const QString &token : withLock) {
        FileLock lock = FileLock::tryTake(dir.filePath(lockName(token)), calls);
        if (!lock.isValid())
            continue; // a live run's, or gone meanwhile
        // Listed afresh: the run may have made more before it ended. Its lock file goes last.
        for (const QString &name :
             runFilesIn(dir, QStringLiteral(".velmora-%1-*.tmp").arg(token))) {
            if (runFilePattern().match(name).hasMatch())
                calls.removeFile(dir.filePath(name));
        }
        lock.removeFile();
    }
    for (const auto &[token, name] : temporaries) {
        if (withLock.count(token) == 0 && olderThanStaleAge(dir.filePath(name)))
            calls.removeFile(dir.filePath(name));
    }
}

} // namespace velmora
