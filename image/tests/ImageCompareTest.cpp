#include "image/ImageCompare.h"

#include "image/HexDoc.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

constexpr auto E = CellMark::MarkEmpty;
constexpr auto D = CellMark::MarkDefined;
constexpr auto M = CellMark::MarkMismatch;

struct CompareCase {
    const char* name;
    std::function<void(CHexDoc& image, CHexDoc& file)> setUp;
    std::uint32_t mismatches;
    MemoryType memory;
    std::uint32_t byte;    // a byte whose mark is checked
    CellMark mark;
};

class ImageCompareTest : public testing::TestWithParam<CompareCase> {};

// The file as a HEX load leaves it: laid out for the device, only some cells defined.
TEST_P(ImageCompareTest, MarksWhatTheFileDefines) {
    CHexDoc image;
    image.NewImage("PIC16F84");
    CHexDoc file;
    file.LayOutEmpty("PIC16F84");
    const CompareCase& c = GetParam();
    c.setUp(image, file);
    const auto valuesBefore = image.Code().bytes;
    EXPECT_EQ(CompareWithFileImage(image, file), c.mismatches);
    EXPECT_EQ(image.Memory(c.memory).marks[c.byte], c.mark);
    EXPECT_EQ(image.Code().bytes, valuesBefore);  // the image's values never change
}

void Define(CHexDoc& doc, MemoryType type, std::uint32_t byte, std::uint8_t value) {
    doc.Memory(type).bytes[byte] = value;
    doc.Memory(type).marks[byte] = D;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageCompareTest,
    testing::Values(
        CompareCase{"NothingDefinedNothingMarked", [](CHexDoc&, CHexDoc&) {}, 0, MemoryType::Code, 0, D},
        CompareCase{"EqualWordIsDefinedAgain",
                    [](CHexDoc& image, CHexDoc& file) {
                        image.SetCellMismatch(1, MemoryType::Code);  // red from an earlier verify
                        Define(file, MemoryType::Code, 2, 0x3F);
                        Define(file, MemoryType::Code, 3, 0xFF);
                    },
                    0, MemoryType::Code, 3, D},
        CompareCase{"DifferingLowByteMarksTheWord",
                    [](CHexDoc&, CHexDoc& file) {
                        Define(file, MemoryType::Code, 4, 0x3F);
                        Define(file, MemoryType::Code, 5, 0x00);
                    },
                    1, MemoryType::Code, 4, M},
        CompareCase{"EmptyImageCellDiffers",
                    [](CHexDoc& image, CHexDoc& file) {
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
    [](const testing::TestParamInfo<CompareCase>& param) { return param.param.name; });

// A binary file is a Data memory alone, and may be shorter than the image's.
TEST(ImageCompareBinaryTest, ComparesTheDataItHas) {
    CHexDoc image;
    image.NewImage("PIC16F84");
    CHexDoc file;
    file.SetBinaryImage({0xFF, 0x00, 0xFF});
    EXPECT_EQ(CompareWithFileImage(image, file), 1U);
    EXPECT_EQ(image.Data().marks[1], M);
    EXPECT_EQ(image.Data().marks[2], D);
    EXPECT_EQ(image.Code().marks[0], D);
}

}  // namespace
}  // namespace korvane
