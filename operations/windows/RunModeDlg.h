#pragma once

#include <QDialog>

namespace korvane {

// The modeless window shown while the board is in run mode. Leaving it only asks: it
// disappears when the frame hides it after the board's answer.
class CRunMode : public QDialog {
    Q_OBJECT
public:
    explicit CRunMode(QWidget* parent);

signals:
    void exitRequested();

public slots:
    // Escape and the close box ask to leave run mode like the Exit button; the window stays.
    void reject() override;
};

}  // namespace korvane
