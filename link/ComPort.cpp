#include "link/ComPort.h"

// The calls that are the same on every system; ComPortPosix.cpp and ComPortWindows.cpp hold the
// rest.

namespace korvane {

std::uint32_t CComPort::WriteByte(std::uint8_t byte) { return Write(&byte, 1); }

std::uint32_t CComPort::PurgeInput() {
    if (const std::uint32_t status = OpenIfClosed(); status != PORT_OK) return status;
    return PurgeQueue(Queue::Input);
}

std::uint32_t CComPort::PurgeOutput() {
    if (const std::uint32_t status = OpenIfClosed(); status != PORT_OK) return status;
    return PurgeQueue(Queue::Output);
}

std::uint32_t CComPort::SetRTS() {
    if (const std::uint32_t status = OpenIfClosed(); status != PORT_OK) return status;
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
