#include "ui/record_loading.h"

#include "ui/texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <future>
#include <thread>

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
    std::atomic<qint64> read{0};
    std::atomic<qint64> size{0};
    std::packaged_task<LoadResult()> task([&] {
        return LoadRecordFile(appDir, [&](qint64 bytesRead, qint64 fileSize) {
            size.store(fileSize, std::memory_order_relaxed);
            read.store(bytesRead, std::memory_order_relaxed);
        });
    });
    std::future<LoadResult> result = task.get_future();
    std::thread loader;
    try {
        loader = std::thread(std::ref(task));
    } catch (const std::system_error &) {
        task(); // no thread to spare: load here, with nothing shown
        return result.get();
    }
    if (showAfter.count() > 0 && result.wait_for(showAfter) == std::future_status::ready) {
        loader.join();
        return result.get();
    }

    LoadingWindow window(QString::fromUtf16(RecordFileName));
    window.show();
    do {
        window.showRead(read.load(std::memory_order_relaxed), size.load(std::memory_order_relaxed));
        // Only this window is up, and it takes nothing but its own painting and moves.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } while (result.wait_for(std::chrono::milliseconds(16)) != std::future_status::ready);
    loader.join();
    return result.get();
}

} // namespace velmora
