/*
 * Links Qt widgets to the plain-number checks of WindowPlacement. Each function reads rectangles
 * off widgets and screens, turns them into ScreenArea or SideDockRoom values, lets PlacementFits
 * or PlanSideDock decide, and applies the answer.
 */
#include "app/WindowGeometry.h"

#include "app/WindowPlacement.h"

#include <QByteArray>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>

#include <vector>

namespace korvane {
namespace {

ScreenArea Area(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

}  // namespace

bool PlacementFitsScreens(const QByteArray& placement) {
    QWidget probe;
    // The probe is never shown. restoreGeometry decodes onto it, so empty or undecodable bytes are
    // refused before any screen is looked at.
    if (placement.isEmpty() || !probe.restoreGeometry(placement)) return false;
    std::vector<ScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(Area(screen->availableGeometry()));
    // normalGeometry judges a placement saved maximized by its restored size.
    return PlacementFits(Area(probe.normalGeometry()), screens);
}

void MakeRoomForSideDock(QMainWindow& window, QDockWidget& dock, int contentNeeded, const QWidget& central,
                         int centralNeeded) {
    const Qt::DockWidgetArea area = window.dockWidgetArea(&dock);
    if (dock.isFloating() || (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea)) return;
    window.layout()->activate();  // the widths as the dock leaves them
    const QRect frame = window.frameGeometry();
    const QRect screen = window.screen()->availableGeometry();
    const QWidget* content = dock.widget();
    const QMargins margins = content->layout() ? content->layout()->contentsMargins() : QMargins();
    SideDockRoom room;
    room.windowLeft = frame.x();
    room.windowWidth = frame.width();
    room.centralWidth = central.width();
    room.centralNeeded = centralNeeded;
    room.dockWidth = dock.width();
    // The content's need plus the dock's own border (dock width minus content width) plus layout
    // margins. For example, a need of 300 with the dock at 250, its content at 230 and margins of
    // 5 and 5 gives 300 + 20 + 10 = 330.
    room.dockNeeded = contentNeeded + dock.width() - content->width() + margins.left() + margins.right();
    room.screenLeft = screen.x();
    room.screenWidth = screen.width();
    // A maximized or full-screen window keeps its size, and only the dock is resized.
    room.resizable = !(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const SideDockPlan plan = PlanSideDock(room);
    if (plan.windowWidth != room.windowWidth || plan.windowLeft != room.windowLeft) {
        // The plan is in frame coordinates but setGeometry takes the client area. The client area
        // is shifted by the change of the left edge and widened by the change of width, so the
        // frame's borders are unchanged.
        QRect client = window.geometry().translated(plan.windowLeft - frame.x(), 0);
        client.setWidth(client.width() + plan.windowWidth - frame.width());
        window.setGeometry(client);
    }
    window.resizeDocks({&dock}, {plan.dockWidth}, Qt::Horizontal);
}

}  // namespace korvane
