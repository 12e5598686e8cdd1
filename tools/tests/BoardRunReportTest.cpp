/*
 * Tests that BoardRunReport builds the tool's log lines, exit code, per-memory counts, progress
 * and board reply data from a run's notifications, fed one at a time through Take. Helpers build
 * an Expectation of how many operations should complete and how many verify records the run holds.
 * They also replay a notification list into a fresh report and reduce log lines to their text. A
 * parameterized table checks how notification sequences and the worker's exit status combine into
 * one exit code. The remaining tests each drive one report through a short sequence and check its
 * accessors after the steps that matter.
 */
#include "tools/BoardRunReport.h"

#include "link/CommandQueue.h"
#include "tools/ToolCommands.h"

#include <gtest/gtest.h>

#include <ostream>

namespace korvane::tools {
namespace {

using Notifications = std::vector<Notification>;

// Builds the expectation a report is constructed with. verifyRecords defaults to zero so tests
// that never verify need not mention it, and device has a default so only tests that depend on the
// device name pass one.
BoardRunReport::Expectation Expect(int completions, int verifyRecords = 0, std::string device = "PIC16F84") {
    BoardRunReport::Expectation expectation;
    expectation.device = std::move(device);
    expectation.completions = completions;
    expectation.verifyRecords = verifyRecords;
    return expectation;
}

// Feeds every notification in order into one report and returns it, so each test sees the state
// after the whole sequence. The lines each Take call returns are dropped here, and Log still holds
// them.
BoardRunReport Replay(const BoardRunReport::Expectation& expectation, const Notifications& notifications) {
    BoardRunReport report(expectation);
    for (const Notification& notification : notifications) report.Take(notification);
    return report;
}

// Keeps only the text of each line, so comparisons ignore message levels.
std::vector<std::string> Texts(const std::vector<LogLine>& lines) {
    std::vector<std::string> texts;
    for (const LogLine& line : lines) texts.push_back(line.text);
    return texts;
}

// One row of the exit code table: the notifications a run produced, the status the worker process
// ended with, and the code the report must give.
struct ExitCase {
    const char* name;
    int completions;
    Notifications notifications;
    std::uint32_t workerExit;
    int expected;
};

// Lets gtest name a failing row by its name instead of printing the struct's bytes.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class BoardRunExitCodeTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(BoardRunExitCodeTest, RunEndsWithThisCode) {
    const ExitCase& c = GetParam();
    // Each row passes its completions as the verify record count too. That count only matters for
    // rows that verify.
    EXPECT_EQ(Replay(Expect(c.completions, c.completions), c.notifications).ExitCode(c.workerExit), c.expected);
}

// The rows fix the precedence of outcomes. A terminated worker gives the cancelled code even after
// a port failure, and a skipped verify record gives the board code over mismatches. A worker that
// succeeded can still end with the board code when it could not execute, or the not-blank code
// when a blank check found data.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardRunExitCodeTest,
    ::testing::Values(
        ExitCase{"ConnectionChecked", 1, {{NTF_CHECK_STARTED, 0, {}}, {NTF_CONNECTION_OK, 0, {}}}, kWorkerSucceeded,
                 kExitOk},
        // The opening reset to no device may fail without failing the run.
        ExitCase{"IgnoredOpeningResetFailure", 1,
                 {{NTF_NO_RESPONSE, 0, {}}, {NTF_SET_TYPE_FAILED, 0, {}}, {NTF_CHECK_STARTED, 0, {}},
                  {NTF_CONNECTION_OK, 0, {}}},
                 kWorkerSucceeded, kExitOk},
        ExitCase{"PortFailed", 1, {{NTF_PORT_FAILED, 0, {}}}, kWorkerFailed, kExitPort},
        ExitCase{"IdentificationFailed", 1,
                 {{NTF_ID_STARTED, 0, {}}, {NTF_NO_RESPONSE, 0, {}}, {NTF_ID_FAILED, 0, {}}}, kWorkerFailed,
                 kExitBoard},
        ExitCase{"WorkerNeverStarted", 1, {{NTF_CANNOT_EXECUTE, 0, {}}}, kWorkerSucceeded, kExitBoard},
        ExitCase{"RunModeRefused", 0, {{NTF_BOARD_FAILURE, 0, {}}, {NTF_SET_TYPE_FAILED, 0, {}}}, kWorkerFailed,
                 kExitBoard},
        ExitCase{"VerifyFoundDifferences", 1,
                 {{NTF_VERIFY_STARTED_CODE, 0, {}}, {NTF_VERIFY_PROGRESS, 4, {}}, {NTF_CELL_MISMATCH, 0x2000001, {}},
                  {NTF_VERIFY_MISMATCHES, 1, {}}, {NTF_VERIFY_OK, 0, {}}},
                 kWorkerFailed, kExitMismatch},
        // A record skipped for a refused device type outweighs the differences of another.
        ExitCase{"VerifyDifferencesAndASkippedRecord", 2,
                 {{NTF_VERIFY_STARTED_CODE, 0, {}}, {NTF_VERIFY_PROGRESS, 4, {}}, {NTF_VERIFY_MISMATCHES, 2, {}},
                  {NTF_VERIFY_OK, 0, {}}, {NTF_NO_RESPONSE, 0, {}}, {NTF_SET_TYPE_FAILED, 0, {}}},
                 kWorkerFailed, kExitBoard},
        ExitCase{"ReadCancelled", 1,
                 {{NTF_READ_STARTED_CODE, 0, {}}, {NTF_READ_STARTED, 100, {}}, {NTF_PROGRESS, 16, {}},
                  {NTF_CANCELLED, 0, {}}},
                 kWorkerFailed, kExitCancelled},
        ExitCase{"WorkerStoppedAtOnce", 1, {{NTF_READ_STARTED_CODE, 0, {}}}, kWorkerTerminated, kExitCancelled},
        ExitCase{"CancelledOverPortFailure", 1, {{NTF_PORT_FAILED, 0, {}}}, kWorkerTerminated, kExitCancelled},
        ExitCase{"BlankCheckFoundData", 2,
                 {{NTF_BLANK_STARTED, 0, {}}, {NTF_BLANK_RESULT_CODE, 0, {}}, {NTF_BLANK_OK, 0, {}},
                  {NTF_BLANK_STARTED, 0, {}}, {NTF_BLANK_RESULT_DATA, 3, {}}, {NTF_BLANK_OK, 0, {}}},
                 kWorkerSucceeded, kExitNotBlank},
        ExitCase{"BlankCheckOfBlankChip", 1,
                 {{NTF_BLANK_STARTED, 0, {}}, {NTF_BLANK_RESULT_CODE, 0, {}}, {NTF_BLANK_OK, 0, {}}},
                 kWorkerSucceeded, kExitOk},
        ExitCase{"BlankCheckFailedAfterAResult", 2,
                 {{NTF_BLANK_RESULT_CODE, 7, {}}, {NTF_BLANK_OK, 0, {}}, {NTF_BOARD_ERROR, 4, {}},
                  {NTF_BLANK_FAILED, 0, {}}},
                 kWorkerFailed, kExitBoard}),
    [](const auto& param) { return std::string(param.param.name); });

