#include "app/SilentNotificationSink.h"

#include "operations/NotificationTexts.h"

namespace korvane {

void SilentNotificationSink::Post(Notification notification) {
    // A verify without mismatches reports its summary at the error level too.
    if (notification.code == NTF_VERIFY_MISMATCHES && notification.value == 0) return;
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
    return reason_;
}

bool SilentNotificationSink::PortFailed() const {
    const std::lock_guard lock(mutex_);
    return portFailed_;
}

}  // namespace korvane
