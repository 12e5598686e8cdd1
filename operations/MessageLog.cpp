#include "operations/MessageLog.h"

namespace korvane {

void CMessageLog::AddMessage(std::string_view text, int level) {
    // The oldest line goes once the log holds more than its limit, before the new one comes.
    if (lines_.size() > kMaxLines) lines_.pop_front();
    if (level == MsgClear) {
        lines_.clear();
        if (listener_) listener_(nullptr);
        return;
    }
    // A level that adds no line may still have dropped the oldest: the window follows that too.
    if (level < MsgPlain || level > MsgMode) {
        if (listener_) listener_(nullptr);
        return;
    }
    lines_.push_back({std::string(text.substr(0, kMaxText)), level});
    if (recorder_) recorder_(lines_.back());
    if (listener_) listener_(&lines_.back());
}

}  // namespace korvane
