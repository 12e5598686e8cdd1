/*
 * Formats message log lines as text, either with a local timestamp for the per-chip record file or
 * without one for saving the whole log. Append reopens the file in append mode for every line.
 */
#include "operations/MessageRecord.h"

#include <array>
#include <fstream>

namespace korvane {
namespace {

// Padded to one width, so the texts line up in a record.
const char* LevelName(int level) {
    // Each name is seven characters wide; a level outside Plain to Mode gets seven blanks instead.
    static constexpr std::array<const char*, MsgMode + 1> kNames = {"PLAIN  ", "INFO   ", "SUCCESS",
                                                                    "ERROR  ", "FAILURE", "MODE   "};
    return level >= MsgPlain && level <= MsgMode ? kNames[static_cast<std::size_t>(level)] : "       ";
}

std::string Plain(const LogLine& line) { return std::string(LevelName(line.level)) + "  " + line.text; }

}  // namespace

std::string RecordLine(const LogLine& line, std::time_t when) {
    std::tm local{};
    // localtime_r is the POSIX reentrant form, so no shared static tm is used.
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(stamp) + "  " + Plain(line);
}

std::string MessagesText(const std::deque<LogLine>& lines) {
    std::string text;
    for (const LogLine& line : lines) text += Plain(line) + '\n';
    return text;
}

bool MessageRecord::Append(const LogLine& line, std::time_t when) const {
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    out << RecordLine(line, when) << '\n';
    out.flush();
    // The stream state after the flush shows whether the open or the write failed.
    return static_cast<bool>(out);
}

}  // namespace korvane
