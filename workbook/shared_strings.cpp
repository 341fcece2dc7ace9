#include "workbook/shared_strings.h"

#include "parallel/in_parallel.h"
#include "workbook/sheet_cells.h"
#include "workbook/workbook_parts.h"
#include "workbook/xml_buffer.h"

#include <QHash>

#include <algorithm>

namespace velmora {

namespace {

// The texts a piece of the part holds, and the uses a slice of the work hashes.
constexpr qsizetype PieceStrings = 2048;
constexpr qsizetype SliceUses = 4096;

} // namespace

std::vector<qint32> SharedStrings::make(qsizetype uses,
                                        std::function<QStringView(qsizetype i)> text, int threads)
{
    m_text = std::move(text);
    const auto keyOf = [this](qsizetype i, QString &cut) { return cellText(m_text(i), cut); };

    // Each use's hash, on all threads; the uses are then shared out by hash, each share found
    // equal to its earlier uses on a thread of its own: first[i] is the first use of i's text.
    constexpr quint32 None = 0xFFFFFFFF;
    std::vector<quint32> hashes(size_t(uses), None);
    inParallelOrThrow((uses + SliceUses - 1) / SliceUses, threads, [&](qsizetype k) {
        QString cut;
        for (qsizetype i = k * SliceUses; i < std::min(uses, (k + 1) * SliceUses); ++i) {
            if (!m_text(i).isNull())
                hashes[size_t(i)] = quint32(qHash(keyOf(i, cut)) % None);
        }
    });
    const qsizetype shares = parallelThreads(threads) * 2;
    std::vector<qsizetype> first(size_t(uses), -1);
    inParallelOrThrow(shares, threads, [&](qsizetype share) {
        QHash<QStringView, qsizetype> seen;
        std::vector<QString> cuts; // the texts cut, which seen views
        QString cut;
        for (qsizetype i = 0; i < uses; ++i) {
            const quint32 hash = hashes[size_t(i)];
            if (hash == None || qsizetype(hash % quint32(shares)) != share)
                continue;
            QStringView key = keyOf(i, cut);
            if (!cut.isNull()) {
                cuts.push_back(std::move(cut));
                cut = QString();
                key = cuts.back();
            }
            const qsizetype known = seen.size();
            qsizetype &at = seen[key];
            if (seen.size() != known)
                at = i;
            first[size_t(i)] = at;
        }
    });

    // The indices, in the order of the uses.
    std::vector<qint32> indices(size_t(uses), -1);
    for (qsizetype i = 0; i < uses; ++i) {
        const qsizetype from = first[size_t(i)];
        if (from < 0)
            continue;
        ++m_uses;
        if (from == i) {
            indices[size_t(i)] = qint32(m_first.size());
            m_first.push_back(i);
        } else {
            indices[size_t(i)] = indices[size_t(from)];
        }
    }
    return indices;
}

PackagePart SharedStrings::part() const
{
    const qsizetype count = size();
    const qsizetype pieces = (count + PieceStrings - 1) / PieceStrings + 2;
    return {"xl/sharedStrings.xml", pieces, [this, count, pieces](qsizetype i, QByteArray &out) {
                XmlBuffer xml(out);
                if (i == 0) {
                    xml.raw(Prolog);
                    xml.raw("<sst xmlns=\"");
                    xml.raw(MainNamespace);
                    xml.raw("\" count=\"");
                    xml.number(m_uses);
                    xml.raw("\" uniqueCount=\"");
                    xml.number(count);
                    xml.raw("\">");
                    return;
                }
                if (i == pieces - 1) {
                    xml.raw("</sst>");
                    return;
                }
                const qsizetype from = (i - 1) * PieceStrings;
                const qsizetype to = std::min(count, from + PieceStrings);
                QString cut;
                for (qsizetype k = from; k < to; ++k)
                    stringItem(xml, cellText(m_text(m_first[size_t(k)]), cut));
            }};
}

} // namespace velmora
