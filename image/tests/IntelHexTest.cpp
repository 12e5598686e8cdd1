/*
 * Tests ReadIntelHex and WriteIntelHex on device images whose Code and Special hold words high
 * byte first and whose Data holds bytes. Reader tests load hex text through a TextSource and a
 * FakePrompter, then check words and marks, or, for bad input, the one message that both the
 * result and the prompter receive. Writer tests render a document through a line sink and compare
 * exact records or decoded bytes. They also read the output back to show that values and marks
 * survive the round trip.
 */
#include "image/IntelHex.h"
#include "tests/support/Chips.h"

#include "tests/support/FakePrompter.h"
#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace korvane {
namespace {

using testing::DecodeHex;
using testing::Lines;
using testing::Record;
using testing::TextSource;

constexpr const char* kEof = ":00000001FF";
constexpr const char* kInvalidAddress = "Invalid address in file. Probably it was created for another chip.";

// Holds the result, the filled document and the prompter that heard any messages, so a test can
// check all three after Load returns.
struct Loaded {
    FileResult result;
    CHexDoc doc;
    FakePrompter prompter;
};

std::unique_ptr<Loaded> Load(const char* device, const std::string& text) {
    auto loaded = std::make_unique<Loaded>();
    TextSource source(text);
    loaded->result = ReadIntelHex(loaded->doc, source, testing::Chip(device), loaded->prompter);
    return loaded;
}

// Word number word of a word memory, high byte first: bytes 0x28, 0x8C at 0 and 1 give 0x288C.
std::uint16_t Word(const ImageMemory& memory, std::uint32_t word) {
    return static_cast<std::uint16_t>(memory.bytes[2 * word] << 8 | memory.bytes[2 * word + 1]);
}

// Cells the load touched: defined and mismatch marks both count, empty ones do not.
std::size_t CountMarked(const ImageMemory& memory) {
    return static_cast<std::size_t>(std::count_if(memory.marks.begin(), memory.marks.end(),
                                                  [](CellMark m) { return m != CellMark::MarkEmpty; }));
}

TEST(IntelHexReader, PlacesEachMemoryInTheImageLayout) {
    // Data takes the low byte of each file word from 0x4200, and Special starts at 0x4000, so
    // 0x400E is word (0x400E − 0x4000) / 2 = 7.
    const auto loaded = Load("PIC16F84", Lines({
        Record(0, 4, {0x00, 0x00}),                       // upper address 0 changes nothing
        Record(0x0000, 0, {0x8C, 0x28, 0x03, 0x30}),      // Code words 0x288C, 0x3003
        Record(0x4200, 0, {0x12, 0x00, 0x34, 0x7F}),      // Data 0x12, 0x34; 0x7F dropped
        Record(0x400E, 0, {0xF1, 0x3F}),                  // configuration word 0x3FF1
        kEof,
    }));
    ASSERT_TRUE(loaded->result.IsOk()) << loaded->result.message;
    EXPECT_TRUE(loaded->prompter.messages.empty());
    const CHexDoc& doc = loaded->doc;
    EXPECT_EQ(doc.GetDeviceName(), "PIC16F84");
    EXPECT_EQ(Word(doc.Code(), 0), 0x288C);
    EXPECT_EQ(Word(doc.Code(), 1), 0x3003);
    EXPECT_EQ(doc.Data().bytes[0], 0x12);
    EXPECT_EQ(doc.Data().bytes[1], 0x34);
    EXPECT_EQ(Word(doc.Special(), 7), 0x3FF1);
    // Only the cells the file defines are marked; the rest hold 0x00.
    EXPECT_EQ(CountMarked(doc.Code()), 4U);
    EXPECT_EQ(CountMarked(doc.Data()), 2U);
    EXPECT_EQ(CountMarked(doc.Special()), 2U);
    EXPECT_EQ(doc.Special().marks[13], CellMark::MarkEmpty);
    EXPECT_EQ(doc.Code().bytes[4], 0x00);
    EXPECT_EQ(doc.Code().marks[4], CellMark::MarkEmpty);
}

TEST(IntelHexReader, PlacesByteAndWordEepromsAndTwelveBitParts) {
    // A byte EEPROM's file address is its Data index, so 16 bytes at 0x7FF0 end at byte 0x7FFF.
    const auto bytes = Load("24LC256", Lines({Record(0x7FF0, 0, std::vector<std::uint8_t>(16, 0xA5)), kEof}));
    ASSERT_TRUE(bytes->result.IsOk()) << bytes->result.message;
    EXPECT_EQ(bytes->doc.Data().bytes[0x7FFF], 0xA5);
    EXPECT_EQ(CountMarked(bytes->doc.Data()), 16U);

    // 93C46B keeps its words in Code: file address 0x7E is word 0x7E / 2 = 63, and the file's 34
    // 12 becomes 0x1234.
    const auto words = Load("93C46B", Lines({Record(0x7E, 0, {0x34, 0x12}), kEof}));
    ASSERT_TRUE(words->result.IsOk()) << words->result.message;
    EXPECT_EQ(Word(words->doc.Code(), 63), 0x1234);

    // On PIC16C54 the word at 0x1FFE goes to Special word 0, and the record at 0x400 lands in Code
    // as word 0x400 / 2 = 0x200.
    const auto pic12 = Load("PIC16C54", Lines({Record(0x1FFE, 0, {0xFA, 0x0F}), Record(0x400, 0, {1, 0}), kEof}));
    ASSERT_TRUE(pic12->result.IsOk()) << pic12->result.message;
    EXPECT_EQ(Word(pic12->doc.Special(), 0), 0x0FFA);
    EXPECT_EQ(Word(pic12->doc.Code(), 0x200), 0x0001);  // first user ID word
}

TEST(IntelHexReader, OddCountWordRecordPairsWithTheFollowingByte) {
    // At 0x10, bytes 11 22 make word 8 = 0x2211; 0x33 is the low byte of word 9, whose missing
    // high byte stays 0x00 while both its bytes are marked.
    const auto loaded = Load("PIC16F84", Lines({Record(0x0010, 0, {0x11, 0x22, 0x33}), kEof}));
    ASSERT_TRUE(loaded->result.IsOk());
    const ImageMemory& code = loaded->doc.Code();
    EXPECT_EQ(code.bytes[0x10], 0x22);
    EXPECT_EQ(code.bytes[0x11], 0x11);
    EXPECT_EQ(code.bytes[0x12], 0x00);  // the byte that followed the record
    EXPECT_EQ(code.bytes[0x13], 0x33);
    EXPECT_EQ(CountMarked(code), 4U);
}

TEST(IntelHexReader, RecordsAtOddAddressesOfWordMemoriesExchangeBytesByWord) {
    // The file byte at an odd address is the high byte of the word at the even address below it.
    struct Case {
        unsigned address;
        std::vector<std::uint8_t> data;
        std::vector<std::pair<std::uint32_t, std::uint16_t>> words;  // Code or Special word -> value
        std::size_t marked;
    };
    // Case 0x0003 traced: 0x11 is the high byte of word 1, 0x22 the low and 0x33 the high byte of
    // word 2, so both words are marked whole, four bytes.
    const std::vector<Case> cases = {
        {0x0001, {0xAA, 0xBB}, {{0, 0xAA00}, {1, 0x00BB}}, 4},
        {0x0003, {0x11, 0x22, 0x33}, {{1, 0x1100}, {2, 0x3322}}, 4},
        {0x07FF, {0x3F}, {{0x3FF, 0x3F00}}, 2},             // the last byte of Code
        {0x400F, {0x3F}, {{7, 0x3F00}}, 2},                 // the last byte of Special
        {0x0010, {0x8C, 0x28}, {{8, 0x288C}}, 2},           // an even start as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto loaded = Load("PIC16F84", Lines({Record(c.address, 0, c.data), kEof}));
        ASSERT_TRUE(loaded->result.IsOk()) << loaded->result.message;
        const bool special = c.address >= 0x4000;
        const ImageMemory& memory = special ? loaded->doc.Special() : loaded->doc.Code();
        for (const auto& [word, value] : c.words) EXPECT_EQ(Word(memory, word), value) << word;
        EXPECT_EQ(CountMarked(memory), c.marked);
    }

    // A record that fills in the other half of a word leaves the half already loaded alone.
    const auto halves = Load("PIC16F84", Lines({Record(0x0002, 0, {0x34, 0x12}), Record(0x0001, 0, {0xAB}), kEof}));
    ASSERT_TRUE(halves->result.IsOk()) << halves->result.message;
    // The later record at 0x0001 sets only word 0's high byte; word 1 keeps the 0x1234 loaded
    // before it.
    EXPECT_EQ(Word(halves->doc.Code(), 0), 0xAB00);
    EXPECT_EQ(Word(halves->doc.Code(), 1), 0x1234);
}

TEST(IntelHexReader, EndsAtTheFirstZeroCountRecordOrTheEndOfTheInput) {
    // Reading stops at the end record, so the line after it is never parsed and the load succeeds.
    const auto stopped = Load("PIC16F84", Lines({Record(0, 0, {1, 0}), ":00000001FF", "garbage after the end"}));
    EXPECT_TRUE(stopped->result.IsOk());
    EXPECT_EQ(CountMarked(stopped->doc.Code()), 2U);

    // With no end record, the empty line is passed over and reading goes on to the end of the
    // input.
    const auto unterminated = Load("PIC16F84", Lines({Record(0, 0, {1, 0}), "", Record(2, 0, {2, 0})}));
    EXPECT_TRUE(unterminated->result.IsOk());
    EXPECT_EQ(Word(unterminated->doc.Code(), 1), 0x0002);

    const auto crlf = Load("PIC16F84", Record(0, 0, {5, 0}) + "\r\n" + kEof + "\r\n");
    EXPECT_TRUE(crlf->result.IsOk()) << crlf->result.message;
    EXPECT_EQ(Word(crlf->doc.Code(), 0), 0x0005);
}

// Replaces the record's last two characters, its checksum, with the given text.
std::string WithChecksum(std::string record, const char* checksum) {
    record.replace(record.size() - 2, 2, checksum);
    return record;
}

TEST(IntelHexReader, RefusesBrokenFilesWithTheMessageOfTheFault) {
    // Count 0x10 announces 16 data bytes, but the 30 zeros before the checksum make only 15, so
    // the line is malformed rather than mis-summed.
    const std::string shortRecord = ":10000000" + std::string(30, '0') + "F0";  // says 16 bytes, holds 15
    const std::string badCode = WithChecksum(Record(0x0000, 0, {1, 2}), "00");
    const std::string badData = WithChecksum(Record(0x4200, 0, {1, 0}), "00");
    const std::string badSpecial = WithChecksum(Record(0x4000, 0, {1, 0}), "00");
    const std::string badEeprom = WithChecksum(Record(0x0000, 0, {1}), "00");
    // A type-2 record is checked as a Code record and fails that section's checksum.
    const std::string type2 = Record(0x0000, 2, {0x10, 0x00});  // its type byte is not summed
    // A bad checksum on an upper address record is reported as an invalid file with no icon, not
    // as a checksum error.
    const std::string badUpper = WithChecksum(Record(0, 4, {0, 1}), "00");
    struct Case {
        const char* device;
        std::vector<std::string> lines;
        std::string message;
        MessageIcon icon;
    };
    const std::vector<Case> cases = {
        {"PIC16F84", {shortRecord}, "Invalid HEX file : line 1 " + shortRecord, MessageIcon::None},
        {"PIC16F84", {"ab"}, "Invalid HEX file : line 1 ab", MessageIcon::None},
        {"PIC16F84", {Record(0, 4, {0, 0}), badCode},
         "Invalid CHECKSUM in HEX file (CODE SECTION): line 2 " + badCode, MessageIcon::Error},
        {"PIC16F84", {badData}, "Invalid CHECKSUM in HEX file (DATA SECTION): line 1 " + badData, MessageIcon::Error},
        // The Special section's message gives the line number only; its label is the first four
        // letters of "SPECIAL".
        {"PIC16F84", {badSpecial}, "Invalid CHECKSUM in HEX file (" + std::string("SPECIAL", 4) + " SECTION): line 1 ",
         MessageIcon::Error},
        {"24LC00", {badEeprom}, "Invalid CHECKSUM in HEX file: line 1 " + badEeprom, MessageIcon::Error},
        {"PIC16F84", {type2}, "Invalid CHECKSUM in HEX file (CODE SECTION): line 1 " + type2, MessageIcon::Error},
        {"PIC16F84", {badUpper}, "Invalid HEX file : line 1 " + badUpper, MessageIcon::None},
        // Addresses in no memory of the device, or records that would run past one's end.
        {"PIC16F84", {Record(0x3000, 0, {1, 0})}, kInvalidAddress, MessageIcon::Error},
        {"PIC16F84", {Record(0x07F8, 0, std::vector<std::uint8_t>(16, 0))}, kInvalidAddress, MessageIcon::Error},
        {"PIC16F84", {Record(0x07FF, 0, {1, 2})}, kInvalidAddress, MessageIcon::Error},
        {"PIC16F84", {Record(0x427E, 0, {1, 0, 2, 0})}, kInvalidAddress, MessageIcon::Error},
        {"PIC16F84", {Record(0x400E, 0, {1, 0, 2, 0})}, kInvalidAddress, MessageIcon::Error},
        {"PIC16F84", {Record(0x400F, 0, {1, 2})}, kInvalidAddress, MessageIcon::Error},
        {"PIC16F84", {Record(0, 4, {0, 1}), Record(0x0000, 0, {1, 0})}, kInvalidAddress, MessageIcon::Error},
        {"24LC00", {Record(0x0008, 0, std::vector<std::uint8_t>(16, 0))}, kInvalidAddress, MessageIcon::Error},
        {"PIC16C54", {Record(0x2000, 0, {1, 0})}, kInvalidAddress, MessageIcon::Error},
    };
    // PIC16F84 Code ends at file address 0x800, so 0x07FF with two bytes and 0x07F8 with sixteen
    // both run past it, and an upper address of 1 moves 0x0000 to 0x10000, inside no memory.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto loaded = Load(c.device, Lines(c.lines));
        EXPECT_EQ(loaded->result.status, FileResult::Status::Failed);
        EXPECT_EQ(loaded->result.message, c.message);
        ASSERT_EQ(loaded->prompter.messages.size(), 1U);
        EXPECT_EQ(loaded->prompter.messages[0].first, c.message);
        EXPECT_EQ(loaded->prompter.messages[0].second, c.icon);

        // A fresh document and a SilentPrompter must give the same result message, so the message
        // does not depend on the prompter.
        CHexDoc doc;
        SilentPrompter silent;
        TextSource source(Lines(c.lines));
        EXPECT_EQ(ReadIntelHex(doc, source, testing::Chip(c.device), silent).message, c.message);
    }
}