// Only the silent cases hold nothing but missing replies and the failures those caused. A run is
// not silent if it has not yet asked anything, could not open its port, or got any answer, even an
// error reply or a later connection ok.
TEST(BoardRunReportTest, NothingAnsweredOnlyWhileNoReplyCameAtAll) {
    struct Case { const char* name; Notifications notifications; bool nothing; };
    const Case cases[] = {
        {"silent line", {{NTF_NO_RESPONSE, 0, {}}, {NTF_SET_TYPE_FAILED, 0, {}}, {NTF_NO_RESPONSE, 0, {}}}, true},
        {"silent check", {{NTF_CHECK_STARTED, 0, {}}, {NTF_NO_RESPONSE, 0, {}}, {NTF_NO_CONNECTION, 0, {}}}, true},
        {"nothing asked yet", {{NTF_WRITE_STARTED_CODE, 0, {}}, {NTF_WRITE_STARTED, 8, {}}}, false},
        {"port did not open", {{NTF_PORT_FAILED, 0, {}}}, false},
        // A board that answered and then stopped: the log says what happened.
        {"lost mid-write",
         {{NTF_WRITE_STARTED, 8, {}}, {NTF_PROGRESS, 4, {}}, {NTF_NO_RESPONSE, 0, {}}, {NTF_WRITE_FAILED, 0, {}}},
         false},
        {"reset refused, then answered",
         {{NTF_NO_RESPONSE, 0, {}}, {NTF_SET_TYPE_FAILED, 0, {}}, {NTF_CONNECTION_OK, 0, {}}}, false},
        {"error reply", {{NTF_BOARD_ERROR, 3, {}}, {NTF_NO_RESPONSE, 0, {}}}, false},
    };
    // Each case gets a fresh report, and its name is streamed into the failure message to tell the
    // cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(Replay(Expect(1), c.notifications).NothingAnswered(), c.nothing) << c.name;
}

