/*
 * Tests CImageCommands, which turns the document's memories and the chooser's ranges into COMMAND
 * records on the board queue. A fake queue keeps each record so its memory type, byte offsets,
 * buffer and flags can be checked, a fake chooser returns a set choice or cancels, and a null sink
 * drops notifications. It also checks ImageOverflowText, which refuses an image whose memories are
 * longer than the chosen device's.
 */
#include "operations/ImageCommands.h"
#include "tests/support/Chips.h"

#include "FakeBoardQueue.h"
#include "tests/support/FakePrompter.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Drops every notification; these tests look only at the queue and the prompter.
class NullSink final : public NotificationSink {
public:
    void Post(Notification) override {}
};

// Answers with a fixed choice, or cancels; remembers what it was asked.
class FakeChooser final : public MemoryChooser {
public:
    std::optional<MemoryChoice> ChooseMemories(const MemoryRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    // Left empty, the chooser answers as if cancelled.
    std::optional<MemoryChoice> answer;
    std::vector<MemoryRequest> requests;
};

class ImageCommandsTest : public ::testing::Test {
protected:
    // Sets the saved chip name and lays the document out for the same device.
    void Select(const char* device) {
        options_.chipName = device;
        doc_.NewImage(testing::Chip(device));
    }
    const COMMAND& Record(std::size_t i) const { return *queue_.records.at(i); }