TEST(IntelHexReader, ChecksumFailureLeavesTheRecordUnmarked) {
    // The record fails its checksum, so none of its bytes stay marked.
    const auto loaded = Load("PIC16F84", Lines({WithChecksum(Record(0x0002, 0, {0x34, 0x12}), "00")}));
    ASSERT_FALSE(loaded->result.IsOk());
    EXPECT_EQ(CountMarked(loaded->doc.Code()), 0U);
}

// ---- writer ----

// In the layout of the image's own device.
std::string Write(const CHexDoc& doc) {
    StringLineSink sink;
    WriteIntelHex(doc, sink);
    return sink.Text();
}

// Cuts text at each CR LF; the piece after the last one is the final record, which the writer
// leaves unterminated. Text ending in CR LF would yield a trailing empty piece.
std::vector<std::string> SplitRecords(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t position = 0;
    while (position <= text.size()) {
        const std::size_t end = text.find("\r\n", position);
        lines.push_back(text.substr(position, end == std::string::npos ? std::string::npos : end - position));
        if (end == std::string::npos) break;
        position = end + 2;
    }
    return lines;
}

TEST(IntelHexWriter, NewImageOfAFourteenBitPicIsAWholeFile) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    const std::string text = Write(doc);
    const auto lines = SplitRecords(text);
    // In 16-byte records, 2048 Code bytes make 128 records, 64 Data bytes spread over 128 file
    // bytes make 8, and Special's 8 words make 1, followed by the end record.
    ASSERT_EQ(lines.size(), 128U + 8U + 1U + 1U);
    // Each word 0x3FFF goes out low byte first as FF 3F; Data bytes 0xFF go out as FF 00, with the
    // high byte zero.
    EXPECT_EQ(lines[0], ":10000000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3F00");
    EXPECT_EQ(lines[127].substr(0, 9), ":1007F000");
    EXPECT_EQ(lines[128], ":10420000FF00FF00FF00FF00FF00FF00FF00FF00B6");
    EXPECT_EQ(lines[135].substr(0, 9), ":10427000");
    EXPECT_EQ(lines[136].substr(0, 9), ":10400000");
    EXPECT_EQ(lines[137], kEof);
    EXPECT_EQ(text.substr(text.size() - 13), "\r\n:00000001FF");  // no line end after the last record
    EXPECT_TRUE(DecodeHex(text).valid);
}

