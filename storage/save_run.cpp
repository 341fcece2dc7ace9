#include "storage/save_run.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <optional>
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

// Names are matched by hand, not by a regular expression (nor by QDir's name filters, which
// make one): saves run on threads of their own, and a match there leaves a thread-local stack of
// the expression engine behind, whose clean-up hung the Windows build's exit under Wine.

constexpr QStringView RunPrefix = u".velmora-";
constexpr qsizetype TokenLength = 32;

// Whether text is 1 to most ASCII digits.
bool isDigits(QStringView text, qsizetype most)
{
    return !text.isEmpty() && text.size() <= most &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A run file's name cut in its parts: ".velmora-" token ".lock" for a lock file, ".velmora-"
// token "-" counter ".tmp" for a temporary (the token 32 lower-case hex digits, the counter 1 to
// 20 digits). Nothing for any other name.
struct RunFileName
{
    QStringView token;
    bool lock = false;
};

std::optional<RunFileName> runFileName(QStringView name)
{
    if (!name.startsWith(RunPrefix) || name.size() < RunPrefix.size() + TokenLength)
        return std::nullopt;
    const QStringView token = name.sliced(RunPrefix.size(), TokenLength);
    const bool hex = std::all_of(token.begin(), token.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
    if (!hex)
        return std::nullopt;
    const QStringView rest = name.sliced(RunPrefix.size() + TokenLength);
    if (rest == u".lock")
        return RunFileName{token, true};
    if (rest.startsWith(u'-') && rest.endsWith(u".tmp") &&
        isDigits(rest.sliced(1, rest.size() - 5), 20))
        return RunFileName{token, false};
    return std::nullopt;
}

// The temporaries of the version before: ".velmora-" process id "-" counter ".tmp", with no lock.
bool isPidTemporaryName(QStringView name)
{
    if (!name.startsWith(RunPrefix) || !name.endsWith(u".tmp"))
        return false;
    const QStringView middle = name.sliced(RunPrefix.size(), name.size() - RunPrefix.size() - 4);
    const qsizetype dash = middle.indexOf(u'-');
    return dash >= 0 && isDigits(middle.first(dash), 19) && isDigits(middle.sliced(dash + 1), 20);
}

// The folder's files whose names begin with prefix, hidden and system ones too.
QStringList runFilesIn(const QDir &dir, QStringView prefix)
{
    QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort);
    names.removeIf([prefix](const QString &name) { return !name.startsWith(prefix); });
    return names;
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
    return runFileName(name).has_value();
}

void SaveRun::removeStale(const QString &folder, const QString &ownToken, SystemCalls &calls)
{
    const QDir dir(folder);
    std::set<QString> withLock;
    std::vector<std::pair<QString, QString>> temporaries; // token, name
    for (const QString &name : runFilesIn(dir, RunPrefix)) {
        const std::optional<RunFileName> parts = runFileName(name);
        if (!parts) {
            if (isPidTemporaryName(name) && olderThanStaleAge(dir.filePath(name)))
                calls.removeFile(dir.filePath(name));
            continue;
        }
        const QString token = parts->token.toString();
        if (token == ownToken)
            continue;
        if (parts->lock)
            withLock.insert(token);
        else
            temporaries.emplace_back(token, name);
    }
    for (const QString &token : withLock) {
        FileLock lock = FileLock::tryTake(dir.filePath(lockName(token)), calls);
        if (!lock.isValid())
            continue; // a live run's, or gone meanwhile
        // Listed afresh: the run may have made more before it ended. Its lock file goes last.
        for (const QString &name : runFilesIn(dir, RunPrefix.toString() + token + u'-')) {
            if (runFileName(name))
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
