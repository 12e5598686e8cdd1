/*
 * Drives TransferRate through tables of progress samples on a clock it never reads and checks the
 * text it reports. Each case feeds its samples into Update in order, with times offset from a zero
 * time point, then compares Text once at the end. An empty expected string means no rate is shown
 * yet.
 */
#include "operations/TransferRate.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;

struct Sample {
    const char* transfer;
    std::uint32_t done;
    std::uint32_t total;
    std::chrono::milliseconds at;  // since the first sample
};

struct RateCase {
    const char* name;
    std::vector<Sample> samples;
    const char* text;
};

// Makes gtest print only the case name wherever a parameter appears in its output.
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class TransferRateTest : public testing::TestWithParam<RateCase> {};

TEST_P(TransferRateTest, RateAndTimeLeft) {
    TransferRate rate;
    // A default time point is the clock's epoch, so each offset becomes an absolute time.
    const TransferRate::Clock::time_point t0{};
    for (const Sample& s : GetParam().samples) rate.Update(s.transfer, s.done, s.total, t0 + s.at);
    EXPECT_EQ(rate.Text(), GetParam().text);
}

// Worked cases: Steady moves 400 cells in 2 s, so 200/s, and 600 left takes 3 s, shown 0:03.
// HoursShown leaves 99990 cells at 10/s, which is 9999 s, shown 2:46:39. CountGoingBackRestarts
// restarts at 10 cells at 30 s, reaches 30 at 32 s, so 10/s, and 70 left takes 0:07. Finished
// shows no time left once done equals total.
INSTANTIATE_TEST_SUITE_P(
    Table, TransferRateTest,
    testing::Values(RateCase{"NothingYet", {}, ""},
                    RateCase{"TooSoon", {{"W", 0, 1000, 0ms}, {"W", 100, 1000, 400ms}}, ""},
                    RateCase{"NoCellsYet", {{"W", 0, 1000, 0ms}, {"W", 0, 1000, 2s}}, ""},
                    RateCase{"Steady", {{"W", 0, 1000, 0ms}, {"W", 200, 1000, 1s}, {"W", 400, 1000, 2s}},
                             "200 cells/s, 0:03 left"},
                    // The time left rounds up: 100 cells at 300/s still needs a second.
                    RateCase{"RoundsUp", {{"W", 0, 700, 0ms}, {"W", 600, 700, 2s}}, "300 cells/s, 0:01 left"},
                    RateCase{"HoursShown", {{"W", 0, 100000, 0ms}, {"W", 10, 100000, 1s}}, "10 cells/s, 2:46:39 left"},
                    RateCase{"Finished", {{"W", 0, 500, 0ms}, {"W", 500, 500, 1s}}, "500 cells/s"},
                    // A verify after a write starts its own clock.
                    RateCase{"NewKindRestarts", {{"W", 0, 100, 0ms}, {"W", 100, 100, 10s}, {"V", 0, 100, 10s},
                                                 {"V", 50, 100, 11s}},
                             "50 cells/s, 0:01 left"},
                    RateCase{"CountGoingBackRestarts", {{"R", 0, 100, 0ms}, {"R", 90, 100, 30s}, {"R", 10, 100, 30s},
                                                        {"R", 30, 100, 32s}},
                             "10 cells/s, 0:07 left"}),
    [](const testing::TestParamInfo<RateCase>& param) { return param.param.name; });

}  // namespace
}  // namespace korvane
