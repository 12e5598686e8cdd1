/*
 * Tests DisassemblyViewModel apart from any widget: Enter following goto and call with a back
 * stack, caret following and scrolling, key movement, replacement of the listing, and the painted
 * and spoken text of each line. The fixture lays out an empty 1K-word PIC16F84 image with five
 * words set and lets four lines fit, so page and scroll expectations use a four-line window. The
 * listing is built from the document and handed to the model, so a change to the document reaches
 * the model only through a new SetListing.
 */
#include "code/DisassemblyViewModel.h"
#include "code/tests/Gputils.h"
#include "tests/support/Chips.h"

#include <gtest/gtest.h>

namespace korvane::code {
namespace {

using Key = DisassemblyViewModel::Key;

// 0: goto 5, 1: call 8, 5: goto 1, 6: movlw, 8: return; the rest of the 1K words empty.
class DisassemblyViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_.LayOutEmpty(testing::Chip("PIC16F84"));
        testing::SetCodeWord(doc_, 0, 0x2805);
        testing::SetCodeWord(doc_, 1, 0x2008);
        testing::SetCodeWord(doc_, 5, 0x2801);
        testing::SetCodeWord(doc_, 6, 0x3041);
        testing::SetCodeWord(doc_, 8, 0x0008);
        // The window size is set before the listing so the first scroll position is computed for
        // four lines.
        model_.SetLinesThatFit(4);
        model_.SetListing(CodeListing(doc_));
    }

    CHexDoc doc_;
    DisassemblyViewModel model_;
};

// Each branch pushes the line it left, so the three Enters stack 0, 5 and 1. Enter on the return
// at 8 pushes nothing and gives back the line itself. The three Backs then unwind 1, 5, 0, and a
// fourth finds the stack empty and leaves Current at 0.
TEST_F(DisassemblyViewModelTest, EnterWalksBranchesAndBackRetracesThem) {
    EXPECT_EQ(model_.Enter(), 5U);  // goto 5
    EXPECT_EQ(model_.Enter(), 1U);  // goto 1
    EXPECT_EQ(model_.Enter(), 8U);  // call 8
    EXPECT_EQ(model_.Current(), 8U);
    EXPECT_EQ(model_.Enter(), 8U);  // not a branch: the hex caret goes to the line itself
    EXPECT_EQ(model_.Back(), 1U);
    EXPECT_EQ(model_.Back(), 5U);
    EXPECT_EQ(model_.Back(), 0U);
    EXPECT_FALSE(model_.CanGoBack());
    EXPECT_EQ(model_.Back(), std::nullopt);
    EXPECT_EQ(model_.Current(), 0U);
}

// The call operand 0x005 is taken inside the 2K page of the calling word: 0x0810 lies in page 1
// (0x0800 to 0x0FFF), so the target is 0x0800 + 0x005 = 0x0805 and not 0x0005. Back returns to the
// call.
TEST(DisassemblyViewModel, EnterStaysInTheCodePageOfTheBranch) {
    CHexDoc doc;
    doc.LayOutEmpty(testing::Chip("PIC16F877"));
    testing::SetCodeWord(doc, 0x0810, 0x2005);  // call 0x005, in page 1
    testing::SetCodeWord(doc, 0x0805, 0x0008);
    testing::SetCodeWord(doc, 0x0005, 0x0008);
    DisassemblyViewModel model;
    model.SetLinesThatFit(4);
    model.SetListing(CodeListing(doc));
    model.FollowCaret(0x0810);
    EXPECT_EQ(model.Enter(), 0x0805U);
    EXPECT_EQ(model.Back(), 0x0810U);
}

TEST_F(DisassemblyViewModelTest, CaretAndDoubleClickMoveTheCurrentLineAndScrollItIntoSight) {
    model_.FollowCaret(100);
    EXPECT_EQ(model_.Current(), 100U);
    EXPECT_EQ(model_.FirstLine(), 97U);  // the least scroll that shows it, at the bottom
    model_.FollowCaret(5000);            // past the Code memory: ignored
    EXPECT_EQ(model_.Current(), 100U);
    EXPECT_EQ(model_.Activate(98), 98U);
    EXPECT_EQ(model_.FirstLine(), 97U);
    EXPECT_EQ(model_.Activate(5000), std::nullopt);
    model_.FollowCaret(2);
    EXPECT_EQ(model_.FirstLine(), 2U);
    EXPECT_FALSE(model_.CanGoBack());  // following never adds a way back
}

TEST_F(DisassemblyViewModelTest, KeysMoveWithinTheListing) {
    const struct {
        Key key;
        std::uint32_t expected;
    } steps[] = {{Key::Up, 0}, {Key::Down, 1}, {Key::PageDown, 4}, {Key::PageUp, 1},
                 {Key::End, 1023}, {Key::Down, 1023}, {Key::Home, 0}};
    for (const auto& step : steps) {
        model_.Move(step.key);
        EXPECT_EQ(model_.Current(), step.expected) << static_cast<int>(step.key);
    }
    model_.Move(Key::End);
    EXPECT_EQ(model_.FirstLine(), 1020U);
    EXPECT_EQ(model_.LastPaintedLine(), 1023U);
    EXPECT_EQ(model_.LineAt(2 * 15 + 3, 15), 1022U);
}

TEST_F(DisassemblyViewModelTest, ANewListingKeepsWhatStillFits) {
    model_.Enter();                 // 0 -> 5
    model_.Enter();                 // 5 -> 1
    model_.FollowCaret(900);
    doc_.ChangeDevice(testing::Chip("PIC16CR83"));  // 512 words
    model_.SetListing(CodeListing(doc_));
    EXPECT_EQ(model_.LineCount(), 512U);
    EXPECT_EQ(model_.Current(), 511U);
    EXPECT_LE(model_.FirstLine(), 508U);
    EXPECT_EQ(model_.Back(), 5U);
    EXPECT_EQ(model_.Back(), 0U);

    CHexDoc eeprom;
    eeprom.NewImage(testing::Chip("24LC256"));
    model_.SetListing(CodeListing(eeprom));
    EXPECT_EQ(model_.LineCount(), 0U);
    EXPECT_EQ(model_.Enter(), std::nullopt);
    model_.Move(Key::Down);
    EXPECT_EQ(model_.Current(), 0U);
}

// A painted line is address, word, label column and instruction, and an empty word shows only
// "----". The spoken form drops the padding, joins fields with commas, names an empty word "empty"
// and ends a mismatched cell with "mismatch". The mismatch mark is set on the document, so a new
// listing is built before the model can show it.
TEST_F(DisassemblyViewModelTest, LinesShowLabelsAndReadAloud) {
    EXPECT_EQ(model_.LineText(0), "0000  2805  reset_vector:     goto    L_0005");
    EXPECT_EQ(model_.LineText(2), "0002  ----");
    EXPECT_EQ(model_.LineText(6), "0006  3041                    movlw   0x41");
    EXPECT_EQ(model_.SpokenText(5), "0005: L_0005, 2801, goto    L_0001");
    EXPECT_EQ(model_.SpokenText(2), "0002: empty");
    doc_.SetCellMismatch(6, MemoryType::Code);
    model_.SetListing(CodeListing(doc_));
    EXPECT_EQ(model_.SpokenText(6), "0006: 3041, movlw   0x41, mismatch");
}

}  // namespace
}  // namespace korvane::code
