/*
 * Turns the rows of a batch into text: counts, details, and a result and explanation for each row.
 * The wording comes from the query_texts templates, filled here with arg(). resultText() is the
 * one mapping from result to words, so the tables, the headings and the report agree. Nothing is
 * kept between calls except the word table that explanationText() builds on first use.
 */
#include "queries/batch_words.h"

#include "queries/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace velmora {

namespace {

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

} // namespace

bool isAccount(EntryOutcome::Result result)
{
    // Excludes by name, so a result added to the enum counts as an account unless it is listed
    // here.
    return result != EntryOutcome::Result::NotNumber && result != EntryOutcome::Result::NoMarker;
}

BatchCounts countEntries(const QList<EntryOutcome> &rows)
{
    using Result = EntryOutcome::Result;
    BatchCounts counts;
    counts.entries = rows.size();
    for (const EntryOutcome &row : rows) {
        // The four counts add up to entries only while each result has a case here; one without a
        // case would raise entries alone.
        switch (row.result) {
        case Result::Written:
            ++counts.written;
            break;
        case Result::NoRecord:
            ++counts.noRecord;
            break;
        case Result::NotNumber:
        case Result::NoMarker:
            ++counts.notAccount;
            break;
        case Result::NotWritten:
            ++counts.notWritten;
            break;
        }
    }
    return counts;
}

QString resultText(EntryOutcome::Result result)
{
    using Result = EntryOutcome::Result;
    switch (result) {
    case Result::Written:
        return text(query_texts::ResultWritten);
    case Result::NoRecord:
        return text(query_texts::ResultNoRecord);
    case Result::NotNumber:
    case Result::NoMarker:
        return text(query_texts::ResultNotAccount);
    case Result::NotWritten:
        break;
    }
    return text(query_texts::ResultNotWritten);
}

ResultTexts resultTexts()
{
    ResultTexts texts;
    // The enum's value is the index and the length of EntryResults is the size, so the values must
    // run from 0 without gaps and a new result must join EntryResults, or a lookup runs past the
    // end.
    for (const EntryOutcome::Result result : EntryResults)
        texts[size_t(result)] = resultText(result);
    return texts;
}

ResultWords::ResultWords() : results(resultTexts())
{
    explanations[size_t(EntryOutcome::Result::NotNumber)] = text(query_texts::WhyNotNumber);
    explanations[size_t(EntryOutcome::Result::NoMarker)] = text(query_texts::WhyNoMarker);
}

QStringView ResultWords::explanation(const EntryOutcome &row) const
{
    // The view borrows from row.reason or from this object, so it must not outlive either.
    const QStringView why = row.result == EntryOutcome::Result::NotWritten
                                ? QStringView(row.reason)
                                : QStringView(explanations[size_t(row.result)]);
    return why.isEmpty() ? QStringView() : why;
}

QString explanationText(const EntryOutcome &row)
{
    // Built once, on the first call; toString() then copies, so the returned text does not depend
    // on row.
    static const ResultWords words;
    return words.explanation(row).toString();
}

QString countsText(const BatchCounts &counts)
{
    QStringList parts;
    const auto add = [&](qsizetype count, const char16_t *words) {
        // The count is passed as a string so that one arg() call fills both markers in a single
        // pass.
        if (count > 0)
            parts.append(text(query_texts::CountOf).arg(text(words), QString::number(count)));
    };
    add(counts.written, query_texts::ResultWritten);
    add(counts.noRecord, query_texts::ResultNoRecord);
    add(counts.notAccount, query_texts::ResultNotAccount);
    add(counts.notWritten, query_texts::ResultNotWritten);
    return text(query_texts::CountsHead).arg(counts.entries) +
           parts.join(text(query_texts::CountsSeparator));
}

QString detailsText(const QList<EntryOutcome> &rows)
{
    QStringList lines;
    for (const EntryOutcome::Result result :
         {EntryOutcome::Result::NoRecord, EntryOutcome::Result::NotWritten}) {
        bool headed = false;
        for (const EntryOutcome &row : rows) {
            if (row.result != result)
                continue;
            if (!headed) {
                lines.append(text(query_texts::DetailsHeading).arg(resultText(result)));
                headed = true;
            }
            const QString number = QString::number(row.lineNumber);
            // All values go into one arg() call, so a percent sign in an entry or a path is not
            // taken for a marker.
            lines.append(row.reason.isEmpty()
                             ? text(query_texts::DetailsEntry).arg(number, row.entry)
                             : text(query_texts::DetailsEntryWhy)
                                   .arg(number, row.entry,
                                        text(query_texts::SaveFailed).arg(row.path, row.reason)));
        }
    }
    return lines.join(u'\n');
}

QString everyRecordCountsText(const QList<EntryOutcome> &rows)
{
    qsizetype accounts = 0, written = 0, notWritten = 0;
    for (const EntryOutcome &row : rows) {
        // exportEveryRecord() sets pictures on the first row of a name only, so an entry listed
        // twice counts as one account.
        if (row.pictures.isEmpty())
            continue;
        ++accounts;
        for (const RecordPicture &picture : row.pictures)
            ++(picture.written ? written : notWritten);
    }
    if (accounts == 0)
        return {};
    QString counts = text(query_texts::EveryRecordCounts).arg(accounts).arg(written);
    if (notWritten > 0)
        counts += text(query_texts::EveryRecordNotWritten).arg(notWritten);
    return counts;
}

QString everyRecordDetailsText(const QList<EntryOutcome> &rows)
{
    QStringList lines, failed;
    const auto fileName = [](const RecordPicture &picture) {
        // The path is stored with native separators, while QFileInfo splits at '/', so it is
        // converted back first.
        return QFileInfo(QDir::fromNativeSeparators(picture.path)).fileName();
    };
    for (const EntryOutcome &row : rows) {
        if (row.pictures.isEmpty())
            continue;
        // front() and back() need the check for an empty list above. After a stopped run, back()
        // is the last picture begun, not the account's last record.
        lines.append(text(query_texts::EveryRecordAccount)
                         .arg(row.entry, fileName(row.pictures.front()),
                              fileName(row.pictures.back()), QString::number(row.pictures.size())));
        for (const RecordPicture &picture : row.pictures) {
            // Gathered apart, so that the failures of all accounts follow the whole list of
            // accounts under one heading.
            if (!picture.written)
                failed.append(text(query_texts::SaveFailed).arg(picture.path, picture.reason));
        }
    }
    if (lines.isEmpty())
        return {};
    lines.prepend(text(query_texts::EveryRecordHeading));
    if (!failed.isEmpty()) {
        lines.append(text(query_texts::DetailsHeading).arg(text(query_texts::ResultNotWritten)));
        lines += failed;
    }
    return lines.join(u'\n');
}

QString noRecordEntriesText(const QList<EntryOutcome> &rows)
{
    QString column;
    for (const EntryOutcome &row : rows) {
        if (row.result == EntryOutcome::Result::NoRecord)
            column += row.entry + u"\r\n"_qs;
    }
    return column;
}

} // namespace velmora
