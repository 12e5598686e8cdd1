/*
 * Checks CompareWithFileImage, which compares an image with a loaded file, returns the number of
 * mismatches and marks the differing image cells. In the first table, each row prepares a new
 * image and an empty file laid out for the same device. The test then checks the count, one cell's
 * mark, and that the image's Code bytes are left as they were. The second table loads one image
 * memory's bytes as a binary file and compares with the binary flag set, once with an exact copy
 * and once with a shorter copy that has one flipped bit.
 */
#include "image/ImageCompare.h"
#include "tests/support/Chips.h"

#include "image/HexDoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace korvane {
namespace {

constexpr auto E = CellMark::MarkEmpty;
constexpr auto D = CellMark::MarkDefined;
constexpr auto M = CellMark::MarkMismatch;

// One table row: setUp edits image and file before the comparison, mismatches is the count the
// comparison must return, and memory, byte and mark name the image cell checked afterwards.
struct CompareCase {
    const char* name;
    std::function<void(CHexDoc& image, CHexDoc& file)> setUp;
    std::uint32_t mismatches;
    MemoryType memory;
    std::uint32_t byte;    // a byte whose mark is checked
    CellMark mark;
};

// gtest prints a parameter through this, so a failing row shows its name instead of raw bytes.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class ImageCompareTest : public ::testing::TestWithParam<CompareCase> {};

// The file as a HEX load leaves it: laid out for the device, only some cells defined.
TEST_P(ImageCompareTest, MarksWhatTheFileDefines) {
    CHexDoc image;
    image.NewImage(testing::Chip("PIC16F84"));
    CHexDoc file;
    file.LayOutEmpty(testing::Chip("PIC16F84"));
    const CompareCase& c = GetParam();
    c.setUp(image, file);
    const auto valuesBefore = image.Code().bytes;
    EXPECT_EQ(CompareWithFileImage(image, file, false), c.mismatches);
    EXPECT_EQ(image.Memory(c.memory).marks[c.byte], c.mark);
    EXPECT_EQ(image.Code().bytes, valuesBefore);  // the image's values never change
}

// Writes a file byte and marks it defined; the first row shows that a file with no defined cells
// gives no mismatch.
void Define(CHexDoc& doc, MemoryType type, std::uint32_t byte, std::uint8_t value) {
    doc.Memory(type).bytes[byte] = value;
    doc.Memory(type).marks[byte] = D;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageCompareTest,
    ::testing::Values(
        CompareCase{"NothingDefinedNothingMarked", [](CHexDoc&, CHexDoc&) {}, 0, MemoryType::Code, 0, D},
        CompareCase{"EqualWordIsDefinedAgain",
                    [](CHexDoc& image, CHexDoc& file) {
                        image.SetCellMismatch(1, MemoryType::Code);  // red from an earlier verify
                        // Bytes 2 and 3 hold word 1, high byte first; the file word 0x3FFF equals
                        // the image's, so the earlier mismatch mark returns to defined and nothing
                        // is counted.
                        Define(file, MemoryType::Code, 2, 0x3F);
                        Define(file, MemoryType::Code, 3, 0xFF);
                    },
                    0, MemoryType::Code, 3, D},
        CompareCase{"DifferingLowByteMarksTheWord",
                    [](CHexDoc&, CHexDoc& file) {
                        // Word 2 becomes 0x3F00 against the image's 0x3FFF; only its low byte
                        // differs, yet the checked byte 4 is the high byte, so the whole word is
                        // marked.
                        Define(file, MemoryType::Code, 4, 0x3F);
                        Define(file, MemoryType::Code, 5, 0x00);
                    },
                    1, MemoryType::Code, 4, M},
        CompareCase{"EmptyImageCellDiffers",
                    [](CHexDoc& image, CHexDoc& file) {
                        // The file byte equals the image byte, but the empty image cell still
                        // counts as a mismatch.
                        image.Data().marks[7] = E;
                        Define(file, MemoryType::Data, 7, image.Data().bytes[7]);
                    },
                    1, MemoryType::Data, 7, M},
        CompareCase{"UndefinedNeighbourUntouched",
                    [](CHexDoc&, CHexDoc& file) {
                        Define(file, MemoryType::Data, 7, 0x00);
                        Define(file, MemoryType::Special, 14, 0x00);
                    },
                    2, MemoryType::Data, 8, D}),
    [](const ::testing::TestParamInfo<CompareCase>& param) { return param.param.name; });

struct BinaryCase {
    const char* device;
    MemoryType saved;  // the memory a binary save of the image writes
};

void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.device; }

class ImageCompareBinaryTest : public ::testing::TestWithParam<BinaryCase> {};

// A binary file loads as a Data memory alone, may be shorter, and is compared with the memory
// it was saved from.
TEST_P(ImageCompareBinaryTest, ComparesTheMemoryABinarySaveHolds) {
    CHexDoc image;
    image.NewImage(testing::Chip(GetParam().device));
    const ImageMemory& saved = image.Memory(GetParam().saved);
    CHexDoc file;
    file.SetBinaryImage(saved.bytes);
    EXPECT_EQ(CompareWithFileImage(image, file, true), 0U);

    // Four bytes with bit 0 of byte 1 flipped: the shorter file gives exactly one mismatch.
    file.SetBinaryImage({saved.bytes[0], static_cast<std::uint8_t>(saved.bytes[1] ^ 0x01), saved.bytes[2],
                         saved.bytes[3]});
    EXPECT_EQ(CompareWithFileImage(image, file, true), 1U);
    // saved refers into the image, so it shows the marks the comparison set; byte 2 is equal in
    // both and stays defined.
    EXPECT_EQ(saved.marks[1], M);
    EXPECT_EQ(saved.marks[2], D);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageCompareBinaryTest,
                         ::testing::Values(BinaryCase{"PIC16F84", MemoryType::Code},
                                         BinaryCase{"93C46B", MemoryType::Code},
                                         BinaryCase{"24LC256", MemoryType::Data}),
                         [](const ::testing::TestParamInfo<BinaryCase>& param) { return param.param.device; });

}  // namespace
}  // namespace korvane
