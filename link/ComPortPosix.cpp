#include "link/ComPort.h"
#include "link/ComPortState.h"

#include "link/ComPortText.h"

#include "link/PortDiagnosis.h"
#include "link/PortTiming.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace korvane {

namespace {

using namespace port_timing;

constexpr int kLowLatency = ASYNC_LOW_LATENCY;

constexpr const char* kStopped = "stopped";
constexpr const char* kTimedOut = "timed out";
constexpr const char* kNotOpen = "port not open";

struct BaudRate {
    std::uint32_t rate;
    speed_t code;
};

constexpr BaudRate kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
#ifdef B1152000
    {1152000, B1152000},
#endif
#ifdef B1500000
    {1500000, B1500000},
#endif
#ifdef B2000000
    {2000000, B2000000},
#endif
#ifdef B2500000
    {2500000, B2500000},
#endif
#ifdef B3000000
    {3000000, B3000000},
#endif
#ifdef B3500000
    {3500000, B3500000},
#endif
#ifdef B4000000
    {4000000, B4000000},
#endif
};

std::string OsText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Devices without modem lines (pseudo-terminals, some adapters) refuse the line ioctls this way.
bool NoModemLines(int error) { return error == ENOTTY || error == EINVAL; }

}  // namespace

struct CComPort::State : ComPortCommon {
    int fd = -1;
    bool lowLatencySet = false;  // this port turned the driver's low-latency mode on

    std::uint32_t Fail(std::uint32_t status, int error) {
        lastOsError = OsText(error);
        return status;
    }

    std::string PortName() const {
        return "COM" + std::to_string(static_cast<std::uint64_t>(settings.port) + 1);
    }

    std::string PathToOpen() const {
        if (!devicePath.empty()) return devicePath;
        return resolver ? resolver(PortName()) : DefaultPortPath(PortName());
    }

