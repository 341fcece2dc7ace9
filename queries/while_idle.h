#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velmora {

// Runs work on a thread of its own and returns what it returns (or throws what it throws),
// calling idle about every 50 ms until it has ended: the window paints meanwhile, where it would
// freeze while a save waits for a file another program holds. work must not touch the window.
// Where no thread can be started, work runs on the calling thread.
//
// A QThread, not a thread of the standard library: Qt adopts a foreign thread that its calls
// touch and watches it end, which crashed the Windows build under Wine now and then.
template <class Work>
std::invoke_result_t<Work &> whileIdle(Work &&work, const std::function<void()> &idle)
{
    using Result = std::invoke_result_t<Work &>;
    std::optional<Result> result;
    std::exception_ptr failure;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    thread->start();
    if (!thread->isRunning() && !thread->isFinished())
        return work(); // no thread to be had
    while (!thread->wait(QDeadlineTimer(50))) {
        if (idle)
            idle();
    }
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace velmora
