#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <system_error>
#include <type_traits>

namespace velmora {

// Runs work on a thread of its own and returns what it returns (or throws what it throws),
// calling idle about every 50 ms until it has ended: the window paints meanwhile, where it would
// freeze while a save waits for a file another program holds. work must not touch the window.
// Where no thread can be started, work runs on the calling thread.
template <class Work>
std::invoke_result_t<Work &> whileIdle(Work &&work, const std::function<void()> &idle)
{
    std::future<std::invoke_result_t<Work &>> done;
    try {
        done = std::async(std::launch::async, std::ref(work));
    } catch (const std::system_error &) {
        return work();
    }
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (idle)
            idle();
    }
    return done.get();
}

} // namespace velmora
