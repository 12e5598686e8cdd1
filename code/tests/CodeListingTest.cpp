#include "code/CodeListing.h"
#include "catalogue/DeviceTable.h"
#include "code/tests/Gputils.h"
#include "image/DocumentFile.h"
#include "tests/support/Chips.h"

#include <gtest/gtest.h>

namespace korvane::code {
namespace {

CHexDoc LoadExample() {
    CHexDoc doc;
    SilentPrompter prompter;
    EXPECT_TRUE(LoadDocument(doc, std::string(EXAMPLES) + "/pic16f84-demo.hex", FindChip("PIC16F84"), prompter).IsOk());
    return doc;
}

TEST(CodeListing, ExampleProgramReadsWithLabelsAndGaps) {
    const CHexDoc doc = LoadExample();
    const CodeListing listing(doc);
    ASSERT_EQ(listing.Size(), 1024U);
    EXPECT_EQ(listing.LineText(0x00), "0000:  2805  goto    L_0005");
    EXPECT_EQ(listing.LabelAt(0x00), "reset_vector");
    EXPECT_EQ(listing.LineText(0x01), "0001:  ----");  // not in the file
    EXPECT_EQ(listing.LabelAt(0x04), "");             // interrupt vector, but nothing there
    EXPECT_EQ(listing.LabelAt(0x05), "L_0005");
    EXPECT_EQ(listing.LineText(0x0E), "000e:  2011  call    L_0011");
    EXPECT_EQ(listing.LineText(0x10), "0010:  280e  goto    L_000E");
    EXPECT_EQ(listing.LineText(0x16), "0016:  0b8d  decfsz  0x0d, 0x1");
    EXPECT_EQ(listing.BranchTarget(0x0E), 0x11U);
    EXPECT_EQ(listing.BranchTarget(0x16), std::nullopt);
    EXPECT_EQ(listing.LabelAt(0x12), "");
}

TEST(CodeListing, BranchesOnlyLabelWordsThatHoldAValue) {
    CHexDoc doc;
    doc.LayOutEmpty(testing::Chip("PIC16F84"));
    testing::SetCodeWord(doc, 0, 0x2804);  // goto 0x004: the interrupt vector, defined below
    testing::SetCodeWord(doc, 1, 0x2010);  // call 0x010: nothing there
    testing::SetCodeWord(doc, 2, 0x2C00);  // goto 0x400: past the 1K words, data
    testing::SetCodeWord(doc, 4, 0x0009);
    const CodeListing listing(doc);
    EXPECT_EQ(listing.InstructionTextAt(0), "goto    interrupt_vector");
    EXPECT_EQ(listing.InstructionTextAt(1), "call    0x0010");
    EXPECT_EQ(listing.BranchTarget(1), 0x10U);  // still walkable in the view
    EXPECT_EQ(listing.LabelAt(0x10), "");
    EXPECT_EQ(listing.InstructionTextAt(2), "dw      0x2c00");
    EXPECT_EQ(listing.BranchTarget(2), std::nullopt);
    EXPECT_EQ(listing.LabelAt(4), "interrupt_vector");
}

TEST(CodeListing, TwelveBitPartsPrintThreeDigitsAndKeepTheirIdWordsAsData) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16C54"));
    doc.SetCellMismatch(3, MemoryType::Code);
    const CodeListing listing(doc);
    ASSERT_EQ(listing.Size(), 516U);
    EXPECT_EQ(listing.Core(), PicCore::Baseline12);
    EXPECT_EQ(listing.ProgramWords(), 512U);
    EXPECT_EQ(listing.ResetVector(), 0x1FFU);
    EXPECT_EQ(listing.InterruptVector(), std::nullopt);
    EXPECT_EQ(listing.LabelAt(0x1FF), "reset_vector");
    EXPECT_EQ(listing.LineText(0x1FF), "1ff:  fff  xorlw   0xff");
    EXPECT_EQ(listing.LineText(0x200), "200:  fff  dw      0x0fff");
    EXPECT_TRUE(listing.Line(3).mismatch);
    EXPECT_FALSE(listing.Line(2).mismatch);
}

TEST(CodeListing, WordsWiderThanTheCoreDecodeTheirCoreBitsAndShowAsStored) {
    CHexDoc doc;
    doc.LayOutEmpty(testing::Chip("PIC16F84"));
    testing::SetCodeWord(doc, 0, 0xFFFF);
    const CodeListing listing(doc);
    EXPECT_EQ(listing.LineText(0), "0000:  ffff  addlw   0xff");
}

// A branch holds the address within a code page; the page is the one it sits in.
TEST(CodeListing, BranchesLeadIntoTheCodePageOfTheirOwnAddress) {
    struct Case {
        const char* device;
        std::uint32_t at;
        std::uint16_t word;
        std::uint32_t target;
        const char* text;  // the line: gpdasm's operand, the label of the paged target
    };
    const Case cases[] = {
        {"PIC16F877", 0x0810, 0x2805, 0x0805, "0810:  2805  goto    L_0805"},
        {"PIC16F877", 0x1FFF, 0x2010, 0x1810, "1fff:  2010  call    L_1810"},
        {"PIC16F877", 0x07FE, 0x2FFF, 0x07FF, "07fe:  2fff  goto    L_07FF"},
        {"PIC16F84", 0x03F0, 0x2805, 0x0005, "03f0:  2805  goto    L_0005"},    // one page
        {"PIC16C57", 0x0210, 0x0A05, 0x0205, "210:  a05  goto    L_0205"},      // 512-word pages
        {"PIC16C57", 0x03F0, 0x0910, 0x0210, "3f0:  910  call    L_0210"},      // call: 8 bits of the page
    };
    for (const Case& c : cases) {
        CHexDoc doc;
        doc.LayOutEmpty(testing::Chip(c.device));
        testing::SetCodeWord(doc, c.at, c.word);
        testing::SetCodeWord(doc, c.target, 0x0000);
        testing::SetCodeWord(doc, c.target & (CorePageWords(*CoreOf(FindChip(c.device))) - 1), 0x0000);  // defined, to be labelled wrongly
        const CodeListing listing(doc);
        EXPECT_EQ(listing.BranchTarget(c.at), c.target) << c.device << " " << c.at;
        EXPECT_EQ(listing.LineText(c.at), c.text) << c.device;
        // The word the operand names in the first page is no target, unless it is the target.
        const std::uint32_t inFirstPage = c.target & (CorePageWords(*CoreOf(FindChip(c.device))) - 1);
        if (inFirstPage != c.target) {
            EXPECT_EQ(listing.LabelAt(inFirstPage), "") << c.device;
        }
    }
}

TEST(CodeListing, DevicesWithoutAPicCoreHaveNoListing) {
    for (const char* device : {"24LC256", "93LC46B"}) {
        CHexDoc doc;
        doc.NewImage(testing::Chip(device));
        EXPECT_TRUE(CodeListing(doc).IsEmpty()) << device;
    }
    CHexDoc binary;  // Code words taken from a binary file, no device given
    binary.SetBinaryImage({0x28, 0x00});
    EXPECT_TRUE(CodeListing(binary).IsEmpty());
}

}  // namespace
}  // namespace korvane::code
