/*
 * Drives BoardSimulator with whole request frames and compares its replies byte for byte. A frame
 * is a length byte counting the command and its parameters, then the command, the parameters, and
 * a checksum that makes all bytes sum to zero modulo 256. Replies use the same framing, and an
 * error reply carries 0xEC where the command would be. The tests cover device types and their
 * memories, blank check, firmware upgrade and checksum, and frames split across Feed calls. They
 * also cover fault rules that spoil, delay or suppress chosen replies.
 */
#include "board/BoardSimulator.h"

#include "board/tests/BoardTestFrames.h"

#include <gtest/gtest.h>

#include <string_view>

namespace korvane::board {
namespace {

using namespace korvane::board::testing;

// A reply whose single parameter is status 0, the answer that accepted set-device, write, erase
// and upgrade commands give here.
Bytes Ok(std::uint8_t command) { return Reply(command, {0}); }

// Sets the device type and insists that the board took it.
void SetDevice(BoardSimulator& board, std::uint8_t type) {
    ASSERT_EQ(Exchange(board, Request(0x02, {type})), Ok(0x02));
}

TEST(BoardSimulatorTest, IdentifyAnswersWithTheBoardsIdentity) {
    BoardSimulator board;
    // Board type 1, version 3, 2026, 12, 1; length 6; 06+01+01+03+1A+0C+01 = 0x32, checksum 0xCE.
    EXPECT_EQ(Exchange(board, Bytes{0x01, 0x01, 0xFE}), (Bytes{0x06, 0x01, 0x01, 0x03, 0x1A, 0x0C, 0x01, 0xCE}));
}

TEST(BoardSimulatorTest, EchoReturnsTheSequenceNumber) {
    BoardSimulator board;
    // Frame 02 00 01 FD is length 2, echo command 0, sequence 1 and checksum 0xFD, since 2 + 0 + 1
    // + 0xFD = 0x100; the board sends it back unchanged.
    EXPECT_EQ(Exchange(board, Bytes{0x02, 0x00, 0x01, 0xFD}), (Bytes{0x02, 0x00, 0x01, 0xFD}));
    // 2 + 0 + 0xFF = 0x101, whose low byte 0x01 needs checksum 0xFF, so the sum wraps modulo 256.
    EXPECT_EQ(Exchange(board, Request(0x00, {0xFF})), (Bytes{0x02, 0x00, 0xFF, 0xFF}));
}

TEST(BoardSimulatorTest, SetDeviceAcceptsTheModesInUseAndRefusesTheRest) {
    struct Case {
        std::uint8_t type;
        std::uint8_t status;
    };
    // The accepted types form the runs 0 to 11, 65 to 71 and 129 to 133, and the refused values
    // sit just outside those runs, plus 255. A refusal answers status 1, not an error reply.
    const Case cases[] = {
        {0, 0},   {8, 0},   {1, 0},   {2, 0},   {3, 0},   {4, 0},   {5, 0},   {6, 0},   {7, 0},
        {9, 0},   {10, 0},  {11, 0},  {65, 0},  {66, 0},  {67, 0},  {68, 0},  {69, 0},  {70, 0},
        {71, 0},  {129, 0}, {130, 0}, {131, 0}, {132, 0}, {133, 0}, {12, 1},  {64, 1},  {72, 1},
        {128, 1}, {134, 1}, {255, 1},
    };
    for (const Case& c : cases) {
        BoardSimulator board;
        // Each case starts from type 5, so a refused type can be told apart from one that resets
        // the board to 0.
        SetDevice(board, 5);
        EXPECT_EQ(Exchange(board, Request(0x02, {c.type})), Reply(0x02, {c.status})) << int(c.type);
        // A refused type leaves the one set before.
        EXPECT_EQ(board.DeviceType(), c.status == 0 ? c.type : 5) << int(c.type);
    }
}

TEST(BoardSimulatorTest, RunModeIsAStateAndIdentifyStillWorks) {
    BoardSimulator board;
    SetDevice(board, 8);
    EXPECT_TRUE(board.RunMode());
    // Identify still gives its full 8-byte reply while type 8 is set.
    EXPECT_EQ(Exchange(board, Bytes{0x01, 0x01, 0xFE}).size(), 8u);
    // Run mode is no programming mode: memory commands have no device to work on.
    EXPECT_EQ(Exchange(board, ReadRequest(kCode, 0, 1)), ErrorReply(4));
    SetDevice(board, 0);
    EXPECT_FALSE(board.RunMode());
}

TEST(BoardSimulatorTest, AtRestBetweenRunsOnly) {
    BoardSimulator board;
    EXPECT_TRUE(board.AtRest());
    SetDevice(board, 5);
    EXPECT_FALSE(board.AtRest());  // a run is programming the chip
    SetDevice(board, 0);
    EXPECT_TRUE(board.AtRest());
    SetDevice(board, 8);
    EXPECT_TRUE(board.AtRest());  // run mode outlives its run
    SetDevice(board, 0);
    // Command 0x07 begins a firmware upgrade and 0x08 ends it, and each answers status 0.
    ASSERT_EQ(Exchange(board, Request(0x07)), Ok(0x07));
    EXPECT_FALSE(board.AtRest());  // the firmware is being replaced
    ASSERT_EQ(Exchange(board, Request(0x08)), Ok(0x08));
    EXPECT_TRUE(board.AtRest());
}

TEST(BoardSimulatorTest, DataBlockReadsBackAsWritten) {
    BoardSimulator board;
    SetDevice(board, 5);
    EXPECT_EQ(Exchange(board, WriteRequest(kData, 0x10, {0x11, 0x22, 0x33, 0x44})), Ok(0x04));
    // One erased byte either side; length 1 + 6 data bytes.
    EXPECT_EQ(Exchange(board, ReadRequest(kData, 0x0F, 6)), Reply(0x03, {0xFF, 0x11, 0x22, 0x33, 0x44, 0xFF}));
}

TEST(BoardSimulatorTest, CodeWordsTravelLowByteFirst) {
    BoardSimulator board;
    SetDevice(board, 5);
    // Words 0x1234 and 0x0BCD at cells 0x100 and 0x101.
    EXPECT_EQ(Exchange(board, WriteRequest(kCode, 0x100, {0x34, 0x12, 0xCD, 0x0B})), Ok(0x04));
    // Cells takes a device type and a memory type and may return null, so the test stops before
    // indexing.
    const auto* code = board.Chip().Cells(5, kCode);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ((*code)[0x100], 0x1234);
    EXPECT_EQ((*code)[0x101], 0x0BCD);
    // The read count is in cells, so 3 cells give 6 bytes. Cell 0xFF was never written and reads
    // as the erased word 0x3FFF, sent as FF 3F.
    EXPECT_EQ(Exchange(board, ReadRequest(kCode, 0xFF, 3)), Reply(0x03, {0xFF, 0x3F, 0x34, 0x12, 0xCD, 0x0B}));
}

TEST(BoardSimulatorTest, SpecialMemoryIsWordsToo) {
    BoardSimulator board;
    SetDevice(board, 6);
    EXPECT_EQ(Exchange(board, WriteRequest(kSpecial, 7, {0xF1, 0x3F})), Ok(0x04));
    // Cell 6 is still erased (FF 3F), and cell 7 holds the word 0x3FF1 as written.
    EXPECT_EQ(Exchange(board, ReadRequest(kSpecial, 6, 2)), Reply(0x03, {0xFF, 0x3F, 0xF1, 0x3F}));
}

TEST(BoardSimulatorTest, EachModeKeepsItsOwnMemories) {
    BoardSimulator board;
    SetDevice(board, 5);
    ASSERT_EQ(Exchange(board, WriteRequest(kData, 0, {0x5A})), Ok(0x04));
    SetDevice(board, 6);
    EXPECT_EQ(Exchange(board, ReadRequest(kData, 0, 1)), Reply(0x03, {0xFF}));
    SetDevice(board, 0);
    SetDevice(board, 5);
    // Going through type 0 and back to 5 still finds the byte, so a mode's memory outlives leaving
    // that mode.
    EXPECT_EQ(Exchange(board, ReadRequest(kData, 0, 1)), Reply(0x03, {0x5A}));
}

TEST(BoardSimulatorTest, OneTimeProgrammableModesOnlyClearBits) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t memory;
        Bytes first, second, expected;  // words low byte first
    };
    // In mode 2, 0x0555 & 0x0FF0 = 0x0550, which reads back as 50 05. Mode 130 keeps all 16 bits,
    // so 0xFFFF replaces 0x0000.
    const Case cases[] = {
        // 0x3FFF & 0x0F0F = 0x0F0F, then & 0x00FF = 0x000F.
        {3, kCode, {0x0F, 0x0F}, {0xFF, 0x00}, {0x0F, 0x00}},
        {9, kSpecial, {0x0F, 0x0F}, {0xFF, 0x00}, {0x0F, 0x00}},
        // A 12-bit word cannot gain bits above 0x0FFF.
        {1, kCode, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0x0F}},
        {2, kCode, {0x55, 0x05}, {0xF0, 0x0F}, {0x50, 0x05}},
        // Flash and EEPROM modes take the value as written.
        {5, kCode, {0x0F, 0x0F}, {0xFF, 0x00}, {0xFF, 0x00}},
        {130, kCode, {0x00, 0x00}, {0xFF, 0xFF}, {0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        BoardSimulator board;
        SetDevice(board, c.mode);
        EXPECT_EQ(Exchange(board, WriteRequest(c.memory, 0, c.first)), Ok(0x04));
        EXPECT_EQ(Exchange(board, WriteRequest(c.memory, 0, c.second)), Ok(0x04));
        const Bytes read = Exchange(board, ReadRequest(c.memory, 0, 1));
        // A one-cell read of code or special memory is length, command, the word's two bytes and
        // the checksum, so bytes 2 and 3 hold the word.
        ASSERT_EQ(read.size(), 5u) << int(c.mode);
        EXPECT_EQ(Bytes(read.begin() + 2, read.begin() + 4), c.expected) << int(c.mode);
    }
}

TEST(BoardSimulatorTest, EraseRestoresTheErasedValueExceptOnOneTimeProgrammableWords) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t memory;
        std::uint8_t status;
        Bytes cellAfter;  // cell 0 after writing zero to it and erasing
    };
    // Erase is command 0x05 with a memory type. One-time programmable modes answer status 1 and
    // keep the zero. The others restore the erased value: 0x3FFF for code and special words in
    // modes 5 and 4, 0xFF for data bytes, and 0xFFFF in mode 130.
    const Case cases[] = {
        {1, kCode, 1, {0x00, 0x00}},       {2, kSpecial, 1, {0x00, 0x00}},
        {3, kCode, 1, {0x00, 0x00}},       {9, kCode, 1, {0x00, 0x00}},
        {5, kCode, 0, {0xFF, 0x3F}},       {5, kData, 0, {0xFF}},
        {4, kSpecial, 0, {0xFF, 0x3F}},    {130, kCode, 0, {0xFF, 0xFF}},
        {65, kData, 0, {0xFF}},            {133, kData, 0, {0xFF}},
    };
    for (const Case& c : cases) {
        BoardSimulator board;
        SetDevice(board, c.mode);
        const Bytes zero(c.cellAfter.size(), 0x00);
        ASSERT_EQ(Exchange(board, WriteRequest(c.memory, 0, zero)), Ok(0x04));
        EXPECT_EQ(Exchange(board, Request(0x05, {c.memory})), Reply(0x05, {c.status})) << int(c.mode);
        const Bytes read = Exchange(board, ReadRequest(c.memory, 0, 1));
        // The read reply wraps the cell's bytes in length, command and checksum, hence three extra
        // bytes.
        ASSERT_EQ(read.size(), 3 + c.cellAfter.size()) << int(c.mode);
        EXPECT_EQ(Bytes(read.begin() + 2, read.end() - 1), c.cellAfter) << int(c.mode);
    }
}

