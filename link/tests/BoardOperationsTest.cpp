/*
 * Checks the board operations against a fake port and a recording sink. The port plays back queued
 * replies, can fail chosen writes, and records every frame written and the size of every read; the
 * sink keeps posted notifications in order. Each test scripts the board's side, runs one
 * operation, then compares frames, read sizes, notifications and, for reads and writes, the image
 * buffer and its marks. The sealed frames shown end in a byte that makes their sum 0x100, e.g.
 * kIdleFrame 0x02+0x02+0x00+0xFC. Table tests make a fresh port, sink and COMMAND per case, so
 * nothing queued or posted carries over.
 */
#include "link/BoardOperations.h"
#include "link/Notifications.h"
#include "link/Protocol.h"

#include "link/tests/FakeBoardPort.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::FakeBoardPort;
using testing::RecordingSink;
using testing::Sealed;
using Bytes = std::vector<std::uint8_t>;
using Notes = std::vector<Notification>;

// Memory type codes as they appear in frames and in the top byte of cell notifications, e.g.
// NTF_CELL_OK 0x02000003 is Code cell 3.
constexpr std::uint8_t kData = 1;
constexpr std::uint8_t kCode = 2;
constexpr std::uint8_t kSpecial = 4;

// The closing reset that follows a successful erase, blank check, read, write or verify. It sets
// device DEVICE_NONE, and its four bytes sum to 0x100.
const Bytes kIdleFrame{0x02, 0x02, 0x00, 0xFC};

Notification N(std::uint32_t code, std::uint32_t value = 0) { return Notification{code, value, {}}; }

// A two-byte reply: length 2, the echoed command, the status and the sealing byte. In these tests
// status 0 is accepted and any other value is a failure.
Bytes StatusReply(std::uint8_t command, std::uint8_t status = 0) { return Sealed({0x02, command, status}); }

Bytes ReadReply(const Bytes& data) {
    // The length byte counts the echoed command and the data, not itself or the sealing byte.
    Bytes reply{static_cast<std::uint8_t>(data.size() + 1), BOARD_READ};
    reply.insert(reply.end(), data.begin(), data.end());
    return Sealed(reply);
}

// A read request: memory type, first cell low byte then high byte, then the number of cells.
Bytes ReadFrame(std::uint8_t memory, unsigned cell, std::uint8_t cells) {
    return Sealed({0x05, BOARD_READ, memory, static_cast<std::uint8_t>(cell & 0xFF),
                   static_cast<std::uint8_t>(cell >> 8), cells});
}

// Image bytes as they travel: the two bytes of each word change places.
Bytes OnTheWire(Bytes bytes, bool words) {
    // An odd trailing byte has no partner and stays where it is.
    for (std::size_t i = 0; words && i + 1 < bytes.size(); i += 2) {
        std::swap(bytes[i], bytes[i + 1]);
    }
    return bytes;
}

Bytes Slice(const Bytes& bytes, std::size_t first, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                 bytes.begin() + static_cast<std::ptrdiff_t>(first + count));
}

// Fixture for single-scenario tests. Notifications go to sink_, and cancel_ is the flag the
// operations look at. The record's mode starts at 5, so a closing reset that sends DEVICE_NONE is
// told apart from it.
class BoardOperationsTest : public ::testing::Test {
protected:
    BoardOperationsTest() {
        cmd_.hwnd = &sink_;
        cmd_.cancel = &cancel_;
        cmd_.programmingMode = 5;
    }

    // Points the command at caller-owned vectors, which must outlive the operation. A null marks
    // pointer means the image carries no marks.
    void Use(Bytes& buffer, std::vector<CellMark>* marks) {
        cmd_.buffer = buffer.data();
        cmd_.marks = marks != nullptr ? marks->data() : nullptr;
    }
    void QueueIdleOk() { port_.Queue(StatusReply(BOARD_SET_DEVICE)); }
    Notes Posted() const { return sink_.Notifications(); }

    FakeBoardPort port_;
    RecordingSink sink_;
    CancelFlag cancel_{0};
    COMMAND cmd_;
};

// ---------------------------------------------------------------------------------------------
// The reply rules, shown on the erase exchange.

struct ReplyCase {
    const char* name;
    std::function<void(FakeBoardPort&)> script;
    bool ok;
    Notes notes;
    // Sizes of each read from the port in order: two header bytes first, then the rest of the
    // reply.
    std::vector<std::uint32_t> reads;
};

