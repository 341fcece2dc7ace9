// PictureBoxSaveJPG: the saved picture is the canvas, a second save replaces the first, and a save
// that fails leaves the earlier file and no temporary behind.
#include "assets/assets.h"
#include "queries/picture_save.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"
#include "tests/support/files.h"
#include "tests/support/jpeg_header.h"
#include "tests/support/pixels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <functional>

#ifndef Q_OS_WIN
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace velmora;

namespace {

using test::channelDistance;
using test::fileBytes;
using test::readJpegHeader;

// Mean absolute difference per channel between two pictures of the same size.
double meanDifference(const QImage &a, const QImage &b)
{
    // Three bytes per pixel, with no alpha or filler byte, let the loop compare raw bytes whatever
    // the two formats were. Rows are fetched one by one because QImage may pad the end of each.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    qint64 sum = 0;
    // Only the first picture's size bounds the loops, so the second must be at least as large; the
    // tests compare the sizes before they call this.
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += qAbs(p[i] - q[i]);
    }
    // The sum is spread over all bytes: a picture of 2 by 1 pixels with one byte off by 6 gives 6
    // / (2 * 1 * 3) = 1.0.
    return double(sum) / (double(x.width()) * x.height() * 3);
}

RecordFields fullRecord()
{
    // The values are matched by position, so they must follow the order in which RecordFields
    // takes them.
    return {QStringLiteral("15"), QStringLiteral("13912345678"),
            QStringLiteral("尊敬的用户，您本月水费为 36.50 元，请按时缴纳。"),
            QStringLiteral("2023-05-01 10:20:30"), QStringLiteral("成功")};
}

// Runs save as this user, or, when this user is root (whom no permission bit refuses), in a child
// process that has given up root for the user "nobody", and brings its result back. folder (in
// the system's temporary folder) is opened to everyone for reading and entering, so that nobody
// reaches it.
SaveResult asUnprivileged(const QString &folder, const std::function<SaveResult()> &save)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return save();
#else
    // The effective user decides which permissions apply, so without root the save already meets
    // the folder's bits and needs no child.
    if (::geteuid() != 0)
        return save();
    // Looked up before the fork: the child then only reads the entry from its own copy of the
    // memory.
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return {false, u"no user nobody to run as"_qs};
    // The folders above it are the system's temporary folder's, open to everyone already.
    if (!QFile::setPermissions(folder,
                               QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther))
        return {false, u"cannot open the folder to others"_qs};
    // The pipe carries the error text and the child's exit status carries ok. It has to exist
    // before the fork so that both processes hold its ends.
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {false, u"no pipe"_qs};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // Groups go first and the user last, because once the process is no longer root it may not
        // change its groups. The child leaves through _exit throughout, so it runs none of the
        // parent's exit handlers or destructors, such as the one that deletes the temporary
        // folder.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
            ::setuid(nobody->pw_uid) != 0)
            ::_exit(3);
        // The save works on the child's copy of the memory, so the parent learns of it only
        // through the files, the pipe and the exit status.
        const SaveResult result = save();
        const QByteArray text = result.error.toUtf8();
        // A short write exits with 4. Together with 3 above, that keeps a broken helper apart from
        // the two real results, 0 for saved and 1 for refused.
        const ssize_t n = ::write(pipe[1], text.constData(), size_t(text.size()));
        ::_exit(n == text.size() ? (result.ok ? 0 : 1) : 4);
    }
    ::close(pipe[1]);
    QByteArray error;
    char buffer[512];
    // The loop ends when no write end is left open, which is why the parent closes its own before
    // reading. Reading comes before waitpid, so a text that fills the pipe cannot leave the child
    // blocked while the parent waits for it.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, n);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Death by a signal and the exit codes 3 and 4 end here, as a failure with a text of its own.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return {false, u"the unprivileged child failed: status %1"_qs.arg(status)};
    return {WEXITSTATUS(status) == 0, QString::fromUtf8(error)};
#endif
}

} // namespace

// Each test works in a QTemporaryDir of its own, so no file passes from one test or row to the
// next. A slot ending in _data supplies the rows for the slot of the same name without it.
class TestPictureSave : public QObject
{
    Q_OBJECT

private slots:
    void savedFileDecodesToTheCanvas_data();
    void savedFileDecodesToTheCanvas();
    void secondSaveLeavesOnlyTheSecondPicture();
    void failedSave_data();
    void failedSave();
    void failedWriteKeepsTheOldFile();
    void cjkPath_data();
    void cjkPath();
};

