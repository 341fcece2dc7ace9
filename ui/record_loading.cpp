#include "ui/record_loading.h"

#include "ui/texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>

namespace velmora {

namespace {

constexpr int BarSteps = 1000;

class LoadingWindow final : public QWidget
{
public:
    explicit LoadingWindow(const QString &fileName)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::MSWindowsFixedSizeDialogHint)
    {
        setObjectName(QStringLiteral("LoadingWindow"));
        setWindowTitle(QString::fromUtf16(ui_texts::MessageTitle));
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(QString::fromUtf16(ui_texts::LoadingRecords).arg(fileName), this);
        label->setObjectName(QStringLiteral("LoadingText"));
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("LoadingProgress"));
        m_bar->setRange(0, BarSteps);
        m_bar->setMinimumWidth(label->sizeHint().width());
        layout->addWidget(label);
        layout->addWidget(m_bar);
        setFixedSize(sizeHint());
    }

    void showRead(qint64 read, qint64 size)
    {
        m_bar->setValue(size > 0 ? int(std::min(read, size) * BarSteps / size) : 0);
    }

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }

private:
    QProgressBar *m_bar = nullptr;
};

} // namespace

LoadResult loadRecordsShowingProgress(const QString &appDir, std::chrono::milliseconds showAfter)
{
    return loadShowingProgress(
        [&appDir](const LoadProgress &progress) { return LoadRecordFile(appDir, progress); },
        QString::fromUtf16(RecordFileName), showAfter);
}

LoadResult loadShowingProgress(const RecordLoad &load, const QString &fileName,
                               std::chrono::milliseconds showAfter)
{
    std::atomic<qint64> read{0};
    std::atomic<qint64> size{0};
    LoadResult result;
    // A QThread, not one of the standard library's: Qt adopts a foreign thread that its calls
    // touch (a QFile) and watches it end, which Wine's Windows did not always survive.
    const std::unique_ptr<QThread> loader(QThread::create([&] {
        result = load([&](qint64 bytesRead, qint64 fileSize) {
            size.store(fileSize, std::memory_order_relaxed);
            read.store(bytesRead, std::memory_order_relaxed);
        });
    }));
    loader->start();
    if (!loader->isRunning() && !loader->isFinished()) {
        // No thread to spare: load here, with nothing shown.
        return load({});
    }
    if (showAfter.count() > 0 && loader->wait(QDeadlineTimer(showAfter.count())))
        return result;

    LoadingWindow window(fileName);
    window.show();
    do {
        window.showRead(read.load(std::memory_order_relaxed), size.load(std::memory_order_relaxed));
        // Only this window is up, and it takes nothing but its own painting and moves.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } while (!loader->wait(QDeadlineTimer(16)));
    return result;
}

} // namespace velmora
