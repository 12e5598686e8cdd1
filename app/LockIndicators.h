#pragma once

#include "app/KeyboardLocks.h"

#include <QWidget>

#include <filesystem>

class QLabel;

namespace korvane {

// The status bar's CAP, NUM and SCRL panes: each shows its text while its lock is on and stays
// blank, at the same width, while it is off. Follows the keyboard's lock LEDs by polling them,
// since no key event reaches the window when a lock changes in another one.
class CLockIndicators final : public QWidget {
    Q_OBJECT
public:
    explicit CLockIndicators(QWidget* parent = nullptr,
                             std::filesystem::path ledsFolder = kKeyboardLedsFolder);

    QLabel* CapsLock() const { return caps_; }
    QLabel* NumLock() const { return num_; }
    QLabel* ScrollLock() const { return scroll_; }

public slots:
    void Refresh();

private:
    QLabel* AddPane(const QString& text);

    std::filesystem::path ledsFolder_;
    QLabel* caps_;
    QLabel* num_;
    QLabel* scroll_;
};

}  // namespace korvane