// The cases show the order of judgement: an echo of another command fails first, then an 0xEC
// reply with its code, then a nonzero status, and only then the checksum.
TEST_F(BoardOperationsTest, EraseRepliesAreJudgedInTheirOrder) {
    const Bytes eraseFrame{0x02, 0x05, 0x02, 0xF7};
    // {2} means the read stopped after a header that was missing or echoed another command. {2, 2}
    // means it also read the status or error code with the sealing byte, and an accepted erase
    // adds the closing reset's reads. An 0xEC reply missing its code or sealing byte posts
    // nothing. A failed closing reset posts NO_RESPONSE, SET_TYPE_FAILED and then NO_RESPONSE once
    // more.
    const std::vector<ReplyCase> cases = {
        {"accepted", [](FakeBoardPort& p) { p.Queue(StatusReply(BOARD_ERASE)); p.Queue(StatusReply(BOARD_SET_DEVICE)); },
         true, {N(NTF_RUN_MODE_OFF), N(NTF_PROGRESS, 0)}, {2, 2, 2, 2}},
        {"silent board", [](FakeBoardPort&) {}, false, {N(NTF_NO_RESPONSE)}, {2}},
        {"half a header", [](FakeBoardPort& p) { p.Queue({0x02}); }, false, {N(NTF_NO_RESPONSE)}, {2}},
        {"foreign echo", [](FakeBoardPort& p) { p.Queue(StatusReply(BOARD_BLANK_CHECK)); }, false,
         {N(NTF_NO_RESPONSE)}, {2}},
        {"error reply", [](FakeBoardPort& p) { p.Queue(Sealed({0x02, 0xEC, 0x03})); }, false,
         {N(NTF_BOARD_ERROR, 3)}, {2, 2}},
        {"error reply with a wrong checksum", [](FakeBoardPort& p) { p.Queue({0x02, 0xEC, 0x03, 0x55}); }, false,
         {N(NTF_BOARD_ERROR, 3)}, {2, 2}},
        {"error reply without its code", [](FakeBoardPort& p) { p.Queue({0x02, 0xEC}); }, false, {}, {2, 2}},
        {"error reply without its checksum", [](FakeBoardPort& p) { p.Queue({0x02, 0xEC, 0x03}); }, false, {},
         {2, 2}},
        {"wrong checksum", [](FakeBoardPort& p) { p.Queue({0x02, 0x05, 0x00, 0x00}); }, false,
         {N(NTF_CHECKSUM_ERROR)}, {2, 2}},
        {"failure status before a wrong checksum", [](FakeBoardPort& p) { p.Queue({0x02, 0x05, 0x01, 0x00}); },
         false, {N(NTF_BOARD_FAILURE)}, {2, 2}},
        {"failure status", [](FakeBoardPort& p) { p.Queue(StatusReply(BOARD_ERASE, 0x01)); }, false,
         {N(NTF_BOARD_FAILURE)}, {2, 2}},
        {"reply cut short", [](FakeBoardPort& p) { p.Queue({0x02, 0x05, 0x00}); }, false, {N(NTF_NO_RESPONSE)},
         {2, 2}},
        {"request not sent", [](FakeBoardPort& p) { p.FailWrite(0); }, false, {N(NTF_SEND_ERROR)}, {}},
        {"closing reset unanswered", [](FakeBoardPort& p) { p.Queue(StatusReply(BOARD_ERASE)); }, false,
         {N(NTF_NO_RESPONSE), N(NTF_SET_TYPE_FAILED), N(NTF_NO_RESPONSE)}, {2, 2, 2}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardPort port;
        RecordingSink sink;
        COMMAND cmd;
        cmd.code = CMD_ERASE;
        cmd.memoryType = kCode;
        cmd.programmingMode = 5;
        cmd.hwnd = &sink;
        c.script(port);

        // Whatever the outcome, the erase frame goes out first and the record's mode stays 5: the
        // closing reset sends DEVICE_NONE without storing it.
        EXPECT_EQ(DoErase(port, cmd), c.ok);
        EXPECT_EQ(sink.Notifications(), c.notes);
        EXPECT_EQ(port.ReadSizes(), c.reads);
        ASSERT_FALSE(port.Writes().empty());
        EXPECT_EQ(port.Writes()[0], eraseFrame);
        EXPECT_EQ(cmd.programmingMode, 5);
    }
}

TEST_F(BoardOperationsTest, AnAcceptedEraseResetsTheDeviceTypeAndReportsTheLength) {
    port_.Queue(StatusReply(BOARD_ERASE));
    QueueIdleOk();
    cmd_.memoryType = kData;
    ASSERT_TRUE(DoErase(port_, cmd_));
    // kData sits third in the erase frame: 2+5+1 = 8, so it is sealed with 0xF8. Unread 0 shows
    // that both queued replies were consumed.
    EXPECT_EQ(port_.Writes(), (std::vector<Bytes>{{0x02, 0x05, 0x01, 0xF8}, kIdleFrame}));
    EXPECT_EQ(port_.Unread(), 0U);
}

// ---------------------------------------------------------------------------------------------
// Device type.

TEST_F(BoardOperationsTest, SetDeviceTypeReportsRunModeAndItsOwnFailures) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::function<void(FakeBoardPort&)> script;
        bool ok;
        Notes notes;
    };
    const auto accept = [](FakeBoardPort& p) { p.Queue(StatusReply(BOARD_SET_DEVICE)); };
    // Only DEVICE_NONE and DEVICE_RUN post a run-mode note, and only after an accepted reply; mode
    // 132 is treated like any other device.
    const std::vector<Case> cases = {
        {"device", 5, accept, true, {}},
        {"none", DEVICE_NONE, accept, true, {N(NTF_RUN_MODE_OFF)}},
        {"run", DEVICE_RUN, accept, true, {N(NTF_RUN_MODE_ON)}},
        {"microwire", 132, accept, true, {}},
        {"no reply", 5, [](FakeBoardPort&) {}, false, {N(NTF_NO_RESPONSE), N(NTF_SET_TYPE_FAILED)}},
        {"not sent", 5, [](FakeBoardPort& p) { p.FailWrite(0, PORT_PARTLY_WRITTEN); }, false,
         {N(NTF_SEND_ERROR), N(NTF_SET_TYPE_FAILED)}},
        {"refused", DEVICE_RUN, [](FakeBoardPort& p) { p.Queue(StatusReply(BOARD_SET_DEVICE, 2)); }, false,
         {N(NTF_BOARD_FAILURE), N(NTF_SET_TYPE_FAILED)}},
        {"wrong checksum", DEVICE_NONE, [](FakeBoardPort& p) { p.Queue({0x02, 0x02, 0x00, 0x01}); }, false,
         {N(NTF_CHECKSUM_ERROR), N(NTF_SET_TYPE_FAILED)}},
        // An error reply speaks for itself: no NTF_SET_TYPE_FAILED follows it.
        {"error reply", DEVICE_RUN, [](FakeBoardPort& p) { p.Queue(Sealed({0x02, 0xEC, 0x06})); }, false,
         {N(NTF_BOARD_ERROR, 6)}},
        {"error reply without its code", 5, [](FakeBoardPort& p) { p.Queue({0x02, 0xEC}); }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardPort port;
        RecordingSink sink;
        COMMAND cmd;
        cmd.hwnd = &sink;
        cmd.programmingMode = c.mode;
        c.script(port);

        EXPECT_EQ(DoSetDeviceType(port, cmd), c.ok);
        EXPECT_EQ(sink.Notifications(), c.notes);
        // Each case writes exactly one frame carrying its own mode, whether or not the board
        // answers.
        EXPECT_EQ(port.Writes(), std::vector<Bytes>{Sealed({0x02, BOARD_SET_DEVICE, c.mode})});
    }
}

TEST_F(BoardOperationsTest, RunModeFramesCarryTheirDeviceType) {
    struct Case { std::uint8_t mode; Bytes frame; };
    // 2+2+0x08 = 12, so DEVICE_RUN's frame ends 0xF4. Nothing is queued, so the calls fail but
    // still write their frame, which is all this test checks.
    for (const Case& c : {Case{DEVICE_NONE, {0x02, 0x02, 0x00, 0xFC}}, Case{DEVICE_RUN, {0x02, 0x02, 0x08, 0xF4}},
                          Case{5, {0x02, 0x02, 0x05, 0xF7}}}) {
        FakeBoardPort port;
        COMMAND cmd;
        cmd.programmingMode = c.mode;
        DoSetDeviceType(port, cmd);
        EXPECT_EQ(port.Writes(), std::vector<Bytes>{c.frame});
    }
}

TEST_F(BoardOperationsTest, IdleSendsNoDeviceAndKeepsTheRecordsMode) {
    // 131 must survive: idle sends DEVICE_NONE yet leaves the record's own mode alone, even when
    // the reset fails.
    cmd_.programmingMode = 131;
    QueueIdleOk();
    EXPECT_TRUE(DoIdle(port_, cmd_));
    EXPECT_EQ(cmd_.programmingMode, 131);
    EXPECT_FALSE(DoIdle(port_, cmd_));  // nothing more queued
    EXPECT_EQ(cmd_.programmingMode, 131);
    EXPECT_EQ(port_.Writes(), (std::vector<Bytes>{kIdleFrame, kIdleFrame}));
    EXPECT_EQ(Posted(), (Notes{N(NTF_RUN_MODE_OFF), N(NTF_NO_RESPONSE), N(NTF_SET_TYPE_FAILED)}));
}

// ---------------------------------------------------------------------------------------------
// Blank check.

