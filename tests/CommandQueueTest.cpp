/*
 * Drives CCommandQueue against a board simulator process and checks both the notifications it
 * sends to a recording sink and the frames the board received. The fixture builds COMMAND records
 * that point at the sink and at a shared cancel flag. The queue's port callback returns portName_
 * when each run starts, so a test can change the port between runs. QueueTogether holds the run's
 * worker in that callback until every record is added, which makes them one run. Each test waits
 * for the run to end before it looks at the exit code, count or notifications.
 */
#include "link/CommandQueue.h"
#include "link/Notifications.h"
#include "link/Protocol.h"

#include "tests/support/BoardSimulatorProcess.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <numeric>

namespace korvane {
namespace {

using testing::BoardSimulatorProcess;
using testing::RecordingSink;
using testing::TempFolder;
using namespace std::chrono_literals;

// Bounds each wait at 60 seconds, so a run that never ends fails the test instead of blocking it.
bool WaitForRunEnd(const CCommandQueue& queue) { return queue.WaitForRunEnd(60s); }

class CommandQueueTest : public ::testing::Test {
protected:
    // The simulator runs in the test folder, and its device path becomes the port; tests that
    // never call this leave portName_ empty or set it themselves.
    void StartBoard(std::vector<std::string> arguments = {}) {
        board_ = std::make_unique<BoardSimulatorProcess>(KORVANE_BOARD, folder_, std::move(arguments));
        portName_ = board_->DevicePath();
    }

    // hwnd points at the sink so every notification of the record reaches it, and cancel points at
    // cancel_ so setting it to 1 reaches the running command.
    std::unique_ptr<COMMAND> Record(std::uint32_t code, std::uint8_t mode = 0) {
        auto cmd = std::make_unique<COMMAND>();
        cmd->code = code;
        cmd->hwnd = &sink_;
        cmd->cancel = &cancel_;
        cmd->programmingMode = mode;
        return cmd;
    }

    // A record over one memory of a test buffer: start/address as each command wants them.
    std::unique_ptr<COMMAND> MemoryRecord(std::uint32_t code, std::uint8_t mode, MemoryType type,
                                          std::vector<std::uint8_t>& bytes, std::vector<CellMark>& marks,
                                          std::uint32_t first, std::uint32_t length) {
        auto cmd = Record(code, mode);
        cmd->memoryType = static_cast<std::uint8_t>(type);
        cmd->buffer = bytes.data();
        cmd->marks = marks.data();
        cmd->length = length;
        // A read takes its first cell in address and the other commands take it in start, so the
        // helper fills the field that matches the code.
        if (code == CMD_READ) cmd->address = first;
        else cmd->start = first;
        return cmd;
    }

    TempFolder folder_;
    std::unique_ptr<BoardSimulatorProcess> board_;
    std::string portName_;
    RecordingSink sink_;
    // Starts at 0; setting it to 1 from the test asks the running command to stop.
    CancelFlag cancel_{0};
    // Records queued together join one run: the run waits for the test to queue them all.
    template <typename... Records>
    void QueueTogether(Records... records) {
        // Set before the first AddCommand, so the worker that this call starts already finds it
        // set and waits in the port callback.
        holdRun_ = true;
        (queue_.AddCommand(std::move(records)), ...);
        // Releases the waiting callback; a std::promise can be satisfied only once, so
        // QueueTogether can be used at most once in a test.
        allQueued_.set_value();
    }