TEST(BoardSimulatorTest, BlankCheckCountsCellsThatAreNotErased) {
    BoardSimulator board;
    SetDevice(board, 5);
    // Blank check is command 0x06 with a memory type and a cell count. The reply gives, low byte
    // first, how many of the first count cells are not erased.
    EXPECT_EQ(Exchange(board, BlankCheckRequest(kCode, 2048)), Reply(0x06, {0, 0}));
    // Cells 0, 1, 2: 0x0000, 0x3FFF (still blank), 0x3FFE.
    ASSERT_EQ(Exchange(board, WriteRequest(kCode, 0, {0x00, 0x00, 0xFF, 0x3F, 0xFE, 0x3F})), Ok(0x04));
    ASSERT_EQ(Exchange(board, WriteRequest(kCode, 2047, {0x00, 0x00})), Ok(0x04));
    // Cells 0, 2 and 2047 differ from 0x3FFF, which gives 3. A count of 2 covers only cells 0 and
    // 1, which gives 1. A count of 2049 asks for one cell past the 2048 in mode 5's code memory.
    EXPECT_EQ(Exchange(board, BlankCheckRequest(kCode, 2048)), Reply(0x06, {3, 0}));
    EXPECT_EQ(Exchange(board, BlankCheckRequest(kCode, 2)), Reply(0x06, {1, 0}));
    EXPECT_EQ(Exchange(board, BlankCheckRequest(kCode, 0)), Reply(0x06, {0, 0}));
    EXPECT_EQ(Exchange(board, BlankCheckRequest(kCode, 2049)), ErrorReply(4));
}

