#include "automation/CommandLine.h"

#include <cstdio>
#include <string>

namespace {

// The command line was understood but names a start this build cannot do yet. Not 1..4 (the
// command-line errors) nor one of the silent run's codes: 70 is EX_SOFTWARE from sysexits.h.
constexpr int kExitNotAvailable = 70;

const char* FormName(const korvane::CCommandLine& line) {
    if (line.IsSilentMode()) {
        return "silent run";
    }
    if (line.IsUpgradeMode()) {
        return "REFLASH start";
    }
    if (line.IsChecksumMode()) {
        return "FWDIGEST start";
    }
    return "interactive start";
}

}  // namespace

int main(int argc, char** argv) {
    korvane::CCommandLine line;
    const int status = line.Parse(korvane::JoinCommandLine(argc, argv));
    if (status != korvane::CmdLineOk) {
        const std::string text(korvane::DescribeCommandLineStatus(status));
        std::fprintf(stderr, "korvane: %s\n", text.c_str());
        return status;
    }
    std::fprintf(stderr, "korvane: the %s is not available in this build yet\n", FormName(line));
    return kExitNotAvailable;
}
