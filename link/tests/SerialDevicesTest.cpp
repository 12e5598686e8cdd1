/*
 * Tests the listing of serial devices under a given device folder: only USB adapter names and the
 * stable names under serial/by-id are listed, in sorted path order, and a missing folder gives an
 * empty list.
 */
#include "link/SerialDevices.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korvane {
namespace {

// ttyS0, tty1 and null are created but must not be listed. The expected order is the sorted full
// paths, so the by-id entry comes first.
TEST(SerialDevicesTest, ListsUsbAdaptersAndTheirStableNamesOnly) {
    testing::TempFolder dev;
    std::filesystem::create_directories(dev.Path() / "serial" / "by-id");
    for (const char* name : {"ttyUSB1", "ttyUSB0", "ttyACM0", "ttyS0", "tty1", "null", "serial/by-id/usb-FTDI-if00"})
        std::ofstream(dev.Path() / name).put('x');
    const auto root = dev.Path().string();
    EXPECT_EQ(ListSerialDevices(dev.Path()),
              (std::vector<std::string>{root + "/serial/by-id/usb-FTDI-if00", root + "/ttyACM0", root + "/ttyUSB0",
                                        root + "/ttyUSB1"}));
}

// A folder that does not exist yields an empty list, not an error.
TEST(SerialDevicesTest, NoFolderMeansNoDevices) {
    EXPECT_TRUE(ListSerialDevices("/nonexistent-korvane-dev").empty());
}

}  // namespace
}  // namespace korvane