TEST(IntelHexWriter, EmptyCellsSplitRecords) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    // Only bytes 0–7 and 16–17 hold data, so the writer emits one record per run and writes a
    // mismatch mark like a defined one.
    std::fill(doc.Code().marks.begin(), doc.Code().marks.end(), CellMark::MarkEmpty);
    std::fill_n(doc.Code().marks.begin(), 8, CellMark::MarkDefined);      // words 0-3
    std::fill_n(doc.Code().marks.begin() + 16, 2, CellMark::MarkMismatch);  // word 8
    doc.Data().Free();
    doc.Special().Free();
    EXPECT_EQ(Write(doc),
              ":08000000FF3FFF3FFF3FFF3F00\r\n"
              ":02001000FF3FB0\r\n"
              ":00000001FF");
}

TEST(IntelHexWriter, WordWithOneDefinedByteIsWrittenWhole) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    doc.Data().Free();
    doc.Special().Free();
    std::fill(doc.Code().marks.begin(), doc.Code().marks.end(), CellMark::MarkEmpty);
    // With one defined byte, the record still carries the whole word 0x1234 at file address 0x7FE,
    // low byte first.
    doc.Code().marks.back() = CellMark::MarkDefined;  // low byte of the last word only
    doc.Code().bytes[2046] = 0x12;
    doc.Code().bytes[2047] = 0x34;
    EXPECT_EQ(Write(doc), Record(0x07FE, 0, {0x34, 0x12}) + "\r\n:00000001FF");
}

