/*
 * Turns each worker notification into the outcome that Reason, PortFailed and NothingAnswered
 * report, while logging nothing. Post first lets the answer watch see every code. It then notes
 * which memory a verify record covers and gathers mismatch counts per memory. Any other
 * notification is judged by the log lines it would have made, to track the last error detail and
 * failure line. All of this state sits behind one mutex, because Post runs on the worker thread
 * while the readers do not.
 */
#include "app/SilentNotificationSink.h"

#include "operations/NotificationTexts.h"

#include <algorithm>

namespace korvane {

namespace {

// Only the three verify-started codes give a memory name; nullptr for any other code tells Post
// that this is not the start of a verify record.
const char* VerifiedMemory(std::uint32_t code) {
    switch (code) {
    case NTF_VERIFY_STARTED_CODE: return "Code Memory";
    case NTF_VERIFY_STARTED_DATA: return "Data Memory";
    case NTF_VERIFY_STARTED_SPECIAL: return "Special Memory";
    default: return nullptr;
    }
}

}  // namespace

void SilentNotificationSink::Post(Notification notification) {
    {
        const std::lock_guard lock(mutex_);
        // Every notification reaches the answer watch, including those that return early below.
        answers_.Take(notification.code);
    }
    if (const char* memory = VerifiedMemory(notification.code)) {
        const std::lock_guard lock(mutex_);
        // Kept until the next verify start, so each mismatch count that follows is tagged with
        // this memory.
        verifying_ = memory;
        return;
    }
    // The counts of all memories make one summary: a later memory's count does not hide an
    // earlier one's.
    if (notification.code == NTF_VERIFY_MISMATCHES) {
        const std::lock_guard lock(mutex_);
        mismatches_.emplace_back(verifying_, notification.value);
        return;
    }
    // Only the first success, error or failure line decides: each of those cases returns, so later
    // lines of the same notification are not looked at.
    for (const LogLine& line : LogLinesFor(notification)) {
        const std::lock_guard lock(mutex_);
        switch (line.level) {
        case MsgSuccess:
            detail_.clear();  // a finished record: its details are not the next failure's
            return;
        case MsgError:
            detail_ = line.text;
            reason_ = line.text;
            return;
        case MsgFailure:
            if (notification.code == NTF_PORT_FAILED) portFailed_ = true;
            // An error line "No response from the board" followed by the failure line "Write
            // failed" gives "Write failed: No response from the board".
            reason_ = detail_.empty() ? line.text : line.text + ": " + detail_;
            detail_.clear();
            return;
        default:
            break;  // separators and progress lines say nothing about the outcome
        }
    }
}

std::string SilentNotificationSink::Reason() const {
    const std::lock_guard lock(mutex_);
    // Counts that are all zero make no summary, and Reason is then reason_ alone.
    const bool differ = std::any_of(mismatches_.begin(), mismatches_.end(),
                                    [](const auto& memory) { return memory.second != 0; });
    if (!differ) return reason_;
    std::string summary = "cells from file that did not match during verification:";
    for (std::size_t i = 0; i < mismatches_.size(); ++i)
        summary += (i == 0 ? " " : ", ") + mismatches_[i].first + " " + std::to_string(mismatches_[i].second);
    return reason_.empty() ? summary : reason_ + "; " + summary;
}

bool SilentNotificationSink::NothingAnswered() const {
    const std::lock_guard lock(mutex_);
    return answers_.NothingAnswered();
}

bool SilentNotificationSink::PortFailed() const {
    const std::lock_guard lock(mutex_);
    return portFailed_;
}

}  // namespace korvane
