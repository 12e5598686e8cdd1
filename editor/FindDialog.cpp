/*
 * Asks for what to find, typed as hex bytes or as text, and starts with the previous search's text
 * and choice. accept converts the field with SearchBytes and stores the bytes only when that
 * succeeds; otherwise it beeps and stays open.
 */
#include "editor/FindDialog.h"

#include "editor/FindBytes.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace korvane {

CFindDlg::CFindDlg(const QString& text, bool hex, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Find"));
    auto* form = new QFormLayout(this);
    text_ = new QLineEdit(text, this);
    text_->setAccessibleName(tr("Find what:"));
    form->addRow(tr("Find what:"), text_);
    hex_ = new QRadioButton(tr("Hex bytes"), this);
    plain_ = new QRadioButton(tr("Text"), this);
    hex_->setAccessibleName(hex_->text());
    plain_->setAccessibleName(plain_->text());
    (hex ? hex_ : plain_)->setChecked(true);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(hex_);
    kinds->addWidget(plain_);
    form->addRow(kinds);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // A custom Find button with AcceptRole still emits accepted, so it reaches accept.
    QPushButton* find = buttons->addButton(tr("Find"), QDialogButtonBox::AcceptRole);
    find->setDefault(true);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFindDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFindDlg::reject);
    // The whole previous text is selected, so typing replaces it.
    text_->selectAll();
    text_->setFocus();
}

QString CFindDlg::Text() const { return text_->text(); }

bool CFindDlg::Hex() const { return hex_->isChecked(); }

void CFindDlg::accept() {
    // The text is taken as Latin-1, so each character becomes one byte before it is parsed as hex
    // or used as is.
    const auto bytes = SearchBytes(Text().toLatin1().toStdString(), Hex());
    if (!bytes) {
        QApplication::beep();
        text_->setFocus();
        return;
    }
    // bytes_ changes only when the dialog is about to close with OK.
    bytes_ = *bytes;
    QDialog::accept();
}

}  // namespace korvane
