#pragma once

#include "link/Notifications.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

namespace korvane {

// Readable notifications in failed expectations.
inline void PrintTo(const Notification& notification, std::ostream* os) {
    *os << "{" << notification.code << ", " << notification.value;
    if (!notification.block.empty()) {
        *os << ", [";
        for (std::size_t i = 0; i < notification.block.size(); ++i)
            *os << (i == 0 ? "" : " ") << static_cast<unsigned>(notification.block[i]);
        *os << "]";
    }
    *os << "}";
}

namespace testing {

// Keeps every notification in the order posted. Safe to post from a worker thread.
class RecordingSink : public NotificationSink {
public:
    // Called on the posting thread after each notification is recorded, e.g. to raise a
    // cancel flag at a chosen point.
    void OnPost(std::function<void(const Notification&)> hook) {
        const std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

    void Post(Notification notification) override {
        std::function<void(const Notification&)> hook;
        {
            const std::lock_guard lock(mutex_);
            notifications_.push_back(notification);
            hook = hook_;
        }
        changed_.notify_all();
        if (hook) hook(notification);
    }

    std::vector<Notification> Notifications() const {
        const std::lock_guard lock(mutex_);
        return notifications_;
    }
    std::vector<std::uint32_t> Codes() const {
        std::vector<std::uint32_t> codes;
        for (const Notification& notification : Notifications()) codes.push_back(notification.code);
        return codes;
    }
    // The codes without progress and cell reports: the outline of a run.
    std::vector<std::uint32_t> Outline() const {
        std::vector<std::uint32_t> codes;
        for (const std::uint32_t code : Codes())
            if (code != NTF_PROGRESS && code != NTF_CELL_OK && code != NTF_CELL_MISMATCH) codes.push_back(code);
        return codes;
    }
    void Clear() {
        const std::lock_guard lock(mutex_);
        notifications_.clear();
    }
    // Waits (generously) until a notification with this code has come.
    bool WaitFor(std::uint32_t code) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
            return std::any_of(notifications_.begin(), notifications_.end(),
                               [code](const Notification& n) { return n.code == code; });
        });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Notification> notifications_;
    std::function<void(const Notification&)> hook_;
};

}  // namespace testing
}  // namespace korvane
