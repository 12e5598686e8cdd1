/*
 * Builds the Fill dialog: a choice of Selection, All or Range, the range's From and To fields with
 * their own HEX/DEC base, the fill value with its own base, and a BYTE/WORD width. OpenFill gives
 * the starting mode and the range fields' text from the selection passed in. The range widgets are
 * enabled only while Range is checked. accept parses the value and, in Range mode, both ends; on
 * any failure it beeps, puts the focus on the failing field and keeps the dialog open, so Value,
 * First and Last are read only after OK.
 */
#include "editor/FillDialog.h"

#include "editor/EditRules.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace korvane {
namespace {

// Puts a caption and its edit on one grid row. The buddy makes the label's mnemonic move the focus
// to the edit, and the accessible name repeats the caption.
QLineEdit* LabelledEdit(const QString& caption, QGridLayout* grid, int row, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    label->setBuddy(edit);
    edit->setAccessibleName(caption);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

// The button joins the given group. An exclusive group, the QButtonGroup default, leaves only one
// of its buttons checked at a time.
QRadioButton* Radio(const QString& caption, QButtonGroup* group, QWidget* parent) {
    auto* button = new QRadioButton(caption, parent);
    button->setAccessibleName(caption);
    group->addButton(button);
    return button;
}

}  // namespace

CFillDlg::CFillDlg(std::optional<Range> selection, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Fill"));
    auto* grid = new QGridLayout(this);

    // Four separate groups (mode, range base, value base, width) keep each choice exclusive on its
    // own, although all the radios share one parent.
    auto* modes = new QButtonGroup(this);
    selection_ = Radio(tr("Selection"), modes, this);
    all_ = Radio(tr("All"), modes, this);
    range_ = Radio(tr("Range"), modes, this);
    grid->addWidget(selection_, 0, 0);
    grid->addWidget(all_, 0, 1);
    grid->addWidget(range_, 0, 2);

    from_ = LabelledEdit(tr("From : "), grid, 1, this);
    to_ = LabelledEdit(tr("To :"), grid, 2, this);
    auto* rangeBases = new QButtonGroup(this);
    rangeHex_ = Radio(tr("HEX"), rangeBases, this);
    rangeDec_ = Radio(tr("DEC"), rangeBases, this);
    grid->addWidget(rangeHex_, 1, 2);
    grid->addWidget(rangeDec_, 2, 2);

    valueEdit_ = LabelledEdit(tr("Fill with :"), grid, 3, this);
    valueEdit_->setMaxLength(32);
    auto* valueBases = new QButtonGroup(this);
    valueHex_ = Radio(tr("HEX"), valueBases, this);
    valueDec_ = Radio(tr("DEC"), valueBases, this);
    grid->addWidget(valueHex_, 3, 2);
    grid->addWidget(valueDec_, 3, 3);

    auto* widths = new QButtonGroup(this);
    byte_ = Radio(tr("BYTE"), widths, this);
    word_ = Radio(tr("WORD"), widths, this);
    grid->addWidget(byte_, 4, 1);
    grid->addWidget(word_, 4, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 5, 0, 1, 4);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFillDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFillDlg::reject);

    // Any mode but Selection checks All here, so the dialog never opens in Range mode.
    const FillOpening opening = OpenFill(selection);
    (opening.mode == Mode::Selection ? selection_ : all_)->setChecked(true);
    from_->setText(QString::fromStdString(opening.from));
    to_->setText(QString::fromStdString(opening.to));
    rangeHex_->setChecked(true);
    valueHex_->setChecked(true);
    byte_->setChecked(true);
    // Sets the range widgets' first enabled state. buttonClicked fires only on user clicks, so the
    // setChecked calls above do not run it.
    UpdateRangeFields();
    connect(modes, &QButtonGroup::buttonClicked, this, &CFillDlg::UpdateRangeFields);
    valueEdit_->setFocus();
}

void CFillDlg::UpdateRangeFields() {
    const bool range = range_->isChecked();
    // From, To and their base buttons take part only in Range mode.
    for (QWidget* widget : std::initializer_list<QWidget*>{from_, to_, rangeHex_, rangeDec_}) widget->setEnabled(range);
}

CFillDlg::Mode CFillDlg::FillMode() const {
    // Range is tested first; otherwise the choice is between Selection and All.
    if (range_->isChecked()) return Mode::Range;
    return selection_->isChecked() ? Mode::Selection : Mode::All;
}

bool CFillDlg::ByteFlag() const { return byte_->isChecked(); }

// Both range fields use the one range base. On failure `value` is left as it was, and the beep and
// focus show the user which field to correct.
bool CFillDlg::ParseRangeField(QLineEdit* field, std::int64_t& value) {
    const std::optional<std::int64_t> parsed =
        ParseWholeNumber(field->text().toStdString(), rangeHex_->isChecked() ? 16 : 10);
    if (!parsed) {
        QApplication::beep();
        field->setFocus();
        return false;
    }
    value = *parsed;
    return true;
}

void CFillDlg::accept() {
    // The value is checked first, so a bad value is reported before any range field.
    const std::optional<std::uint16_t> value =
        ParseFillValue(valueEdit_->text().toStdString(), valueHex_->isChecked(), byte_->isChecked());
    if (!value) {
        QApplication::beep();
        valueEdit_->setFocus();
        return;
    }
    // `&&` stops at a bad From, so To is not checked then. Only Range mode writes first_ and
    // last_; in the other modes they keep their earlier values, 0 at the start.
    if (FillMode() == Mode::Range && !(ParseRangeField(from_, first_) && ParseRangeField(to_, last_))) return;
    // value_ is written only after every check has passed.
    value_ = *value;
    QDialog::accept();
}

}  // namespace korvane
