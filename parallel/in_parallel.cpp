#include "parallel/in_parallel.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace velmora {

int parallelThreads(int threads)
{
    return threads > 0 ? threads : std::max(QThread::idealThreadCount(), 1);
}

void inParallel(qsizetype count, int threads,
                const std::function<void(qsizetype i, int worker)> &work)
{
    std::atomic<qsizetype> next{0};
    const auto drain = [&](int worker) {
        for (qsizetype i; (i = next.fetch_add(1)) < count;)
            work(i, worker);
    };
    const int wanted = int(std::min<qsizetype>(count, parallelThreads(threads)));
    std::vector<std::thread> started;
    try {
        for (int t = 1; t < wanted; ++t)
            started.emplace_back(drain, t);
    } catch (const std::system_error &) {
        // Out of threads: the ones there are (this one at least) do all the work, only slower.
    }
    drain(0);
    for (std::thread &thread : started)
        thread.join();
}

void inParallelOrThrow(qsizetype count, int threads, const std::function<void(qsizetype i)> &work)
{
    std::atomic<bool> outOfMemory{false};
    inParallel(count, threads, [&](qsizetype i, int) {
        try {
            work(i);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    });
    if (outOfMemory)
        throw std::bad_alloc();
}

} // namespace velmora
