/*
 * Tests the POSIX port-name rules. A COMn name maps to the serial device numbered n - 1, and only
 * absolute paths count as device names.
 */
#include "platform/PortNames.h"

#include <gtest/gtest.h>

namespace korvane::platform {
namespace {

TEST(PortNamesPosix, ComNamesAreSerialDevicesOthersStay) {
    // Only capital "COM" followed by a number from 1 upward is mapped, so COM10 becomes ttyS9 and
    // COM256 becomes ttyS255. COM0, lower case, a sign or a trailing letter leave the name
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},  {"COM10", "/dev/ttyS9"}, {"COM256", "/dev/ttyS255"},
        {"COM0", "COM0"},        {"COM", "COM"},          {"COM1a", "COM1a"},
        {"com1", "com1"},        {"COM-1", "COM-1"},      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
    };
    for (const auto& [name, device] : cases) EXPECT_EQ(DefaultPortDevice(name), device) << name;
}

TEST(PortNamesPosix, OnlyAbsolutePathsAreDevices) {
    EXPECT_TRUE(IsDeviceName("/dev/ttyUSB0"));
    EXPECT_TRUE(IsDeviceName("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"));
    // A relative path, a Windows device-namespace path and an empty name are not devices here.
    for (const char* name : {"COM3", "ttyUSB0", "dev/ttyS0", "", "\\\\.\\COM3"}) EXPECT_FALSE(IsDeviceName(name)) << name;
}

}  // namespace
}  // namespace korvane::platform
