#pragma once

#include "link/BoardPort.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct termios;

namespace korvane {

// Status codes of the serial port.
enum PortStatus : std::uint32_t {
    PORT_OK = 0,
    PORT_CREATE_FAILED = 1001,      // missing, in use, or not a serial device
    PORT_GET_STATE_FAILED = 1002,
    PORT_SET_STATE_FAILED = 1003,
    PORT_SET_TIMEOUTS_FAILED = 1004,
    PORT_WRITE_FAILED = 1011,
    PORT_NOTHING_WRITTEN = 1012,
    PORT_PARTLY_WRITTEN = 1013,
    PORT_PURGE_FAILED = 1017,
    PORT_READ_FAILED = 1021,
    PORT_NOTHING_READ = 1022,
    PORT_PARTLY_READ = 1023,
    PORT_SET_RTS_FAILED = 1041,
    PORT_CLEAR_RTS_FAILED = 1042,
    PORT_SET_DTR_FAILED = 1043,
    PORT_CLEAR_DTR_FAILED = 1044,
    PORT_ALREADY_OPEN = 1056,
    PORT_NOT_OPEN = 1059,
    PORT_BAD_PARITY = 1063,
    PORT_BAD_STOP_BITS = 1064,
    PORT_BAD_PORT = 1065,
};

struct PortSettings {
    std::uint32_t port = 0;  // 0..7 for COM1..COM8
    std::uint32_t baud = 19200;
    std::uint32_t dataBits = 8;
    std::uint32_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint32_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
};

// Turns a port name ("COM3") into the device path to open.
using PortResolver = std::function<std::string(std::string_view portName)>;

// Writes the settings into a driver's terminal state: raw 8-bit data, receiver on, modem status
// ignored, no XON/XOFF, no hardware handshake; every other flag stays as the driver reported.
// Returns 0, or 1003 for a rate or character size the driver cannot be given.
std::uint32_t ApplyPortSettings(const PortSettings& settings, ::termios& state);

// Without a mapping, COMn (n >= 1) is /dev/ttyS(n-1) on Linux and the port of that name on
// Windows; any other name, an absolute path among them, stays as it is.
std::string DefaultPortPath(std::string_view portName);

// The serial port to the programmer board: blocking exact-length transfers with time-outs
// (n x 1000 ms for n bytes, 1000 ms between bytes), raw 8-bit data, DTR up and RTS down.
// Used by one thread at a time.
struct ComPortCommon;

class CComPort : public LinkPort {
public:
    explicit CComPort(PortResolver resolver = DefaultPortPath);
    ~CComPort() override;
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // "COM3: baud=19200 parity=N data=8 stop=1", or the same with an absolute device path
    // in place of the COM name. Returns 0 once parsed (IsOpen tells whether it opened).
    std::uint32_t Configure(std::string_view settings);
    std::uint32_t SetSettings(const PortSettings& settings);
    virtual std::uint32_t Open();
    std::uint32_t Close();
    bool IsOpen() const override;
    std::string GetPortName() const;  // "COM1".."COM8", or the device path given to Configure

    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override;
    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) override;
    virtual std::uint32_t WriteByte(std::uint8_t byte);

    std::uint32_t PurgeInput() override;
    std::uint32_t PurgeOutput();
    std::uint32_t SetRTS();
    std::uint32_t ClearRTS() override;
    std::uint32_t SetDTR() override;
    std::uint32_t ClearDTR();

    std::uint32_t LastReadCount() const;
    std::uint32_t LastWriteCount() const;
    // The operating system's words for the last failure, for the log; when the device cannot
    // be opened (1001), why and what to do about it.
    const std::string& LastOsError() const override;

    void SetStopRequest(const std::atomic<bool>* stop) override;

    const PortSettings& Settings() const;  // what the next Open applies
    int NativeHandle() const;              // the open descriptor, -1 when closed

private:
    // Opens a closed port for the calls that do so on their own; 1059 when that fails.
    std::uint32_t OpenIfClosed();

    // The system's own calls, one file per system: a queue emptied, a modem line raised or
    // dropped (failure is the status when the system refuses).
    enum class Queue { Input, Output };
    enum class Line { Rts, Dtr };
    std::uint32_t PurgeQueue(Queue queue);
    std::uint32_t SetLine(Line line, bool up, std::uint32_t failure);
    // What every system's state keeps.
    ComPortCommon& Common() const;

    struct State;
    std::unique_ptr<State> state_;
};

// Which port names the device bar offers, and path helpers.
class Utils {
public:
    static bool IsPortAvailable(int index);             // 0..7
    static bool IsPortAvailable(std::string_view name);  // exactly "COM1".."COM8"
    // The directory part of a path, with its trailing separator ("" when there is none).
    static std::string GetFolder(std::string_view path);
};

}  // namespace korvane
