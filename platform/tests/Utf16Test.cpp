/*
 * Tests the UTF-8 and UTF-16 conversions: text with one- to four-byte sequences must round-trip,
 * the four-byte one becoming a surrogate pair, and malformed input in either direction must become
 * U+FFFD instead of being dropped or passed through.
 */
#include "platform/Utf16.h"

#include <gtest/gtest.h>

namespace korvane::platform {
namespace {

TEST(Utf16, RoundTripsEveryPlane) {
    const std::string text = "COM3 \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80";
    const std::u16string units = Utf8ToUtf16(text);
    EXPECT_EQ(units, u"COM3 \u00E9 \u4E2D \U0001F600");
    EXPECT_EQ(Utf16ToUtf8(units), text);
}

TEST(Utf16, MalformedBecomesReplacement) {
    // A stray continuation byte, a cut sequence, an overlong '/', an encoded surrogate.
    EXPECT_EQ(Utf8ToUtf16("a\x80" "b"), u"a\uFFFDb");
    // The cut sequence of two bytes gives two replacements, one per byte, not one for the whole
    // sequence.
    EXPECT_EQ(Utf8ToUtf16("a\xE4\xB8"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD83D') + u"x"), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace korvane::platform
