#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Delivers a text one line at a time, without its line end.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual std::optional<std::string> NextLine() = 0;  // nothing at the end of the input
};

// Lines of a stream, ended by LF or CR LF, cut to the longest line the HEX reader takes.
// The rest of a longer line is skipped unread into memory (when the next line is asked for),
// so memory stays small whatever the input.
class StreamLineSource final : public LineSource {
public:
    static constexpr std::size_t kMaxLineLength = 1023;
    explicit StreamLineSource(std::istream& stream) : stream_(stream) {}
    std::optional<std::string> NextLine() override;

private:
    std::istream& stream_;
    bool skipRest_ = false;
};

// Receives text exactly as written: no line ends are added.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void Write(std::string_view text) = 0;
    // About how much text is coming, before any of it: a sink that keeps it can make room once.
    virtual void Reserve(std::size_t) {}
};

class StringLineSink final : public LineSink {
public:
    void Write(std::string_view text) override { text_.append(text); }
    void Reserve(std::size_t size) override { text_.reserve(text_.size() + size); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace korvane
