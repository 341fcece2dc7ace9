#include "ui/outcome_hint.h"

#include "ui/texts.h"
#include "records/record_encoding.h"

namespace velmora {

namespace {

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

// Why the record text is empty, from how its load ended. Any status but these two is a load that
// failed or was refused, and its reason says why.
QString emptyRecordsHint(const LoadResult &records)
{
    switch (records.status) {
    case LoadResult::Status::Missing:
        return text(ui_texts::HintNoRecordFile).arg(records.path);
    case LoadResult::Status::Loaded:
        return text(ui_texts::HintRecordFileEmpty).arg(records.path);
    default:
        return text(ui_texts::HintRecordFileUnreadable).arg(records.path, records.error);
    }
}

QString listHint(const HintContext &context, bool empty)
{
    if (context.droppedFile.isEmpty())
        return text(empty ? ui_texts::HintListEmpty : ui_texts::HintListNoMarker);
    return text(empty ? ui_texts::HintDroppedEmpty : ui_texts::HintDroppedNoMarker)
        .arg(context.droppedFile);
}

} // namespace

QString outcomeHint(const QueryOutcome &outcome, const HintContext &context)
{
    using Refusal = QueryOutcome::Refusal;
    if (outcome.status == QueryOutcome::Status::NotFound) {
        QString shown = context.searchText;
        shown.replace(u"\r\n"_qs, u"↵"_qs).replace(u'\r', u'↵').replace(u'\n', u'↵');
        QString hint = text(ui_texts::HintNotFound).arg(shown);
        if (shown != context.searchText)
            hint += u'\n' + text(ui_texts::HintSearchLineBreak);
        return hint;
    }
    if (outcome.status == QueryOutcome::Status::Written && outcome.records > 1)
        return text(ui_texts::HintMoreRecords).arg(outcome.records).arg(context.searchText);
    if (outcome.status != QueryOutcome::Status::Refused)
        return {};
    const QString &path = context.records.path;
    switch (outcome.refusal) {
    case Refusal::None:
        return {};
    case Refusal::RecordsEmpty:
        return emptyRecordsHint(context.records);
    case Refusal::RecordsOneLine:
        return text(ui_texts::HintRecordsOneLine).arg(path);
    case Refusal::RecordsNoMarker:
        return text(ui_texts::HintRecordsNoMarker).arg(path);
    case Refusal::SearchNoMarker:
        return text(ui_texts::HintSearchNoMarker);
    case Refusal::FieldNoMarker:
        return text(ui_texts::HintFieldNoMarker);
    case Refusal::ListEmpty:
        return listHint(context, true);
    case Refusal::ListNoMarker:
        return listHint(context, false) + u'\n' + text(ui_texts::HintLeadingZero);
    }
    return {};
}

QString recordFileTip(const LoadResult &loaded)
{
    QString tip = text(ui_texts::RecordFileTip).arg(loaded.path);
    switch (loaded.status) {
    case LoadResult::Status::Loaded:
        if (loaded.text.alltxt().isEmpty())
            tip += u'\n' + text(ui_texts::RecordFileTipEmpty);
        // The encoding it was read in, when not the export's own.
        if (const QString notice = recordEncodingNotice(loaded.encoding); !notice.isEmpty())
            tip += u'\n' + notice;
        break;
    case LoadResult::Status::Missing:
        tip += u'\n' + text(ui_texts::RecordFileTipMissing);
        break;
    default:
        tip += u'\n' + text(ui_texts::RecordFileTipUnreadable).arg(loaded.error);
        break;
    }
    return tip;
}

QString countsKeptTogether(const QString &counts)
{
    // A word joiner between any two characters of an item, a no-break space for its blanks: the
    // line breaker may then break only after the item's "：" or "，".
    QString joined;
    joined.reserve(counts.size() * 2);
    for (qsizetype i = 0; i < counts.size(); ++i) {
        const QChar c = counts[i];
        joined += c == u' ' ? QChar(u'\u00A0') : c;
        const bool endOfItem = c == u'：' || c == u'，';
        if (!endOfItem && i + 1 < counts.size())
            joined += u'\u2060';
    }
    return joined;
}

} // namespace velmora
