/*
 * Turns the worker's notifications into log lines and a running account of one board run. Take
 * keeps each notification's non-empty log lines, counts completions and failures, and records the
 * board id, run mode, checksum, per-memory blank and mismatch counts, and the transfer progress.
 * The memory-specific started notifications set current_, which later progress bases and mismatch
 * counts are filed under, so they must come before the transfer they describe. ExitCode reduces
 * the collected state to one exit code, and ProgressBarText draws the progress as a text line.
 */
#include "tools/BoardRunReport.h"

#include "catalogue/DeviceTable.h"
#include "link/CommandQueue.h"
#include "operations/NotificationTexts.h"
#include "tools/MemorySelection.h"
#include "tools/ToolCommands.h"

#include <algorithm>
#include <cstdio>

namespace korvane::tools {
namespace {

// Each of these codes raises completed_, which ExitCode compares with expect_.completions.
bool IsCompletion(std::uint32_t code) {
    switch (code) {
    case NTF_CONNECTION_OK:
    case NTF_ID_OK:
    case NTF_READ_OK:
    case NTF_WRITE_OK:
    case NTF_ERASE_OK:
    case NTF_BLANK_OK:
    case NTF_CHECKSUM_OK:
    case NTF_VERIFY_OK:
        return true;
    default:
        return false;
    }
}

// The failure line of an operation; the run stops after it.
bool IsOperationFailure(std::uint32_t code) {
    switch (code) {
    case NTF_CANNOT_EXECUTE:
    case NTF_ERASE_FAILED:
    case NTF_NO_CONNECTION:
    case NTF_WRITE_FAILED:
    case NTF_READ_FAILED:
    case NTF_BLANK_FAILED:
    case NTF_ID_FAILED:
    case NTF_VERIFY_FAILED:
    case NTF_CHECKSUM_FAILED:
    case NTF_UPGRADE_FAILED:
        return true;
    default:
        return false;
    }
}

std::uint32_t Total(const std::map<MemoryType, std::uint32_t>& counts) {
    std::uint32_t total = 0;
    for (const auto& [type, count] : counts) total += count;
    return total;
}

// Added after the verify completion line only when a cell mismatch was seen.
constexpr const char* kVerifyErrorsText = "VERIFY OPERATION COMPLETED WITH ERRORS.";

}  // namespace

// The variant is the notification's offset from its _CODE member: 0 is Code, 2 is Special, and 1
// is Data except in programming modes 130 and 132.
MemoryType BoardRunReport::VariantMemory(std::uint32_t variant) const {
    switch (variant) {
    case 0: return MemoryType::Code;
    case 2: return MemoryType::Special;
    default: {
        // 93XX parts in 16-bit organisation report their Code array as data.
        const std::uint8_t mode = GetChipProgrammingMode(expect_.device);
        return (mode == 130 || mode == 132) ? MemoryType::Code : MemoryType::Data;
    }
    }
}

// Restarts the bar at zero; the base is the first address of current_'s chosen range, or 0 when
// the whole memory is chosen.
void BoardRunReport::StartTransfer(const char* action, std::uint32_t total) {
    progress_ = Progress{action, 0, total};
    const MemoryRange& range = expect_.choice.Of(current_);
    progressBase_ = range.chosen ? range.first : 0;
}

std::vector<LogLine> BoardRunReport::Take(const Notification& n) {
    std::vector<LogLine> lines;
    for (LogLine& line : LogLinesFor(n))
        if (!line.text.empty()) lines.push_back(std::move(line));

    if (IsCompletion(n.code)) ++completed_;
    if (IsOperationFailure(n.code)) failed_ = true;
    answers_.Take(n.code);

    switch (n.code) {
    case NTF_PORT_FAILED: portFailed_ = true; break;
    case NTF_CANCELLED:
        cancelled_ = true;
        progress_.reset();
        break;
    case NTF_ID_DATA: boardId_ = n.block; break;
    case NTF_RUN_MODE_ON: runMode_ = true; break;
    case NTF_RUN_MODE_OFF: runMode_ = false; break;
    case NTF_CHECKSUM_DATA: checksum_ = n.block; break;
    case NTF_BLANK_RESULT_CODE:
    case NTF_BLANK_RESULT_DATA:
    case NTF_BLANK_RESULT_SPECIAL:
        blank_[VariantMemory(n.code - NTF_BLANK_RESULT_CODE)] = n.value;
        break;
    case NTF_READ_STARTED_CODE:
    case NTF_READ_STARTED_DATA:
    case NTF_READ_STARTED_SPECIAL: current_ = VariantMemory(n.code - NTF_READ_STARTED_CODE); break;
    case NTF_WRITE_STARTED_CODE:
    case NTF_WRITE_STARTED_DATA:
    case NTF_WRITE_STARTED_SPECIAL: current_ = VariantMemory(n.code - NTF_WRITE_STARTED_CODE); break;
    case NTF_VERIFY_STARTED_CODE:
    case NTF_VERIFY_STARTED_DATA:
    case NTF_VERIFY_STARTED_SPECIAL: current_ = VariantMemory(n.code - NTF_VERIFY_STARTED_CODE); break;
    case NTF_READ_STARTED: StartTransfer("Reading", n.value); break;
    case NTF_WRITE_STARTED: StartTransfer("Writing", n.value); break;
    case NTF_VERIFY_PROGRESS: StartTransfer("Verifying", n.value); break;
    case NTF_PROGRESS:
        // Positions count from the start of the memory, the bar from the start of the range.
        if (progress_) progress_->done = std::min(n.value - std::min(n.value, progressBase_), progress_->total);
        break;
    case NTF_READ_OK:
    case NTF_READ_FAILED:
    case NTF_WRITE_OK:
    case NTF_WRITE_FAILED:
    case NTF_VERIFY_FAILED: progress_.reset(); break;
    case NTF_CELL_MISMATCH: verifyMismatch_ = true; break;
    case NTF_VERIFY_MISMATCHES:
        mismatches_[current_] = n.value;
        // Stays at zero once reached, so extra mismatch reports cannot wrap it.
        if (verifyPending_ > 0) --verifyPending_;
        break;
    case NTF_VERIFY_OK:
        progress_.reset();
        // The errors line is reported only after every expected mismatch report has arrived.
        if (verifyPending_ == 0 && verifyMismatch_) lines.push_back({kVerifyErrorsText, MsgFailure});
        break;
    default: break;
    }
    // The lines go both into the report's own log and back to the caller.
    log_.insert(log_.end(), lines.begin(), lines.end());
    return lines;
}

std::optional<BoardRunReport::Progress> BoardRunReport::CurrentProgress() const { return progress_; }

int BoardRunReport::ExitCode(std::uint32_t workerExitCode) const {
    // Checked in order: cancellation, port failure, a failure line, then mismatches, then
    // blank-check results.
    if (cancelled_ || workerExitCode == kWorkerTerminated) return kExitCancelled;
    if (portFailed_) return kExitPort;
    if (failed_) return kExitBoard;
    const bool mismatched = Total(mismatches_) > 0;
    // The worker also fails a run for a verify that found differences; anything else that
    // failed it without a failure line (a record skipped for a refused device type) shows as
    // a record that never completed.
    if (workerExitCode != kWorkerSucceeded)
        return mismatched && completed_ >= expect_.completions && expect_.completions > 0 ? kExitMismatch : kExitBoard;
    if (mismatched) return kExitMismatch;
    if (Total(blank_) > 0) return kExitNotBlank;
    return kExitOk;
}

// E.g. width 20, done 50, total 200 gives 5 '#' and 15 '-'. A total of 0 draws a full bar, and a
// width below 1 is treated as 1.
std::string ProgressBarText(const BoardRunReport::Progress& progress, int barWidth) {
    const auto width = static_cast<std::uint64_t>(std::max(barWidth, 1));
    const std::uint64_t filled =
        progress.total == 0 ? width : std::min<std::uint64_t>(width, width * progress.done / progress.total);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(width - filled), '-');
    char text[96];
    // The action is padded to 9 characters so the bars of different actions line up.
    std::snprintf(text, sizeof text, "%-9s [", progress.action);
    std::string line = text;
    line += bar;
    std::snprintf(text, sizeof text, "] %6u of %u cells", progress.done, progress.total);
    return line + text;
}

}  // namespace korvane::tools
