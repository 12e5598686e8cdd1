#pragma once

#include "link/BoardPort.h"
#include "link/ComPort.h"

#include <atomic>
#include <memory>
#include <string>

namespace korvane {

// Which port a run opens: the name chosen by the user and how names become device paths.
struct PortTarget {
    std::string portName;  // "COM3", an absolute device path, or a network port name
    PortResolver resolver = DefaultPortPath;
};

// Opens the port a run talks to the board through, of the kind its name says: a network port
// for rfc2217://, tcp:// and socket:// names, else the local serial port, at 19200 baud, 8 data
// bits, no parity, one stop bit. Never null; IsOpen tells whether it opened, LastOsError why not.
std::unique_ptr<LinkPort> OpenRunPort(const PortTarget& target, const std::atomic<bool>* stop);

}  // namespace korvane