    std::promise<void> allQueued_;
    // A shared_future lets the callback of every run wait on it; once the value is set, later
    // waits return at once.
    std::shared_future<void> allQueuedSeen_ = allQueued_.get_future().share();
    bool holdRun_ = false;  // set before the run starts, read by its worker
    // Declared last, so every member the callback reads is constructed before the queue and
    // destroyed after it.
    CCommandQueue queue_{[this] {
        if (holdRun_) allQueuedSeen_.wait();
        return PortTarget{portName_, DefaultPortPath};
    }};
};

constexpr std::uint8_t k24C00 = 65;   // 16 bytes of Data
constexpr std::uint8_t kPic16F84 = 6;  // 1024 Code words, 64 Data bytes

TEST_F(CommandQueueTest, WriteOfAnEepromRunsItsWholeSequence) {
    StartBoard();
    std::vector<std::uint8_t> bytes(16);
    std::iota(bytes.begin(), bytes.end(), 0xA0);
    // Every cell is marked defined, so all 16 bytes are part of the write.
    std::vector<CellMark> marks(16, CellMark::MarkDefined);
    EXPECT_EQ(queue_.AddCommand(MemoryRecord(CMD_WRITE, k24C00, MemoryType::Data, bytes, marks, 0, 16)), 1U);
    ASSERT_TRUE(WaitForRunEnd(queue_));
    EXPECT_EQ(queue_.GetExitCode(), kWorkerSucceeded);
    EXPECT_EQ(queue_.GetCount(), 0U);

    std::vector<Notification> expected = {{NTF_RUN_MODE_OFF, 0, {}},
                                          {NTF_WRITE_STARTED_DATA, 0, {}},
                                          {NTF_WRITE_STARTED, 16, {}},
                                          {NTF_PROGRESS, 0, {}},
                                          {NTF_PROGRESS, 16, {}}};
    // One NTF_CELL_OK for each of the 16 cells, in cell order, after the progress reports and
    // before the closing idle.
    for (std::uint32_t cell = 0; cell < 16; ++cell) expected.push_back({NTF_CELL_OK, CellWord(1, cell), {}});
    expected.insert(expected.end(), {{NTF_RUN_MODE_OFF, 0, {}}, {NTF_PROGRESS, 16, {}}, {NTF_WRITE_OK, 0, {}}});
    EXPECT_EQ(sink_.Notifications(), expected);

    // The board saw: idle, the device type, one write of the 16 bytes, idle.
    const auto frames = board_->ReceivedFrames();
    // Exactly four frames: nothing was retried or sent in addition.
    ASSERT_EQ(frames.size(), 4U);
    EXPECT_EQ(frames[0], "02 02 00 FC");
    EXPECT_EQ(frames[1], "02 02 41 BB");
    EXPECT_EQ(frames[2], "14 04 01 00 00 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF 6F");
    EXPECT_EQ(frames[3], "02 02 00 FC");
}

TEST_F(CommandQueueTest, RecordsAppendedTogetherRunInOrderAndReadBackWhatWasWritten) {
    StartBoard();
    std::vector<std::uint8_t> image(2048);
    // Odd bytes take i * 7 and even bytes (i / 2) % 0x40, so neighbouring words differ; readBack
    // starts at zero and readMarks empty, so whatever the read fills can be told apart.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i % 2 ? i * 7 : (i / 2) % 0x40);
    std::vector<CellMark> marks(2048, CellMark::MarkDefined);
    std::vector<std::uint8_t> readBack(2048, 0);
    std::vector<CellMark> readMarks(2048, CellMark::MarkEmpty);

    QueueTogether(MemoryRecord(CMD_WRITE, kPic16F84, MemoryType::Code, image, marks, 0, 2048),
                  MemoryRecord(CMD_VERIFY, kPic16F84, MemoryType::Code, image, marks, 0, 2048),
                  MemoryRecord(CMD_READ, kPic16F84, MemoryType::Code, readBack, readMarks, 0, 100));
    ASSERT_TRUE(WaitForRunEnd(queue_));
    EXPECT_EQ(queue_.GetExitCode(), kWorkerSucceeded);

    const std::vector<std::uint32_t> outline = {
        NTF_RUN_MODE_OFF, NTF_WRITE_STARTED_CODE, NTF_WRITE_STARTED, NTF_RUN_MODE_OFF, NTF_WRITE_OK,
        NTF_RUN_MODE_OFF, NTF_VERIFY_STARTED_CODE, NTF_VERIFY_PROGRESS, NTF_RUN_MODE_OFF, NTF_VERIFY_MISMATCHES,
        NTF_VERIFY_OK,
        NTF_RUN_MODE_OFF, NTF_READ_STARTED_CODE, NTF_READ_STARTED, NTF_RUN_MODE_OFF, NTF_READ_OK};
    EXPECT_EQ(sink_.Outline(), outline);
    const auto all = sink_.Notifications();
    const auto readStarted = std::find_if(all.begin(), all.end(), [](auto& n) { return n.code == NTF_READ_STARTED; });
    ASSERT_NE(readStarted, all.end());
    EXPECT_EQ(readStarted->value, 50U);  // 100 bytes of Code are 50 cells
    EXPECT_TRUE(std::equal(readBack.begin(), readBack.begin() + 100, image.begin()));
    // Marks count bytes, not cells: 100 bytes are 50 cells but set 100 marks, and counting over
    // all 2048 shows that nothing past them was marked.
    EXPECT_EQ(std::count(readMarks.begin(), readMarks.end(), CellMark::MarkDefined), 100);
}

TEST_F(CommandQueueTest, VerifyMismatchesAreCountedAndTheRunGoesOnWithExitCode11) {
    StartBoard();
    std::vector<std::uint8_t> written(64, 0x11);
    std::vector<CellMark> marks(64, CellMark::MarkDefined);
    std::vector<std::uint8_t> expected = written;
    // Three bytes differ from what is written, including the last one at 63, so the verify must
    // report exactly 3 mismatches.
    expected[3] = 0x12;
    expected[40] = 0x00;
    expected[63] = 0xFF;
    QueueTogether(MemoryRecord(CMD_WRITE, kPic16F84, MemoryType::Data, written, marks, 0, 64),
                  MemoryRecord(CMD_VERIFY, kPic16F84, MemoryType::Data, expected, marks, 0, 64),
                  Record(CMD_CHECK_CONNECTION));
    ASSERT_TRUE(WaitForRunEnd(queue_));
    // A single mismatch makes the whole run fail, even though the records after it still ran.
    EXPECT_EQ(queue_.GetExitCode(), kWorkerFailed);

    std::vector<std::uint32_t> mismatchedCells;
    std::uint32_t reported = 0;
    for (const auto& n : sink_.Notifications()) {
        if (n.code == NTF_CELL_MISMATCH) mismatchedCells.push_back(n.value);
        if (n.code == NTF_VERIFY_MISMATCHES) reported = n.value;
    }
    EXPECT_EQ(mismatchedCells, (std::vector<std::uint32_t>{CellWord(1, 3), CellWord(1, 40), CellWord(1, 63)}));
    EXPECT_EQ(reported, 3U);
    EXPECT_TRUE(sink_.WaitFor(NTF_CONNECTION_OK));  // the next record still ran
}

TEST_F(CommandQueueTest, RefusedDeviceTypeSkipsTheRecordAndTheRunGoesOn) {
    StartBoard({"--fault", "noreply@cmd=2"});
    std::vector<std::uint8_t> bytes(16);
    std::vector<CellMark> marks(16);
    QueueTogether(MemoryRecord(CMD_READ, kPic16F84, MemoryType::Code, bytes, marks, 0, 16),
                  Record(CMD_CHECK_CONNECTION));
    ASSERT_TRUE(WaitForRunEnd(queue_));
    EXPECT_EQ(queue_.GetExitCode(), kWorkerFailed);
    // The opening idle and the device type both go unanswered; then the connection check runs.
    EXPECT_EQ(sink_.Codes(), (std::vector<std::uint32_t>{NTF_NO_RESPONSE, NTF_SET_TYPE_FAILED, NTF_NO_RESPONSE,
                                                         NTF_SET_TYPE_FAILED, NTF_NO_RESPONSE, NTF_SET_TYPE_FAILED,
                                                         NTF_CHECK_STARTED, NTF_CONNECTION_OK}));
}

TEST_F(CommandQueueTest, FailedConnectionCheckDeletesTheRestOfTheQueue) {
    // The board never replies to its first command, so the connection check fails.
    StartBoard({"--fault", "noreply@cmd=0"});
    QueueTogether(Record(CMD_CHECK_CONNECTION),
                  Record(CMD_BOARD_ID));
    ASSERT_TRUE(WaitForRunEnd(queue_));
    EXPECT_EQ(queue_.GetExitCode(), kWorkerFailed);
    // A count of 0 shows the BOARD_ID record was deleted, not left waiting for a later run.
    EXPECT_EQ(queue_.GetCount(), 0U);
    EXPECT_EQ(sink_.Codes(), (std::vector<std::uint32_t>{NTF_RUN_MODE_OFF, NTF_CHECK_STARTED, NTF_NO_RESPONSE,
                                                         NTF_NO_CONNECTION}));
    for (const auto& frame : board_->ReceivedFrames()) EXPECT_NE(frame, "01 01 FE");  // never identified
}

TEST_F(CommandQueueTest, PortThatCannotOpenRunsNothing) {
    // A path in the test folder that does not exist; no board is started.
    portName_ = (folder_ / "no-such-tty").string();
    QueueTogether(Record(CMD_CHECK_CONNECTION),
                  Record(CMD_BOARD_ID));
    ASSERT_TRUE(WaitForRunEnd(queue_));
    EXPECT_EQ(queue_.GetExitCode(), kWorkerFailed);
    EXPECT_EQ(queue_.GetCount(), 0U);
    // Only NTF_PORT_FAILED is sent, with no idle notifications, because nothing could be sent to a
    // port that never opened.
    EXPECT_EQ(sink_.Codes(), std::vector<std::uint32_t>{NTF_PORT_FAILED});
    EXPECT_FALSE(queue_.LastPortError().empty());
}

TEST_F(CommandQueueTest, RunModeStaysOnAfterItsRunAndIdentificationCarriesTheReply) {
    StartBoard();
    QueueTogether(Record(CMD_SET_DEVICE_TYPE, DEVICE_RUN),
                  Record(CMD_BOARD_ID));
    ASSERT_TRUE(WaitForRunEnd(queue_));
    EXPECT_EQ(queue_.GetExitCode(), kWorkerSucceeded);
    const auto all = sink_.Notifications();
    ASSERT_EQ(sink_.Codes(), (std::vector<std::uint32_t>{NTF_RUN_MODE_OFF, NTF_RUN_MODE_ON, NTF_RUN_MODE_OFF,
                                                         NTF_ID_STARTED, NTF_ID_DATA, NTF_ID_OK}));
    // Index 4 is NTF_ID_DATA, the fifth code asserted just above; its block holds the six bytes of
    // the reply.
    ASSERT_EQ(all[4].block.size(), 6U);
    EXPECT_EQ(all[4].block[0], 1);  // a Korvane board
}

TEST_F(CommandQueueTest, ErrorReplyToAnEraseIsReportedWithItsCode) {
    StartBoard({"--fault", "error:3@cmd=5"});
    auto erase = Record(CMD_ERASE, kPic16F84);
    erase->memoryType = static_cast<std::uint8_t>(MemoryType::Data);
    queue_.AddCommand(std::move(erase));
    ASSERT_TRUE(WaitForRunEnd(queue_));
    EXPECT_EQ(queue_.GetExitCode(), kWorkerFailed);
    EXPECT_EQ(sink_.Notifications(), (std::vector<Notification>{{NTF_RUN_MODE_OFF, 0, {}},
                                                      {NTF_ERASE_STARTED_DATA, 0, {}},
                                                      {NTF_BOARD_ERROR, 3, {}},
                                                      {NTF_RUN_MODE_OFF, 0, {}},
                                                      {NTF_ERASE_FAILED, 0, {}}}));
}

TEST_F(CommandQueueTest, CancelStopsATransferAndIdlesTheDevice) {
    // The paced board and a 32768-byte read keep the transfer running long enough for cancel_ to
    // be set in the middle of it.
    StartBoard({"--pace"});
    std::vector<std::uint8_t> bytes(32768);
    std::vector<CellMark> marks(32768);
    QueueTogether(MemoryRecord(CMD_READ, 71, MemoryType::Data, bytes, marks, 0, 32768),
                  Record(CMD_CHECK_CONNECTION));
    // Waiting for the first progress report makes sure the cancel lands during the transfer, not
    // before the record has started.
    ASSERT_TRUE(sink_.WaitFor(NTF_PROGRESS));
    cancel_ = 1;
    ASSERT_TRUE(WaitForRunEnd(queue_));
    EXPECT_EQ(queue_.GetExitCode(), kWorkerFailed);
    const auto outline = sink_.Outline();
    ASSERT_GE(outline.size(), 2U);
    EXPECT_EQ(outline[outline.size() - 2], NTF_CANCELLED);
    EXPECT_EQ(outline.back(), NTF_RUN_MODE_OFF);  // back to no device, and nothing more ran
    // The last frame the board received is the same idle frame that opens and closes the write in
    // the first test.
    EXPECT_EQ(board_->ReceivedFrames().back(), "02 02 00 FC");
}

TEST_F(CommandQueueTest, TerminateStopsTheWorkerAndEmptiesTheQueue) {
    StartBoard({"--pace"});
    std::vector<std::uint8_t> bytes(32768);
    std::vector<CellMark> marks(32768);
    QueueTogether(MemoryRecord(CMD_READ, 71, MemoryType::Data, bytes, marks, 0, 32768),
                  Record(CMD_CHECK_CONNECTION));
    ASSERT_TRUE(sink_.WaitFor(NTF_PROGRESS));
    // Terminate returns with the worker already stopped: IsRunning is false at once, and the
    // connection check that never ran has been removed from the queue.
    queue_.Terminate();
    EXPECT_FALSE(queue_.IsRunning());
    EXPECT_EQ(queue_.GetExitCode(), kWorkerTerminated);
    EXPECT_EQ(queue_.GetCount(), 0U);
    EXPECT_NE(sink_.Codes().back(), NTF_CONNECTION_OK);
}

TEST_F(CommandQueueTest, RecordsAppendedWhileRunsEndAreNeverStrandedNorRunTwice) {
    StartBoard();
    // 60 records are added one by one with gaps of 0 to 9 ms, (i % 7) * 1500 microseconds, so some
    // arrive during a run and some just after one ends; each must give exactly one
    // NTF_CONNECTION_OK.
    constexpr int kRecords = 60;
    for (int i = 0; i < kRecords; ++i) {
        queue_.AddCommand(Record(CMD_CHECK_CONNECTION));
        // Vary the moment of the next append around the end of the current run.
        std::this_thread::sleep_for(std::chrono::microseconds((i % 7) * 1500));
    }
    ASSERT_TRUE(WaitForRunEnd(queue_));
    const auto codes = sink_.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), NTF_CONNECTION_OK), kRecords);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), NTF_PORT_FAILED), 0);  // runs never overlapped on the port
    EXPECT_EQ(queue_.GetCount(), 0U);
    EXPECT_EQ(queue_.GetExitCode(), kWorkerSucceeded);
}