// Take returns just the lines one notification adds, while Log keeps them all. The port failure
// adds one line, the board error two and progress none, giving three lines in total.
TEST(BoardRunReportTest, LogsTheWindowsLinesWithoutSeparators) {
    BoardRunReport report(Expect(1));
    EXPECT_EQ(Texts(report.Take({NTF_PORT_FAILED, 0, {}})), std::vector<std::string>{"Can not open COM port"});
    EXPECT_EQ(Texts(report.Take({NTF_BOARD_ERROR, 9, {}})),
              (std::vector<std::string>{"Hardware error, possibly target device is not installed",
                                        "Please make sure that the target device is installed correctly"}));
    EXPECT_TRUE(report.Take({NTF_PROGRESS, 5, {}}).empty());
    ASSERT_EQ(report.Log().size(), 3U);
    // The port failure is logged at failure level, and the board error's first line at error
    // level.
    EXPECT_EQ(report.Log()[0].level, MsgFailure);
    EXPECT_EQ(report.Log()[1].level, MsgError);
}

// The summary follows the last verify of the batch, once one of them found a difference.
TEST(BoardRunReportTest, VerifyBatchSummaryAfterItsLastRecordOnly) {
    // Three verify records are expected: code with no differences, data with two cell mismatches,
    // then special with none. Only the third Verify ok, the last of the batch, adds the summary.
    BoardRunReport report(Expect(3, 3));
    const Notifications code = {{NTF_VERIFY_STARTED_CODE, 0, {}}, {NTF_VERIFY_MISMATCHES, 0, {}}};
    const Notifications data = {{NTF_VERIFY_STARTED_DATA, 0, {}},
                                {NTF_CELL_MISMATCH, 0x1000002, {}},
                                {NTF_CELL_MISMATCH, 0x1000003, {}},
                                {NTF_VERIFY_MISMATCHES, 2, {}}};
    for (const Notification& n : code) report.Take(n);
    EXPECT_EQ(Texts(report.Take({NTF_VERIFY_OK, 0, {}})), std::vector<std::string>{"Verify done"});
    for (const Notification& n : data) report.Take(n);
    EXPECT_EQ(Texts(report.Take({NTF_VERIFY_OK, 0, {}})), std::vector<std::string>{"Verify done"});
    report.Take({NTF_VERIFY_STARTED_SPECIAL, 0, {}});
    // A zero mismatch count logs the all-compared line when the mismatch notification arrives, not
    // at verify ok.
    EXPECT_EQ(Texts(report.Take({NTF_VERIFY_MISMATCHES, 0, {}})),
              std::vector<std::string>{"All the cells from file were successfully compared"});
    const std::vector<LogLine> last = report.Take({NTF_VERIFY_OK, 0, {}});
    ASSERT_EQ(last.size(), 2U);
    EXPECT_EQ(last[1], (LogLine{"VERIFY OPERATION COMPLETED WITH ERRORS.", MsgFailure}));
    // Each verified memory gets its own entry, zeros included, so Code and Special appear
    // alongside Data's two.
    EXPECT_EQ(report.Mismatches(),
              (std::map<MemoryType, std::uint32_t>{{MemoryType::Code, 0}, {MemoryType::Data, 2}, {MemoryType::Special, 0}}));
}

// With one clean verify, the log holds only its start, comparison and done lines, with no summary.
TEST(BoardRunReportTest, NoSummaryWithoutDifferences) {
    const BoardRunReport report = Replay(
        Expect(1, 1), {{NTF_VERIFY_STARTED_CODE, 0, {}}, {NTF_VERIFY_MISMATCHES, 0, {}}, {NTF_VERIFY_OK, 0, {}}});
    EXPECT_EQ(Texts(report.Log()), (std::vector<std::string>{"Verify started (Code Memory)...",
                                                             "All the cells from file were successfully compared",
                                                             "Verify done"}));
}

// 16-bit Microwire parts report their Code array as data; the result still belongs to Code.
TEST(BoardRunReportTest, WordMicrowireDataVariantCountsForCode) {
    const BoardRunReport report = Replay(Expect(1, 1, "93C46B"), {{NTF_VERIFY_STARTED_DATA, 0, {}},
                                                                  {NTF_VERIFY_MISMATCHES, 4, {}},
                                                                  {NTF_VERIFY_OK, 0, {}}});
    // The map holds only Code with four. No Data entry appears, even though the start notification
    // named data memory.
    EXPECT_EQ(report.Mismatches(), (std::map<MemoryType, std::uint32_t>{{MemoryType::Code, 4}}));
}

