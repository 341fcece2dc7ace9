#pragma once
// A host for the two commands that records, in order, what they ask of the window.

#include "queries/query_host.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::test {

class RecordingHost final : public QueryHost
{
public:
    QString field = u"0308"_qs;
    QString clipboard;
    QString outDir;
    qsizetype stopAfterLines = -1; // stopRequested() turns true after this many lines
    // Whether each canvas shown is an event too; off where the threads decide when they come.
    bool canvasEvents = true;

    QStringList events;           // everything asked, as short texts; a progress as its title
    QList<ScanProgress> progress; // each progress reported
    QImage lastCanvas;
    qsizetype responsiveCalls = 0; // refreshWhileWaiting(), counted apart: its calls depend on time

    void setTitle(const QString &title) override { events.append(u"title:"_qs + title); }
    void setOuterHeightTwips(int twips) override
    {
        events.append(u"height:"_qs + QString::number(twips));
    }
    void setButtonEnabled(Button button, bool enabled) override
    {
        events.append(buttonEvent(button, enabled));
    }
    QString fieldText() const override { return field; }
    QString listText() const override { return clipboard; }
    void showCanvas(const QImage &canvas) override
    {
        if (canvasEvents)
            events.append(u"canvas"_qs);
        lastCanvas = canvas;
    }
    QString outputDirectory() const override { return outDir; }
    void showProgress(const ScanProgress &p) override
    {
        events.append(u"title:"_qs + progressTitle(p));
        progress.append(p);
    }
    bool stopRequested() const override { return stopAfterLines >= 0 && asked++ >= stopAfterLines; }
    void refreshWhileWaiting() override { ++responsiveCalls; }

    static QString buttonEvent(Button button, bool enabled)
    {
        return QString(button == Button::Batch ? u"batch:"_qs : u"query:"_qs) +
               (enabled ? u"on"_qs : u"off"_qs);
    }

private:
    mutable qsizetype asked = 0;
};

} // namespace velmora::test
