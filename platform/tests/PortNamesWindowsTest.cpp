#include "platform/PortNames.h"

#include <gtest/gtest.h>

namespace korvane::platform {
namespace {

TEST(PortNamesWindows, ComNamesNeedNoMapping) {
    for (const char* name : {"COM1", "COM3", "COM256", "com7", "rfc2217://127.0.0.1:7000"})
        EXPECT_EQ(DefaultPortDevice(name), name);
}

TEST(PortNamesWindows, DevicesAreComNamesAndDeviceNamespacePaths) {
    for (const char* name : {"COM1", "com12", "COM256", "\\\\.\\COM300"}) EXPECT_TRUE(IsDeviceName(name)) << name;
    // COM0, COM257 and a leading zero fall outside the accepted form, as do POSIX paths and other
    // device kinds such as LPT1.
    for (const char* name : {"COM0", "COM257", "COM01", "COM", "COMX", "/dev/ttyS0", "LPT1", ""})
        EXPECT_FALSE(IsDeviceName(name)) << name;
}

}  // namespace
}  // namespace korvane::platform
