/*
 * Checks how log lines become text and reach a record file. RecordLine stamps one line with local
 * time and level, and MessagesText joins lines without times. A MessageRecord appends each line
 * that a CMessageLog hands to its recorder callback. The file tests work in a temporary folder and
 * read the result back whole.
 */
#include "operations/MessageLog.h"
#include "operations/MessageRecord.h"

#include "tests/support/TempFolder.h"

#include "TimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korvane {
namespace {

// Reads the file as raw bytes, so line endings are compared exactly as written.
std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MessageRecordTest, LinesCarryTimeAndLevel) {
    // Makes local time UTC, so the formatted stamp below does not depend on the machine's zone.
    testing::UseUtcAsLocalTime();
    const std::time_t when = 1797133502;  // 2026-12-13 03:45:02 UTC
    EXPECT_EQ(RecordLine({"Verify failed", MsgFailure}, when), "2026-12-13 03:45:02  FAILURE  Verify failed");
    EXPECT_EQ(RecordLine({"Write completed successfuly", MsgSuccess}, when),
              "2026-12-13 03:45:02  SUCCESS  Write completed successfuly");
    // Without a time, each level is padded to nine columns: "INFO" plus five spaces, "ERROR" plus
    // four.
    EXPECT_EQ(MessagesText({{"a", MsgInfo}, {"b", MsgError}}), "INFO     a\nERROR    b\n");
}

// The log hands every added line to the record, clears and dropped lines add nothing.
TEST(MessageRecordTest, LogAppendsEachLineToTheFile) {
    testing::TempFolder folder;
    const auto path = folder.Path() / "bench.log";
    {
        std::ofstream earlier(path, std::ios::binary);
        earlier << "earlier run\n";
    }
    const MessageRecord record(path);
    CMessageLog log;
    bool ok = true;
    // ok stays true only while every Append succeeds; Append is called first, so a failure never
    // short-circuits a later call.
    log.SetRecorder([&](const LogLine& line) { ok = record.Append(line, 0) && ok; });
    log.AddMessage("first", MsgInfo);
    log.AddMessage("", MsgClear);
    log.AddMessage("second", MsgError);
    EXPECT_TRUE(ok);
    const std::string text = Read(path);
    EXPECT_EQ(text.rfind("earlier run\n", 0), 0U);  // appended, never replaced
    EXPECT_NE(text.find("INFO     first\n"), std::string::npos);
    EXPECT_NE(text.find("ERROR    second\n"), std::string::npos);
    // One line from the earlier run plus the two messages; the clear adds no line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST(MessageRecordTest, UnwritableFileFails) {
    testing::TempFolder folder;
    // The parent folder does not exist, so the file cannot be opened and Append reports false.
    EXPECT_FALSE(MessageRecord(folder.Path() / "missing" / "x.log").Append({"a", MsgInfo}, 0));
}

}  // namespace
}  // namespace korvane
