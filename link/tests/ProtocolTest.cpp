/*
 * Tests the board frame format and the helpers around it: the checksum byte, frame building, the
 * process-wide echo sequence counter, the notification variant chosen from a record's memory type
 * and programming mode, and the packing of cell words.
 */
#include "link/Notifications.h"
#include "link/Protocol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

namespace korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The checksum brings the sum of all bytes to a multiple of 256. For example
// 0x05+0x03+0x02+0x80+0x00+0x10 is 154, and 256-154 is 102, or 0x66. An empty input and sums
// already at 256 or 512 give 0x00.
TEST(FrameChecksum, MakesTheFrameSumAMultipleOf256) {
    struct Case { Bytes bytes; std::uint8_t checksum; };
    const Case cases[] = {
        {{}, 0x00},
        {{0x01, 0x01}, 0xFE},
        {{0x02, 0x00, 0x01}, 0xFD},
        {{0x80, 0x80}, 0x00},              // already a multiple of 256
        {{0xFF, 0xFF, 0x02}, 0x00},        // 512
        {{0xFF}, 0x01},
        {{0x02, 0x02, 0x05}, 0xF7},
        {{0x05, 0x03, 0x02, 0x80, 0x00, 0x10}, 0x66},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameChecksum(c.bytes), c.checksum) << ::testing::PrintToString(c.bytes);
    }
}

// A frame is one count byte, the command, the parameters and the checksum. The count covers the
// command plus the parameters, so BOARD_READ with 4 parameters starts with 0x05, and the checksum
// covers every byte before it, count included.
TEST(BuildFrame, PutsTheLengthCommandParametersAndChecksum) {
    struct Case { std::uint8_t command; Bytes parameters; Bytes frame; };
    const Case cases[] = {
        {BOARD_IDENTIFY, {}, {0x01, 0x01, 0xFE}},
        {BOARD_ECHO, {0x01}, {0x02, 0x00, 0x01, 0xFD}},
        {BOARD_SET_DEVICE, {0x05}, {0x02, 0x02, 0x05, 0xF7}},
        {BOARD_ERASE, {0x02}, {0x02, 0x05, 0x02, 0xF7}},
        {BOARD_READ, {0x02, 0x80, 0x00, 0x10}, {0x05, 0x03, 0x02, 0x80, 0x00, 0x10, 0x66}},
        {BOARD_BLANK_CHECK, {0x02, 0x00, 0x04}, {0x04, 0x06, 0x02, 0x00, 0x04, 0xF0}},
        {BOARD_UPGRADE_BEGIN, {}, {0x01, 0x07, 0xF8}},
        {BOARD_CHECKSUM, {}, {0x01, 0x09, 0xF6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildFrame(c.command, c.parameters), c.frame) << "command " << int{c.command};
    }
}

// 3 header parameters plus 32 data bytes give 35 parameters. The count is 35+1=36 and the frame
// has 1+36+1=38 bytes. The first data byte sits at index 5 after count, command and the three
// header bytes, and the last data byte, 0xA0+31=0xBF, sits at index 36.
TEST(BuildFrame, AWriteOf32DataBytesIs38BytesLongWithN36) {
    Bytes parameters{0x02, 0x10, 0x00};  // memory type, address low, address high
    for (std::uint8_t i = 0; i < 32; ++i) {
        parameters.push_back(static_cast<std::uint8_t>(0xA0 + i));
    }
    const Bytes frame = BuildFrame(BOARD_WRITE, parameters);
    ASSERT_EQ(frame.size(), 38U);
    EXPECT_EQ(frame[0], 36);
    EXPECT_EQ(frame[1], BOARD_WRITE);
    EXPECT_EQ(frame[5], 0xA0);
    EXPECT_EQ(frame[36], 0xBF);
    EXPECT_EQ(std::accumulate(frame.begin(), frame.end(), 0U) % 256U, 0U);
}

// Each of these runs in a fresh copy of the test program, where no echo has been sent yet.
TEST(EchoSequenceDeathTest, FirstRequestOfTheProgramCarriesOne) {
    // The threadsafe style runs the death statement in a freshly started copy of the test program,
    // so the counter starts unused. The sequence value is passed out as the exit code, which holds
    // 0 to 255.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(NextEchoSequence()), ::testing::ExitedWithCode(1), "");
}

// Each EXPECT_EXIT starts from an unused counter, so nth counts calls from the first: the 255th
// returns 255 and the 256th wraps to 0.
TEST(EchoSequenceDeathTest, The255thRequestCarries255AndThe256thCarriesZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto nth = [](int n) {
        std::uint8_t value = 0;
        for (int i = 0; i < n; ++i) {
            value = NextEchoSequence();
        }
        return value;
    };
    EXPECT_EXIT(std::exit(nth(255)), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(std::exit(nth(256)), ::testing::ExitedWithCode(0), "");
}

// Runs in the shared process, so it starts wherever earlier calls left the counter. It checks only
// that each value is one more than the last modulo 256, and 301 consecutive values must pass a
// 255-to-0 wrap.
TEST(EchoSequence, EachRequestCarriesTheNextNumberWrappingAt256) {
    std::uint8_t previous = NextEchoSequence();
    bool wrapped = false;
    for (int i = 0; i < 300; ++i) {
        const std::uint8_t next = NextEchoSequence();
        EXPECT_EQ(next, static_cast<std::uint8_t>(previous + 1));
        wrapped = wrapped || (previous == 255 && next == 0);
        previous = next;
    }
    EXPECT_TRUE(wrapped);
}

TEST(EchoSequence, ConcurrentRequestsNeverShareANumber) {
    constexpr int kThreads = 4;
    std::array<std::array<int, 256>, kThreads> seen{};
    {
        // The jthreads join when this block ends, so every call is counted before the check below.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&seen, t] {
                for (int i = 0; i < 64; ++i) {
                    ++seen[static_cast<std::size_t>(t)][NextEchoSequence()];
                }
            });
        }
    }
    // 4 x 64 numbers handed out one after another cover 256 consecutive values exactly once.
    for (std::size_t value = 0; value < 256; ++value) {
        int times = 0;
        for (const auto& counts : seen) {
            times += counts[value];
        }
        EXPECT_EQ(times, 1) << "value " << value;
    }
}

