/*
 * Feeds worker notifications through the shared fixture into the main frame's operations object.
 * The tests check what the user sees: the progress model and what the UI was shown, the message
 * log, cell marks on the active image, and the cancel flag. Notify delivers notifications one call
 * at a time. Other tests pass OnWorkerNotify a whole span to show that a batch acts in order but
 * shows its count once. The last test checks CMessageLog by itself.
 */
#include "operations/MainFrameOperations.h"
#include "tests/support/Chips.h"

#include "MainFrameFixture.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

class WorkerResultsTest : public testing::MainFrameFixture {
protected:
    // Each notification goes in its own call, unlike the spans passed in the batch test below.
    void Notify(std::initializer_list<Notification> notifications) {
        for (const auto& n : notifications) operations_.OnWorkerNotify(n);
    }
};

TEST_F(WorkerResultsTest, WriteShowsProgressAndFinishesWithDone) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    ui_.active = &doc;
    // The flag is set first so the test can see that a successful finish clears it.
    cancel_ = 1;
    // A transfer first names its memory kind, then starts with its total cell count, then reports
    // counts done.
    Notify({{NTF_WRITE_STARTED_CODE, 0, {}}, {NTF_WRITE_STARTED, 1024, {}}, {NTF_PROGRESS, 16, {}}});
    ProgressModel progress = operations_.Results().Progress();
    EXPECT_TRUE(progress.shown);
    EXPECT_EQ(progress.TitleLine(), "Writing : /tmp/image.hex");
    EXPECT_EQ(progress.StatusLine(), "Status : Writing...");
    EXPECT_EQ(progress.CountLine(), "Cells transfered : 16 of 1024");
    EXPECT_FALSE(progress.hideEnabled);

    Notify({{NTF_WRITE_OK, 0, {}}});
    progress = operations_.Results().Progress();
    // Success closes the progress window; failure and cancel, in the next test, leave it open.
    EXPECT_FALSE(progress.shown);
    EXPECT_EQ(progress.status, "Done");
    EXPECT_TRUE(progress.hideEnabled);
    EXPECT_EQ(cancel_.load(), 0U);
    // A blank plain line precedes the start line, separating this operation from earlier output.
    EXPECT_EQ(LogLines(), (std::vector<LogLine>{{"", MsgPlain},
                                                {"Write started (Code Memory)...", MsgInfo},
                                                {"Write completed successfuly", MsgSuccess}}));
    // The last model handed to the UI is the finished one, so the window saw the end.
    EXPECT_EQ(ui_.progressShown.back(), progress);
}

TEST_F(WorkerResultsTest, FailureAndCancelKeepTheProgressWindowOpen) {
    Notify({{NTF_READ_STARTED, 50, {}}, {NTF_NO_RESPONSE, 0, {}}, {NTF_READ_FAILED, 0, {}}});
    EXPECT_EQ(operations_.Results().Progress().TitleLine(), "Reading...");
    EXPECT_TRUE(operations_.Results().Progress().shown);
    EXPECT_EQ(operations_.Results().Progress().status, "Failure");
    // This whole failed read caused a single UI refresh.
    EXPECT_EQ(ui_.refreshCount, 1);

    // Clearing the flag first shows that Stop sets it, not the progress notification.
    cancel_ = 0;
    Notify({{NTF_VERIFY_PROGRESS, 8, {}}});
    operations_.Results().Stop();
    EXPECT_EQ(cancel_.load(), 1U);
    Notify({{NTF_CANCELLED, 0, {}}});
    const ProgressModel& progress = operations_.Results().Progress();
    EXPECT_TRUE(progress.shown);
    EXPECT_EQ(progress.StatusLine(), "Status : Canceled by user");
    EXPECT_TRUE(progress.hideEnabled);
    EXPECT_EQ(cancel_.load(), 1U);  // stays set until the next command is queued
    EXPECT_EQ(LogLines().back(), (LogLine{"Cancelled by user", MsgFailure}));
    // Hide closes a window that cancel or failure left open.
    operations_.Results().Hide();
    EXPECT_FALSE(operations_.Results().Progress().shown);
}