    testing::FakeBoardQueue queue_;
    // Starts at 1 so a test can see queuing reset it to 0.
    CancelFlag cancel_{1};
    NullSink frame_;
    FakePrompter prompter_;
    COptions options_;
    // Members are built in declaration order, so everything context_ refers to comes before it,
    // and doc_, context_ and chooser_ come before commands_.
    BoardContext context_{queue_, cancel_, frame_, prompter_, options_};
    FakeChooser chooser_;
    CHexDoc doc_;
    CImageCommands commands_{doc_, context_, chooser_};
};

TEST_F(ImageCommandsTest, WholeImageWriteQueuesEveryMemoryEvenOneTheDeviceLacks) {
    Select("PIC16C54");  // 1032 Code bytes, no Data, 2 Special bytes
    // false: the whole image, without asking the chooser.
    commands_.WriteToDevice(false);
    ASSERT_EQ(queue_.records.size(), 3U);
    struct Expected { std::uint8_t type; std::uint32_t length; std::uint8_t* buffer; };
    // Type 2 carries the Code bytes, 1 the Data and 4 the Special; the Data memory the device
    // lacks still gets a record, of length 0 with no buffer.
    const Expected expected[] = {{2, 1032, doc_.Code().bytes.data()}, {1, 0, nullptr}, {4, 2, doc_.Special().bytes.data()}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const COMMAND& cmd = Record(i);
        EXPECT_EQ(cmd.code, CMD_WRITE);
        EXPECT_EQ(cmd.memoryType, expected[i].type);
        EXPECT_EQ(cmd.length, expected[i].length);
        EXPECT_EQ(cmd.start, 0U);
        EXPECT_EQ(cmd.address, 0U);
        EXPECT_EQ(cmd.buffer, expected[i].buffer);
        EXPECT_EQ(cmd.programmingMode, 1);
        EXPECT_EQ(cmd.hwnd, &frame_);
        EXPECT_EQ(cmd.cancel, &cancel_);
    }
    // Only the Code record is checked for the document's marks array.
    EXPECT_EQ(Record(0).marks, doc_.Code().marks.data());
    EXPECT_EQ(cancel_.load(), 0U);  // queuing clears the cancel flag
    EXPECT_TRUE(chooser_.requests.empty());
}

TEST_F(ImageCommandsTest, ChosenRangesBecomeByteOffsets) {
    Select("PIC16F84");
    MemoryChoice choice;
    // Code ranges count words of two bytes: words 0..3 start at byte 0 and span 8 bytes, while the
    // Data range 5..9 counts inclusive bytes, 5 of them.
    choice.code = {true, 0, 3};   // words 0..3: bytes 0..7
    choice.data = {true, 5, 9};   // bytes 5..9
    chooser_.answer = choice;
    commands_.WriteToDevice(true);
    ASSERT_EQ(queue_.records.size(), 2U);
    EXPECT_EQ(Record(0).memoryType, 2);
    EXPECT_EQ(Record(0).start, 0U);
    EXPECT_EQ(Record(0).length, 8U);
    EXPECT_EQ(Record(1).memoryType, 1);
    EXPECT_EQ(Record(1).start, 5U);
    EXPECT_EQ(Record(1).length, 5U);
    ASSERT_EQ(chooser_.requests.size(), 1U);
    EXPECT_EQ(chooser_.requests[0].device, "PIC16F84");
}

TEST_F(ImageCommandsTest, CancelledChoiceQueuesNothing) {
    Select("PIC16F84");
    // No answer is set, so each of the three calls meets a cancelled chooser.
    commands_.WriteToDevice(true);
    int verifies = 0;
    commands_.VerifyDevice(true, [&] { ++verifies; });
    EXPECT_FALSE(commands_.ReadFromDevice());
    EXPECT_TRUE(queue_.records.empty());
    EXPECT_EQ(verifies, 0);
}

TEST_F(ImageCommandsTest, VerifyCountsEachRecordBeforeQueuingIt) {
    Select("PIC16F84");
    std::vector<std::size_t> queuedWhenCounted;
    // The callback records the queue size at each call; 0, 1, 2 shows each count comes just before
    // its record is added.
    commands_.VerifyDevice(false, [&] { queuedWhenCounted.push_back(queue_.records.size()); });
    EXPECT_EQ(queuedWhenCounted, (std::vector<std::size_t>{0, 1, 2}));
    ASSERT_EQ(queue_.records.size(), 3U);
    EXPECT_EQ(Record(2).code, CMD_VERIFY);
    // The third record is Special, with all 16 Special bytes of the PIC16F84.
    EXPECT_EQ(Record(2).length, 16U);
}

TEST_F(ImageCommandsTest, ReadPutsTheFirstByteInAddress) {
    Select("PIC16F84");
    MemoryChoice choice;
    // Words 0x80..0x9F are 32 words: address 0x80 * 2 = 0x100 and length 32 * 2 = 0x40, while
    // start stays 0.
    choice.code = {true, 0x80, 0x9F};
    // Special word 7 lands at byte 14, 2 bytes long, read straight into the Special buffer.
    choice.special = {true, 7, 7};
    chooser_.answer = choice;
    EXPECT_TRUE(commands_.ReadFromDevice());
    ASSERT_EQ(queue_.records.size(), 2U);
    EXPECT_EQ(Record(0).code, CMD_READ);
    EXPECT_EQ(Record(0).address, 0x100U);
    EXPECT_EQ(Record(0).length, 0x40U);
    EXPECT_EQ(Record(0).start, 0U);
    EXPECT_EQ(Record(1).address, 14U);
    EXPECT_EQ(Record(1).length, 2U);
    EXPECT_EQ(Record(1).buffer, doc_.Special().bytes.data());
}

// What the worker reads into the buffers makes the image modified once the run is over; a
// read that was never queued leaves every later change to the other commands.
TEST_F(ImageCommandsTest, AQueuedReadTellsTheImageToLookForWhatItChanged) {
    Select("PIC16F84");
    EXPECT_FALSE(commands_.ReadFromDevice());  // cancelled
    // An answer with nothing chosen returns true but queues no read, so the Code change below is
    // not reported by EndDeviceRead.
    chooser_.answer = MemoryChoice{};           // OK with nothing chosen
    EXPECT_TRUE(commands_.ReadFromDevice());
    doc_.Code().bytes[0] = 0x12;
    EXPECT_FALSE(doc_.EndDeviceRead());

    // Changes the held answer in place: the next read takes Data bytes 0..63.
    chooser_.answer->data = {true, 0, 63};
    EXPECT_TRUE(commands_.ReadFromDevice());
    // Stands for a byte the worker read into the Data buffer.
    doc_.Data().bytes[3] = 0x12;  // the worker
    EXPECT_TRUE(doc_.EndDeviceRead());
    EXPECT_TRUE(doc_.IsModified());
}

TEST_F(ImageCommandsTest, FirmwareRecordsCoverCodeWordsLessOne) {
    Select("PIC16F877");
    commands_.BoardChecksum();
    commands_.UpgradeBoard();
    ASSERT_EQ(queue_.records.size(), 2U);
    EXPECT_EQ(Record(0).code, CMD_FIRMWARE_CHECKSUM);
    // The PIC16F877's 16384 Code bytes are 8192 words; one less gives 8191.
    EXPECT_EQ(Record(0).length, 8191U);
    EXPECT_EQ(Record(1).code, CMD_UPGRADE);
    EXPECT_EQ(Record(1).memoryType, 2);
}

TEST_F(ImageCommandsTest, RangesNeverReachPastTheImagesMemories) {
    options_.chipName = "PIC16F84";  // 2048 Code, 64 Data, 16 Special bytes
    // No NewImage first: the image is binary, with only a 10-byte Data memory.
    doc_.SetBinaryImage(std::vector<std::uint8_t>(10, 0xAB));
    commands_.WriteToDevice(false);
    // A binary image has no Code or Special memory: only its Data is sent.
    ASSERT_EQ(queue_.records.size(), 1U);
    EXPECT_EQ(Record(0).memoryType, 1);
    EXPECT_EQ(Record(0).length, 10U);
    EXPECT_EQ(Record(0).buffer, doc_.Data().bytes.data());

    MemoryChoice choice;
    // Bytes 4..63 are cut at the image's 10 bytes, giving address 4 and length 10 - 4 = 6.
    choice.data = {true, 4, 63};
    chooser_.answer = choice;
    EXPECT_TRUE(commands_.ReadFromDevice());
    EXPECT_EQ(Record(1).address, 4U);
    EXPECT_EQ(Record(1).length, 6U);
}

// Their records would report "Write completed successfuly" for memories nothing was sent to.
TEST_F(ImageCommandsTest, ChosenMemoriesTheImageLacksAreNotQueued) {
    options_.chipName = "PIC16F84";
    doc_.SetBinaryImage(std::vector<std::uint8_t>(10, 0xAB));
    MemoryChoice choice;
    choice.code = {true, 0, 1023};
    choice.data = {true, 0, 63};
    choice.special = {true, 0, 7};
    chooser_.answer = choice;
    int verifies = 0;
    // Code and Special are chosen but absent from the image, so only the Data record is queued and
    // counted, and no message is shown.
    commands_.VerifyDevice(true, [&] { ++verifies; });
    ASSERT_EQ(queue_.records.size(), 1U);
    EXPECT_EQ(Record(0).memoryType, 1);
    EXPECT_EQ(verifies, 1);
    EXPECT_TRUE(prompter_.messages.empty());

    choice.data.chosen = false;
    chooser_.answer = choice;
    // With only absent memories chosen, nothing more is queued and the prompter shows one message.
    commands_.WriteToDevice(true);
    EXPECT_EQ(queue_.records.size(), 1U);
    ASSERT_EQ(prompter_.messages.size(), 1U);
    EXPECT_EQ(prompter_.messages[0].first, "The image holds none of the chosen memories.");
}

// A memory longer than the device's would be cut short on the chip and reported written.
TEST(ImageOverflowTextTest, EveryMemoryOfTheImageMustFitTheDevice) {
    constexpr const char* kTail = " Probably it was created for another chip.";
    struct Case {
        const char* device;
        const char* layout;        // the device the image is laid out for; null: a binary image
        std::size_t binaryLength;
        const char* overflow;      // null: it fits
    };
    const Case cases[] = {
        {"PIC16F84", nullptr, 64, nullptr},  // exactly the 64 Data bytes
        {"PIC16F84", nullptr, 65, "img holds 65 bytes, more than the 64 bytes of the Data memory of PIC16F84."},
        {"24LC256", nullptr, 32768, nullptr},
        {"24LC256", nullptr, 65536, "img holds 65536 bytes, more than the 32768 bytes of the Data memory of 24LC256."},
        {"PIC16C54", nullptr, 1, "img holds 1 byte, but PIC16C54 has no Data memory."},
        {"PIC16C54", nullptr, 0, nullptr},  // an empty image has nothing to cut
        {"PIC16F84", "PIC16F84", 0, nullptr},
        {"PIC16F877", "PIC16F84", 0, nullptr},  // smaller memories fit
        {"PIC16F84", "PIC16F877", 0, "img holds 16384 bytes, more than the 2048 bytes of the Code memory of PIC16F84."},
        {"PIC16C54", "PIC16F84", 0, "img holds 2048 bytes, more than the 1032 bytes of the Code memory of PIC16C54."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + (c.layout ? c.layout : "binary") + " " +
                     std::to_string(c.binaryLength));
        CHexDoc image;
        // With no layout and a zero length the image stays empty, which fits any device.
        if (c.layout) image.NewImage(testing::Chip(c.layout));
        else if (c.binaryLength != 0) image.SetBinaryImage(std::vector<std::uint8_t>(c.binaryLength, 0x5A));
        // The third argument names the image at the start of the text; the shared tail follows the
        // reason.
        const std::optional<std::string> overflow = ImageOverflowText(image, c.device, "img");
        if (!c.overflow) {
            EXPECT_EQ(overflow, std::nullopt);
            continue;
        }
        EXPECT_EQ(overflow, std::string(c.overflow) + kTail);
    }
}

TEST_F(ImageCommandsTest, NamedDeviceGivesTheProgrammingModeAndBadTypesAreRefused) {
    Select("PIC16F84");
    // A named device supplies the programming mode in place of the saved chip name.
    EXPECT_TRUE(commands_.QueueMemoryCommand(1, CMD_VERIFY, 0, 64, "PIC16F628A"));
    EXPECT_EQ(Record(0).programmingMode, 5);
    // Memory type 3 is refused: the call returns false, nothing is queued and one error message is
    // shown.
    EXPECT_FALSE(commands_.QueueMemoryCommand(3, CMD_WRITE, 0, 8, ""));
    EXPECT_EQ(queue_.records.size(), 1U);
    ASSERT_EQ(prompter_.messages.size(), 1U);
    EXPECT_EQ(prompter_.messages[0], std::make_pair(std::string("Bad Type Memory"), MessageIcon::Error));
}

}  // namespace
}  // namespace korvane
