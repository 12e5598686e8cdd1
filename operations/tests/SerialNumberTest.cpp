/*
 * Tests the serial-number pieces in two layers. The SerialPlace functions parse and format a place
 * text, turn a value into bytes, write it into an image, and check it against the device and the
 * written ranges. CSerialNumberBatch hands numbers out with Take, confirms them with Used, which
 * saves the file, and takes failed ones back with GiveBack. Numbers still out are saved as free,
 * so a crash loses none. The file functions round-trip a setting and refuse malformed text, and
 * CSerialNumberLock admits one holder of a batch at a time.
 */
#include "operations/SerialNumber.h"
#include "operations/SerialNumberBatch.h"
#include "tests/support/Chips.h"

#include "operations/tests/SerialNumberFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace korvane {
namespace {

using Order = SerialPlace::Order;
using testing::Batch;
using testing::Reload;

// expected is nullopt when the text must be refused.
struct PlaceCase {
    const char* text;
    std::optional<SerialPlace> expected;
};

TEST(SerialPlace, ParsesEveryFormAndRefusesBadOnes) {
    // The form is memory:address:size, then optionally le or be and a step. A fourth field that is
    // a number is taken as the step. Memory names ignore case and addresses may be hex.
    const PlaceCase cases[] = {
        {"data:0x10:2", SerialPlace{MemoryType::Data, 0x10, 2, Order::Little, 1}},
        {"CODE:1023:4:be", SerialPlace{MemoryType::Code, 1023, 4, Order::Big, 1}},
        {"special:0:1:le:5", SerialPlace{MemoryType::Special, 0, 1, Order::Little, 5}},
        {"data:0:3:7", SerialPlace{MemoryType::Data, 0, 3, Order::Little, 7}},
        {"data:0:0", std::nullopt},         // no bytes
        {"data:0:5", std::nullopt},         // more than 32 bits
        {"data:0:2:le:0", std::nullopt},    // a step of 0 would give every chip the same number
        {"eeprom:0:2", std::nullopt},
        {"data:0x:2", std::nullopt},
        {"data:0:2:xx", std::nullopt},
        {"data:0:2:be:1:9", std::nullopt},
        {"data:0", std::nullopt},
    };
    for (const PlaceCase& c : cases) {
        std::string error;
        const auto place = ParseSerialPlace(c.text, error);
        EXPECT_EQ(place, c.expected) << c.text;
        // An error text is set exactly when parsing fails.
        EXPECT_EQ(error.empty(), c.expected.has_value()) << c.text << ": " << error;
        if (place) {
            // The text form reads back to the same place.
            EXPECT_EQ(ParseSerialPlace(FormatSerialPlace(*place), error), place) << c.text;
        }
    }
}

TEST(SerialPlace, BytesFollowTheOrderAndSize) {
    const SerialPlace little{MemoryType::Data, 0, 3, Order::Little, 1};
    const SerialPlace big{MemoryType::Data, 0, 3, Order::Big, 1};
    // Little-endian puts the lowest byte first and big-endian the highest.
    EXPECT_EQ(little.Bytes(0x123456), (std::vector<std::uint8_t>{0x56, 0x34, 0x12}));
    EXPECT_EQ(big.Bytes(0x123456), (std::vector<std::uint8_t>{0x12, 0x34, 0x56}));
    EXPECT_EQ(little.MaxValue(), 0xFFFFFFu);
    // A four-byte place reaches the full 32-bit range.
    EXPECT_EQ((SerialPlace{MemoryType::Data, 0, 4, Order::Big, 1}.MaxValue()), 0xFFFFFFFFu);
}

TEST(SerialPlace, AppliesAtTheWordOrByteAddressAndMarksTheCells) {
    CHexDoc image;
    image.NewImage(testing::Chip("PIC16F84"));
    // Every Code cell starts marked empty, so only the cells written next can turn defined.
    for (CellMark& mark : image.Code().marks) mark = CellMark::MarkEmpty;

    // Word 0x3FF of the Code memory is bytes 0x7FE (high) and 0x7FF (low).
    const SerialPlace code{MemoryType::Code, 0x3FF, 2, Order::Big, 1};
    ASSERT_TRUE(ApplySerialNumber(image, code, 0x1234));
    EXPECT_EQ(image.Code().bytes[0x7FE], 0x12);
    EXPECT_EQ(image.Code().bytes[0x7FF], 0x34);
    EXPECT_EQ(image.Code().marks[0x7FE], CellMark::MarkDefined);
    // A cell next to the two written keeps its mark.
    EXPECT_EQ(image.Code().marks[0x7FD], CellMark::MarkEmpty);

    const SerialPlace data{MemoryType::Data, 0x3E, 2, Order::Little, 1};
    // Data addresses are in bytes, so 0x3E and 0x3F are the last two of the 64.
    ASSERT_TRUE(ApplySerialNumber(image, data, 0xBEEF));
    EXPECT_EQ(image.Data().bytes[0x3E], 0xEF);
    EXPECT_EQ(image.Data().bytes[0x3F], 0xBE);

    // One byte past the end of the 64-byte Data memory: nothing is written.
    const std::vector<std::uint8_t> before = image.Data().bytes;
    EXPECT_FALSE(ApplySerialNumber(image, {MemoryType::Data, 0x3F, 2, Order::Little, 1}, 1));
    EXPECT_EQ(image.Data().bytes, before);
    // CheckSerialPlace returns an empty string when the place fits the named device and an error
    // text otherwise.
    EXPECT_FALSE(CheckSerialPlace({MemoryType::Data, 0x3F, 2, Order::Little, 1}, "PIC16F84").empty());
    EXPECT_TRUE(CheckSerialPlace(data, "PIC16F84").empty());
    EXPECT_FALSE(CheckSerialPlace(data, "PIC16C54").empty());  // it has no Data memory
}

TEST(SerialPlace, MustLieInsideWhatIsWritten) {
    const SerialPlace code{MemoryType::Code, 0x10, 2, Order::Big, 1};  // bytes 0x20, 0x21
    // The range from 0 over 0x22 bytes ends after byte 0x21, so the whole number is written.
    EXPECT_TRUE(CheckSerialWritten(code, {{MemoryType::Code, 0, 0x22}}).empty());
    EXPECT_FALSE(CheckSerialWritten(code, {{MemoryType::Code, 0, 0x21}}).empty());  // its last byte is left out
    // A written range in another memory does not count.
    EXPECT_FALSE(CheckSerialWritten(code, {{MemoryType::Data, 0, 0x40}}).empty());
}

TEST(SerialPlace, LogTextShowsTheNumberInHexOfItsSize) {
    // The hex part has two digits per byte: 1000 is 0x3E8, padded to four digits for a two-byte
    // place.
    EXPECT_EQ(FormatSerialNumber({MemoryType::Data, 0, 2, Order::Little, 1}, 1000), "1000 (0x03E8)");
    EXPECT_EQ(FormatSerialNumber({MemoryType::Data, 0, 1, Order::Little, 1}, 7), "7 (0x07)");
}

// ---- the batch and its file ----

TEST(SerialNumberBatch, AFailedChipHandsItsNumberToTheNextOne) {
    testing::TempFolder folder;
    CSerialNumberBatch batch(folder / "batch", Batch(1000));
    std::string error;
    // Take hands out next but does not confirm it.
    EXPECT_EQ(batch.Take(error), 1000u);
    // GiveBack returns the number, so the next Take gives it again instead of moving on.
    batch.GiveBack(1000);
    EXPECT_EQ(batch.Take(error), 1000u);
    ASSERT_TRUE(batch.Used(1000, error)) << error;
    EXPECT_EQ(batch.Take(error), 1001u);
    // Used saved the advanced next to the file.
    EXPECT_EQ(Reload(folder / "batch").next, 1001u);
}

// The window reads the same file: numbered writes from the command line change its numbers
// (and its place to the one they used), never whether the window numbers its writes.
TEST(SerialNumberBatch, TheFileKeepsItsEnabledLineOrItsLackOfOne) {
    struct Case {
        const char* given;
        const char* saved;  // the file's lines after one good chip, comments left out
    };
    // After one good chip, the saved lines come in the order enabled, place, next, with the place
    // in full form. next moves by the place's step: 5 plus 3 gives 8 in the last case.
    const Case cases[] = {
        {"place=data:0:2\nnext=5\n", "place=data:0x0:2:le:1\nnext=6\n"},
        {"enabled=0\nplace=data:0:2\nnext=5\n", "enabled=0\nplace=data:0x0:2:le:1\nnext=6\n"},
        {"next=5\nenabled=1\nplace=data:0x10:2:be:3\n", "enabled=1\nplace=data:0x10:2:be:3\nnext=8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        testing::TempFolder folder;
        const std::filesystem::path file = folder.Write("batch", c.given);
        CSerialNumberBatch batch(file, Reload(file));
        std::string error;
        const std::optional<std::uint32_t> number = batch.Take(error);
        ASSERT_EQ(number, 5u) << error;
        ASSERT_TRUE(batch.Used(*number, error)) << error;
        std::string lines;
        std::istringstream saved(testing::TempFolder::Read(file));
        for (std::string line; std::getline(saved, line);)
            if (!line.starts_with('#')) lines += line + '\n';
        EXPECT_EQ(lines, c.saved);
        EXPECT_EQ(Reload(file).enabled, std::string_view(c.given).find("enabled=1") != std::string_view::npos);
    }
}

TEST(SerialNumberBatch, ParallelBoardsNeverShareANumberAndFailuresLeaveNoGap) {
    testing::TempFolder folder;
    const auto file = folder / "batch";
    {
        CSerialNumberBatch batch(file, Batch(1000, 10));
        std::string error;
        // With step 10 the two takes give 1000 and 1010.
        const auto a = batch.Take(error), b = batch.Take(error);
        ASSERT_EQ(a, 1000u);
        ASSERT_EQ(b, 1010u);
        ASSERT_TRUE(batch.Used(*b, error));  // B ends first, A is still writing
        // Killed now, A's number must come back: it is saved as free.
        SerialNumberSetting saved = Reload(file);
        EXPECT_EQ(saved.next, 1020u);
        // next has moved past both numbers, and the one still out is saved as free.
        EXPECT_EQ(saved.free, (std::set<std::uint32_t>{1000}));
        batch.GiveBack(*a);  // A failed
    }
    // The next run gives the hole first, then goes on.
    CSerialNumberBatch again(file, Reload(file));
    std::string error;
    // Free numbers are given before next.
    EXPECT_EQ(again.Take(error), 1000u);
    EXPECT_EQ(again.Take(error), 1020u);
    ASSERT_TRUE(again.Used(1000, error));
    ASSERT_TRUE(again.Used(1020, error));
    EXPECT_EQ(Reload(file).next, 1030u);
    // With both numbers confirmed, nothing is left free.
    EXPECT_TRUE(Reload(file).free.empty());
}

TEST(SerialNumberBatch, ThreadsTakingAtOnceGetDistinctNumbers) {
    testing::TempFolder folder;
    // Four-byte numbers from 0, so the 40 takes never run out.
    CSerialNumberBatch batch(folder / "batch", Batch(0, 1, 4));
    std::vector<std::uint32_t> got[4];
    std::vector<std::thread> threads;
    for (auto& mine : got)
        threads.emplace_back([&batch, &mine] {
            std::string error;
            for (int i = 0; i < 10; ++i) {
                // Four threads call Take and Used on one batch at once.
                const auto value = batch.Take(error);
                mine.push_back(*value);
                EXPECT_TRUE(batch.Used(*value, error)) << error;
            }
        });
    for (auto& thread : threads) thread.join();
    std::set<std::uint32_t> all;
    for (const auto& mine : got) all.insert(mine.begin(), mine.end());
    // 40 distinct values from 0 with step 1 leave no gap, so the largest is 39.
    EXPECT_EQ(all.size(), 40u);
    EXPECT_EQ(*all.rbegin(), 39u);
    EXPECT_EQ(Reload(folder / "batch").next, 40u);
}

TEST(SerialNumberBatch, StopsWhenTheNumbersNoLongerFit) {
    testing::TempFolder folder;
    // One-byte numbers, so 0xFF is the largest that fits.
    CSerialNumberBatch batch(folder / "batch", Batch(0xFE, 1, 1));
    std::string error;
    EXPECT_EQ(batch.Take(error), 0xFEu);
    EXPECT_EQ(batch.Take(error), 0xFFu);
    // The third take would need 0x100, so it is refused with an error.
    EXPECT_FALSE(batch.Take(error));
    EXPECT_NE(error.find("no serial number left"), std::string::npos) << error;
}

TEST(SerialNumberBatch, TheLastFourByteNumberIsGivenOnceAcrossRuns) {
    testing::TempFolder folder;
    const auto file = folder / "batch";
    {
        CSerialNumberBatch batch(file, Batch(0xFFFFFFFFu, 1, 4));
        std::string error;
        const auto last = batch.Take(error);
        ASSERT_EQ(last, 0xFFFFFFFFu);
        ASSERT_TRUE(batch.Used(*last, error)) << error;
    }
    // After the largest value the file marks the batch used up, so a batch built from it refuses
    // too.
    CSerialNumberBatch again(file, Reload(file));
    std::string error;
    EXPECT_FALSE(again.Take(error));
    EXPECT_NE(error.find("no serial number left"), std::string::npos) << error;
}

TEST(SerialNumberBatch, AFileThatCannotBeSavedStopsTheBatch) {
    testing::TempFolder folder;
    // The folder does not exist, so saving the file fails.
    CSerialNumberBatch batch(folder / "missing-folder" / "batch", Batch(5));
    std::string error;
    const auto value = batch.Take(error);
    EXPECT_FALSE(batch.Used(*value, error));
    // Handing out 6 now would give it again after a restart, which still reads 5.
    EXPECT_FALSE(batch.Take(error));
    EXPECT_NE(error.find("serial numbers stopped"), std::string::npos) << error;
}

TEST(SerialNumberLock, OneHolderAtATime) {
    testing::TempFolder folder;
    std::string error;
    {
        CSerialNumberLock first, second;
        ASSERT_TRUE(first.Acquire(folder / "batch", error)) << error;
        // While first holds the batch, second is refused with an in-use error.
        EXPECT_FALSE(second.Acquire(folder / "batch", error));
        EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
    }
    CSerialNumberLock later;
    EXPECT_TRUE(later.Acquire(folder / "batch", error)) << error;  // released with its holder
}

TEST(SerialNumberFile, RoundTripsAndRefusesWhatItCannotTrust) {
    testing::TempFolder folder;
    SerialNumberSetting setting = Batch(77, 2);
    setting.enabled = true;
    setting.free = {3, 9};
    std::string error;
    ASSERT_TRUE(SaveSerialNumberFile(folder / "batch", setting, error)) << error;
    // The reloaded setting compares equal, enabled and free included.
    EXPECT_EQ(Reload(folder / "batch"), setting);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);  // no leftovers
    setting.next = kSerialNumbersUsedUp;  // a used-up batch stays used up
    ASSERT_TRUE(SaveSerialNumberFile(folder / "batch", setting, error)) << error;
    EXPECT_EQ(Reload(folder / "batch"), setting);

    // Each bad text must fail with an error naming its reason, and some reasons carry the line
    // number. 4294967297 is above the 32-bit range.
    const std::pair<const char*, const char*> bad[] = {
        {"place=data:0:2\n", "no next"},
        {"next=12x\n", "next is a number"},
        {"next=4294967297\n", "next is a number"},
        {"next=5\nfree=7\n", "not below next"},
        {"next=5\nnxt=6\n", "unknown key"},
        {"next=5\nplace=data:0:9\n", "size"},
        {"next=5\nnext=9\n", ":2: next is given twice"},
        {"next=5\nplace=data:0:1\nplace=code:0:1\n", "place is given twice"},
    };
    for (const auto& [text, why] : bad) {
        folder.Write("bad", text);
        SerialNumberSetting kept = setting;
        EXPECT_FALSE(LoadSerialNumberFile(folder / "bad", kept, error)) << text;
        EXPECT_NE(error.find(why), std::string::npos) << text << ": " << error;
        // A failed load leaves the setting untouched.
        EXPECT_EQ(kept, setting);
    }
    // A missing file fails as well.
    EXPECT_FALSE(LoadSerialNumberFile(folder / "absent", setting, error));
    // The comment characters alone fill the size limit, so with the next line added the file is
    // past it.
    folder.Write("huge", "next=5\n" + std::string(kMaxSerialNumberFileSize, '#'));
    EXPECT_FALSE(LoadSerialNumberFile(folder / "huge", setting, error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    // Leading and trailing spaces, spaces around the equals sign, a CR before the newline and a
    // hex value are all accepted: 0x10 reads as 16.
    folder.Write("hand", "# by hand\n next = 0x10 \r\n");
    EXPECT_EQ(Reload(folder / "hand").next, 16u);
}

}  // namespace
}  // namespace korvane
