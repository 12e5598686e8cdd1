#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace korvane {

// The requests to end the program that come from outside (SIGTERM, SIGHUP and SIGINT on Linux),
// delivered as a signal on the thread that made this object, from its event loop. One at a
// time: the handlers are the process's own. A second SIGINT (Ctrl+C pressed again in the
// terminal) is not delivered: it ends the program at once, as the system does.
class CTerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit CTerminationSignals(QObject* parent = nullptr);
    ~CTerminationSignals() override;
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    // False when the handlers could not be set up: the system's default (ending at once) stays.
    bool IsListening() const;
    // The request's name for the log: "SIGTERM".
    static QString Name(int signal);

signals:
    void terminationRequested(int signal);

private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
};

}  // namespace korvane