    // USB serial adapters hold received bytes back for some milliseconds unless the driver is
    // asked for low latency; a driver without the setting or one that refuses it stays as it is.
    void AskForLowLatency() {
        ::serial_struct serial{};
        if (::ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & kLowLatency) != 0) return;
        serial.flags |= kLowLatency;
        lowLatencySet = ::ioctl(fd, TIOCSSERIAL, &serial) == 0;
    }

    // Gives the driver back its own setting at close.
    void RestoreLatency() {
        ::serial_struct serial{};
        if (!lowLatencySet || ::ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
        serial.flags &= ~kLowLatency;
        ::ioctl(fd, TIOCSSERIAL, &serial);
        lowLatencySet = false;
    }

    std::uint32_t ChangeLine(int line, bool up, std::uint32_t failure, bool& recorded) {
        int bits = line;
        if (::ioctl(fd, up ? TIOCMBIS : TIOCMBIC, &bits) != 0 && !NoModemLines(errno))
            return Fail(failure, errno);
        recorded = up;
        return PORT_OK;
    }

    std::uint32_t Purge(int queue) {
        if (::tcflush(fd, queue) != 0) return Fail(PORT_PURGE_FAILED, errno);
        return PORT_OK;
    }

    // How long one character takes on the line: start bit, data, parity, stop bits.
    std::chrono::nanoseconds ByteTime() const {
        const std::uint64_t bits = 1U + settings.dataBits + (settings.parity != 0 ? 1U : 0U) + (settings.stopBits != 0 ? 2U : 1U);
        if (settings.baud == 0) return std::chrono::nanoseconds::zero();
        return std::chrono::nanoseconds(static_cast<std::int64_t>(bits * 1'000'000'000ULL / settings.baud));
    }

    // What ended a transfer besides its bytes all moving or its time running out.
    static constexpr int kStopRequest = -1;

    // Moves count bytes with step(bytes moved so far), taking what the port has at once and
    // waiting only for what is missing, until all have moved or the time-out passes: count x
    // 1000 ms in all, and for reads also 1000 ms after the last byte. Returns 0 (moved tells
    // how far it got), the errno that broke it, or kStopRequest.
    template <typename Step>
    int Pump(short events, std::uint32_t count, std::uint32_t& moved, Step step) {
        const bool reading = events == POLLIN;
        const Clock::time_point total = Clock::now() + kPerByte * count;
        Clock::time_point deadline = total;
        moved = 0;
        while (moved < count) {
            if (StopRequested()) return kStopRequest;
            const ssize_t n = step(moved);
            if (n > 0) {
                moved += static_cast<std::uint32_t>(n);
                if (reading && moved < count) {
                    deadline = std::min(total, Clock::now() + kAfterLastByte);
                    // The rest is still on the line: let it come in one piece rather than
                    // waking for every byte.
                    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(ByteTime() * (count - moved), kSlice));
                }
                continue;
            }
            if (n == 0 && reading) return EIO;  // hang-up: the device or the other end has gone
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;

            const int wait = NextWait(deadline);
            if (wait < 0) return 0;
            ::pollfd watch{fd, events, 0};
            const int ready = ::poll(&watch, 1, wait);
            if (ready < 0 && errno != EINTR) return errno;
            if (ready > 0 && (watch.revents & POLLNVAL) != 0) return EBADF;
        }
        return 0;
    }

    // The status of a finished transfer: all moved, stopped, broken, none or some moved.
    std::uint32_t Outcome(int error, std::uint32_t moved, std::uint32_t count, std::uint32_t failed,
                          std::uint32_t none, std::uint32_t some) {
        if (error == kStopRequest) {
            lastOsError = kStopped;
            return failed;
        }
        if (error != 0) return Fail(failed, error);
        if (moved == count) return PORT_OK;
        lastOsError = kTimedOut;
        return moved == 0 ? none : some;
    }
};

std::uint32_t ApplyPortSettings(const PortSettings& settings, ::termios& state) {
    const auto* baud = std::find_if(std::begin(kBaudRates), std::end(kBaudRates),
                                    [&](const BaudRate& entry) { return entry.rate == settings.baud; });
    if (baud == std::end(kBaudRates)) return PORT_SET_STATE_FAILED;
    tcflag_t size = 0;
    switch (settings.dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return PORT_SET_STATE_FAILED;
    }

    ::termios next = state;
    ::cfmakeraw(&next);
    next.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    next.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    next.c_cflag |= size | CLOCAL | CREAD;
    switch (settings.parity) {
    case 1: next.c_cflag |= PARENB | PARODD; break;
    case 2: next.c_cflag |= PARENB; break;
    case 3: next.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: next.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // termios has no one and a half stop bits; the UART sends 1.5 for CSTOPB with 5-bit characters.
    if (settings.stopBits != 0) next.c_cflag |= CSTOPB;
    if (::cfsetispeed(&next, baud->code) != 0 || ::cfsetospeed(&next, baud->code) != 0)
        return PORT_SET_STATE_FAILED;
    state = next;
    return PORT_OK;
}

CComPort::CComPort(PortResolver resolver) : state_(std::make_unique<State>()) {
    state_->resolver = std::move(resolver);
}

CComPort::~CComPort() {
    if (state_->open) Close();
}

ComPortCommon& CComPort::Common() const { return *state_; }

std::uint32_t CComPort::Open() {
    State& s = *state_;
    if (s.open) {
        s.lastOsError = "port already open";
        return PORT_ALREADY_OPEN;
    }
    const std::string path = s.PathToOpen();
    // Non-blocking, so that opening a real port does not wait for a carrier.
    // The port cannot be created: words that tell the user what to do about it.
    const auto refused = [&s, &path](int error) {
        s.lastOsError = ExplainOpenFailure(path, error);
        return PORT_CREATE_FAILED;
    };
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refused(errno);
    // TIOCEXCL does not hold back root; the lock does, in this process and any other.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);  // no purge: whatever is queued belongs to the port's owner
        return refused(error);
    }
    s.fd = fd;
    s.open = true;

    const auto failed = [this, &s](std::uint32_t status, int error) {
        s.Fail(status, error);
        const std::string reason = s.lastOsError;
        Close();
        s.lastOsError = reason;
        return status;
    };

    ::termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        const int error = errno;
        failed(PORT_GET_STATE_FAILED, error);
        // A file or a FIFO opens like a port; "Inappropriate ioctl for device" would not say so.
        if (error == ENOTTY) s.lastOsError = ExplainOpenFailure(path, error);
        return PORT_GET_STATE_FAILED;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) return failed(PORT_CREATE_FAILED, errno);
    if (const std::uint32_t status = ApplyPortSettings(s.settings, tio); status != PORT_OK)
        return failed(status, EINVAL);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return failed(PORT_SET_STATE_FAILED, errno);
    s.AskForLowLatency();

    // DTR up while open; RTS down unless it is used for handshaking.
    int up = TIOCM_DTR | (s.rtsHandshake ? TIOCM_RTS : 0);
    int down = s.rtsHandshake ? 0 : TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIS, &up) != 0 && !NoModemLines(errno)) return failed(PORT_SET_STATE_FAILED, errno);
    if (down != 0 && ::ioctl(fd, TIOCMBIC, &down) != 0 && !NoModemLines(errno))
        return failed(PORT_SET_STATE_FAILED, errno);
    return PORT_OK;
}

