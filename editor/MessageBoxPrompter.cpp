/*
 * Shows prompter messages and yes/no questions as modal Qt message boxes over the parent window,
 * titled with the application name, with the prompter's icon kinds mapped to Qt's.
 */
#include "editor/MessageBoxPrompter.h"

#include <QApplication>
#include <QMessageBox>

namespace korvane {
namespace {

QMessageBox::Icon IconOf(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    // Reached only for a value that matches no listed enumerator, and such a box gets no icon.
    return QMessageBox::NoIcon;
}

int Show(QWidget* parent, std::string_view text, MessageIcon icon, QMessageBox::StandardButtons buttons) {
    QMessageBox box(IconOf(icon), QApplication::applicationName(),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), buttons, parent);
    // exec blocks until a button is pressed and returns that button.
    return box.exec();
}

}  // namespace

void MessageBoxPrompter::ShowMessage(std::string_view text, MessageIcon icon) {
    Show(parent_, text, icon, QMessageBox::Ok);
}

bool MessageBoxPrompter::AskYesNo(std::string_view text, MessageIcon icon) {
    // Any result other than Yes gives false.
    return Show(parent_, text, icon, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace korvane
