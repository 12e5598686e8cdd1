/*
 * Tests the macro helpers together: MacroLines splits a text into trimmed lines, CheckMacro
 * reports the first unknown keyword through a prompter, RunMacro calls one MacroTarget method per
 * keyword line, and ReadMacroFile loads a file's bytes up to kMaxMacroFileSize. The line-end test
 * ties them together: a text with any mix of line ends must make RunMacro call the same methods as
 * its CRLF twin and must still pass CheckMacro.
 */
#include "automation/Macro.h"

#include "tests/support/FakePrompter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane {
namespace {

// CRLF, LF and CR alone each end a line, and LF followed by CR counts as two ends. A trailing end
// adds a final empty line, so an empty text still gives one empty line. Spaces, tabs and vertical
// tabs are trimmed, and a leading UTF-8 byte-order mark is dropped. Example: "erase\n\rwrite\r\n"
// gives erase, empty, write, empty.
TEST(MacroLines, SplitAtEveryLineEndAndTrimmed) {
    struct Case { const char* text; std::vector<std::string> lines; };
    const Case cases[] = {
        {"erase\r\n  Write \r\n\r\nverify", {"erase", "Write", "", "verify"}},
        {"", {""}},
        {"erase\nwrite\n", {"erase", "write", ""}},          // a Linux editor's file
        {"erase\rwrite", {"erase", "write"}},                 // CR alone
        {"erase\n\rwrite\r\n", {"erase", "", "write", ""}},  // LF CR is two line ends
        {"erase\r\n\nwrite", {"erase", "", "write"}},
        {" \t\n\v", {"", ""}},
        {"\xEF\xBB\xBF" "Erase\r\nwrite", {"Erase", "write"}},  // a byte-order mark, as Notepad writes
        {"\xEF\xBB\xBF", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(MacroLines(c.text), c.lines);
    }
}

// Whatever the line ends, a text runs the keywords the lines of the CR-split text named:
// every file that read well before reads the same.
TEST(RunMacro, LineEndsChangeNothingButWhereLinesBreak) {
    // Each pair has a CRLF text and a variant with other line ends that keeps the same keyword
    // lines. "Erase\r\r\nWrite\n\r\n" splits as CR then CRLF, so Erase is followed by empty lines
    // only.
    struct Case { const char* crlf; const char* other; };
    const Case cases[] = {
        {"Erase\r\nWrite\r\nVerify", "Erase\nWrite\nVerify\n"},
        {"Erase\r\nWrite\r\nVerify", "Erase\rWrite\rVerify"},
        {"erase\r\n\r\n  BLANKCHECK \r\nwrite", "erase\n\n  BLANKCHECK \r\nwrite"},
        {"Erase\r\n\nWrite\r\n\r\n", "Erase\r\r\nWrite\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.other)));
        // The recorder appends one letter per call, so two runs compare as plain strings.
        class Recorder final : public MacroTarget {
        public:
            void MacroErase() override { ran += "E"; }
            void MacroBlankCheck() override { ran += "B"; }
            void MacroWrite() override { ran += "W"; }
            void MacroVerify() override { ran += "V"; }
            std::string ran;
        } before, after;
        RunMacro(c.crlf, before);
        RunMacro(c.other, after);
        // A non-empty record keeps the equality below from passing with two runs that both did
        // nothing.
        EXPECT_FALSE(before.ran.empty());
        EXPECT_EQ(after.ran, before.ran);
        FakePrompter prompter;
        // The variant must also pass the check, so a change of line end never turns an accepted
        // file into an error.
        EXPECT_TRUE(CheckMacro(c.other, prompter));
    }
}

TEST(CheckMacro, AcceptsKeywordsInAnyCaseAndEmptyLinesOnly) {
    struct Case { std::string text; bool passes; const char* unknown; };
    const Case cases[] = {
        {"ERASE\r\n\r\nVerify", true, nullptr},
        {"  Write  \r\nblankcheck", true, nullptr},
        {kDefaultMacroText, true, nullptr},
        {"Erase\r\nProgram\r\nBogus", false, "Unknown keyword:Program (line 2)"},
        {"erase\nwrite", true, nullptr},
        {"erase\nwrite\n\n  Program \n", false, "Unknown keyword:Program (line 4)"},
        {"\r\n\r\nErase Write", false, "Unknown keyword:Erase Write (line 3)"},
        {"Bogus", false, "Unknown keyword:Bogus (line 1)"},
        {"write", true, nullptr},
        {"\xEF\xBB\xBF" "Erase\r\nVerify", true, nullptr},
        {"\xEF\xBB\xBF" "Bogus", false, "Unknown keyword:Bogus (line 1)"},
        // Bytes that would hide in the message, or end it, are written out.
        {std::string("Erase\r\nEr\0ase", 13), false, "Unknown keyword:Er\\x00ase (line 2)"},
        {"Wr\x01ite\x7F", false, "Unknown keyword:Wr\\x01ite\\x7F (line 1)"},
        {"Write\r\n\x1B[2J", false, "Unknown keyword:\\x1B[2J (line 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FakePrompter prompter;
        EXPECT_EQ(CheckMacro(c.text, prompter), c.passes);
        if (c.unknown) {
            // Exactly one message is expected, so the check stops at the first unknown line:
            // "Erase\r\nProgram\r\nBogus" reports Program and not Bogus.
            ASSERT_EQ(prompter.messages.size(), 1U);
            EXPECT_EQ(prompter.messages[0], std::make_pair(std::string(c.unknown), MessageIcon::None));
        } else {
            EXPECT_TRUE(prompter.messages.empty());
        }
    }
}

// Bytes come back unchanged, NUL and 0xFF included. A file of exactly kMaxMacroFileSize passes,
// and one longer by "erase\r\n" is TooLarge. A character device and a folder are NotAFile, and a
// missing path is CannotOpen.
TEST(ReadMacroFile, ReadsTheBytesOfAFileUpToTheLimit) {
    const testing::TempFolder folder;
    const std::string limit(kMaxMacroFileSize, ' ');
    struct Case {
        std::filesystem::path path;
        MacroFileStatus status;
        std::string text;
    };
    const std::vector<Case> cases = {
        {folder.Write("ok.txt", std::string("Erase\r\n\0\xFF", 9)), MacroFileStatus::Ok,
         std::string("Erase\r\n\0\xFF", 9)},
        {folder.Write("empty.txt", ""), MacroFileStatus::Ok, ""},
        {folder.Write("limit.txt", limit), MacroFileStatus::Ok, limit},
        {folder.Write("over.txt", "erase\r\n" + limit), MacroFileStatus::TooLarge, ""},
        {"/dev/zero", MacroFileStatus::NotAFile, ""},
        {folder / "missing.txt", MacroFileStatus::CannotOpen, ""},
        {folder.Path(), MacroFileStatus::NotAFile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Prefilled so the test proves the text is replaced, and cleared on each failure.
        std::string text = "left over";
        EXPECT_EQ(ReadMacroFile(c.path, text), c.status);
        // Prints only the size on failure, so a 1 MiB mismatch does not flood the log.
        EXPECT_TRUE(text == c.text) << text.size();
    }
    EXPECT_EQ(MacroFileMessage(MacroFileStatus::TooLarge, "/m/big.txt"),
              "The macro file /m/big.txt is larger than 1 MiB and was not opened.");
    EXPECT_EQ(MacroFileMessage(MacroFileStatus::NotAFile, folder.Path()),
              "The macro file " + folder.Path().string() + " is a folder, not a regular file, and was not opened.");
}

// Names each call, so the order of calls compares as a list.
class RecordingTarget final : public MacroTarget {
public:
    void MacroErase() override { ran.push_back("erase"); }
    void MacroBlankCheck() override { ran.push_back("blank"); }
    void MacroWrite() override { ran.push_back("write"); }
    void MacroVerify() override { ran.push_back("verify"); }
    std::vector<std::string> ran;
};

// "Program" and the blank line are skipped without stopping the run, and " WRITE" matches despite
// its case and leading space.
TEST(RunMacro, RunsKeywordLinesInOrderAndSkipsTheRest) {
    RecordingTarget target;
    RunMacro("Verify\r\nProgram\r\n\r\n WRITE\r\nerase\r\nBlankCheck", target);
    EXPECT_EQ(target.ran, (std::vector<std::string>{"verify", "write", "erase", "blank"}));
}

}  // namespace
}  // namespace korvane
