#pragma once

#include <QDialog>

namespace korvane {

struct SocketPlacement;

// Shows where the chip goes in the socket (or that it needs an adapter); only OK accepts.
class CDiagram : public QDialog {
    Q_OBJECT
public:
    CDiagram(const SocketPlacement& placement, QWidget* parent);
};

}  // namespace korvane
