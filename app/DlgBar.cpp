#include "app/DlgBar.h"

#include "operations/DeviceBarModel.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <functional>
#include <utility>

namespace korvane {
namespace {

QComboBox* AddList(QHBoxLayout* layout, const QString& caption, int minimumChars, QWidget* parent,
                   QComboBox* list = nullptr) {
    auto* label = new QLabel(caption, parent);
    if (!list) list = new QComboBox(parent);
    list->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    list->setMinimumContentsLength(minimumChars);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    label->setBuddy(list);
    layout->addWidget(label);
    layout->addWidget(list);
    return list;
}

// The port list says when it is about to open, so that it shows the adapters plugged in now.
class PortListBox final : public QComboBox {
public:
    PortListBox(std::function<void()> opening, QWidget* parent) : QComboBox(parent), opening_(std::move(opening)) {}
    void showPopup() override {
        opening_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> opening_;
};

void Show(QComboBox* list, const ChoiceList& choices) {
    const QSignalBlocker block(list);
    list->clear();
    for (const std::string& entry : choices.entries) list->addItem(QString::fromStdString(entry));
    list->setCurrentIndex(choices.current);
}

}  // namespace

CDlgBar::CDlgBar(CDeviceBarModel& model, QWidget* parent) : QDockWidget(tr("Settings"), parent), model_(model) {
    setObjectName(QStringLiteral("DeviceBar"));
    auto* content = new QWidget(this);
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(6, 2, 6, 2);
    ports_ = AddList(layout, tr("&Port"), 12, content, new PortListBox([this] { emit portListOpening(); }, content));
    manufacturers_ = AddList(layout, tr("&Manufacturer"), 14, content);
    devices_ = AddList(layout, tr("&Device"), 14, content);
    layout->addStretch();
    setWidget(content);

    // Typing part of a name ("16F8") offers every device that contains it.
    devices_->setEditable(true);
    devices_->setInsertPolicy(QComboBox::NoInsert);
    devices_->completer()->setFilterMode(Qt::MatchContains);
    devices_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    devices_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    devices_->lineEdit()->setAccessibleName(tr("Device"));

    // A port on the network is typed in: rfc2217://HOST:PORT or tcp://HOST:PORT.
    ports_->setEditable(true);
    ports_->setInsertPolicy(QComboBox::NoInsert);
    ports_->lineEdit()->setAccessibleName(tr("Port"));
    ports_->setToolTip(tr("A serial port, or a port on the network: rfc2217://HOST:PORT or tcp://HOST:PORT"));

    connect(ports_, &QComboBox::activated, this, [this](int index) {
        model_.PickPort(index);
        emit selectionChanged();
    });
    // A refill is not a device pick: the window decides what it means for the open image.
    connect(manufacturers_, &QComboBox::activated, this, [this](int index) {
        model_.PickManufacturer(index);
        emit devicesRefilled();
        Sync();
        emit selectionChanged();
    });
    connect(devices_, &QComboBox::activated, this, [this](int index) {
        model_.PickDevice(index);
        emit devicePicked(QString::fromStdString(model_.GetSelectedDevice()));
        emit selectionChanged();
    });
    connect(devices_->lineEdit(), &QLineEdit::editingFinished, this, &CDlgBar::PickTypedDevice);
    connect(ports_->lineEdit(), &QLineEdit::editingFinished, this, &CDlgBar::PickTypedPort);
}

void CDlgBar::Sync() {
    Show(ports_, model_.Ports());
    Show(manufacturers_, model_.ManufacturerList());
    Show(devices_, model_.Devices());
}

void CDlgBar::SyncPorts() { Show(ports_, model_.Ports()); }

void CDlgBar::SetDeviceChoiceEnabled(bool enabled) {
    manufacturers_->setEnabled(enabled);
    devices_->setEnabled(enabled);
}

// A typed port name goes to the model, which takes it or says why not; the list then shows
// what the model holds.
void CDlgBar::PickTypedPort() {
    const std::string typed = ports_->currentText().trimmed().toStdString();
    if (typed == model_.Ports().CurrentText()) return;
    const bool taken = model_.TypePort(typed);
    Show(ports_, model_.Ports());
    if (taken) emit selectionChanged();
}

// A typed name that is in the list picks that device; anything else puts the current one back.
void CDlgBar::PickTypedDevice() {
    const int index = devices_->findText(devices_->currentText(), Qt::MatchFixedString);
    if (index < 0 || index == model_.Devices().current) {
        Show(devices_, model_.Devices());
        return;
    }
    {
        const QSignalBlocker block(devices_);
        devices_->setCurrentIndex(index);
    }
    model_.PickDevice(index);
    emit devicePicked(QString::fromStdString(model_.GetSelectedDevice()));
    emit selectionChanged();
}

}  // namespace korvane
