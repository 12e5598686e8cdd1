/*
 * Tests CCommandLine::Parse against a table of lines, each row naming the status, mode, operation,
 * port, chip and file it must leave, and checks that Parse clears earlier state, that reading
 * stops at the end of the view it is given, and that every status has its message. Further tests
 * cover which lone options ask for usage or version, the text naming missing pairs, what the usage
 * text must hold, and how JoinCommandLine rebuilds a shell-split argument list so that Parse reads
 * it back whole.
 */
#include "automation/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {
namespace {

// One table row: what gives the test its name, line is Parse's input, status its expected return,
// and the rest are the field values expected afterwards (operation 0..3, port -1 when no port was
// read).
struct ParseCase {
    const char* what;
    std::string line;
    int status;
    CommandLineMode mode;
    int operation;
    int port;
    std::string chip;
    std::string file;
};

// The case's words only: the line itself would make every test name as long as the longest line.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

// Aliases for the two modes most rows expect.
constexpr auto kNone = CommandLineMode::None;
constexpr auto kSilent = CommandLineMode::Silent;

// Rows with status 1, 2 or 4 expect every field cleared (operation 0, port -1, empty chip and
// file) while the mode stays Silent; rows with status 3 keep what was read. Some edges shown here:
// an empty port value names port 0; a port value is trimmed but a cmd value is not; blanks after
// an opening quote go while those before the closing quote stay; a missing closing quote runs to
// the end; the byte after SILENT is always skipped, so SILENTcmd=W reads key "md".
const std::vector<ParseCase> kParseCases = {
    // Forms without pairs.
    {"empty line", "", 0, kNone, 0, -1, "", ""},
    {"only white space", " \t \r\n", 0, kNone, 0, -1, "", ""},
    {"upgrade word", "REFLASH", 0, CommandLineMode::Upgrade, 0, -1, "", ""},
    {"upgrade word, any case, padded", " \treflash  ", 0, CommandLineMode::Upgrade, 0, -1, "", ""},
    {"checksum word", "FWDIGEST", 0, CommandLineMode::Checksum, 0, -1, "", ""},
    {"checksum word, mixed case", "FwDigest", 0, CommandLineMode::Checksum, 0, -1, "", ""},
    {"upgrade word with more after it", "REFLASH x", 3, kNone, 0, -1, "", ""},
    {"checksum word glued to more", "FWDIGESTX", 3, kNone, 0, -1, "", ""},
    {"unknown word", "HELP", 3, kNone, 0, -1, "", ""},
    {"a file name alone", "/home/me/fw.hex", 3, kNone, 0, -1, "", ""},
    {"SILENT alone", "SILENT", 3, kSilent, 0, -1, "", ""},

    // Complete silent lines.
    {"complete line", R"(SILENT cmd=WRITE port=2 chip="PIC16F876" file="/tmp/fw.hex")", 0,
     kSilent, 3, 2, "PIC16F876", "/tmp/fw.hex"},
    {"keywords, keys and words ignore case", R"(silent Cmd=w PORT=1 Chip="PIC16F84" FILE="a.hex")",
     0, kSilent, 3, 1, "PIC16F84", "a.hex"},
    {"erase word", R"(SILENT cmd=ERASE port=1 chip="A" file="b")", 0, kSilent, 1, 1, "A", "b"},
    {"erase letter", R"(SILENT cmd=e port=1 chip="A" file="b")", 0, kSilent, 1, 1, "A", "b"},
    {"verify word", R"(SILENT cmd=Verify port=1 chip="A" file="b")", 0, kSilent, 2, 1, "A", "b"},
    {"verify letter", R"(SILENT cmd=V port=1 chip="A" file="b")", 0, kSilent, 2, 1, "A", "b"},
    {"keys in any order", R"(SILENT file="b.hex" chip="PIC16F84" port=5 cmd=V)", 0, kSilent, 2, 5,
     "PIC16F84", "b.hex"},
    {"a key given twice keeps its last value",
     R"(SILENT cmd=E port=3 chip="A" file="x" cmd=W port=4 chip="B" file="y")", 0, kSilent, 3, 4,
     "B", "y"},
    {"trailing text without = is ignored", R"(SILENT cmd=W port=1 chip="A" file="b" and more)", 0,
     kSilent, 3, 1, "A", "b"},
    {"more blanks between pairs", "SILENT  cmd=W   port=1 \t chip=\"A\"   file=\"b\"", 0, kSilent,
     3, 1, "A", "b"},
    {"tab after SILENT is a separator", "SILENT\tcmd=W port=1 chip=\"A\" file=\"b\"", 0, kSilent,
     3, 1, "A", "b"},

    // Ports.
    {"port 0 is accepted", R"(SILENT cmd=W port=0 chip="A" file="b")", 0, kSilent, 3, 0, "A", "b"},
    {"port 32 is the highest", R"(SILENT cmd=W port=32 chip="A" file="b")", 0, kSilent, 3, 32, "A",
     "b"},
    {"leading zeros", R"(SILENT cmd=W port=007 chip="A" file="b")", 0, kSilent, 3, 7, "A", "b"},
    {"empty port value names port 0", R"(SILENT cmd=W port= chip="A" file="b")", 0, kSilent, 3, 0,
     "A", "b"},
    {"port value trimmed of a tab", "SILENT cmd=W port=9\t chip=\"A\" file=\"b\"", 0, kSilent, 3, 9,
     "A", "b"},
    {"port 33", R"(SILENT cmd=W port=33 chip="A" file="b")", 2, kSilent, 0, -1, "", ""},
    {"port 1x", R"(SILENT cmd=W port=1x chip="A" file="b")", 2, kSilent, 0, -1, "", ""},
    {"signed port", R"(SILENT cmd=W port=-1 chip="A" file="b")", 2, kSilent, 0, -1, "", ""},
    {"port too long for an int", R"(SILENT cmd=W port=99999999999999999999999 chip="A" file="b")",
     2, kSilent, 0, -1, "", ""},

    // Errors reset what was read before them.
    {"unknown operation word", R"(SILENT chip="A" file="b" port=1 cmd=READ)", 1, kSilent, 0, -1, "",
     ""},
    {"operation word compared untrimmed", "SILENT cmd=W\tport=1 chip=\"A\" file=\"b\"", 1, kSilent,
     0, -1, "", ""},
    {"operation word not trimmed of a tab", "SILENT cmd=\tW port=1 chip=\"A\" file=\"b\"", 1,
     kSilent, 0, -1, "", ""},
    {"empty operation word", R"(SILENT cmd= port=1 chip="A" file="b")", 1, kSilent, 0, -1, "", ""},
    {"bad port after good pairs", R"(SILENT chip="A" file="b" cmd=W port=33)", 2, kSilent, 0, -1,
     "", ""},
    {"unknown key", R"(SILENT chip="A" cmd=W port=1 baud=9600 file="b")", 4, kSilent, 0, -1, "",
     ""},
    {"empty key", R"(SILENT cmd=W port=1 chip="A" file="b" =x)", 4, kSilent, 0, -1, "", ""},
    {"character after SILENT is always skipped", R"(SILENTcmd=W port=1 chip="A" file="b")", 4,
     kSilent, 0, -1, "", ""},

    // Incomplete lines keep the values that were read.
    {"no file pair", R"(SILENT cmd=W port=1 chip="PIC16F84")", 3, kSilent, 3, 1, "PIC16F84", ""},
    {"no cmd pair", R"(SILENT port=1 chip="A" file="b")", 3, kSilent, 0, 1, "A", "b"},
    {"no port pair", R"(SILENT cmd=W chip="A" file="b")", 3, kSilent, 3, -1, "A", "b"},
    {"empty quotes give no device", R"(SILENT cmd=W port=1 chip="" file="b")", 3, kSilent, 3, 1, "",
     "b"},

    // Quoted values.
    {"path with blanks taken whole", R"(SILENT cmd=W port=1 chip="A" file="/my dir/fw v2.hex")", 0,
     kSilent, 3, 1, "A", "/my dir/fw v2.hex"},
    {"blanks before the closing quote stay, after the opening quote go",
     R"(SILENT cmd=W port=1 chip=" PIC16F84 " file="  b.hex  ")", 0, kSilent, 3, 1, "PIC16F84 ",
     "b.hex  "},
    {"device name keeps its case", R"(SILENT cmd=W port=1 chip="pic16f84A" file="b")", 0, kSilent,
     3, 1, "pic16f84A", "b"},
    {"= inside a quoted value", R"(SILENT cmd=W port=1 file="a=b.hex" chip="A")", 0, kSilent, 3, 1,
     "A", "a=b.hex"},
    {"blank between = and the quote", R"(SILENT cmd=W port=1 chip= "A" file= "b")", 0, kSilent, 3,
     1, "A", "b"},
    {"missing closing quote runs to the end", R"(SILENT cmd=W port=1 chip="A" file="my fw.hex)", 0,
     kSilent, 3, 1, "A", "my fw.hex"},

