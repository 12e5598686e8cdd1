// korvane-board: plays the Korvane programmer board, with a chip in its socket, on a
// pseudo-terminal, so that the program and its tests run without hardware.

#include "board/BoardSimulator.h"

#include <CLI/CLI.hpp>

#include "KorvaneVersion.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <poll.h>
#include <span>
#include <stdlib.h>
#include <string>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace korvane::board;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// 10 bits a byte (start, 8 data, stop) at 19200 baud.
constexpr auto kBytePeriod = std::chrono::nanoseconds(1'000'000'000LL * 10 / 19200);

int gSignalPipe[2] = {-1, -1};

extern "C" void OnSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t ignored = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

void Complain(const std::string& message) { std::cerr << "korvane-board: " << message << std::endl; }

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A symlink to the pseudo-terminal, removed again as long as it still points there.
class LinkGuard {
public:
    LinkGuard() = default;
    LinkGuard(const LinkGuard&) = delete;
    LinkGuard& operator=(const LinkGuard&) = delete;
    ~LinkGuard() { Remove(); }

    bool Create(const std::string& path, const std::string& target, std::string& error) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
            error = "refusing to replace " + path + ": it exists and is not a symbolic link";
            return false;
        }
        // Made beside the target and renamed over it, so the name never points nowhere.
        const std::string temporary = path + ".tmp" + std::to_string(::getpid());
        ::unlink(temporary.c_str());
        if (::symlink(target.c_str(), temporary.c_str()) != 0) {
            error = Errno("cannot create symbolic link " + temporary);
            return false;
        }
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            error = Errno("cannot create symbolic link " + path);
            ::unlink(temporary.c_str());
            return false;
        }
        path_ = path;
        target_ = target;
        return true;
    }

    void Remove() {
        if (path_.empty()) {
            return;
        }
        std::vector<char> buffer(target_.size() + 2);
        const ssize_t n = ::readlink(path_.c_str(), buffer.data(), buffer.size());
        if (n >= 0 && std::string(buffer.data(), static_cast<std::size_t>(n)) == target_) {
            ::unlink(path_.c_str());
        }
        path_.clear();
    }

private:
    std::string path_;
    std::string target_;
};

// One line per frame: direction and the bytes in hex, flushed at once.
class FrameLog {
public:
    bool Open(const std::string& path, std::string& error) {
        fd_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd_.valid()) {
            error = Errno("cannot open log " + path);
            return false;
        }
        return true;
    }

    void Line(const char* direction, const Bytes& bytes) {
        if (!fd_.valid()) {
            return;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string line = direction;
        for (const std::uint8_t b : bytes) {
            line += ' ';
            line += kHex[b >> 4];
            line += kHex[b & 0x0F];
        }
        line += '\n';
        std::size_t written = 0;
        while (written < line.size()) {
            const ssize_t n = ::write(fd_.get(), line.data() + written, line.size() - written);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            written += static_cast<std::size_t>(n);
        }
    }

private:
    FileDescriptor fd_;
};

// The line in both directions. Paced, it behaves like a 19200-baud wire: a byte has arrived
// ten bit times after the previous one finished (or after it was sent, on an idle line), a
// reply starts once the request's last byte has arrived, and its bytes leave at the same rate.
// Every time is an absolute deadline, so a late wake-up catches up instead of drifting.
class Line {
public:
    explicit Line(bool paced) : period_(paced ? Clock::duration(kBytePeriod) : Clock::duration::zero()) {}

    // Request bytes the client has written, taken off the terminal at `now`.
    void Receive(std::span<const std::uint8_t> bytes, Clock::time_point now) {
        for (const std::uint8_t byte : bytes) {
            inFreeAt_ = std::max(inFreeAt_, now) + period_;
            incoming_.push_back({byte, inFreeAt_});
        }
    }

    // The next request byte if it has arrived by `now`.
    std::optional<std::pair<std::uint8_t, Clock::time_point>> TakeArrived(Clock::time_point now) {
        if (incoming_.empty() || incoming_.front().arrival > now) return std::nullopt;
        const Incoming front = incoming_.front();
        incoming_.pop_front();
        return std::pair{front.byte, front.arrival};
    }
    bool StillArriving() const { return !incoming_.empty(); }

