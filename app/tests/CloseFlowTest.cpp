#include "app/CloseFlow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// A run that ends once it sees the cancel flag (at the end of a block), unless it is told to
// ignore it; or that ends by itself after a number of waits.
class ScriptedRun final : public BoardQueue {
public:
    explicit ScriptedRun(const CancelFlag& cancel) : cancel_(cancel) {}
    std::size_t AddCommand(std::unique_ptr<COMMAND>) override { return 0; }
    bool IsRunning() const override { return running; }
    bool WaitForRunEnd(std::chrono::milliseconds) const override {
        ++waits;
        if (running && ((cancel_ != 0 && stopsOnCancel) || waits >= endsAfterWaits)) running = false;
        return !running;
    }
    std::uint32_t GetExitCode() const override { return running ? kWorkerStillActive : kWorkerFailed; }
    void Terminate() override { running = false; }
    std::string LastPortError() const override { return {}; }

    mutable bool running = false;
    bool stopsOnCancel = true;
    int endsAfterWaits = 1000;
    mutable int waits = 0;

private:
    const CancelFlag& cancel_;
};

// Records what the flow asks of the window, in order.
class FakeWindow final : public ClosingWindow {
public:
    explicit FakeWindow(const CancelFlag& cancel) : cancel_(cancel) {}
    bool SettleChanges() override {
        steps.push_back("ask");
        if (duringQuestion) duringQuestion();
        return settles;
    }
    void CloseQuestions() override { steps.push_back("close questions"); }
    void DeliverResults() override {
        steps.push_back("deliver");
        if (delivered) delivered();
    }
    FileResult KeepUnsaved() override {
        steps.push_back(cancel_ != 0 ? "keep copy (run told to stop)" : "keep copy");
        return keepFails ? FileResult::Failed("The unsaved changes to Hex File1 cannot be kept in /state/Tovak/Korvane: "
                                              "The folder /state/Tovak/Korvane cannot be made: File exists.")
                         : FileResult::Ok();
    }
    void DropCopy() override { steps.push_back("drop copy"); }
    bool SaveSettings(bool withLayout) override {
        steps.push_back(withLayout ? "settings with layout" : "settings without layout");
        return true;
    }

    std::vector<std::string> steps;
    bool settles = true;
    bool keepFails = false;
    std::function<void()> duringQuestion;
    std::function<void()> delivered;

private:
    const CancelFlag& cancel_;
};

struct Flow {
    CancelFlag cancel{0};
    ScriptedRun run{cancel};
    FakeWindow window{cancel};
    CMessageLog log;
    ProgressModel progress;
    CCloseFlow flow{window, run, cancel, log, progress};

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const LogLine& line : log.Lines()) lines.push_back(line.text);
        return lines;
    }
    // The worker's last notifications: a transfer cut at `done` of `total`.
    void CutAt(ProgressModel::Kind kind, std::uint32_t done, std::uint32_t total) {
        window.delivered = [this, kind, done, total] {
            progress.kind = kind;
            progress.done = done;
            progress.total = total;
            progress.cancelled = cancel != 0;
        };
    }
};

using Steps = std::vector<std::string>;

TEST(CloseFlowTest, TheCloseBoxAsksAndTheAnswerSettlesTheCopy) {
    Flow f;
    EXPECT_TRUE(f.flow.Closing());
    EXPECT_EQ(f.window.steps, (Steps{"ask", "drop copy", "settings with layout"}));
    EXPECT_EQ(f.flow.ExitCode(), 0);
    EXPECT_TRUE(f.flow.SettingsSaved());

    Flow cancelled;
    cancelled.window.settles = false;
    EXPECT_FALSE(cancelled.flow.Closing());
    EXPECT_EQ(cancelled.window.steps, (Steps{"ask"}));
    EXPECT_FALSE(cancelled.flow.SettingsSaved());
}