    // Values without quotes run to the next blank.
    {"unquoted values", R"(SILENT cmd=W port=1 chip=PIC16F84 file=/tmp/a.hex)", 0, kSilent, 3, 1,
     "PIC16F84", "/tmp/a.hex"},
    {"unquoted value after a blank", R"(SILENT cmd=W port=1 chip= PIC16F84 file=b)", 0, kSilent, 3,
     1, "PIC16F84", "b"},
    {"unquoted value cut at a blank", R"(SILENT cmd=W port=1 chip="A" file=my fw.hex)", 0, kSilent,
     3, 1, "A", "my"},
    {"key with nothing after it", R"(SILENT cmd=W port=1 chip="A" file=)", 3, kSilent, 3, 1, "A",
     ""},
};

// A parameterised fixture over ParseCase with no setup of its own.
class ParseTable : public testing::TestWithParam<ParseCase> {};

// Checks every getter after one Parse, so a row proves both the status and the fields the parser
// left.
TEST_P(ParseTable, StatusAndFields) {
    const ParseCase& c = GetParam();
    // The raw line goes into each failure message, since PrintTo shows only the row's words.
    SCOPED_TRACE("[" + c.line + "]");
    CCommandLine line;
    EXPECT_EQ(line.Parse(c.line), c.status);
    EXPECT_EQ(line.GetMode(), c.mode);
    EXPECT_EQ(line.IsUpgradeMode(), c.mode == CommandLineMode::Upgrade);
    EXPECT_EQ(line.IsChecksumMode(), c.mode == CommandLineMode::Checksum);
    EXPECT_EQ(line.IsSilentMode(), c.mode == CommandLineMode::Silent);
    EXPECT_EQ(line.GetOperation(), c.operation);
    EXPECT_EQ(line.GetPort(), c.port);
    // Prefilled with "stale" so that an expected empty value proves the getter overwrote its
    // output rather than leaving it untouched.
    std::string chip = "stale";
    std::string file = "stale";
    line.GetChipName(chip);
    line.GetFileName(file);
    EXPECT_EQ(chip, c.chip);
    EXPECT_EQ(file, c.file);
}

