#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace velmora {

// Where a command's scan of the record lines stands: the numbers its progress title is made of.
// A command reports one per scanned line; a host builds the title (progressTitle()) only when it
// shows one.
struct ScanProgress
{
    enum class Command { Query, Batch };

    Command command = Command::Query;
    qsizetype index = 0;   // the line being scanned
    qsizetype highest = 0; // the highest index the scan reaches (the count label's number)
    qsizetype found = 0;   // the batch: the pairs of the lines before index
    QString search;        // the query: the field's text searched for
    bool last = false;     // the scan ends with this line: its title stays once the command ends

    // The lines scanned once this one is, counting it, of lineCount().
    qsizetype linesDone() const { return index + 1; }
    qsizetype lineCount() const { return highest + 1; }
};

// The title a line's progress shows: "i/caption)正在查找用户编号:search(…)" for the query,
// "found/i/caption)正在批量导出截图(…)" for the batch, the caption being highest in decimal.
QString progressTitle(const ScanProgress &progress);

// Decides when progress is shown, so that a host shows it at the screen's pace and not once per
// line: the first progress at once, then at most once per interval, and always the newest one
// offered. A progress marked last is shown at once. The host passes the time (steady_clock), so
// a test can pass its own. Pure: no clock of its own, no thread.
class ProgressPace
{
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    // About one frame of a 60 Hz screen.
    static constexpr Duration FrameInterval = std::chrono::milliseconds(16);

    explicit ProgressPace(Duration interval = FrameInterval) : m_interval(interval) {}

    // Takes progress as the newest one. Returns it when it is to be shown now; otherwise it
    // waits, to be shown by a later offer() or due().
    std::optional<ScanProgress> offer(const ScanProgress &progress, TimePoint now);
    // The newest progress not yet shown, when its time has come by now; for a host that waits
    // between lines.
    std::optional<ScanProgress> due(TimePoint now);
    // Forgets what waits and when the last was shown: the next offer is shown at once.
    void reset();

private:
    std::optional<ScanProgress> take(TimePoint now);

    Duration m_interval;
    std::optional<TimePoint> m_shownAt;
    std::optional<ScanProgress> m_waiting;
};

} // namespace velmora
