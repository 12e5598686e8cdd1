/*
 * Builds a Qt dialog around a ConfigEditor, which holds every control state and the word.
 * BuildControls reads the editor's bit-map rows once and makes one button per control: radio
 * groups go in a left column and check boxes go in one Options box on the right, each button
 * registered by id in buttons_. A click goes to the editor, and then ShowEditor copies every
 * control state and the composed word back onto the widgets, so the widgets hold no state of their
 * own. OK calls PressOk before closing.
 */
#include "config/windows/ConfigDialog.h"

#include "config/BitText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <bit>
#include <utility>

namespace korvane {
namespace {

// The captions come from the bit-map tables, so they are translated by their text.
QString Caption(const std::string& text) {
    // translate returns the text unchanged when no translation is loaded, so an untranslated
    // caption shows exactly its table text.
    return QCoreApplication::translate("korvane::ConfigCaptions", text.c_str());
}

QString HexWord(std::uint16_t word) { return QString::asprintf("0x%04X", word); }

}  // namespace

ConfigDialog::ConfigDialog(ConfigEditor editor, QWidget* parent)
    : QDialog(parent), editor_(std::move(editor)) {
    setWindowTitle(QString::fromStdString(editor_.Title()));
    // BuildControls must run before ShowEditor, because ShowEditor looks each control up in
    // buttons_ and uses the pointer without a null check.
    BuildControls();
    ShowEditor();
}

void ConfigDialog::BuildControls() {
    auto* radioColumn = new QVBoxLayout;
    auto* boxColumn = new QVBoxLayout;
    QGroupBox* options = nullptr;
    const std::span<const BitRow> rows = editor_.Dispatch().editor->rows;

    // Radio groups first, in the left column, so the tab order follows the reading order.
    for (const BitRow& row : rows) {
        if (row.kind != RowKind::RadioGroup) continue;
        auto* box = new QGroupBox(Caption(row.caption), this);
        box->setAccessibleName(box->title());
        auto* layout = new QVBoxLayout(box);
        // Each QButtonGroup is parented to the dialog, not to the box, and is kept in groups_ so
        // ShowEditor can switch its exclusivity.
        auto* group = new QButtonGroup(this);
        groups_.push_back(group);
        for (const RadioButtonRow& button : row.buttons) {
            QAbstractButton* radio = AddButton(button.id, new QRadioButton(box));
            layout->addWidget(radio);
            group->addButton(radio);
        }
        radioColumn->addWidget(box);
    }
    for (const BitRow& row : rows) {
        if (row.kind != RowKind::CheckBox) continue;
        // The Options box is made on the first check-box row only, so an editor with no check
        // boxes shows no empty box.
        if (options == nullptr) {
            options = new QGroupBox(tr("Options"), this);
            options->setAccessibleName(options->title());
            options->setLayout(new QVBoxLayout);
            boxColumn->addWidget(options);
        }
        options->layout()->addWidget(AddButton(row.id, new QCheckBox(options)));
    }
    radioColumn->addStretch();
    boxColumn->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addLayout(radioColumn);
    columns->addLayout(boxColumn);

    word_ = new QLabel(this);
    word_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The tooltip exists only when the editor could read a word; a too-small Special memory leaves
    // the label without one.
    if (const std::optional<std::uint16_t> read = editor_.WordRead())
        word_->setToolTip(tr("Read from the image: %1").arg(HexWord(*read)));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    // Removing the '&' mnemonic marker gives standard buttons their plain names, such as Cancel,
    // by which they can be found.
    for (QAbstractButton* button : buttons->buttons()) button->setAccessibleName(button->text().remove('&'));
    connect(buttons, &QDialogButtonBox::accepted, this, &ConfigDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConfigDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(word_);
    bottom->addStretch();
    bottom->addWidget(buttons);

    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addLayout(bottom);
}

QAbstractButton* ConfigDialog::AddButton(int id, QAbstractButton* button) {
    const ControlState* control = editor_.Control(id);
    const ControlBits bits = editor_.BitsOf(id);
    // More than one set bit in the mask picks the plural wording: PIC16F84 control 1014 covers
    // bits 13-4 and reads "Bits 13-4: …", while 1017 covers bit 2 only.
    const bool several = std::popcount(bits.mask) > 1;
    button->setText(Caption(control->caption));
    button->setAccessibleName(button->text());
    button->setObjectName(QStringLiteral("control%1").arg(id));

    QString tip;
    if (control->kind == ControlKind::RadioButton) {
        const QString assignments = QString::fromStdString(BitAssignments(bits.fields, bits.whenChecked));
        tip = several ? tr("Sets bits %1").arg(assignments) : tr("Sets bit %1").arg(assignments);
    } else {
        const QString ranges = QString::fromStdString(BitRanges(bits.mask));
        // When whenChecked equals the mask, checking sets the bits; otherwise checking clears
        // them, as for 1014, whose tip reads "0 when checked, 1 when cleared".
        if (bits.whenChecked == bits.mask)
            tip = several ? tr("Bits %1: 1 when checked, 0 when cleared").arg(ranges)
                          : tr("Bit %1: 1 when checked, 0 when cleared").arg(ranges);
        else
            tip = several ? tr("Bits %1: 0 when checked, 1 when cleared").arg(ranges)
                          : tr("Bit %1: 0 when checked, 1 when cleared").arg(ranges);
    }
    button->setToolTip(tip);

    // clicked fires on user interaction but not on setChecked, so the updates made by ShowEditor
    // never re-enter OnClicked.
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnClicked(id); });
    buttons_.emplace(id, button);
    return button;
}

QAbstractButton* ConfigDialog::Button(int id) const {
    const auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

void ConfigDialog::OnClicked(int id) {
    // A click may change other controls too, such as a device variant, so every widget is
    // refreshed and not only the clicked one.
    editor_.Click(id);
    ShowEditor();
}

void ConfigDialog::ShowEditor() {
    // The editor may leave a group with no choice (a word it cannot read), which an exclusive
    // group would refuse.
    for (QButtonGroup* group : groups_) group->setExclusive(false);
    // Every control the editor reports must have a button here; Button returns null for an unknown
    // id.
    for (const ControlState& control : editor_.Controls()) {
        QAbstractButton* button = Button(control.id);
        button->setChecked(control.checked);
        button->setEnabled(control.enabled);
        button->setHidden(!control.visible);
    }
    for (QButtonGroup* group : groups_) group->setExclusive(true);

    word_->setText(WordText());
    word_->setAccessibleName(word_->text());
}

QString ConfigDialog::WordText() const {
    if (const std::optional<std::uint16_t> word = editor_.ComposeWord())
        return tr("Configuration word: %1").arg(HexWord(*word));
    return tr("Configuration word: none, the image has no room for it");
}

void ConfigDialog::accept() {
    // PressOk stores the word before QDialog::accept ends exec, so a caller that sees Accepted
    // finds the word already in the image; with no room, nothing is stored and the dialog still
    // accepts.
    editor_.PressOk();
    QDialog::accept();
}

}  // namespace korvane