std::uint32_t CComPort::Close() {
    State& s = *state_;
    if (!s.open) {
        s.lastOsError = kNotOpen;
        return PORT_NOT_OPEN;
    }
    ::tcflush(s.fd, TCIOFLUSH);
    s.RestoreLatency();
    ::ioctl(s.fd, TIOCNXCL);  // a pseudo-terminal keeps the flag while its master lives
    ::close(s.fd);
    s.fd = -1;
    s.open = false;
    return PORT_OK;
}


std::string CComPort::GetPortName() const {
    return state_->devicePath.empty() ? state_->PortName() : state_->devicePath;
}

std::uint32_t CComPort::OpenIfClosed() {
    if (state_->open) return PORT_OK;
    return Open() == PORT_OK ? PORT_OK : PORT_NOT_OPEN;
}

std::uint32_t CComPort::Read(std::uint8_t* buffer, std::uint32_t count) {
    State& s = *state_;
    s.lastReadCount = 0;
    if (!s.open) {
        s.lastOsError = kNotOpen;
        return PORT_NOT_OPEN;
    }
    if (count == 0) return PORT_OK;
    if (buffer == nullptr) return s.Fail(PORT_READ_FAILED, EFAULT);

    std::uint32_t got = 0;
    const int error =
        s.Pump(POLLIN, count, got, [&](std::uint32_t done) { return ::read(s.fd, buffer + done, count - done); });
    s.lastReadCount = got;
    return s.Outcome(error, got, count, PORT_READ_FAILED, PORT_NOTHING_READ, PORT_PARTLY_READ);
}

std::uint32_t CComPort::Write(const std::uint8_t* buffer, std::uint32_t count) {
    State& s = *state_;
    s.lastWriteCount = 0;
    if (const std::uint32_t status = OpenIfClosed(); status != PORT_OK) return status;
    if (count == 0) return PORT_OK;
    if (buffer == nullptr) return s.Fail(PORT_WRITE_FAILED, EFAULT);

    std::uint32_t done = 0;
    const int error =
        s.Pump(POLLOUT, count, done, [&](std::uint32_t sent) { return ::write(s.fd, buffer + sent, count - sent); });
    s.lastWriteCount = done;
    return s.Outcome(error, done, count, PORT_WRITE_FAILED, PORT_NOTHING_WRITTEN, PORT_PARTLY_WRITTEN);
}

std::uint32_t CComPort::PurgeQueue(Queue queue) { return state_->Purge(queue == Queue::Input ? TCIFLUSH : TCOFLUSH); }

std::uint32_t CComPort::SetLine(Line line, bool up, std::uint32_t failure) {
    return line == Line::Rts ? state_->ChangeLine(TIOCM_RTS, up, failure, state_->rts)
                             : state_->ChangeLine(TIOCM_DTR, up, failure, state_->dtr);
}

int CComPort::NativeHandle() const { return state_->fd; }

}  // namespace korvane
