// The macro parser: the input is a macro text.

#include "automation/Macro.h"
#include "catalogue/TextCompare.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/FakePrompter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace korvane;

class CountingTarget final : public MacroTarget {
public:
    void MacroErase() override { ++runs; }
    void MacroBlankCheck() override { ++runs; }
    void MacroWrite() override { ++runs; }
    void MacroVerify() override { ++runs; }
    std::size_t runs = 0;
};

bool IsKeyword(std::string_view line) {
    constexpr std::array<std::string_view, 4> kKeywords = {"Erase", "BlankCheck", "Write", "Verify"};
    for (std::string_view keyword : kKeywords)
        if (EqualsIgnoringCase(line, keyword)) return true;
    return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = MacroLines(text);

    // One line per line end (CR LF, CR or LF), each trimmed, with no CR or LF left in it.
    std::size_t lineEnds = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        lineEnds += text[i] == '\n' ? (i == 0 || text[i - 1] != '\r') : text[i] == '\r';
    FUZZ_CHECK(lines.size() == lineEnds + 1);
    std::size_t keywords = 0;
    const std::string* firstUnknown = nullptr;
    std::size_t firstUnknownNumber = 0;
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(line.empty() || (!IsBlank(line.front()) && !IsBlank(line.back())));
        if (IsKeyword(line)) ++keywords;
        else if (!line.empty() && !firstUnknown) {
            firstUnknown = &line;
            firstUnknownNumber = static_cast<std::size_t>(&line - lines.data()) + 1;
        }
    }

    // The check passes exactly when every line is empty or a keyword, and names the first other.
    FakePrompter prompter;
    const bool passed = CheckMacro(text, prompter);
    FUZZ_CHECK(passed == (firstUnknown == nullptr));
    if (passed) {
        FUZZ_CHECK(prompter.messages.empty());
    } else {
        FUZZ_CHECK(prompter.messages.size() == 1);
        // The whole line is shown, each control byte (a NUL among them) written as \xNN.
        std::string shown;
        for (const char c : *firstUnknown) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte != 0x7F) {
                shown += c;
                continue;
            }
            shown += "\\x";
            shown += "0123456789ABCDEF"[byte >> 4];
            shown += "0123456789ABCDEF"[byte & 0xF];
        }
        FUZZ_CHECK(prompter.messages[0].first ==
                   "Unknown keyword:" + shown + " (line " + std::to_string(firstUnknownNumber) + ")");
    }

    // A run does each keyword line once, and nothing else.
    CountingTarget target;
    RunMacro(text, target);
    FUZZ_CHECK(target.runs == keywords);
    return 0;
}
