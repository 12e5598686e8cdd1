#pragma once

#include <algorithm>
#include <chrono>

namespace korvane {

// The board's time-outs, the same on every kind of port: a transfer of n bytes gives up after
// n x 1000 ms, and a read also 1000 ms after the last byte came. Waits are cut into slices so
// that a stop request is seen soon.
namespace port_timing {
using Clock = std::chrono::steady_clock;
inline constexpr std::chrono::milliseconds kPerByte{1000};
inline constexpr std::chrono::milliseconds kAfterLastByte{1000};
inline constexpr std::chrono::milliseconds kSlice{100};

// Milliseconds to wait in the next poll, at most one slice; -1 once the deadline has passed.
inline int NextWait(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return -1;
    return static_cast<int>(std::min(std::chrono::ceil<std::chrono::milliseconds>(left), kSlice).count());
}
}  // namespace port_timing

}  // namespace korvane
