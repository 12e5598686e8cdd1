#include "automation/Macro.h"

#include "catalogue/TextCompare.h"
#include "platform/FilePath.h"
#include "platform/SmallFile.h"

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <system_error>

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

// A line as the user can read it: control bytes, a NUL among them, would hide in a message or
// end it, so each is written \xNN.
std::string Shown(std::string_view line) {
    std::string shown;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
    return shown;
}

const Keyword* FindKeyword(std::string_view line) {
    for (const Keyword& keyword : kKeywords)
        if (EqualsIgnoringCase(line, keyword.word)) return &keyword;
    return nullptr;
}

}  // namespace

MacroFileStatus ReadMacroFile(const std::filesystem::path& path, std::string& text) {
    text.clear();
    std::string content, ignored;
    // Opened without waiting: a FIFO or a device is refused unread, and a file is read no
    // further than the limit.
    switch (platform::ReadSmallFile(platform::Utf8Of(path), kMaxMacroFileSize, content, ignored)) {
    case platform::SmallFileStatus::Ok: break;
    case platform::SmallFileStatus::Missing: return MacroFileStatus::CannotOpen;
    case platform::SmallFileStatus::Failed: return MacroFileStatus::ReadFailed;
    case platform::SmallFileStatus::NotRegular: return MacroFileStatus::NotAFile;
    case platform::SmallFileStatus::TooLarge: return MacroFileStatus::TooLarge;
    }
    text = std::move(content);
    return MacroFileStatus::Ok;
}

std::string MacroFileMessage(MacroFileStatus status, const std::filesystem::path& path) {
    const std::string name = platform::Utf8Of(path);
    switch (status) {
    case MacroFileStatus::Ok: return {};
    case MacroFileStatus::CannotOpen: return FormatText("Cannot open the macro file %s.", name.c_str());
    case MacroFileStatus::NotAFile: {
        std::error_code ignored;
        const std::string kind = platform::FileKindName(std::filesystem::status(path, ignored).type());
        return FormatText("The macro file %s is %s, not a regular file, and was not opened.", name.c_str(),
                          kind.c_str());
    }
    case MacroFileStatus::TooLarge:
        return FormatText("The macro file %s is larger than 1 MiB and was not opened.", name.c_str());
    case MacroFileStatus::ReadFailed: return FormatText("Cannot read the macro file %s.", name.c_str());
    }
    return {};
}

std::vector<std::string> MacroLines(std::string_view text) {
    // CR LF, a lone CR and a lone LF each end a line: a file from any editor reads the same, and
    // so does one that an editor on Windows began with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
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
        const std::string unknown = FormatText("Unknown keyword:%s", Shown(line).c_str());
        prompter.ShowMessage(unknown + " (line " + std::to_string(i + 1) + ")", MessageIcon::None);
        return false;
    }
    return true;
}

void RunMacro(std::string_view text, MacroTarget& target) {
    for (const std::string& line : MacroLines(text))
        if (const Keyword* keyword = FindKeyword(line)) (target.*keyword->run)();
}

}  // namespace korvane
