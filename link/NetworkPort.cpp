#include "link/NetworkPort.h"

#include "link/PortTiming.h"
#include "link/SocketIo.h"
#include "link/TelnetCodec.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace korvane {

using namespace port_timing;
using namespace telnet;

namespace {

constexpr const char* kStopped = "stopped";
constexpr const char* kTimedOut = "timed out";
constexpr const char* kNotOpen = "port not open";
// Received data left over after a read that shows a server sending on its own.
constexpr std::size_t kUnaskedNotice = 1024;

std::string OsText(int error) { return std::error_code(error, std::generic_category()).message(); }

// How a connection ended: an orderly close (error 0), or a reset, which is how a server that
// went away mid-exchange usually shows.
std::string HowItBroke(int error) {
    if (error == 0 || error == ECONNRESET || error == EPIPE || error == ECONNABORTED)
        return "the server closed the connection";
    return "the connection broke: " + OsText(error);
}

std::string Seconds(std::chrono::milliseconds time) { return std::to_string(time.count() / 1000) + " s"; }

// A name look-up that the port can stop waiting for: getaddrinfo has no time-out of its own,
// so it runs on a thread of its own, which owns the result once the port has given up on it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    socket_io::LookupResult status = socket_io::LookupResult::Failed;
    std::vector<socket_io::Address> result;
    std::string why;
};

// RFC 2217 values of the line settings.
std::uint8_t ParityValue(std::uint32_t parity) { return static_cast<std::uint8_t>(parity + 1); }
std::uint8_t StopValue(std::uint32_t stopBits) {
    return stopBits == 1 ? 3 : stopBits == 2 ? 2 : 1;
}

}  // namespace

struct CNetworkPort::State {
    std::string name;
    NetworkAddress address;
    PortSettings line;
    socket_io::Handle fd = socket_io::kNoSocket;
    bool lost = false;
    TelnetCodec codec;
    std::vector<std::uint8_t> pending;  // received data not yet read, at most kMaxBufferedInput
    std::size_t peak = 0;               // the most pending has held
    std::uint64_t setUpData = 0;        // serial data the server sent before the line was set
    std::uint64_t protocolRun = 0;      // Telnet protocol bytes received since the last data byte
    bool floodNoticed = false;
    std::string lastOsError;
    std::string notice;
    bool linesNoticed = false;
    const std::atomic<bool>* stop = nullptr;

    bool Telnet() const { return address.protocol == NetworkAddress::Protocol::Rfc2217; }
    bool StopRequested() const { return stop != nullptr && stop->load(std::memory_order_acquire); }

    std::uint32_t Fail(std::uint32_t status, std::string why) {
        lastOsError = std::move(why);
        return status;
    }

    void CloseSocket() {
        if (fd < 0) return;
        socket_io::Close(fd);
        fd = socket_io::kNoSocket;
    }

    // The host's addresses, or a reason in lastOsError.
    const std::vector<socket_io::Address>* Resolve(std::shared_ptr<Lookup>& lookup) {
        lookup = std::make_shared<Lookup>();
        try {
            std::thread([lookup, host = address.host, port = std::to_string(address.port)] {
                std::vector<socket_io::Address> result;
                std::string why;
                const socket_io::LookupResult status = socket_io::LookUp(host, port, result, why);
                std::lock_guard lock(lookup->mutex);
                lookup->status = status;
                lookup->result = std::move(result);
                lookup->why = std::move(why);
                lookup->finished = true;
                lookup->done.notify_all();
            }).detach();
        } catch (const std::system_error& error) {
            lastOsError = name + ": cannot look up " + address.host + ": " + error.what();
            return nullptr;
        }
        const Clock::time_point deadline = Clock::now() + kConnectTimeout;
        std::unique_lock lock(lookup->mutex);
        while (!lookup->finished) {
            if (StopRequested()) {
                lastOsError = kStopped;
                return nullptr;
            }
            const int wait = NextWait(deadline);
            if (wait < 0) {
                lastOsError = name + ": no answer from the name server for " + address.host + " within " +
                              Seconds(kConnectTimeout) + "; check the network, or give the server's IP address";
                return nullptr;
            }
            lookup->done.wait_for(lock, std::chrono::milliseconds(wait));
        }
        if (lookup->status == socket_io::LookupResult::Ok) return &lookup->result;
        if (lookup->status == socket_io::LookupResult::NotFound)
            lastOsError = name + ": host not found: " + address.host + "; check the name, or give the server's IP address";
        else
            lastOsError = name + ": cannot look up " + address.host + ": " + lookup->why;
        return nullptr;
    }

