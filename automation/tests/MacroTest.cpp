#include "automation/Macro.h"

#include "tests/support/FakePrompter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane {
namespace {

TEST(MacroLines, SplitAtCarriageReturnsAndTrimmed) {
    EXPECT_EQ(MacroLines("erase\r\n  Write \r\n\r\nverify"),
              (std::vector<std::string>{"erase", "Write", "", "verify"}));
    EXPECT_EQ(MacroLines(""), std::vector<std::string>{""});
    EXPECT_EQ(MacroLines("erase\nwrite"), std::vector<std::string>{"erase\nwrite"});  // LF alone splits nothing
}

TEST(CheckMacro, AcceptsKeywordsInAnyCaseAndEmptyLinesOnly) {
    struct Case { const char* text; bool passes; const char* unknown; };
    const Case cases[] = {
        {"ERASE\r\n\r\nVerify", true, nullptr},
        {"  Write  \r\nblankcheck", true, nullptr},
        {kDefaultMacroText, true, nullptr},
        {"Erase\r\nProgram\r\nBogus", false, "Unknown keyword:Program"},
        {"erase\nwrite", false, "Unknown keyword:erase\nwrite"},
        {"write", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FakePrompter prompter;
        EXPECT_EQ(CheckMacro(c.text, prompter), c.passes);
        if (c.unknown) {
            ASSERT_EQ(prompter.messages.size(), 1U);
            EXPECT_EQ(prompter.messages[0], std::make_pair(std::string(c.unknown), MessageIcon::None));
        } else {
            EXPECT_TRUE(prompter.messages.empty());
        }
    }
}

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
        {"/dev/zero", MacroFileStatus::TooLarge, ""},
        {folder / "missing.txt", MacroFileStatus::CannotOpen, ""},
        {folder.Path(), MacroFileStatus::CannotOpen, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text = "left over";
        EXPECT_EQ(ReadMacroFile(c.path, text), c.status);
        EXPECT_TRUE(text == c.text) << text.size();
    }
    EXPECT_EQ(MacroFileMessage(MacroFileStatus::TooLarge, "/m/big.txt"),
              "The macro file /m/big.txt is larger than 1 MiB and was not opened.");
}

class RecordingTarget final : public MacroTarget {
public:
    void MacroErase() override { ran.push_back("erase"); }
    void MacroBlankCheck() override { ran.push_back("blank"); }
    void MacroWrite() override { ran.push_back("write"); }
    void MacroVerify() override { ran.push_back("verify"); }
    std::vector<std::string> ran;
};

TEST(RunMacro, RunsKeywordLinesInOrderAndSkipsTheRest) {
    RecordingTarget target;
    RunMacro("Verify\r\nProgram\r\n\r\n WRITE\r\nerase\r\nBlankCheck", target);
    EXPECT_EQ(target.ran, (std::vector<std::string>{"verify", "write", "erase", "blank"}));
}

}  // namespace
}  // namespace korvane
