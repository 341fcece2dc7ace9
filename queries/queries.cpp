#include "queries/queries.h"

#include "queries/account_list.h"
#include "queries/batch_matcher.h"
#include "queries/batch_scan.h"
#include "queries/export_pool.h"
#include "queries/output_names.h"
#include "queries/picture_save.h"
#include "queries/scan_progress.h"
#include "queries/texts.h"
#include "queries/while_idle.h"
#include "records/record_fields.h"
#include "records/record_text.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"
#include "storage/system_reason.h"

#include <QDir>
#include <QHash>
#include <QMap>
#include <QStringView>

#include <optional>
#include <system_error>

namespace velmora {

namespace {

// The query enlarges the window to this outer height so the drawing surface comes into view.
constexpr int QueryOuterHeightTwips = 8950;

using Refusal = QueryOutcome::Refusal;

// The opening tests on the record text shared by both commands; None when they pass.
Refusal recordTextRefusal(const RecordText &records)
{
    if (records.isEmpty())
        return Refusal::RecordsEmpty;
    // The lines were cut at every CR LF: a single line means the text holds none.
    if (records.highestIndex() == 0)
        return Refusal::RecordsOneLine;
    if (!satisfiesAccountRule(records.alltxt()))
        return Refusal::RecordsNoMarker;
    return Refusal::None;
}

QueryOutcome refused(Refusal refusal)
{
    QueryOutcome outcome;
    outcome.status = QueryOutcome::Status::Refused;
    outcome.refusal = refusal;
    return outcome;
}

QString batchSummary(qsizetype found, const QString &caption)
{
    return QString::fromUtf16(query_texts::SummaryHead) + QString::number(found) +
           QString::fromUtf16(query_texts::SummaryMiddle) + caption +
           QString::fromUtf16(query_texts::SummaryTail);
}

// One picture's save under name; a refused name writes nothing at all. Kind None when written.
// The save runs off the calling thread, which calls idle meanwhile.
PictureFailure savePicture(const QImage &canvas, const QString &dir, const QString &name,
                           qsizetype line, const std::function<void()> &idle)
{
    const QString path = picturePath(dir, name);
    PictureFailure failure{
        PictureFailure::Kind::None, line, name, QDir::toNativeSeparators(path), {}};
    if (QString reason = refusedNameReason(name); !reason.isEmpty()) {
        failure.kind = PictureFailure::Kind::RefusedName;
        failure.reason = std::move(reason);
        return failure;
    }
    if (SaveResult saved =
            whileIdle([&] { return PictureBoxSaveJPG(canvas, path, SnapshotQuality); }, idle);
        !saved.ok) {
        failure.kind = PictureFailure::Kind::SaveFailed;
        failure.reason = std::move(saved.error);
    }
    return failure;
}

// What the batch knows of its list before the first picture is drawn.
struct BatchPlan
{
    QList<qsizetype> nameOf;         // per entry: the first entry of the same text
    QList<qsizetype> lastPairOfName; // per first entry: its name's last pair; -1 for none
    QList<qsizetype> linesOf;        // per entry: how many lines contain it
};

BatchPlan planBatch(const QStringList &entries, const QList<MatchPair> &pairs)
{
    BatchPlan plan;
    plan.nameOf.resize(entries.size());
    QHash<QStringView, qsizetype> firstOf;
    firstOf.reserve(entries.size());
    for (qsizetype e = 0; e < entries.size(); ++e) {
        auto known = firstOf.find(entries[e]);
        if (known == firstOf.end())
            known = firstOf.insert(entries[e], e);
        plan.nameOf[e] = *known;
    }
    plan.lastPairOfName.fill(-1, entries.size());
    plan.linesOf.fill(0, entries.size());
    // A line gives each entry one pair at most, so its pairs count the lines that contain it.
    for (qsizetype p = 0; p < pairs.size(); ++p) {
        const qsizetype entry = pairs[p].entry;
        plan.lastPairOfName[plan.nameOf[entry]] = p;
        ++plan.linesOf[entry];
    }
    return plan;
}

// One row for each non-empty entry, in list order.
QList<EntryOutcome> entryOutcomes(const QStringList &entries, const QList<MatchPair> &pairs,
                                  const BatchPlan &plan, const QString &dir,
                                  const QMap<qsizetype, PictureFailure> &failures)
{
    using Result = EntryOutcome::Result;
    // The lines of each entry that more than one line contains.
    QList<QList<qsizetype>> linesOf(entries.size());
    for (const MatchPair &pair : pairs) {
        if (plan.linesOf[pair.entry] > 1)
            linesOf[pair.entry].append(pair.line);
    }
    QList<EntryOutcome> rows;
    rows.reserve(entries.size());
    for (qsizetype e = 0; e < entries.size(); ++e) {
        const QString &entry = entries[e];
        if (entry.isEmpty())
            continue;
        EntryOutcome row;
        row.lineNumber = e + 1;
        row.entry = entry;
        if (!isNumberText(entry)) {
            row.result = Result::NotNumber;
        } else if (!satisfiesAccountRule(entry)) {
            row.result = Result::NoMarker;
        } else if (const qsizetype last = plan.lastPairOfName[plan.nameOf[e]]; last < 0) {
            row.result = Result::NoRecord;
        } else {
            row.lines = plan.linesOf[e];
            row.recordLines = std::move(linesOf[e]);
            row.keptLine = pairs[last].line;
            row.path = QDir::toNativeSeparators(picturePath(dir, entry));
            const auto failed = failures.constFind(last);
            if (failed == failures.constEnd()) {
                row.result = Result::Written;
            } else {
                row.result = Result::NotWritten;
                row.reason = failed->reason;
            }
        }
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

QString pictureFailureText(const PictureFailure &failure)
{
    switch (failure.kind) {
    case PictureFailure::Kind::None:
        return {};
    case PictureFailure::Kind::NoAccountNumber:
        return QString::fromUtf16(query_texts::NoAccountNumber).arg(failure.line);
    case PictureFailure::Kind::RefusedName:
        return QString::fromUtf16(query_texts::RefusedName).arg(failure.name, failure.reason);
    case PictureFailure::Kind::SaveFailed:
        break;
    }
    return QString::fromUtf16(query_texts::SaveFailed).arg(failure.path, failure.reason);
}

QString batchNotWrittenText(const QueryOutcome &outcome)
{
    if (outcome.notWritten == 0)
        return {};
    return QString::fromUtf16(query_texts::BatchNotWritten)
        .arg(QString::number(outcome.notWritten), outcome.firstFailure.path,
             outcome.firstFailure.reason);
}

Refusal queryRefusal(const RecordText &records, const QString &fieldText)
{
    if (const Refusal refusal = recordTextRefusal(records); refusal != Refusal::None)
        return refusal;
    return satisfiesAccountRule(fieldText) ? Refusal::None : Refusal::SearchNoMarker;
}

Refusal batchRefusal(const RecordText &records, const QString &listText, const QString &fieldText)
{
    const QString clipboard = mapLineEnds(listText);
    if (clipboard.isEmpty())
        return Refusal::ListEmpty;
    if (!satisfiesAccountRule(clipboard))
        return Refusal::ListNoMarker;
    if (const Refusal refusal = recordTextRefusal(records); refusal != Refusal::None)
        return refusal;
    return satisfiesAccountRule(fieldText) ? Refusal::None : Refusal::FieldNoMarker;
}

QueryOutcome Command4_Click(QueryHost &host, const RecordText &records, const QImage &templ)
{
    const QString search = host.fieldText();
    if (const Refusal refusal = queryRefusal(records, search); refusal != Refusal::None)
        return refused(refusal);

    host.setOuterHeightTwips(QueryOuterHeightTwips);

    const QList<QStringView> &lines = records.lines();
    const qsizetype highest = records.highestIndex();

    QueryOutcome outcome;
    outcome.status = QueryOutcome::Status::NotFound;
    ScanProgress progress{ScanProgress::Command::Query, 0, highest, 0, search, false};
    qsizetype matched = -1;
    for (qsizetype i = 0; i <= highest; ++i) {
        if (host.stopRequested())
            return outcome;
        const bool match = !lines[i].isEmpty() && lines[i].contains(search);
        progress.index = i;
        // The title of the line a scan ends on stays: the match's, or the last line's.
        progress.last = match || i == highest;
        host.showProgress(progress);
        if (match) {
            matched = i;
            break;
        }
    }
    if (matched < 0)
        return outcome;

    const QStringView line = lines[matched];
    const QString account = AccountNumber(line);
    const QImage canvas = RenderSnapshot(recordFieldsOf(line), templ);
    host.showCanvas(canvas);
    outcome.found = 1;
    // The lines past the match that the batch would find too; the window paints meanwhile.
    outcome.records = whileIdle(
        [&] {
            qsizetype count = 1;
            for (qsizetype i = matched + 1; i <= highest; ++i)
                count += !lines[i].isEmpty() && lines[i].contains(search) ? 1 : 0;
            return count;
        },
        [&host] { host.refreshWhileWaiting(); });

    // The line is drawn whatever its account number; a picture is saved only under a real name.
    PictureFailure failure;
    if (account.isEmpty()) {
        failure.kind = PictureFailure::Kind::NoAccountNumber;
        failure.line = matched;
    } else {
        failure = savePicture(canvas, host.outputDirectory(), account, matched,
                              [&host] { host.refreshWhileWaiting(); });
        outcome.lastPath = failure.path;
    }
    if (failure.kind == PictureFailure::Kind::None) {
        outcome.status = QueryOutcome::Status::Written;
        outcome.written = 1;
        return outcome;
    }
    outcome.status = QueryOutcome::Status::NotWritten;
    outcome.notWritten = 1;
    outcome.firstFailure = std::move(failure);
    return outcome;
}

QueryOutcome Command1_Click(QueryHost &host, const RecordText &records, const QImage &templ,
                            const BatchOptions &options)
{
    const QString listText = host.listText();
    if (const Refusal refusal = batchRefusal(records, listText, host.fieldText());
        refusal != Refusal::None)
        return refused(refusal);
    const QString clipboard = mapLineEnds(listText);

    // Pictures are rendered, encoded and saved on the pool's threads while the scan goes on; the
    // canvas shown is the latest one rendered, and the last pair's once the batch ends. The
    // threads start before anything changes on the host, so a start that fails leaves it as it
    // was.
    const QImage prepared = preparedTemplate(templ);
    std::optional<ExportPool> started;
    if (QueryOutcome failed; !startPool(started, prepared, options.jobs, failed))
        return failed;
    ExportPool &pool = *started;

    host.setButtonEnabled(QueryHost::Button::Batch, false);
    host.setButtonEnabled(QueryHost::Button::Query, false);
    const auto enableButtons = [&host] {
        host.setButtonEnabled(QueryHost::Button::Batch, true);
        host.setButtonEnabled(QueryHost::Button::Query, true);
    };

    const QList<QStringView> &lines = records.lines();
    const qsizetype highest = records.highestIndex();
    const QString caption = records.countCaption();
    const QString dir = host.outputDirectory();
    // Cleaning the list and matching it take a while for a long list and a large file: the
    // window paints meanwhile, as it does during the scan.
    struct Matched
    {
        QStringList entries;
        QList<MatchPair> pairs;
        BatchPlan plan;
    };
    const Matched matched = whileIdle(
        [&clipboard, &lines] {
            Matched m;
            m.entries = NormalizeAccountList(clipboard);
            m.pairs = matchPairs(lines, m.entries);
            m.plan = planBatch(m.entries, m.pairs);
            return m;
        },
        [&host] { host.refreshWhileWaiting(); });
    const QStringList &entries = matched.entries;
    const QList<MatchPair> &pairs = matched.pairs;
    const BatchPlan &plan = matched.plan;

    const PoolCanvas canvas(pool, host);
    const auto idle = [&canvas] { canvas.idle(); };

    QueryOutcome outcome;
    // Every picture not written, by pair: the refused names here, the failed saves once the
    // pool is done.
    QMap<qsizetype, PictureFailure> failures;
    qsizetype next = 0;
    qsizetype submitted = 0;
    // Progress before line i is tested, so it counts the pairs of the lines before i.
    const bool stopped = !scanBatchLines(
        host, highest, [&outcome] { return outcome.found; },
        [&](qsizetype i) {
            for (; next < pairs.size() && pairs[next].line == i; ++next) {
                // Counted before its fields are taken, whatever the save's outcome.
                ++outcome.found;
                const qsizetype entry = pairs[next].entry;
                // A later pair of the same name replaces what this one would write.
                if (plan.lastPairOfName[plan.nameOf[entry]] != next)
                    continue;
                const QString &name = entries[entry];
                const QString path = picturePath(dir, name);
                outcome.lastPath = QDir::toNativeSeparators(path);
                if (QString reason = refusedNameReason(name); !reason.isEmpty()) {
                    failures.insert(next, {PictureFailure::Kind::RefusedName, i, name,
                                           outcome.lastPath, std::move(reason)});
                    continue;
                }
                // Only what the picture shows is queued: a line of megabytes is not copied per
                // pair.
                pool.submit(next, shownFields(recordFieldsOf(lines[i])), path, idle);
                ++submitted;
                canvas.showLatest();
            }
        });
    pool.finish(idle);
    canvas.showLatest();
    enableButtons();
    for (const ExportPool::Failure &failed : pool.failures()) {
        const MatchPair &pair = pairs[failed.order];
        failures.insert(failed.order,
                        {PictureFailure::Kind::SaveFailed, pair.line, entries[pair.entry],
                         QDir::toNativeSeparators(failed.path), failed.reason});
    }
    outcome.notWritten = failures.size();
    outcome.written = submitted - pool.failureCount();
    if (!failures.isEmpty())
        outcome.firstFailure = failures.first();
    if (stopped) { // no summary then
        outcome.status = QueryOutcome::Status::Stopped;
        return outcome;
    }
    outcome.status =
        outcome.notWritten > 0 ? QueryOutcome::Status::NotWritten : QueryOutcome::Status::Written;
    outcome.summary = batchSummary(outcome.found, caption);
    outcome.entries = entryOutcomes(entries, pairs, plan, dir, failures);
    host.setTitle(outcome.summary);
    return outcome;
}

} // namespace velmora