    // Connects to one of the addresses within the deadline; 0, or the errno of the last try
    // (ETIMEDOUT when the time ran out, ECANCELED on a stop request).
    int Connect(const std::vector<socket_io::Address>& addresses, Clock::time_point deadline) {
        int error = EHOSTUNREACH;
        for (const socket_io::Address& at : addresses) {
            fd = socket_io::Open(at);
            if (fd < 0) {
                error = errno;
                continue;
            }
            if (socket_io::Connect(fd, at) == 0) return 0;
            error = errno;
            while (error == EINPROGRESS) {
                if (StopRequested()) error = ECANCELED;
                else if (const int wait = NextWait(deadline); wait < 0) error = ETIMEDOUT;
                else if (socket_io::Wait(fd, true, wait) > 0) {
                    error = socket_io::PendingError(fd);
                    if (error == 0) return 0;
                }
            }
            CloseSocket();
            if (error == ETIMEDOUT || error == ECANCELED) return error;
        }
        return error;
    }

    std::string ConnectFailure(int error) const {
        const std::string where = address.host + " port " + std::to_string(address.port);
        switch (error) {
        case ECANCELED: return kStopped;
        case ECONNREFUSED:
            return name + ": connection refused by " + where +
                   ": nothing listens there; check that the terminal server runs and serves this port";
        case ETIMEDOUT:
            return name + ": no answer from " + where + " within " + Seconds(kConnectTimeout) +
                   "; check the host, and that no firewall drops the port";
        default: return name + ": cannot connect to " + where + ": " + OsText(error);
        }
    }

    // The other end is gone: every transfer from now on fails at once.
    std::uint32_t Lost(std::uint32_t status, const std::string& how) {
        lost = true;
        return Fail(status, name + ": " + how + "; check the terminal server and the network");
    }

