#pragma once

#include "link/Command.h"
#include "link/ComPort.h"
#include "link/PortFactory.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace korvane {

// Exit codes of a run of the worker.
inline constexpr std::uint32_t kWorkerSucceeded = 0;
inline constexpr std::uint32_t kWorkerFailed = 11;
inline constexpr std::uint32_t kWorkerTerminated = 111;
inline constexpr std::uint32_t kWorkerStillActive = 259;

// Where board commands are queued, and how the run that executes them is watched.
class BoardQueue {
public:
    virtual ~BoardQueue() = default;
    // Takes ownership; returns the number of queued records.
    virtual std::size_t AddCommand(std::unique_ptr<COMMAND> command) = 0;
    virtual bool IsRunning() const = 0;
    // Waits until no run is active, at most for the given time; true when none is.
    virtual bool WaitForRunEnd(std::chrono::milliseconds limit) const = 0;
    virtual std::uint32_t GetExitCode() const = 0;
    virtual void Terminate() = 0;
    // Why the port of the latest run could not be opened or prepared, or why its connection
    // broke off during the run, and what to do; empty when neither happened. Set before that
    // run posts NTF_PORT_FAILED or NTF_PORT_NOTICE.
    virtual std::string LastPortError() const = 0;
};

// The program's one command queue. The first record appended to an empty queue starts a
// worker thread that opens the port, runs the records in order and ends when the queue is
// empty or a record fails; records appended meanwhile join the same run.
class CCommandQueue final : public BoardQueue {
public:
    // The target is asked at the start of every run, so a changed port applies to the next run.
    explicit CCommandQueue(std::function<PortTarget()> portTarget);
    ~CCommandQueue() override;  // stops a running worker and deletes what is queued
    CCommandQueue(const CCommandQueue&) = delete;
    CCommandQueue& operator=(const CCommandQueue&) = delete;

    std::size_t AddCommand(std::unique_ptr<COMMAND> command) override;
    std::size_t GetCount() const;
    bool IsRunning() const override;
    bool WaitForRunEnd(std::chrono::milliseconds limit) const override;
    // 0 when every record of the last run succeeded, 11 otherwise, 111 after Terminate,
    // 259 while a run is active.
    std::uint32_t GetExitCode() const override;
    // Asks the worker to stop at its next wait on the port (within about a second) and waits
    // for it; the queue is emptied and the exit code is 111.
    void Terminate() override;
    std::string LastPortError() const override;
    // Called on the worker thread each time a run ends: after the run's last notification was
    // posted and the port closed, when IsRunning() is already false (unless a new run started).
    // It runs under its own lock, so replacing the listener waits for a call in progress; it must
    // not set the listener, call Terminate or destroy the queue.
    void SetRunEndedListener(std::function<void()> listener);

private:
    enum class Step { Next, Stop };

    void WorkerProc(std::thread previous);
    std::uint32_t RunQueue(LinkPort& port);
    // Hands what the port has to say to the log, and the reason of a lost connection.
    void ReportPort(LinkPort& port, const COMMAND& cmd);
    Step RunRecord(BoardPort& port, COMMAND& cmd, std::uint32_t& result);
    COMMAND* GetFirstCommand();
    // Removes the finished head; when nothing is left the worker leaves, decided under the lock.
    COMMAND* NextOrLeave();
    // Deletes every record and lets the worker leave.
    void RemoveAllAndLeave();

    std::function<PortTarget()> portTarget_;

    // Guards commands_, workerActive_, worker_, lastPortError_ and liveWorkers_; runEnded_
    // waits on it for liveWorkers_ to reach zero.
    mutable std::mutex mutex_;
    mutable std::condition_variable runEnded_;
    std::deque<std::unique_ptr<COMMAND>> commands_;
    bool workerActive_ = false;  // a worker is taking records from the queue
    std::thread worker_;         // the latest worker; each joins its predecessor first
    std::string lastPortError_;
    int liveWorkers_ = 0;        // workers started and not yet ended

    // Guards runEndedListener_ alone, so the listener is never called under mutex_.
    mutable std::mutex listenerMutex_;
    std::function<void()> runEndedListener_;

    std::atomic<std::uint32_t> exitCode_{kWorkerSucceeded};
    std::atomic<bool> stop_{false};
};

}  // namespace korvane
