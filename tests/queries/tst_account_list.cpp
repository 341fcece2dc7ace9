/*
 * Checks how a pasted account list is turned into entries: line ends are brought to CR LF, the
 * text is cut into entries, and each entry is judged a number and an account. Qt Test runs a slot
 * once for each row its _data partner adds, and the slot fetches that row's columns by name. The
 * functions under test are plain functions from text to result, so the rows share no state and
 * their order does not matter.
 */
#include "queries/account_list.h"

#include <QTest>

using namespace velmora;

class TestAccountList : public QObject
{
    Q_OBJECT

private slots:
    void mapLineEnds_data();
    void mapLineEnds();
    void normalize_data();
    void normalize();
    void entryTest_data();
    void entryTest();
};

void TestAccountList::mapLineEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mapped");

    QTest::newRow("LF alone becomes CR LF")
        << u"0308001\n0308002\n"_qs << u"0308001\r\n0308002\r\n"_qs;
    QTest::newRow("CR LF stays") << u"0308001\r\n0308002"_qs << u"0308001\r\n0308002"_qs;
    QTest::newRow("lone CR stays") << u"0308001\r0308002"_qs << u"0308001\r0308002"_qs;
    QTest::newRow("LF at the start") << u"\n0308"_qs << u"\r\n0308"_qs;
    // Only the second LF gets a CR, since the first already follows one: a CR LF LF b becomes a CR
    // LF CR LF b.
    QTest::newRow("CR LF then LF") << u"a\r\n\nb"_qs << u"a\r\n\r\nb"_qs;
    QTest::newRow("empty") << QString() << QString();
}

void TestAccountList::mapLineEnds()
{
    QFETCH(QString, text);
    QFETCH(QString, mapped);

    // Qualified because the slot of the same name hides the namespace's function inside this
    // class.
    QCOMPARE(velmora::mapLineEnds(text), mapped);
}

void TestAccountList::normalize_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("entries");

    // Three lines give five entries: the final CR LF leaves one empty entry after it, and one more
    // empty entry ends the list. The heading is kept here; entryTest's rules are what turn such
    // text away.
    QTest::newRow("spreadsheet column with heading")
        << u"用户编号\r\n0308001\r\n0308002\r\n"_qs
        << QStringList{u"用户编号"_qs, u"0308001"_qs, u"0308002"_qs, QString(), QString()};
    QTest::newRow("apostrophe, blank and tab removed")
        << u"'0308 001\t"_qs << QStringList{u"0308001"_qs, QString()};
    // Blanks, apostrophes and tabs go before the text is cut. Here that brings CR and LF together,
    // and the pair then separates two entries.
    QTest::newRow("CR and LF apart only by removed characters cut the list")
        << u"0308001\r '\t\n0308002"_qs << QStringList{u"0308001"_qs, u"0308002"_qs, QString()};
    // Only CR LF separates entries, so text with bare LFs must go through mapLineEnds first to be
    // cut into lines.
    QTest::newRow("LF alone does not cut")
        << u"0308001\n0308002\n"_qs << QStringList{u"0308001\n0308002\n"_qs, QString()};
    QTest::newRow("lone CR stays in the entry")
        << u"0308\r001"_qs << QStringList{u"0308\r001"_qs, QString()};
    QTest::newRow("full-width blank, no-break space and quotes stay")
        << u"\u30000308\u00a0\"1\""_qs << QStringList{u"\u30000308\u00a0\"1\""_qs, QString()};
    QTest::newRow("empty text: two empty entries")
        << QString() << QStringList{QString(), QString()};
    QTest::newRow("duplicates and empty lines kept in order")
        << u"0308\r\n\r\n0308"_qs << QStringList{u"0308"_qs, QString(), u"0308"_qs, QString()};
}

void TestAccountList::normalize()
{
    QFETCH(QString, clipboard);
    QFETCH(QStringList, entries);

    QCOMPARE(NormalizeAccountList(clipboard), entries);
}

void TestAccountList::entryTest_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("number");
    // Passing takes a number that also contains 0308 anywhere in its text, even in the fraction or
    // the exponent.
    QTest::addColumn<bool>("passes");

    QTest::newRow("digits") << u"0308001"_qs << true << true;
    QTest::newRow("marker alone") << u"0308"_qs << true << true;
    QTest::newRow("leading plus") << u"+0308"_qs << true << true;
    QTest::newRow("leading minus") << u"-0308"_qs << true << true;
    QTest::newRow("trailing point") << u"0308."_qs << true << true;
    QTest::newRow("decimal fraction") << u"0308.5"_qs << true << true;
    QTest::newRow("fraction only") << u".0308"_qs << true << true;
    QTest::newRow("exponent") << u"1e0308"_qs << true << true;
    QTest::newRow("signed capital exponent") << u"0308E-2"_qs << true << true;
    // The one row where the two answers differ: well formed, but without 0308.
    QTest::newRow("number without the marker") << u"1234"_qs << true << false;
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("blank") << u" "_qs << false << false;
    QTest::newRow("sign alone") << u"+"_qs << false << false;
    QTest::newRow("point alone") << u"."_qs << false << false;
    QTest::newRow("exponent without digits") << u"0308e"_qs << false << false;
    QTest::newRow("exponent sign without digits") << u"0308e+"_qs << false << false;
    QTest::newRow("trailing minus") << u"0308-"_qs << false << false;
    QTest::newRow("two points") << u"0308.1.2"_qs << false << false;
    QTest::newRow("two signs") << u"+-0308"_qs << false << false;
    QTest::newRow("exponent before the point") << u"1e3.0308"_qs << false << false;
    // Only ASCII digits count, although Unicode classes these as digits too.
    QTest::newRow("full-width digits") << u"０３０８"_qs << false << false;
    QTest::newRow("CJK character") << u"0308号"_qs << false << false;
    QTest::newRow("hexadecimal") << u"0x0308"_qs << false << false;
    QTest::newRow("currency sign") << u"¥0308"_qs << false << false;
    QTest::newRow("group separator") << u"1,0308"_qs << false << false;
    QTest::newRow("inner blank") << u"0308 001"_qs << false << false;
    QTest::newRow("line feed between numbers") << u"0308001\n0308002"_qs << false << false;
    QTest::newRow("inf") << u"inf"_qs << false << false;
    QTest::newRow("nan") << u"nan"_qs << false << false;
}

void TestAccountList::entryTest()
{
    QFETCH(QString, entry);
    QFETCH(bool, number);
    QFETCH(bool, passes);

    QCOMPARE(isNumberText(entry), number);
    QCOMPARE(passesEntryTest(entry), passes);
}

// Runs under a QCoreApplication, so no display is needed. The moc include must follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAccountList)
#include "tst_account_list.moc"
