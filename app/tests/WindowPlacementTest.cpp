/*
 * Checks two placement helpers against tables of labelled cases. PlacementFits decides whether a
 * saved window rectangle can be shown on the given screens. PlanSideDock takes a SideDockRoom and
 * works out the window's left edge, the window's width and the dock's width once a side dock
 * opens.
 */
#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

#include <climits>

namespace korvane {
namespace {

TEST(WindowPlacement, OnlyAWindowTheScreensCanShowIsPlacedAsSaved) {
    const std::vector<ScreenArea> one{{0, 0, 1920, 1050}};
    // Two screens side by side, the right one lower: a window may span both.
    const std::vector<ScreenArea> two{{0, 0, 1920, 1050}, {1920, 200, 1280, 1000}};
    // Each label is streamed into the failure message, so a failing row names itself. The rows
    // include a window one pixel past the screen's size, one near INT_MAX where left plus width
    // would overflow an int, and an empty screen list, and none of these may fit.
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

// The dock has just opened at 250 pixels beside a central area that kept the rest less 50 (the
// frame, the splitter and the like); the hex rows need 960 pixels, the Disassembly lines 400.
TEST(WindowPlacement, ASideDockGetsItsWidthAndTheWindowWidensOnlyWithinTheScreen) {
    auto room = [](int left, int width, int screenLeft, int screenWidth, bool resizable = true) {
        // The arguments, in order, are: window left and width; the central width, which is the
        // window less the 250 dock and 50 of frame; 960 for the hex rows; the dock's 250 now and
        // the 400 it wants; the screen's left and width; and whether the window may resize. So
        // 1410 = 960 + 400 + 50 is just enough.
        return SideDockRoom{left, width, width - 300, 960, 250, 400, screenLeft, screenWidth, resizable};
    };
    const struct {
        const char* what;
        SideDockRoom room;
        SideDockPlan plan;
    } cases[] = {
        {"room enough: the central area's free part", room(100, 1600, 0, 1920), {100, 1600, 400}},
        {"exactly enough", room(100, 1410, 0, 1920), {100, 1410, 400}},
        {"the default window widens", room(100, 1000, 0, 1920), {100, 1410, 400}},
        {"near the right edge it moves left", room(800, 1000, 0, 1920), {510, 1410, 400}},
        {"on a second screen", room(2500, 1000, 1920, 1280), {1920, 1280, 400}},
        {"the screen is the limit; the dock still gets its lines", room(100, 1000, 0, 1280), {0, 1280, 400}},
        {"never narrower than it was", room(0, 1000, 0, 900), {0, 1000, 400}},
        {"a maximised window keeps its size", room(0, 1000, 0, 1000, false), {0, 1000, 400}},
        {"no image open: only the dock's own need", {100, 1000, 700, 0, 250, 400, 0, 1920, true}, {100, 1000, 400}},
    };
    // Example: a 1000 window at 800 grows to 1410, which would end at 2210, past 1920, so the plan
    // moves it to 1920 - 1410 = 510. A 1280 screen caps the width at 1280, starting from that
    // screen's own left edge.
    for (const auto& c : cases) {
        const SideDockPlan plan = PlanSideDock(c.room);
        EXPECT_EQ(plan.windowLeft, c.plan.windowLeft) << c.what;
        EXPECT_EQ(plan.windowWidth, c.plan.windowWidth) << c.what;
        EXPECT_EQ(plan.dockWidth, c.plan.dockWidth) << c.what;
    }
}

}  // namespace
}  // namespace korvane