TEST_F(CommandQueueTest, AnOddLengthUpgradeSendsItsLastWordWhole) {
    StartBoard();
    // Four words; the record covers seven bytes of them, as the upgrade's length can be odd.
    std::vector<std::uint8_t> firmware{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x0D, 0xEF};
    std::vector<CellMark> marks(firmware.size(), CellMark::MarkDefined);
    // The length is 7, so the last word is completed with the eighth byte, 0xEF, which lies
    // outside the record.
    queue_.AddCommand(MemoryRecord(CMD_UPGRADE, 0, MemoryType::Code, firmware, marks, 0, 7));
    ASSERT_TRUE(WaitForRunEnd(queue_));
    EXPECT_EQ(queue_.GetExitCode(), kWorkerSucceeded);
    EXPECT_EQ(board_->ReceivedFrames(), (std::vector<std::string>{
                                            "01 07 F8",
                                            "0C 04 02 00 00 34 12 78 56 BC 9A EF 0D 88",
                                            "01 08 F7",
                                        }));
    // The range reported and reached counts the last word.
    std::uint32_t range = 0;
    std::uint32_t reached = 0;
    for (const auto& n : sink_.Notifications()) {
        if (n.code == NTF_WRITE_STARTED) range = n.value;
        if (n.code == NTF_PROGRESS) reached = n.value;
    }
    // Seven bytes round up to whole words: (7 + 1) / 2 = 4, both in the range announced and in the
    // last progress report.
    EXPECT_EQ(range, 4U);
    EXPECT_EQ(reached, 4U);
}

