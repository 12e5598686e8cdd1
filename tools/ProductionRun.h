#pragma once

#include "tools/BoardCommands.h"

#include <string>
#include <vector>

namespace korvane::tools {

// How a write goes on to the next chip.
enum class Repeat {
    Once,        // one chip per port
    OnEnter,     // --repeat: the user presses Enter for the next chip
    BoardCheck,  // --repeat --repeat-check: each board is polled until it has gone and answers again
};

// Runs a board subcommand on every port at once, each with its own queue and worker: the log
// lines prefixed with their port when there are several, the serial numbers of --serial and
// --serial-file shared by all, the worst (highest) exit code of the ports, with --json one
// result per port. Repeated writes go on until Ctrl+C (or end of input), with the counters
// after each chip.
int RunOnPorts(const Console& console, const BoardRequest& request, const std::vector<std::string>& ports,
               Repeat repeat, const BoardSession& session, std::istream* input = nullptr);

}  // namespace korvane::tools
