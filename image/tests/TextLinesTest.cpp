/*
 * Tests StreamLineSource, which hands out a stream's lines one at a time without their LF or CR LF
 * ends, cutting each line to kMaxLineLength and skipping the rest. A table checks line ends and
 * the length limit, and a counting stream buffer shows that an overlong line is never buffered
 * whole.
 */
#include "image/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>

namespace korvane {
namespace {

constexpr std::size_t kMax = StreamLineSource::kMaxLineLength;

// Drains a source until NextLine returns an empty optional.
std::vector<std::string> AllLines(const std::string& text) {
    std::istringstream stream(text);
    StreamLineSource source(stream);
    std::vector<std::string> lines;
    while (auto line = source.NextLine()) lines.push_back(*line);
    return lines;
}

TEST(StreamLineSource, DeliversLinesWithoutTheirEndsCutToTheLongestLine) {
    const std::string longLine(kMax + 500, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A line of exactly kMax characters is kept whole, one of kMax + 1 loses its last character,
    // and text without a final line end is still delivered.
    const std::vector<Case> cases = {
        {"a\nb\r\n\nc", {"a", "b", "", "c"}},
        {"", {}},
        {"\r\n", {""}},
        {"a\rb\n", {"a\rb"}},  // a CR inside a line stays
        {longLine + "\r\nnext\n", {std::string(kMax, 'x'), "next"}},
        {std::string(kMax, 'y') + "\r\n", {std::string(kMax, 'y')}},
        {std::string(kMax + 1, 'z') + "\r\n", {std::string(kMax, 'z')}},
        {longLine, {std::string(kMax, 'x')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(AllLines(c.text), c.lines);
    }
}

// A long text without a line end, then one short line; counts what is taken from it.
class EndlessLine final : public std::streambuf {
public:
    explicit EndlessLine(std::size_t length) : left_(length), chunk_(4096, 'A') {}
    std::size_t taken = 0;

protected:
    // Each refill hands out the next chunk of up to 4096 'A's, then the tail once, then end of
    // file; taken grows by each refill's size.
    int_type underflow() override {
        if (left_ == 0) {
            if (tailDone_) return traits_type::eof();
            tailDone_ = true;
            tail_ = "\n:00000001FF\n";
            setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
        } else {
            const std::size_t n = std::min(left_, chunk_.size());
            left_ -= n;
            setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
        }
        taken += static_cast<std::size_t>(egptr() - eback());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::size_t left_;
    std::string chunk_;
    std::string tail_;
    bool tailDone_ = false;
};

TEST(StreamLineSource, EndlessLineIsNotReadIntoMemory) {
    EndlessLine buffer(std::size_t{64} << 20);
    std::istream stream(&buffer);
    StreamLineSource source(stream);

    // The first line is delivered as soon as its kept characters are there.
    EXPECT_EQ(source.NextLine(), std::string(kMax, 'A'));
    // The kept kMax characters come from no more than two chunks of the 64 MiB.
    EXPECT_LE(buffer.taken, 2 * 4096U);
    // Asking for the next line passes over the rest.
    EXPECT_EQ(source.NextLine(), ":00000001FF");
    EXPECT_EQ(source.NextLine(), std::nullopt);
}

}  // namespace
}  // namespace korvane
