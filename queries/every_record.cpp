/*
 * Writes one numbered picture for each record of the entries that have several. numberedPictures()
 * flattens the rows into a list sorted by record line, so that one forward walk of the lines meets
 * each picture in turn and hands it to the ExportPool. A picture's index in that list is its order
 * in the pool, which leads a failure back to its row. Failures reach the rows only after the pool
 * has finished.
 */
#include "queries/every_record.h"

#include "queries/batch_scan.h"
#include "queries/export_pool.h"
#include "queries/output_names.h"
#include "queries/scan_progress.h"
#include "records/record_fields.h"
#include "records/record_text.h"
#include "snapshot/renderer.h"
#include "storage/system_reason.h"

#include <QDir>
#include <QMap>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

namespace velmora {

namespace {

// One numbered picture: the number-th record of rows[row], on line.
struct Numbered
{
    qsizetype line = 0;
    qsizetype row = 0;
    // Counts from 1 and becomes the suffix of the file name.
    qsizetype number = 0;
};

// Every numbered picture, in line order and within a line in list order, as the batch draws its
// own; the first row of each name only.
std::vector<Numbered> numberedPictures(const QList<EntryOutcome> &rows)
{
    std::vector<Numbered> pictures;
    // Holds views of the entries in rows, which must stay unchanged while this set is in use.
    QSet<QStringView> seen;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const EntryOutcome &row = rows[r];
        if (row.recordLines.size() < 2 || seen.contains(row.entry))
            continue;
        seen.insert(row.entry);
        for (qsizetype k = 0; k < row.recordLines.size(); ++k)
            pictures.push_back({row.recordLines[k], r, k + 1});
    }
    // The scan's cursor only moves forward, so it needs ascending lines; a stable sort keeps list
    // order within a line.
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const Numbered &a, const Numbered &b) { return a.line < b.line; });
    return pictures;
}

} // namespace

bool hasSeveralRecords(const QList<EntryOutcome> &rows)
{
    return std::any_of(rows.begin(), rows.end(),
                       [](const EntryOutcome &row) { return row.recordLines.size() > 1; });
}

QueryOutcome exportEveryRecord(QueryHost &host, const RecordText &records, const QImage &templ,
                               QList<EntryOutcome> &rows, const BatchOptions &options)
{
    QueryOutcome outcome;
    const std::vector<Numbered> pictures = numberedPictures(rows);
    outcome.status = QueryOutcome::Status::Written;
    if (pictures.empty())
        return outcome;

    // The threads start before anything changes, as the batch's do.
    const QImage prepared = preparedTemplate(templ);
    // Declared after prepared so that it is destroyed first: the pool keeps a reference to that
    // image.
    std::optional<ExportPool> started;
    if (!startPool(started, prepared, options.jobs, outcome))
        return outcome;
    ExportPool &pool = *started;

    // Waiting on the pool lets the host handle its events, so the buttons stay disabled until
    // finish() has returned.
    host.setButtonEnabled(QueryHost::Button::Batch, false);
    host.setButtonEnabled(QueryHost::Button::Query, false);
    // Drops what an earlier run left in these rows, since the scan appends.
    for (const Numbered &picture : pictures)
        rows[picture.row].pictures.clear();

    const QList<QStringView> &lines = records.lines();
    const qsizetype highest = records.highestIndex();
    const QString dir = host.outputDirectory();
    const PoolCanvas canvas(pool, host);
    const auto idle = [&canvas] { canvas.idle(); };

    // Each picture begun, by its order (its index in pictures), where its row keeps it; every
    // one not written, by order: the refused names here, the failed saves once the pool is done.
    std::vector<qsizetype> placeOf(pictures.size(), -1);
    // Sorted by order, so first() is the earliest failure whichever way it was found.
    QMap<qsizetype, PictureFailure> failures;
    size_t next = 0;
    const bool stopped = !scanBatchLines(
        host, highest, [&next] { return qsizetype(next); },
        [&](qsizetype i) {
            for (; next < pictures.size() && pictures[next].line == i; ++next) {
                const Numbered &picture = pictures[next];
                EntryOutcome &row = rows[picture.row];
                const QString name = numberedName(row.entry, picture.number);
                const QString path = picturePath(dir, name);
                // The size before the append is the index the new picture will have.
                placeOf[next] = row.pictures.size();
                // Marked as written for now; the loop over failures below corrects those that were
                // not.
                row.pictures.append({picture.number, i, QDir::toNativeSeparators(path), true, {}});
                if (QString reason = refusedNameReason(name); !reason.isEmpty()) {
                    failures.insert(qsizetype(next), {PictureFailure::Kind::RefusedName, i, name,
                                                      row.pictures.back().path, std::move(reason)});
                    // Still advances next, so a refused name uses up its order without reaching
                    // the pool.
                    continue;
                }
                pool.submit(qsizetype(next), shownFields(recordFieldsOf(lines[i])), path, idle);
                canvas.showLatest();
            }
        });
    // Needed after a stop too: the pictures already submitted are still saved, and failures() is
    // complete only from here on.
    pool.finish(idle);
    canvas.showLatest();
    host.setButtonEnabled(QueryHost::Button::Batch, true);
    host.setButtonEnabled(QueryHost::Button::Query, true);

    for (const ExportPool::Failure &failed : pool.failures()) {
        const Numbered &picture = pictures[size_t(failed.order)];
        failures.insert(failed.order, {PictureFailure::Kind::SaveFailed, picture.line,
                                       numberedName(rows[picture.row].entry, picture.number),
                                       QDir::toNativeSeparators(failed.path), failed.reason});
    }
    for (auto failed = failures.cbegin(); failed != failures.cend(); ++failed) {
        const Numbered &picture = pictures[size_t(failed.key())];
        // Each failure belongs to a picture that was begun, so its place is never -1.
        RecordPicture &shown = rows[picture.row].pictures[placeOf[size_t(failed.key())]];
        shown.written = false;
        shown.reason = failed->reason;
    }
    outcome.notWritten = failures.size();
    if (!failures.isEmpty())
        outcome.firstFailure = failures.first();
    // Counts the whole list, even when a stop left part of it unbegun.
    outcome.found = qsizetype(pictures.size());
    // A stop takes precedence over failures, which notWritten and firstFailure still report.
    if (stopped)
        outcome.status = QueryOutcome::Status::Stopped;
    else if (outcome.notWritten > 0)
        outcome.status = QueryOutcome::Status::NotWritten;
    return outcome;
}

} // namespace velmora