void TestPictureSave::savedFileDecodesToTheCanvas_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<int>("quality");

    QTest::newRow("RGB888 canvas") << QImage::Format_RGB888 << SnapshotQuality;
    QTest::newRow("RGB32 picture") << QImage::Format_RGB32 << SnapshotQuality;
    QTest::newRow("ARGB32 picture") << QImage::Format_ARGB32 << SnapshotQuality;
    QTest::newRow("RGB16 picture, converted") << QImage::Format_RGB16 << SnapshotQuality;
    // 100 is still accepted; the row with 101 in failedSave_data is the first value beyond it.
    QTest::newRow("quality 100, the top of the scale") << QImage::Format_RGB888 << 100;
}

void TestPictureSave::savedFileDecodesToTheCanvas()
{
    QFETCH(QImage::Format, format);
    QFETCH(int, quality);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("0308001.jpg"));
    const QImage canvas = RenderSnapshot(fullRecord(), templatePicture());
    // The later comparisons use this converted picture, not the canvas: RGB16 keeps only 5 or 6
    // bits per channel, and that loss must not be charged to the save.
    const QImage picture = canvas.convertToFormat(format);

    const SaveResult result = PictureBoxSaveJPG(picture, path, quality);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());

    const QByteArray bytes = fileBytes(path);
    // The header is read from the raw bytes because decoding alone would also succeed for other
    // kinds of JPEG.
    QVERIFY(readJpegHeader(bytes).isBaseline444Jfif(QSize(CanvasWidth, CanvasHeight)));

    // Decoded, it is the picture that was saved: right colours in the right places.
    const QImage decoded = QImage::fromData(bytes);
    QCOMPARE(decoded.size(), QSize(CanvasWidth, CanvasHeight));
    QVERIFY(meanDifference(decoded, picture) < 3.0);
    // JPEG is lossy, so both checks allow a margin. The mean could hide a small wrong area, so one
    // pixel is also held to a limit of its own.
    QVERIFY(channelDistance(decoded.pixel(150, 20), picture.pixel(150, 20)) <= 12);
}

void TestPictureSave::secondSaveLeavesOnlyTheSecondPicture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("0308001.jpg"));
    // A QImage made from a size has undefined pixels until it is filled.
    QImage first(CanvasWidth, CanvasHeight, QImage::Format_RGB888);
    first.fill(Qt::black);
    QImage second(CanvasWidth, CanvasHeight, QImage::Format_RGB888);
    second.fill(Qt::white);

    QVERIFY(PictureBoxSaveJPG(first, path, SnapshotQuality));
    QVERIFY(PictureBoxSaveJPG(second, path, SnapshotQuality));
    // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
    // would show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("0308001.jpg")});
    const QImage decoded(path);
    QCOMPARE(decoded.size(), QSize(CanvasWidth, CanvasHeight));
    // Plain white survives JPEG almost unchanged, so the limit is tighter than for a rendered
    // canvas; the black picture still in place would give about 255.
    QVERIFY(meanDifference(decoded, second) < 1.0);
}

void TestPictureSave::failedSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("validPicture");
    QTest::addColumn<int>("quality");
    // Read by failedSave: empty prepares nothing, "folder" puts a folder at the path, and any
    // other text writes an earlier file there. "read-only" then also takes the write permission
    // from the folder.
    QTest::addColumn<QString>("setup");

    QTest::newRow("folder does not exist")
        << QStringLiteral("missing/0308001.jpg") << true << 75 << QString();
    QTest::newRow("a folder stands at the path")
        << QStringLiteral("0308001.jpg") << true << 75 << QStringLiteral("folder");
    QTest::newRow("null picture keeps the old file")
        << QStringLiteral("0308001.jpg") << false << 75 << QStringLiteral("old file");
    QTest::newRow("quality above 100 keeps the old file")
        << QStringLiteral("0308001.jpg") << true << 101 << QStringLiteral("old file");
    QTest::newRow("read-only folder keeps the old file")
        << QStringLiteral("0308001.jpg") << true << 75 << QStringLiteral("read-only");
}