TEST(BoardSimulatorTest, BlankCheckCarriesTheHighByteOfTheCount) {
    BoardSimulator board;
    SetDevice(board, 71);
    // Ten writes of 30 zero bytes clear bytes 0 through 299.
    for (std::uint32_t address = 0; address < 300; address += 30) {
        ASSERT_EQ(Exchange(board, WriteRequest(kData, static_cast<std::uint16_t>(address), Bytes(30, 0x00))), Ok(0x04));
    }
    // 300 = 0x012C non-blank bytes.
    EXPECT_EQ(Exchange(board, BlankCheckRequest(kData, 32768)), Reply(0x06, {0x2C, 0x01}));
}

TEST(BoardSimulatorTest, RequestsTheBoardCannotTakeGetErrorReplies) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        Bytes request;
        std::uint8_t code;
    };
    Bytes badSum = Request(0x00, {0x01});
    badSum.back() = static_cast<std::uint8_t>(badSum.back() + 1);
    // Code 2 marks a bad checksum, even on a write whose parameters are well formed. Code 3 marks
    // a command the board does not take, including 0xEC and the empty frame 00 00, whose bytes do
    // sum correctly. Code 4 marks parameters or a board state the command cannot work with.
    const Case cases[] = {
        {"wrong checksum", 5, badSum, 2},
        {"wrong checksum on a write", 5, Bytes{0x05, 0x04, 0x01, 0x00, 0x00, 0x12, 0x00}, 2},
        {"unknown command", 5, Request(0x0A), 3},
        {"error code as a command", 5, Request(0xEC, {0x01}), 3},
        {"frame without a command", 5, Bytes{0x00, 0x00}, 3},
        {"identify with a parameter", 5, Request(0x01, {0x00}), 4},
        {"echo without its number", 5, Request(0x00), 4},
        {"no device type set", 0, ReadRequest(kCode, 0, 1), 4},
        {"memory type 3", 5, ReadRequest(3, 0, 1), 4},
        {"Data on a chip without it", 1, ReadRequest(kData, 0, 1), 4},
        {"Code on a serial EEPROM", 65, WriteRequest(kCode, 0, {0x00, 0x00}), 4},
        {"read past the end", 5, ReadRequest(kCode, 2047, 2), 4},
        {"read of 17 words", 5, ReadRequest(kCode, 0, 17), 4},
        {"read of 33 bytes", 71, ReadRequest(kData, 0, 33), 4},
        {"write past the end", 5, WriteRequest(kData, 127, {0x01, 0x02}), 4},
        {"write of 34 bytes", 71, WriteRequest(kData, 0, Bytes(34, 0x00)), 4},
        {"half a word", 5, WriteRequest(kCode, 0, {0x01, 0x02, 0x03}), 4},
        {"write without address", 5, Request(0x04, {kData, 0x00}), 4},
        {"erase of no memory", 5, Request(0x05, {0x08}), 4},
        {"blank check of no device", 0, BlankCheckRequest(kData, 1), 4},
        {"set device without type", 5, Request(0x02), 4},
    };
    for (const Case& c : cases) {
        BoardSimulator board;
        // Mode 0 stands for no device type, so those cases send their request to a fresh board.
        if (c.mode != 0) {
            SetDevice(board, c.mode);
        }
        EXPECT_EQ(Exchange(board, c.request), ErrorReply(c.code)) << c.what;
    }
    // The error reply itself: 02 EC 02 10.
    EXPECT_EQ(ErrorReply(2), (Bytes{0x02, 0xEC, 0x02, 0x10}));
}

