/*
 * Builds the Copy locations dialog, with four address fields and a choice of base, and keeps the
 * disabled To End field filled in from the other three. On OK it checks all four with
 * CheckCopyLocations before closing. A failing check keeps the dialog open: it beeps or shows the
 * message through the prompter, then moves the focus. values_ is set only on a passing check, so
 * Values() means something only after exec() returns Accepted.
 */
#include "editor/CopyLocationsDialog.h"

#include "image/Prompter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace korvane {

CCopyDialog::CCopyDialog(std::int64_t highestAddress, Prompter& prompter, QWidget* parent)
    : QDialog(parent), highestAddress_(highestAddress), prompter_(prompter) {
    setWindowTitle(tr("Copy locations"));
    auto* grid = new QGridLayout(this);
    const std::array<QString, 4> captions = {tr("From Start"), tr("From End"), tr("To Start"), tr("To End")};
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        auto* label = new QLabel(captions[i], this);
        fields_[i] = new QLineEdit(this);
        fields_[i]->setAccessibleName(captions[i]);
        label->setBuddy(fields_[i]);
        // The fields form a 2×2 grid of label and field pairs: i=0 (From Start) at row 0 column 0,
        // i=1 at row 1 column 0, i=2 (To Start) at row 0 column 2 and i=3 at row 1 column 2, each
        // field one column right of its label.
        const int row = static_cast<int>(i % 2);
        const int column = static_cast<int>(i / 2) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(fields_[i], row, column + 1);
    }
    // The dialog works out To End itself.
    fields_[static_cast<std::size_t>(CopyField::ToEnd)]->setEnabled(false);

    // The group makes the two base buttons exclusive. Base() reads only whether hex_ is checked,
    // so hexadecimal is the starting base.
    auto* bases = new QButtonGroup(this);
    hex_ = new QRadioButton(tr("Hex"), this);
    dec_ = new QRadioButton(tr("Bin"), this);
    for (QRadioButton* button : {hex_, dec_}) {
        button->setAccessibleName(button->text());
        bases->addButton(button);
    }
    grid->addWidget(hex_, 2, 1);
    grid->addWidget(dec_, 2, 3);
    hex_->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 3, 0, 1, 4);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCopyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCopyDialog::reject);
    // Only edits to To Start make the dialog recompute the disabled To End field.
    connect(fields_[static_cast<std::size_t>(CopyField::ToStart)], &QLineEdit::textChanged, this,
            &CCopyDialog::UpdateToEnd);
    fields_[0]->setFocus();
}

int CCopyDialog::Base() const { return hex_->isChecked() ? 16 : 10; }

CopyTexts CCopyDialog::Texts() const {
    CopyTexts texts;
    for (std::size_t i = 0; i < fields_.size(); ++i) texts[i] = fields_[i]->text().toStdString();
    return texts;
}

void CCopyDialog::UpdateToEnd() {
    // CopyToEndText yields nothing while any of the first three fields fails to parse, and To End
    // then keeps its last text.
    if (const std::optional<std::string> toEnd = CopyToEndText(Texts(), Base()))
        fields_[static_cast<std::size_t>(CopyField::ToEnd)]->setText(QString::fromStdString(*toEnd));
}

void CCopyDialog::accept() {
    const CopyCheck check = CheckCopyLocations(Texts(), Base(), highestAddress_);
    if (!check.ok) {
        if (check.message.empty())
            QApplication::beep();
        else
            prompter_.ShowMessage(check.message, MessageIcon::None);
        // To End is the dialog's own; the user mends it through To Start.
        if (check.focus)
            fields_[static_cast<std::size_t>(*check.focus == CopyField::ToEnd ? CopyField::ToStart : *check.focus)]
                ->setFocus();
        return;
    }
    // Stored before closing, so Values() holds the checked numbers once exec() returns Accepted.
    values_ = check.values;
    QDialog::accept();
}

}  // namespace korvane
