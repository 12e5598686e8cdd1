#pragma once

#include <string>

namespace korvane {

// Levels of the message log: the icon of a line and how the log treats it.
enum MessageLevel : int {
    MsgPlain = 0,    // separators and plain information
    MsgInfo = 1,     // an action starts, or a positive detail
    MsgSuccess = 2,  // an operation completed
    MsgError = 3,    // an error detail or a count of bad cells
    MsgFailure = 4,  // an operation failed (the log beeps)
    MsgMode = 5,     // the mode changed
    MsgClear = 255,  // not a line: the log is emptied
};

struct LogLine {
    std::string text;
    int level = MsgPlain;

    bool operator==(const LogLine&) const = default;
};

}  // namespace korvane
