#pragma once

#include <cstdint>

namespace korvane {

// Whether a Windows error of a modem-line call (EscapeCommFunction) says that the device has
// no such lines, as a pseudo-terminal behind Wine: the call then succeeds and only records the
// state, as on Linux. Every other error is a failure of the port, ERROR_GEN_FAILURE among them:
// it is what an unplugged USB adapter answers.
bool LacksModemLines(std::uint32_t windowsError);

}  // namespace korvane
