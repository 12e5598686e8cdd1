#pragma once

#include "link/Notifications.h"
#include "operations/LogLine.h"

#include <string_view>
#include <vector>

namespace korvane {

// String-table ids of the log texts.
enum StringId : int {
    IDS_DEVICE_NOT_SELECTED = 4001,
    IDS_CANNOT_EXECUTE = 4003,
    IDS_ERASE_OK = 4004,
    IDS_CANNOT_ERASE = 4005,
    IDS_CONNECTION_OK = 4006,
    IDS_NO_CONNECTION = 4007,
    IDS_WRITE_STARTED_CODE = 4008,
    IDS_WRITE_OK = 4009,
    IDS_WRITE_FAILED = 4010,
    IDS_SEND_ERROR = 4011,
    IDS_NO_RESPONSE = 4012,
    IDS_BOARD_FAILURE = 4013,
    IDS_CHECKSUM_ERROR = 4014,
    IDS_READ_STARTED_CODE = 4016,
    IDS_READ_OK = 4017,
    IDS_READ_FAILED = 4018,
    IDS_RECEIVE_ERROR = 4019,
    IDS_SET_TYPE_FAILED = 4021,
    IDS_CHECK_STARTED = 4023,
    IDS_ERASE_STARTED_CODE = 4024,
    IDS_BLANK_STARTED = 4025,
    IDS_BLANK_OK = 4026,
    IDS_BLANK_FAILED = 4027,
    IDS_PORT_FAILED = 4028,
    IDS_NOT_ERASABLE = 4029,
    IDS_ID_STARTED = 4030,
    IDS_ID_OK = 4031,
    IDS_ID_FAILED = 4032,
    IDS_VERIFY_STARTED_CODE = 4033,
    IDS_VERIFY_FAILED = 4034,
    IDS_VERIFY_OK = 4035,
    IDS_READ_STARTED_DATA = 4036,
    IDS_READ_STARTED_SPECIAL = 4037,
    IDS_ERASE_STARTED_DATA = 4038,
    IDS_ERASE_STARTED_SPECIAL = 4039,
    IDS_WRITE_STARTED_DATA = 4040,
    IDS_WRITE_STARTED_SPECIAL = 4041,
    IDS_VERIFY_STARTED_DATA = 4042,
    IDS_VERIFY_STARTED_SPECIAL = 4043,
    IDS_CANCELLED = 4044,
};

// The text of a string id ("" for an unknown id).
const char* LoadString(int id);

// The log lines a notification stands for, in order, blank separators included. State-
// dependent lines (the verify batch summary) and non-log effects (progress, cell marks, run
// mode) are the notification handler's.
std::vector<LogLine> LogLinesFor(const Notification& notification);

// A line a verify writes when cells differ: "Verify failed" or the count of cells that did not match.
bool IsVerifyFailureLine(std::string_view text);

// The line a verify ends with: how many cells did not match, or that all did.
LogLine VerifyCountLine(std::uint32_t mismatches);

}  // namespace korvane
