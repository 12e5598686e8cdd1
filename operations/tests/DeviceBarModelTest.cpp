/*
 * Tests CDeviceBarModel, which fills the manufacturer, device and port lists and writes the
 * choices into COptions. A FakePrompter records the messages the bar shows. Each test sets the
 * saved options and runs StartUp in the window's order. It then picks, types or refreshes entries
 * and checks both what the lists show and what the options hold.
 */
#include "operations/DeviceBarModel.h"
#include "tests/support/Chips.h"

#include "catalogue/DeviceTable.h"
#include "tests/support/FakePrompter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvane {
namespace {

class DeviceBarModelTest : public ::testing::Test {
protected:
    // The start-up sequence of the window.
    void StartUp(bool upgradeAllowed = false, std::vector<std::string> systemDevices = {}) {
        bar_.FillDevices();
        bar_.FillManufacturers();
        bar_.FillPorts(systemDevices);
        bar_.SelectFromSettings(true, upgradeAllowed);
    }
    // Picks by name through the list's index, as a click would; the index IndexOf returns is
    // passed on as it stands.
    void PickManufacturer(const char* name) { bar_.PickManufacturer(bar_.ManufacturerList().IndexOf(name)); }

    COptions options_;
    FakePrompter prompter_;
    CDeviceBarModel bar_{options_, prompter_};
};

// Case is ignored, punctuation sorts before digits and digits before letters. Names equal but for
// case are not less, and a name sorts before its longer extensions.
TEST(SortedListLessTest, IgnoresCaseAndPutsPunctuationThenDigitsBeforeLetters) {
    EXPECT_TRUE(SortedListLess("[All]", "Atmel"));
    EXPECT_TRUE(SortedListLess("24LC01", "AT24C01"));
    EXPECT_TRUE(SortedListLess("atmel", "Microchip"));
    EXPECT_TRUE(SortedListLess("PIC16C54", "pic16f84"));
    EXPECT_FALSE(SortedListLess("PIC16F84", "pic16f84"));
    EXPECT_TRUE(SortedListLess("PIC16F84", "PIC16F84A"));
}

// With no saved manufacturer, the bar shows [All] first in a list of 12 entries, with every
// catalogue chip in SortedListLess order. [All] is also written into the options.
TEST_F(DeviceBarModelTest, EmptyManufacturerShowsAllAndEveryDeviceSorted) {
    StartUp();
    EXPECT_EQ(bar_.ManufacturerList().CurrentText(), "[All]");
    EXPECT_EQ(bar_.ManufacturerList().entries.front(), "[All]");
    EXPECT_EQ(bar_.ManufacturerList().entries.size(), 12U);
    EXPECT_EQ(bar_.Devices().entries.size(), GetChipCount());
    EXPECT_TRUE(std::is_sorted(bar_.Devices().entries.begin(), bar_.Devices().entries.end(),
                               [](const std::string& a, const std::string& b) { return SortedListLess(a, b); }));
    EXPECT_EQ(options_.manufact, "[All]");
}

TEST_F(DeviceBarModelTest, RamtronListsOnlyItsTwelveDevicesAndTheFirstIsChosen) {
    options_.chipName = "PIC16F84";
    StartUp();
    PickManufacturer("Ramtron");
    const auto& devices = bar_.Devices().entries;
    ASSERT_EQ(devices.size(), 12U);
    // The expected list is rebuilt from the catalogue rows and sorted the same way, so the test
    // follows the table rather than a fixed list.
    std::vector<std::string> ramtron;
    for (const CHIPINFO& row : ChipRows())
        if (std::string(row.manufacturer) == "Ramtron") ramtron.emplace_back(row.name);
    std::sort(ramtron.begin(), ramtron.end(), [](const std::string& a, const std::string& b) { return SortedListLess(a, b); });
    EXPECT_EQ(devices, ramtron);
    // The saved device is not Ramtron's: the first device replaces it, in the settings too.
    EXPECT_EQ(bar_.Devices().current, 0);
    EXPECT_EQ(options_.chipName, devices.front());
    EXPECT_EQ(options_.manufact, "Ramtron");
}

// The refill is not the user's selection: a prefix search that lands on a longer name keeps the
// saved text; at start-up SelectDevice then picks an exact entry.
TEST_F(DeviceBarModelTest, PrefixOfAnEarlierEntryIsSelectedWithoutRewritingTheSavedName) {
    options_.manufact = "Microchip";
    options_.chipName = "pic16f87";
    StartUp();
    EXPECT_EQ(bar_.GetSelectedDevice(), "PIC16F873");  // the first entry that begins so, in any case
    EXPECT_EQ(options_.chipName, "pic16f87");

    // The refill holds the exact saved name, so it is selected. SelectDevice then changes both the
    // selection and the saved name.
    options_.chipName = "PIC16F877";
    PickManufacturer("Microchip");
    EXPECT_EQ(bar_.GetSelectedDevice(), "PIC16F877");
    bar_.SelectDevice("PIC16F876");
    EXPECT_EQ(bar_.GetSelectedDevice(), "PIC16F876");
    EXPECT_EQ(options_.chipName, "PIC16F876");
}

// A first start has no saved device: the one the bar shows is stored, to be saved at exit.
TEST_F(DeviceBarModelTest, AFirstStartStoresTheDeviceTheBarShows) {
    StartUp();
    ASSERT_FALSE(bar_.GetSelectedDevice().empty());
    EXPECT_EQ(bar_.GetSelectedDevice(), bar_.Devices().entries.front());
    EXPECT_EQ(options_.chipName, bar_.GetSelectedDevice());
}

// Each refill shows an entry that begins with the saved name and keeps it, or, when the list has
// none, its first device, which the setting then names.
TEST_F(DeviceBarModelTest, EveryManufacturerKeepsTheSettingOrNamesTheFirstDevice) {
    options_.chipName = "24LC01";
    StartUp();
    // Both counters must end above zero. The loop therefore covers at least one manufacturer that
    // lists a device starting 24LC01 and at least one that does not.
    int kept = 0, replaced = 0;
    for (const std::string& maker : bar_.ManufacturerList().entries) {
        // Taken afresh per manufacturer, since a replaced device also changes the saved name for
        // the next pick.
        const std::string before = options_.chipName;
        PickManufacturer(maker.c_str());
        const std::string shown = bar_.GetSelectedDevice();
        // rfind at position 0 tests whether the shown name begins with the saved one.
        if (shown.rfind(before, 0) == 0) {
            EXPECT_EQ(options_.chipName, before) << maker;
            ++kept;
        } else {
            EXPECT_EQ(bar_.Devices().current, 0) << maker;
            EXPECT_EQ(options_.chipName, shown) << maker;
            ++replaced;
        }
        EXPECT_EQ(options_.manufact, maker);
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(replaced, 0);
}

// The bar put back on a device: the manufacturer's list when it holds it, else its maker's.
TEST_F(DeviceBarModelTest, ShowDeviceFindsTheDeviceInItsMakersListWhenNeeded) {
    options_.manufact = "Atmel";
    options_.chipName = "AT24C01";
    StartUp();
    bar_.ShowDevice(testing::Chip("PIC16F84"));
    EXPECT_EQ(bar_.ManufacturerList().CurrentText(), "Microchip");
    EXPECT_EQ(bar_.GetSelectedDevice(), "PIC16F84");
    EXPECT_EQ(options_.chipName, "PIC16F84");
    EXPECT_EQ(options_.manufact, "Microchip");

    // Under [All] the list already holds AT24C01, so the manufacturer stays [All].
    PickManufacturer("[All]");
    bar_.ShowDevice(testing::Chip("AT24C01"));
    EXPECT_EQ(bar_.ManufacturerList().CurrentText(), "[All]");
    EXPECT_EQ(bar_.GetSelectedDevice(), "AT24C01");
    EXPECT_EQ(options_.chipName, "AT24C01");
}

TEST_F(DeviceBarModelTest, UpgradeOverrideShowsTheFirmwareChipWhateverWasSaved) {
    options_.manufact = "Atmel";
    options_.chipName = "AT24C01";
    // With upgradeAllowed, the bar shows PIC16F876 under Microchip whatever device was saved.
    // Without it, the saved device comes back.
    StartUp(/*upgradeAllowed=*/true);
    EXPECT_EQ(bar_.ManufacturerList().CurrentText(), "Microchip");
    EXPECT_EQ(bar_.GetSelectedDevice(), "PIC16F876");
    EXPECT_EQ(options_.chipName, "PIC16F876");

    options_.manufact = "Atmel";
    options_.chipName = "AT24C01";
    StartUp(/*upgradeAllowed=*/false);
    EXPECT_EQ(bar_.GetSelectedDevice(), "AT24C01");
}

// Adapters plugged in and out while the program runs: the chosen one stays chosen while it is
// there and comes back chosen; a typed network port stays in the list.
TEST_F(DeviceBarModelTest, RefreshedPortsFollowTheAdaptersAndKeepTheChosenOne) {
    options_.commPort = "/dev/ttyUSB0";
    StartUp(false, {"/dev/ttyUSB0"});
    ASSERT_TRUE(bar_.TypePort("tcp://127.0.0.1:4000"));
    bar_.PickPort(bar_.Ports().IndexOf("/dev/ttyUSB0"));
    struct Step {
        std::vector<std::string> devices;
        const char* shown;  // "" for none
    };
    // Each step is the adapter list after a plug or unplug. shown is what the port list selects,
    // empty while /dev/ttyUSB0 is absent.
    const std::vector<Step> steps{
        {{"/dev/ttyACM0", "/dev/ttyUSB0"}, "/dev/ttyUSB0"},
        {{"/dev/ttyACM0"}, ""},
        {{}, ""},
        {{"/dev/ttyUSB0", "/dev/ttyUSB1"}, "/dev/ttyUSB0"},
    };
    for (const Step& step : steps) {
        bar_.RefreshPorts(step.devices);
        EXPECT_EQ(bar_.Ports().CurrentText(), step.shown) << step.devices.size();
        // The list holds the eight COM entries, then the current devices, then the typed network
        // port at the end.
        EXPECT_EQ(bar_.Ports().entries.size(), 8 + step.devices.size() + 1);
        // Every system device sits after the eight COM entries.
        for (const std::string& device : step.devices) EXPECT_GE(bar_.Ports().IndexOf(device), 8);
        EXPECT_EQ(bar_.Ports().entries.back(), "tcp://127.0.0.1:4000");
        // The saved port stays the same while its adapter is gone, which is how it comes back
        // selected.
        EXPECT_EQ(options_.commPort, "/dev/ttyUSB0");
    }
    // Refreshing never prompts, unlike StartUp with an unlisted saved port.
    EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(DeviceBarModelTest, PortsAreComOneToEightThenTheSystemDevices) {
    options_.commPort = "/dev/ttyUSB0";
    StartUp(false, {"/dev/ttyUSB0", "/dev/ttyACM0"});
    // COM1 to COM8 come first, then the system devices in sorted order: /dev/ttyACM0 before
    // /dev/ttyUSB0, though they were given the other way round.
    EXPECT_EQ(bar_.Ports().entries,
              (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
                                        "/dev/ttyACM0", "/dev/ttyUSB0"}));
    EXPECT_EQ(bar_.Ports().CurrentText(), "/dev/ttyUSB0");
    EXPECT_TRUE(prompter_.messages.empty());

    // Index 2 is COM3.
    bar_.PickPort(2);
    EXPECT_EQ(options_.commPort, "COM3");
}

TEST_F(DeviceBarModelTest, AnUnlistedSavedPortSaysItCannotBeOpenedAndKeepsTheSetting) {
    // COM12 lies past the eight COM entries, and com1 differs from COM1 only in case, so the match
    // is case-sensitive. /dev/ttyUSB9 is not among the system devices. Each gets one message and
    // no selection, yet the saved setting stays.
    for (const char* saved : {"COM12", "com1", "/dev/ttyUSB9"}) {
        options_.commPort = saved;
        // Cleared each round, because the prompter keeps its messages across StartUp calls.
        prompter_.messages.clear();
        StartUp();
        EXPECT_EQ(bar_.Ports().current, -1) << saved;
        ASSERT_EQ(prompter_.messages.size(), 1U) << saved;
        EXPECT_EQ(prompter_.messages[0].first, "Port can not be opened.");
        EXPECT_EQ(options_.commPort, saved);
    }
}

TEST_F(DeviceBarModelTest, ASavedNetworkPortJoinsTheListAndIsSelected) {
    // A saved network port needs no system device. It is appended to the list and selected, with
    // no message.
    options_.commPort = "rfc2217://bench-7:7000";
    StartUp();
    EXPECT_TRUE(prompter_.messages.empty());
    EXPECT_EQ(bar_.Ports().entries.back(), "rfc2217://bench-7:7000");
    EXPECT_EQ(bar_.Ports().CurrentText(), "rfc2217://bench-7:7000");
}

TEST_F(DeviceBarModelTest, ATypedNetworkPortIsPickedAndRemembered) {
    StartUp();
    const std::size_t listed = bar_.Ports().entries.size();
    EXPECT_TRUE(bar_.TypePort("tcp://[::1]:4001"));
    EXPECT_EQ(options_.commPort, "tcp://[::1]:4001");
    EXPECT_EQ(bar_.Ports().CurrentText(), "tcp://[::1]:4001");
    // Typed again, or a listed name typed: nothing is added twice.
    EXPECT_TRUE(bar_.TypePort("COM2"));
    // Only the first typed network port adds an entry. A listed name, or the same port typed
    // again, selects the entry already there.
    EXPECT_TRUE(bar_.TypePort("tcp://[::1]:4001"));
    EXPECT_EQ(bar_.Ports().entries.size(), listed + 1);
    EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(DeviceBarModelTest, AMistypedPortSaysWhyAndChangesNothing) {
    options_.commPort = "COM2";
    StartUp();
    const std::vector<std::string> listed = bar_.Ports().entries;
    // Each mistyped entry yields one message containing the given text. The saved port, the list
    // and the selection stay as they were.
    const struct {
        const char* typed;
        const char* says;
    } cases[] = {
        {"rfc2217://bench-7", "no port number"},
        {"tcp://bench-7:70000", "1 to 65535"},
        {"rfc2217://::1:7000", "no valid host name"},
        {"COM12", "Port can not be opened."},
    };
    for (const auto& c : cases) {
        prompter_.messages.clear();
        EXPECT_FALSE(bar_.TypePort(c.typed)) << c.typed;
        ASSERT_EQ(prompter_.messages.size(), 1U) << c.typed;
        EXPECT_NE(prompter_.messages[0].first.find(c.says), std::string::npos) << prompter_.messages[0].first;
        EXPECT_EQ(options_.commPort, "COM2");
        EXPECT_EQ(bar_.Ports().entries, listed);
        EXPECT_EQ(bar_.Ports().CurrentText(), "COM2");
    }
}

TEST_F(DeviceBarModelTest, PickingADeviceSavesIt) {
    options_.chipName = "PIC16F84";
    StartUp();
    // DeviceBeforePick keeps the device chosen before this pick. An unknown name given to
    // SelectDevice leaves the selection unchanged.
    bar_.PickDevice(bar_.Devices().IndexOf("24LC256"));
    EXPECT_EQ(options_.chipName, "24LC256");
    EXPECT_EQ(bar_.GetSelectedDevice(), "24LC256");
    EXPECT_EQ(bar_.DeviceBeforePick(), "PIC16F84");
    bar_.SelectDevice("NO-SUCH-CHIP");
    EXPECT_EQ(bar_.GetSelectedDevice(), "24LC256");
}

}  // namespace
}  // namespace korvane
