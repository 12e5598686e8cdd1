#include "link/ComPort.h"
#include "link/ComPortText.h"
#include "link/ComPortWindows.h"
#include "link/SerialDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <windows.h>

namespace korvane {
namespace {

struct ParseCase {
    const char* text;
    std::uint32_t status;
    std::uint32_t port;
    const char* devicePath;
};

// COM1..COM8 keep their number as the settings string gives it; every other Windows name of
// a port is opened as it is, so COM12 is not COM1 and \\.\COM200 reaches past COM9.
TEST(ComPortWindows, SettingsTextTakesTheWindowsNamesOfPorts) {
    const ParseCase cases[] = {
        {"COM3: baud=19200 parity=N data=8 stop=1", PORT_OK, 2, ""},
        {"COM12: baud=19200 parity=N data=8 stop=1", PORT_OK, 0, "COM12"},
        {"com256: data=7", PORT_OK, 0, "com256"},
        {"\\\\.\\COM200: baud=9600", PORT_OK, 0, "\\\\.\\COM200"},
        {"COM257: baud=19200", PORT_BAD_PORT, 0, ""},
        {"COM0: baud=19200", PORT_BAD_PORT, 0, ""},
        {"COM12: parity=x", PORT_BAD_PARITY, 0, "COM12"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedPortSettings parsed;
        EXPECT_EQ(ParsePortSettings(c.text, parsed), c.status);
        if (c.status == PORT_BAD_PORT) continue;
        EXPECT_EQ(parsed.devicePath, c.devicePath);
        EXPECT_EQ(parsed.settings.port, c.port);
    }
}

TEST(ComPortWindows, AMissingPortIsNamedWithThePortsThatExist) {
    CComPort port;
    EXPECT_EQ(port.Configure("COM250: baud=19200 parity=N data=8 stop=1"), PORT_OK);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Open(), PORT_CREATE_FAILED);
    EXPECT_EQ(port.LastOsError().rfind("there is no serial port COM250", 0), 0U) << port.LastOsError();
    EXPECT_EQ(port.Write(reinterpret_cast<const std::uint8_t*>("x"), 1), PORT_NOT_OPEN);
    EXPECT_EQ(port.Read(nullptr, 1), PORT_NOT_OPEN);
}

// A device without modem lines refuses the line calls; an unplugged USB adapter fails them with
// ERROR_GEN_FAILURE, and that is a port that no longer works, not one without lines.
TEST(ComPortWindows, OnlyADeviceWithoutModemLinesIsForgivenAFailedLineCall) {
    const std::pair<DWORD, bool> cases[] = {
        {ERROR_INVALID_PARAMETER, true}, {ERROR_NOT_SUPPORTED, true},  {ERROR_INVALID_FUNCTION, true},
        {ERROR_GEN_FAILURE, false},      {ERROR_ACCESS_DENIED, false}, {ERROR_OPERATION_ABORTED, false},
        {ERROR_BAD_COMMAND, false},
    };
    for (const auto& [error, forgiven] : cases) EXPECT_EQ(LacksModemLines(error), forgiven) << error;
}

TEST(ComPortWindows, ThePortListHoldsComNamesInNumberOrder) {
    const std::vector<std::string> ports = ListSerialDevices();
    for (const std::string& name : ports) EXPECT_EQ(name.rfind("COM", 0), 0U) << name;
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(3)) < std::stoi(b.substr(3));
    }));
}

}  // namespace
}  // namespace korvane
