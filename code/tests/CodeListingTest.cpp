#include "code/CodeListing.h"
#include "code/tests/Gputils.h"
#include "image/DocumentFile.h"

#include <gtest/gtest.h>

namespace korvane::code {
namespace {

CHexDoc LoadExample() {
    CHexDoc doc;
    SilentPrompter prompter;
    EXPECT_TRUE(LoadDocument(doc, std::string(EXAMPLES) + "/pic16f84-demo.hex", "PIC16F84", prompter).IsOk());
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
    doc.LayOutEmpty("PIC16F84");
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
    doc.NewImage("PIC16C54");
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
    doc.LayOutEmpty("PIC16F84");
    testing::SetCodeWord(doc, 0, 0xFFFF);
    const CodeListing listing(doc);
    EXPECT_EQ(listing.LineText(0), "0000:  ffff  addlw   0xff");
}

TEST(CodeListing, DevicesWithoutAPicCoreHaveNoListing) {
    for (const char* device : {"24LC256", "93LC46B", "NO-SUCH-CHIP"}) {
        CHexDoc doc;
        doc.NewImage(device);
        EXPECT_TRUE(CodeListing(doc).IsEmpty()) << device;
    }
}

}  // namespace
}  // namespace korvane::code
