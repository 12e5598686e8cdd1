#include "automation/Macro.h"

#include "catalogue/TextCompare.h"
#include "platform/FilePath.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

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

MacroFileStatus ReadMacroFile(const std::filesystem::path& path, std::string& text) {
    text.clear();
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return MacroFileStatus::CannotOpen;
    std::ifstream file(path, std::ios::binary);
    if (!file) return MacroFileStatus::CannotOpen;
    // Read in pieces and stop past the limit: the size on disk says nothing about a pipe or a
    // device such as /dev/zero.
    std::string content;
    char piece[4096];
    while (file.read(piece, sizeof piece) || file.gcount() > 0) {
        const auto got = static_cast<std::size_t>(file.gcount());
        if (content.size() + got > kMaxMacroFileSize) return MacroFileStatus::TooLarge;
        content.append(piece, got);
        if (!file) break;
    }
    if (file.bad()) return MacroFileStatus::ReadFailed;
    text = std::move(content);
    return MacroFileStatus::Ok;
}

std::string MacroFileMessage(MacroFileStatus status, const std::filesystem::path& path) {
    switch (status) {
    case MacroFileStatus::Ok: return {};
    case MacroFileStatus::CannotOpen: return FormatText("Cannot open the macro file %s.", platform::Utf8Of(path).c_str());
    case MacroFileStatus::TooLarge:
        return FormatText("The macro file %s is larger than 1 MiB and was not opened.", platform::Utf8Of(path).c_str());
    case MacroFileStatus::ReadFailed: return FormatText("Cannot read the macro file %s.", platform::Utf8Of(path).c_str());
    }
    return {};
}

std::vector<std::string> MacroLines(std::string_view text) {
    // CR LF, a lone CR and a lone LF each end a line: a file from any editor reads the same.
    std::vector<std::string> lines;
    std::size_t position = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", position);
        lines.emplace_back(Trim(text.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position)));
        if (end == std::string_view::npos) return lines;
        position = end + 1;
        if (text[end] == '\r' && position < text.size() && text[position] == '\n') ++position;
    }
}

bool CheckMacro(std::string_view text, Prompter& prompter) {
    const std::vector<std::string> lines = MacroLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || FindKeyword(line)) continue;
        prompter.ShowMessage(FormatText("Unknown keyword:%s", line.c_str()) + " (line " + std::to_string(i + 1) + ")",
                             MessageIcon::None);
        return false;
    }
    return true;
}

void RunMacro(std::string_view text, MacroTarget& target) {
    for (const std::string& line : MacroLines(text))
        if (const Keyword* keyword = FindKeyword(line)) (target.*keyword->run)();
}

}  // namespace korvane
