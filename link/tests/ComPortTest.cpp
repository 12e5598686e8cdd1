/*
 * Exercises the serial port class CComPort and its helpers against a real pseudo-terminal. Each
 * fixture test opens a fresh pty master in SetUp, and a resolver lambda maps every COM name to the
 * pty's slave path while recording the names it was asked for. The port therefore opens the slave,
 * and the test drives the other end through the master. Tests that need no device give the port a
 * resolver that returns a path that cannot exist, so parsing and status codes can be checked
 * without touching hardware. The free helpers ApplyPortSettings, ExplainOpenFailure,
 * DefaultPortPath and Utils are called directly with hand-built termios states, temporary folders
 * and name tables.
 */
#include "link/ComPort.h"
#include "link/PortDiagnosis.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The folder in this path does not exist, so an open of it fails with a missing-device error while
// that folder stays absent; parsing tests resolve every name here so no real serial device is ever
// opened.
constexpr const char* kMissingPath = "/nonexistent-korvane-dir/ttyX";

// The other end of the line: a pseudo-terminal whose slave the port opens.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { CloseMaster(); }
    // Copying is deleted because the object owns the master descriptor, and two copies would each
    // close it in their destructors.
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Open() {
        // O_NOCTTY keeps the master from becoming the test process's controlling terminal; grantpt
        // and unlockpt must both succeed before the slave can be opened; any failed step returns
        // false, and the destructor still closes a master that was opened.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return false;
        char name[128] = {};
        // ptsname_r fills the caller's buffer, so the slave path is copied into slavePath_ and
        // stays valid for the life of the object.
        if (::ptsname_r(master_, name, sizeof name) != 0) return false;
        slavePath_ = name;
        return true;
    }

    const std::string& SlavePath() const { return slavePath_; }

    // Resetting to -1 makes a second call and the later destructor harmless; tests call this early
    // to make the slave see the other end hang up.
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    // Loops until every byte has gone, because a write may take only part of the buffer; for
    // example, 12 bytes might go as 8 and then 4. EINTR and zero-length writes are retried, and
    // any other error returns false.
    bool Send(const Bytes& bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno != EINTR) return false;
            if (n > 0) done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // What arrives within a few seconds, up to count bytes.
    Bytes Receive(std::size_t count) const {
        Bytes bytes;
        // The five-second deadline bounds the loop when the port sends less than count, so the
        // result can be shorter than asked and the comparison then fails instead of hanging.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (bytes.size() < count && std::chrono::steady_clock::now() < giveUp) {
            ::pollfd watch{master_, POLLIN, 0};
            // The 100 ms poll lets the deadline be rechecked about ten times a second while
            // nothing arrives.
            if (::poll(&watch, 1, 100) <= 0) continue;
            std::uint8_t chunk[256];
            // Asks only for what is still missing, capped by the chunk size; with count 300, a
            // first read of 256 leaves the next read asking for 44.
            const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (n > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return bytes;
    }

    // Sends byte without end until stop; how many went.
    std::uint64_t Flood(std::uint8_t byte, const std::atomic<bool>& stop) const {
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        // Every write offers the same 4096 bytes; sent counts only what the driver actually took.
        const Bytes chunk(4096, byte);
        std::uint64_t sent = 0;
        while (!stop) {
            ::pollfd watch{master_, POLLOUT, 0};
            if (::poll(&watch, 1, 50) <= 0) continue;
            const ssize_t n = ::write(master_, chunk.data(), chunk.size());
            if (n > 0) sent += static_cast<std::uint64_t>(n);
        }
        return sent;
    }

    // True when nothing is waiting to be read from the port's side within a short look.
    bool NothingPending() const {
        ::pollfd watch{master_, POLLIN, 0};
        // True only when the 200 ms poll times out with nothing ready; an error or any readable
        // byte gives false.
        return ::poll(&watch, 1, 200) == 0;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

// Waits until the port's side has input to read (the pty hands bytes over asynchronously).
bool InputArrives(int fd) {
    ::pollfd watch{fd, POLLIN, 0};
    // True only when the single descriptor becomes readable within five seconds; a timeout gives 0
    // and an error gives -1, so both return false.
    return ::poll(&watch, 1, 5000) == 1;
}

// Compares the five fields one by one, so the test checks exactly these fields and nothing else a
// PortSettings might hold.
bool SameSettings(const PortSettings& a, const PortSettings& b) {
    return a.port == b.port && a.baud == b.baud && a.dataBits == b.dataBits && a.parity == b.parity &&
           a.stopBits == b.stopBits;
}

// Renders settings for failure messages; {0, 19200, 8, 0, 0} becomes "{port 0, baud 19200, data 8,
// parity 0, stop 0}".
std::string Describe(const PortSettings& s) {
    return "{port " + std::to_string(s.port) + ", baud " + std::to_string(s.baud) + ", data " +
           std::to_string(s.dataBits) + ", parity " + std::to_string(s.parity) + ", stop " +
           std::to_string(s.stopBits) + "}";
}

class ComPortTest : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test before its body runs if no pseudo-terminal can be made.
    void SetUp() override { ASSERT_TRUE(pty_.Open()); }

    // Every COM name leads to the pseudo-terminal; the names asked for are kept.
    PortResolver ToPty() {
        // The lambda captures this, so a port built from it must not outlive the fixture; after
        // Configure("COM4: ..."), asked_ holds {"COM4"}.
        return [this](std::string_view name) {
            asked_.emplace_back(name);
            return pty_.SlavePath();
        };
    }

    PseudoTerminal pty_;
    std::vector<std::string> asked_;
};

// --- Settings string ---------------------------------------------------------------------------

struct SettingsCase {
    const char* text;
    // The value Configure returns: 0 for accepted strings, and for refused ones the code that case
    // group expects.
    std::uint32_t status;
    PortSettings settings;  // after the call; the defaults when the string is refused
    const char* portName;   // what GetPortName reports afterwards
    const char* asked;      // the name given to the resolver, "" when it must not be asked
};

// Rows read as {port index, baud, data bits, parity code, stop code}. COMn gives index n-1, and
// parity letters N, O, E, M, S in any case give codes 0 to 4. Stop values 1, 1.5 and 2 give 0, 1
// and 2, and keys left out keep their earlier values. A string without a port keeps COM1, and a
// path containing '/' is used as given without asking the resolver.
TEST(ComPortSettings, ParsesTheSettingsString) {
    // The settings a fresh port starts with: index 0 (COM1), 19200 baud, 8 data bits, parity code
    // 0, stop code 0.
    const PortSettings defaults{0, 19200, 8, 0, 0};
    const SettingsCase cases[] = {
        {"COM4: baud=19200 parity=N data=8 stop=1", 0, {3, 19200, 8, 0, 0}, "COM4", "COM4"},
        {"com2: BAUD=9600 Parity=e DATA=7 STOP=2", 0, {1, 9600, 7, 2, 2}, "COM2", "COM2"},
        {"Com8: Baud=115200 pARITY=o dAtA=5 sToP=1.5", 0, {7, 115200, 5, 1, 1}, "COM8", "COM8"},
        {"COM5: parity=M", 0, {4, 19200, 8, 3, 0}, "COM5", "COM5"},
        {"COM6: parity=s stop=1", 0, {5, 19200, 8, 4, 0}, "COM6", "COM6"},
        {"baud=2400", 0, {0, 2400, 8, 0, 0}, "COM1", "COM1"},
        {"COM1: stop=2 baud=300", 0, {0, 300, 8, 0, 2}, "COM1", "COM1"},
        {"/dev/ttyUSB7: baud=57600 parity=E data=8 stop=1", 0, {0, 57600, 8, 2, 0}, "/dev/ttyUSB7", ""},
        {"/dev/serial/by-id/usb-X", 0, {0, 19200, 8, 0, 0}, "/dev/serial/by-id/usb-X", ""},
        // Refused strings leave everything as it was, even the keys that came before the bad one.
        {"COM3: baud=300 data=7 stop=1x", 1064, defaults, "COM1", ""},
        {"COM3: baud=300 stop=3", 1064, defaults, "COM1", ""},
        {"COM3: baud=300 stop=1.7", 1064, defaults, "COM1", ""},
        {"COM3: baud=300 stop=", 1064, defaults, "COM1", ""},
        {"COM3: baud=300 parity=X data=8 stop=1", 1063, defaults, "COM1", ""},
        {"COM3: baud=300 parity=", 1063, defaults, "COM1", ""},
        {"COM9: baud=19200 parity=N data=8 stop=1", 1065, defaults, "COM1", ""},
        {"COM0: baud=300", 1065, defaults, "COM1", ""},
        {"COM12: baud=19200 parity=N data=8 stop=1", 1065, defaults, "COM1", ""},
        {"COM", 1065, defaults, "COM1", ""},
        {"/dev/ttyUSB0: baud=300 parity=Q", 1063, defaults, "COM1", ""},
    };
    // A new port for each case, so every string is parsed from the defaults and refused cases can
    // be checked for leaving them intact.
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> asked;
        // The resolver returns the missing path, so the open Configure attempts after parsing
        // always fails and the case checks parsing alone.
        CComPort port([&asked](std::string_view name) {
            asked.emplace_back(name);
            return std::string(kMissingPath);
        });
        EXPECT_EQ(port.Configure(c.text), c.status);
        EXPECT_TRUE(SameSettings(port.Settings(), c.settings)) << Describe(port.Settings());
        EXPECT_EQ(port.GetPortName(), c.portName);
        EXPECT_FALSE(port.IsOpen());
        // An empty asked field means the resolver must not be consulted at all, which holds for
        // refused strings and for device paths.
        if (std::string(c.asked).empty()) {
            EXPECT_TRUE(asked.empty());
        } else {
            EXPECT_EQ(asked, std::vector<std::string>{c.asked});
        }
    }
}

