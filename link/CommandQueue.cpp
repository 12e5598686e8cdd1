/*
 * Runs queued board commands in order on a worker thread, posting a notification for each step.
 * AddCommand appends a record and starts a worker when none is taking records. The worker opens
 * and prepares the port, runs the front record, and only then removes it and takes the next,
 * leaving once the queue is empty. mutex_ guards the queue, the worker flags, the live-worker
 * count and the last port error. An ending worker closes its port, stores its exit code, wakes
 * WaitForRunEnd and calls the run-end listener.
 */
#include "link/CommandQueue.h"

#include "image/Prompter.h"
#include "link/BoardOperations.h"
#include "link/Notifications.h"
#include "link/Protocol.h"

#include "link/ThreadPriority.h"

#include <chrono>
#include <system_error>

namespace korvane {
namespace {

// DTR up and RTS down power the board's interface; it needs a moment before it listens.
bool PreparePort(LinkPort& port) {
    // A port that failed to open fails here, so the run ends with NTF_PORT_FAILED.
    if (!port.IsOpen() || port.SetDTR() != PORT_OK || port.ClearRTS() != PORT_OK) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Purged after the wait, so bytes that came in meanwhile are not taken for a reply.
    return port.PurgeInput() == PORT_OK;
}

}  // namespace

CCommandQueue::CCommandQueue(std::function<PortTarget()> portTarget) : portTarget_(std::move(portTarget)) {}

CCommandQueue::~CCommandQueue() { Terminate(); }

std::size_t CCommandQueue::AddCommand(std::unique_ptr<COMMAND> command) {
    std::lock_guard lock(mutex_);
    COMMAND& appended = *command;
    commands_.push_back(std::move(command));
    // A live worker takes the new record in its turn; the size includes the record being run,
    // which stays queued until it is done.
    if (workerActive_) return commands_.size();
    try {
        // The thread replaced here may still be closing the port; the new worker joins it first,
        // so two runs never use the port at once.
        std::thread previous = std::move(worker_);
        // Counted before the thread starts, so IsRunning is true as soon as this returns.
        ++liveWorkers_;
        worker_ = std::thread(&CCommandQueue::WorkerProc, this, std::move(previous));
        workerActive_ = true;
    } catch (const std::system_error&) {
        // No worker will come for these records: drop them rather than strand them.
        --liveWorkers_;
        PostNotification(appended, NTF_CANNOT_EXECUTE);
        commands_.clear();
    }
    return commands_.size();
}

std::size_t CCommandQueue::GetCount() const {
    std::lock_guard lock(mutex_);
    return commands_.size();
}

bool CCommandQueue::IsRunning() const {
    std::lock_guard lock(mutex_);
    return liveWorkers_ > 0;
}

bool CCommandQueue::WaitForRunEnd(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // True once every worker has ended, false if limit passes first; WorkerProc lowers the count
    // under mutex_ before notifying, so no wake-up is missed.
    return runEnded_.wait_for(lock, limit, [this] { return liveWorkers_ == 0; });
}

void CCommandQueue::SetRunEndedListener(std::function<void()> listener) {
    std::lock_guard lock(listenerMutex_);
    runEndedListener_ = std::move(listener);
}

// Otherwise the last run's result, or kWorkerTerminated when Terminate stopped a live worker.
std::uint32_t CCommandQueue::GetExitCode() const { return IsRunning() ? kWorkerStillActive : exitCode_.load(); }

std::string CCommandQueue::LastPortError() const {
    std::lock_guard lock(mutex_);
    return lastPortError_;
}

void CCommandQueue::Terminate() {
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        worker = std::move(worker_);
    }
    if (!worker.joinable()) return;
    const bool wasRunning = IsRunning();
    // The worker tests stop_ before each record, and OpenRunPort is handed it too; it is cleared
    // after the join so the next run starts unstopped.
    stop_ = true;
    worker.join();  // each worker joins its predecessor, so all have ended
    stop_ = false;
    if (wasRunning) exitCode_ = kWorkerTerminated;
}

COMMAND* CCommandQueue::GetFirstCommand() {
    std::lock_guard lock(mutex_);
    return commands_.empty() ? nullptr : commands_.front().get();
}

COMMAND* CCommandQueue::NextOrLeave() {
    std::lock_guard lock(mutex_);
    // workerActive_ drops under the same lock that sees the queue empty, so a record added
    // afterwards starts a new worker.
    if (!commands_.empty()) commands_.pop_front();
    if (commands_.empty()) {
        workerActive_ = false;
        return nullptr;
    }
    return commands_.front().get();
}

