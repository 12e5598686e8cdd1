#pragma once

namespace korvane {

// The worker runs at the lowest normal priority so the window stays responsive.
void LowerThreadPriority();

}  // namespace korvane