    // Sends all bytes before the deadline; 0, or the errno (ETIMEDOUT, ECANCELED) that broke it.
    int SendAll(const std::vector<std::uint8_t>& bytes, Clock::time_point deadline, std::size_t& sent) {
        sent = 0;
        while (sent < bytes.size()) {
            if (StopRequested()) return ECANCELED;
            const long n = socket_io::Send(fd, bytes.data() + sent, bytes.size() - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
            const int wait = NextWait(deadline);
            if (wait < 0) return ETIMEDOUT;
            socket_io::Wait(fd, true, wait);
        }
        return 0;
    }

    // Sends what the codec has to answer; a failure shows at the next transfer.
    void SendReplies() {
        const std::vector<std::uint8_t> replies = codec.TakeReplies();
        std::size_t sent = 0;
        if (!replies.empty()) SendAll(replies, Clock::now() + kPerByte, sent);
    }

    // Takes what the server has sent, waiting up to wait ms for it, as far as pending has room
    // (callers take from pending first). The number of bytes that came (Telnet commands
    // included), 0 when nothing, -1 when the connection broke (lastOsError says how).
    int Receive(int wait) {
        if (lost) return -1;
        const std::size_t room = kMaxBufferedInput - std::min(pending.size(), kMaxBufferedInput);
        if (room == 0) return 0;
        const int ready = socket_io::Wait(fd, false, wait);
        if (ready < 0 && errno != EINTR) {
            Lost(PORT_READ_FAILED, HowItBroke(errno));
            return -1;
        }
        if (ready <= 0) return 0;
        std::uint8_t chunk[4096];
        const long n = socket_io::Receive(fd, chunk, std::min(sizeof chunk, room));
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
        if (n <= 0) {
            Lost(PORT_READ_FAILED, HowItBroke(n == 0 ? 0 : errno));
            return -1;
        }
        // Acknowledge at once: a server that sends a reply in pieces and waits for the
        // acknowledgement of one piece before the next would otherwise wait for a delayed one.
        socket_io::AcknowledgeNow(fd);
        const std::span<const std::uint8_t> got(chunk, static_cast<std::size_t>(n));
        if (Telnet()) {
            const std::size_t before = pending.size();
            codec.Receive(got, pending);
            SendReplies();
            protocolRun = pending.size() > before ? 0 : protocolRun + got.size();
            if (protocolRun > kMaxProtocolRun) {
                Lost(PORT_READ_FAILED, "the server sent endless protocol data (over " +
                                           std::to_string(kMaxProtocolRun / 1024) +
                                           " KiB of Telnet commands and not one byte from the serial line)");
                return -1;
            }
        } else {
            pending.insert(pending.end(), got.begin(), got.end());
        }
        peak = std::max(peak, pending.size());
        return static_cast<int>(n);
    }

    // Throws away what the server has sent so far. A server that has more than kMaxPurge to
    // give sends without being asked, and no exchange with the board could be trusted.
    std::uint32_t Discard() {
        std::size_t dropped = pending.size();
        pending.clear();
        while (dropped <= kMaxPurge) {
            const int got = Receive(0);
            if (got < 0) return PORT_PURGE_FAILED;
            if (got == 0) return PORT_OK;
            dropped += static_cast<std::size_t>(got);
            pending.clear();
        }
        return Fail(PORT_PURGE_FAILED, name + ": the server keeps sending data that nothing asked for (over " +
                                           std::to_string(kMaxPurge / 1024) +
                                           " KiB and more coming); check what is connected to the terminal "
                                           "server's port and that the port serves the board");
    }

    // Why set-up failed, with the data that came instead of answers, if any.
    std::string SetUpFailure(std::string why) const {
        if (setUpData > 0)
            why += "; it sent " + std::to_string(setUpData) +
                   " bytes of serial data instead, as if something on its port never stops sending";
        return why;
    }

    // Waits until done() holds; false at the deadline, on a stop request or a broken connection.
    template <typename Done>
    bool AwaitServer(Clock::time_point deadline, Done done) {
        while (!done()) {
            if (StopRequested()) {
                Fail(PORT_SET_STATE_FAILED, kStopped);
                return false;
            }
            const int wait = NextWait(deadline);
            if (wait < 0 || Receive(wait) < 0) return false;
            // Nothing has been asked of the board yet, so serial data now answers nothing.
            setUpData += pending.size();
            pending.clear();
        }
        return true;
    }

    std::uint32_t SendCommand(const std::vector<std::uint8_t>& command, std::uint32_t failure) {
        std::size_t sent = 0;
        const int error = SendAll(command, Clock::now() + kPerByte, sent);
        if (error == ECANCELED) return Fail(failure, kStopped);
        if (error != 0) return Lost(failure, HowItBroke(error));
        return PORT_OK;
    }

    // Over RFC 2217: the COM port option, then the line settings, each answered by the server.
    std::uint32_t SetUpLine() {
        const Clock::time_point deadline = Clock::now() + kConnectTimeout;
        if (const std::uint32_t status = SendCommand(codec.Opening(), PORT_SET_STATE_FAILED); status != PORT_OK)
            return status;
        const bool answered =
            AwaitServer(deadline, [this] { return codec.ComPortAgreement() != TelnetCodec::Agreement::Pending; });
        if (lost || StopRequested()) return PORT_SET_STATE_FAILED;
        if (!answered)
            return Fail(PORT_SET_STATE_FAILED,
                        SetUpFailure(name + ": the server accepted the connection but did not answer within " +
                                     Seconds(kConnectTimeout) + " as an RFC 2217 server does; for a raw TCP port use tcp://" +
                                     address.host + ":" + std::to_string(address.port)));
        if (codec.ComPortAgreement() == TelnetCodec::Agreement::Refused)
            return Fail(PORT_SET_STATE_FAILED, name + ": the server refused serial port control (RFC 2217)");

        struct Setting {
            std::uint8_t command;
            std::vector<std::uint8_t> value;
            std::string text;
        };
        const std::uint32_t baud = line.baud;
        const std::vector<Setting> settings = {
            {kSetBaudRate,
             {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
              static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)},
             std::to_string(baud) + " baud"},
            {kSetDataSize, {static_cast<std::uint8_t>(line.dataBits)}, std::to_string(line.dataBits) + " data bits"},
            {kSetParity, {ParityValue(line.parity)}, "the parity"},
            {kSetStopSize, {StopValue(line.stopBits)}, "the stop bits"},
            {kSetControl, {kControlNoFlowControl}, "no flow control"},
        };
        std::vector<std::uint8_t> commands;
        for (const Setting& setting : settings) {
            codec.ForgetAnswer(setting.command);
            const std::vector<std::uint8_t> command = TelnetCodec::ComPortCommand(setting.command, setting.value);
            commands.insert(commands.end(), command.begin(), command.end());
        }
        if (const std::uint32_t status = SendCommand(commands, PORT_SET_STATE_FAILED); status != PORT_OK) return status;
        const bool confirmed = AwaitServer(deadline, [&] {
            return std::all_of(settings.begin(), settings.end(),
                               [&](const Setting& s) { return codec.Answer(s.command).has_value(); });
        });
        if (lost || StopRequested()) return PORT_SET_STATE_FAILED;
        if (!confirmed)
            return Fail(PORT_SET_STATE_FAILED, SetUpFailure(name + ": the server did not confirm the line settings within " +
                                                                Seconds(kConnectTimeout)));
        for (const Setting& setting : settings)
            if (codec.Answer(setting.command) != setting.value)
                return Fail(PORT_SET_STATE_FAILED,
                            name + ": the server refused the line settings: it did not take " + setting.text);
        return PORT_OK;
    }

