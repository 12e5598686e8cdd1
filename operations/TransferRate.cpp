/*
 * Keeps the start of the current transfer and its latest count, and turns them into a rate and a
 * time left, both averaged over the transfer so far. Text gives nothing until Update has been
 * called.
 */
#include "operations/TransferRate.h"

#include <cmath>
#include <cstdio>

namespace korvane {
namespace {

constexpr double kShortestSample = 0.5;  // seconds: a rate from less jumps about

// Formats seconds as M:SS, or as H:MM:SS from an hour up. For example, 65 gives 1:05 and 3725
// gives 1:02:05.
std::string Duration(std::int64_t seconds) {
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace

void TransferRate::Update(std::string_view transfer, std::uint32_t done, std::uint32_t total,
                          Clock::time_point now) {
    // A changed name, or a count that went back, restarts the average from this sample.
    if (!started_ || transfer != transfer_ || done < done_) {
        started_ = true;
        transfer_ = transfer;
        startDone_ = done;
        start_ = now;
    }
    done_ = done;
    total_ = total;
    now_ = now;
}

std::string TransferRate::Text() const {
    const double elapsed = std::chrono::duration<double>(now_ - start_).count();
    // Empty before the first Update, within half a second of the start, or while no cell has
    // passed the start count. This last check also keeps rate above zero for the division below.
    if (!started_ || elapsed < kShortestSample || done_ <= startDone_) return {};
    const double rate = (done_ - startDone_) / elapsed;
    std::string text = std::to_string(std::llround(rate)) + " cells/s";
    if (done_ < total_) {
        // Rounded up: 600 cells left at 1200 cells/s is 0.5 s, which becomes 1 and shows as 0:01.
        const auto left = static_cast<std::int64_t>(std::ceil((total_ - done_) / rate));
        text += ", " + Duration(left) + " left";
    }
    return text;
}

}  // namespace korvane
