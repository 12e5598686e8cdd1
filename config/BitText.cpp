/*
 * Turns 16-bit masks into datasheet-style bit lists. Runs splits a mask into stretches of adjacent
 * set bits, scanning from bit 15 down. RunText writes each stretch as "high-low", or as one number
 * for a single bit. BitRanges and BitAssignments join the runs with ", ".
 */
#include "config/BitText.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace korvane {
namespace {

struct Run {
    int high;
    int low;
};

// A set bit just below the current run's low end extends that run; any other set bit starts a new
// one. 0x0013 gives {4,4} and then {1,0}.
std::vector<Run> Runs(std::uint16_t mask) {
    std::vector<Run> runs;
    for (int bit = 15; bit >= 0; --bit) {
        if ((mask & (1U << bit)) == 0) continue;
        if (!runs.empty() && runs.back().low == bit + 1)
            runs.back().low = bit;
        else
            runs.push_back({bit, bit});
    }
    return runs;
}

std::string RunText(const Run& run) {
    std::string text = std::to_string(run.high);
    if (run.low != run.high) text += "-" + std::to_string(run.low);
    return text;
}

}  // namespace

std::string BitRanges(std::uint16_t mask) {
    std::string text;
    for (const Run& run : Runs(mask)) {
        if (!text.empty()) text += ", ";
        text += RunText(run);
    }
    return text;
}

std::string BitAssignments(std::span<const std::uint16_t> fields, std::uint16_t value) {
    std::vector<std::uint16_t> ordered(fields.begin(), fields.end());
    // A numeric descending sort puts the field that holds the higher bits first. A field given
    // twice is printed twice.
    std::sort(ordered.begin(), ordered.end(), std::greater<>());
    std::string text;
    for (std::uint16_t field : ordered) {
        for (const Run& run : Runs(field)) {
            if (!text.empty()) text += ", ";
            text += RunText(run) + "=";
            // The value's bits under the run are printed from high to low. For run 13-12 and value
            // 0x2020 this gives "10".
            for (int bit = run.high; bit >= run.low; --bit) text += (value & (1U << bit)) != 0 ? '1' : '0';
        }
    }
    return text;
}

}  // namespace korvane