TEST(IntelHexWriter, ReadingBackGivesTheSameImage) {
    CHexDoc original;
    original.NewImage(testing::Chip("PIC16F877"));
    for (std::uint32_t i = 0; i < original.Code().Size(); ++i)
        original.Code().bytes[i] = static_cast<std::uint8_t>(i % 2 ? i * 7 : (i / 2) % 0x40);
    // Bytes 100–129, words 50–64, become empty, so the read-back must reproduce the gap.
    std::fill_n(original.Code().marks.begin() + 100, 30, CellMark::MarkEmpty);
    original.Data().bytes[255] = 0x5A;
    original.Special().bytes[14] = 0x3F;
    original.Special().bytes[15] = 0x72;
    const std::string text = Write(original);

    const auto loaded = Load("PIC16F877", text);
    ASSERT_TRUE(loaded->result.IsOk()) << loaded->result.message;
    for (MemoryType type : {MemoryType::Code, MemoryType::Data, MemoryType::Special}) {
        const ImageMemory& before = original.Memory(type);
        const ImageMemory& after = loaded->doc.Memory(type);
        ASSERT_EQ(before.Size(), after.Size());
        for (std::uint32_t i = 0; i < before.Size(); ++i) {
            EXPECT_EQ(before.marks[i], after.marks[i]) << i;
            // Empty cells are compared by mark only, since their values are not written.
            if (before.marks[i] != CellMark::MarkEmpty) {
                EXPECT_EQ(before.bytes[i], after.bytes[i]) << i;
            }
        }
    }
    EXPECT_EQ(Write(loaded->doc), text);
}

