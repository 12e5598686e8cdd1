/*
 * Shows one address in two fields, hexadecimal and decimal, which keep each other up to date. Each
 * user edit is read by GotoFromHex or GotoFromDec, which give the address and the other field's
 * new text. There is no accept check, so Address returns whatever the last edit produced.
 */
#include "editor/GotoAddressDialog.h"

#include "editor/EditRules.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace korvane {

CGotoAddressDlg::CGotoAddressDlg(std::int64_t address, QWidget* parent)
    : QDialog(parent), address_(address) {
    setWindowTitle(tr("Go to address"));
    auto* form = new QFormLayout(this);
    // Hex is shown in upper case with no prefix: 255 shows as "FF" and "255".
    hex_ = new QLineEdit(QString::number(address, 16).toUpper(), this);
    dec_ = new QLineEdit(QString::number(address), this);
    hex_->setAccessibleName(tr("HEX :"));
    dec_->setAccessibleName(tr("DEC :"));
    form->addRow(tr("HEX :"), hex_);
    form->addRow(tr("DEC :"), dec_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* go = buttons->addButton(tr("Go"), QDialogButtonBox::AcceptRole);
    go->setDefault(true);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGotoAddressDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGotoAddressDlg::reject);
    // textEdited fires only on user edits, not on setText, so filling in the other field does not
    // run its handler and the two fields cannot bounce back and forth.
    connect(hex_, &QLineEdit::textEdited, this, &CGotoAddressDlg::HexEdited);
    connect(dec_, &QLineEdit::textEdited, this, &CGotoAddressDlg::DecEdited);
    hex_->setFocus();
}

void CGotoAddressDlg::HexEdited(const QString& text) {
    const GotoFields fields = GotoFromHex(text.toStdString());
    // The address comes from the parse result as it stands, including whatever GotoFromHex gives
    // for text it cannot read.
    address_ = fields.address;
    dec_->setText(QString::fromStdString(fields.other));
}

void CGotoAddressDlg::DecEdited(const QString& text) {
    const GotoFields fields = GotoFromDec(text.toStdString());
    address_ = fields.address;
    hex_->setText(QString::fromStdString(fields.other));
}

}  // namespace korvane
