/*
 * Pins down how BreakMessageLines cuts a message into lines, using tables of messages and the line
 * lengths each must give. The expected lengths fit one rule: a narrow character counts 1, any
 * other code unit counts 2, and a line closes once its count reaches 59. The first table mixes
 * characters and lengths, and its test also checks that the pieces join back to the message; the
 * second sorts single characters into the two classes. The lines are views, so each test keeps its
 * message alive while it reads them.
 */
#include "snapshot/line_breaking.h"

#include <QTest>

using namespace velmora;

Q_DECLARE_METATYPE(QList<qsizetype>)

namespace {

QString repeated(QStringView piece, qsizetype times)
{
    QString text;
    for (qsizetype i = 0; i < times; ++i)
        text += piece;
    return text;
}

const QString Cjk = u"用"_qs;
const QString Latin = u"a"_qs;
const QString Digit = u"7"_qs;

// What every result must hold: non-empty views into the message that join back to it.
void verifyPieces(QStringView message, const QList<QStringView> &lines)
{
    const QChar *at = message.data();
    for (const QStringView line : lines) {
        QVERIFY(!line.isEmpty());
        // Addresses are compared, not text, so a gap, an overlap or a copy with the same
        // characters fails.
        QCOMPARE(line.data(), at);
        at += line.size();
    }
    // A tail missing after the last line passes the loop and shows only here.
    QCOMPARE(at, message.data() + message.size());
}

QList<qsizetype> lengthsOf(const QList<QStringView> &lines)
{
    QList<qsizetype> lengths;
    for (const QStringView line : lines)
        lengths.append(line.size());
    return lengths;
}

} // namespace

class TestLineBreaking : public QObject
{
    Q_OBJECT

private slots:
    void lineLengths_data();
    void lineLengths();
    void characterClasses_data();
    void characterClasses();
};

// The worked examples, then the edge cases.
void TestLineBreaking::lineLengths_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<qsizetype>>("lengths");

    QTest::newRow("empty") << QString() << QList<qsizetype>{};
    QTest::newRow("1 CJK character") << Cjk << QList<qsizetype>{1};
    QTest::newRow("1 digit") << Digit << QList<qsizetype>{1};
    QTest::newRow("30 CJK characters") << repeated(Cjk, 30) << QList<qsizetype>{30};
    QTest::newRow("31 CJK characters") << repeated(Cjk, 31) << QList<qsizetype>{30, 1};
    QTest::newRow("40 CJK characters") << repeated(Cjk, 40) << QList<qsizetype>{30, 10};
    QTest::newRow("35 Latin letters") << repeated(Latin, 35) << QList<qsizetype>{30, 5};
    // 58 narrow characters leave the line open; with 60 it closes at 59 and one character goes on
    // to the next.
    QTest::newRow("58 narrow characters") << repeated(u".", 58) << QList<qsizetype>{58};
    QTest::newRow("60 narrow characters") << repeated(u" ", 60) << QList<qsizetype>{59, 1};
    QTest::newRow("70 digits") << repeated(Digit, 70) << QList<qsizetype>{59, 11};
    // 29 wide characters count 58, one short of closing, so the first digit makes 59 and the
    // second starts a new line. 28 count 56 and take three digits.
    QTest::newRow("29 CJK characters, then 2 digits")
        << repeated(Cjk, 29) + u"12"_qs << QList<qsizetype>{30, 1};
    QTest::newRow("28 CJK characters, then 3 digits")
        << repeated(Cjk, 28) + u"123"_qs << QList<qsizetype>{31};

    QTest::newRow("a line may begin and end with a space")
        << u" "_qs + repeated(Cjk, 28) + u"  "_qs + repeated(Cjk, 2) << QList<qsizetype>{31, 2};
    // Every line starts afresh: the narrow characters of line 0 give line 1 no extra room.
    QTest::newRow("budget is reset for every line")
        << repeated(Digit, 59) + repeated(Cjk, 31) << QList<qsizetype>{59, 30, 1};
    QTest::newRow("one wide character among narrow ones")
        << Cjk + repeated(Digit, 60) << QList<qsizetype>{58, 3};
    // Each half counts on its own: 58 + 2 closes the line after the first half, and the second
    // half goes to the next line.
    QTest::newRow("surrogate pair counts as two wide characters")
        << repeated(Cjk, 29) + u"\U0001F600"_qs << QList<qsizetype>{30, 1};

    // Beyond 16-bit counters the same rule goes on.
    QList<qsizetype> digits(40000 / 59, 59);
    // 677 lines of 59 hold 39943 digits, which leaves 57 for the last line.
    digits.append(40000 % 59);
    QTest::newRow("40000 digits") << repeated(Digit, 40000) << digits;
    // 1093 lines of 30 hold 32790 characters and leave 10. At 2 each the message counts 65600,
    // past 65535.
    QList<qsizetype> cjk(1093, 30);
    cjk.append(10);
    QTest::newRow("32800 CJK characters") << repeated(Cjk, 32800) << cjk;
}

void TestLineBreaking::lineLengths()
{
    QFETCH(QString, message);
    QFETCH(QList<qsizetype>, lengths);

    const QList<QStringView> lines = BreakMessageLines(message);
    QCOMPARE(lengthsOf(lines), lengths);
    // Comes last because a failed check in the helper returns from the helper alone, not from this
    // function.
    verifyPieces(message, lines);
}

// 60 of one character: a narrow one fills a line at 59, a wide one at 30.
void TestLineBreaking::characterClasses_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<bool>("narrow");

    // The loop also visits the literal's terminating zero, which the condition on c skips.
    for (const char16_t c : u"0123456789 .()[],:!")
        if (c != 0)
            QTest::addRow("narrow U+%04X '%c'", unsigned(c), char(c)) << QString(QChar(c)) << true;
    for (const char16_t c : u"-/?;'\"A~")
        if (c != 0)
            QTest::addRow("wide ASCII U+%04X '%c'", unsigned(c), char(c))
                << QString(QChar(c)) << false;
    QTest::newRow("full-width left parenthesis") << u"（"_qs << false;
    QTest::newRow("full-width comma") << u"，"_qs << false;
    QTest::newRow("full-width colon") << u"："_qs << false;
    QTest::newRow("full-width exclamation mark") << u"！"_qs << false;
    QTest::newRow("full-width digit") << u"０"_qs << false;
    QTest::newRow("Arabic-Indic digit") << u"\u0663"_qs << false;
    QTest::newRow("ideographic space") << u"\u3000"_qs << false;
}

void TestLineBreaking::characterClasses()
{
    QFETCH(QString, character);
    QFETCH(bool, narrow);

    const QString message = repeated(character, 60);
    const QList<QStringView> lines = BreakMessageLines(message);
    // Both results add up to 60, so the place of the first break is what tells the classes apart.
    const QList<qsizetype> expected = narrow ? QList<qsizetype>{59, 1} : QList<qsizetype>{30, 30};
    QCOMPARE(lengthsOf(lines), expected);
}

QTEST_GUILESS_MAIN(TestLineBreaking)
#include "tst_line_breaking.moc"
