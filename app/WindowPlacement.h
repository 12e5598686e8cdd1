#pragma once

#include <vector>

namespace korvane {

struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A saved window placement is used only when the screens can show the window: it is no larger
// than the desktop they make together and lies at least partly on one of them. Anything else
// (a corrupt settings file, one from another machine) gets the default placement.
bool PlacementFits(const ScreenArea& window, const std::vector<ScreenArea>& screens);

// A dock just opened at the window's side, as laid out now: the widths, in pixels, that decide
// where its room comes from. The window's left edge and width include its frame.
struct SideDockRoom {
    int windowLeft = 0;
    int windowWidth = 0;
    int centralWidth = 0;   // the central area as the dock left it
    int centralNeeded = 0;  // what it needs to show its rows whole
    int dockWidth = 0;      // the dock as laid out
    int dockNeeded = 0;     // what it needs to show its lines whole
    int screenLeft = 0;     // the screen the window is on, without panels
    int screenWidth = 0;
    bool resizable = true;  // false for a maximised or full-screen window
};

struct SideDockPlan {
    int windowLeft = 0;
    int windowWidth = 0;
    int dockWidth = 0;
};

// The dock gets the width its lines need. The room comes from the central area's free part
// first; what is still missing widens the window within the screen, moving it left where its
// right edge would leave the screen. A window is never made narrower. Where the screen cannot
// hold both, the central area gives way: the hex view can scroll, cut instructions cannot.
SideDockPlan PlanSideDock(const SideDockRoom& room);

}  // namespace korvane
