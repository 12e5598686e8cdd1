/*
 * Table-driven check that LogLinesFor turns each worker notification into the lines the main
 * window logs. Each line has a text and a level, and one notification may give several lines or
 * none. Each Case pairs a notification (code, numeric value, reply bytes) with its expected lines.
 * A separate test checks the string table behind some of the texts.
 */
#include "operations/NotificationTexts.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// One parameter: a notification and the exact lines, in order, expected for it.
struct Case {
    Notification notification;
    std::vector<LogLine> lines;
};

// Lets gtest describe a failing parameter by code and value instead of dumping its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << "code " << c.notification.code << " value " << c.notification.value; }

class NotificationTexts : public ::testing::TestWithParam<Case> {};

TEST_P(NotificationTexts, GiveTheMainWindowsLogLines) { EXPECT_EQ(LogLinesFor(GetParam().notification), GetParam().lines); }

// The empty plain line logged before start-of-operation messages, which sets each run apart in the
// log.
const LogLine kBlank{"", MsgPlain};

// Counts for blank results and verify mismatches pick the singular for 1 and the plural above it,
// and 0 gives its own text. Board error values 1 and 6 have their own text, while 0 and 9 both
// fall to the two-line default. The expected texts, not any derivation, fix the format of the byte
// replies.
INSTANTIATE_TEST_SUITE_P(
    Codes, NotificationTexts,
    ::testing::Values(
        Case{{NTF_CANNOT_EXECUTE, 0, {}}, {{"Cannot execute command", MsgFailure}}},
        Case{{NTF_CHECK_STARTED, 7, {}}, {kBlank, {"Checking connection...", MsgInfo}}},
        Case{{NTF_WRITE_OK, 0, {}}, {{"Write completed successfuly", MsgSuccess}}},
        Case{{NTF_CHECKSUM_ERROR, 0, {}}, {{"Error in checksumm", MsgError}}},
        Case{{NTF_PORT_FAILED, 0, {}}, {kBlank, {"Can not open COM port", MsgFailure}}},
        Case{{NTF_ERASE_MESSAGE, 0, {}}, {{"Device is not electrically erasable", MsgFailure}}},
        Case{{NTF_ERASE_STARTED_SPECIAL, 0, {}}, {kBlank, {"Erasing (Special Memory)...", MsgInfo}}},
        Case{{NTF_VERIFY_STARTED_DATA, 0, {}}, {kBlank, {"Verify started (Data Memory)...", MsgInfo}}},
        Case{{NTF_READ_STARTED_CODE, 0, {}}, {kBlank, {"Read started (Code Memory)...", MsgInfo}}},
        Case{{NTF_WRITE_STARTED_DATA, 0, {}}, {kBlank, {"Write started (Data Memory)...", MsgInfo}}},
        Case{{NTF_CANCELLED, 0, {}}, {{"Cancelled by user", MsgFailure}}},
        Case{{NTF_UPGRADE_FAILED, 0, {}}, {{"Upgrade failed", MsgError}}},
        Case{{NTF_CHECKSUM_STARTED, 0, {}}, {{"CheckSum started...", MsgInfo}}},
        // Board errors: six known numbers, two lines for any other.
        Case{{NTF_BOARD_ERROR, 1, {}}, {{"Timeout error", MsgError}}},
        Case{{NTF_BOARD_ERROR, 6, {}}, {{"Hardware error on board", MsgError}}},
        Case{{NTF_BOARD_ERROR, 9, {}},
             {{"Hardware error, possibly target device is not installed", MsgError},
              {"Please make sure that the target device is installed correctly", MsgError}}},
        Case{{NTF_BOARD_ERROR, 0, {}},
             {{"Hardware error, possibly target device is not installed", MsgError},
              {"Please make sure that the target device is installed correctly", MsgError}}},
        // Replies carried as bytes.
        Case{{NTF_ID_DATA, 0, {1, 3, 2, 15, 6, 0xCE}}, {{"Device:Korvane  Version:03  Date:15/06/2002", MsgPlain}}},
        Case{{NTF_ID_DATA, 0, {7, 12, 26, 1, 12, 0}}, {{"Device:Unknown  Version:12  Date:01/12/2026", MsgPlain}}},
        Case{{NTF_CHECKSUM_DATA, 0, {0x12, 0x34, 0x56, 0x78, 0}}, {{"CheckSum 1234 7856 ", MsgPlain}}},
        // Counts with their singular and plural forms.
        Case{{NTF_BLANK_RESULT_CODE, 0, {}}, {{"Code Memory is cleared", MsgInfo}}},
        Case{{NTF_BLANK_RESULT_CODE, 1, {}}, {{"1 cell of Code Memory is not cleared", MsgError}}},
        Case{{NTF_BLANK_RESULT_CODE, 17, {}}, {{"17 cells of Code Memory are not cleared", MsgError}}},
        Case{{NTF_BLANK_RESULT_SPECIAL, 2, {}}, {{"2 cells of Special Memory are not cleared", MsgError}}},
        Case{{NTF_BLANK_RESULT_DATA, 0, {}}, {{"Data Memory is cleared", MsgInfo}}},
        Case{{NTF_VERIFY_MISMATCHES, 0, {}}, {{"All the cells from file were successfully compared", MsgError}}},
        Case{{NTF_VERIFY_MISMATCHES, 1, {}}, {{"1 cell from file did not match during verification.", MsgError}}},
        Case{{NTF_VERIFY_MISMATCHES, 2, {}}, {{"2 cells from file did not match during verification.", MsgError}}},
        // Progress, cell marks, run mode and unknown codes log nothing.
        Case{{NTF_WRITE_STARTED, 100, {}}, {}}, Case{{NTF_PROGRESS, 5, {}}, {}}, Case{{NTF_READ_STARTED, 5, {}}, {}},
        Case{{NTF_VERIFY_PROGRESS, 5, {}}, {}}, Case{{NTF_CELL_MISMATCH, 5, {}}, {}}, Case{{NTF_CELL_OK, 5, {}}, {}},
        Case{{NTF_RUN_MODE_ON, 0, {}}, {}}, Case{{NTF_RUN_MODE_OFF, 0, {}}, {}}, Case{{14, 0, {}}, {}},
        Case{{20, 0, {}}, {}}));

// A known id gives its table text, and an id the table lacks gives an empty string rather than
// null, so EXPECT_STREQ can compare it.
TEST(StringTable, KnowsItsIdsAndNothingElse) {
    EXPECT_STREQ(LoadString(IDS_DEVICE_NOT_SELECTED), "Device not selected.");
    EXPECT_STREQ(LoadString(IDS_CANCELLED), "Cancelled by user");
    EXPECT_STREQ(LoadString(4002), "");
}

}  // namespace
}  // namespace korvane
