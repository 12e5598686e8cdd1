/*
 * Tests how COperations turns requests into COMMAND records on a board queue. A fixture wires a
 * recording fake queue, a cancel flag, a sink that drops notifications, a fake prompter and
 * options into a BoardContext. It gives COperations a wait of 30 looks with no delay. Silent
 * operations name their device, and write and verify need an active document. They queue one
 * record per flagged memory, then wait on the worker and report its exit code, ending a worker
 * still busy after the last look. One test runs the real command queue against a port that does
 * not exist.
 */
#include "operations/Operations.h"
#include "tests/support/Chips.h"

#include "FakeBoardQueue.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/TempFolder.h"

#include "SystemTexts.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Drops every notification; these tests look only at the queued records.
class NullSink final : public NotificationSink {
public:
    void Post(Notification) override {}
};

// Declines every memory choice by returning no value.
class NoChooser final : public MemoryChooser {
public:
    std::optional<MemoryChoice> ChooseMemories(const MemoryRequest&) override { return std::nullopt; }
};

class OperationsTest : public ::testing::Test {
protected:
    // Reduces the queued records to (code, memory type) pairs, so a whole sequence compares in one
    // expectation.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> Queued() const {
        std::vector<std::pair<std::uint32_t, std::uint8_t>> queued;
        for (const auto& cmd : queue_.records) queued.emplace_back(cmd->code, cmd->memoryType);
        return queued;
    }

    testing::FakeBoardQueue queue_;
    // Starts at 1, so a record that cleared the flag would show it; the erase test checks it stays
    // 1.
    CancelFlag cancel_{1};
    NullSink frame_;
    FakePrompter prompter_;
    COptions options_;
    BoardContext context_{queue_, cancel_, frame_, prompter_, options_};
    NoChooser chooser_;
    // 30 looks with a zero interval: the count matters to the wait tests, and a delay would only
    // slow them.
    COperations operations_{context_, chooser_, WorkerWait{30, std::chrono::milliseconds(0)}};
};

// Menu operations take the device from options_.chipName. An erase carries no buffer or length and
// points at the fixture's cancel flag and frame sink.
TEST_F(OperationsTest, EraseAndBlankCheckRecordsOfTheSelectedDevice) {
    options_.chipName = "PIC16F84";
    operations_.QueueErase(1, "");
    operations_.QueueBlankCheck(2);
    operations_.QueueBlankCheck(4);
    operations_.QueueBlankCheck(3);
    ASSERT_EQ(queue_.records.size(), 4U);
    const COMMAND& erase = *queue_.records[0];
    EXPECT_EQ(erase.code, CMD_ERASE);
    EXPECT_EQ(erase.memoryType, 1);
    EXPECT_EQ(erase.programmingMode, 6);
    EXPECT_EQ(erase.length, 0U);
    EXPECT_EQ(erase.buffer, nullptr);
    EXPECT_EQ(erase.cancel, &cancel_);
    EXPECT_EQ(erase.hwnd, &frame_);
    EXPECT_EQ(cancel_.load(), 1U);  // erase does not clear the cancel flag
    EXPECT_EQ(queue_.records[1]->code, CMD_BLANK_CHECK);
    EXPECT_EQ(queue_.records[1]->address, 2048U);  // the Code memory's size in bytes
    EXPECT_EQ(queue_.records[2]->address, 16U);
    EXPECT_EQ(queue_.records[3]->address, 0U);  // not a memory type
}

TEST_F(OperationsTest, SilentEraseQueuesEachFlaggedMemoryInOrderForTheNamedDevice) {
    options_.chipName = "24LC256";
    // The named device, not options_.chipName, decides the records: each gets programming mode 5
    // here, against 6 for PIC16F84 above.
    EXPECT_TRUE(operations_.SilentErase("PIC16F628A", true, true, true));
    // Memories are queued as type 2, then 1, then 4, following the order of the three flags.
    EXPECT_EQ(Queued(), (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{CMD_ERASE, 2}, {CMD_ERASE, 1}, {CMD_ERASE, 4}}));
    for (const auto& cmd : queue_.records) EXPECT_EQ(cmd->programmingMode, 5);

    queue_.records.clear();
    // Clearing the first flag drops only the type-2 record.
    EXPECT_TRUE(operations_.SilentErase("PIC16F628A", false, true, true));
    EXPECT_EQ(Queued(), (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{CMD_ERASE, 1}, {CMD_ERASE, 4}}));
}

TEST_F(OperationsTest, SilentEraseRefusesWithoutTouchingTheQueue) {
    // An empty device name and a device with nothing erasable are both refused before anything is
    // queued.
    EXPECT_FALSE(operations_.SilentErase("", true, true, true));
    EXPECT_FALSE(operations_.SilentErase("PIC16C54", true, true, true));  // nothing is erasable
    EXPECT_TRUE(queue_.records.empty());
}

