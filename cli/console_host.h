#pragma once

#include "queries/query_host.h"

#include <QStringList>

namespace velmora::cli {

// The queries' host on a console: the field and the clipboard are given up front, the title and
// the messages are kept for main() to print, and the scan's progress is drawn as a one-line bar
// on standard error when asked to (only when standard error is a terminal).
class ConsoleHost final : public QueryHost
{
public:
    // lineCount: the record text's number of lines, the titles a whole scan sets.
    ConsoleHost(QString fieldText, QString listText, QString outputDir, qsizetype lineCount,
                bool showProgress);
    ~ConsoleHost() override;

    void setTitle(const QString &title) override;
    void setOuterHeightTwips(int) override {}
    void setButtonEnabled(Button, bool) override {}
    QString fieldText() const override { return m_field; }
    QString clipboardText() const override { return m_list; }
    void showMessage(const QString &text) override { m_messages.append(text); }
    void showCanvas(const QImage &) override {}
    QString outputDirectory() const override { return m_outputDir; }

    // The last title set: the batch's summary, once it ran to its end.
    const QString &title() const { return m_title; }
    const QStringList &messages() const { return m_messages; }

    // Clears the progress bar's line, so what follows starts on a clean line.
    void endProgress();

private:
    QString m_field;
    QString m_list;
    QString m_outputDir;
    qsizetype m_lineCount = 0;
    bool m_showProgress = false;
    bool m_barDrawn = false;
    qsizetype m_titles = 0;
    int m_drawnPermille = -1;
    QString m_title;
    QStringList m_messages;
};

} // namespace velmora::cli