TEST_F(BoardOperationsTest, BlankCheckSendsTheSizeInCellsAndReportsPerMemory) {
    struct Case {
        std::uint8_t memory;
        std::uint32_t sizeBytes;
        Bytes frame;
        Bytes count;
        Notification result;
    };
    // Sizes arrive in bytes and go out in cells, low byte first. Code 2048 bytes is 0x0400 cells
    // and Special 16 bytes is 0x0008, while Data 256 bytes stays 0x0100. The count comes back low
    // byte first, so 0x34 0x12 is 0x1234.
    const std::vector<Case> cases = {
        {kCode, 2048, {0x04, 0x06, 0x02, 0x00, 0x04, 0xF0}, {0x34, 0x12}, N(NTF_BLANK_RESULT_CODE, 0x1234)},
        {kData, 256, {0x04, 0x06, 0x01, 0x00, 0x01, 0xF4}, {0x00, 0x00}, N(NTF_BLANK_RESULT_DATA, 0)},
        {kSpecial, 16, {0x04, 0x06, 0x04, 0x08, 0x00, 0xEA}, {0x03, 0x00}, N(NTF_BLANK_RESULT_SPECIAL, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.memory));
        FakeBoardPort port;
        RecordingSink sink;
        COMMAND cmd;
        cmd.code = CMD_BLANK_CHECK;
        cmd.hwnd = &sink;
        cmd.memoryType = c.memory;
        cmd.address = c.sizeBytes;
        cmd.programmingMode = 130;  // the Microwire exception does not apply to blank checks
        port.Queue(Sealed({0x03, BOARD_BLANK_CHECK, c.count[0], c.count[1]}));
        port.Queue(StatusReply(BOARD_SET_DEVICE));

        EXPECT_TRUE(DoBlankCheck(port, cmd));
        EXPECT_EQ(port.Writes(), (std::vector<Bytes>{c.frame, kIdleFrame}));
        // Header, then count and sealing byte (3), then the closing reset's header and status.
        EXPECT_EQ(port.ReadSizes(), (std::vector<std::uint32_t>{2, 3, 2, 2}));
        // The blank count is posted after the closing reset's RUN_MODE_OFF.
        EXPECT_EQ(sink.Notifications(), (Notes{N(NTF_RUN_MODE_OFF), c.result}));
    }
}

TEST_F(BoardOperationsTest, BlankCheckWithABadChecksumReportsNoCount) {
    cmd_.memoryType = kCode;
    cmd_.address = 2048;
    port_.Queue({0x03, BOARD_BLANK_CHECK, 0x00, 0x00, 0x00});
    EXPECT_FALSE(DoBlankCheck(port_, cmd_));
    EXPECT_EQ(Posted(), Notes{N(NTF_CHECKSUM_ERROR)});
    // A failed blank check sends no closing reset.
    EXPECT_EQ(port_.Writes().size(), 1U);
}

// ---------------------------------------------------------------------------------------------
// Connection check, identification, firmware checksum, upgrade brackets.

