/*
 * Tests the platform helpers. ReadRegularFile must return a file's exact bytes, and must set ok to
 * false with a non-empty error for a folder, a missing path or a file over the given size limit.
 * LocalTime fills a std::tm from a time value, and UserStateFolder must give an absolute path.
 */
#include "platform/System.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace korvane::platform {
namespace {

using testing::TempFolder;

TEST(ReadRegularFile, ReadsAWholeFileAndRefusesWhatIsNotOne) {
    const TempFolder folder;
    // The length 8 is passed so the embedded NUL and the byte after it are kept; built from the
    // literal alone, the string would end at the NUL. The CR LF and the 0xff byte show that
    // reading translates nothing.
    const std::string bytes("line\r\n\0\xff", 8);
    const FileContent read = ReadRegularFile(folder.Write("note.info", bytes), 100);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.content, bytes);

    std::filesystem::create_directory(folder / "x.info");
    const FileContent directory = ReadRegularFile(folder / "x.info", 100);
    EXPECT_FALSE(directory.ok);
    EXPECT_FALSE(directory.error.empty());

    const FileContent missing = ReadRegularFile(folder / "gone.info", 100);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());

    // 101 bytes against a limit of 100: a single byte over the limit is refused, and the error
    // text names the limit.
    const FileContent large = ReadRegularFile(folder.Write("large.hex", std::string(101, 'x')), 100);
    EXPECT_FALSE(large.ok);
    EXPECT_EQ(large.error, "it is larger than 100 bytes");
}

TEST(LocalTime, GivesTheCalendarOfATime) {
    std::tm local{};
    ASSERT_TRUE(LocalTime(1797163200, local));  // 2026-12-13 12:00 UTC: the 12th to the 14th somewhere
    // tm_year counts years from 1900 and tm_mon counts months from 0, so 11 is the twelfth month;
    // the day is given as a range because the zone is the machine's.
    EXPECT_EQ(local.tm_year, 126);
    EXPECT_EQ(local.tm_mon, 11);
    EXPECT_GE(local.tm_mday, 12);
    EXPECT_LE(local.tm_mday, 14);
}

TEST(UserStateFolder, IsAnAbsoluteFolder) { EXPECT_TRUE(UserStateFolder().is_absolute()) << UserStateFolder(); }

}  // namespace
}  // namespace korvane::platform
