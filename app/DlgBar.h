#pragma once

#include <QDockWidget>

class QComboBox;

namespace korvane {

class CDeviceBarModel;

// The device bar: port, manufacturer and device lists over CDeviceBarModel, which holds their
// rules and the settings they keep. The device list also finds a device by typing part of
// its name.
class CDlgBar final : public QDockWidget {
    Q_OBJECT
public:
    CDlgBar(CDeviceBarModel& model, QWidget* parent);

    // Shows the model's lists and selections.
    void Sync();
    void SyncPorts();
    // Off while a board run works on the image.
    void SetDeviceChoiceEnabled(bool enabled);

    QComboBox* PortList() const { return ports_; }
    QComboBox* ManufacturerList() const { return manufacturers_; }
    QComboBox* DeviceList() const { return devices_; }

signals:
    // The user picked a device, the one shown or another: the open image is laid out for it.
    void devicePicked(const QString& device);
    // The user picked a manufacturer: the device list was refilled and may show another device.
    void devicesRefilled();
    // The port list is about to open: the ports found on the system may have changed.
    void portListOpening();
    // The user picked something in one of the lists.
    void selectionChanged();

private:
    void PickTypedDevice();
    void PickTypedPort();

    CDeviceBarModel& model_;
    QComboBox* ports_;
    QComboBox* manufacturers_;
    QComboBox* devices_;
};

}  // namespace korvane