void CCommandQueue::RemoveAllAndLeave() {
    std::lock_guard lock(mutex_);
    commands_.clear();
    workerActive_ = false;
}

void CCommandQueue::WorkerProc(std::thread previous) {
    // The previous run may still be closing the port this run is about to open.
    if (previous.joinable()) previous.join();
    LowerThreadPriority();

    // The target is asked for once per run, so a changed target takes effect with the next worker.
    const PortTarget target = portTarget_();
    std::uint32_t result = kWorkerSucceeded;
    {
        const std::unique_ptr<LinkPort> port = OpenRunPort(target, &stop_);
        result = RunQueue(*port);
    }  // the port closes before the worker counts as ended
    // Stored before the count drops, so a caller that sees no live worker reads this run's code.
    exitCode_ = result;
    {
        std::lock_guard lock(mutex_);
        --liveWorkers_;
    }
    runEnded_.notify_all();
    // The listener runs on the worker thread with listenerMutex_ held, so it must not call
    // SetRunEndedListener.
    std::lock_guard lock(listenerMutex_);
    if (runEndedListener_) runEndedListener_();
}

void CCommandQueue::ReportPort(LinkPort& port, const COMMAND& cmd) {
    // A lost connection is reported once per run: RunQueue clears lastPortError_ after a good
    // preparation.
    if (port.ConnectionLost()) {
        std::lock_guard lock(mutex_);
        if (!lastPortError_.empty()) return;  // said once
        lastPortError_ = port.LastOsError();
    }
    const std::string notice = port.ConnectionLost() ? port.LastOsError() : port.TakeNotice();
    if (!notice.empty()) PostNotification(cmd, NTF_PORT_NOTICE, 0, std::vector<std::uint8_t>(notice.begin(), notice.end()));
}

std::uint32_t CCommandQueue::RunQueue(LinkPort& port) {
    // The first record, if any, receives NTF_PORT_FAILED and the notices from opening the port.
    COMMAND* cmd = GetFirstCommand();
    const bool prepared = PreparePort(port);
    {
        // Set before NTF_PORT_FAILED is posted, so whoever handles it finds the reason.
        std::lock_guard lock(mutex_);
        lastPortError_ = prepared ? std::string() : port.LastOsError();
    }
    if (!prepared) {
        if (cmd) PostNotification(*cmd, NTF_PORT_FAILED);
        RemoveAllAndLeave();
        return kWorkerFailed;
    }
    if (cmd) ReportPort(port, *cmd);
    std::uint32_t result = kWorkerSucceeded;
    while (cmd) {
        // stop_ is tested first, so no record starts after Terminate; a stop either way drops
        // every remaining record.
        const bool stopped = stop_ || RunRecord(port, *cmd, result) == Step::Stop;
        // This also runs on a stop, so a connection lost during the last record is still reported.
        ReportPort(port, *cmd);
        if (stopped) {
            RemoveAllAndLeave();
            return kWorkerFailed;
        }
        cmd = NextOrLeave();
    }
    // The result is kWorkerFailed if a record set it while the run went on, after a refused device
    // type or verify mismatches.
    return result;
}