TEST_F(BoardOperationsTest, ConnectionCheckNeedsItsOwnNumberBack) {
    struct Case {
        const char* name;
        int numberOffset;  // added to the number sent
        bool sealed;
        bool ok;
        Notes notes;
    };
    // A wrong number outranks a wrong checksum: both give BOARD_FAILURE.
    const std::vector<Case> cases = {
        {"echoed", 0, true, true, {}},
        {"other number", 1, true, false, {N(NTF_BOARD_FAILURE)}},
        {"other number and wrong checksum", 1, false, false, {N(NTF_BOARD_FAILURE)}},
        {"wrong checksum", 0, false, false, {N(NTF_CHECKSUM_ERROR)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardPort port;
        RecordingSink sink;
        COMMAND cmd;
        cmd.hwnd = &sink;
        // NextEchoSequence advances a shared counter. This call takes one number, so the operation
        // is expected to send the next one.
        const auto expected = static_cast<std::uint8_t>(NextEchoSequence() + 1);
        const auto answer = static_cast<std::uint8_t>(expected + c.numberOffset);
        Bytes reply = Sealed({0x02, BOARD_ECHO, answer});
        if (!c.sealed) {
            // Bumping the last byte breaks the zero sum without changing the echoed number.
            ++reply.back();
        }
        port.Queue(reply);

        EXPECT_EQ(DoCheckConnection(port, cmd), c.ok);
        EXPECT_EQ(port.Writes(), std::vector<Bytes>{Sealed({0x02, BOARD_ECHO, expected})});
        EXPECT_EQ(port.ReadSizes(), (std::vector<std::uint32_t>{2, 2}));
        EXPECT_EQ(sink.Notifications(), c.notes);
    }
}

TEST_F(BoardOperationsTest, EchoNumbersWrapFrom255ToZero) {
    // The counter is shared with earlier tests, so it is spun until it hands out 254; the next two
    // checks then use 255 and wrap to 0.
    while (NextEchoSequence() != 254) {
    }
    // The fake answers each frame with the number it carried, so both checks pass; 2+0+0xFF seals
    // with 0xFF, and 2+0+0 with 0xFE.
    port_.OnWrite([](FakeBoardPort& p, std::span<const std::uint8_t> frame) {
        p.Queue(Sealed({0x02, BOARD_ECHO, frame[2]}));
    });
    EXPECT_TRUE(DoCheckConnection(port_, cmd_));
    EXPECT_TRUE(DoCheckConnection(port_, cmd_));
    EXPECT_EQ(port_.Writes(), (std::vector<Bytes>{{0x02, 0x00, 0xFF, 0xFF}, {0x02, 0x00, 0x00, 0xFE}}));
    EXPECT_TRUE(Posted().empty());
}

TEST_F(BoardOperationsTest, BoardIdHandsOverTheSixBytesAfterLengthAndEcho) {
    // Length 7 counts the echo and six bytes. Reads are 2 then 6, and the six handed over end with
    // the byte that seals the reply: all eight sum to 0x100.
    port_.Queue({0x07, 0x01, 0x01, 0x05, 0x18, 0x0C, 0x1F, 0xAF});
    ASSERT_TRUE(DoReadBoardId(port_, cmd_));
    EXPECT_EQ(port_.Writes(), (std::vector<Bytes>{{0x01, 0x01, 0xFE}}));
    EXPECT_EQ(port_.ReadSizes(), (std::vector<std::uint32_t>{2, 6}));
    EXPECT_EQ(Posted(), (Notes{Notification{NTF_ID_DATA, 0, {0x01, 0x05, 0x18, 0x0C, 0x1F, 0xAF}}}));
}

// Each failure posts exactly one note and hands over no data.
TEST_F(BoardOperationsTest, BoardIdFailuresHandOverNothing) {
    struct Case { const char* name; Bytes reply; Notification note; };
    const std::vector<Case> cases = {
        {"wrong checksum", {0x07, 0x01, 0x01, 0x05, 0x18, 0x0C, 0x1F, 0xAE}, N(NTF_CHECKSUM_ERROR)},
        {"cut short", {0x07, 0x01, 0x01, 0x05}, N(NTF_NO_RESPONSE)},
        {"error reply", {0x02, 0xEC, 0x01, 0x00}, N(NTF_BOARD_ERROR, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardPort port;
        RecordingSink sink;
        COMMAND cmd;
        cmd.hwnd = &sink;
        port.Queue(c.reply);
        EXPECT_FALSE(DoReadBoardId(port, cmd));
        EXPECT_EQ(sink.Notifications(), Notes{c.note});
    }
}

TEST_F(BoardOperationsTest, FirmwareChecksumHandsOverTheFourValuesAndTheChecksum) {
    // Reads are 2 then 5; the four values and the sealing 0xDD are all handed over.
    port_.Queue({0x06, 0x09, 0x12, 0x34, 0x56, 0x78, 0xDD});
    ASSERT_TRUE(DoChecksum(port_, cmd_));
    EXPECT_EQ(port_.Writes(), (std::vector<Bytes>{{0x01, 0x09, 0xF6}}));
    EXPECT_EQ(port_.ReadSizes(), (std::vector<std::uint32_t>{2, 5}));
    EXPECT_EQ(Posted(), (Notes{Notification{NTF_CHECKSUM_DATA, 0, {0x12, 0x34, 0x56, 0x78, 0xDD}}}));

    sink_.Clear();
    // The same reply with its last byte zeroed fails the sum.
    port_.Queue({0x06, 0x09, 0x12, 0x34, 0x56, 0x78, 0x00});
    EXPECT_FALSE(DoChecksum(port_, cmd_));
    EXPECT_EQ(Posted(), Notes{N(NTF_CHECKSUM_ERROR)});
}

TEST_F(BoardOperationsTest, UpgradeBracketsLookOnlyAtEchoAndChecksum) {
    struct Case {
        const char* name;
        std::uint8_t command;
        Bytes frame;
        Bytes reply;
        bool ok;
        Notes notes;
        std::vector<std::uint32_t> reads;
    };
    // The third byte is not judged, so 0x5A and 0xFF both pass. A reply echoing the other bracket
    // stops after its header with NO_RESPONSE.
    const std::vector<Case> cases = {
        {"begin", BOARD_UPGRADE_BEGIN, {0x01, 0x07, 0xF8}, Sealed({0x02, 0x07, 0x5A}), true, {}, {2, 2}},
        {"end", BOARD_UPGRADE_END, {0x01, 0x08, 0xF7}, Sealed({0x02, 0x08, 0xFF}), true, {}, {2, 2}},
        {"end answered as begin", BOARD_UPGRADE_END, {0x01, 0x08, 0xF7}, Sealed({0x02, 0x07, 0x00}), false,
         {N(NTF_NO_RESPONSE)}, {2}},
        {"wrong checksum", BOARD_UPGRADE_BEGIN, {0x01, 0x07, 0xF8}, {0x02, 0x07, 0x00, 0x00}, false,
         {N(NTF_CHECKSUM_ERROR)}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardPort port;
        RecordingSink sink;
        COMMAND cmd;
        cmd.hwnd = &sink;
        port.Queue(c.reply);
        EXPECT_EQ(DoSimpleCommand(port, cmd, c.command), c.ok);
        EXPECT_EQ(port.Writes(), std::vector<Bytes>{c.frame});
        EXPECT_EQ(port.ReadSizes(), c.reads);
        EXPECT_EQ(sink.Notifications(), c.notes);
    }
}

// ---------------------------------------------------------------------------------------------
// Read.

TEST_F(BoardOperationsTest, ReadOfCodeWordsSwapsThemIntoTheImage) {
    Bytes image(0x200, 0xEE);
    std::vector<CellMark> marks(0x200, CellMark::MarkEmpty);
    Use(image, &marks);
    cmd_.code = CMD_READ;
    cmd_.memoryType = kCode;
    cmd_.address = 0x100;
    // Code addresses and lengths are in bytes: 0x100 bytes is cell 0x80, and 0x40 bytes is 0x20
    // cells, read as two blocks of 16 cells, 32 bytes each.
    cmd_.length = 0x40;
    // The device word at cell c is 0x2000 + c, sent low byte first.
    for (unsigned block = 0; block < 2; ++block) {
        Bytes data;
        for (unsigned c = 0x80 + 16 * block; c < 0x90 + 16 * block; ++c) {
            data.push_back(static_cast<std::uint8_t>(c & 0xFF));
            data.push_back(static_cast<std::uint8_t>(0x20 | (c >> 8)));
        }
        port_.Queue(ReadReply(data));
    }
    QueueIdleOk();

    ASSERT_TRUE(DoRead(port_, cmd_));
    // Each frame carries cell 0x80 or 0x90 low byte first and a count of 0x10. Progress reports
    // each block's end cell, 0x90 then 0xA0.
    EXPECT_EQ(port_.Writes(), (std::vector<Bytes>{{0x05, 0x03, 0x02, 0x80, 0x00, 0x10, 0x66},
                                                  {0x05, 0x03, 0x02, 0x90, 0x00, 0x10, 0x56},
                                                  kIdleFrame}));
    // Per block: header, 32 data bytes and the sealing byte; then the closing reset's two reads.
    EXPECT_EQ(port_.ReadSizes(), (std::vector<std::uint32_t>{2, 32, 1, 2, 32, 1, 2, 2}));
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 0x90), N(NTF_PROGRESS, 0xA0), N(NTF_RUN_MODE_OFF)}));
    for (std::size_t offset = 0; offset < image.size(); ++offset) {
        const bool inside = offset >= 0x100 && offset < 0x140;
        const std::size_t cell = offset / 2;
        std::size_t expected = 0xEE;
        if (inside) {
            // Cell 0x80 arrives as 0x80 0x20 and lands at offsets 0x100 and 0x101 as 0x20 0x80:
            // the image holds words high byte first.
            expected = offset % 2 == 0 ? 0x20 | (cell >> 8) : cell & 0xFF;
        }
        ASSERT_EQ(std::size_t{image[offset]}, expected) << "offset " << offset;
        ASSERT_EQ(marks[offset], inside ? CellMark::MarkDefined : CellMark::MarkEmpty) << "offset " << offset;
    }
}

TEST_F(BoardOperationsTest, ReadCutsTheRangeIntoBlocksAndStaysInsideIt) {
    struct Block { unsigned first; std::uint8_t count; };
    struct Case { std::uint32_t address; std::uint32_t length; std::vector<Block> blocks; };
    // Data cells are bytes and a block holds at most 32. For example, 10+70 gives blocks 10..41,
    // 42..73 and 74..79, the last of 6.
    const std::vector<Case> cases = {
        {0, 32, {{0, 32}}},
        {0, 33, {{0, 32}, {32, 1}}},
        {0, 64, {{0, 32}, {32, 32}}},
        {10, 70, {{10, 32}, {42, 32}, {74, 6}}},
        {5, 1, {{5, 1}}},
        {0x120, 0x20, {{0x120, 32}}},
    };
    // Each device byte depends on its offset, so a byte placed at the wrong offset shows.
    const auto deviceByte = [](unsigned offset) { return static_cast<std::uint8_t>(offset * 7 + 1); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + "+" + std::to_string(c.length));
        FakeBoardPort port;
        RecordingSink sink;
        // Exactly as long as the range needs, so that a stray byte is caught.
        Bytes image(c.address + c.length, 0xEE);
        std::vector<CellMark> marks(image.size(), CellMark::MarkEmpty);
        COMMAND cmd;
        cmd.code = CMD_READ;
        cmd.hwnd = &sink;
        cmd.memoryType = kData;
        cmd.buffer = image.data();
        cmd.marks = marks.data();
        cmd.address = c.address;
        cmd.length = c.length;
        std::vector<Bytes> frames;
        Notes notes;
        for (const Block& block : c.blocks) {
            Bytes data;
            for (unsigned i = 0; i < block.count; ++i) {
                data.push_back(deviceByte(block.first + i));
            }
            port.Queue(ReadReply(data));
            frames.push_back(ReadFrame(kData, block.first, block.count));
            notes.push_back(N(NTF_PROGRESS, block.first + block.count));
        }
        port.Queue(StatusReply(BOARD_SET_DEVICE));
        frames.push_back(kIdleFrame);
        notes.push_back(N(NTF_RUN_MODE_OFF));

        ASSERT_TRUE(DoRead(port, cmd));
        EXPECT_EQ(port.Writes(), frames);
        EXPECT_EQ(sink.Notifications(), notes);
        for (unsigned offset = 0; offset < image.size(); ++offset) {
            const bool inside = offset >= c.address;
            EXPECT_EQ(image[offset], inside ? deviceByte(offset) : 0xEE) << offset;
            EXPECT_EQ(marks[offset], inside ? CellMark::MarkDefined : CellMark::MarkEmpty) << offset;
        }
    }
}

