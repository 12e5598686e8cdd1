#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

#include <climits>

namespace korvane {
namespace {

TEST(WindowPlacement, OnlyAWindowTheScreensCanShowIsPlacedAsSaved) {
    const std::vector<ScreenArea> one{{0, 0, 1920, 1050}};
    // Two screens side by side, the right one lower: a window may span both.
    const std::vector<ScreenArea> two{{0, 0, 1920, 1050}, {1920, 200, 1280, 1000}};
    const struct {
        const char* what;
        ScreenArea window;
        std::vector<ScreenArea> screens;
        bool fits;
    } cases[] = {
        {"inside", {100, 100, 1000, 680}, one, true},
        {"the whole screen", {0, 0, 1920, 1050}, one, true},
        {"partly off the edge", {1500, 900, 1000, 680}, one, true},
        {"one pixel wider", {0, 0, 1921, 1050}, one, false},
        {"one pixel taller", {0, 0, 800, 1051}, one, false},
        {"far larger", {0, 0, 32767, 32767}, one, false},
        {"beside the screen", {1920, 0, 800, 600}, one, false},
        {"above the screen", {0, -600, 800, 600}, one, false},
        {"no size", {10, 10, 0, 600}, one, false},
        {"spanning two screens", {1000, 300, 2000, 800}, two, true},
        {"wider than both", {0, 0, 3201, 800}, two, false},
        {"near the ends of int", {INT_MAX - 10, INT_MAX - 10, 800, 600}, one, false},
        {"no screen at all", {0, 0, 800, 600}, {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PlacementFits(c.window, c.screens), c.fits) << c.what;
}

}  // namespace
}  // namespace korvane