void TestPictureSave::failedSave()
{
    QFETCH(QString, name);
    QFETCH(bool, validPicture);
    QFETCH(int, quality);
    QFETCH(QString, setup);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    const QByteArray old("an earlier picture");
    if (setup == QLatin1String("folder")) {
        // The inner folder shows afterwards that the one at the path was neither replaced nor
        // emptied.
        QVERIFY(QDir(dir.path()).mkpath(name + QStringLiteral("/inside")));
    } else if (!setup.isEmpty()) {
        // The file closes at the end of this block, which flushes the old bytes to disk before the
        // save runs.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    }
    // This comes after the old file is written, since nothing can be created in the folder once it
    // is read-only.
    if (setup == QLatin1String("read-only")) {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
#ifdef Q_OS_WIN
        QFile probe(dir.filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            // QSKIP returns from the test, so the permissions are given back first; the temporary
            // folder has to be deletable.
            QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP(
                "Windows ignores the read-only attribute of a folder: files are still made in it.");
        }
#endif
    }
    const QStringList before =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const QImage picture =
        validPicture ? RenderSnapshot(fullRecord(), templatePicture()) : QImage();
    // Root writes into any folder: its permission cases run as another user.
    const auto save = [&] { return PictureBoxSaveJPG(picture, path, quality); };
    const SaveResult result =
        setup == QLatin1String("read-only") ? asUnprivileged(dir.path(), save) : save();
    // Restored before the first check, because a failing QVERIFY returns at once and QTemporaryDir
    // could then not delete the folder's contents.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!result.ok);
    QVERIFY(!result);
    // The reason alone: the caller names the path.
    QVERIFY(!result.error.isEmpty());
    QVERIFY2(!result.error.contains(QDir::toNativeSeparators(path)), qPrintable(result.error));
#ifndef Q_OS_WIN
    // This also catches a helper that never got as far as saving: none of asUnprivileged's own
    // error texts contains these words.
    if (setup == QLatin1String("read-only"))
        QVERIFY2(result.error.contains(u"权限被拒绝"_qs), qPrintable(result.error));
#endif
    // Nothing new in the folder: no temporary file, no picture.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
    if (setup.isEmpty())
        QVERIFY(!QFileInfo::exists(path));
    else if (setup == QLatin1String("folder"))
        QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
    else
        QCOMPARE(fileBytes(path), old);
}

void TestPictureSave::failedWriteKeepsTheOldFile()
{
    // Its own ctest entry runs this under a file size limit far below a picture's size, so the
    // write fails part-way through the new file.
#ifdef Q_OS_WIN
    QSKIP("Windows has no file size limit per process (ulimit -f) to cut a write short.");
#endif
    // Without the limit the save would succeed and the checks below would fail, so an ordinary run
    // skips.
    if (qEnvironmentVariableIsEmpty("VELMORA_FILE_SIZE_LIMITED"))
        QSKIP("Runs only under the file size limit of its own ctest entry.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("0308001.jpg"));
    const QByteArray old("an earlier picture");
    {
        // The old picture is written under the same limit, so it must stay small; it is 18 bytes
        // long.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    }

    const SaveResult result = PictureBoxSaveJPG(templatePicture(), path, SnapshotQuality);
    QVERIFY(!result.ok);
    // The reason alone: the caller names the path.
    QVERIFY(!result.error.isEmpty());
    QVERIFY2(!result.error.contains(QDir::toNativeSeparators(path)), qPrintable(result.error));
    // The old bytes and a single entry in the folder show together that the partly written file
    // was a separate one and was removed.
    QCOMPARE(fileBytes(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("0308001.jpg")});
}

void TestPictureSave::cjkPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");

    QTest::newRow("CJK folder") << QStringLiteral("截图输出") << QStringLiteral("0308001.jpg");
    QTest::newRow("CJK file name") << QString() << QStringLiteral("户号0308001（补）.jpg");
    // Two folder levels, which mkpath creates in one call.
    QTest::newRow("both") << QStringLiteral("短信/已发") << QStringLiteral("用户0308.jpg");
}

void TestPictureSave::cjkPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir target(dir.path());
    // QDir::cd fails on a folder that does not exist, so it is made first. An empty folder text
    // leaves the target at the temporary folder itself.
    if (!folder.isEmpty()) {
        QVERIFY(target.mkpath(folder));
        QVERIFY(target.cd(folder));
    }
    const QString path = target.filePath(name);

    const SaveResult result =
        PictureBoxSaveJPG(RenderSnapshot(fullRecord(), templatePicture()), path, SnapshotQuality);
    QVERIFY2(result.ok, qPrintable(result.error));
    // The name is read back from the folder and compared exactly, so a wrongly encoded one fails
    // here even if the save reported success.
    QCOMPARE(target.entryList(QDir::Files | QDir::Hidden), QStringList{name});
    // An unreadable file gives a null QImage of size 0 by 0, which fails this comparison.
    QCOMPARE(QImage(path).size(), QSize(CanvasWidth, CanvasHeight));
}
QTEST_MAIN(TestPictureSave)
#include "tst_picture_save.moc"