TEST_F(WorkerResultsTest, CellReportsMarkTheActiveImage) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    ui_.active = &doc;
    // Cell 6 starts as a mismatch so the test can see an OK report put it back to defined.
    doc.Code().marks[6] = CellMark::MarkMismatch;
    // The reports show that CellWord(2, …) marks Code and CellWord(4, …) marks Special. Each cell
    // there covers two marks: cell 3 gives marks 6 and 7, and cell 7 gives 14 and 15.
    Notify({{NTF_CELL_OK, CellWord(2, 3), {}}, {NTF_CELL_MISMATCH, CellWord(4, 7), {}}});
    EXPECT_EQ(doc.Code().marks[6], CellMark::MarkDefined);
    EXPECT_EQ(doc.Code().marks[7], CellMark::MarkDefined);
    EXPECT_EQ(doc.Special().marks[14], CellMark::MarkMismatch);
    EXPECT_EQ(doc.Special().marks[15], CellMark::MarkMismatch);
    // A mismatch report also sets verifyMismatch in the operation state.
    EXPECT_TRUE(operations_.State().verifyMismatch);

    ui_.active = nullptr;  // no image: nothing to mark, nothing breaks
    Notify({{NTF_CELL_MISMATCH, CellWord(1, 0), {}}});
}

TEST_F(WorkerResultsTest, APortFailureIsFollowedByWhatToDoAboutIt) {
    // The queue's stored reason is logged as an info line right after the failure line.
    queue_.portError = "/dev/ttyUSB0 is in use by another program (minicom (pid 42)): close it, or choose another port";
    Notify({{NTF_PORT_FAILED, 0, {}}});
    ASSERT_GE(LogLines().size(), 2U);
    EXPECT_EQ(LogLines()[LogLines().size() - 2], (LogLine{"Can not open COM port", MsgFailure}));
    EXPECT_EQ(LogLines().back(), (LogLine{queue_.portError, MsgInfo}));

    // Without a reason there is nothing to add.
    queue_.portError.clear();
    const std::size_t before = LogLines().size();
    Notify({{NTF_PORT_FAILED, 0, {}}});
    EXPECT_EQ(LogLines().back(), (LogLine{"Can not open COM port", MsgFailure}));
    EXPECT_EQ(LogLines().size(), before + 2);  // its blank line and itself
}

