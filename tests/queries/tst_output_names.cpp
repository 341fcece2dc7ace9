/*
 * Checks the two steps that turn an account number into a picture's file: which names are refused,
 * and what path an accepted name gets. Each test body runs once for each row of its _data
 * function, and both work on strings alone, without touching a disk. The path rows show that a
 * name is carried into the path unchanged, so a name that would do harm there has to be caught by
 * the refusal test beforehand.
 */
#include "queries/output_names.h"

#include <QDir>
#include <QTest>

using namespace velmora;

class TestOutputNames : public QObject
{
    Q_OBJECT

private slots:
    void refusedNames_data();
    void refusedNames();
    void picturePath_data();
    void picturePath();
};

void TestOutputNames::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");

    QTest::newRow("account number") << u"0308001"_qs << false;
    QTest::newRow("trailing point") << u"0308."_qs << false;
    QTest::newRow("trailing blank") << u"0308 "_qs << false;
    QTest::newRow("CJK text") << u"用户0308"_qs << false;
    QTest::newRow("device name as a part of a longer name") << u"CONSOLE0308"_qs << false;
    QTest::newRow("COM0 is no device") << u"COM0"_qs << false;
    // Only one point or two points alone mean a directory; a third makes an ordinary name.
    QTest::newRow("three points") << u"..."_qs << false;

    QTest::newRow("empty") << QString() << true;
    // The range covers the whole literal array, its terminating zero included, so the loop body
    // skips that one. Nine rows remain.
    for (const char16_t c : u"/\\:*?\"<>|")
        if (c != 0)
            QTest::addRow("holds '%c'", char(c)) << u"0308"_qs + QChar(c) + u"1"_qs << true;
    QTest::newRow("holds a NUL") << u"0308\u00001"_qs << true;
    QTest::newRow("holds a tab") << u"0308\t"_qs << true;
    QTest::newRow("holds a CR LF") << u"0308\r\n"_qs << true;
    QTest::newRow("holds U+001F") << u"0308\u001f"_qs << true;
    QTest::newRow("holds DEL") << u"0308\u007f"_qs << true;
    QTest::newRow("point") << u"."_qs << true;
    QTest::newRow("two points") << u".."_qs << true;
    QTest::newRow("CON") << u"CON"_qs << true;
    QTest::newRow("prn, lower case") << u"prn"_qs << true;
    QTest::newRow("Aux, mixed case") << u"Aux"_qs << true;
    QTest::newRow("NUL with an extension") << u"NUL.0308"_qs << true;
    QTest::newRow("COM1") << u"COM1"_qs << true;
    QTest::newRow("com9 with two extensions") << u"com9.a.b"_qs << true;
    QTest::newRow("LPT5") << u"LPT5"_qs << true;
    QTest::newRow("lpt1 with an extension") << u"lpt1.txt"_qs << true;
}

void TestOutputNames::refusedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);

    const QString reason = refusedNameReason(name);
    // A reason that is not empty is the refusal; its wording is left open here.
    QCOMPARE(!reason.isEmpty(), refused);
}

void TestOutputNames::picturePath_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");

    QTest::newRow("account number") << u"/out"_qs << u"0308001"_qs << u"/out/0308001.jpg"_qs;
    // The name's own point stays and the extension adds another: 0308. becomes 0308..jpg.
    QTest::newRow("name kept exactly: trailing point")
        << u"/out"_qs << u"0308."_qs << u"/out/0308..jpg"_qs;
    QTest::newRow("name kept exactly: trailing blank")
        << u"/out"_qs << u"0308 "_qs << u"/out/0308 .jpg"_qs;
    QTest::newRow("directory with a final separator")
        << u"/out/"_qs << u"0308"_qs << u"/out/0308.jpg"_qs;
    QTest::newRow("non-ASCII directory") << u"/输出"_qs << u"0308"_qs << u"/输出/0308.jpg"_qs;
}

void TestOutputNames::picturePath()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, path);

    // Qualified, because inside the class the plain name would find this test method.
    QCOMPARE(velmora::picturePath(dir, name), path);
}

QTEST_GUILESS_MAIN(TestOutputNames)
#include "tst_output_names.moc"
