#pragma once

#include "link/NotificationMailbox.h"
#include "link/Notifications.h"

#include <QObject>
#include <QTimer>

#include <vector>

namespace korvane {

// Hands the worker's notifications to the window's thread in batches, in the order they were
// posted: at once when the batch holds one the log shows, else at the next frame tick.
class QtNotificationSink final : public QObject, public NotificationSink {
    Q_OBJECT
public:
    // Ten frames a second: a count and a bar move smoothly enough, a mark shows within a tenth
    // of a second, and a transfer costs the window less than its worker.
    static constexpr int kFrameTickMs = 100;

    explicit QtNotificationSink(QObject* parent = nullptr) : QObject(parent) {
        ticks_.setInterval(kFrameTickMs);
        connect(&ticks_, &QTimer::timeout, this, [this] {
            const std::vector<Notification> batch = mailbox_.TakeAtTick();
            if (batch.empty()) ticks_.stop();
            else emit notified(batch);
        });
    }

    // Called on the worker thread: keeps the notification and returns at once.
    void Post(Notification notification) override {
        switch (mailbox_.Post(std::move(notification))) {
        case NotificationMailbox::Wake::Now:
            QMetaObject::invokeMethod(this, &QtNotificationSink::Deliver, Qt::QueuedConnection);
            break;
        case NotificationMailbox::Wake::Tick:
            QMetaObject::invokeMethod(&ticks_, qOverload<>(&QTimer::start), Qt::QueuedConnection);
            break;
        case NotificationMailbox::Wake::None: break;
        }
    }

    // The window's thread: hands over what has been posted so far, if anything.
    void Deliver() {
        const std::vector<Notification> batch = mailbox_.Take();
        if (!batch.empty()) emit notified(batch);
    }

signals:
    void notified(const std::vector<korvane::Notification>& batch);

private:
    NotificationMailbox mailbox_;
    QTimer ticks_;  // runs while the ticks find cells or counts to hand over
};

}  // namespace korvane