TEST(BoardSimulatorTest, RefusedWritesChangeNothing) {
    BoardSimulator board;
    SetDevice(board, 5);
    const std::uint64_t before = board.ChangeCount();
    ASSERT_EQ(Exchange(board, WriteRequest(kData, 127, {0x01, 0x02})), ErrorReply(4));
    EXPECT_EQ(board.ChangeCount(), before);
    // Byte 127 is the last byte of this mode's data memory and still reads erased, so the refused
    // two-byte write did not store its first byte either.
    EXPECT_EQ(Exchange(board, ReadRequest(kData, 127, 1)), Reply(0x03, {0xFF}));
}

TEST(BoardSimulatorTest, ReadOfNoCellsIsAnEmptyBlock) {
    BoardSimulator board;
    SetDevice(board, 5);
    // A length of 1 covers only the command: 1 + 3 + 0xFC = 0x100.
    EXPECT_EQ(Exchange(board, ReadRequest(kCode, 0, 0)), (Bytes{0x01, 0x03, 0xFC}));
}

TEST(Crc16Test, MatchesTheCcittFalseCheckValue) {
    const std::string_view text = "123456789";
    const Bytes bytes(text.begin(), text.end());
    EXPECT_EQ(Crc16(bytes), 0x29B1);
}

TEST(BoardSimulatorTest, ChecksumCoversTheFirmwareImage) {
    BoardSimulator board;
    // The built-in image, worked out here from its words.
    unsigned sum = 0;
    Bytes image;
    for (std::uint32_t w = 0; w < kFirmwareWords; ++w) {
        const std::uint16_t word = BuiltInFirmwareWord(w);
        image.push_back(static_cast<std::uint8_t>(word & 0xFF));
        image.push_back(static_cast<std::uint8_t>(word >> 8));
        sum += (word & 0xFFu) + (static_cast<unsigned>(word) >> 8);
    }
    const std::uint16_t crc = Crc16(image);
    // Command 0x09 answers with the low 16 bits of the image's byte sum, high byte first, and then
    // its CRC-16, low byte first.
    EXPECT_EQ(Exchange(board, Request(0x09)),
              Reply(0x09, {static_cast<std::uint8_t>((sum >> 8) & 0xFF), static_cast<std::uint8_t>(sum & 0xFF),
                           static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)}));
}

