/*
 * Tests CProductionWrites, which stamps a serial number into the image before each write and
 * settles it when the worker's run ends. BeforeWrite takes a number from the batch and checks that
 * the transfers write it. It then stores the number in the image and logs it, or refuses and logs
 * why. OnWorkerNotify notes a port that never opened, and OnRunEnded counts a good or failed chip
 * and either confirms the number or keeps it for the next write. The fixture's batch is a two-byte
 * big-endian number at Data 0x10 starting at 0x1234.
 */
#include "operations/ProductionWrites.h"
#include "tests/support/Chips.h"

#include "link/CommandQueue.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

class ProductionWritesTest : public ::testing::Test {
protected:
    ProductionWritesTest() {
        image_.NewImage(testing::Chip("PIC16F84"));
        SerialNumberSetting setting;
        setting.place = SerialPlace{MemoryType::Data, 0x10, 2, SerialPlace::Order::Big, 1};
        setting.next = 0x1234;
        writes_.SetSerialNumbers(std::make_unique<CSerialNumberBatch>(folder_ / "serial", setting));
    }
    // A write of the whole Data memory, as the Destination Memory dialog would choose it.
    bool Write(std::vector<CImageCommands::Transfer> transfers = {{MemoryType::Data, {0, 64}}}) {
        // WriteQueued runs only after BeforeWrite accepted the image.
        if (!writes_.BeforeWrite(image_, transfers)) return false;
        writes_.WriteQueued();
        return true;
    }
    // Reads the number back big-endian: byte 0x10 is the high byte and 0x11 the low.
    std::uint32_t DataWord() const { return std::uint32_t{image_.Data().bytes[0x10]} << 8 | image_.Data().bytes[0x11]; }
    // Empty when nothing was logged, so tests compare without indexing an empty list.
    std::string LastLog() const { return log_.Lines().empty() ? "" : log_.Lines().back().text; }

    testing::TempFolder folder_;
    CMessageLog log_;
    CHexDoc image_;
    CProductionWrites writes_{log_};
};

TEST_F(ProductionWritesTest, AGoodWriteUsesTheNumberAndTheNextWriteGetsTheNextOne) {
    ASSERT_TRUE(Write());
    EXPECT_EQ(DataWord(), 0x1234u);
    // The log shows the number in decimal, then in hex padded to its two bytes: 4660 is 0x1234.
    EXPECT_EQ(LastLog(), "Serial number 4660 (0x1234)");
    writes_.OnRunEnded(kWorkerSucceeded);
    EXPECT_EQ(writes_.Counters().Good(), 1u);
    // A good run moves next on to 0x1235, and the batch saves it.
    EXPECT_EQ(writes_.SerialNumbers()->Saved().next, 0x1235u);
    ASSERT_TRUE(Write());
    EXPECT_EQ(DataWord(), 0x1235u);
}

TEST_F(ProductionWritesTest, AFailedWriteKeepsItsNumberForTheNextChip) {
    ASSERT_TRUE(Write());
    writes_.OnRunEnded(kWorkerFailed);
    EXPECT_EQ(writes_.Counters().Failed(), 1u);
    EXPECT_EQ(writes_.Counters().Good(), 0u);
    ASSERT_TRUE(Write());
    // The failed chip's number is handed out again.
    EXPECT_EQ(DataWord(), 0x1234u);
    // A run without a write (a connection check) counts nothing.
    writes_.OnRunEnded(kWorkerSucceeded);
    writes_.OnRunEnded(kWorkerSucceeded);
    EXPECT_EQ(writes_.Counters().Good(), 1u);
}

TEST_F(ProductionWritesTest, AWriteThatWouldMissTheNumberIsRefused) {
    const std::vector<std::uint8_t> before = image_.Data().bytes;
    EXPECT_FALSE(Write({{MemoryType::Data, {0, 0x11}}}));  // the number's second byte is left out
    EXPECT_EQ(image_.Data().bytes, before);
    EXPECT_NE(LastLog().find("Not written:"), std::string::npos) << LastLog();
    // Nothing was taken: the next good write still gets the first number.
    ASSERT_TRUE(Write());
    EXPECT_EQ(DataWord(), 0x1234u);
}

TEST_F(ProductionWritesTest, ARunWhosePortDidNotOpenCountsNoChipAndKeepsTheNumber) {
    ASSERT_TRUE(Write());
    // A port that never opened means no chip was reached, so the failed run that follows is not
    // counted.
    writes_.OnWorkerNotify({NTF_PORT_FAILED, 0, {}});
    writes_.OnRunEnded(kWorkerFailed);
    EXPECT_EQ(writes_.Counters().Failed(), 0u);
    EXPECT_EQ(writes_.Counters().Good(), 0u);
    // The next write reached its chip and failed there: that one counts, with the same number.
    ASSERT_TRUE(Write());
    EXPECT_EQ(DataWord(), 0x1234u);
    writes_.OnWorkerNotify({NTF_WRITE_FAILED, 0, {}});
    writes_.OnRunEnded(kWorkerFailed);
    EXPECT_EQ(writes_.Counters().Failed(), 1u);
}

TEST_F(ProductionWritesTest, ABatchThatCannotBeUsedRefusesEveryWriteUntilABatchIsSet) {
    // Once refused, every write is refused with this reason and the batch is dropped, until
    // SetSerialNumbers gives a new one.
    writes_.RefuseWrites("Serial.conf:2: next is a number");
    const std::vector<std::uint8_t> before = image_.Data().bytes;
    EXPECT_FALSE(Write());
    EXPECT_EQ(LastLog(), "Not written: Serial.conf:2: next is a number");
    EXPECT_EQ(image_.Data().bytes, before);
    EXPECT_EQ(writes_.SerialNumbers(), nullptr);

    SerialNumberSetting setting;
    setting.place = SerialPlace{MemoryType::Data, 0x10, 2, SerialPlace::Order::Big, 1};
    setting.next = 7;
    writes_.SetSerialNumbers(std::make_unique<CSerialNumberBatch>(folder_ / "fixed", setting));
    ASSERT_TRUE(Write());
    EXPECT_EQ(DataWord(), 7u);
}

}  // namespace
}  // namespace korvane
