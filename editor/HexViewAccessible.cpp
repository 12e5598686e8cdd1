/*
 * Gives assistive technology a view of each CHexView: a factory hands Qt an interface for the
 * view, which reads the tab label, the caret description and the model's read-only flag on each
 * query.
 */
#include "editor/HexViewAccessible.h"

#include "editor/HexView.h"

namespace korvane {
namespace {

// Returning null for any other object leaves it to Qt's other factories.
QAccessibleInterface* HexViewFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<CHexView*>(object)) return new CHexViewAccessible(view);
    return nullptr;
}

}  // namespace

CHexViewAccessible::CHexViewAccessible(CHexView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

const CHexView* CHexViewAccessible::View() const { return static_cast<const CHexView*>(widget()); }

QString CHexViewAccessible::text(QAccessible::Text type) const {
    switch (type) {
    case QAccessible::Name: return View()->Label();
    case QAccessible::Value: return View()->AccessibleValue();
    case QAccessible::Description:
        return CHexView::tr("Hex view: arrow keys move, hex digits or characters edit, Tab switches area");
    default: return QAccessibleWidget::text(type);
    }
}

QAccessible::State CHexViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = View()->Model().IsReadOnly();
    state.editable = !state.readOnly;
    state.multiLine = true;
    return state;
}

void InstallHexViewAccessibility() {
    // A function-local static runs its initializer once, so repeated calls register the factory
    // only once.
    static const bool installed = [] {
        QAccessible::installFactory(HexViewFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace korvane
