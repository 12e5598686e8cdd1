#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// Chips written well and chips that failed since the counters were last reset.
class CProductionCounters {
public:
    void Count(bool good) { ++(good ? good_ : failed_); }
    void Reset() { good_ = failed_ = 0; }
    std::uint32_t Good() const { return good_; }
    std::uint32_t Failed() const { return failed_; }
    // "Good: 12  Failed: 1", as the status bar and korvanectl show them.
    std::string Text() const { return "Good: " + std::to_string(good_) + "  Failed: " + std::to_string(failed_); }

private:
    std::uint32_t good_ = 0;
    std::uint32_t failed_ = 0;
};

}  // namespace korvane