TEST(BoardSimulatorTest, UpgradeWritesTheFirmwareAndChangesTheChecksum) {
    BoardSimulator board;
    const Bytes before = Exchange(board, Request(0x09));
    // A device type is set first so that, after the upgrade, the chip's type-7 code memory can
    // show it was not touched.
    SetDevice(board, 7);

    EXPECT_EQ(Exchange(board, Request(0x07)), Reply(0x07, {0}));
    EXPECT_TRUE(board.Upgrading());
    // Zeroes every image word, 16 words in 32 bytes per write frame, so the expected sum and CRC
    // are built from a known image.
    for (std::uint32_t cell = 0; cell < kFirmwareWords; cell += 16) {
        ASSERT_EQ(Exchange(board, WriteRequest(kCode, static_cast<std::uint16_t>(cell), Bytes(32, 0x00))), Ok(0x04));
    }
    ASSERT_EQ(Exchange(board, WriteRequest(kCode, 5, {0x34, 0x12})), Ok(0x04));
    // During the upgrade, code writes inside the image are taken. A data write and a write to the
    // cell just past the image are refused with error 4.
    EXPECT_EQ(Exchange(board, WriteRequest(kData, 0, {0x00})), ErrorReply(4));
    EXPECT_EQ(Exchange(board, WriteRequest(kCode, static_cast<std::uint16_t>(kFirmwareWords), {0x00, 0x00})), ErrorReply(4));
    EXPECT_EQ(Exchange(board, Request(0x08)), Reply(0x08, {0}));
    EXPECT_FALSE(board.Upgrading());

    // The image is all zero but for 34 12: the sum is 0x0046.
    Bytes image(2 * kFirmwareWords, 0x00);
    image[10] = 0x34;
    image[11] = 0x12;
    const std::uint16_t crc = Crc16(image);
    const Bytes after = Exchange(board, Request(0x09));
    EXPECT_EQ(after, Reply(0x09, {0x00, 0x46, static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)}));
    EXPECT_NE(after, before);

    // The chip was not touched, and writes reach it again.
    EXPECT_EQ(Exchange(board, ReadRequest(kCode, 5, 1)), Reply(0x03, {0xFF, 0x3F}));
    ASSERT_EQ(Exchange(board, WriteRequest(kCode, 5, {0x00, 0x00})), Ok(0x04));
    EXPECT_EQ(Exchange(board, Request(0x09)), after);
}

