#include "editor/EditHistory.h"
#include "tests/support/Chips.h"

#include "image/HexDoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace korvane {
namespace {

// The whole image, values and marks, to compare states.
struct Snapshot {
    std::vector<std::uint8_t> code, data, special;
    std::vector<CellMark> codeMarks, dataMarks, specialMarks;
    explicit Snapshot(const CHexDoc& doc)
        : code(doc.Code().bytes), data(doc.Data().bytes), special(doc.Special().bytes),
          codeMarks(doc.Code().marks), dataMarks(doc.Data().marks), specialMarks(doc.Special().marks) {}
    bool operator==(const Snapshot&) const = default;
};

CHexDoc Image() {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    return doc;
}

struct EditCase {
    const char* name;
    std::function<void(CHexDoc&)> edit;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditKindTest : public ::testing::TestWithParam<EditCase> {};

// Every kind of edit comes back whole with one undo, and again with one redo.
TEST_P(EditKindTest, UndoRestoresValuesAndMarksAndRedoReapplies) {
    CHexDoc doc = Image();
    doc.SetCellMismatch(3, MemoryType::Code);  // a verify's mark the edits may touch
    EditHistory history;
    history.Reset(doc, true);
    const Snapshot before(doc);

    GetParam().edit(doc);
    const Snapshot after(doc);
    ASSERT_NE(after, before);
    ASSERT_TRUE(history.Record(doc, false));
    EXPECT_FALSE(history.IsAtSaved());

    ASSERT_TRUE(history.Undo(doc).has_value());
    EXPECT_EQ(Snapshot(doc), before);
    EXPECT_TRUE(history.IsAtSaved());
    EXPECT_FALSE(history.CanUndo());

    ASSERT_TRUE(history.Redo(doc).has_value());
    EXPECT_EQ(Snapshot(doc), after);
    EXPECT_FALSE(history.CanRedo());
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditKindTest,
    ::testing::Values(
        EditCase{"TypedByte",
                 [](CHexDoc& d) {
                     d.Data().bytes[5] = 0x41;
                     d.Data().marks[5] = CellMark::MarkDefined;
                 }},
        EditCase{"FillOfARange",
                 [](CHexDoc& d) {
                     for (std::size_t i = 4; i < 40; ++i) d.Code().bytes[i] = 0x00;
                 }},
        EditCase{"CopyLocations",
                 [](CHexDoc& d) {
                     for (std::size_t i = 0; i < 8; ++i) d.Code().bytes[100 + i] = d.Code().bytes[i] ^ 0x0F;
                 }},
        EditCase{"RemoveMarksOnly",
                 [](CHexDoc& d) {
                     for (CellMark& m : d.Code().marks)
                         if (m == CellMark::MarkMismatch) m = CellMark::MarkDefined;
                 }},
        EditCase{"ConfigurationWordAndDataTogether",
                 [](CHexDoc& d) {
                     d.Special().bytes[14] = 0x12;
                     d.Data().bytes[0] = 0x00;
                 }}),
    [](const ::testing::TestParamInfo<EditCase>& param) { return param.param.name; });

TEST(EditHistoryTest, TypingNearbyIsOneStepAndACommandOrAGapStartsAnother) {
    CHexDoc doc = Image();
    EditHistory history;
    history.Reset(doc, true);
    const Snapshot start(doc);
    auto type = [&](std::size_t at) {
        doc.Data().bytes[at] = 0x55;
        history.Record(doc, true);
    };
    type(0);
    type(1);
    type(2);
    const Snapshot typed(doc);
    type(30);  // far away: a new step
    for (std::size_t i = 3; i < 6; ++i) doc.Data().bytes[i] = 0x00;
    history.Record(doc, false);  // a Fill next to the typing is its own step

    history.Undo(doc);
    history.Undo(doc);
    EXPECT_EQ(Snapshot(doc), typed);
    history.Undo(doc);
    EXPECT_EQ(Snapshot(doc), start);
    EXPECT_FALSE(history.CanUndo());
}

TEST(EditHistoryTest, SavedPointFollowsSavesAndIsLostWithTheRedoBranch) {
    CHexDoc doc = Image();
    EditHistory history;
    history.Reset(doc, false);  // a read image: not its file
    EXPECT_FALSE(history.IsAtSaved());
    doc.Data().bytes[0] = 1;
    history.Record(doc, false);
    history.MarkSaved();
    doc.Data().bytes[9] = 2;
    history.Record(doc, false);
    EXPECT_FALSE(history.IsAtSaved());
    history.Undo(doc);
    EXPECT_TRUE(history.IsAtSaved());
    history.Undo(doc);
    EXPECT_FALSE(history.IsAtSaved());  // before the save

    // An edit here drops the redo steps, and with them the saved point.
    doc.Data().bytes[20] = 3;
    history.Record(doc, false);
    EXPECT_FALSE(history.CanRedo());
    history.Undo(doc);
    EXPECT_FALSE(history.IsAtSaved());
    EXPECT_TRUE(history.CanRedo());
}

TEST(EditHistoryTest, BoardMarksAreAbsorbedNotUndone) {
    CHexDoc doc = Image();
    EditHistory history;
    history.Reset(doc, true);
    doc.Code().bytes[0] = 0x00;
    history.Record(doc, false);
    doc.SetCellMismatch(10, MemoryType::Code);  // a verify after the edit
    history.Absorb(doc);
    EXPECT_FALSE(history.Record(doc, false));  // nothing of the user's since

    history.Undo(doc);
    EXPECT_EQ(doc.Code().bytes[0], 0x3F);
    EXPECT_EQ(doc.Code().marks[20], CellMark::MarkMismatch);
    EXPECT_EQ(doc.Code().marks[21], CellMark::MarkMismatch);
}

// Undo puts back only the cells that still hold what the step left: a board run's later
// mark or value inside the step's range stays.
TEST(EditHistoryTest, LaterBoardChangesInsideTheStepSurviveUndoAndRedo) {
    CHexDoc doc = Image();
    doc.SetCellMismatch(1, MemoryType::Code);
    doc.SetCellMismatch(400, MemoryType::Code);
    EditHistory history;
    history.Reset(doc, true);
    for (CellMark& m : doc.Code().marks)  // Remove marks: one step from cell 1 to 400
        if (m == CellMark::MarkMismatch) m = CellMark::MarkDefined;
    ASSERT_TRUE(history.Record(doc, false));

    doc.SetCellMismatch(250, MemoryType::Code);  // a verify after it
    doc.Code().bytes[300] = 0x12;                // a read after it
    history.Absorb(doc);

    history.Undo(doc);
    EXPECT_EQ(doc.Code().marks[2], CellMark::MarkMismatch);
    EXPECT_EQ(doc.Code().marks[800], CellMark::MarkMismatch);
    EXPECT_EQ(doc.Code().marks[500], CellMark::MarkMismatch);
    EXPECT_EQ(doc.Code().bytes[300], 0x12);

    history.Redo(doc);
    EXPECT_EQ(doc.Code().marks[2], CellMark::MarkDefined);
    EXPECT_EQ(doc.Code().marks[500], CellMark::MarkMismatch);
}

// After a read that changed the image, undoing the edits made since never reaches a saved
// image: only saving does.
TEST(EditHistoryTest, ARunThatModifiedTheImageLeavesNoWayBackToTheSavedOne) {
    for (const bool modifiedIt : {false, true}) {
        SCOPED_TRACE(modifiedIt ? "read" : "verify");
        CHexDoc doc = Image();
        EditHistory history;
        history.Reset(doc, true);
        doc.Code().bytes[40] = 0x12;  // the run
        history.Absorb(doc, modifiedIt);
        EXPECT_EQ(history.IsAtSaved(), !modifiedIt);
        doc.Code().bytes[0] = 0x00;
        ASSERT_TRUE(history.Record(doc, false));
        history.Undo(doc);
        EXPECT_EQ(history.IsAtSaved(), !modifiedIt);
        EXPECT_EQ(history.ValuesAtSaved(), !modifiedIt);
        history.MarkSaved();
        EXPECT_TRUE(history.IsAtSaved());
    }
}

TEST(EditHistoryTest, NothingToRecordOrUndoOnAFreshHistory) {
    CHexDoc doc = Image();
    EditHistory history;
    history.Reset(doc, true);
    EXPECT_FALSE(history.Record(doc, true));
    EXPECT_FALSE(history.Undo(doc).has_value());
    EXPECT_FALSE(history.Redo(doc).has_value());
    EXPECT_TRUE(history.IsAtSaved());
}

}  // namespace
}  // namespace korvane