// Keeps what the writer said was coming and what came.
class MeasuringSink final : public LineSink {
public:
    // Fails the test if called after any Write, and records each announced size.
    void Reserve(std::size_t size) override {
        EXPECT_TRUE(text.empty()) << "announced after writing";
        reserved.push_back(size);
    }
    void Write(std::string_view line) override { text.append(line); }
    std::vector<std::size_t> reserved;
    std::string text;
};

TEST(IntelHexWriter, AnnouncesTheTextOfAWholeImageOnceBeforeWritingIt) {
    CHexDoc binary;  // 64 KB of Data as words from 0x4200: past 64 KB twice
    binary.SetBinaryImage(std::vector<std::uint8_t>(0x10000, 0x5A));
    binary.SetDevice(&testing::Chip("PIC16F84"));
    CHexDoc pic, eeprom;
    pic.NewImage(testing::Chip("PIC16F877"));
    eeprom.NewImage(testing::Chip("24LC256"));
    const std::pair<const CHexDoc*, const char*> images[] = {{&pic, "PIC16F877"}, {&eeprom, "24LC256"},
                                                             {&binary, "PIC16F84"}};
    for (const auto& [doc, device] : images) {
        MeasuringSink sink;
        WriteIntelHex(*doc, sink);
        // Each image announces once; the announced size may exceed the text by up to 128
        // characters but never fall short.
        ASSERT_EQ(sink.reserved.size(), 1U) << device;
        EXPECT_GE(sink.reserved[0], sink.text.size()) << device;
        EXPECT_LE(sink.reserved[0], sink.text.size() + 128) << device;
    }
}

