/*
 * Posting appends under the mutex and decides from two flags whether the poster must wake the
 * window. The window's two takes swap the whole pending list out under the same lock and reset the
 * flags, so one wake-up carries everything posted before it, in order.
 */
#include "link/NotificationMailbox.h"

#include <utility>

namespace korvane {

bool NotificationMailbox::CanWaitForTick(std::uint32_t code) {
    return code == NTF_CELL_OK || code == NTF_CELL_MISMATCH || code == NTF_PROGRESS;
}

NotificationMailbox::Wake NotificationMailbox::Post(Notification notification) {
    const bool canWait = CanWaitForTick(notification.code);
    const std::lock_guard lock(mutex_);
    pending_.push_back(std::move(notification));
    if (wakeNow_) return Wake::None;
    if (!canWait) {
        wakeNow_ = true;
        return Wake::Now;
    }
    // A tick was already asked for and stays asked for until a tick finds the list empty, so cell
    // marks and counts post with no wake-up meanwhile.
    if (wakeAtTick_) return Wake::None;
    wakeAtTick_ = true;
    return Wake::Tick;
}

std::vector<Notification> NotificationMailbox::Take() {
    std::vector<Notification> batch;
    const std::lock_guard lock(mutex_);
    batch.swap(pending_);
    wakeNow_ = false;
    return batch;
}

std::vector<Notification> NotificationMailbox::TakeAtTick() {
    std::vector<Notification> batch;
    const std::lock_guard lock(mutex_);
    batch.swap(pending_);
    wakeNow_ = false;
    if (batch.empty()) wakeAtTick_ = false;
    return batch;
}

}  // namespace korvane