// Each test name is the row index, an underscore and the row's words with every byte other than an
// ASCII letter or digit turned into an underscore; row 28, "port 1x", becomes 28_port_1x. The
// index keeps two rows distinct even if their words map to the same text.
INSTANTIATE_TEST_SUITE_P(CommandLine, ParseTable, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& param) {
                             std::string name = std::to_string(param.index) + "_";
                             for (const char ch : std::string_view(param.param.what)) {
                                 // Plain range checks keep the test name to ASCII letters and
                                 // digits whatever the locale.
                                 const bool alnum = (ch >= 'a' && ch <= 'z') ||
                                                    (ch >= 'A' && ch <= 'Z') ||
                                                    (ch >= '0' && ch <= '9');
                                 name += alnum ? ch : '_';
                             }
                             return name;
                         });

// The statuses are the process exit codes, so their numbers are pinned here; renumbering one
// changes what a calling script sees.
TEST(CommandLine, StatusesAreTheExitCodes) {
    EXPECT_EQ(CmdLineOk, 0);
    EXPECT_EQ(CmdLineBadOperation, 1);
    EXPECT_EQ(CmdLineBadPort, 2);
    EXPECT_EQ(CmdLineIncomplete, 3);
    EXPECT_EQ(CmdLineUnknownKey, 4);
}

// A full SILENT parse followed by REFLASH must leave no operation, port or chip behind from the
// first call.
TEST(CommandLine, ParseStartsFromAClearedObject) {
    CCommandLine line;
    ASSERT_EQ(line.Parse(R"(SILENT cmd=W port=1 chip="A" file="b")"), 0);
    ASSERT_EQ(line.Parse("REFLASH"), 0);
    EXPECT_TRUE(line.IsUpgradeMode());
    EXPECT_FALSE(line.IsSilentMode());
    EXPECT_EQ(line.GetOperation(), 0);
    EXPECT_EQ(line.GetPort(), -1);
    std::string chip;
    line.GetChipName(chip);
    EXPECT_EQ(chip, "");
}

