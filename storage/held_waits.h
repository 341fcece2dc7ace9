#pragma once

#include <algorithm>
#include <chrono>

namespace velmora {

// How a replace that another program's open file refuses is tried again: after waits that double
// from first to longest, until limit after the first refusal.
struct HeldWaits
{
    using Duration = std::chrono::steady_clock::duration;

    Duration first = std::chrono::milliseconds(50);
    Duration longest = std::chrono::milliseconds(800);
    Duration limit = std::chrono::seconds(5);

    // The wait after a refusal, given the wait before it (zero after the first refusal).
    constexpr Duration after(Duration previous) const
    {
        return previous == Duration::zero() ? first : std::min(previous * 2, longest);
    }
};

} // namespace velmora
