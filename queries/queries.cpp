#include "queries/queries.h"

#include "queries/account_list.h"
#include "queries/batch_matcher.h"
#include "queries/export_pool.h"
#include "queries/output_names.h"
#include "queries/texts.h"
#include "records/record_fields.h"
#include "records/record_text.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"

#include <QDir>
#include <QStringView>

#include <initializer_list>

namespace velmora {

namespace {

// The query enlarges the window to this outer height so the drawing surface comes into view.
constexpr int QueryOuterHeightTwips = 8950;

// The opening tests on the record text shared by both commands; the empty text when they pass.
QString recordTextRefusal(const RecordText &records)
{
    if (records.isEmpty())
        return QString::fromUtf16(texts::RecordsEmpty);
    // The lines were cut at every CR LF: a single line means the text holds none.
    if (records.highestIndex() == 0)
        return QString::fromUtf16(texts::RecordsOneLine);
    if (!satisfiesAccountRule(records.alltxt()))
        return QString::fromUtf16(texts::RecordsNoMarker);
    return {};
}

QueryOutcome refused(QString reason)
{
    QueryOutcome outcome;
    outcome.status = QueryOutcome::Status::Refused;
    outcome.reason = std::move(reason);
    return outcome;
}

// The renderer copies the template for every picture; handing it RGB888 already spares a
// conversion per picture.
QImage preparedTemplate(const QImage &templ)
{
    if (templ.format() == QImage::Format_RGB888)
        return templ;
    return templ.convertToFormat(QImage::Format_RGB888);
}

QString concat(std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (const QStringView part : parts)
        size += part.size();
    QString text;
    text.reserve(size);
    for (const QStringView part : parts)
        text.append(part);
    return text;
}

QString queryProgressTitle(qsizetype index, const QString &caption, const QString &search)
{
    return concat({QString::number(index), u"/", caption, texts::QueryProgressMiddle, search,
                   texts::ProgressTail});
}

QString batchProgressTitle(qsizetype found, qsizetype index, const QString &caption)
{
    return concat({QString::number(found), u"/", QString::number(index), u"/", caption,
                   texts::BatchProgressTail});
}

QString batchSummary(qsizetype found, const QString &caption)
{
    return concat({texts::SummaryHead, QString::number(found), texts::SummaryMiddle, caption,
                   texts::SummaryTail});
}

// One picture's save. A refused name writes nothing at all.
struct SaveAttempt
{
    QString path;
    QString failure; // the reason it was not written; empty when it was
    QString message; // the query's message box text for the failure
};

SaveAttempt savePicture(const QImage &canvas, const QString &dir, const QString &name)
{
    const QString path = picturePath(dir, name);
    SaveAttempt attempt;
    attempt.path = QDir::toNativeSeparators(path);
    if (const QString reason = refusedNameReason(name); !reason.isEmpty()) {
        attempt.failure = reason;
        attempt.message = QString::fromUtf16(texts::RefusedName).arg(name, reason);
        return attempt;
    }
    const SaveResult saved = PictureBoxSaveJPG(canvas, path, SnapshotQuality);
    if (!saved.ok) {
        attempt.failure = saved.error;
        attempt.message = QString::fromUtf16(texts::SaveFailed).arg(attempt.path, saved.error);
    }
    return attempt;
}

} // namespace

QueryOutcome Command4_Click(QueryHost &host, const RecordText &records, const QImage &templ)
{
    if (QString reason = recordTextRefusal(records); !reason.isEmpty())
        return refused(std::move(reason));
    const QString search = host.fieldText();
    if (!satisfiesAccountRule(search))
        return refused(QString::fromUtf16(texts::SearchNoMarker));

    host.setOuterHeightTwips(QueryOuterHeightTwips);

    const QList<QStringView> &lines = records.lines();
    const qsizetype highest = records.highestIndex();
    const QString caption = records.countCaption();

    QueryOutcome outcome;
    outcome.status = QueryOutcome::Status::NotFound;
    qsizetype matched = -1;
    for (qsizetype i = 0; i <= highest; ++i) {
        if (host.stopRequested())
            return outcome;
        host.setTitle(queryProgressTitle(i, caption, search));
        if (!lines[i].isEmpty() && lines[i].contains(search)) {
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

    // The line is drawn whatever its account number; a picture is saved only under a real name.
    if (account.isEmpty()) {
        outcome.status = QueryOutcome::Status::NotWritten;
        outcome.notWritten = 1;
        host.showMessage(QString::fromUtf16(texts::NoAccountNumber).arg(matched));
        return outcome;
    }
    const SaveAttempt attempt = savePicture(canvas, host.outputDirectory(), account);
    outcome.lastPath = attempt.path;
    if (!attempt.failure.isEmpty()) {
        outcome.status = QueryOutcome::Status::NotWritten;
        outcome.notWritten = 1;
        host.showMessage(attempt.message);
        return outcome;
    }
    outcome.status = QueryOutcome::Status::Written;
    return outcome;
}

QueryOutcome Command1_Click(QueryHost &host, const RecordText &records, const QImage &templ,
                            const BatchOptions &options)
{
    const QString clipboard = mapLineEnds(host.clipboardText());
    if (clipboard.isEmpty())
        return refused(QString::fromUtf16(texts::ListEmpty));
    if (!satisfiesAccountRule(clipboard))
        return refused(QString::fromUtf16(texts::ListNoMarker));
    const QStringList entries = NormalizeAccountList(clipboard);
    if (QString reason = recordTextRefusal(records); !reason.isEmpty())
        return refused(std::move(reason));
    if (!satisfiesAccountRule(host.fieldText()))
        return refused(QString::fromUtf16(texts::FieldNoMarker));

    host.setButtonEnabled(QueryHost::Button::Batch, false);
    host.setButtonEnabled(QueryHost::Button::Query, false);
    const auto enableButtons = [&host] {
        host.setButtonEnabled(QueryHost::Button::Batch, true);
        host.setButtonEnabled(QueryHost::Button::Query, true);
    };

    const QList<QStringView> &lines = records.lines();
    const qsizetype highest = records.highestIndex();
    const QString caption = records.countCaption();
    const QImage prepared = preparedTemplate(templ);
    const QString dir = host.outputDirectory();
    const QList<MatchPair> pairs = matchPairs(lines, entries);

    // Pictures are rendered, encoded and saved on the pool's threads while the scan goes on; the
    // canvas shown is the latest one rendered, and the last pair's once the batch ends.
    ExportPool pool(prepared, options.jobs);
    const auto showLatest = [&] {
        if (const QImage canvas = pool.takeLatestCanvas(); !canvas.isNull())
            host.showCanvas(canvas);
    };
    const auto idle = [&] {
        showLatest();
        host.keepResponsive();
    };

    QueryOutcome outcome;
    ExportPool::Failure refusal; // the first refused name; the pool keeps the first failed save
    qsizetype refusals = 0;
    qsizetype next = 0;
    bool stopped = false;
    for (qsizetype i = 0; i <= highest; ++i) {
        if (host.stopRequested()) {
            stopped = true;
            break;
        }
        // Set before line i is tested, so it counts the pairs of the lines before i.
        host.setTitle(batchProgressTitle(outcome.found, i, caption));
        for (; next < pairs.size() && pairs[next].line == i; ++next) {
            // Counted before its fields are taken, whatever the save's outcome.
            ++outcome.found;
            const QString &name = entries[pairs[next].entry];
            const QString path = picturePath(dir, name);
            outcome.lastPath = QDir::toNativeSeparators(path);
            if (const QString reason = refusedNameReason(name); !reason.isEmpty()) {
                if (refusals++ == 0)
                    refusal = {next, outcome.lastPath, reason};
                continue;
            }
            // Only what the picture shows is queued: a line of megabytes is not copied per pair.
            pool.submit(next, shownFields(recordFieldsOf(lines[i])), path, idle);
            showLatest();
        }
    }
    pool.finish(idle);
    showLatest();
    enableButtons();
    outcome.notWritten = refusals + pool.failureCount();
    outcome.status =
        outcome.notWritten > 0 ? QueryOutcome::Status::NotWritten : QueryOutcome::Status::Written;
    if (stopped) // no summary then
        return outcome;

    const QString summary = batchSummary(outcome.found, caption);
    host.setTitle(summary);
    if (outcome.notWritten == 0) {
        host.showMessage(summary);
        return outcome;
    }
    ExportPool::Failure firstFailure = pool.firstFailure();
    if (refusal.order >= 0 && (firstFailure.order < 0 || refusal.order < firstFailure.order))
        firstFailure = refusal;
    host.showMessage(summary + u'\n' +
                     QString::fromUtf16(texts::BatchNotWritten)
                         .arg(QString::number(outcome.notWritten),
                              QDir::toNativeSeparators(firstFailure.path), firstFailure.reason));
    return outcome;
}

} // namespace velmora