TEST(CommandLine, TextIsNeverReadPastItsEnd) {
    // A view that ends inside an open quote, in a buffer that goes on with the closing quote
    // and another pair: reading past the view's end would change the file or the port.
    const std::string buffer = R"(SILENT cmd=W port=1 chip="A" file="b" port=9)";
    // The view ends just after file="b, so the open quote runs to the view's end and must take "b"
    // as the file.
    const std::string_view cut = std::string_view(buffer).substr(0, buffer.find("\" port=9"));
    CCommandLine line;
    EXPECT_EQ(line.Parse(cut), 0);
    EXPECT_EQ(line.GetPort(), 1);
    std::string file;
    line.GetFileName(file);
    EXPECT_EQ(file, "b");

    // Each text stops right after a key, an = or an opening quote, so each lacks a pair or has an
    // empty key; none may return 0.
    const std::string endings[] = {"SILENT cmd=", "SILENT port=", "SILENT chip=", "SILENT file=",
                                   "SILENT chip=\"", "SILENT =", "SILENT chip=\"A"};
    for (const std::string& text : endings) {
        EXPECT_NE(line.Parse(text), 0) << text;
    }
}

// Status 0 has an empty message, 1 to 4 each have one, and the operation and port messages name
// their keys so the user sees which pair to correct.
TEST(CommandLine, DescriptionForEveryError) {
    EXPECT_TRUE(DescribeCommandLineStatus(0).empty());
    for (int status = 1; status <= 4; ++status) {
        EXPECT_FALSE(DescribeCommandLineStatus(status).empty()) << status;
    }
    EXPECT_NE(DescribeCommandLineStatus(1).find("cmd="), std::string_view::npos);
    EXPECT_NE(DescribeCommandLineStatus(2).find("port="), std::string_view::npos);
}

// The conventional options alone ask for information; the grammar's own words and anything
// more on the line do not.
TEST(CommandLine, OnlyALoneHelpOrVersionOptionIsAnInfoRequest) {
    // Each case is an argv with the program name first; only exactly one argument after it,
    // matching --help, -h or --version in that exact case, asks for information.
    const struct {
        std::vector<const char*> args;
        InfoRequest request;
    } cases[] = {
        {{"korvane", "--help"}, InfoRequest::Usage},
        {{"korvane", "-h"}, InfoRequest::Usage},
        {{"korvane", "--version"}, InfoRequest::Version},
        {{"korvane"}, InfoRequest::None},
        {{"korvane", "HELP"}, InfoRequest::None},
        {{"korvane", "--HELP"}, InfoRequest::None},
        {{"korvane", "-help"}, InfoRequest::None},
        {{"korvane", "--help", "x"}, InfoRequest::None},
        {{"korvane", "REFLASH", "--version"}, InfoRequest::None},
        {{"korvane", "SILENT", "--help"}, InfoRequest::None},
    };
    for (const auto& c : cases) {
        std::string shown;
        // The arguments joined only to show the case in a failure message.
        for (const char* a : c.args) shown += std::string(" ") + a;
        EXPECT_EQ(InfoRequestOf(static_cast<int>(c.args.size()), c.args.data()), c.request) << shown;
    }
}

TEST(CommandLine, AnIncompleteSilentLineNamesThePairsItLacks) {
    // The lacking pairs come in cmd, port, chip, file order, joined by commas with "and" before
    // the last; an empty chip value counts as lacking chip, while port=0 counts as given.
    const struct {
        const char* line;
        const char* missing;
    } cases[] = {
        {"SILENT", R"(cmd=, port=, chip="..." and file="...")"},
        {R"(SILENT cmd=W port=1 chip="PIC16F84")", R"(file="...")"},
        {R"(SILENT cmd=W chip="A")", R"(port= and file="...")"},
        {R"(SILENT port=0 chip="" file="b")", R"(cmd= and chip="...")"},
        {R"(SILENT cmd=W port=1 chip="A" file="b")", ""},
    };
    for (const auto& c : cases) {
        CCommandLine line;
        // A non-empty expected text means the line must be incomplete; an empty one means it must
        // parse as complete.
        EXPECT_EQ(line.Parse(c.line), *c.missing ? CmdLineIncomplete : CmdLineOk) << c.line;
        EXPECT_EQ(line.MissingPairs(), c.missing) << c.line;
    }
}

