#pragma once

#include "link/Notifications.h"

#include <QObject>

namespace korvane {

// Hands the worker's notifications to the window's thread, in the order they were posted.
class QtNotificationSink final : public QObject, public NotificationSink {
    Q_OBJECT
public:
    using QObject::QObject;

    // Called on the worker thread: queues the notification and returns at once.
    void Post(Notification notification) override {
        QMetaObject::invokeMethod(
            this, [this, n = std::move(notification)] { emit notified(n); }, Qt::QueuedConnection);
    }

signals:
    void notified(const korvane::Notification& notification);
};

}  // namespace korvane
