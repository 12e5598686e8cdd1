/*
 * Stands in for the board's command queue: each queued command is kept in records, and the run
 * looks busy for as many waits as looksWhileRunning holds, then ends with exitCode.
 */
#pragma once

#include "link/CommandQueue.h"

#include <memory>
#include <vector>

namespace korvane::testing {

// Keeps what is queued instead of running it. The "run" outlasts a set number of whole waits.
class FakeBoardQueue final : public BoardQueue {
public:
    // Returns the count after adding, so the first command gets 1.
    std::size_t AddCommand(std::unique_ptr<COMMAND> command) override {
        records.push_back(std::move(command));
        return records.size();
    }
    bool IsRunning() const override { return looksWhileRunning > 0; }
    // With looksWhileRunning at 2, two waits return false and the third returns true; IsRunning
    // never counts down.
    bool WaitForRunEnd(std::chrono::milliseconds) const override {
        if (looksWhileRunning == 0) return true;
        --looksWhileRunning;
        return false;
    }
    std::uint32_t GetExitCode() const override { return exitCode; }
    void Terminate() override {
        terminated = true;
        looksWhileRunning = 0;
    }
    std::string LastPortError() const override { return portError; }

    std::vector<std::unique_ptr<COMMAND>> records;
    mutable int looksWhileRunning = 0;
    std::uint32_t exitCode = kWorkerSucceeded;
    bool terminated = false;
    std::string portError;
};

}  // namespace korvane::testing