// Each blank result stores its count under its memory. A zero logs the memory as cleared, and a
// count of one uses the singular "cell".
TEST(BoardRunReportTest, BlankResultsPerMemory) {
    const BoardRunReport report = Replay(Expect(3), {{NTF_BLANK_RESULT_CODE, 17, {}},
                                                     {NTF_BLANK_RESULT_DATA, 0, {}},
                                                     {NTF_BLANK_RESULT_SPECIAL, 1, {}}});
    EXPECT_EQ(report.BlankResults(), (std::map<MemoryType, std::uint32_t>{
                                         {MemoryType::Code, 17}, {MemoryType::Data, 0}, {MemoryType::Special, 1}}));
    EXPECT_EQ(Texts(report.Log()), (std::vector<std::string>{"17 cells of Code Memory are not cleared",
                                                             "Data Memory is cleared",
                                                             "1 cell of Special Memory is not cleared"}));
}

// The worker counts positions from the start of the memory; a range that starts further in
// fills the bar from its own start.
TEST(BoardRunReportTest, ProgressCountsFromTheRangeOfTheMemoryUnderWay) {
    // The code range 0x100 to 0x10F is 16 cells and the data range 8 to 15 is 8 cells, matching
    // the totals the start notifications report.
    BoardRunReport::Expectation expectation = Expect(2);
    expectation.choice.code = {true, 0x100, 0x10F};
    expectation.choice.data = {true, 8, 15};
    BoardRunReport report(expectation);
    // There is no progress until a read starts.
    EXPECT_FALSE(report.CurrentProgress());

    report.Take({NTF_READ_STARTED_CODE, 0, {}});
    report.Take({NTF_READ_STARTED, 16, {}});
    ASSERT_TRUE(report.CurrentProgress());
    EXPECT_STREQ(report.CurrentProgress()->action, "Reading");
    EXPECT_EQ(report.CurrentProgress()->done, 0U);
    // Position 0x10C minus the range start 0x100 gives 12 done of 16.
    report.Take({NTF_PROGRESS, 0x10C, {}});
    EXPECT_EQ(report.CurrentProgress()->done, 12U);
    EXPECT_EQ(report.CurrentProgress()->total, 16U);
    // Finishing the read clears progress, and cancellation does the same below.
    report.Take({NTF_READ_OK, 0, {}});
    EXPECT_FALSE(report.CurrentProgress());

    report.Take({NTF_READ_STARTED_DATA, 0, {}});
    report.Take({NTF_READ_STARTED, 8, {}});
    // Data position 12 minus the start 8 gives 4 done.
    report.Take({NTF_PROGRESS, 12, {}});
    EXPECT_EQ(report.CurrentProgress()->done, 4U);
    // 99 minus 8 is 91, which is clamped to the total of 8.
    report.Take({NTF_PROGRESS, 99, {}});  // never past the end
    EXPECT_EQ(report.CurrentProgress()->done, 8U);
    report.Take({NTF_CANCELLED, 0, {}});
    EXPECT_FALSE(report.CurrentProgress());
}

TEST(BoardRunReportTest, ProgressBarFillsByTheDoneShare) {
    // The bar fills the rounded-down share of its width: 5 of 10 across 10 gives five marks, and
    // 1023 of 1024 across 4 gives 3.996, so three. The action is padded to ten characters and the
    // done count is right-aligned in a fixed width.
    EXPECT_EQ(ProgressBarText({"Writing", 5, 10}, 10), "Writing   [#####-----]      5 of 10 cells");
    EXPECT_EQ(ProgressBarText({"Verifying", 1023, 1024}, 4), "Verifying [###-]   1023 of 1024 cells");
    EXPECT_EQ(ProgressBarText({"Reading", 0, 64}, 4), "Reading   [----]      0 of 64 cells");
}

TEST(BoardRunReportTest, BoardReplyBlocksAndRunModeAreKept) {
    // The raw identification and checksum blocks are kept byte for byte as they arrived.
    const BoardRunReport report =
        Replay(Expect(1), {{NTF_ID_DATA, 0, {1, 3, 26, 12, 1, 0xCE}},
                           {NTF_CHECKSUM_DATA, 0, {0x12, 0x34, 0x56, 0x78, 0}},
                           {NTF_RUN_MODE_OFF, 0, {}},
                           {NTF_RUN_MODE_ON, 0, {}}});
    EXPECT_EQ(report.BoardId(), (std::vector<std::uint8_t>{1, 3, 26, 12, 1, 0xCE}));
    EXPECT_EQ(report.FirmwareChecksum(), (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78, 0}));
    // The later of the two run mode notifications decides RunMode.
    EXPECT_EQ(report.RunMode(), true);
    // Each reply block also adds one formatted log line, while run mode changes add none.
    EXPECT_EQ(Texts(report.Log()),
              (std::vector<std::string>{"Device:Korvane  Version:03  Date:12/01/2026", "CheckSum 1234 7856 "}));
}

}  // namespace
}  // namespace korvane::tools