TEST(IntelHexWriter, AddressesPastSixtyFourKilobytesUseExtendedRecords) {
    // A 64 KB binary image given a PIC: Data as words from 0x4200 up to 0x241FF.
    CHexDoc doc;
    std::vector<std::uint8_t> bytes(0x10000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    doc.SetBinaryImage(bytes);
    doc.SetDevice(&testing::Chip("PIC16F84"));
    const auto decoded = DecodeHex(Write(doc));
    ASSERT_TRUE(decoded.valid);
    EXPECT_EQ(decoded.extendedRecords, 2);  // into 0x1xxxx, then 0x2xxxx
    // Each Data byte becomes a file word: 65536 bytes give 131072 decoded bytes, with the value
    // low and 0 high.
    ASSERT_EQ(decoded.bytes.size(), 2 * bytes.size());
    for (std::uint32_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(decoded.bytes.at(0x4200 + 2 * i), bytes[i]) << i;
        ASSERT_EQ(decoded.bytes.at(0x4200 + 2 * i + 1), 0) << i;
    }
}

TEST(IntelHexWriter, EepromDataIsWrittenAsBytes) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("24LC00"));
    doc.Data().bytes[3] = 0x42;
    const auto lines = SplitRecords(Write(doc));
    // The 24LC00's Data fits one 16-byte record before the end record; the new image holds 0xFF
    // everywhere except byte 3.
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], Record(0, 0, {0xFF, 0xFF, 0xFF, 0x42, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace korvane
