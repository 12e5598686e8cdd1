#pragma once

#include "operations/LogLine.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string_view>

namespace korvane {

// The message log: lines with levels, the oldest dropped beyond 200. The window that shows it
// listens for changes.
class CMessageLog {
public:
    static constexpr std::size_t kMaxLines = 200;
    static constexpr std::size_t kMaxText = 255;

    // Levels 0 to 5 add a line (cut to 255 characters); MsgClear empties the log; any other
    // level adds nothing.
    void AddMessage(std::string_view text, int level);
    void Add(const LogLine& line) { AddMessage(line.text, line.level); }

    const std::deque<LogLine>& Lines() const { return lines_; }

    // Called after every change, with the line just added; with nothing when no line was added
    // (a clear, or a level that adds none), so the window shows Lines() again.
    void SetListener(std::function<void(const LogLine* added)> listener) { listener_ = std::move(listener); }
    // Called with every line added, besides the window's listener: the record kept in a file.
    void SetRecorder(std::function<void(const LogLine& added)> recorder) { recorder_ = std::move(recorder); }

private:
    std::deque<LogLine> lines_;
    std::function<void(const LogLine*)> listener_;
    std::function<void(const LogLine&)> recorder_;
};

}  // namespace korvane
