#include "link/ComPort.h"
#include "link/ComPortState.h"
#include "link/ComPortWindows.h"

#include "link/ComPortText.h"
#include "link/PortTiming.h"
#include "link/SerialDevices.h"
#include "platform/WindowsText.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <windows.h>

namespace korvane {

namespace {

using namespace port_timing;

constexpr const char* kStopped = "stopped";
constexpr const char* kTimedOut = "timed out";
constexpr const char* kNotOpen = "port not open";

// The rates the Linux port accepts, so the same settings fail the same way on both.
constexpr std::uint32_t kBaudRates[] = {50,     75,     110,     134,     150,     200,     300,     600,
                                        1200,   1800,   2400,    4800,    9600,    19200,   38400,   57600,
                                        115200, 230400, 460800,  500000,  576000,  921600,  1000000, 1152000,
                                        1500000, 2000000, 2500000, 3000000, 3500000, 4000000};

// "COM12" opens as \\.\COM12, the only form that reaches ports past COM9.
std::wstring DeviceFileName(const std::string& name) {
    if (name.starts_with("\\\\")) return platform::Widen(name);
    return L"\\\\.\\" + platform::Widen(name);
}

// The port's name as the user knows it: \\.\COM12 is COM12.
std::string ShownName(const std::string& name) { return name.starts_with("\\\\.\\") ? name.substr(4) : name; }

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Why the port could not be opened, in words that say what to do, as on Linux.
std::string ExplainOpenFailure(const std::string& name, DWORD error) {
    const std::string shown = ShownName(name);
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: {
        const std::vector<std::string> ports = ListSerialDevices();
        const std::string none = "there is no serial port " + shown;
        if (ports.empty()) return none + ", and no serial port is present: check that the board is plugged in";
        return none + "; the serial ports present are " + Joined(ports) + ": choose one of them";
    }
    // Windows opens a serial port for one program only: a port in use is refused this way.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return shown + " is in use by another program: close it, or choose another port";
    default: return shown + ": " + platform::SystemErrorText(error);
    }
}

std::string NotASerialPort(const std::string& name) {
    return ShownName(name) + " is not a serial port; choose the board's serial device";
}

}  // namespace

bool LacksModemLines(std::uint32_t windowsError) {
    return windowsError == ERROR_INVALID_PARAMETER || windowsError == ERROR_NOT_SUPPORTED ||
           windowsError == ERROR_INVALID_FUNCTION;
}

struct CComPort::State : ComPortCommon {
    HANDLE handle = INVALID_HANDLE_VALUE;

    std::uint32_t Fail(std::uint32_t status, DWORD error) {
        lastOsError = platform::SystemErrorText(error);
        return status;
    }

    std::string PortName() const {
        return "COM" + std::to_string(static_cast<std::uint64_t>(settings.port) + 1);
    }

    std::string PathToOpen() const {
        if (!devicePath.empty()) return devicePath;
        return resolver ? resolver(PortName()) : DefaultPortPath(PortName());
    }

    std::uint32_t ChangeLine(DWORD function, bool up, std::uint32_t failure, bool& recorded) {
        if (!::EscapeCommFunction(handle, function) && !LacksModemLines(::GetLastError()))
            return Fail(failure, ::GetLastError());
        recorded = up;
        return PORT_OK;
    }

    std::uint32_t Purge(DWORD what) {
        if (!::PurgeComm(handle, what)) return Fail(PORT_PURGE_FAILED, ::GetLastError());
        return PORT_OK;
    }

    // What ended a transfer besides its bytes all moving or its time running out.
    static constexpr DWORD kStopRequest = 0xFFFFFFFF;

    // Moves count bytes with step(bytes moved so far, bytes moved now), each call of which
    // waits at most one slice (the COMMTIMEOUTS set at open), until all have moved or the
    // time-out passes: count x 1000 ms in all, and for reads also 1000 ms after the last byte.
    // Returns 0 (moved tells how far it got), the error that broke it, or kStopRequest.
    template <typename Step>
    DWORD Pump(bool reading, std::uint32_t count, std::uint32_t& moved, Step step) {
        const Clock::time_point total = Clock::now() + kPerByte * count;
        Clock::time_point deadline = total;
        moved = 0;
        while (moved < count) {
            if (StopRequested()) return kStopRequest;
            if (NextWait(deadline) < 0) return 0;
            DWORD n = 0;
            if (!step(moved, n)) return ::GetLastError();
            moved += n;
            if (n > 0 && reading) deadline = std::min(total, Clock::now() + kAfterLastByte);
        }
        return 0;
    }

