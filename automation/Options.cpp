/*
 * Looks up a port name in the hand-set "Ports" map, else falls back to DefaultPortPath.
 */
#include "automation/Options.h"

#include "link/ComPort.h"

namespace korvane {

std::string COptions::ResolvePort(const std::string& portName) const {
    const auto mapped = portPaths.find(portName);
    return mapped != portPaths.end() ? mapped->second : DefaultPortPath(portName);
}

}  // namespace korvane