CCommandQueue::Step CCommandQueue::RunRecord(BoardPort& port, COMMAND& cmd, std::uint32_t& result) {
    // Code and Special count words: length 5 gives 3 cells, while Data gives 5.
    const std::uint32_t cells = CellCount(cmd);
    auto fail = [&](std::uint32_t code, bool idleFirst) {
        // With idleFirst the board is put back to idle before the failure is posted, as after a
        // transfer has begun.
        if (idleFirst) DoIdle(port, cmd);
        PostNotification(cmd, code);
        result = kWorkerFailed;
        return Step::Stop;
    };
    // A cancelled transfer has posted NTF_CANCELLED itself; the device goes back to idle.
    auto cancelled = [&] {
        DoIdle(port, cmd);
        result = kWorkerFailed;
        return Step::Stop;
    };
    // Idle, then the device's type; a refused type skips the record without ending the run.
    auto selectDevice = [&] {
        DoIdle(port, cmd);
        if (DoSetDeviceType(port, cmd)) return true;
        result = kWorkerFailed;
        return false;
    };

    switch (cmd.code) {
    case CMD_CHECK_CONNECTION:
        DoIdle(port, cmd);
        PostNotification(cmd, NTF_CHECK_STARTED, cells);
        if (!DoCheckConnection(port, cmd)) return fail(NTF_NO_CONNECTION, false);
        PostNotification(cmd, NTF_CONNECTION_OK);
        return Step::Next;

    case CMD_BOARD_ID:
        DoIdle(port, cmd);
        PostNotification(cmd, NTF_ID_STARTED);
        if (!DoReadBoardId(port, cmd)) return fail(NTF_ID_FAILED, false);
        PostNotification(cmd, NTF_ID_OK);
        return Step::Next;

    case CMD_SET_DEVICE_TYPE:
        // A refused type still marks the run failed.
        selectDevice();
        return Step::Next;

    case CMD_READ: {
        if (!selectDevice()) return Step::Next;
        PostNotification(cmd, VariantCode(NTF_READ_STARTED_CODE, cmd));
        PostNotification(cmd, NTF_READ_STARTED, cells);
        const bool ok = DoRead(port, cmd);
        // Cancellation is tested before ok, so a cancelled transfer ends the run without
        // NTF_READ_FAILED.
        if (IsCancelled(cmd)) return cancelled();
        if (!ok) return fail(NTF_READ_FAILED, true);
        PostNotification(cmd, NTF_READ_OK);
        return Step::Next;
    }

    case CMD_WRITE: {
        if (!selectDevice()) return Step::Next;
        PostNotification(cmd, VariantCode(NTF_WRITE_STARTED_CODE, cmd));
        PostNotification(cmd, NTF_WRITE_STARTED, cells);
        const bool ok = DoWrite(port, cmd);
        if (IsCancelled(cmd)) return cancelled();
        if (!ok) return fail(NTF_WRITE_FAILED, true);
        PostNotification(cmd, NTF_WRITE_OK);
        return Step::Next;
    }

    case CMD_ERASE:
        if (!selectDevice()) return Step::Next;
        PostNotification(cmd, VariantCode(NTF_ERASE_STARTED_CODE, cmd), cells);
        if (!DoErase(port, cmd)) return fail(NTF_ERASE_FAILED, true);
        PostNotification(cmd, NTF_ERASE_OK);
        return Step::Next;

    case CMD_BLANK_CHECK:
        if (!selectDevice()) return Step::Next;
        PostNotification(cmd, NTF_BLANK_STARTED);
        if (!DoBlankCheck(port, cmd)) return fail(NTF_BLANK_FAILED, true);
        PostNotification(cmd, NTF_BLANK_OK);
        return Step::Next;

    case CMD_FIRMWARE_CHECKSUM:
        PostNotification(cmd, NTF_CHECKSUM_STARTED);
        if (!DoChecksum(port, cmd)) return fail(NTF_CHECKSUM_FAILED, false);
        PostNotification(cmd, NTF_CHECKSUM_OK);
        return Step::Next;

    case CMD_VERIFY: {
        if (!selectDevice()) return Step::Next;
        PostNotification(cmd, VariantCode(NTF_VERIFY_STARTED_CODE, cmd));
        PostNotification(cmd, NTF_VERIFY_PROGRESS, cells);
        const VerifyResult verified = DoVerify(port, cmd);
        if (IsCancelled(cmd)) return cancelled();
        if (!verified.ok) return fail(NTF_VERIFY_FAILED, true);
        // Mismatches do not stop the run: NTF_VERIFY_OK still follows and only the exit code says
        // failed.
        if (verified.mismatches != 0) result = kWorkerFailed;
        PostNotification(cmd, NTF_VERIFY_OK);
        return Step::Next;
    }

    case CMD_UPGRADE: {
        PostNotification(cmd, NTF_UPGRADE_STARTED);
        if (!DoSimpleCommand(port, cmd, BOARD_UPGRADE_BEGIN)) return fail(NTF_UPGRADE_FAILED, false);
        PostNotification(cmd, NTF_WRITE_STARTED, cells);
        const bool ok = DoWrite(port, cmd);
        // A cancel here is reported as NTF_UPGRADE_FAILED, after returning to idle.
        if (IsCancelled(cmd)) return fail(NTF_UPGRADE_FAILED, true);
        if (!ok) return fail(NTF_WRITE_FAILED, true);
        PostNotification(cmd, NTF_WRITE_OK);
        if (!DoSimpleCommand(port, cmd, BOARD_UPGRADE_END)) return fail(NTF_UPGRADE_FAILED, false);
        PostNotification(cmd, NTF_UPGRADE_OK);
        return Step::Next;
    }

    default:
        return Step::Next;
    }
}

}  // namespace korvane