// Sets only the two fields VariantCode and VariantOf are tested on; the rest keep COMMAND's
// defaults.
COMMAND Record(MemoryType memory, std::uint8_t programmingMode) {
    COMMAND cmd;
    cmd.memoryType = static_cast<std::uint8_t>(memory);
    cmd.programmingMode = programmingMode;
    return cmd;
}

// Read, write and verify codes follow the memory type, except that modes 130 and 132 give the data
// variant for a code record. Modes 131 and 133 keep code, a special record stays special, and
// erase and blank-check codes ignore the mode.
TEST(VariantCode, FollowsTheMemoryExceptFor16BitMicrowireTransfers) {
    struct Case { MemoryType memory; std::uint8_t mode; std::uint32_t first; std::uint32_t expected; };
    const Case cases[] = {
        {MemoryType::Code, 5, NTF_READ_STARTED_CODE, NTF_READ_STARTED_CODE},
        {MemoryType::Data, 5, NTF_READ_STARTED_CODE, NTF_READ_STARTED_DATA},
        {MemoryType::Special, 5, NTF_READ_STARTED_CODE, NTF_READ_STARTED_SPECIAL},
        {MemoryType::Code, 130, NTF_READ_STARTED_CODE, NTF_READ_STARTED_DATA},
        {MemoryType::Code, 132, NTF_WRITE_STARTED_CODE, NTF_WRITE_STARTED_DATA},
        {MemoryType::Code, 130, NTF_VERIFY_STARTED_CODE, NTF_VERIFY_STARTED_DATA},
        {MemoryType::Code, 131, NTF_WRITE_STARTED_CODE, NTF_WRITE_STARTED_CODE},  // 8-bit organisation
        {MemoryType::Code, 133, NTF_READ_STARTED_CODE, NTF_READ_STARTED_CODE},
        {MemoryType::Data, 132, NTF_WRITE_STARTED_CODE, NTF_WRITE_STARTED_DATA},
        {MemoryType::Special, 130, NTF_VERIFY_STARTED_CODE, NTF_VERIFY_STARTED_SPECIAL},
        // Erase and the blank-check results have no exception.
        {MemoryType::Code, 130, NTF_ERASE_STARTED_CODE, NTF_ERASE_STARTED_CODE},
        {MemoryType::Code, 132, NTF_BLANK_RESULT_CODE, NTF_BLANK_RESULT_CODE},
        {MemoryType::Data, 1, NTF_ERASE_STARTED_CODE, NTF_ERASE_STARTED_DATA},
        {MemoryType::Special, 1, NTF_BLANK_RESULT_CODE, NTF_BLANK_RESULT_SPECIAL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VariantCode(c.first, Record(c.memory, c.mode)), c.expected)
            << "memory " << static_cast<int>(c.memory) << " mode " << int{c.mode} << " first " << c.first;
    }
}

// With the second argument true, a mode-130 code record maps to Code, not Data.
TEST(VariantOf, OnlyAnEraseRecordIgnoresTheMicrowireException) {
    const COMMAND microwire = Record(MemoryType::Code, 130);
    EXPECT_EQ(VariantOf(microwire, false), MemoryVariant::Data);
    EXPECT_EQ(VariantOf(microwire, true), MemoryVariant::Code);
    EXPECT_EQ(VariantOf(Record(MemoryType::Special, 132), false), MemoryVariant::Special);
    EXPECT_EQ(VariantOf(Record(MemoryType::Data, 1), true), MemoryVariant::Data);
}

// The memory type goes in the top byte and the cell in the low 16 bits, so bits above them are
// dropped: 0x12345 is stored as 0x2345.
TEST(CellWord, PutsTheMemoryTypeAboveTheSixteenBitCell) {
    EXPECT_EQ(CellWord(2, 3), 0x02000003U);
    EXPECT_EQ(CellWord(4, 0x2007), 0x04002007U);
    EXPECT_EQ(CellWord(1, 0x12345), 0x01002345U);
}

}  // namespace
}  // namespace korvane
