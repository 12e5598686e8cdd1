#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// Cells per second and the time left of a read, write or verify, averaged from the start of
// the transfer. The caller gives the clock, so the windows and the command line share it.
class TransferRate {
public:
    using Clock = std::chrono::steady_clock;

    // A new transfer starts when its name ("Writing", ...) changes or the count goes back.
    void Update(std::string_view transfer, std::uint32_t done, std::uint32_t total, Clock::time_point now);
    // "1200 cells/s, 0:05 left"; empty until the rate is known (half a second and a cell in).
    std::string Text() const;

private:
    bool started_ = false;
    std::string transfer_;
    std::uint32_t startDone_ = 0;
    std::uint32_t done_ = 0;
    std::uint32_t total_ = 0;
    Clock::time_point start_{};
    Clock::time_point now_{};
};

}  // namespace korvane
