/*
 * Describes the Disassembly view to Qt's accessibility layer as a read-only, multi-line list. Its
 * name is the widget's accessible name, its value is the view's spoken current line, and its
 * description is a short key guide. A factory registered once with QAccessible builds one of these
 * interfaces whenever Qt asks about a CDisassemblyView.
 */
#include "code/windows/DisassemblyViewAccessible.h"

#include "code/windows/DisassemblyView.h"

namespace korvane {
namespace {

QAccessibleInterface* DisassemblyViewFactory(const QString&, QObject* object) {
    // Qt passes every object to each installed factory. Returning null for anything that is not a
    // CDisassemblyView leaves those objects to other factories.
    if (auto* view = qobject_cast<CDisassemblyView*>(object)) return new CDisassemblyViewAccessible(view);
    return nullptr;
}

}  // namespace

CDisassemblyViewAccessible::CDisassemblyViewAccessible(CDisassemblyView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

const CDisassemblyView* CDisassemblyViewAccessible::View() const {
    // The static_cast holds because the factory builds this interface only for a CDisassemblyView.
    return static_cast<const CDisassemblyView*>(widget());
}

QString CDisassemblyViewAccessible::text(QAccessible::Text type) const {
    switch (type) {
    case QAccessible::Name: return View()->accessibleName();
    case QAccessible::Value: return View()->AccessibleValue();
    case QAccessible::Description:
        return CDisassemblyView::tr("Disassembly: arrow keys move, Enter shows the word in the hex view or "
                                    "follows a goto or call, Alt+Left goes back");
    default: return QAccessibleWidget::text(type);
    }
}

QAccessible::State CDisassemblyViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    return state;
}

void InstallDisassemblyViewAccessibility() {
    // A function-local static runs its initializer once, so constructing many views installs the
    // factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(DisassemblyViewFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace korvane