// Configure's result reflects only the parsing; the failed open shows up instead in LastOsError,
// which must name the path that was tried.
TEST(ComPortSettings, ReturnsZeroWhenParsedEvenIfThePortDoesNotOpen) {
    CComPort port([](std::string_view) { return std::string(kMissingPath); });
    EXPECT_EQ(port.Configure("COM2: baud=19200 parity=N data=8 stop=1"), 0u);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_NE(port.LastOsError().find(kMissingPath), std::string::npos) << port.LastOsError();
}

// Settings accumulate across calls: the final {2, 1200, 7, 1, 2} takes baud and stop from the
// first string, parity code 1 from "o", and port index 2 plus data 7 from the last string.
TEST(ComPortSettings, LaterStringsStartFromTheCurrentSettings) {
    std::vector<std::string> asked;
    CComPort port([&asked](std::string_view name) {
        asked.emplace_back(name);
        return std::string(kMissingPath);
    });
    EXPECT_EQ(port.Configure("/dev/ttyACM0: baud=1200 stop=2"), 0u);
    EXPECT_EQ(port.GetPortName(), "/dev/ttyACM0");
    EXPECT_EQ(port.Configure("parity=o"), 0u);  // no port named: still the device path
    EXPECT_EQ(port.GetPortName(), "/dev/ttyACM0");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(port.Configure("COM3: data=7"), 0u);  // a COM name goes back to the resolver
    EXPECT_EQ(port.GetPortName(), "COM3");
    EXPECT_EQ(asked, std::vector<std::string>{"COM3"});
    EXPECT_TRUE(SameSettings(port.Settings(), {2, 1200, 7, 1, 2})) << Describe(port.Settings());
}