TEST(CloseFlowTest, ARequestToEndAsksNothingAndKeepsTheCopy) {
    Flow f;
    ASSERT_TRUE(f.flow.EndRequested("SIGTERM"));
    EXPECT_TRUE(f.flow.Closing());
    EXPECT_EQ(f.window.steps, (Steps{"close questions", "keep copy", "settings with layout"}));
    EXPECT_EQ(f.flow.ExitCode(), 0);
    EXPECT_TRUE(f.flow.EndNotes().empty());
    // Already ending: a second request changes nothing.
    EXPECT_FALSE(f.flow.EndRequested("SIGHUP"));
}

// The request comes while "Save changes?" waits: the question closes as Cancel, and the window
// ends all the same, the unsaved image kept in its copy.
TEST(CloseFlowTest, ARequestWhileTheQuestionIsOpenEndsTheWindowAndKeepsTheCopy) {
    Flow f;
    f.window.settles = false;  // closing the question answers Cancel
    f.window.duringQuestion = [&] { EXPECT_TRUE(f.flow.EndRequested("SIGTERM")); };
    EXPECT_TRUE(f.flow.Closing());
    EXPECT_EQ(f.window.steps, (Steps{"ask", "close questions", "keep copy", "settings with layout"}));
    EXPECT_TRUE(f.flow.EndingQuietly());
}

