/*
 * Models the port, manufacturer and device drop-downs without a window, keeping each selection in
 * step with the settings commPort, manufact and chipName. Choosing a manufacturer refills the
 * device list. The device is then picked as the first entry starting with the saved chipName, or
 * as the first entry. Errors go to the user through the prompter, and a failed port selection
 * leaves the port list with no selection.
 */
#include "operations/DeviceBarModel.h"

#include "catalogue/DeviceTable.h"
#include "link/ComPort.h"
#include "link/NetworkAddress.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace korvane {
namespace {

// These manufacturer and device names are written into the settings when the firmware upgrade
// override applies.
constexpr const char* kAllManufacturers = "[All]";
constexpr const char* kNoDevice = "None";
constexpr const char* kFirmwareManufacturer = "Microchip";
constexpr const char* kFirmwareDevice = "PIC16F876";
// Only indices 0 to 7 are probed, listed as COM1 to COM8.
constexpr int kListedComPorts = 8;

// Punctuation, then digits, then letters; letters without regard to case.
std::tuple<int, int> SortKey(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) return {2, std::tolower(u)};
    if (std::isdigit(u)) return {1, u};
    return {0, u};
}

void InsertSorted(std::vector<std::string>& entries, std::string entry) {
    // upper_bound places an entry after any that compare equal, so case variants keep their
    // insertion order and duplicates are kept.
    const auto at = std::upper_bound(entries.begin(), entries.end(), entry,
                                     [](const std::string& a, const std::string& b) { return SortedListLess(a, b); });
    entries.insert(at, std::move(entry));
}

// An empty prefix matches any text; RefillDevices handles an empty chipName separately for that
// reason.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

bool SortedListLess(std::string_view a, std::string_view b) {
    // A name that begins a longer one sorts first, e.g. "24LC01" before "24LC01A".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return SortKey(x) < SortKey(y); });
}

std::string ChoiceList::CurrentText() const {
    // A current of -1 or past the end gives empty text.
    return current >= 0 && static_cast<std::size_t>(current) < entries.size() ? entries[static_cast<std::size_t>(current)]
                                                                              : std::string();
}

