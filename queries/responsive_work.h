#pragma once

#include "queries/query_host.h"

#include <QDeadlineTimer>
#include <QThread>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {

// Runs work, which must touch nothing of the host's, on a thread of its own and returns its
// result, while the calling thread keeps the host responsive (keepResponsive() every few
// milliseconds) as the batch's waits do. Where no thread can be started, work runs on the
// calling thread. An exception of work is passed on.
//
// A QThread, not one of the standard library's: Qt adopts a foreign thread that its calls touch
// and watches it end, which Wine's Windows did not always survive.
template <typename Work> auto runResponsive(QueryHost &host, Work work) -> decltype(work())
{
    std::optional<decltype(work())> result;
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    worker->start();
    if (!worker->isRunning() && !worker->isFinished())
        return work(); // no thread to be had
    while (!worker->wait(QDeadlineTimer(5)))
        host.keepResponsive();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace velmora
