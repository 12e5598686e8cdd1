/*
 * Runs POSIX-only checks on where the serial-number file and its lock may live. They cover a batch
 * named through a symbolic link and special files such as a FIFO or a device.
 */
#include "operations/SerialNumberBatch.h"

#include "operations/tests/SerialNumberFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace korvane {
namespace {

using testing::Batch;
using testing::Reload;

TEST(SerialNumberBatch, ALinkedFileKeepsItsLinkAndLocksWithItsTarget) {
    testing::TempFolder folder;
    std::string error;
    ASSERT_TRUE(SaveSerialNumberFile(folder / "real", Batch(10), error)) << error;
    // A relative link, resolved against the folder that holds it.
    std::filesystem::create_symlink("real", folder / "link");
    {
        CSerialNumberBatch batch(folder / "link", Reload(folder / "link"));
        const auto value = batch.Take(error);
        ASSERT_TRUE(batch.Used(*value, error)) << error;
    }
    // The save wrote through the link instead of replacing it with a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(Reload(folder / "real").next, 11u);

    CSerialNumberLock byLink, byTarget;
    ASSERT_TRUE(byLink.Acquire(folder / "link", error)) << error;
    // Both names lock the same target, so the second holder is refused.
    EXPECT_FALSE(byTarget.Acquire(folder / "real", error));
}

// A device or FIFO named as the batch is refused before any lock file is made beside it.
TEST(SerialNumberLock, OnlyARegularFileOrANewNameIsLocked) {
    testing::TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::string error;
    CSerialNumberLock lock;
    EXPECT_FALSE(lock.Acquire(folder / "fifo", error));
    EXPECT_EQ(error, (folder / "fifo").string() + " is a FIFO, not a regular file");
    EXPECT_FALSE(std::filesystem::exists(folder / "fifo.lock"));
    // A device is refused as well, and no lock file is made beside it in /dev.
    EXPECT_FALSE(lock.Acquire("/dev/full", error));
    EXPECT_FALSE(std::filesystem::exists("/dev/full.lock"));
    // A name that does not exist yet is accepted.
    EXPECT_TRUE(lock.Acquire(folder / "new", error)) << error;
}

TEST(SerialNumberFile, ACharacterDeviceIsRefusedUnread) {
    SerialNumberSetting setting = Batch(77);
    std::string error;
    EXPECT_FALSE(LoadSerialNumberFile("/dev/zero", setting, error));  // refused, not read without end
    EXPECT_EQ(error, "/dev/zero is a character device, not a regular file");
}

}  // namespace
}  // namespace korvane
