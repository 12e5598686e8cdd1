/*
 * Checks two Windows cases for the serial-number file. The loader must refuse the NUL device with
 * a clear message. A lock on a file whose name goes beyond ASCII must keep out a second holder
 * until it is released, and the saved batch must come through unchanged.
 */
#include "operations/SerialNumberBatch.h"

#include "operations/tests/SerialNumberFixture.h"
#include "platform/FilePath.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::Batch;
using testing::Reload;

TEST(SerialNumberFile, TheNullDeviceIsRefusedUnread) {
    SerialNumberSetting setting = Batch(77);
    std::string error;
    // NUL must fail the load, and the error must name it as a character device rather than a
    // regular file.
    EXPECT_FALSE(LoadSerialNumberFile("NUL", setting, error));
    EXPECT_EQ(error, "NUL is a character device, not a regular file");
}

// LockFileEx holds the lock against every other open of the file, this program's among them.
TEST(SerialNumberLock, ABatchBeyondAsciiLocksAndSaves) {
    testing::TempFolder folder;
    // The é puts a character beyond ASCII into both the file name and the .lock name made from it.
    const std::filesystem::path file = folder.Path() / L"s\u00e9rie";
    std::string error;
    ASSERT_TRUE(SaveSerialNumberFile(file, Batch(10), error)) << error;
    CSerialNumberLock first, second;
    ASSERT_TRUE(first.Acquire(file, error)) << error;
    EXPECT_FALSE(second.Acquire(file, error));
    // The message names the file in UTF-8, so the expected text is built with the same conversion.
    EXPECT_EQ(error, platform::Utf8Of(file) + ": the serial numbers are in use by another program");
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / L"s\u00e9rie.lock"));
    first.Release();
    EXPECT_TRUE(second.Acquire(file, error)) << error;
    // After lock, refusal, release and relock, the batch saved with 10 still reloads with 10 as
    // its next number.
    EXPECT_EQ(Reload(file).next, 10u);
}

}  // namespace
}  // namespace korvane
