#include "automation/Macro.h"

#include "tests/support/FakePrompter.h"

#include <gtest/gtest.h>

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
