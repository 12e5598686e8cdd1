#pragma once

#include "link/Notifications.h"
#include "link/PortAdvice.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// Where the worker's notifications go while the frame is silent: nothing is logged or shown,
// but the last error or failure the log would have shown is kept, so that a failed run can
// name its reason in one line.
class SilentNotificationSink final : public NotificationSink {
public:
    void Post(Notification notification) override;

    // The last failure line, with the error detail logged just before it
    // ("Write failed: No response from the board"), followed by the mismatch counts of every
    // memory verified when any differed; empty when nothing went wrong.
    std::string Reason() const;
    // The run ended because the port could not be opened.
    bool PortFailed() const;
    // The port opened, but no board ever answered on it.
    bool NothingAnswered() const;

private:
    mutable std::mutex mutex_;  // Post runs on the worker thread
    std::string reason_;
    std::string detail_;  // an error line waiting for the failure line that follows it
    bool portFailed_ = false;
    AnswerWatch answers_;
    std::string verifying_;  // the memory of the verify record running, as its log line names it
    std::vector<std::pair<std::string, std::uint32_t>> mismatches_;  // per verified memory
};

}  // namespace korvane
