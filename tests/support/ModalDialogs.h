#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace korvane::testing {

// Answers the next modal dialog as soon as it is shown (for Qt tests driving the window).
inline void WhenDialogOpens(std::function<void(QDialog*)> answer) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start();
}

// The socket placement with OK, then the Destination Memory dialog as it opens: every memory whole.
inline void AcceptPlacementAndMemories() {
    WhenDialogOpens([](QDialog* placement) {
        WhenDialogOpens([](QDialog* memories) { memories->accept(); });
        placement->accept();
    });
}

}  // namespace korvane::testing
