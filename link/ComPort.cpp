/*
 * Holds the port calls that need no system code. Configure parses a settings string into
 * SetSettings, which stores the settings and opens a closed port. The purge and modem-line calls
 * each open a closed port through OpenIfClosed, then pass the system step to PurgeQueue or
 * SetLine, all sharing the ComPortCommon state.
 */
#include "link/ComPort.h"

#include "link/ComPortState.h"
#include "link/ComPortText.h"

#include <utility>

// The calls that are the same on every system; ComPortPosix.cpp and ComPortWindows.cpp hold the
// rest.

namespace korvane {

std::uint32_t CComPort::Configure(std::string_view settings) {
    ComPortCommon& s = Common();
    // Seeded with the current settings and path; neither is written back unless parsing returns
    // PORT_OK, so a bad string leaves the port as it was.
    ParsedPortSettings parsed{s.settings, s.devicePath};
    if (const std::uint32_t status = ParsePortSettings(settings, parsed); status != PORT_OK) return status;
    s.devicePath = std::move(parsed.devicePath);
    SetSettings(parsed.settings);  // the caller asks IsOpen
    return PORT_OK;
}

std::uint32_t CComPort::SetSettings(const PortSettings& settings) {
    ComPortCommon& s = Common();
    s.settings = settings;
    // Out-of-range values fall back to 0, e.g. parity 7 becomes none and stopBits 5 becomes one.
    if (s.settings.parity > 4) s.settings.parity = 0;
    if (s.settings.stopBits > 2) s.settings.stopBits = 0;
    // On an open port the new settings are only stored; they take effect at the next Open.
    if (s.open) return PORT_OK;
    return Open();
}

bool CComPort::IsOpen() const { return Common().open; }

std::uint32_t CComPort::LastReadCount() const { return Common().lastReadCount; }
std::uint32_t CComPort::LastWriteCount() const { return Common().lastWriteCount; }
const std::string& CComPort::LastOsError() const { return Common().lastOsError; }

void CComPort::SetStopRequest(const std::atomic<bool>* stop) { Common().stop = stop; }

const PortSettings& CComPort::Settings() const { return Common().settings; }

// Goes through Write, so it too opens a closed port and waits up to 1000 ms for its byte.
std::uint32_t CComPort::WriteByte(std::uint8_t byte) { return Write(&byte, 1); }

std::uint32_t CComPort::PurgeInput() {
    // Any failure to open becomes 1059, while LastOsError keeps the reason Open recorded.
    if (const std::uint32_t status = OpenIfClosed(); status != PORT_OK) return status;
    return PurgeQueue(Queue::Input);
}

std::uint32_t CComPort::PurgeOutput() {
    if (const std::uint32_t status = OpenIfClosed(); status != PORT_OK) return status;
    return PurgeQueue(Queue::Output);
}

std::uint32_t CComPort::SetRTS() {
    if (const std::uint32_t status = OpenIfClosed(); status != PORT_OK) return status;
    // The failure code is what SetLine returns if the system refuses this line change.
    return SetLine(Line::Rts, true, PORT_SET_RTS_FAILED);
}

std::uint32_t CComPort::ClearRTS() {
    if (const std::uint32_t status = OpenIfClosed(); status != PORT_OK) return status;
    return SetLine(Line::Rts, false, PORT_CLEAR_RTS_FAILED);
}

std::uint32_t CComPort::SetDTR() {
    if (const std::uint32_t status = OpenIfClosed(); status != PORT_OK) return status;
    return SetLine(Line::Dtr, true, PORT_SET_DTR_FAILED);
}

std::uint32_t CComPort::ClearDTR() {
    if (const std::uint32_t status = OpenIfClosed(); status != PORT_OK) return status;
    return SetLine(Line::Dtr, false, PORT_CLEAR_DTR_FAILED);
}

}  // namespace korvane
