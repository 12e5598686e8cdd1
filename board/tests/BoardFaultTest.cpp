/*
 * Checks ParseFaultRule, which reads a fault text made of a kind name, an optional :argument, and
 * a selector that is either @cmd=N with an optional #occurrence or @frame=N. Each well-formed text
 * must give matching rule fields. Each malformed or inapplicable text must give no rule and an
 * error message containing "bad fault".
 */
#include "board/BoardFault.h"

#include <gtest/gtest.h>

namespace korvane::board {
namespace {

TEST(ParseFaultRuleTest, ReadsKindArgumentAndSelector) {
    struct Case {
        const char* text;
        FaultKind kind;
        std::uint32_t argument;
        bool byCommand;
        std::uint8_t command;
        std::uint32_t occurrence;
    };
    // Numbers may be decimal or 0x hex in either letter case, and a missing argument or
    // #occurrence reads as 0. A frame selector sets byCommand false and command 0 and stores the
    // frame number in occurrence, so "short:5@frame=7" gives 5, false, 0, 7.
    const Case cases[] = {
        {"noreply@cmd=1", FaultKind::NoReply, 0, true, 1, 0},
        {"short@cmd=0x03#2", FaultKind::Short, 2, true, 3, 2},
        {"short:5@frame=7", FaultKind::Short, 5, false, 0, 7},
        {"badsum@cmd=255", FaultKind::BadSum, 0, true, 255, 0},
        {"error:3@frame=5", FaultKind::Error, 3, false, 0, 5},
        {"error:0xEC@cmd=0xec", FaultKind::Error, 0xEC, true, 0xEC, 0},
        {"status:1@cmd=4", FaultKind::Status, 1, true, 4, 0},
        {"status:255@frame=1", FaultKind::Status, 255, false, 0, 1},
        {"badecho@cmd=0#3", FaultKind::BadEcho, 0, true, 0, 3},
        {"late:2500@cmd=0x0", FaultKind::Late, 2500, true, 0, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto rule = ParseFaultRule(c.text, error);
        // This is a fatal check, so the field reads below never dereference an empty optional.
        ASSERT_TRUE(rule.has_value()) << c.text << ": " << error;
        EXPECT_EQ(rule->kind, c.kind) << c.text;
        EXPECT_EQ(rule->argument, c.argument) << c.text;
        EXPECT_EQ(rule->byCommand, c.byCommand) << c.text;
        EXPECT_EQ(rule->command, c.command) << c.text;
        EXPECT_EQ(rule->occurrence, c.occurrence) << c.text;
    }
}

TEST(ParseFaultRuleTest, RefusesWhatItCannotApply) {
    // Besides syntax slips, the kind must fit the command: status and badecho are refused on cmd
    // 1, while the accepted table takes status on cmd 4 and badecho on cmd 0.
    const char* const cases[] = {
        "",
        "noreply",
        "noreply@",
        "bogus@cmd=1",
        "noreply:1@cmd=1",      // takes no argument
        "error@cmd=1",          // needs a code
        "error:256@cmd=1",
        "status:0@cmd=2",       // a status fault is a non-zero status
        "status:1@cmd=1",       // identify has no status byte
        "badecho@cmd=1",
        "late@cmd=1",
        "late:-1@cmd=1",
        "late:12x@cmd=1",
        "noreply@cmd=256",
        "noreply@cmd=",
        "noreply@cmd=0x",
        "noreply@cmd=1#0",
        "noreply@cmd=1#",
        "noreply@frame=0",
        "noreply@frame=",
        "noreply@command=1",
        "NOREPLY@cmd=1",
    };
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(ParseFaultRule(text, error).has_value()) << text;
        EXPECT_NE(error.find("bad fault"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace korvane::board