TEST(BoardSimulatorTest, FramesArriveInAnyPieces) {
    BoardSimulator board;
    SetDevice(board, 5);
    const Bytes write = WriteRequest(kData, 0, {0x01, 0x02, 0x03});
    // Header, data and checksum in three pieces, as the PC sends them.
    EXPECT_TRUE(board.Feed(std::span(write).first(5)).empty());
    EXPECT_TRUE(board.HasPartialFrame());
    EXPECT_TRUE(board.Feed(std::span(write).subspan(5, 3)).empty());
    const auto exchanges = board.Feed(std::span(write).last(1));
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].request, write);
    EXPECT_EQ(exchanges[0].reply, Ok(0x04));
    EXPECT_FALSE(board.HasPartialFrame());

    // Two frames and the start of a third in one go.
    Bytes stream = Request(0x00, {0x07});
    const Bytes identify = Request(0x01);
    stream.insert(stream.end(), identify.begin(), identify.end());
    stream.push_back(0x01);
    const auto two = board.Feed(stream);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].reply, Reply(0x00, {0x07}));
    EXPECT_EQ(two[1].request, identify);
    // Frame numbers run across the board's life: set-device was 1, the write 2, the echo 3, so
    // identify is 4.
    EXPECT_EQ(two[1].frameNumber, 4u);
    // The trailing 0x01 is held as the start of a third frame.
    EXPECT_TRUE(board.HasPartialFrame());
}

