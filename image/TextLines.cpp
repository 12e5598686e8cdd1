#include "image/TextLines.h"

namespace korvane {

std::optional<std::string> StreamLineSource::NextLine() {
    std::string line;
    if (!std::getline(stream_, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    return line;
}

}  // namespace korvane
