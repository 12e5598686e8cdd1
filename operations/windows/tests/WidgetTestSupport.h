#pragma once

#include "image/Prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

// The child of root whose accessible name is name, as a screen reader finds it.
template <class T>
T* Named(const QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>())
        if (widget->accessibleName() == name) return widget;
    return nullptr;
}

// Acts on the next modal window of type T once a modal loop runs (a dialog's exec()).
template <class T>
void WhenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->deleteLater();
            timer->stop();
            act(window);
        }
    });
    timer->start(10);
}

// What the next message box says; it is closed with its first button.
struct SeenMessage {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    bool seen = false;
};

inline void AnswerNextMessageBox(SeenMessage& seen) {
    WhenModal<QMessageBox>([&seen](QMessageBox* box) {
        seen = {box->text(), box->icon(), box->windowTitle(), true};
        box->buttons().constFirst()->click();
    });
}

// Picks path in the next file dialog (or cancels it with an empty path).
inline void AnswerNextFileDialog(const QString& path) {
    WhenModal<QFileDialog>([path](QFileDialog* dialog) {
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed into the name field, as a user does; a dialog that refuses it is cancelled so
        // the test fails instead of waiting.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        else
            dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
        if (dialog->isVisible()) dialog->reject();
    });
}

// Records what the core would show in message boxes.
class RecordingPrompter final : public Prompter {
public:
    void ShowMessage(std::string_view text, MessageIcon icon) override {
        messages.emplace_back(std::string(text), icon);
    }
    bool AskYesNo(std::string_view text, MessageIcon icon) override {
        messages.emplace_back(std::string(text), icon);
        return true;
    }
    std::vector<std::pair<std::string, MessageIcon>> messages;
};

}  // namespace korvane::testing