TEST(BoardSimulatorTest, AnIncompleteFrameIsDroppedWithATimeoutError) {
    BoardSimulator board;
    EXPECT_TRUE(board.Feed(Bytes{0x05, 0x04, 0x01}).empty());
    const BoardExchange dropped = board.DropPartialFrame();
    EXPECT_EQ(dropped.request, (Bytes{0x05, 0x04, 0x01}));
    // Error code 1 reports the timed-out frame: 2 + 0xEC + 1 = 0xEF, so the checksum is 0x11.
    EXPECT_EQ(dropped.reply, (Bytes{0x02, 0xEC, 0x01, 0x11}));
    EXPECT_FALSE(board.HasPartialFrame());
    EXPECT_EQ(Exchange(board, Request(0x01)).size(), 8u);
    // Only the identify frame is counted, because the dropped partial frame does not add to
    // FramesReceived.
    EXPECT_EQ(board.FramesReceived(), 1u);
}

// --- faults -----------------------------------------------------------------------------

std::vector<FaultRule> Faults(std::initializer_list<const char*> texts) {
    // A text that fails to parse is reported as a non-fatal test failure and left out, so the
    // board still gets the remaining rules.
    std::vector<FaultRule> rules;
    for (const char* text : texts) {
        std::string error;
        const auto rule = ParseFaultRule(text, error);
        EXPECT_TRUE(rule.has_value()) << error;
        if (rule) {
            rules.push_back(*rule);
        }
    }
    return rules;
}

const Bytes kIdentifyReply{0x06, 0x01, 0x01, 0x03, 0x1A, 0x0C, 0x01, 0xCE};

TEST(BoardFaultsTest, EachKindSpoilsTheReplyItsOwnWay) {
    struct Case {
        const char* fault;
        Bytes request;
        Bytes reply;
        std::uint32_t delayMs;
    };
    // Plain short keeps 2 bytes and short:N keeps N. Badsum here turns checksum 0xCE into 0xCF.
    // Late leaves the reply whole and sets only delayMs.
    const Case cases[] = {
        {"noreply@cmd=1", Request(0x01), {}, 0},
        {"short@cmd=1", Request(0x01), {0x06, 0x01}, 0},
        {"short:5@cmd=1", Request(0x01), {0x06, 0x01, 0x01, 0x03, 0x1A}, 0},
        {"badsum@cmd=1", Request(0x01), {0x06, 0x01, 0x01, 0x03, 0x1A, 0x0C, 0x01, 0xCF}, 0},
        // 02 + EC + 06 = 0xF4: checksum 0x0C.
        {"error:6@cmd=1", Request(0x01), {0x02, 0xEC, 0x06, 0x0C}, 0},
        // 02 + 02 + 03 = 7: checksum 0xF9.
        {"status:3@cmd=2", Request(0x02, {5}), {0x02, 0x02, 0x03, 0xF9}, 0},
        // The sequence number comes back one higher, with a checksum that fits it.
        {"badecho@cmd=0", Bytes{0x02, 0x00, 0x01, 0xFD}, {0x02, 0x00, 0x02, 0xFC}, 0},
        {"late:250@cmd=1", Request(0x01), kIdentifyReply, 250},
    };
    for (const Case& c : cases) {
        BoardSimulator board(Faults({c.fault}));
        const auto exchanges = board.Feed(c.request);
        ASSERT_EQ(exchanges.size(), 1u) << c.fault;
        EXPECT_EQ(exchanges[0].reply, c.reply) << c.fault;
        EXPECT_EQ(exchanges[0].delayMs, c.delayMs) << c.fault;
        // Other commands are not touched.
        if (c.request[1] == 0x00) {
            EXPECT_EQ(Exchange(board, Request(0x01)), kIdentifyReply) << c.fault;
        } else {
            EXPECT_EQ(Exchange(board, Request(0x00, {0x09})), Reply(0x00, {0x09})) << c.fault;
        }
    }
}

