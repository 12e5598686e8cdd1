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

}  // namespace korvane
