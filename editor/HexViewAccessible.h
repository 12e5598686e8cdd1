#pragma once

#include <QAccessibleWidget>

namespace korvane {

class CHexView;

// The hex view for assistive technology: its name is the memory's tab label, its value
// the caret's address, value and mark ("Code 0x0010: 3FFF defined").
class CHexViewAccessible : public QAccessibleWidget {
public:
    explicit CHexViewAccessible(CHexView* view);
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;

private:
    const CHexView* View() const;
};

// Registers the interface's factory with Qt once.
void InstallHexViewAccessibility();

}  // namespace korvane
