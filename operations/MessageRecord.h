#pragma once

#include "operations/LogLine.h"

#include <ctime>
#include <deque>
#include <filesystem>
#include <string>

namespace korvane {

// One log line as a record keeps it: "2026-12-13 03:55:02 ERROR    3 cells ..." (local time).
std::string RecordLine(const LogLine& line, std::time_t when);

// The log as "Save messages..." writes it: "ERROR    text", one line each.
std::string MessagesText(const std::deque<LogLine>& lines);

// Appends the message log's lines to a file, so a production bench keeps a record of every
// chip. The file is opened for each line, so a record survives a crash and may be rotated
// while the program runs.
class MessageRecord {
public:
    explicit MessageRecord(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& Path() const { return path_; }
    // False when the line could not be written.
    bool Append(const LogLine& line, std::time_t when) const;

private:
    std::filesystem::path path_;
};

}  // namespace korvane