TEST_F(OperationsTest, SilentWriteAndVerifyNeedADocumentAndCoverWholeMemories) {
    // Without an active document there is nothing to write, so the write is refused and nothing is
    // queued.
    EXPECT_FALSE(operations_.SilentWrite("PIC16F84", true, true, true));
    EXPECT_TRUE(queue_.records.empty());

    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    operations_.SetActiveDocument(&doc);
    EXPECT_TRUE(operations_.SilentVerify("PIC16F84", true, true, true));
    ASSERT_EQ(queue_.records.size(), 3U);
    // Each record covers its whole memory from the start: 2048, 64 and 16 bytes, in queue order.
    const std::uint32_t lengths[] = {2048, 64, 16};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(queue_.records[i]->code, CMD_VERIFY);
        EXPECT_EQ(queue_.records[i]->length, lengths[i]);
        EXPECT_EQ(queue_.records[i]->programmingMode, 6);
    }
}

TEST_F(OperationsTest, SilentOperationsReportTheWorkersExitCode) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    operations_.SetActiveDocument(&doc);
    // The fake reports running for three looks and then ends, well inside the 30-look limit, so
    // the result comes from the exit code alone.
    queue_.looksWhileRunning = 3;
    queue_.exitCode = kWorkerFailed;
    EXPECT_FALSE(operations_.SilentWrite("PIC16F84", true, false, false));
    EXPECT_FALSE(queue_.terminated);
    // All three running looks were used, so the wait polled the worker until it ended.
    EXPECT_EQ(queue_.looksWhileRunning, 0);

    queue_.looksWhileRunning = 3;
    queue_.exitCode = kWorkerSucceeded;
    EXPECT_TRUE(operations_.SilentWrite("PIC16F84", true, false, false));
}

TEST_F(OperationsTest, SilentOperationEndsAWorkerStillBusyAfterThirtyLooks) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    operations_.SetActiveDocument(&doc);
    queue_.looksWhileRunning = 31;  // still running after the thirtieth look
    EXPECT_FALSE(operations_.SilentWrite("PIC16F84", true, true, true));
    // After thirty looks at a running worker, the worker is ended and the operation fails.
    EXPECT_TRUE(queue_.terminated);

    queue_.terminated = false;
    queue_.looksWhileRunning = 30;  // done exactly at the last look
    EXPECT_TRUE(operations_.SilentWrite("PIC16F84", true, true, true));
    EXPECT_FALSE(queue_.terminated);
}

// Passes everything to the real queue, counting each look at a run that was still going.
class LookCountingQueue final : public BoardQueue {
public:
    // Forwards each call to the wrapped queue, which must outlive this object.
    explicit LookCountingQueue(BoardQueue& queue) : queue_(queue) {}
    std::size_t AddCommand(std::unique_ptr<COMMAND> command) override { return queue_.AddCommand(std::move(command)); }
    bool IsRunning() const override {
        const bool running = queue_.IsRunning();
        // An IsRunning that answers true counts as one look at a live worker.
        if (running) ++looksAtARunningWorker;
        return running;
    }
    bool WaitForRunEnd(std::chrono::milliseconds limit) const override {
        const bool ended = queue_.WaitForRunEnd(limit);
        // A timed wait that returns before the run ended counts the same way; one that sees the
        // end counts nothing.
        if (!ended) ++looksAtARunningWorker;
        return ended;
    }
    std::uint32_t GetExitCode() const override { return queue_.GetExitCode(); }
    void Terminate() override { queue_.Terminate(); }
    std::string LastPortError() const override { return queue_.LastPortError(); }

    // Mutable because the const query methods update it.
    mutable int looksAtARunningWorker = 0;

private:
    BoardQueue& queue_;
};

TEST(SilentWaitTest, AMissingPortEndsTheRunWithoutWaitingOutALook) {
    testing::TempFolder folder;
    const std::string missing = testing::MissingPortName(folder.Path());
    // The real queue is given a port name that does not exist, so opening fails and the worker
    // ends early.
    CCommandQueue realQueue([missing] { return PortTarget{missing, DefaultPortPath}; });
    LookCountingQueue queue(realQueue);
    CancelFlag cancel{0};
    NullSink frame;
    FakePrompter prompter;
    COptions options;
    BoardContext context{queue, cancel, frame, prompter, options};
    NoChooser chooser;
    // Built without a WorkerWait, so the default limit applies.
    COperations operations(context, chooser);  // the real limit: 30 looks of a second

    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    operations.SetActiveDocument(&doc);
    EXPECT_FALSE(operations.SilentWrite("PIC16F84", true, true, true));
    EXPECT_EQ(realQueue.GetExitCode(), kWorkerFailed);
    // The wait ended with the worker: no look found it still running and waited on.
    EXPECT_EQ(queue.looksAtARunningWorker, 0);
}

}  // namespace
}  // namespace korvane