    // A reply that may start at `due`; it waits for the replies queued before it.
    void Reply(Bytes bytes, Clock::time_point due) {
        const Clock::time_point start = std::max(due, outFreeAt_);
        outFreeAt_ = start + period_ * static_cast<long>(bytes.size());
        outgoing_.push_back({std::move(bytes), start, 0, false});
    }

    // When something next becomes due by the clock, in either direction. A reply byte already
    // due waits for the terminal to take it, not for the clock: a client that stops reading
    // must not make the loop spin.
    std::optional<Clock::time_point> NextDeadline(Clock::time_point now) const {
        std::optional<Clock::time_point> next;
        if (!incoming_.empty()) next = incoming_.front().arrival;
        if (!outgoing_.empty()) {
            const Clock::time_point out = NextByteDue(outgoing_.front());
            if (out > now) next = next ? std::min(*next, out) : out;
        }
        return next;
    }
    bool ReplyDue(Clock::time_point now) const { return !outgoing_.empty() && NextByteDue(outgoing_.front()) <= now; }

    // Writes every reply byte that is due by `now` to fd, logging each reply as it starts to
    // leave. Returns false, with errno set, when the terminal refused the bytes.
    template <typename Log>
    bool Send(int fd, Clock::time_point now, Log&& log) {
        while (!outgoing_.empty()) {
            Outgoing& front = outgoing_.front();
            if (front.start > now) return true;
            if (!front.logged) {
                log(front.bytes);
                front.logged = true;
            }
            std::size_t due = front.bytes.size();
            if (period_ != Clock::duration::zero())
                due = std::min<std::size_t>(due, static_cast<std::size_t>((now - front.start) / period_));
            if (due > front.sent) {
                const ssize_t n = ::write(fd, front.bytes.data() + front.sent, due - front.sent);
                if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
                if (n > 0) front.sent += static_cast<std::size_t>(n);
            }
            if (front.sent < front.bytes.size()) return true;
            outgoing_.pop_front();
        }
        return true;
    }

private:
    struct Incoming {
        std::uint8_t byte;
        Clock::time_point arrival;
    };
    struct Outgoing {
        Bytes bytes;
        Clock::time_point start;
        std::size_t sent;
        bool logged;
    };

    // Byte k of a reply has reached the client one period after the previous one.
    Clock::time_point NextByteDue(const Outgoing& reply) const {
        return reply.start + period_ * static_cast<long>(reply.sent + 1);
    }

    Clock::duration period_;
    std::deque<Incoming> incoming_;
    Clock::time_point inFreeAt_{};
    std::deque<Outgoing> outgoing_;
    Clock::time_point outFreeAt_{};
};

struct Options {
    std::string link;
    std::string state;
    std::string log;
    std::vector<std::string> faults;
    bool pace = false;
    bool detach = false;
    std::uint32_t frameTimeoutMs = 1000;
};

struct Pty {
    FileDescriptor master;
    FileDescriptor slave;  // kept open so that a client's close does not hang up the master
    std::string path;
};

bool OpenPty(Pty& pty, std::string& error) {
    pty.master = FileDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!pty.master.valid() || ::grantpt(pty.master.get()) != 0 || ::unlockpt(pty.master.get()) != 0) {
        error = Errno("cannot create a pseudo-terminal");
        return false;
    }
    const char* name = ::ptsname(pty.master.get());
    if (name == nullptr) {
        error = Errno("cannot name the pseudo-terminal");
        return false;
    }
    pty.path = name;
    pty.slave = FileDescriptor(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios settings{};
    if (!pty.slave.valid() || ::tcgetattr(pty.slave.get(), &settings) != 0) {
        error = Errno("cannot open " + pty.path);
        return false;
    }
    // Raw from the start, so nothing a client sends before it configures the line is echoed.
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B19200);
    ::cfsetospeed(&settings, B19200);
    if (::tcsetattr(pty.slave.get(), TCSANOW, &settings) != 0) {
        error = Errno("cannot set " + pty.path + " to raw mode");
        return false;
    }
    const int flags = ::fcntl(pty.master.get(), F_GETFL);
    if (flags < 0 || ::fcntl(pty.master.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        error = Errno("cannot make the pseudo-terminal non-blocking");
        return false;
    }
    return true;
}

