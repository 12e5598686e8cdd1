#pragma once

class QByteArray;
class QDockWidget;
class QMainWindow;
class QWidget;

namespace korvane {

// Whether a saved placement (QWidget::saveGeometry) lands on the screens there are now: tried on
// a hidden stand-in first, so that a placement no screen can show is never applied.
bool PlacementFitsScreens(const QByteArray& placement);

// Gives a dock on the left or right side the width its content asks for without cutting the
// central widget's content: from the free room first, then by widening the window within its
// screen (PlanSideDock decides). A floating dock, or one docked above or below, is left alone.
void MakeRoomForSideDock(QMainWindow& window, QDockWidget& dock, int contentNeeded, const QWidget& central,
                         int centralNeeded);

}  // namespace korvane
