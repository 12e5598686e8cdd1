/*
 * Integer checks behind window placement, taking no Qt types. PlacementFits says whether a saved
 * window rectangle touches a screen and is no larger than the box around all screens. PlanSideDock
 * works out the widths of a side dock and its window.
 */
#include "app/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace korvane {
namespace {

// 64-bit: a corrupt placement may hold coordinates near the ends of int.
std::int64_t Right(const ScreenArea& area) { return std::int64_t{area.x} + area.width; }
// Right and Bottom are one past the last pixel, so areas that only share an edge do not overlap.
std::int64_t Bottom(const ScreenArea& area) { return std::int64_t{area.y} + area.height; }

bool Overlaps(const ScreenArea& a, const ScreenArea& b) {
    // A window at x 1920 beside a screen spanning 0 to 1920 gives 1920 < 1920, which is false, so
    // there is no overlap.
    return a.x < Right(b) && b.x < Right(a) && a.y < Bottom(b) && b.y < Bottom(a);
}

}  // namespace

bool PlacementFits(const ScreenArea& window, const std::vector<ScreenArea>& screens) {
    if (window.width <= 0 || window.height <= 0 || screens.empty()) return false;
    std::int64_t left = screens.front().x, top = screens.front().y, right = Right(screens.front()),
                 bottom = Bottom(screens.front());
    for (const ScreenArea& screen : screens) {
        left = std::min<std::int64_t>(left, screen.x);
        top = std::min<std::int64_t>(top, screen.y);
        right = std::max(right, Right(screen));
        bottom = std::max(bottom, Bottom(screen));
    }
    const bool onAScreen = std::any_of(screens.begin(), screens.end(),
                                       [&window](const ScreenArea& screen) { return Overlaps(window, screen); });
    // A window spanning screens is measured against the box around all of them: two 1920-wide
    // screens side by side let a 3000-wide window fit, as long as it overlaps one of them.
    return onAScreen && window.width <= right - left && window.height <= bottom - top;
}

SideDockPlan PlanSideDock(const SideDockRoom& room) {
    SideDockPlan plan{room.windowLeft, room.windowWidth, std::max(room.dockNeeded, 0)};
    // How far the central widget would fall short. For example, central 400 needing 500, with the
    // dock going from 200 to 300: 500 + 300 − (400 + 200) = 200.
    const int missing = std::max(room.centralNeeded, 0) + plan.dockWidth - (room.centralWidth + room.dockWidth);
    if (!room.resizable || missing <= 0) return plan;
    // Widened by the shortfall but never past the screen's width, and never narrowed: a 1000-wide
    // window missing 200 on an 1100-wide screen becomes 1100.
    plan.windowWidth = std::max(room.windowWidth, std::min(room.windowWidth + missing, room.screenWidth));
    const int screenRight = room.screenLeft + room.screenWidth;
    if (plan.windowLeft + plan.windowWidth > screenRight)
        plan.windowLeft = std::max(room.screenLeft, screenRight - plan.windowWidth);
    return plan;
}

}  // namespace korvane