    std::uint32_t Outcome(DWORD error, std::uint32_t moved, std::uint32_t count, std::uint32_t failed,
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
    const std::string name = s.PathToOpen();
    // No sharing: a serial port belongs to one program at a time.
    const HANDLE handle = ::CreateFileW(DeviceFileName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        s.lastOsError = ExplainOpenFailure(name, ::GetLastError());
        return PORT_CREATE_FAILED;
    }
    s.handle = handle;
    s.open = true;

    const auto failed = [this, &s](std::uint32_t status, DWORD error) {
        s.Fail(status, error);
        const std::string reason = s.lastOsError;
        Close();
        s.lastOsError = reason;
        return status;
    };

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetFileType(handle) != FILE_TYPE_CHAR || !::GetCommState(handle, &dcb)) {
        failed(PORT_GET_STATE_FAILED, ::GetLastError());
        s.lastOsError = NotASerialPort(name);
        return PORT_GET_STATE_FAILED;
    }
    const PortSettings& wanted = s.settings;
    if (std::find(std::begin(kBaudRates), std::end(kBaudRates), wanted.baud) == std::end(kBaudRates) ||
        wanted.dataBits < 5 || wanted.dataBits > 8)
        return failed(PORT_SET_STATE_FAILED, ERROR_INVALID_PARAMETER);
    // Raw 8-bit data, no XON/XOFF, no hardware handshake; DTR up while open, RTS down unless
    // it is used for handshaking. The parity and stop-bit numbers are Windows' own.
    dcb.BaudRate = wanted.baud;
    dcb.ByteSize = static_cast<BYTE>(wanted.dataBits);
    dcb.Parity = static_cast<BYTE>(wanted.parity);
    dcb.StopBits = static_cast<BYTE>(wanted.stopBits);
    dcb.fBinary = TRUE;
    dcb.fParity = wanted.parity != 0 ? TRUE : FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = s.rtsHandshake ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
    if (!::SetCommState(handle, &dcb)) return failed(PORT_SET_STATE_FAILED, ::GetLastError());
    s.dtr = true;
    s.rts = s.rtsHandshake;

    // A read returns what has come as soon as anything has, or nothing after one slice; a
    // write gives up its part after a slice. The transfers count the real time-outs themselves,
    // so a stop request is seen within a slice.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(kSlice.count());
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(kSlice.count());
    if (!::SetCommTimeouts(handle, &timeouts)) return failed(PORT_SET_TIMEOUTS_FAILED, ::GetLastError());
    return PORT_OK;
}

std::uint32_t CComPort::Close() {
    State& s = *state_;
    if (!s.open) {
        s.lastOsError = kNotOpen;
        return PORT_NOT_OPEN;
    }
    ::PurgeComm(s.handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    ::CloseHandle(s.handle);
    s.handle = INVALID_HANDLE_VALUE;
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
    if (buffer == nullptr) return s.Fail(PORT_READ_FAILED, ERROR_INVALID_PARAMETER);

    std::uint32_t got = 0;
    const DWORD error = s.Pump(true, count, got, [&](std::uint32_t done, DWORD& n) {
        return ::ReadFile(s.handle, buffer + done, count - done, &n, nullptr) != 0;
    });
    s.lastReadCount = got;
    return s.Outcome(error, got, count, PORT_READ_FAILED, PORT_NOTHING_READ, PORT_PARTLY_READ);
}

std::uint32_t CComPort::Write(const std::uint8_t* buffer, std::uint32_t count) {
    State& s = *state_;
    s.lastWriteCount = 0;
    if (const std::uint32_t status = OpenIfClosed(); status != PORT_OK) return status;
    if (count == 0) return PORT_OK;
    if (buffer == nullptr) return s.Fail(PORT_WRITE_FAILED, ERROR_INVALID_PARAMETER);

    std::uint32_t done = 0;
    const DWORD error = s.Pump(false, count, done, [&](std::uint32_t sent, DWORD& n) {
        return ::WriteFile(s.handle, buffer + sent, count - sent, &n, nullptr) != 0;
    });
    s.lastWriteCount = done;
    return s.Outcome(error, done, count, PORT_WRITE_FAILED, PORT_NOTHING_WRITTEN, PORT_PARTLY_WRITTEN);
}

std::uint32_t CComPort::PurgeQueue(Queue queue) {
    return state_->Purge(queue == Queue::Input ? PURGE_RXCLEAR : PURGE_TXCLEAR);
}

std::uint32_t CComPort::SetLine(Line line, bool up, std::uint32_t failure) {
    return line == Line::Rts ? state_->ChangeLine(up ? SETRTS : CLRRTS, up, failure, state_->rts)
                             : state_->ChangeLine(up ? SETDTR : CLRDTR, up, failure, state_->dtr);
}

// Windows has no descriptor to give: 0 while open, as a sign of it, -1 when closed.
int CComPort::NativeHandle() const { return state_->open ? 0 : -1; }

}  // namespace korvane
