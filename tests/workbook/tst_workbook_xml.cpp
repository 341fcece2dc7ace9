// The XML of a workbook's parts as the writer makes it: texts escaped however long their run of
// escapes, how wide a text is, the workbook's defined names, each on its own sheet, and its
// shared strings.
#include "workbook/shared_strings.h"
#include "workbook/sheet_cells.h"
#include "workbook/workbook_parts.h"
#include "workbook/xml_buffer.h"

#include <QTest>
#include <QXmlStreamReader>

using namespace velmora;

class TestWorkbookXml : public QObject
{
    Q_OBJECT

private slots:
    void longEscapes_data();
    void longEscapes();
    void displayWidth_data();
    void displayWidth();
    void definedNamesOnTheirSheets();
    void sharedStrings();
};

void TestWorkbookXml::longEscapes_data()
{
    // Texts whose every character takes the most bytes an escape takes (seven), after what the
    // array held already: the buffer's room must be made for all of them at once.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("xml");
    const auto times = [](const QByteArray &bytes, qsizetype count) {
        QByteArray out;
        for (qsizetype i = 0; i < count; ++i)
            out += bytes;
        return out;
    };
    QTest::newRow("5,000 control characters")
        << QByteArray() << QString(5000, QChar(0x01)) << times("_x0001_", 5000);
    QTest::newRow("5,000 non-characters after 4,000 bytes")
        << QByteArray(4000, 'a') << QString(5000, QChar(0xFFFF))
        << QByteArray(4000, 'a') + times("_xFFFF_", 5000);
    QTest::newRow("20,000 underscores that look escaped")
        << QByteArray() << QString(u"_x0041"_qs).repeated(20000) << times("_x005F_x0041", 20000);
}

void TestWorkbookXml::longEscapes()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, text);
    QFETCH(QByteArray, xml);
    QByteArray out = before;
    {
        XmlBuffer buffer(out);
        buffer.text(text);
    }
    QCOMPARE(out.size(), xml.size());
    QVERIFY(out == xml);
}

void TestWorkbookXml::displayWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("ASCII") << u"0308001"_qs << 7;
    QTest::newRow("Chinese") << u"未找到记录"_qs << 10;
    QTest::newRow("mixed, with full-width forms") << u"截图Ａ1"_qs << 7;
    QTest::newRow("an ideograph beyond the BMP") << u"\U00020BB7x"_qs << 3;
    QTest::newRow("empty") << QString() << 0;
}

void TestWorkbookXml::displayWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QCOMPARE(velmora::displayWidth(text), qsizetype(width));
}

void TestWorkbookXml::definedNamesOnTheirSheets()
{
    // A table's filter range and print titles are defined on its own sheet (localSheetId, from
    // 0, as the sheets stand), named as a formula names it, and only a table's; a sheet that is
    // not one may come first.
    const WorkbookOutline outline{{{u"未找到记录"_qs, false, 3},
                                   {u"报告"_qs, true, 5},
                                   {u"张三's"_qs, false, 1},
                                   {u"O'Neil"_qs, true, 2}},
                                  u"批量导出报告"_qs,
                                  QDateTime()};
    QXmlStreamReader xml(workbookPart(outline));
    QStringList sheets, names;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"sheet") {
            sheets.append(xml.attributes().value(u"name"_qs).toString());
        } else if (xml.name() == u"definedName") {
            const QString name = xml.attributes().value(u"name"_qs).toString();
            const qsizetype sheet = xml.attributes().value(u"localSheetId"_qs).toLongLong();
            const QString formula = xml.readElementText();
            QVERIFY2(sheet >= 0 && sheet < sheets.size(), qPrintable(formula));
            names.append(u"%1 on %2: %3"_qs.arg(name, sheets[sheet], formula));
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(names, (QStringList{u"_xlnm._FilterDatabase on 报告: '报告'!$A$1:$G$5"_qs,
                                 u"_xlnm._FilterDatabase on O'Neil: 'O''Neil'!$A$1:$G$2"_qs,
                                 u"_xlnm.Print_Titles on 报告: '报告'!$1:$1"_qs,
                                 u"_xlnm.Print_Titles on O'Neil: 'O''Neil'!$1:$1"_qs}));
}

void TestWorkbookXml::sharedStrings()
{
    // Each text once, in the order first used, whatever the threads; a use with no text has
    // none; two texts a cell cuts to the same are one; blanks kept where a reader drops them.
    const QString longer = QString(MaxCellText, u'x');
    const QList<QString> texts{u"a"_qs,          u" b"_qs, QString(),        u"a"_qs,
                               longer + u"1"_qs, u" b"_qs, longer + u"2"_qs, u"c"_qs};
    for (const int threads : {1, 8}) {
        SharedStrings strings;
        const std::vector<qint32> indices = strings.make(
            texts.size(), [&texts](qsizetype i) { return QStringView(texts[i]); }, threads);
        QCOMPARE(indices, (std::vector<qint32>{0, 1, -1, 0, 2, 1, 2, 3}));
        QCOMPARE(strings.size(), 4);
        strings.reuse(3);
        const PackagePart part = strings.part();
        QCOMPARE(part.name, QByteArray("xl/sharedStrings.xml"));
        QByteArray xml;
        for (qsizetype i = 0; i < part.pieces; ++i) {
            QByteArray piece;
            part.piece(i, piece);
            xml += piece;
        }
        const QByteArray cut = QByteArray(MaxCellText - 1, 'x') + "\xE2\x80\xA6";
        QCOMPARE(xml, QByteArray(Prolog) + "<sst xmlns=\"" + MainNamespace +
                          "\" count=\"8\" uniqueCount=\"4\"><si><t>a</t></si><si><t "
                          "xml:space=\"preserve\"> b</t></si><si><t>" +
                          cut + "</t></si><si><t>c</t></si></sst>");
    }
}

QTEST_GUILESS_MAIN(TestWorkbookXml)
#include "tst_workbook_xml.moc"