// The window takes the worker's notifications a batch at a time: each acts as it would alone,
// in order, but the progress window shows one count per batch, the latest.
TEST_F(WorkerResultsTest, ABatchActsInOrderAndShowsItsLatestCountOnce) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F877"));  // 256 Data bytes
    ui_.active = &doc;
    // All Data marks start empty, so only the cells the reports define change.
    doc.Data().marks.assign(doc.Data().marks.size(), CellMark::MarkEmpty);
    // The list holds 2 start notices and 64 cell reports, with a count after every 16th cell: 2 +
    // 64 + 4 = 70 entries.
    std::vector<Notification> transfer = {{NTF_WRITE_STARTED_DATA, 0, {}}, {NTF_WRITE_STARTED, 64, {}}};
    for (std::uint32_t cell = 0; cell < 64; ++cell) {
        transfer.push_back({NTF_CELL_OK, CellWord(1, cell), {}});
        if (cell % 16 == 15) transfer.push_back({NTF_PROGRESS, cell + 1, {}});
    }
    const std::span<const Notification> all(transfer);
    operations_.OnWorkerNotify(all.first(2 + 17));  // the start, 16 cells and their count
    // The start shows its own model, and the count of 16 is shown once more.
    ASSERT_EQ(ui_.progressShown.size(), 2U);
    EXPECT_EQ(ui_.progressShown.back().done, 16U);
    operations_.OnWorkerNotify(all.subspan(2 + 17));  // 48 cells and three counts
    // Counts 32, 48 and 64 arrive in one batch but add a single shown model, holding 64.
    ASSERT_EQ(ui_.progressShown.size(), 3U);
    EXPECT_EQ(ui_.progressShown.back().done, 64U);
    for (std::uint32_t cell = 0; cell < 64; ++cell) EXPECT_EQ(doc.Data().marks[cell], CellMark::MarkDefined) << cell;
    // Cell 64 was never reported, so it stays empty.
    EXPECT_EQ(doc.Data().marks[64], CellMark::MarkEmpty);

    // The count before the end is shown with the end, which finishes the transfer after it.
    operations_.OnWorkerNotify(std::vector<Notification>{{NTF_PROGRESS, 70, {}}, {NTF_WRITE_FAILED, 0, {}}});
    ASSERT_EQ(ui_.progressShown.size(), 4U);
    // The count of 70 and the Failure status reach the window in the same model.
    EXPECT_EQ(ui_.progressShown.back().done, 70U);
    EXPECT_EQ(ui_.progressShown.back().status, "Failure");
    EXPECT_EQ(LogLines(), (std::vector<LogLine>{{"", MsgPlain},
                                                {"Write started (Data Memory)...", MsgInfo},
                                                {"Write failed", MsgFailure}}));

    // A batch that ends on counts leaves the last one shown, not an earlier one.
    operations_.OnWorkerNotify(std::vector<Notification>{{NTF_READ_STARTED, 100, {}}, {NTF_PROGRESS, 40, {}},
                                                         {NTF_PROGRESS, 80, {}}});
    ASSERT_EQ(ui_.progressShown.size(), 6U);
    // The read start shows its own model with nothing done, and the counts of 40 and 80 collapse
    // into one.
    EXPECT_EQ(ui_.progressShown[4].done, 0U);
    EXPECT_EQ(ui_.progressShown[5].done, 80U);
    EXPECT_EQ(ui_.progressShown[5].TitleLine(), "Reading...");
}

TEST_F(WorkerResultsTest, SilentOperationsIgnoreEveryNotification) {
    // In silent mode, neither single calls nor a batch reach the log, the progress window or the
    // run-mode display, and run mode stays off.
    operations_.Builders().SetSilent();
    Notify({{NTF_WRITE_STARTED, 10, {}}, {NTF_WRITE_FAILED, 0, {}}, {NTF_RUN_MODE_ON, 0, {}},
            {NTF_PORT_FAILED, 0, {}}});
    operations_.OnWorkerNotify(std::vector<Notification>{{NTF_PROGRESS, 5, {}}});
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_TRUE(ui_.progressShown.empty());
    EXPECT_TRUE(ui_.runModeShown.empty());
    EXPECT_FALSE(operations_.State().runMode);
}

TEST(MessageLog, KeepsTheLast201LinesCutsLongTextAndClears) {
    CMessageLog log;
    int changes = 0;
    log.SetListener([&](const LogLine*) { ++changes; });
    // Of 250 lines the last 201 are kept, so the first kept is 250 − 201 = 49.
    for (int i = 0; i < 250; ++i) log.AddMessage(std::to_string(i), MsgInfo);
    ASSERT_EQ(log.Lines().size(), 201U);
    EXPECT_EQ(log.Lines().front().text, "49");
    EXPECT_EQ(log.Lines().back().text, "249");

    log.AddMessage(std::string(300, 'x'), MsgError);
    // Text longer than 255 characters is cut to 255.
    EXPECT_EQ(log.Lines().back().text.size(), 255U);
    // Level 6 is not a known level, so no line is added and the last line still has the error
    // level.
    log.AddMessage("ignored", 6);
    EXPECT_EQ(log.Lines().back().level, MsgError);

    // MsgClear empties the log instead of adding a line.
    log.AddMessage("", MsgClear);
    EXPECT_TRUE(log.Lines().empty());
    // The count is 250 adds, plus the long line, the ignored level and the clear: 250 + 1 + 1 + 1.
    EXPECT_EQ(changes, 253);  // the ignored level told the window too: it dropped the oldest line
}

}  // namespace
}  // namespace korvane