TEST(CloseFlowTest, ARequestDuringATransferCopiesFirstThenStopsItAndSaysWhereItStopped) {
    struct Case {
        ProgressModel::Kind kind;
        const char* line;
    };
    const std::vector<Case> cases{
        {ProgressModel::Writing,
         "Write stopped at cell 427 of 1024 because Korvane was asked to end (SIGTERM): the device holds only part "
         "of the image."},
        {ProgressModel::Verifying, "Verify stopped at cell 427 of 1024 because Korvane was asked to end (SIGTERM)."},
        {ProgressModel::Reading, "Read stopped at cell 427 of 1024 because Korvane was asked to end (SIGTERM)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Flow f;
        f.run.running = true;
        f.CutAt(c.kind, 427, 1024);
        ASSERT_TRUE(f.flow.EndRequested("SIGTERM"));
        EXPECT_EQ(f.cancel, 1U);
        EXPECT_TRUE(f.flow.Closing());
        EXPECT_EQ(f.window.steps, (Steps{"keep copy", "close questions", "deliver", "keep copy (run told to stop)",
                                         "settings with layout"}));
        EXPECT_EQ(f.Lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(f.log.Lines().back().level, MsgFailure);
        EXPECT_EQ(f.flow.EndNotes(), std::vector<std::string>{c.line});
        EXPECT_EQ(f.flow.ExitCode(), kExitRunStopped);
    }
}

TEST(CloseFlowTest, ARunThatEndsByItselfMeanwhileIsNotCalledStopped) {
    Flow f;
    f.run.running = true;
    f.run.stopsOnCancel = false;  // an erase does not look at the flag
    f.run.endsAfterWaits = 1;
    ASSERT_TRUE(f.flow.EndRequested("SIGTERM"));
    EXPECT_TRUE(f.flow.Closing());
    EXPECT_TRUE(f.Lines().empty());
    EXPECT_EQ(f.flow.ExitCode(), 0);
}

// A transfer the user had stopped before, and a run that is stopped now but does not look at
// the flag: the old "cancelled" is not this run's.
TEST(CloseFlowTest, AnEarlierStopIsNotTakenForThisOne) {
    Flow f;
    f.progress.cancelled = true;
    f.progress.kind = ProgressModel::Writing;
    f.run.running = true;
    f.run.stopsOnCancel = false;
    f.run.endsAfterWaits = 1;
    ASSERT_TRUE(f.flow.EndRequested("SIGINT"));
    EXPECT_TRUE(f.flow.Closing());
    EXPECT_TRUE(f.Lines().empty());
    EXPECT_EQ(f.flow.ExitCode(), 0);
}

TEST(CloseFlowTest, ARunThatDoesNotStopIsBrokenOffAndSaidSo) {
    Flow f;
    f.run.running = true;
    f.run.stopsOnCancel = false;
    ASSERT_TRUE(f.flow.EndRequested("SIGTERM"));
    EXPECT_TRUE(f.flow.Closing());
    const std::string line = "The board run was broken off because Korvane was asked to end (SIGTERM): it did not "
                             "stop at the end of a block, so the device may hold part of what was sent.";
    EXPECT_EQ(f.Lines(), std::vector<std::string>{line});
    EXPECT_EQ(f.flow.ExitCode(), kExitRunStopped);
    EXPECT_EQ(f.window.steps.back(), "settings without layout");
}

// The close box waits for the run a moment, then stops it as a request to end would.
TEST(CloseFlowTest, TheCloseBoxStopsARunThatOutlastsItsWait) {
    Flow f;
    f.run.running = true;
    f.CutAt(ProgressModel::Writing, 96, 4096);
    f.run.stopsOnCancel = false;
    f.run.endsAfterWaits = 2;  // the first wait runs out; the run ends at the second, stopped
    EXPECT_TRUE(f.flow.Closing());
    EXPECT_EQ(f.cancel, 1U);
    EXPECT_EQ(f.Lines(), std::vector<std::string>{"Write stopped at cell 96 of 4096 because the window was closed: "
                                                  "the device holds only part of the image."});
    EXPECT_EQ(f.window.steps, (Steps{"ask", "deliver", "drop copy", "settings without layout"}));
    EXPECT_EQ(f.flow.ExitCode(), kExitRunStopped);
}

TEST(CloseFlowTest, AQuietEndThatCannotKeepTheCopySaysWhyAndFails) {
    Flow f;
    f.window.keepFails = true;
    ASSERT_TRUE(f.flow.EndRequested("SIGTERM"));
    EXPECT_TRUE(f.flow.Closing());
    EXPECT_EQ(f.flow.ExitCode(), kExitCopyLost);
    ASSERT_EQ(f.flow.EndNotes().size(), 1U);
    EXPECT_NE(f.flow.EndNotes()[0].find("/state/Tovak/Korvane cannot be made: File exists"), std::string::npos);

    // The close box asks as it always does; the copy is not its business.
    Flow box;
    box.window.keepFails = true;
    EXPECT_TRUE(box.flow.Closing());
    EXPECT_EQ(box.window.steps, (Steps{"ask", "drop copy", "settings with layout"}));
    EXPECT_EQ(box.flow.ExitCode(), 0);
}

// A stopped run and a lost copy: the lost image is what the code tells.
TEST(CloseFlowTest, ALostCopyOutranksAStoppedRun) {
    Flow f;
    f.run.running = true;
    f.CutAt(ProgressModel::Writing, 1, 2);
    f.window.keepFails = true;
    ASSERT_TRUE(f.flow.EndRequested("SIGTERM"));
    EXPECT_TRUE(f.flow.Closing());
    EXPECT_EQ(f.flow.EndNotes().size(), 2U);
    EXPECT_EQ(f.flow.ExitCode(), kExitCopyLost);
}

TEST(CloseFlowTest, TheSessionsCommitWritesTheCopyAndTheSettingsAndEndsNothing) {
    Flow f;
    f.flow.CommitSession();
    EXPECT_EQ(f.window.steps, (Steps{"keep copy", "settings with layout"}));
    EXPECT_TRUE(f.flow.SettingsSaved());
    EXPECT_FALSE(f.flow.EndingQuietly());
    // The session then closes the window: the copy holds the work, nothing is asked.
    f.window.steps.clear();
    EXPECT_TRUE(f.flow.Closing());
    EXPECT_EQ(f.window.steps, (Steps{"keep copy", "settings with layout"}));

    // Without a copy on disk the close asks, as the close box does.
    Flow failed;
    failed.window.keepFails = true;
    failed.flow.CommitSession();
    failed.window.steps.clear();
    failed.window.keepFails = false;
    EXPECT_TRUE(failed.flow.Closing());
    EXPECT_EQ(failed.window.steps, (Steps{"ask", "drop copy", "settings with layout"}));
}

}  // namespace
}  // namespace korvane
