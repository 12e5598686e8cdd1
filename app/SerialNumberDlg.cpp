/*
 * A dialog that edits a SerialNumberSetting. When the setting has no place yet, it starts from a
 * default SerialPlace. On OK, accept reads the controls into a copy of the setting. Only when Read
 * gives no reason does it store the copy and close; otherwise the reason appears in a label that
 * is hidden until then.
 */
#include "app/SerialNumberDlg.h"

#include "catalogue/NumberText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvane {
namespace {

// Listed in the same order as the memory combo's items, so combo index i stands for kMemories[i]
// both when filling the combo and when reading it.
const MemoryType kMemories[] = {MemoryType::Code, MemoryType::Data, MemoryType::Special};

// Spaces around the text are ignored; ParseNumber alone decides which forms count as a number.
std::optional<std::uint32_t> Number(const QString& text) { return ParseNumber(text.trimmed().toStdString()); }

template <typename Widget>
Widget* Named(Widget* widget, const QString& name) {
    widget->setAccessibleName(name);
    return widget;
}

}  // namespace

CSerialNumberDlg::CSerialNumberDlg(const SerialNumberSetting& setting, std::string device, QWidget* parent)
    : QDialog(parent), setting_(setting), device_(std::move(device)) {
    setWindowTitle(tr("Serial Numbers"));
    const SerialPlace place = setting.place.value_or(SerialPlace{});

    enabled_ = Named(new QCheckBox(tr("Give each chip its own serial number"), this),
                     tr("Give each chip its own serial number"));
    enabled_->setChecked(setting.enabled);
    memory_ = Named(new QComboBox(this), tr("Memory"));
    memory_->addItems({tr("Code"), tr("Data"), tr("Special")});
    // A memory not in the list leaves the combo on its first item, Code.
    for (int i = 0; i < 3; ++i)
        if (kMemories[i] == place.memory) memory_->setCurrentIndex(i);
    // Shown as upper-case hexadecimal with a 0x prefix; for example, address 8448 shows as
    // "0x2100". Read parses it back through Number.
    address_ = Named(new QLineEdit(QStringLiteral("0x") + QString::number(place.address, 16).toUpper(), this), tr("Address"));
    size_ = Named(new QSpinBox(this), tr("Size in bytes"));
    size_->setRange(1, 4);
    // The range of 1 to 4 is set before the value, so a stored size outside it is shown clamped.
    size_->setValue(static_cast<int>(place.size));
    order_ = Named(new QComboBox(this), tr("Byte order"));
    order_->addItems({tr("Low byte first"), tr("High byte first")});
    order_->setCurrentIndex(place.order == SerialPlace::Order::Little ? 0 : 1);
    step_ = Named(new QSpinBox(this), tr("Step"));
    step_->setRange(1, 1000000);
    step_->setValue(static_cast<int>(place.step));
    // The next number is shown in decimal; Read accepts either form.
    next_ = Named(new QLineEdit(QString::number(setting.next), this), tr("Next number"));
    error_ = Named(new QLabel(this), tr("Problem"));
    error_->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(enabled_);
    form->addRow(tr("Memory"), memory_);
    form->addRow(tr("Address"), address_);
    form->addRow(tr("Size in bytes"), size_);
    form->addRow(tr("Byte order"), order_);
    form->addRow(tr("Step"), step_);
    form->addRow(tr("Next number"), next_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(error_);
    layout->addWidget(buttons);
    // Hidden until accept finds something wrong.
    error_->hide();
}

std::string CSerialNumberDlg::Read(SerialNumberSetting& setting) const {
    SerialPlace place;
    place.memory = kMemories[memory_->currentIndex()];
    const auto address = Number(address_->text());
    if (!address) return tr("The address is a number, 0x.. for hexadecimal.").toStdString();
    place.address = *address;
    place.size = static_cast<std::uint32_t>(size_->value());
    place.order = order_->currentIndex() == 0 ? SerialPlace::Order::Little : SerialPlace::Order::Big;
    place.step = static_cast<std::uint32_t>(step_->value());
    const auto next = Number(next_->text());
    if (!next) return tr("The next number is a number, 0x.. for hexadecimal.").toStdString();
    // Checked whether or not numbering is enabled, so a next number that does not fit the size is
    // always refused.
    if (*next > place.MaxValue()) return tr("The next number does not fit in %1 bytes.").arg(place.size).toStdString();
    // The device check counts only while the box is checked, so a disabled setting may keep a
    // place that does not fit the device.
    if (std::string why = CheckSerialPlace(place, device_); !why.empty() && enabled_->isChecked()) return why;

    // A new start of the count forgets the numbers kept from failed chips.
    if (*next != setting.next) setting.free.clear();
    setting.enabled = enabled_->isChecked();
    setting.place = place;
    setting.next = *next;
    return {};
}

void CSerialNumberDlg::accept() {
    // Read works on a copy and compares the new next number with the old one in it. setting_
    // changes only after a Read that succeeds.
    SerialNumberSetting setting = setting_;
    const std::string why = Read(setting);
    if (!why.empty()) {
        error_->setText(QString::fromStdString(why));
        error_->show();
        // On a problem the dialog stays open with the reason shown, and setting_ is left as it
        // was.
        return;
    }
    setting_ = std::move(setting);
    QDialog::accept();
}

}  // namespace korvane
