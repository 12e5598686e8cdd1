#include "image/TextLines.h"

#include <array>
#include <limits>

namespace korvane {

std::optional<std::string> StreamLineSource::NextLine() {
    // What the previous line held past its kept characters is passed over without storing it,
    // so an endless line costs no memory.
    if (skipRest_) {
        skipRest_ = false;
        stream_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }

    // One character more than a line keeps: the CR of a CR LF line end. The line end itself is
    // taken from the stream but not stored.
    constexpr std::size_t kKept = kMaxLineLength + 1;
    std::array<char, kKept + 1> buffer;
    stream_.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    auto length = static_cast<std::size_t>(stream_.gcount());
    if (stream_.fail()) {
        if (length == 0) return std::nullopt;  // the end of the input
        // The buffer filled before the line ended: the rest is skipped on the next call.
        stream_.clear(stream_.rdstate() & ~std::ios::failbit);
        skipRest_ = true;
    } else if (!stream_.eof()) {
        --length;  // the LF counted by gcount
    }
    std::string line(buffer.data(), length);
    if (!skipRest_ && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    return line;
}

}  // namespace korvane