int ChoiceList::IndexOf(std::string_view text) const {
    // The match is exact and case-sensitive; the first occurrence wins and -1 means absent.
    const auto it = std::find(entries.begin(), entries.end(), text);
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

void CDeviceBarModel::FillDevices() {
    devices_ = {};
    // Every row of the table, whatever its manufacturer; the selection stays at -1.
    for (const CHIPINFO& row : ChipRows()) InsertSorted(devices_.entries, row.name);
}

void CDeviceBarModel::FillManufacturers() {
    manufacturers_ = {};
    // "[All]" sorts to the top because '[' counts as punctuation.
    InsertSorted(manufacturers_.entries, kAllManufacturers);
    for (const char* maker : Manufacturers()) InsertSorted(manufacturers_.entries, maker);
}

void CDeviceBarModel::FillPorts(const std::vector<std::string>& systemDevices) {
    // Clears the list and its selection; COM names stay in number order, and system devices are
    // sorted among themselves and placed after them.
    ports_ = {};
    for (int index = 0; index < kListedComPorts; ++index)
        if (Utils::IsPortAvailable(index)) ports_.entries.push_back("COM" + std::to_string(index + 1));
    std::vector<std::string> devices;
    for (const std::string& device : systemDevices) InsertSorted(devices, device);
    ports_.entries.insert(ports_.entries.end(), devices.begin(), devices.end());
}

void CDeviceBarModel::RefreshPorts(const std::vector<std::string>& systemDevices) {
    // Network entries are saved before FillPorts clears the list and are appended afterwards. The
    // selection is found again by the unchanged commPort text, so a port that disappears gets -1
    // and is reselected when it returns.
    std::vector<std::string> network;
    for (const std::string& entry : ports_.entries)
        if (IsNetworkPortName(entry)) network.push_back(entry);
    FillPorts(systemDevices);
    ports_.entries.insert(ports_.entries.end(), network.begin(), network.end());
    ports_.current = ports_.IndexOf(options_.commPort);
}

void CDeviceBarModel::SelectFromSettings(bool upgradeOverride, bool upgradeAllowed) {
    // The manufacturer is selected before the device because SelectManufacturer refills the list
    // that SelectDevice searches.
    SelectPort(options_.commPort);
    if (upgradeOverride && upgradeAllowed) {
        options_.manufact = kFirmwareManufacturer;
        options_.chipName = kFirmwareDevice;
    }
    SelectManufacturer(options_.manufact);
    SelectDevice(options_.chipName);
}

// A device path found on the system is as good as a COM name: the settings may hold either.
void CDeviceBarModel::SelectPort(std::string_view name) {
    if (IsNetworkPortName(name)) {
        ports_.current = AddNetworkPort(name);
        return;
    }
    const int index = ports_.IndexOf(name);
    // The name must be listed and either reported available or be a path beginning with '/'.
    if (index < 0 || !(Utils::IsPortAvailable(name) || name.starts_with('/'))) {
        prompter_.ShowMessage("Port can not be opened.", MessageIcon::Error);
        ports_.current = -1;
        return;
    }
    ports_.current = index;
}

void CDeviceBarModel::SelectManufacturer(std::string_view name) {
    // An unknown manufacturer keeps the current selection, but the devices are still refilled.
    const int index = manufacturers_.IndexOf(name.empty() ? std::string_view(kAllManufacturers) : name);
    if (index >= 0) manufacturers_.current = index;
    RefillDevices();
}

void CDeviceBarModel::SelectDevice(std::string_view name) {
    // The name must be in the table and in the current list; otherwise nothing changes.
    if (!IsChipKnown(name)) return;
    if (const int index = devices_.IndexOf(name); index >= 0) {
        devices_.current = index;
        options_.chipName = devices_.CurrentText();
    }
}

void CDeviceBarModel::PickPort(int index) {
    ports_.current = index;
    // An index of -1 writes empty text to commPort.
    options_.commPort = ports_.CurrentText();
}

int CDeviceBarModel::AddNetworkPort(std::string_view name) {
    std::string error;
    if (!ParseNetworkAddress(name, error)) {
        prompter_.ShowMessage(error, MessageIcon::Error);
        return -1;
    }
    // A name already listed returns its index, so it is never listed twice; a new one is appended
    // unsorted at the end.
    if (const int index = ports_.IndexOf(name); index >= 0) return index;
    ports_.entries.emplace_back(name);
    return static_cast<int>(ports_.entries.size()) - 1;
}

bool CDeviceBarModel::TypePort(std::string_view name) {
    int index = ports_.IndexOf(name);
    // A listed name is picked directly; an unlisted name joins the list only if it is a network
    // port name.
    if (index < 0 && IsNetworkPortName(name)) {
        index = AddNetworkPort(name);
        if (index < 0) return false;
    } else if (index < 0) {
        prompter_.ShowMessage("Port can not be opened.", MessageIcon::Error);
        return false;
    }
    PickPort(index);
    return true;
}

void CDeviceBarModel::PickManufacturer(int index) {
    manufacturers_.current = index;
    RefillDevices();
}

void CDeviceBarModel::PickDevice(int index) {
    // Records the shown name before it changes, for DeviceBeforePick.
    beforePick_ = devices_.CurrentText();
    devices_.current = index;
    options_.chipName = devices_.CurrentText();
}

void CDeviceBarModel::RefillDevices() {
    devices_ = {};
    const std::string maker = manufacturers_.CurrentText();
    for (const CHIPINFO& row : ChipRows())
        if (maker == kAllManufacturers || maker == row.manufacturer) InsertSorted(devices_.entries, row.name);
    // The placeholder keeps current 0 valid; chipName then becomes "None".
    if (devices_.entries.empty()) devices_.entries.emplace_back(kNoDevice);

    // The saved name or the first entry that begins with it; the list sorts a name before the
    // longer ones it begins, so an exact entry wins. Not the user's selection: the setting keeps
    // its text unless no entry was found (or none was saved, on a first start).
    const auto found = std::find_if(devices_.entries.begin(), devices_.entries.end(),
                                    [&](const std::string& entry) { return StartsWithIgnoringCase(entry, options_.chipName); });
    // Every entry would match an empty chipName as a prefix, so that case falls through to the
    // first entry.
    if (found != devices_.entries.end() && !options_.chipName.empty()) {
        devices_.current = static_cast<int>(found - devices_.entries.begin());
    } else {
        devices_.current = 0;
        options_.chipName = devices_.CurrentText();
    }
    // With every manufacturer shown, manufact is saved as "[All]".
    options_.manufact = maker;
}

const CHIPINFO* CDeviceBarModel::SelectedChip() const { return FindChip(GetSelectedDevice()); }

void CDeviceBarModel::ShowDevice(const CHIPINFO& device) {
    if (devices_.IndexOf(device.name) < 0) {
        // The device's own manufacturer is selected, and chipName is set before the refill, so
        // RefillDevices selects it by prefix; SelectDevice then finds the exact entry.
        manufacturers_.current = manufacturers_.IndexOf(device.manufacturer);
        options_.chipName = device.name;
        RefillDevices();
    }
    SelectDevice(device.name);
}

}  // namespace korvane