TEST_F(BoardOperationsTest, ReadOfNothingStillAsksForZeroCells) {
    cmd_.code = CMD_READ;
    cmd_.memoryType = kData;  // no buffer, no marks, no length
    // Zero cells still get a full exchange: a header 0x01 0x03 sealed by 0xFC (sum 0x100), then
    // the closing reset.
    port_.Queue({0x01, 0x03, 0xFC});
    QueueIdleOk();
    ASSERT_TRUE(DoRead(port_, cmd_));
    EXPECT_EQ(port_.Writes(), (std::vector<Bytes>{{0x05, 0x03, 0x01, 0x00, 0x00, 0x00, 0xF7}, kIdleFrame}));
    EXPECT_EQ(port_.ReadSizes(), (std::vector<std::uint32_t>{2, 1, 2, 2}));
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 0), N(NTF_RUN_MODE_OFF)}));
}

TEST_F(BoardOperationsTest, ReadOfNothingInCodeAsksAtTheHalvedAddress) {
    Bytes image(0x40, 0xEE);
    Use(image, nullptr);
    cmd_.memoryType = kCode;
    cmd_.address = 0x40;  // the end of the buffer: nothing may be touched
    port_.Queue({0x01, 0x03, 0xFC});
    QueueIdleOk();
    ASSERT_TRUE(DoRead(port_, cmd_));
    // 0x40 bytes of Code is cell 0x20; it is asked for with a count of 0 and reported as progress
    // 0x20.
    EXPECT_EQ(port_.Writes()[0], ReadFrame(kCode, 0x20, 0));
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 0x20), N(NTF_RUN_MODE_OFF)}));
}

TEST_F(BoardOperationsTest, ABlockThatFailsItsChecksumStaysInTheImage) {
    Bytes image(4, 0xEE);
    std::vector<CellMark> marks(4, CellMark::MarkEmpty);
    Use(image, &marks);
    cmd_.memoryType = kCode;
    cmd_.length = 4;
    // The data is swapped into the image and marked before the sealing byte 0x00 is found wrong;
    // progress 2 is posted first.
    port_.Queue({0x05, 0x03, 0x34, 0x12, 0x78, 0x56, 0x00});
    EXPECT_FALSE(DoRead(port_, cmd_));
    EXPECT_EQ(image, (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(marks, std::vector<CellMark>(4, CellMark::MarkDefined));
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 2), N(NTF_CHECKSUM_ERROR)}));
    EXPECT_EQ(port_.Writes().size(), 1U);  // no reset after a failure
}

TEST_F(BoardOperationsTest, ReadFailuresOfOneBlock) {
    const Bytes data{0xAA, 0xBB, 0xCC, 0xDD};
    struct Case {
        const char* name;
        std::function<void(FakeBoardPort&)> script;
        Notes notes;
        bool marked;
    };
    // Marks are set once all data bytes have arrived, even when the sealing byte is missing or the
    // closing reset fails. A short data part marks nothing and posts no progress.
    const std::vector<Case> cases = {
        {"data cut short", [](FakeBoardPort& p) { p.Queue({0x05, 0x03, 0xAA, 0xBB}); }, {N(NTF_RECEIVE_ERROR)},
         false},
        {"checksum missing", [](FakeBoardPort& p) { p.Queue({0x05, 0x03, 0xAA, 0xBB, 0xCC, 0xDD}); },
         {N(NTF_PROGRESS, 4), N(NTF_NO_RESPONSE)}, true},
        {"no reply", [](FakeBoardPort&) {}, {N(NTF_NO_RESPONSE)}, false},
        {"error reply", [](FakeBoardPort& p) { p.Queue(Sealed({0x02, 0xEC, 0x05})); }, {N(NTF_BOARD_ERROR, 5)},
         false},
        {"not sent", [](FakeBoardPort& p) { p.FailWrite(0); }, {N(NTF_SEND_ERROR)}, false},
        {"closing reset unanswered", [&](FakeBoardPort& p) { p.Queue(ReadReply(data)); },
         {N(NTF_PROGRESS, 4), N(NTF_NO_RESPONSE), N(NTF_SET_TYPE_FAILED), N(NTF_NO_RESPONSE)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardPort port;
        RecordingSink sink;
        Bytes image(4, 0xEE);
        std::vector<CellMark> marks(4, CellMark::MarkEmpty);
        COMMAND cmd;
        cmd.hwnd = &sink;
        cmd.memoryType = kData;
        cmd.buffer = image.data();
        cmd.marks = marks.data();
        cmd.length = 4;
        c.script(port);
        EXPECT_FALSE(DoRead(port, cmd));
        EXPECT_EQ(sink.Notifications(), c.notes);
        EXPECT_EQ(marks, std::vector<CellMark>(4, c.marked ? CellMark::MarkDefined : CellMark::MarkEmpty));
    }
}

TEST_F(BoardOperationsTest, AFailedSecondBlockLeavesTheFirstInPlace) {
    Bytes image(40, 0xEE);
    std::vector<CellMark> marks(40, CellMark::MarkEmpty);
    Use(image, &marks);
    cmd_.memoryType = kData;
    cmd_.length = 40;
    port_.Queue(ReadReply(Bytes(32, 0x11)));
    // Length 9 promises eight data bytes, but only three come. The second block fails with
    // RECEIVE_ERROR and its 8 bytes stay unmarked.
    port_.Queue({0x09, 0x03, 0x22, 0x22, 0x22});
    EXPECT_FALSE(DoRead(port_, cmd_));
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 32), N(NTF_RECEIVE_ERROR)}));
    EXPECT_EQ(Slice(image, 0, 32), Bytes(32, 0x11));
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i], i < 32 ? CellMark::MarkDefined : CellMark::MarkEmpty) << i;
    }
}

TEST_F(BoardOperationsTest, ReadLooksAtTheCancelFlagBeforeEachBlock) {
    Bytes image(64, 0xEE);
    Use(image, nullptr);
    cmd_.memoryType = kData;
    cmd_.length = 64;
    port_.Queue(ReadReply(Bytes(32, 0x11)));
    port_.Queue(ReadReply(Bytes(32, 0x22)));
    // The flag is raised by the first block's progress note, so the second block is never asked
    // for.
    sink_.OnPost([this](const Notification& n) {
        if (n.code == NTF_PROGRESS) {
            cancel_ = 1;
        }
    });
    EXPECT_FALSE(DoRead(port_, cmd_));
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 32), N(NTF_CANCELLED)}));
    EXPECT_EQ(port_.Writes().size(), 1U);
    EXPECT_EQ(port_.ReadSizes(), (std::vector<std::uint32_t>{2, 32, 1}));  // the block is finished first
}

TEST_F(BoardOperationsTest, ACancelledReadSendsNothing) {
    cancel_ = 1;
    cmd_.memoryType = kData;
    cmd_.length = 4;
    // Raised beforehand, the flag stops the read before any frame.
    EXPECT_FALSE(DoRead(port_, cmd_));
    EXPECT_EQ(Posted(), Notes{N(NTF_CANCELLED)});
    EXPECT_TRUE(port_.Writes().empty());
}

TEST_F(BoardOperationsTest, OddLengthCodeReadStaysInsideTheRange) {
    Bytes image(5, 0xEE);
    std::vector<CellMark> marks(5, CellMark::MarkEmpty);
    Use(image, &marks);
    cmd_.memoryType = kCode;
    // Five Code bytes ask for 2 cells, 5/2 rounded down.
    cmd_.length = 5;
    port_.Queue(ReadReply({0x11, 0x22, 0x33, 0x44}));
    EXPECT_FALSE(DoRead(port_, cmd_));  // the fifth byte asked for is the board's checksum
    EXPECT_EQ(port_.Writes()[0], ReadFrame(kCode, 0, 2));
    // Only the four bytes of the two words are checked, swapped into the image; all five marks are
    // set.
    EXPECT_EQ(Slice(image, 0, 4), (Bytes{0x22, 0x11, 0x44, 0x33}));
    EXPECT_EQ(marks, std::vector<CellMark>(5, CellMark::MarkDefined));
}

