/*
 * Carries out the core's Prompter calls with modal QMessageBox boxes titled "Korvane" and parented
 * to the given widget. Texts are decoded from the local 8-bit encoding, and both questions make
 * Yes the default button.
 */
#include "operations/windows/QtPrompter.h"

#include <QMessageBox>
#include <QString>

namespace korvane {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
    // None falls through to NoIcon, as would any value outside the cases.
    case MessageIcon::None: break;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Passing the size means the string_view need not end with a null byte.
QString Text(std::string_view text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void QtPrompter::ShowMessage(std::string_view text, MessageIcon icon) {
    QMessageBox box(BoxIcon(icon), QStringLiteral("Korvane"), Text(text), QMessageBox::Ok, parent_);
    box.exec();
}

bool QtPrompter::AskYesNo(std::string_view text, MessageIcon icon) {
    QMessageBox box(BoxIcon(icon), QStringLiteral("Korvane"), Text(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    // Only Yes gives true; any other result gives false.
    return box.exec() == QMessageBox::Yes;
}

Answer QtPrompter::AskYesNoCancel(std::string_view text, MessageIcon icon) {
    QMessageBox box(BoxIcon(icon), QStringLiteral("Korvane"), Text(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Cancel and any other result, such as closing the box, map to Cancel.
    default: return Answer::Cancel;
    }
}

}  // namespace korvane