    std::uint32_t Control(std::uint8_t value, std::uint32_t failure) {
        if (fd < 0) return Fail(PORT_NOT_OPEN, kNotOpen);
        if (!Telnet()) {
            if (!linesNoticed)
                notice = name + ": DTR and RTS cannot be set over raw TCP; the board's lines stay as the server keeps them";
            linesNoticed = true;
            return PORT_OK;
        }
        if (lost) return Fail(failure, lastOsError);
        const std::uint8_t bytes[] = {value};
        return SendCommand(TelnetCodec::ComPortCommand(kSetControl, bytes), failure);
    }
};

CNetworkPort::CNetworkPort(std::string name, NetworkAddress address, const PortSettings& line)
    : state_(std::make_unique<State>()) {
    state_->name = std::move(name);
    state_->address = std::move(address);
    state_->line = line;
}

CNetworkPort::~CNetworkPort() { state_->CloseSocket(); }

std::uint32_t CNetworkPort::Open() {
    State& s = *state_;
    if (s.fd >= 0) return s.Fail(PORT_ALREADY_OPEN, "port already open");
    std::shared_ptr<Lookup> lookup;
    const std::vector<socket_io::Address>* addresses = s.Resolve(lookup);
    if (addresses == nullptr) return PORT_CREATE_FAILED;
    const int error = s.Connect(*addresses, Clock::now() + kConnectTimeout);
    if (error != 0) return s.Fail(PORT_CREATE_FAILED, s.ConnectFailure(error));
    socket_io::TuneForFrames(s.fd);  // frames are small and answered at once
    if (s.Telnet()) {
        if (const std::uint32_t status = s.SetUpLine(); status != PORT_OK) {
            s.CloseSocket();
            return status;
        }
    }
    return PORT_OK;
}

bool CNetworkPort::IsOpen() const { return state_->fd >= 0; }