// --- Terminal state ------------------------------------------------------------------------------

TEST(ComPortTermios, WritesSettingsIntoTheDriverState) {
    // Each case pairs the stored settings with the termios speed constant, character-size bits,
    // parity bits and CSTOPB state they must produce.
    struct Case {
        PortSettings settings;
        speed_t speed;
        tcflag_t size;
        tcflag_t parity;  // of PARENB | PARODD | CMSPAR
        bool twoStop;
    };
    // Parity codes 0 to 4 give none, odd (PARENB|PARODD), even (PARENB), mark (adds CMSPAR to odd)
    // and space (PARENB|CMSPAR); stop code 1 (1.5 bits) and code 2 both set CSTOPB.
    const Case cases[] = {
        {{0, 19200, 8, 0, 0}, B19200, CS8, 0, false},
        {{0, 9600, 7, 1, 0}, B9600, CS7, PARENB | PARODD, false},
        {{0, 300, 6, 2, 2}, B300, CS6, PARENB, true},
        {{0, 115200, 5, 3, 1}, B115200, CS5, PARENB | PARODD | CMSPAR, true},
        {{0, 57600, 8, 4, 0}, B57600, CS8, PARENB | CMSPAR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.settings));
        ::termios state{};
        // What a driver might report: cooked, flow control on, and two flags that must stay.
        state.c_iflag = ICRNL | IXON | IXOFF | IXANY | INPCK;
        state.c_oflag = OPOST | ONLCR;
        state.c_lflag = ICANON | ECHO | ISIG;
        state.c_cflag = CS8 | CRTSCTS | PARENB | PARODD | CMSPAR | CSTOPB | HUPCL;
        // ApplyPortSettings edits the given state in place. The start state has every flag that
        // should end up cleared already set, so the checks prove raw mode, no hardware or software
        // flow control, and CLOCAL|CREAD on. INPCK and HUPCL must survive untouched.
        ASSERT_EQ(ApplyPortSettings(c.settings, state), 0u);
        EXPECT_EQ(::cfgetispeed(&state), c.speed);
        EXPECT_EQ(::cfgetospeed(&state), c.speed);
        EXPECT_EQ(state.c_cflag & CSIZE, c.size);
        EXPECT_EQ(state.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
        EXPECT_EQ((state.c_cflag & CSTOPB) != 0, c.twoStop);
        EXPECT_EQ(state.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(state.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(state.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
        EXPECT_EQ(state.c_oflag & OPOST, 0u);
        EXPECT_EQ(state.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_NE(state.c_iflag & INPCK, 0u);
        EXPECT_NE(state.c_cflag & HUPCL, 0u);
    }
}

// Rates without a termios constant (12345, 0) and character sizes outside those tested above (9,
// 4) give 1003, and the c_lflag check shows a refused call leaves the state exactly as it was.
TEST(ComPortTermios, RefusesRatesAndSizesTheDriverCannotTake) {
    for (const PortSettings& settings : {PortSettings{0, 12345, 8, 0, 0}, PortSettings{0, 0, 8, 0, 0},
                                         PortSettings{0, 19200, 9, 0, 0}, PortSettings{0, 19200, 4, 0, 0}}) {
        SCOPED_TRACE(Describe(settings));
        ::termios state{};
        state.c_lflag = ICANON;
        EXPECT_EQ(ApplyPortSettings(settings, state), 1003u);
        EXPECT_EQ(state.c_lflag, static_cast<tcflag_t>(ICANON));
    }
}

// The slave is opened and altered first, so the checks show Open resets these flags itself rather
// than inheriting a clean pty default; fd is closed before the port opens, leaving the port as the
// only opener.
TEST_F(ComPortTest, OpensTheSlaveRaw8N1At19200) {
    {
        // Leave flow control switched on in the slave, as a driver might, and one flag to keep.
        const int fd = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ::termios before{};
        ASSERT_EQ(::tcgetattr(fd, &before), 0);
        before.c_iflag |= IXON | IXOFF | IXANY | INPCK;
        before.c_cflag |= CRTSCTS | CSTOPB;
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &before), 0);
        ::close(fd);
    }
    CComPort port(ToPty());
    EXPECT_EQ(port.Configure("COM4: baud=19200 parity=N data=8 stop=1"), 0u);
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(asked_, std::vector<std::string>{"COM4"});
    EXPECT_EQ(port.GetPortName(), "COM4");

    ::termios state{};
    // NativeHandle exposes the port's descriptor, so the test reads back what the driver actually
    // holds rather than what the port stored.
    ASSERT_EQ(::tcgetattr(port.NativeHandle(), &state), 0);
    EXPECT_EQ(::cfgetispeed(&state), static_cast<speed_t>(B19200));
    EXPECT_EQ(::cfgetospeed(&state), static_cast<speed_t>(B19200));
    EXPECT_EQ(state.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(state.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(state.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(state.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(state.c_oflag & OPOST, 0u);
    EXPECT_EQ(state.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_NE(state.c_iflag & INPCK, 0u);
}

// A name containing '/' bypasses the resolver entirely, and GetPortName then reports the path
// itself.
TEST_F(ComPortTest, OpensAnAbsolutePathWithoutTheResolver) {
    CComPort port(ToPty());
    EXPECT_EQ(port.Configure(pty_.SlavePath() + ": baud=9600 parity=N data=8 stop=1"), 0u);
    ASSERT_TRUE(port.IsOpen());
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(port.GetPortName(), pty_.SlavePath());
    ::termios state{};
    ASSERT_EQ(::tcgetattr(port.NativeHandle(), &state), 0);
    EXPECT_EQ(::cfgetospeed(&state), static_cast<speed_t>(B9600));
}

// --- Transfers -----------------------------------------------------------------------------------

TEST_F(ComPortTest, ExchangesEveryByteValueUnchangedBothWays) {
    CComPort port(ToPty());
    ASSERT_EQ(port.Configure("COM1: baud=19200 parity=N data=8 stop=1"), 0u);
    ASSERT_TRUE(port.IsOpen());
    // Line ends, XON/XOFF, interrupt and end-of-file characters and 8-bit values must pass.
    const Bytes bytes{0x00, 0x0A, 0x0D, 0x11, 0x13, 0x03, 0x04, 0x1A, 0x7F, 0x80, 0xFF, 0x0A};

    // Write and WriteByte return a status, and the number of bytes sent is read afterwards from
    // LastWriteCount.
    EXPECT_EQ(port.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 0u);
    EXPECT_EQ(port.LastWriteCount(), bytes.size());
    EXPECT_EQ(pty_.Receive(bytes.size()), bytes);
    EXPECT_EQ(port.WriteByte(0xA5), 0u);
    EXPECT_EQ(port.LastWriteCount(), 1u);
    EXPECT_EQ(pty_.Receive(1), Bytes{0xA5});

    ASSERT_TRUE(pty_.Send(bytes));
    Bytes got(bytes.size());
    EXPECT_EQ(port.Read(got.data(), static_cast<std::uint32_t>(got.size())), 0u);
    EXPECT_EQ(port.LastReadCount(), bytes.size());
    EXPECT_EQ(got, bytes);
    // With ECHO off, bytes read by the port must not reappear on the master.
    EXPECT_TRUE(pty_.NothingPending());  // no echo of what came in
}

TEST_F(ComPortTest, ReadOfOneFromASilentPeerGetsNothing) {
    CComPort port(ToPty());
    ASSERT_EQ(port.Open(), 0u);
    std::uint8_t byte = 0x42;
    // 1022 means nothing came before the read gave up; the buffer is left untouched, as the
    // unchanged 0x42 shows.
    EXPECT_EQ(port.Read(&byte, 1), 1022u);
    EXPECT_EQ(port.LastReadCount(), 0u);
    EXPECT_EQ(byte, 0x42);
}

TEST_F(ComPortTest, ReadOfTwoWhenOneComesGetsPartOfIt) {
    CComPort port(ToPty());
    ASSERT_EQ(port.Open(), 0u);
    ASSERT_TRUE(pty_.Send({0x5C}));
    std::uint8_t bytes[2] = {0, 0};
    // Only one of two bytes arrives, so the read returns 1023 and reports the byte it did get
    // through LastReadCount.
    EXPECT_EQ(port.Read(bytes, 2), 1023u);
    EXPECT_EQ(port.LastReadCount(), 1u);
    EXPECT_EQ(bytes[0], 0x5C);
}

TEST_F(ComPortTest, ReadFailsWhenTheOtherEndHangsUp) {
    CComPort port(ToPty());
    ASSERT_EQ(port.Open(), 0u);
    // Closing the master gives the slave a hangup, which the read must report as 1021 with an OS
    // error text.
    pty_.CloseMaster();
    std::uint8_t byte = 0;
    EXPECT_EQ(port.Read(&byte, 1), 1021u);
    EXPECT_FALSE(port.LastOsError().empty());
}

TEST_F(ComPortTest, StopRequestEndsAPendingReadEarly) {
    CComPort port(ToPty());
    ASSERT_EQ(port.Open(), 0u);
    std::atomic<bool> stop{false};
    // The port keeps the pointer and reads the flag while waiting, so setting it from another
    // thread ends the read early.
    port.SetStopRequest(&stop);
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    // At about a second per byte, 60 bytes makes a read that ignored the flag outlast the 200 ms
    // sleep by far.
    Bytes buffer(60);  // a minute's worth of time-out if the request were ignored
    const std::uint32_t status = port.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    stopper.join();
    EXPECT_EQ(status, 1021u);
    // The text "stopped" tells a stop request apart from a hangup, which returns the same 1021.
    EXPECT_EQ(port.LastOsError(), "stopped");
}

TEST_F(ComPortTest, StopRequestRefusesWritesUntilWithdrawn) {
    CComPort port(ToPty());
    ASSERT_EQ(port.Open(), 0u);
    std::atomic<bool> stop{true};
    port.SetStopRequest(&stop);
    const Bytes bytes{1, 2, 3};
    // With the flag already set, Write refuses with 1011 before sending anything, so both the
    // count and the master stay empty.
    EXPECT_EQ(port.Write(bytes.data(), 3), 1011u);
    EXPECT_EQ(port.LastOsError(), "stopped");
    EXPECT_EQ(port.LastWriteCount(), 0u);
    EXPECT_TRUE(pty_.NothingPending());

    // The flag is read at each call, so clearing it lets the next write through without setting a
    // new stop request.
    stop = false;
    EXPECT_EQ(port.Write(bytes.data(), 3), 0u);
    EXPECT_EQ(pty_.Receive(3), bytes);
}

TEST_F(ComPortTest, WriteOpensAClosedPortFirst) {
    CComPort port(ToPty());
    // A write on a closed port opens it first with the default settings, which is why the resolver
    // is asked for COM1.
    EXPECT_EQ(port.WriteByte(0x33), 0u);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(asked_, std::vector<std::string>{"COM1"});
    EXPECT_EQ(pty_.Receive(1), Bytes{0x33});
}

TEST(ComPortClosed, CallsThatOpenFirstReport1059WhenThatFails) {
    // Every call here opens the port first; when that open fails, each one returns 1059 and the
    // port stays closed.
    CComPort port([](std::string_view) { return std::string(kMissingPath); });
    const std::uint8_t byte = 0;
    EXPECT_EQ(port.Write(&byte, 1), 1059u);
    EXPECT_NE(port.LastOsError().find(kMissingPath), std::string::npos) << port.LastOsError();
    EXPECT_EQ(port.WriteByte(0), 1059u);
    EXPECT_EQ(port.PurgeInput(), 1059u);
    EXPECT_EQ(port.PurgeOutput(), 1059u);
    EXPECT_EQ(port.SetDTR(), 1059u);
    EXPECT_EQ(port.ClearDTR(), 1059u);
    EXPECT_EQ(port.SetRTS(), 1059u);
    EXPECT_EQ(port.ClearRTS(), 1059u);
    std::uint8_t in = 0;
    EXPECT_EQ(port.Read(&in, 1), 1059u);
    EXPECT_FALSE(port.IsOpen());
}

// --- Open and close ------------------------------------------------------------------------------

TEST_F(ComPortTest, PortInUseIsRefusedWithoutDisturbingItsOwner) {
    CComPort owner(ToPty());
    ASSERT_EQ(owner.Open(), 0u);
    ASSERT_TRUE(pty_.Send({0x77}));
    // Waiting until the byte has reached the slave's buffer means that a flush by the second open
    // would now be detectable.
    ASSERT_TRUE(InputArrives(owner.NativeHandle()));

    CComPort second(ToPty());
    // Configure still returns 0 for a valid string even though its open is refused, so IsOpen must
    // be checked separately.
    EXPECT_EQ(second.Configure("COM1: baud=19200 parity=N data=8 stop=1"), 0u);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.Open(), 1001u);
    EXPECT_FALSE(second.LastOsError().empty());
    // A refused open leaves no descriptor behind: NativeHandle reports -1.
    EXPECT_EQ(second.NativeHandle(), -1);

    // The refused open must not have flushed the owner's input.
    std::uint8_t byte = 0;
    EXPECT_EQ(owner.Read(&byte, 1), 0u);
    EXPECT_EQ(byte, 0x77);

    EXPECT_EQ(owner.Close(), 0u);
    // Once the owner closes, exclusivity ends and the second port can open.
    EXPECT_EQ(second.Open(), 0u);
}

#ifdef TIOCGEXCL
// Root passes TIOCEXCL, so the flag is read back instead of trying a second open.
TEST_F(ComPortTest, MarksTheTerminalExclusiveOnlyWhileOpen) {
    CComPort port(ToPty());
    ASSERT_EQ(port.Open(), 0u);
    int exclusive = 0;
    ASSERT_EQ(::ioctl(port.NativeHandle(), TIOCGEXCL, &exclusive), 0);
    EXPECT_NE(exclusive, 0);
    ASSERT_EQ(port.Close(), 0u);

    // After Close, a plain open must succeed, and the flag read through it must show Close cleared
    // exclusivity.
    const int fd = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // Preset to 1 so that a 0 read back can only have come from the ioctl.
    exclusive = 1;
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);  // otherwise a user without root could never open it again
    ::close(fd);
}
#endif

TEST_F(ComPortTest, DestructorReleasesThePort) {
    {
        // Leaving the scope runs the destructor, which must close the port and drop exclusivity,
        // or the next open would be refused.
        CComPort first(ToPty());
        ASSERT_EQ(first.Open(), 0u);
    }
    CComPort next(ToPty());
    EXPECT_EQ(next.Open(), 0u);
}

TEST(ComPortOpen, MissingDeviceGives1001AndSaysSo) {
    CComPort port([](std::string_view) { return std::string(kMissingPath); });
    EXPECT_EQ(port.Open(), 1001u);
    // rfind with position 0 is a starts-with check, since the message may go on with a list of the
    // devices that are present.
    EXPECT_EQ(port.LastOsError().rfind(std::string("there is no serial device at ") + kMissingPath, 0), 0U)
        << port.LastOsError();
    EXPECT_FALSE(port.IsOpen());
}

TEST(PortDiagnosis, AMissingDeviceListsTheSerialDevicesPresent) {
    struct Case {
        const char* name;
        std::vector<std::string> files;  // made in the device folder
        std::string listed;              // the devices named, "" for none
    };
    const std::vector<Case> cases = {
        {"nothing plugged in", {"ttyS0", "ttyS1", "null"}, ""},
        {"adapters and their stable names",
         {"ttyS0", "ttyUSB1", "ttyACM0", "serial/by-id/usb-Korvane_Board-if00", "ttyUSB0"},
         "@/serial/by-id/usb-Korvane_Board-if00, @/ttyACM0, @/ttyUSB0, @/ttyUSB1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary folder is passed as the device folder, so the listing depends only on the
        // files each case creates there.
        testing::TempFolder dev;
        for (const std::string& file : c.files) {
            std::filesystem::create_directories((dev / file).parent_path());
            dev.Write(file, "");
        }
        // Only USB-style names (ttyUSB*, ttyACM*) and stable by-id links are listed, in the order
        // the expected text shows; ttyS* and null are skipped, which is why the first case lists
        // nothing.
        const std::string text = ExplainOpenFailure("/dev/ttyUSB7", ENOENT, {dev.Path().string(), "/proc"});
        std::string listed = c.listed;
        // Each '@' in the expected list is replaced by the temporary folder's path, which differs
        // from run to run.
        for (std::size_t at = listed.find('@'); at != std::string::npos; at = listed.find('@'))
            listed.replace(at, 1, dev.Path().string());
        if (listed.empty()) {
            EXPECT_EQ(text, "there is no serial device at /dev/ttyUSB7, and no USB serial device is present: "
                            "check that the board is plugged in");
        } else {
            EXPECT_EQ(text, "there is no serial device at /dev/ttyUSB7; the serial devices present are " + listed +
                                ": choose one of them");
        }
    }
}

TEST_F(ComPortTest, ABusyPortNamesTheProgramThatHoldsIt) {
    CComPort owner(ToPty());
    ASSERT_EQ(owner.Open(), 0u);
    CComPort second(ToPty());
    EXPECT_EQ(second.Open(), 1001u);
    std::string self;
    // The owner is this same process, so the message must name its command from /proc/self/comm
    // together with getpid.
    std::getline(std::ifstream("/proc/self/comm"), self);
    const std::string text = second.LastOsError();
    // The message starts with the slave path and the busy phrase, then names the holder in
    // parentheses and ends with advice.
    EXPECT_EQ(text.rfind(pty_.SlavePath() + " is in use by another program (", 0), 0U) << text;
    EXPECT_NE(text.find(self + " (pid " + std::to_string(::getpid()) + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("close it, or choose another port"), std::string::npos) << text;
}

// Root passes every permission, so as root the open is tried by a child that has become
// "nobody"; anyone else is refused by a terminal the test makes unreadable to its owner.
TEST_F(ComPortTest, ARefusedPortSaysWhatToDo) {
    const std::string path = pty_.SlavePath();
    std::string expected;
    if (::geteuid() == 0) {
        const group* dialout = ::getgrnam("dialout");
        const passwd* nobody = ::getpwnam("nobody");
        if (dialout == nullptr || nobody == nullptr) GTEST_SKIP() << "no dialout group or nobody user";
        // As root: group dialout with mode 0660 refuses "nobody", which is in neither the owning
        // user nor the group.
        ASSERT_EQ(::chown(path.c_str(), 0, dialout->gr_gid), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
        expected = "permission denied on " + path + ": it belongs to group \"dialout\", which user \"nobody\" is not "
                   "in; join it with \"sudo usermod -aG dialout nobody\", then log out and back in";
    } else {
        // As a non-root owner, mode 0 refuses even the file's own owner, which produces the "it is
        // yours" message.
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        expected = "permission denied on " + path + ": it is yours, but its permissions refuse you; give yourself "
                   "access with \"chmod u+rw " + path + "\"";
    }

    // The pipe carries "status\nmessage" from the child, because only the child may drop its
    // privileges, and setuid cannot be undone in the test process.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            // setgroups clears supplementary groups that could still grant access; setgid must
            // come before setuid, because after setuid the process may no longer change its group;
            // exit code 2 marks this failure.
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
                ::_exit(2);
        }
        CComPort port(ToPty());
        // The child opens through the same pty, and its report holds the status number, a newline,
        // then LastOsError.
        const std::string report = std::to_string(port.Open()) + "\n" + port.LastOsError();
        // _exit ends the child without running the parent's gtest or atexit handlers; code 3 marks
        // a short write to the pipe.
        const bool sent = ::write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(channel[1]);
    std::string report;
    char chunk[512];
    // Reading continues until end of file, which arrives once the child exits, since the parent
    // closed its own write end.
    for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;) report.append(chunk, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Any exit code other than 0 means the child failed before it could report, so the test stops
    // instead of comparing text.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(report, "1001\n" + expected);
}

// They open like a port; only the terminal calls fail, and the log must say what the path is.
TEST(ComPortOpen, FilesThatAreNotTerminalsAreNamedAsNoSerialPort) {
    testing::TempFolder folder;
    const auto file = folder.Write("not-a-port", "keep me");
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case { std::string path; const char* kind; };
    for (const Case& c : {Case{file.string(), "a regular file"}, Case{fifo.string(), "a FIFO"},
                          Case{"/dev/null", "a character device that is not a terminal"}}) {
        SCOPED_TRACE(c.path);
        // A port built without a resolver takes each path exactly as given.
        CComPort port;
        EXPECT_EQ(port.Configure(c.path + ": baud=19200 parity=N data=8 stop=1"), 0u);
        EXPECT_FALSE(port.IsOpen());
        // These paths open, but the terminal calls fail with 1002, and the message names what kind
        // of file was found.
        EXPECT_EQ(port.Open(), 1002u);
        EXPECT_EQ(port.LastOsError(),
                  c.path + " is not a serial port: it is " + c.kind + "; choose the board's serial device");
        EXPECT_FALSE(port.IsOpen());
    }
    // The file's content is unchanged, showing that the open neither truncated it nor wrote to it.
    EXPECT_EQ(testing::TempFolder::Read(file), "keep me");
}

TEST_F(ComPortTest, UnsupportedRateFailsTheOpenAndReleasesTheDevice) {
    CComPort port(ToPty());
    // The bad rate is only found when the port is opened, so Configure returns 0 and the failed
    // open leaves the port closed.
    EXPECT_EQ(port.Configure("COM1: baud=12345 parity=N data=8 stop=1"), 0u);
    EXPECT_FALSE(port.IsOpen());
    // The 1003 from applying settings fails the whole open, and the descriptor is closed, so
    // another port can then open the device.
    EXPECT_EQ(port.Open(), 1003u);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.NativeHandle(), -1);
    CComPort other(ToPty());
    EXPECT_EQ(other.Open(), 0u);
}

TEST_F(ComPortTest, OpenTwiceAndCloseTwice) {
    CComPort port(ToPty());
    EXPECT_EQ(port.Open(), 0u);
    // Opening an open port returns 1056 and keeps the existing descriptor; closing a closed port
    // returns 1059.
    EXPECT_EQ(port.Open(), 1056u);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Close(), 0u);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.NativeHandle(), -1);
    EXPECT_EQ(port.Close(), 1059u);
}

TEST_F(ComPortTest, SetSettingsOnAnOpenPortOnlyStoresThem) {
    CComPort port(ToPty());
    ASSERT_EQ(port.Configure("COM1: baud=19200 parity=N data=8 stop=1"), 0u);
    ASSERT_TRUE(port.IsOpen());
    const int handle = port.NativeHandle();

    // Out-of-range parity and stop codes are stored as 0.
    EXPECT_EQ(port.SetSettings({0, 9600, 8, 9, 7}), 0u);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.NativeHandle(), handle);
    EXPECT_TRUE(SameSettings(port.Settings(), {0, 9600, 8, 0, 0})) << Describe(port.Settings());
    ::termios state{};
    ASSERT_EQ(::tcgetattr(handle, &state), 0);
    EXPECT_EQ(::cfgetospeed(&state), static_cast<speed_t>(B19200));

    // They apply at the next open.
    ASSERT_EQ(port.Close(), 0u);
    ASSERT_EQ(port.Open(), 0u);
    ASSERT_EQ(::tcgetattr(port.NativeHandle(), &state), 0);
    EXPECT_EQ(::cfgetospeed(&state), static_cast<speed_t>(B9600));
}

// --- Lines and purges ----------------------------------------------------------------------------

TEST_F(ComPortTest, LineCallsSucceedOnADeviceWithoutModemLines) {
    CComPort port(ToPty());
    // A pty has no modem lines, yet each line call still returns 0; the first one opens the port
    // because it was closed.
    EXPECT_EQ(port.SetDTR(), 0u);  // opens the port first
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.ClearRTS(), 0u);
    EXPECT_EQ(port.SetRTS(), 0u);
    EXPECT_EQ(port.ClearDTR(), 0u);
}

TEST_F(ComPortTest, PurgeInputDropsWhatHasArrived) {
    CComPort port(ToPty());
    ASSERT_EQ(port.Open(), 0u);
    ASSERT_TRUE(pty_.Send({1, 2, 3, 4}));
    // Waiting for the input first makes the purge act on bytes that are already in the driver.
    ASSERT_TRUE(InputArrives(port.NativeHandle()));
    EXPECT_EQ(port.PurgeInput(), 0u);
    ::pollfd watch{port.NativeHandle(), POLLIN, 0};
    // A poll with a zero timeout checks at once that the purge left nothing readable.
    EXPECT_EQ(::poll(&watch, 1, 0), 0);
    EXPECT_EQ(port.PurgeOutput(), 0u);
}

// A board that never stops sending: the driver's buffer is the only store, so a purge ends at
// once and every read takes just what it asked for, however much keeps coming.
TEST_F(ComPortTest, AFloodingPeerNeitherHoldsUpAPurgeNorOverfillsARead) {
    CComPort port(ToPty());
    ASSERT_EQ(port.Open(), 0u);
    std::atomic<bool> stop{false};
    std::uint64_t sent = 0;
    // A separate thread floods zeros so that data keeps arriving during the purge and every read.
    std::thread flood([&] { sent = pty_.Flood(0x00, stop); });
    ASSERT_TRUE(InputArrives(port.NativeHandle()));
    EXPECT_EQ(port.PurgeInput(), 0u);
    std::uint8_t block[35];
    for (int i = 0; i < 300; ++i) {
        // The block is filled with 0xAA, so any byte that Read did not write would be nonzero and
        // fail the all-zero check.
        std::memset(block, 0xAA, sizeof block);
        ASSERT_EQ(port.Read(block, sizeof block), 0u) << port.LastOsError();
        EXPECT_EQ(port.LastReadCount(), sizeof block);
        EXPECT_TRUE(std::all_of(std::begin(block), std::end(block), [](std::uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(port.PurgeInput(), 0u);
    EXPECT_EQ(port.Close(), 0u);
    stop = true;
    flood.join();
    // More than 300 × 35 = 10500 bytes were sent, so the reads took only what they asked for while
    // the flood went on.
    EXPECT_GT(sent, 300u * sizeof block);
}

// --- Names and paths -----------------------------------------------------------------------------

TEST(PortNames, DefaultPathOfEachName) {
    // COMn with n of 1 or more maps to /dev/ttyS(n-1), for example COM12 to /dev/ttyS11; any other
    // name, including lowercase, COM0 and names with trailing characters, comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},     {"COM3", "/dev/ttyS2"},         {"COM8", "/dev/ttyS7"},
        {"COM9", "/dev/ttyS8"},     {"COM0", "COM0"},               {"COM12", "/dev/ttyS11"},
        {"COM", "COM"},             {"COM1x", "COM1x"},             {"COM-1", "COM-1"},
        {"com1", "com1"},           {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"ttyUSB0", "ttyUSB0"},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(DefaultPortPath(name), path) << name;
}

TEST(PortNames, AvailablePorts) {
    // The index overload accepts only 0 to 7; the name overload accepts only the exact strings
    // COM1 to COM8, with no lowercase, padding or device paths.
    EXPECT_FALSE(Utils::IsPortAvailable(-1));
    EXPECT_TRUE(Utils::IsPortAvailable(0));
    EXPECT_TRUE(Utils::IsPortAvailable(7));
    EXPECT_FALSE(Utils::IsPortAvailable(8));
    EXPECT_TRUE(Utils::IsPortAvailable("COM1"));
    EXPECT_TRUE(Utils::IsPortAvailable("COM8"));
    for (const char* name : {"COM0", "COM9", "com1", "COM1 ", "COM", "COM10", "", "/dev/ttyS0"})
        EXPECT_FALSE(Utils::IsPortAvailable(name)) << '"' << name << '"';
}

TEST(PortNames, FolderOfAPath) {
    // GetFolder keeps everything up to and including the last '/', or gives "" when there is none,
    // so "a/b/c" becomes "a/b/".
    const std::pair<const char*, const char*> cases[] = {
        {"/home/user/chip.hex", "/home/user/"}, {"chip.hex", ""}, {"/chip.hex", "/"},
        {"work/", "work/"},                     {"a/b/c", "a/b/"}, {"", ""},
        {"/", "/"},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(Utils::GetFolder(path), folder) << path;
}

}  // namespace
}  // namespace korvane
