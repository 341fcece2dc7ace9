/*
 * Builds repeatable benchmark input, a record file and an account list, from generators with fixed
 * seeds. Both number their accounts through accountOf, so the same line index and linesPerAccount
 * give the same account in each.
 */
#include "bench/bench_data.h"

#include "tests/support/cp936_encoder.h"

#include <random>

namespace velmora::bench {

namespace {

QString accountOf(qsizetype line)
{
    // 7919 shares no factor with 1000000, so numbers repeat only after a million values: 1 gives
    // 0308007919, 127 wraps to 0308005713.
    return QStringLiteral("0308%1").arg(line * 7919 % 1000000, 6, 10, QLatin1Char('0'));
}

const char16_t *const Streets[] = {u"东湖路", u"青年大街", u"长江西路", u"解放北路", u"光明巷"};

} // namespace

QByteArray recordFileBytes(qsizetype lineCount, qsizetype linesPerAccount)
{
    std::mt19937 random(42);
    QString text;
    text.reserve(lineCount * 200);
    for (qsizetype i = 0; i < lineCount; ++i) {
        // Indexes 50, 147 and so on become blank lines, which use up an index but draw no random
        // numbers.
        if (i % 97 == 50) {
            text += u"\r\n";
            continue;
        }
        // Hundredths of a yuan: 1205 prints as 12.05, the padding keeping the zero.
        const int amount = int(random() % 40000);
        text +=
            QStringLiteral("{\"RecordID\":%1,\"Number\":\"139%2\",\"Message\":\"尊敬的用户，您好！"
                           "用户编号：%3 地址：%4%5号，您本期应缴水费%6.%7元，请于本月25日前"
                           "缴清，逾期将产生滞纳金。客服电话(0000)96000。\",\"Time\":\"2026-11-%8 "
                           "09:%9:22\",\"SendState\":\"发送成功\"}\r\n")
                .arg(100000 + i)
                .arg(qulonglong(random() % 100000000), 8, 10, QLatin1Char('0'))
                .arg(accountOf(i / linesPerAccount))
                .arg(QStringView(Streets[i % 5]))
                .arg(i % 300 + 1)
                .arg(amount / 100)
                .arg(amount % 100, 2, 10, QLatin1Char('0'))
                .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0'));
    }
    return test::encodeCp936(text).value();
}

QString accountList(qsizetype entryCount, qsizetype lineCount, qsizetype linesPerAccount)
{
    std::mt19937 random(7);
    QString list = QStringLiteral("用户编号\r\n");
    for (qsizetype i = 0; i < entryCount; ++i) {
        const bool present = random() % 10 != 0;
        list += present ? accountOf(qsizetype(random() % quint32(lineCount)) / linesPerAccount)
                        : QStringLiteral("0308%1999")
                              .arg(qulonglong(random() % 1000), 3, 10, QLatin1Char('0'));
        list += u"\r\n";
    }
    return list;
}

} // namespace velmora::bench