TEST_F(CommandQueueTest, RunEndedListenerHearsEachRunAfterItsLastNotification) {
    StartBoard();
    struct Seen {
        bool running;
        std::uint32_t lastCode;
        std::uint32_t exitCode;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::condition_variable heard;
    std::vector<Seen> seen;
    queue_.SetRunEndedListener([&] {
        // The state is read inside the listener, before the lock is taken, so it shows the queue
        // as it was when the listener was called.
        const Seen now{queue_.IsRunning(), sink_.Codes().back(), queue_.GetExitCode(), std::this_thread::get_id()};
        // Notified under the lock: the test may end, and these go, as soon as it is released.
        const std::lock_guard lock(mutex);
        seen.push_back(now);
        heard.notify_all();
    });
    auto heardRuns = [&](std::size_t runs) {
        std::unique_lock lock(mutex);
        return heard.wait_for(lock, 60s, [&] { return seen.size() >= runs; });
    };

    queue_.AddCommand(Record(CMD_CHECK_CONNECTION));
    ASSERT_TRUE(heardRuns(1));
    // Changing the port between the runs is what makes the second run fail, with NTF_PORT_FAILED
    // as its last code.
    portName_ = (folder_ / "no-such-tty").string();  // read by the next run's worker only
    queue_.AddCommand(Record(CMD_CHECK_CONNECTION));
    ASSERT_TRUE(heardRuns(2));

    const std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_FALSE(seen[0].running);
    EXPECT_EQ(seen[0].lastCode, NTF_CONNECTION_OK);
    EXPECT_EQ(seen[0].exitCode, kWorkerSucceeded);
    EXPECT_FALSE(seen[1].running);
    EXPECT_EQ(seen[1].lastCode, NTF_PORT_FAILED);
    EXPECT_EQ(seen[1].exitCode, kWorkerFailed);
    // Each call came from a thread other than the test's own.
    for (const Seen& run : seen) EXPECT_NE(run.thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace korvane
