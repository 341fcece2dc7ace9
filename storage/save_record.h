#pragma once

#include <QString>

#include <vector>

namespace velmora {

// One save, from its announcement to its report: the one record the store keeps of it.
struct SaveRecord
{
    enum class State { Announced, Staged, Failed };

    qsizetype slot = 0;  // the saver's number for it, in announcement order
    qsizetype order = 0; // the caller's number for it
    QString path;        // as announced
    QString target;      // the file written: path, or where its symbolic link leads
    QString key;         // the target, case-folded
    QString temporary;   // the staged file; empty when there is none (yet, any more, or ever)
    QString error;       // empty: written (once reported)
    State state = State::Announced;
    // Earlier saves of its file that this one replaced; they are reported with its outcome.
    std::vector<SaveRecord> replaced;

    // Calls report(save, error) for this save and every save it replaced, with this one's error.
    template <class Report> void reportAll(const Report &report) const { reportAs(report, error); }

private:
    template <class Report> void reportAs(const Report &report, const QString &outcome) const
    {
        report(*this, outcome);
        for (const SaveRecord &earlier : replaced)
            earlier.reportAs(report, outcome);
    }
};

} // namespace velmora
