#pragma once

#include "image/Prompter.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What a macro line does; the main window's operations carry it out without dialogs.
class MacroTarget {
public:
    virtual ~MacroTarget() = default;
    virtual void MacroErase() = 0;
    virtual void MacroBlankCheck() = 0;
    virtual void MacroWrite() = 0;
    virtual void MacroVerify() = 0;
};

// The macro used when no default macro file can be opened.
inline constexpr const char* kDefaultMacroText = "erase\r\nblankcheck\r\nwrite\r\nverify";

// A macro is a few short lines; a file longer than this is refused before it is read whole.
inline constexpr std::size_t kMaxMacroFileSize = std::size_t{1} << 20;

// CannotOpen: there is no such file; NotAFile: a FIFO, a device or a folder, refused unread.
enum class MacroFileStatus { Ok, CannotOpen, NotAFile, TooLarge, ReadFailed };

// Reads a macro file whole, as its bytes, never waiting in its open; on any failure the text
// is left empty.
MacroFileStatus ReadMacroFile(const std::filesystem::path& path, std::string& text);

// What to tell the user about a failed read, naming the file.
std::string MacroFileMessage(MacroFileStatus status, const std::filesystem::path& path);

// The lines of a macro, split at CR LF, CR or LF, white space trimmed from both ends; line n
// of the file is element n-1. A byte-order mark at the start is no part of the first line.
std::vector<std::string> MacroLines(std::string_view text);

// Every line is empty or a keyword (any case); the first other line is shown as
// "Unknown keyword:%s (line %zu)", its control bytes written \xNN, and fails the check.
bool CheckMacro(std::string_view text, Prompter& prompter);

// Runs each keyword line in order; other lines are skipped.
void RunMacro(std::string_view text, MacroTarget& target);

}  // namespace korvane
