// The command-line parser: the input is a command-line tail, and also a list of arguments
// (split at NUL bytes) joined as the shell's arguments are.

#include "automation/CommandLine.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace korvane;

struct Parsed {
    int status;
    CommandLineMode mode;
    int operation, port;
    std::string chip, file;
    bool operator==(const Parsed&) const = default;
};

Parsed Parse(CCommandLine& line, std::string_view text) {
    Parsed parsed{line.Parse(text), CommandLineMode::None, 0, 0, {}, {}};
    parsed.mode = line.GetMode();
    parsed.operation = line.GetOperation();
    parsed.port = line.GetPort();
    line.GetChipName(parsed.chip);
    line.GetFileName(parsed.file);
    return parsed;
}

void CheckOne(std::string_view text) {
    CCommandLine line;
    const Parsed first = Parse(line, text);
    FUZZ_CHECK(first.status >= CmdLineOk && first.status <= CmdLineUnknownKey);
    FUZZ_CHECK(first.status == CmdLineOk || !DescribeCommandLineStatus(first.status).empty());
    if (first.status == CmdLineOk && first.mode == CommandLineMode::Silent) {
        FUZZ_CHECK(first.operation >= 1 && first.operation <= 3);
        FUZZ_CHECK(first.port >= 0 && first.port <= kMaxPort);
    }

    // Every parse starts from a cleared object: the same text gives the same result after another.
    CCommandLine reused;
    Parse(reused, "SILENT cmd=W port=3 chip=\"PIC16F84\" file=\"a.hex\"");
    FUZZ_CHECK(Parse(reused, text) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckOne(text);

    std::vector<std::string> arguments = {"korvane"};
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t end = std::min(text.find('\0', begin), text.size());
        arguments.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    CheckOne(JoinCommandLine(static_cast<int>(argv.size()), argv.data()));
    return 0;
}
