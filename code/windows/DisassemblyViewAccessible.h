#pragma once

#include <QAccessibleWidget>

namespace korvane {

class CDisassemblyView;

// The Disassembly view for assistive technology: its name is "Disassembly", its value the
// current line read out ("0005: L_0005, 1683, bsf     0x03, 0x5").
class CDisassemblyViewAccessible : public QAccessibleWidget {
public:
    explicit CDisassemblyViewAccessible(CDisassemblyView* view);
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;

private:
    const CDisassemblyView* View() const;
};

// Registers the interface's factory with Qt once.
void InstallDisassemblyViewAccessibility();

}  // namespace korvane
