/*
 * Runs the Destination Memory dialog, one row per memory in kMemoryOrder, each with a checkbox and
 * from/to fields, over a DestinationMemoryForm that holds the state and the rules. ShowForm writes
 * every row from the form and ReadFields writes the typed text back. A checkbox toggle reads the
 * fields first, so typing is not lost, then updates the form and redraws all rows, because the
 * form may change what is enabled. accept asks the form for a result and stays open with the
 * form's error message until it gets a choice.
 */
#include "editor/HexMemDlg.h"

#include "operations/windows/QtPrompter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

QString Caption(MemoryType type) {
    switch (type) {
    case MemoryType::Code: return CHexMemDlg::tr("CODE memory");
    case MemoryType::Data: return CHexMemDlg::tr("DATA memory");
    case MemoryType::Special: return CHexMemDlg::tr("SPECIAL memory");
    }
    // A type the switch does not list gets an empty caption.
    return {};
}

QLineEdit* Field(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setAccessibleName(name);
    field->setMaxLength(8);
    return field;
}

}  // namespace

CHexMemDlg::CHexMemDlg(const MemoryRequest& request, QWidget* parent) : QDialog(parent), form_(request) {
    setWindowTitle(tr("Destination Memory"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("from"), this), 0, 1);
    grid->addWidget(new QLabel(tr("to"), this), 0, 2);
    int row = 1;
    for (MemoryType type : kMemoryOrder) {
        const QString caption = Caption(type);
        // rows_ holds three rows, so this indexing needs kMemoryOrder to have at most three
        // entries.
        Row& r = rows_[static_cast<std::size_t>(row - 1)];
        r.type = type;
        r.box = new QCheckBox(caption, this);
        r.box->setAccessibleName(caption);
        r.from = Field(caption + tr(" from"), this);
        r.to = Field(caption + tr(" to"), this);
        grid->addWidget(r.box, row, 0);
        grid->addWidget(r.from, row, 1);
        grid->addWidget(r.to, row, 2);
        // The order matters: the fields are read before the toggle is recorded, and ShowForm then
        // overwrites every row from the form.
        connect(r.box, &QCheckBox::toggled, this, [this, type](bool checked) {
            ReadFields();
            form_.SetChecked(type, checked);
            ShowForm();
        });
        ++row;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    for (QAbstractButton* button : buttons->buttons()) button->setAccessibleName(button->text());
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CHexMemDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CHexMemDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // The dialog keeps its laid-out size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ShowForm();
}

void CHexMemDlg::ShowForm() {
    for (const Row& r : rows_) {
        const DestinationMemoryForm::Memory& memory = form_.Of(r.type);
        // Without the blocker, setChecked would emit toggled and re-enter the lambda above from
        // inside ShowForm.
        const QSignalBlocker blocker(r.box);
        r.box->setChecked(memory.checked);
        r.box->setEnabled(memory.boxEnabled);
        r.from->setText(QString::fromStdString(memory.from));
        r.to->setText(QString::fromStdString(memory.to));
        r.from->setEnabled(memory.fieldsEnabled);
        r.to->setEnabled(memory.fieldsEnabled);
    }
}

// Every row is read, including rows whose fields are disabled.
void CHexMemDlg::ReadFields() {
    for (const Row& r : rows_) {
        form_.SetFrom(r.type, r.from->text().toStdString());
        form_.SetTo(r.type, r.to->text().toStdString());
    }
}

void CHexMemDlg::accept() {
    ReadFields();
    const DestinationMemoryForm::Result result = form_.Accept();
    if (!result.choice) {
        // The dialog stays open so the user can correct the range the form named.
        QtPrompter(this).ShowMessage(result.error, MessageIcon::Error);
        return;
    }
    choice_ = *result.choice;
    QDialog::accept();
}

std::optional<MemoryChoice> AskDestinationMemory(const MemoryRequest& request, QWidget* parent) {
    CHexMemDlg dialog(request, parent);
    // Cancel, or closing the window, gives nothing.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

}  // namespace korvane
