/*
 * Tests that ParseIniSettings and ReadIniSettings read INI text into keys of the form
 * "Section/key". The cases cover quoting, escapes, percent-encoded names, lists and typed "@"
 * values. Each IniValue row parses one text and looks up one key; the other tests check whole
 * sections and reading from a real file.
 */
#include "platform/Settings.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace korvane::platform {
namespace {

// One table row holds the INI text, the key to look up and the expected value, where nullopt means
// the key must not be found.
struct IniCase {
    // The row's name also becomes the test's name through the lambda at the end of the
    // instantiation, so it must be unique and usable as a test name.
    const char* name;
    const char* text;
    const char* key;
    std::optional<std::string> value;
};

// Lets Google Test print a failing row by its name instead of by its raw bytes.
void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

// This fixture adds nothing to TestWithParam; its rows come from the INSTANTIATE_TEST_SUITE_P
// table below.
class IniValue : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniValue, ReadsAsTheWindowDoes) {
    const IniCase& c = GetParam();
    // The text is streamed on failure, since the row name alone does not show its escapes.
    EXPECT_EQ(ParseIniSettings(c.text).Value(c.key), c.value) << c.text;
}

// What QSettings writes, and what people write by hand into the same file.
INSTANTIATE_TEST_SUITE_P(
    Values, IniValue,
    ::testing::Values(
        IniCase{"Plain", "[Ports]\nCOM3=/dev/ttyUSB0\n", "Ports/COM3", "/dev/ttyUSB0"},
        IniCase{"SpacesAroundEquals", "[Ports]\n  COM3 \t=   /dev/ttyUSB0  \n", "Ports/COM3", "/dev/ttyUSB0"},
        IniCase{"CrLfAndBom", "\xEF\xBB\xBF[Ports]\r\nCOM3=/dev/ttyUSB0\r\nCOM4=x\r\n", "Ports/COM3", "/dev/ttyUSB0"},
        IniCase{"QuotedKeepsSpaces", "[S]\nv=\" a b \"\n", "S/v", " a b "},
        IniCase{"QuotedComma", "[S]\nv=\"a, b\"\n", "S/v", "a, b"},
        IniCase{"QuotedSemicolonAndEquals", "[S]\nv=\"x;y=z\"\n", "S/v", "x;y=z"},
        IniCase{"UnquotedCommaIsAList", "[S]\nv=a , b,c\n", "S/v", "a,b,c"},
        IniCase{"CommentAfterValue", "[S]\nv=abc ; note\n", "S/v", "abc"},
        IniCase{"CommentLine", "; v=old\n[S]\n;v=older\nv=new\n", "S/v", "new"},
        IniCase{"BackslashEscapes", "[S]\nv=C:\\\\dir\\\\a\\\"b\\\"\n", "S/v", "C:\\dir\\a\"b\""},
        IniCase{"ControlEscapes", "[S]\nv=a\\tb\\nc\n", "S/v", "a\tb\nc"},
        IniCase{"HexAndOctalEscapes", "[S]\nv=\\x41\\102C\\xe9\n", "S/v", "ABC\xC3\xA9"},
        IniCase{"EscapedSpaceIsKept", "[S]\nv=a\\x20\n", "S/v", "a "},
        IniCase{"UnknownEscapeDropped", "[S]\nv=a\\qb\n", "S/v", "ab"},
        IniCase{"LineContinuation", "[S]\nv=ab\\\ncd\n", "S/v", "abcd"},
        IniCase{"QuotedSpansLines", "[S]\nv=\"a\nb\"\nw=1\n", "S/v", "a\nb"},
        IniCase{"RawUtf8", "[S]\nv=Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\n", "S/v", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        IniCase{"EmptyValue", "[S]\nv=\n", "S/v", ""},
        IniCase{"PercentKey", "[Ports]\nmy%20port%3D1=x\n", "Ports/my port=1", "x"},
        IniCase{"LatinOneKey", "[S]\n%E9t%E9=x\n", "S/\xC3\xA9t\xC3\xA9", "x"},
        IniCase{"WideKey", "[S]\n%U4E2D%UD83D%UDE00=x\n", "S/\xE4\xB8\xAD\xF0\x9F\x98\x80", "x"},
        IniCase{"BadPercentStays", "[S]\n100%zz%=x\n", "S/100%zz%", "x"},
        IniCase{"EscapedSection", "[Recent%20File%20List]\nFile1=a\n", "Recent File List/File1", "a"},
        IniCase{"BackslashKeyIsAGroup", "[DefMacro]\na\\b=x\n", "DefMacro/a/b", "x"},
        IniCase{"GeneralIsTheTop", "[General]\nv=1\n", "v", "1"},
        IniCase{"KeysBeforeAnySection", "v=1\n[S]\nw=2\n", "v", "1"},
        IniCase{"EscapedGeneralIsASection", "[%General]\nv=1\n", "General/v", "1"},
        IniCase{"UnclosedSection", "[Ports\nCOM3=x\n", "Ports/COM3", "x"},
        IniCase{"SectionNamesHaveCase", "[ports]\nCOM3=x\n", "Ports/COM3", std::nullopt},
        IniCase{"KeyNamesHaveCase", "[Ports]\ncom3=x\n", "Ports/COM3", std::nullopt},
        IniCase{"LaterLineWins", "[S]\nv=1\nv=2\n", "S/v", "2"},
        IniCase{"RepeatedSectionMerges", "[S]\nv=1\n[T]\nw=2\n[S]\nv=3\n", "S/v", "3"},
        IniCase{"LineWithoutEqualsSkipped", "[S]\njunk\nv=1\n", "S/v", "1"},
        IniCase{"DoubledAt", "[S]\nv=@@home\n", "S/v", "@home"},
        IniCase{"AtWithoutType", "[S]\nv=@home\n", "S/v", "@home"},
        IniCase{"ByteArrayIsText", "[S]\nv=@ByteArray(COM3)\n", "S/v", "COM3"},
        IniCase{"ByteArrayUtf8", "[S]\nv=@ByteArray(\\xc3\\xa9)\n", "S/v", "\xC3\xA9"},
        IniCase{"VariantIgnored", "[S]\nv=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\aQString)\n", "S/v", std::nullopt},
        IniCase{"InvalidIgnored", "[S]\nv=@Invalid()\n", "S/v", std::nullopt},
        IniCase{"TypedHidesEarlierText", "[S]\nv=a\nv=@Invalid()\n", "S/v", std::nullopt},
        IniCase{"ListWithTypedItemIgnored", "[S]\nv=a, @Invalid()\n", "S/v", std::nullopt},
        IniCase{"EmptyKeyIgnored", "[S]\n=1\n", "S/", std::nullopt},
        IniCase{"Missing", "[S]\nv=1\n", "S/w", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// Section returns only the keys whose group is exactly the named one.
TEST(IniSection, HoldsOnlyTheKeysDirectlyInIt) {
    // "Ports%5Cold" decodes to a group below Ports, and "PortsExtra" only shares a prefix with it.
    // Neither may add keys to Section("Ports").
    const SettingsValues values = ParseIniSettings(
        "[Ports]\nCOM3=/dev/ttyUSB0\nnet=rfc2217://127.0.0.1:7000\n"
        "[Ports%5Cold]\nCOM1=/dev/ttyS9\n"
        "[PortsExtra]\nCOM2=/dev/ttyS8\n"
        "[Settings]\nCommPort=COM3\n");
    // The maps compare every key and value, so any extra key under Ports would fail the
    // comparison.
    const std::map<std::string, std::string> expected{{"COM3", "/dev/ttyUSB0"}, {"net", "rfc2217://127.0.0.1:7000"}};
    EXPECT_EQ(values.Section("Ports"), expected);
    // A section that does not appear in the text gives an empty map.
    EXPECT_TRUE(values.Section("Missing").empty());
}

// A file that does not exist reads as empty settings, not as a problem.
TEST(IniFile, MissingFileHoldsNothingAndIsNoProblem) {
    const testing::TempFolder folder;
    // The "Tovak" folder is never made under the temporary folder, so this path is missing.
    const SettingsValues values = ReadIniSettings(folder / "Tovak/Korvane.conf");
    EXPECT_TRUE(values.Section("Ports").empty());
    // An empty Problem means nothing went wrong; a missing file is not reported as one.
    EXPECT_EQ(values.Problem(), "");
    // The location is still the path that was given, even though nothing was read from it.
    EXPECT_EQ(values.Location(), (folder / "Tovak/Korvane.conf").string());
}

TEST(IniFile, ReadsAFile) {
    const testing::TempFolder folder;
    const auto file = folder.Write("Korvane.conf", "[Settings]\nCommPort=COM2\n");
    const SettingsValues values = ReadIniSettings(file);
    // Value takes the same "Section/key" form as the table rows.
    EXPECT_EQ(values.Value("Settings/CommPort"), "COM2");
    EXPECT_EQ(values.Problem(), "");
}

}  // namespace
}  // namespace korvane::platform
