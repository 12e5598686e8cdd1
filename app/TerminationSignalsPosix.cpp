/*
 * Delivers SIGTERM, SIGHUP and SIGINT as a Qt signal through a socket pair: the handler sends the
 * signal's number into one end, and a QSocketNotifier watches the other end in the creating
 * thread's event loop. The file-level writeEnd is shared by the handler and every object. Only the
 * object that finds it unset installs the handlers. That object's destructor puts back the former
 * actions and clears writeEnd, so that a later object can install them again.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane {
namespace {

// The order here is the index into Listener::previous.
constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};

// The handler may only do what is async-signal-safe: it writes the signal's number to a socket
// that the event loop watches.
int writeEnd = -1;

// errno is saved and put back because send may change it under the interrupted code. A full buffer
// drops the byte rather than blocking in the handler, and MSG_NOSIGNAL keeps a closed peer from
// raising SIGPIPE.
void OnSignal(int signal) {
    const int saved = errno;
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t ignored = ::send(writeEnd, &number, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    errno = saved;
}

}  // namespace

// previous holds each signal's former action at its kSignals index, for the destructor. installed
// is true only for the object that set the handlers.
struct CTerminationSignals::Listener {
    std::array<int, 2> sockets{-1, -1};
    std::array<struct sigaction, kSignals.size()> previous{};
    bool installed = false;
    QSocketNotifier* notifier = nullptr;
};

CTerminationSignals::CTerminationSignals(QObject* parent) : QObject(parent), listener_(std::make_unique<Listener>()) {
    // A later object keeps installed false, so IsListening reports false and its destructor
    // touches neither the handlers nor writeEnd.
    if (writeEnd >= 0) return;  // another listener holds the handlers
    // A failure returns before writeEnd is set, so the defaults stay and a later object may try
    // again.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, listener_->sockets.data()) != 0) return;
    writeEnd = listener_->sockets[0];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        // The first Ctrl+C asks; the handler goes with it, so that the next one ends at once.
        action.sa_flags = kSignals[i] == SIGINT ? static_cast<int>(SA_RESTART | SA_RESETHAND) : SA_RESTART;
        ::sigaction(kSignals[i], &action, &listener_->previous[i]);
    }
    listener_->installed = true;
    listener_->notifier = new QSocketNotifier(listener_->sockets[1], QSocketNotifier::Read, this);
    connect(listener_->notifier, &QSocketNotifier::activated, this, [this] {
        // Reads until the socket is empty, so signals that arrive together each emit once.
        char number = 0;
        while (::recv(listener_->sockets[1], &number, 1, MSG_DONTWAIT) == 1) emit terminationRequested(number);
    });
}

CTerminationSignals::~CTerminationSignals() {
    if (listener_->installed) {
        // The handlers are put back and writeEnd is cleared before the sockets close, so no
        // handler sends to a closed descriptor.
        for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &listener_->previous[i], nullptr);
        writeEnd = -1;
    }
    // The notifier goes before the socket it watches is closed.
    delete listener_->notifier;
    for (const int socket : listener_->sockets)
        if (socket >= 0) ::close(socket);
}

bool CTerminationSignals::IsListening() const { return listener_->installed; }

// Any other number is named "signal" followed by the number.
QString CTerminationSignals::Name(int signal) {
    switch (signal) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGHUP: return QStringLiteral("SIGHUP");
    case SIGINT: return QStringLiteral("SIGINT");
    default: return QStringLiteral("signal %1").arg(signal);
    }
}

}  // namespace korvane
