#pragma once

#include "catalogue/MemoryTypes.h"
#include "link/Notifications.h"
#include "link/PortAdvice.h"
#include "operations/LogLine.h"
#include "operations/MemoryChooser.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::tools {

// What one run of board records reported, gathered from the worker's notifications the way
// the main window sees them: its log lines (blank separators left out), the results per
// memory, the transfer under way, and the exit code they add up to.
class BoardRunReport {
public:
    struct Expectation {
        std::string device;       // the chip of the run; empty for commands without one
        MemoryChoice choice;      // the records' ranges: progress counts from each range's start
        int completions = 0;      // records that end with a completion notification when they succeed
        int verifyRecords = 0;    // verify records among them (the verify batch of the main window)
    };
    explicit BoardRunReport(Expectation expectation) : expect_(std::move(expectation)) {
        verifyPending_ = expect_.verifyRecords;
    }

    // Takes one notification; returns the log lines it adds, in order.
    std::vector<LogLine> Take(const Notification& notification);

    struct Progress {
        const char* action = "";  // "Reading", "Writing", "Verifying"
        std::uint32_t done = 0;
        std::uint32_t total = 0;
    };
    // The transfer under way, if any.
    std::optional<Progress> CurrentProgress() const;

    // The tool's exit code for the run, given the worker's exit code.
    int ExitCode(std::uint32_t workerExitCode) const;

    const std::vector<LogLine>& Log() const { return log_; }
    bool PortFailed() const { return portFailed_; }
    // The port opened, but the board gave no reply at all: nothing on the line, or no board.
    bool NothingAnswered() const { return answers_.NothingAnswered(); }
    bool Cancelled() const { return cancelled_; }
    // The identification reply (type, version, year - 2000, date fields) and the firmware
    // checksum bytes, once received.
    const std::optional<std::vector<std::uint8_t>>& BoardId() const { return boardId_; }
    const std::optional<std::vector<std::uint8_t>>& FirmwareChecksum() const { return checksum_; }
    // Per memory: cells that are not blank, cells that differ from the file.
    const std::map<MemoryType, std::uint32_t>& BlankResults() const { return blank_; }
    const std::map<MemoryType, std::uint32_t>& Mismatches() const { return mismatches_; }
    // Whether the board was last reported in run mode (it leaves it at every reset to no device).
    std::optional<bool> RunMode() const { return runMode_; }

private:
    void StartTransfer(const char* action, std::uint32_t total);
    MemoryType VariantMemory(std::uint32_t variant) const;

    Expectation expect_;
    std::vector<LogLine> log_;
    bool portFailed_ = false;
    AnswerWatch answers_;
    bool cancelled_ = false;
    bool failed_ = false;
    int completed_ = 0;
    int verifyPending_ = 0;
    bool verifyMismatch_ = false;
    MemoryType current_ = MemoryType::Code;
    std::optional<Progress> progress_;
    std::uint32_t progressBase_ = 0;
    std::optional<std::vector<std::uint8_t>> boardId_, checksum_;
    std::optional<bool> runMode_;
    std::map<MemoryType, std::uint32_t> blank_, mismatches_;
};

// One line of a progress bar: "Writing   [#######-------------]   300 of 1024 cells".
std::string ProgressBarText(const BoardRunReport::Progress& progress, int barWidth);

}  // namespace korvane::tools