TEST(CommandLine, UsageNamesTheFormsEveryExitCodeTheSettingsFileAndTheRecoveryFolder) {
    const std::string usage =
        UsageText("/home/me/.config/Tovak/Korvane.conf", "/home/me/.local/state/Tovak/Korvane");
    // rfind from position 0 finds the text only as a prefix, so this checks the opening line.
    EXPECT_EQ(usage.rfind("Usage: korvane [FILE]\n", 0), 0U) << usage;
    for (const char* text : {"korvane REFLASH | FWDIGEST", R"(SILENT cmd=OPERATION port=N chip="NAME" file="PATH")",
                             "Settings: /home/me/.config/Tovak/Korvane.conf\n", "[Ports]", "rfc2217://", "tcp://",
                             "Recovery copies: /home/me/.local/state/Tovak/Korvane\n"})
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    // Codes 11, 14, 15, 17 and 21 are expected to share one line of the usage text.
    for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  4 ", "\n  12 ", "\n  13 ", "\n  16 ",
                             "\n  69 ", "\n  11, 14, 15, 17, 21 "})
        EXPECT_NE(usage.find(code), std::string::npos) << "exit code" << code;
    EXPECT_EQ(usage.back(), '\n');
}

// Passes the vector as argc and argv, its first element standing for the program name.
std::string Join(std::vector<const char*> args) {
    return JoinCommandLine(static_cast<int>(args.size()), args.data());
}

// The program name is dropped and the rest joined by single blanks; an argument holding a blank,
// "a b", gets no quotes of its own.
TEST(JoinCommandLine, ArgumentsAfterTheProgramNameJoinedByBlanks) {
    EXPECT_EQ(Join({"korvane"}), "");
    EXPECT_EQ(Join({"korvane", "REFLASH"}), "REFLASH");
    EXPECT_EQ(Join({"korvane", "REFLASH", "x"}), "REFLASH x");
    EXPECT_EQ(Join({"korvane", "SILENT", "cmd=w", "port=1"}), "SILENT cmd=w port=1");
    EXPECT_EQ(Join({"korvane", "a b", "c"}), "a b c");
}

// The chip and file keys match in any case (CHIP, File); an empty value becomes "", and only the
// first = splits key from value, so x=y is quoted whole.
TEST(JoinCommandLine, ChipAndFileValuesGetQuotes) {
    EXPECT_EQ(Join({"korvane", "SILENT", "cmd=write", "port=1", "chip=PIC16F628A", "file=my fw.hex"}),
              R"(SILENT cmd=write port=1 chip="PIC16F628A" file="my fw.hex")");
    EXPECT_EQ(Join({"korvane", "CHIP=A", "File=b"}), R"(CHIP="A" File="b")");
    EXPECT_EQ(Join({"korvane", "file="}), R"(file="")");
    EXPECT_EQ(Join({"korvane", "file=x=y"}), R"(file="x=y")");
}

// A value that already starts with a quote is left as it is, and so are keys that merely contain
// chip or file (profile, chips) and a bare chip with no =.
TEST(JoinCommandLine, OtherArgumentsStayAsTheyAre) {
    EXPECT_EQ(Join({"korvane", R"(file="a b.hex")"}), R"(file="a b.hex")");
    EXPECT_EQ(Join({"korvane", "cmd=w", "port=1", "profile=x", "chips=y", "chip"}),
              "cmd=w port=1 profile=x chips=y chip");
}

// A round trip: the blank inside the path survives because JoinCommandLine quoted the file value,
// so Parse does not cut it at "my".
TEST(JoinCommandLine, ShellSplitLineParsesWhole) {
    CCommandLine line;
    ASSERT_EQ(line.Parse(Join({"korvane", "SILENT", "cmd=write", "port=1", "chip=PIC16F628A",
                               "file=/home/me/my fw.hex"})),
              0);
    std::string chip;
    std::string file;
    line.GetChipName(chip);
    line.GetFileName(file);
    EXPECT_EQ(chip, "PIC16F628A");
    EXPECT_EQ(file, "/home/me/my fw.hex");
    EXPECT_EQ(line.GetOperation(), 3);
    EXPECT_EQ(line.GetPort(), 1);
}

}  // namespace
}  // namespace korvane