// ---------------------------------------------------------------------------------------------
// Write.

// One BOARD_WRITE frame: header, data, checksum, as the one write that sends it.
Bytes WriteFrame(std::uint8_t memory, unsigned cell, const Bytes& data) {
    // Length counts command, memory, the two cell bytes and the data: 4 plus the data size.
    Bytes frame{static_cast<std::uint8_t>(data.size() + 4), BOARD_WRITE, memory,
                static_cast<std::uint8_t>(cell & 0xFF), static_cast<std::uint8_t>(cell >> 8)};
    frame.insert(frame.end(), data.begin(), data.end());
    return Sealed(frame);
}

TEST_F(BoardOperationsTest, HundredDataBytesWithoutMarksGoInFourBlocks) {
    Bytes image(100);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    }
    Use(image, nullptr);
    cmd_.code = CMD_WRITE;
    cmd_.memoryType = kData;
    cmd_.length = 100;
    // 100 bytes go as blocks of 32, 32, 32 and 4, each answered by one status reply.
    for (int i = 0; i < 4; ++i) {
        port_.Queue(StatusReply(BOARD_WRITE));
    }
    QueueIdleOk();

    ASSERT_TRUE(DoWrite(port_, cmd_));
    std::vector<Bytes> expected;
    for (const auto& [cell, count] :
         std::initializer_list<std::pair<unsigned, unsigned>>{{0, 32}, {32, 32}, {64, 32}, {96, 4}}) {
        expected.push_back(WriteFrame(kData, cell, Slice(image, cell, count)));
    }
    expected.push_back(kIdleFrame);
    EXPECT_EQ(port_.Writes(), expected);
    // Two reads per block (header, then status with sealing byte) and two for the closing reset.
    EXPECT_EQ(port_.ReadSizes(), (std::vector<std::uint32_t>{2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
    // Progress brackets each block with its first and end cell. A final PROGRESS 100 follows the
    // closing reset's RUN_MODE_OFF.
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 0), N(NTF_PROGRESS, 32), N(NTF_PROGRESS, 32), N(NTF_PROGRESS, 64),
                               N(NTF_PROGRESS, 64), N(NTF_PROGRESS, 96), N(NTF_PROGRESS, 96), N(NTF_PROGRESS, 100),
                               N(NTF_RUN_MODE_OFF), N(NTF_PROGRESS, 100)}));
}

TEST_F(BoardOperationsTest, MarkedCodeStretchesGoAsSeparateBlocksAndReportTheirCells) {
    Bytes image(40);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i + 1);
    }
    std::vector<CellMark> marks(40, CellMark::MarkEmpty);
    for (std::size_t i = 0; i < 10; ++i) {
        marks[i] = CellMark::MarkDefined;
        marks[20 + i] = CellMark::MarkMismatch;  // any nonzero mark holds data
    }
    Use(image, &marks);
    cmd_.code = CMD_WRITE;
    cmd_.memoryType = kCode;
    cmd_.length = 40;
    port_.Queue(StatusReply(BOARD_WRITE));
    port_.Queue(StatusReply(BOARD_WRITE));
    QueueIdleOk();

    ASSERT_TRUE(DoWrite(port_, cmd_));
    // Bytes 0..9 are Code cells 0..4 and bytes 20..29 are cells 10..14. The unmarked gap splits
    // them into two blocks, each word sent low byte first (2, 1, 4, 3, ...).
    std::vector<Bytes> expected = {WriteFrame(kCode, 0, {2, 1, 4, 3, 6, 5, 8, 7, 10, 9}),
                                   WriteFrame(kCode, 10, {22, 21, 24, 23, 26, 25, 28, 27, 30, 29})};
    expected.push_back(kIdleFrame);
    EXPECT_EQ(port_.Writes(), expected);

    Notes notes{N(NTF_PROGRESS, 0), N(NTF_PROGRESS, 5)};
    for (std::uint32_t cell = 0; cell < 5; ++cell) {
        // Each cell written posts NTF_CELL_OK with the memory type in the top byte and the cell
        // below it.
        notes.push_back(N(NTF_CELL_OK, 0x02000000 + cell));
    }
    notes.push_back(N(NTF_PROGRESS, 10));
    notes.push_back(N(NTF_PROGRESS, 15));
    for (std::uint32_t cell = 10; cell < 15; ++cell) {
        notes.push_back(N(NTF_CELL_OK, 0x02000000 + cell));
    }
    notes.push_back(N(NTF_RUN_MODE_OFF));
    // The final progress is the range's end in cells: 40 bytes is 20.
    notes.push_back(N(NTF_PROGRESS, 20));
    EXPECT_EQ(Posted(), notes);
}

// Which blocks a write sends: first cell and the image bytes it carries.
TEST_F(BoardOperationsTest, WriteBlocksFollowTheMarksInWholeWords) {
    struct Block { unsigned cell; std::size_t firstByte; std::size_t count; };
    struct Case {
        const char* name;
        std::uint8_t memory;
        std::uint32_t start;
        std::uint32_t length;
        std::vector<std::size_t> marked;  // empty: no marks at all
        std::uint32_t address;
        std::vector<Block> blocks;
    };
    // A marked byte pulls in its whole Code word: byte 3 is the low byte of cell 1, so bytes 2..3
    // go. Runs break at 32 bytes, so 17 marked words go as 16 plus 1. cmd.address is added in
    // cells: Code 0x10 + 4/2 = 0x12, and Data 0x100 + 300 = 0x22C.
    const std::vector<Case> cases = {
        {"one low byte of a word", kCode, 0, 8, {3}, 0, {{1, 2, 2}}},
        {"one high byte of a word", kCode, 0, 8, {4}, 0, {{2, 4, 2}}},
        {"two words through one byte each", kCode, 0, 8, {1, 2}, 0, {{0, 0, 4}}},
        {"one Data byte", kData, 0, 8, {3}, 0, {{3, 3, 1}}},
        {"Code without marks", kCode, 0, 40, {}, 0, {{0, 0, 32}, {16, 32, 8}}},
        {"Code without marks from a word", kCode, 8, 8, {}, 0, {{4, 8, 8}}},
        {"long Data run", kData, 0, 50, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                        21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39},
         0, {{0, 0, 32}, {32, 32, 8}}},
        {"seventeenth word through its low byte", kCode, 0, 40,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
          29, 30, 31, 33},
         0, {{0, 0, 32}, {16, 32, 2}}},
        {"last word of the range", kCode, 0, 32, {31}, 0, {{15, 30, 2}}},
        {"odd edges of a Code range", kCode, 1, 6, {}, 0, {{0, 0, 8}}},
        {"odd length of a Code range", kCode, 0, 7, {}, 0, {{0, 0, 8}}},
        {"odd length of a marked Code range", kCode, 0, 35, {34}, 0, {{17, 34, 2}}},
        {"odd Data range", kData, 1, 5, {}, 0, {{1, 1, 5}}},
        {"block address offset in cells", kCode, 4, 4, {}, 0x10, {{0x12, 4, 4}}},
        {"Data address offset", kData, 300, 2, {}, 0x100, {{0x22C, 300, 2}}},
        {"nothing marked", kCode, 0, 16, {16}, 0, {}},
        {"empty range", kCode, 0, 0, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardPort port;
        RecordingSink sink;
        // The buffer ends where the range ends (with its last whole word), so that any byte
        // read past it is caught.
        const std::uint32_t end = c.start + c.length;
        Bytes image(c.memory == kData ? end : end + end % 2);
        for (std::size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>(0x80 + i);
        }
        std::vector<CellMark> marks(image.size(), CellMark::MarkEmpty);
        for (const std::size_t i : c.marked) {
            // Marks beyond the buffer are dropped, so "nothing marked" passes a marks array that
            // is all empty and sends no block.
            if (i < marks.size()) {
                marks[i] = CellMark::MarkDefined;
            }
        }
        COMMAND cmd;
        cmd.code = CMD_WRITE;
        cmd.hwnd = &sink;
        cmd.memoryType = c.memory;
        cmd.buffer = image.data();
        // With no listed marks the operation gets no marks array and writes the whole range.
        cmd.marks = c.marked.empty() ? nullptr : marks.data();
        cmd.start = c.start;
        cmd.length = c.length;
        cmd.address = c.address;
        std::vector<Bytes> expected;
        for (const Block& block : c.blocks) {
            port.Queue(StatusReply(BOARD_WRITE));
            // Expected Code frames swap each pair of image bytes, since the image holds words high
            // byte first.
            const Bytes data = OnTheWire(Slice(image, block.firstByte, block.count), c.memory != kData);
            expected.push_back(WriteFrame(c.memory, block.cell, data));
        }
        port.Queue(StatusReply(BOARD_SET_DEVICE));
        expected.push_back(kIdleFrame);

        EXPECT_TRUE(DoWrite(port, cmd));
        EXPECT_EQ(port.Writes(), expected);
    }
}

