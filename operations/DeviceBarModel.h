#pragma once

#include "automation/Options.h"
#include "catalogue/ChipInfo.h"
#include "image/Prompter.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One drop-down list of the device bar: its entries in the order shown and the current one.
struct ChoiceList {
    std::vector<std::string> entries;
    int current = -1;  // none selected

    std::string CurrentText() const;
    int IndexOf(std::string_view text) const;
};

// Entries of the sorted lists compare as a sorted Windows list does: letter case is ignored and
// punctuation comes before digits, digits before letters ("[All]" first, "24LC01" before "AT24C01").
bool SortedListLess(std::string_view a, std::string_view b);

// The device bar without the window: the port, manufacturer and device lists, their rules, and
// the settings they keep ("CommPort", "Manufact", "ChipName").
class CDeviceBarModel {
public:
    CDeviceBarModel(COptions& options, Prompter& prompter) : options_(options), prompter_(prompter) {}

    // Start-up, in this order: devices, manufacturers, ports, then SelectFromSettings.
    void FillDevices();
    void FillManufacturers();
    // COM1..COM8, then the serial devices found on the system, in that order.
    void FillPorts(const std::vector<std::string>& systemDevices);
    // The system's serial devices again (an adapter plugged in or out): the chosen port stays
    // chosen while it is there, and is chosen again when it comes back; network ports stay.
    void RefreshPorts(const std::vector<std::string>& systemDevices);
    // Port, manufacturer and device from the settings; with the override and the firmware
    // upgrade allowed, the bar shows the firmware chip whatever was saved.
    void SelectFromSettings(bool upgradeOverride, bool upgradeAllowed);

    // "Port can not be opened." for a name that is not in the list: the list then has no selection.
    // A network port name (rfc2217://HOST:PORT, tcp://HOST:PORT) joins the list.
    void SelectPort(std::string_view name);
    void SelectManufacturer(std::string_view name);  // empty: "[All]"; then the devices are refilled
    void SelectDevice(std::string_view name);         // names outside the list change nothing
    std::string GetSelectedDevice() const { return devices_.CurrentText(); }
    // The selected device's row: what the next New, Open, Read, Write or Verify targets;
    // nullptr while no device of the table is selected.
    const CHIPINFO* SelectedChip() const;

    // Puts the bar on a device of the table: the current manufacturer's list when it holds the
    // device, else its own manufacturer's. "ChipName" and "Manufact" follow.
    void ShowDevice(const CHIPINFO& device);

    // The user's picks; a device pick writes "ChipName".
    void PickPort(int index);
    // A port name typed in: one in the list picks it, a network port name joins the list and is
    // picked. Anything else says why and changes nothing; returns whether the port was taken.
    bool TypePort(std::string_view name);
    void PickManufacturer(int index);
    void PickDevice(int index);
    // The device the list showed before the last PickDevice.
    const std::string& DeviceBeforePick() const { return beforePick_; }

    const ChoiceList& Ports() const { return ports_; }
    const ChoiceList& ManufacturerList() const { return manufacturers_; }
    const ChoiceList& Devices() const { return devices_; }

private:
    void RefillDevices();
    // Adds a well-formed network port name to the list; its index, or -1 (said why) if not.
    int AddNetworkPort(std::string_view name);

    COptions& options_;
    Prompter& prompter_;
    ChoiceList ports_, manufacturers_, devices_;
    std::string beforePick_;
};

}  // namespace korvane
