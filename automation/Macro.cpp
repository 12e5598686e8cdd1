#include "automation/Macro.h"

#include "catalogue/TextCompare.h"

#include <array>
#include <functional>

namespace korvane {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

struct Keyword {
    std::string_view word;
    void (MacroTarget::*run)();
};

constexpr std::array kKeywords = {
    Keyword{"Erase", &MacroTarget::MacroErase},
    Keyword{"BlankCheck", &MacroTarget::MacroBlankCheck},
    Keyword{"Write", &MacroTarget::MacroWrite},
    Keyword{"Verify", &MacroTarget::MacroVerify},
};

const Keyword* FindKeyword(std::string_view line) {
    for (const Keyword& keyword : kKeywords)
        if (EqualsIgnoringCase(line, keyword.word)) return &keyword;
    return nullptr;
}

}  // namespace

std::vector<std::string> MacroLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t position = 0;
    while (true) {
        const std::size_t cr = text.find('\r', position);
        lines.emplace_back(Trim(text.substr(position, cr == std::string_view::npos ? std::string_view::npos : cr - position)));
        if (cr == std::string_view::npos) return lines;
        position = cr + 1;
    }
}

bool CheckMacro(std::string_view text, Prompter& prompter) {
    for (const std::string& line : MacroLines(text)) {
        if (line.empty() || FindKeyword(line)) continue;
        prompter.ShowMessage(FormatText("Unknown keyword:%s", line.c_str()), MessageIcon::None);
        return false;
    }
    return true;
}

void RunMacro(std::string_view text, MacroTarget& target) {
    for (const std::string& line : MacroLines(text))
        if (const Keyword* keyword = FindKeyword(line)) (target.*keyword->run)();
}

}  // namespace korvane