bool InstallSignals(std::string& error) {
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = Errno("cannot create the signal pipe");
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            error = Errno("cannot install a signal handler");
            return false;
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

// Clients open the port exclusively (TIOCEXCL). Since the simulator keeps the terminal open,
// that flag would outlive the client and lock out the next one; so the opens and closes of
// the slave are counted and the flag is cleared once nobody else has it open.
class ExclusiveRelease {
public:
    void Watch(const std::string& path) {
        fd_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (fd_.valid() && ::inotify_add_watch(fd_.get(), path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
            fd_ = FileDescriptor();
        }
    }
    int fd() const { return fd_.get(); }

    // True when the last client has closed the terminal.
    bool Handle(int slave) {
        bool lastClosed = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            for (ssize_t offset = 0; offset < n;) {
                inotify_event event{};
                std::memcpy(&event, buffer + offset, sizeof event);
                if ((event.mask & IN_OPEN) != 0) {
                    ++opens_;
                }
                if ((event.mask & IN_CLOSE) != 0 && opens_ > 0 && --opens_ == 0) {
                    ::ioctl(slave, TIOCNXCL);
                    lastClosed = true;
                }
                if ((event.mask & IN_Q_OVERFLOW) != 0) {
                    opens_ = 0;
                }
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            }
        }
        return lastClosed;
    }

private:
    FileDescriptor fd_;
    std::uint32_t opens_ = 0;
};

int Run(const Options& options) {
    std::vector<FaultRule> faults;
    for (const std::string& text : options.faults) {
        std::string error;
        const auto rule = ParseFaultRule(text, error);
        if (!rule) {
            Complain(error);
            return 2;
        }
        faults.push_back(*rule);
    }

    BoardSimulator board(std::move(faults));
    std::string error;
    if (!options.state.empty()) {
        if (!LoadBoardState(options.state, board.Chip(), error)) {
            Complain(error + "; not starting");
            return 1;
        }
        // Written once at the start, so that a state file that cannot be saved stops us now
        // rather than failing at every change.
        if (!SaveBoardState(options.state, board.Chip(), error)) {
            Complain("cannot save the state: " + error + "; not starting");
            return 1;
        }
    }
    FrameLog log;
    if (!options.log.empty() && !log.Open(options.log, error)) {
        Complain(error);
        return 1;
    }
    if (!InstallSignals(error)) {
        Complain(error);
        return 1;
    }
    Pty pty;
    if (!OpenPty(pty, error)) {
        Complain(error);
        return 1;
    }
    LinkGuard link;
    if (!options.link.empty() && !link.Create(options.link, pty.path, error)) {
        Complain(error);
        return 1;
    }
    ExclusiveRelease exclusive;
    exclusive.Watch(pty.path);
    if (options.pace) {
        // A byte lasts about half a millisecond: wake-ups must not be rounded up to the default slack.
        ::prctl(PR_SET_TIMERSLACK, 1000UL);
    }

    std::cout << pty.path << std::endl;

    std::uint64_t savedChanges = board.ChangeCount();
    const auto saveState = [&]() {
        if (options.state.empty() || board.ChangeCount() == savedChanges) {
            return true;
        }
        std::string saveError;
        if (!SaveBoardState(options.state, board.Chip(), saveError)) {
            Complain("cannot save the state: " + saveError);
            return false;
        }
        savedChanges = board.ChangeCount();
        return true;
    };

    Line line(options.pace);
    Clock::time_point lastReceived = Clock::now();
    const bool watchStdin = !options.detach;
    int status = 0;
    const auto frameTimeout = std::chrono::milliseconds(options.frameTimeoutMs);
    const auto logReply = [&log](const Bytes& bytes) { log.Line("TX", bytes); };
    // A frame is incomplete only once nothing more of it is still on the line.
    const auto waitsForRest = [&] {
        return board.HasPartialFrame() && !line.StillArriving() && options.frameTimeoutMs > 0;
    };

    for (;;) {
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> wake = line.NextDeadline(now);
        if (waitsForRest()) {
            const Clock::time_point giveUp = lastReceived + frameTimeout;
            wake = wake ? std::min(*wake, giveUp) : giveUp;
        }
        // Once a reply byte is due, wait for the terminal to take it rather than for the clock.
        const bool wantWrite = line.ReplyDue(now);

        pollfd fds[4] = {};
        fds[0] = {pty.master.get(), static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
        fds[1] = {gSignalPipe[0], POLLIN, 0};
        fds[2] = {watchStdin ? STDIN_FILENO : -1, POLLIN, 0};
        fds[3] = {exclusive.fd(), POLLIN, 0};
        timespec timeout{};
        if (wake) {
            const auto left = std::clamp<Clock::duration>(*wake - now, Clock::duration::zero(), std::chrono::seconds(60));
            const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
            timeout.tv_sec = static_cast<time_t>(seconds.count());
            timeout.tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - seconds).count());
        }
        if (::ppoll(fds, 4, wake ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) {
            Complain(Errno("poll"));
            status = 1;
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            break;
        }
        if (fds[2].revents != 0) {
            char scratch[256];
            const ssize_t n = ::read(STDIN_FILENO, scratch, sizeof scratch);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                break;  // whoever started us has gone
            }
        }
        // A client gone in the middle of its run (killed, unplugged) leaves the chip as it is.
        if ((fds[3].revents & POLLIN) != 0 && exclusive.Handle(pty.slave.get())) {
            saveState();
        }

        if ((fds[0].revents & POLLIN) != 0) {
            std::uint8_t buffer[4096];
            const ssize_t n = ::read(pty.master.get(), buffer, sizeof buffer);
            if (n < 0 && errno != EINTR && errno != EAGAIN) {
                Complain(Errno("reading " + pty.path));
                status = 1;
                break;
            }
            if (n > 0) {
                line.Receive(std::span(buffer, static_cast<std::size_t>(n)), Clock::now());
            }
        }
        // Byte by byte, so that each reply is due from the moment its request's last byte arrived.
        bool fed = false;
        while (const auto arrived = line.TakeArrived(Clock::now())) {
            lastReceived = arrived->second;
            fed = true;
            for (BoardExchange& exchange : board.Feed(std::span(&arrived->first, 1))) {
                log.Line("RX", exchange.request);
                if (!exchange.reply.empty()) {
                    line.Reply(std::move(exchange.reply), lastReceived + std::chrono::milliseconds(exchange.delayMs));
                }
            }
        }
        // The whole file is written once per run, when the board is back at rest, not after
        // every frame of it.
        if (fed && board.AtRest()) {
            saveState();
        }
        if (waitsForRest() && Clock::now() >= lastReceived + frameTimeout) {
            BoardExchange exchange = board.DropPartialFrame();
            log.Line("RX-TIMEOUT", exchange.request);
            line.Reply(std::move(exchange.reply), Clock::now());
        }

        // Send what is due, in order; a late reply holds back the ones behind it.
        if (!line.Send(pty.master.get(), Clock::now(), logReply)) {
            Complain(Errno("writing " + pty.path));
            status = 1;
            break;
        }
    }

    link.Remove();
    if (!saveState()) {
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Plays the Korvane programmer board, with a chip in its socket, on a pseudo-terminal.\n"
        "Prints the terminal's path as its first line and answers every frame of the board\n"
        "protocol. Ends on SIGTERM, SIGINT or SIGHUP, and when its standard input reaches\n"
        "end-of-file (unless --detach)."};
    app.name("korvane-board");
    app.footer(std::string(kFaultSyntax) +
               "\nExit codes: 0 ended normally, 1 could not start (or could not save the state at the end),\n"
               "2 bad command line.\n");

    Options options;
    app.add_option("--link", options.link,
                   "Also reach the terminal through this symbolic link (replaced if it is a symlink, "
                   "removed at exit)");
    app.add_option("--state", options.state,
                   "Keep the chip's memories and the firmware image in this file between runs: saved when a "
                   "run that changed them ends, when the last client closes the terminal and at exit");
    app.add_option("--log", options.log, "Write one line per frame received (RX) and sent (TX) to this file");
    app.add_flag("--pace", options.pace,
                 "Behave like a 19200-baud line in both directions: requests arrive and replies leave "
                 "one byte per ten bit times");
    app.add_option("--fault", options.faults, "Inject a fault (repeatable); syntax below")->allow_extra_args(false);
    app.add_flag("--detach", options.detach,
                 "Ignore standard input: run until a signal (for stdin at /dev/null)");
    app.add_option("--frame-timeout", options.frameTimeoutMs,
                   "Drop an incomplete request frame after this many ms of silence and answer with "
                   "error 1 (0: wait forever)")
        ->capture_default_str();

    app.set_version_flag("--version", std::string("korvane-board ") + korvane::kKorvaneVersion,
                         "Print the version and exit");

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);  // --help, --version
    } catch (const CLI::ParseError& e) {
        Complain(std::string(e.what()) + "\nRun 'korvane-board --help' for more information.");
        return 2;
    }
    return Run(options);
}