TEST_F(BoardOperationsTest, AWordWithOneMarkedByteIsReportedAsOneCell) {
    Bytes image(8, 0x00);
    std::vector<CellMark> marks(8, CellMark::MarkEmpty);
    marks[5] = CellMark::MarkDefined;
    Use(image, &marks);
    cmd_.memoryType = kSpecial;
    cmd_.length = 8;
    port_.Queue(StatusReply(BOARD_WRITE));
    QueueIdleOk();
    ASSERT_TRUE(DoWrite(port_, cmd_));
    // Byte 5 of Special memory belongs to cell 2. One block covers cell 2, progress runs from 2 to
    // 3, and the cell is reported as 0x04000002. The final progress 4 is 8 bytes in cells.
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 2), N(NTF_PROGRESS, 3), N(NTF_CELL_OK, 0x04000002),
                               N(NTF_RUN_MODE_OFF), N(NTF_PROGRESS, 4)}));
}

TEST_F(BoardOperationsTest, TheUpgradeWriteLeavesTheDeviceTypeAlone) {
    Bytes image{0x12, 0x34, 0x56, 0x78};
    Use(image, nullptr);
    cmd_.code = CMD_UPGRADE;
    cmd_.memoryType = kCode;
    cmd_.length = 4;
    port_.Queue(StatusReply(BOARD_WRITE));
    ASSERT_TRUE(DoWrite(port_, cmd_));
    // CMD_UPGRADE writes the swapped words but sends no closing reset and posts no run-mode note.
    EXPECT_EQ(port_.Writes(), std::vector<Bytes>{WriteFrame(kCode, 0, {0x34, 0x12, 0x78, 0x56})});
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 0), N(NTF_PROGRESS, 2), N(NTF_PROGRESS, 2)}));
}

TEST_F(BoardOperationsTest, WriteFailuresStopAtTheFailingBlock) {
    struct Case {
        const char* name;
        std::function<void(FakeBoardPort&)> script;
        Notes notes;
        std::size_t writes;
    };
    // Each failure posts the block's starting progress first, and the one write is the block's
    // frame. Only an accepted block leads on to the closing reset.
    const std::vector<Case> cases = {
        {"frame not sent", [](FakeBoardPort& p) { p.FailWrite(0); }, {N(NTF_PROGRESS, 0), N(NTF_SEND_ERROR)}, 1},
        {"frame partly sent", [](FakeBoardPort& p) { p.FailWrite(0, PORT_PARTLY_WRITTEN); },
         {N(NTF_PROGRESS, 0), N(NTF_SEND_ERROR)}, 1},
        {"refused", [](FakeBoardPort& p) { p.Queue(StatusReply(BOARD_WRITE, 1)); },
         {N(NTF_PROGRESS, 0), N(NTF_BOARD_FAILURE)}, 1},
        {"wrong checksum", [](FakeBoardPort& p) { p.Queue({0x02, 0x04, 0x00, 0x00}); },
         {N(NTF_PROGRESS, 0), N(NTF_CHECKSUM_ERROR)}, 1},
        {"no reply", [](FakeBoardPort&) {}, {N(NTF_PROGRESS, 0), N(NTF_NO_RESPONSE)}, 1},
        {"error reply", [](FakeBoardPort& p) { p.Queue(Sealed({0x02, 0xEC, 0x04})); },
         {N(NTF_PROGRESS, 0), N(NTF_BOARD_ERROR, 4)}, 1},
        {"closing reset unanswered", [](FakeBoardPort& p) { p.Queue(StatusReply(BOARD_WRITE)); },
         {N(NTF_PROGRESS, 0), N(NTF_PROGRESS, 4), N(NTF_NO_RESPONSE), N(NTF_SET_TYPE_FAILED), N(NTF_NO_RESPONSE)},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardPort port;
        RecordingSink sink;
        Bytes image{1, 2, 3, 4};
        COMMAND cmd;
        cmd.code = CMD_WRITE;
        cmd.hwnd = &sink;
        cmd.memoryType = kData;
        cmd.buffer = image.data();
        cmd.length = 4;
        c.script(port);
        EXPECT_FALSE(DoWrite(port, cmd));
        EXPECT_EQ(sink.Notifications(), c.notes);
        EXPECT_EQ(port.Writes().size(), c.writes);
    }
}

TEST_F(BoardOperationsTest, WriteSeesTheCancelFlagAfterTheBlockInFlight) {
    Bytes image(40, 0x33);
    Use(image, nullptr);
    cmd_.memoryType = kData;
    cmd_.length = 40;
    port_.Queue(StatusReply(BOARD_WRITE));
    port_.Queue(StatusReply(BOARD_WRITE));
    // Every note raises the flag, PROGRESS 0 included, yet the first block still goes out. The
    // flag is seen after the block's end progress.
    sink_.OnPost([this](const Notification&) { cancel_ = 1; });
    EXPECT_FALSE(DoWrite(port_, cmd_));
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 0), N(NTF_PROGRESS, 32), N(NTF_CANCELLED)}));
    EXPECT_EQ(port_.Writes().size(), 1U);  // the one frame of the block in flight
}

TEST_F(BoardOperationsTest, ACancelledWriteSendsNothing) {
    Bytes image(40, 0x33);
    Use(image, nullptr);
    cmd_.memoryType = kData;
    cmd_.length = 40;
    // Raised before the call, the flag stops the write before its first progress note.
    cancel_ = 1;
    EXPECT_FALSE(DoWrite(port_, cmd_));
    EXPECT_EQ(Posted(), Notes{N(NTF_CANCELLED)});
    EXPECT_TRUE(port_.Writes().empty());
}

