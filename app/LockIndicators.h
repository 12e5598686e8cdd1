#pragma once

#include "app/KeyboardLocks.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace korvane {

// The status bar's CAP, NUM and SCRL panes: each shows its text while its lock is on and stays
// blank, at the same width, while it is off. Reads the lock keys' states when something can
// have changed them: a lock key pressed or released in the program, or the program becoming
// active again (a lock changed in another program reaches us as no key event). Nothing is read
// while the program idles.
class CLockIndicators final : public QWidget {
    Q_OBJECT
public:
    explicit CLockIndicators(QWidget* parent = nullptr,
                             std::unique_ptr<KeyboardLockReader> locks = SystemKeyboardLocks());

    QLabel* CapsLock() const { return caps_; }
    QLabel* NumLock() const { return num_; }
    QLabel* ScrollLock() const { return scroll_; }

public slots:
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* AddPane(const QString& text);

    std::unique_ptr<KeyboardLockReader> locks_;
    QLabel* caps_;
    QLabel* num_;
    QLabel* scroll_;
};

}  // namespace korvane
