#pragma once

#include "link/Notifications.h"

#include <mutex>
#include <vector>

namespace korvane {

// The worker's notifications on their way to the window's thread. The worker posts them one
// at a time; the window takes everything posted so far in one batch, in the order posted. A
// transfer reports every cell and its progress thousands of times a second: those may wait
// for the next frame tick, so the window handles them a tick's worth at a time, while a
// notification the log shows wakes the window at once and carries the waiting ones with it.
class NotificationMailbox {
public:
    // What the poster must do so that the window takes the batch.
    enum class Wake {
        None,  // a wake-up is already on its way and will carry this notification too
        Now,   // wake the window at once
        Tick,  // wake the window at its next frame tick
    };

    // Any thread. Keeps the notification behind the ones posted before it.
    Wake Post(Notification notification);
    // The window's thread, woken at once: every notification posted so far, oldest first. The
    // next one the log shows asks for a wake-up again; a tick already asked for still comes.
    std::vector<Notification> Take();
    // The window's thread, at a frame tick: the same. While the ticks find something, the
    // window keeps ticking and the poster asks for nothing; the first tick that finds nothing
    // ends them, and the next cell or count asks for a tick again.
    std::vector<Notification> TakeAtTick();

    // Cell marks and progress counts: they change no log line and may wait for the tick.
    static bool CanWaitForTick(std::uint32_t code);

private:
    std::mutex mutex_;
    std::vector<Notification> pending_;
    bool wakeNow_ = false;
    bool wakeAtTick_ = false;
};

}  // namespace korvane