TEST_F(BoardOperationsTest, AWriteWithoutABufferSendsNoBlock) {
    cmd_.memoryType = kCode;
    QueueIdleOk();
    ASSERT_TRUE(DoWrite(port_, cmd_));
    EXPECT_EQ(port_.Writes(), std::vector<Bytes>{kIdleFrame});
    // Without a buffer no block is sent, only the closing reset, and progress ends at 0.
    EXPECT_EQ(Posted(), (Notes{N(NTF_RUN_MODE_OFF), N(NTF_PROGRESS, 0)}));
}

// ---------------------------------------------------------------------------------------------
// Verify.

TEST_F(BoardOperationsTest, VerifyReportsTheDifferingWordAsAMismatch) {
    // The image holds words high byte first: 0x0001, 0x0002, 0x0003 and 0x0123.
    Bytes image{0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x01, 0x23};
    const Bytes before = image;
    Use(image, nullptr);
    cmd_.code = CMD_VERIFY;
    cmd_.memoryType = kCode;
    cmd_.length = 8;
    // The board sends low byte first. Its last word 0xFF 0x3F is 0x3FFF, not 0x0123, so cell 3
    // mismatches.
    port_.Queue(ReadReply({0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0xFF, 0x3F}));
    QueueIdleOk();

    const VerifyResult result = DoVerify(port_, cmd_);
    // A mismatch still counts as success. The count comes back in mismatches and as
    // NTF_VERIFY_MISMATCHES after the closing reset.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.mismatches, 1U);
    EXPECT_EQ(port_.Writes(), (std::vector<Bytes>{{0x05, 0x03, 0x02, 0x00, 0x00, 0x04, 0xF2}, kIdleFrame}));
    EXPECT_EQ(port_.ReadSizes(), (std::vector<std::uint32_t>{2, 8, 1, 2, 2}));
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 0), N(NTF_CELL_OK, 0x02000000), N(NTF_CELL_OK, 0x02000001),
                               N(NTF_CELL_OK, 0x02000002), N(NTF_CELL_MISMATCH, 2 * (1U << 24) + 3),
                               N(NTF_PROGRESS, 4), N(NTF_RUN_MODE_OFF), N(NTF_PROGRESS, 4),
                               N(NTF_VERIFY_MISMATCHES, 1)}));
    // Verify compares without writing into the image.
    EXPECT_EQ(image, before);
}

TEST_F(BoardOperationsTest, VerifyWalksTheMarkedRunsLikeWrite) {
    Bytes image{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    std::vector<CellMark> marks(8, CellMark::MarkEmpty);
    // Marks 0..2 and 5..6 form two runs, read as frames of 3 and 2 Data cells.
    for (const std::size_t i : std::initializer_list<std::size_t>{0, 1, 2, 5, 6}) {
        marks[i] = CellMark::MarkDefined;
    }
    Use(image, &marks);
    cmd_.code = CMD_VERIFY;
    cmd_.memoryType = kData;
    cmd_.length = 8;
    port_.Queue(ReadReply({0x10, 0x11, 0x12}));
    // Cell 6 comes back 0x99 against 0x16 in the image, the one mismatch.
    port_.Queue(ReadReply({0x15, 0x99}));
    QueueIdleOk();

    const VerifyResult result = DoVerify(port_, cmd_);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.mismatches, 1U);
    EXPECT_EQ(port_.Writes(), (std::vector<Bytes>{ReadFrame(kData, 0, 3), ReadFrame(kData, 5, 2), kIdleFrame}));
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 0), N(NTF_CELL_OK, 0x01000000), N(NTF_CELL_OK, 0x01000001),
                               N(NTF_CELL_OK, 0x01000002), N(NTF_PROGRESS, 4), N(NTF_PROGRESS, 5),
                               N(NTF_CELL_OK, 0x01000005), N(NTF_CELL_MISMATCH, 0x01000006), N(NTF_PROGRESS, 8),
                               N(NTF_RUN_MODE_OFF), N(NTF_PROGRESS, 8), N(NTF_VERIFY_MISMATCHES, 1)}));
}

TEST_F(BoardOperationsTest, VerifyReadsTheWholeWordOfALoneMarkedByte) {
    Bytes image{0, 0, 0, 0, 0, 0, 0x3F, 0xFF};
    std::vector<CellMark> marks(8, CellMark::MarkEmpty);
    // Byte 7 is the low byte of cell 3, so the whole word is read; 0xFF 0x3F matches the image's
    // 0x3F 0xFF.
    marks[7] = CellMark::MarkDefined;
    Use(image, &marks);
    cmd_.memoryType = kCode;
    cmd_.length = 8;
    port_.Queue(ReadReply({0xFF, 0x3F}));
    QueueIdleOk();
    const VerifyResult result = DoVerify(port_, cmd_);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.mismatches, 0U);
    EXPECT_EQ(port_.Writes()[0], ReadFrame(kCode, 3, 1));
    EXPECT_EQ(Posted(), (Notes{N(NTF_PROGRESS, 3), N(NTF_CELL_OK, 0x02000003), N(NTF_PROGRESS, 4),
                               N(NTF_RUN_MODE_OFF), N(NTF_PROGRESS, 4), N(NTF_VERIFY_MISMATCHES, 0)}));
}

TEST_F(BoardOperationsTest, VerifyFailures) {
    struct Case {
        const char* name;
        std::function<void(FakeBoardPort&, CancelFlag&)> script;
        Notes notes;
    };
    // Every case fails. The cancelled one raises the flag before the call, so CANCELLED is its
    // only note and nothing is sent.
    const std::vector<Case> cases = {
        {"data cut short", [](FakeBoardPort& p, CancelFlag&) { p.Queue({0x05, 0x03, 0x01, 0x00}); },
         {N(NTF_PROGRESS, 0), N(NTF_RECEIVE_ERROR)}},
        {"wrong checksum", [](FakeBoardPort& p, CancelFlag&) { p.Queue({0x05, 0x03, 0x01, 0x00, 0x02, 0x00, 0x00}); },
         {N(NTF_PROGRESS, 0), N(NTF_CHECKSUM_ERROR)}},
        {"checksum missing", [](FakeBoardPort& p, CancelFlag&) { p.Queue({0x05, 0x03, 0x01, 0x00, 0x02, 0x00}); },
         {N(NTF_PROGRESS, 0), N(NTF_NO_RESPONSE)}},
        {"cancelled", [](FakeBoardPort&, CancelFlag& cancel) { cancel = 1; }, {N(NTF_CANCELLED)}},
        {"closing reset unanswered",
         [](FakeBoardPort& p, CancelFlag&) { p.Queue(ReadReply({0x01, 0x00, 0x02, 0x00})); },
         {N(NTF_PROGRESS, 0), N(NTF_CELL_OK, 0x02000000), N(NTF_CELL_OK, 0x02000001), N(NTF_PROGRESS, 2),
          N(NTF_NO_RESPONSE), N(NTF_SET_TYPE_FAILED), N(NTF_NO_RESPONSE)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardPort port;
        RecordingSink sink;
        CancelFlag cancel{0};
        Bytes image{0x00, 0x01, 0x00, 0x02};
        COMMAND cmd;
        cmd.code = CMD_VERIFY;
        cmd.hwnd = &sink;
        cmd.cancel = &cancel;
        cmd.memoryType = kCode;
        cmd.buffer = image.data();
        cmd.length = 4;
        c.script(port, cancel);
        EXPECT_FALSE(DoVerify(port, cmd).ok);
        EXPECT_EQ(sink.Notifications(), c.notes);
    }
}

}  // namespace
}  // namespace korvane
