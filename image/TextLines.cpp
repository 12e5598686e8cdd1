#include "image/TextLines.h"

namespace korvane {

std::optional<std::string> StreamLineSource::NextLine() {
    using Traits = std::istream::traits_type;
    std::streambuf* buffer = stream_.rdbuf();
    if (buffer == nullptr) return std::nullopt;
    const auto endOfLine = Traits::to_int_type('\n');

    // What the previous line held past its kept characters is passed over without storing it,
    // so an endless line costs no memory.
    if (skipRest_) {
        skipRest_ = false;
        for (auto c = buffer->sbumpc(); c != endOfLine; c = buffer->sbumpc())
            if (Traits::eq_int_type(c, Traits::eof())) return AtEnd();
    }

    // One character more than a line keeps: the CR of a CR LF line end.
    constexpr std::size_t kKept = kMaxLineLength + 1;
    std::string line;
    for (auto c = buffer->sbumpc();; c = buffer->sbumpc()) {
        if (Traits::eq_int_type(c, Traits::eof())) {
            if (line.empty()) return AtEnd();
            stream_.setstate(std::ios::eofbit);
            break;
        }
        if (c == endOfLine) break;
        if (line.size() == kKept) {
            skipRest_ = true;
            break;
        }
        line.push_back(Traits::to_char_type(c));
    }
    if (!skipRest_ && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    return line;
}

std::optional<std::string> StreamLineSource::AtEnd() {
    stream_.setstate(std::ios::eofbit | std::ios::failbit);
    return std::nullopt;
}

}  // namespace korvane
