// The cells of a sheet as the workbook writer makes them: how wide a text is.
#include "workbook/sheet_cells.h"

#include <QTest>

using namespace velmora;

class TestSheetCells : public QObject
{
    Q_OBJECT

private slots:
    void displayWidth_data();
    void displayWidth();
};

void TestSheetCells::displayWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("ASCII") << u"0308001"_qs << 7;
    QTest::newRow("Chinese") << u"未找到记录"_qs << 10;
    // The two ideographs and the full-width Ａ count two each, the digit one: 2 + 2 + 2 + 1 = 7.
    QTest::newRow("mixed, with full-width forms") << u"截图Ａ1"_qs << 7;
    // One ideograph in two UTF-16 units still counts two, not four; x makes it 3.
    QTest::newRow("an ideograph beyond the BMP") << u"\U00020BB7x"_qs << 3;
    QTest::newRow("empty") << QString() << 0;
}

void TestSheetCells::displayWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    // Qualified because the slot's own name hides the function here.
    QCOMPARE(velmora::displayWidth(text), qsizetype(width));
}

QTEST_GUILESS_MAIN(TestSheetCells)
#include "tst_sheet_cells.moc"
