// saveFile, the store's save of one file: what it keeps of the file it replaces (permissions, a
// symbolic link), and paths longer than Windows' old limit, for it and for the group saver.
#include "storage/group_saver.h"
#include "storage/save_file.h"
#include "storage/system_calls.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace velmora;

namespace {

using test::fileBytes;
using test::fileBytesIn;
using test::writeBytes;

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void keepsPermissions_data();
    void keepsPermissions();
    void symbolicLinks_data();
    void symbolicLinks();
    void pathLongerThan260Characters();
    void folderIsSynced();
};

void TestSaveFile::keepsPermissions_data()
{
    QTest::addColumn<int>("mode"); // the replaced file's, as octal digits; 0: no file there

    QTest::newRow("owner only") << 0600;
    QTest::newRow("group may read") << 0640;
    QTest::newRow("everyone may read, the owner write") << 0644;
    QTest::newRow("a new file: the umask's, as any new file") << 0;
}

void TestSaveFile::keepsPermissions()
{
    QFETCH(int, mode);
#ifdef Q_OS_WIN
    if (mode != 0)
        QSKIP("Windows files have no permission bits (a read-only one is never replaced).");
#endif
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString path = dir.filePath(u"0308001.jpg"_qs);
    QFile::Permissions expected;
    if (mode != 0) {
        QVERIFY(writeBytes(path, "old"));
        expected = QFile::Permissions(((mode & 0700) << 6) | ((mode & 0700) << 2) |
                                      ((mode & 070) << 1) | (mode & 07));
        QVERIFY(QFile::setPermissions(path, expected));
    } else {
        QVERIFY(writeBytes(dir.filePath(u"any.jpg"_qs), "new"));
        expected = QFileInfo(dir.filePath(u"any.jpg"_qs)).permissions();
    }

    const SaveResult saved = saveFile(path, "new");
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(fileBytes(path), QByteArray("new"));
    QCOMPARE(QFileInfo(path).permissions(), expected);
}

void TestSaveFile::symbolicLinks_data()
{
    // A folder "pictures" beside the link's "out"; links are "name>target" in the order made.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<QString>("written"); // relative to the test's folder; empty: nothing
    QTest::addColumn<bool>("ok");

    QTest::newRow("a link: the file it leads to is replaced, the link stays")
        << QStringList{u"out/a.jpg>../pictures/a.jpg"_qs} << true << u"pictures/a.jpg"_qs << true;
    QTest::newRow("a dangling link: the file it names is made")
        << QStringList{u"out/a.jpg>../pictures/a.jpg"_qs} << false << u"pictures/a.jpg"_qs << true;
    QTest::newRow("a chain of links: the file at its end")
        << QStringList{u"out/b.jpg>../pictures/a.jpg"_qs, u"out/a.jpg>b.jpg"_qs} << true
        << u"pictures/a.jpg"_qs << true;
    QTest::newRow("links in a loop: refused, nothing written")
        << QStringList{u"out/b.jpg>a.jpg"_qs, u"out/a.jpg>b.jpg"_qs} << false << QString() << false;
}

void TestSaveFile::symbolicLinks()
{
    QFETCH(QStringList, links);
    QFETCH(bool, targetExists);
    QFETCH(QString, written);
    QFETCH(bool, ok);
#ifdef Q_OS_WIN
    QSKIP("Making a symbolic link on Windows takes a privilege a test does not have.");
#endif
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QVERIFY(dir.mkpath(u"out"_qs) && dir.mkpath(u"pictures"_qs));
    if (targetExists)
        QVERIFY(writeBytes(dir.filePath(u"pictures/a.jpg"_qs), "old"));
    for (const QString &link : links) {
        const QString name = link.section(u'>', 0, 0);
        QVERIFY(QFile::link(link.section(u'>', 1), dir.filePath(name)));
    }

    const SaveResult saved = saveFile(dir.filePath(u"out/a.jpg"_qs), "new");
    QCOMPARE(saved.ok, ok);
    QVERIFY(saved.ok || !saved.error.isEmpty());
    if (!written.isEmpty())
        QCOMPARE(fileBytes(dir.filePath(written)), QByteArray("new"));
    // The links stand as they were, and no temporary or lock file is left in either folder.
    for (const QString &link : links)
        QVERIFY(QFileInfo(dir.filePath(link.section(u'>', 0, 0))).isSymbolicLink());
    const QStringList pictures =
        QDir(dir.filePath(u"pictures"_qs)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(pictures,
             (written.isEmpty() && !targetExists) ? QStringList() : QStringList{u"a.jpg"_qs});
    const QFileInfoList out =
        QDir(dir.filePath(u"out"_qs)).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : out)
        QVERIFY2(file.isSymbolicLink(), qPrintable(file.fileName()));
}

void TestSaveFile::pathLongerThan260Characters()
{
    // Windows' old limit is 260 characters for a whole path; each name stays far below a
    // name's own limit of 255.
    QTemporaryDir tmp;
    QString folder = tmp.path();
    while (folder.size() < 300)
        folder = QDir(folder).filePath(QString(60, u'长'));
    QVERIFY(QDir().mkpath(folder));
    const QString single = QDir(folder).filePath(u"0308001.jpg"_qs);
    QVERIFY(single.size() > 260);

    const SaveResult saved = saveFile(single, "query");
    QVERIFY2(saved.ok, qPrintable(saved.error));
    std::map<qsizetype, QString> errors;
    {
        GroupSaver saver(
            [&errors](const GroupSaver::Result &result) { errors[result.order] = result.error; });
        for (int i = 0; i < 3; ++i)
            saver.announce(i, QDir(folder).filePath(u"0308%1.jpg"_qs.arg(i))).stage("batch");
    }
    QCOMPARE(qsizetype(errors.size()), 3);
    for (const auto &[order, error] : errors)
        QVERIFY2(error.isEmpty(), qPrintable(error));
    const std::map<QString, QByteArray> expected{{u"0308001.jpg"_qs, "query"},
                                                 {u"03080.jpg"_qs, "batch"},
                                                 {u"03081.jpg"_qs, "batch"},
                                                 {u"03082.jpg"_qs, "batch"}};
    QVERIFY(fileBytesIn(folder) == expected);
}

void TestSaveFile::folderIsSynced()
{
    // What the system gives for the folder's sync: POSIX an fsync of the folder; Windows a flush
    // of the folder's handle where its file system offers one, else the weaker promise (the
    // header of system_calls.h), never an error.
    QTemporaryDir tmp;
    bool flushed = false;
    const QString reason = SystemCalls::real().syncFolder(tmp.path(), &flushed);
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    qInfo("the folder's entries were %s", flushed ? "flushed" : "not flushed (not offered)");
#ifndef Q_OS_WIN
    QVERIFY(flushed);
#endif
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_save_file.moc"