std::uint32_t CNetworkPort::Read(std::uint8_t* buffer, std::uint32_t count) {
    State& s = *state_;
    if (s.fd < 0) return s.Fail(PORT_NOT_OPEN, kNotOpen);
    if (count == 0) return PORT_OK;
    const Clock::time_point total = Clock::now() + kPerByte * count;
    Clock::time_point deadline = total;
    std::uint32_t got = 0;
    while (true) {
        const std::uint32_t take = std::min<std::uint32_t>(count - got, static_cast<std::uint32_t>(s.pending.size()));
        if (take > 0) {
            std::copy_n(s.pending.begin(), take, buffer + got);
            s.pending.erase(s.pending.begin(), s.pending.begin() + take);
            got += take;
            deadline = std::min(total, Clock::now() + kAfterLastByte);
            // No reply is longer than a few dozen bytes: a surplus this large came unasked.
            if (!s.floodNoticed && s.pending.size() > kUnaskedNotice) {
                s.floodNoticed = true;
                s.notice += (s.notice.empty() ? "" : "; ") + s.name +
                            ": the server sends more than the board was asked for; something on its port may send "
                            "without being asked";
            }
        }
        if (got == count) return PORT_OK;
        if (s.lost) return PORT_READ_FAILED;
        if (s.StopRequested()) return s.Fail(PORT_READ_FAILED, kStopped);
        const int wait = NextWait(deadline);
        if (wait < 0) return s.Fail(got == 0 ? PORT_NOTHING_READ : PORT_PARTLY_READ, kTimedOut);
        if (s.Receive(wait) < 0) return PORT_READ_FAILED;
    }
}

std::uint32_t CNetworkPort::Write(const std::uint8_t* buffer, std::uint32_t count) {
    State& s = *state_;
    if (s.fd < 0) return s.Fail(PORT_NOT_OPEN, kNotOpen);
    if (s.lost) return PORT_WRITE_FAILED;
    if (count == 0) return PORT_OK;
    std::vector<std::uint8_t> bytes;
    if (s.Telnet()) TelnetCodec::EncodeData(std::span(buffer, count), bytes);
    else bytes.assign(buffer, buffer + count);
    std::size_t sent = 0;
    const int error = s.SendAll(bytes, Clock::now() + kPerByte * count, sent);
    if (error == 0) return PORT_OK;
    if (error == ECANCELED) return s.Fail(PORT_WRITE_FAILED, kStopped);
    if (error == ETIMEDOUT) return s.Fail(sent == 0 ? PORT_NOTHING_WRITTEN : PORT_PARTLY_WRITTEN, kTimedOut);
    return s.Lost(PORT_WRITE_FAILED, HowItBroke(error));
}

std::uint32_t CNetworkPort::SetDTR() { return state_->Control(kControlDtrOn, PORT_SET_DTR_FAILED); }

std::uint32_t CNetworkPort::ClearRTS() { return state_->Control(kControlRtsOff, PORT_CLEAR_RTS_FAILED); }

std::uint32_t CNetworkPort::PurgeInput() {
    State& s = *state_;
    if (s.fd < 0) return s.Fail(PORT_NOT_OPEN, kNotOpen);
    if (s.lost) return PORT_PURGE_FAILED;
    if (const std::uint32_t status = s.Discard(); status != PORT_OK) return status;
    if (!s.Telnet()) return PORT_OK;
    const std::uint8_t received[] = {kPurgeReceived};
    return s.SendCommand(TelnetCodec::ComPortCommand(kPurgeData, received), PORT_PURGE_FAILED);
}

const std::string& CNetworkPort::LastOsError() const { return state_->lastOsError; }

void CNetworkPort::SetStopRequest(const std::atomic<bool>* stop) { state_->stop = stop; }

std::string CNetworkPort::TakeNotice() { return std::exchange(state_->notice, std::string()); }

bool CNetworkPort::ConnectionLost() const { return state_->lost; }

std::size_t CNetworkPort::BufferedPeak() const { return state_->peak; }

}  // namespace korvane
