#pragma once

#include "queries/query_host.h"

#include <chrono>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

namespace velmora {

// Runs work, which must touch nothing of the host's, on a thread of its own and returns its
// result, while the calling thread keeps the host responsive (keepResponsive() every few
// milliseconds) as the batch's waits do. Where no thread can be started, work runs on the
// calling thread. An exception of work is passed on.
template <typename Work> auto runResponsive(QueryHost &host, Work work) -> decltype(work())
{
    using Result = decltype(work());
    std::packaged_task<Result()> task(std::move(work));
    std::future<Result> result = task.get_future();
    std::thread worker;
    try {
        worker = std::thread(std::ref(task));
    } catch (const std::system_error &) {
        task();
        return result.get();
    }
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        host.keepResponsive();
    worker.join();
    return result.get();
}

} // namespace velmora