TEST(BoardFaultsTest, ErrorAndStatusFaultsKeepTheCommandFromRunning) {
    BoardSimulator board(Faults({"status:1@cmd=2#2", "error:5@cmd=4"}));
    SetDevice(board, 5);
    // This is the second set-device frame (SetDevice above was the first), so #2 matches it. It
    // answers status 1 and the type stays 5.
    EXPECT_EQ(Exchange(board, Request(0x02, {6})), Reply(0x02, {1}));
    EXPECT_EQ(board.DeviceType(), 5);
    // The error fault keeps the write from running, so byte 0 still reads erased.
    EXPECT_EQ(Exchange(board, WriteRequest(kData, 0, {0x00})), ErrorReply(5));
    EXPECT_EQ(Exchange(board, ReadRequest(kData, 0, 1)), Reply(0x03, {0xFF}));
}

TEST(BoardFaultsTest, LostRepliesStillRunTheCommand) {
    BoardSimulator board(Faults({"noreply@cmd=4", "short:0@cmd=2"}));
    // Short:0 leaves an empty reply, yet the type is set, and the write below still stores 0x42.
    EXPECT_TRUE(Exchange(board, Request(0x02, {5})).empty());
    EXPECT_EQ(board.DeviceType(), 5);
    EXPECT_TRUE(Exchange(board, WriteRequest(kData, 0, {0x42})).empty());
    EXPECT_EQ(Exchange(board, ReadRequest(kData, 0, 1)), Reply(0x03, {0x42}));
}

TEST(BoardFaultsTest, FrameNumbersCountEveryFrameReceived) {
    BoardSimulator board(Faults({"error:9@frame=3"}));
    Bytes badSum = Request(0x01);
    badSum.back() = 0x00;
    // A frame refused for its checksum still counts as frame 1, so the error fault lands on the
    // second identify, which is frame 3.
    EXPECT_EQ(Exchange(board, badSum), ErrorReply(2));  // frame 1, counted all the same
    EXPECT_EQ(Exchange(board, Request(0x01)), kIdentifyReply);
    EXPECT_EQ(Exchange(board, Request(0x01)), ErrorReply(9));
    EXPECT_EQ(Exchange(board, Request(0x01)), kIdentifyReply);
    EXPECT_EQ(board.FramesReceived(), 4u);
}

TEST(BoardFaultsTest, OccurrenceCountsOnlyFramesOfThatCommand) {
    BoardSimulator board(Faults({"noreply@cmd=0#2"}));
    EXPECT_EQ(Exchange(board, Request(0x00, {1})), Reply(0x00, {1}));
    EXPECT_EQ(Exchange(board, Request(0x01)), kIdentifyReply);
    // This echo is frame 3 overall but the second echo, and #2 counts only echoes.
    EXPECT_TRUE(Exchange(board, Request(0x00, {2})).empty());
    EXPECT_EQ(Exchange(board, Request(0x00, {3})), Reply(0x00, {3}));
}

TEST(BoardFaultsTest, FaultsCombine) {
    // Rules on one frame stack: frame 1 gets both the bad checksum and the 40 ms delay, and frame
    // 2 is cut to 3 bytes.
    BoardSimulator board(Faults({"badsum@cmd=1", "late:40@cmd=1", "short:3@frame=2"}));
    const auto first = board.Feed(Request(0x01));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].reply.back(), 0xCF);
    EXPECT_EQ(first[0].delayMs, 40u);
    const auto second = board.Feed(Request(0x01));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].reply, (Bytes{0x06, 0x01, 0x01}));
}

TEST(BoardFaultsTest, StatusFaultPassesOverRepliesWithoutAStatusByte) {
    BoardSimulator board(Faults({"status:2@frame=1", "status:2@frame=2"}));
    // Identify's reply has no status byte, so the frame-1 rule leaves it whole, while the erase
    // reply on frame 2 gets status 2.
    EXPECT_EQ(Exchange(board, Request(0x01)), kIdentifyReply);
    EXPECT_EQ(Exchange(board, Request(0x05, {kData})), Reply(0x05, {2}));
}

}  // namespace
}  // namespace korvane::board
