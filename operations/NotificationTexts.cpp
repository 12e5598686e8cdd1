/*
 * Maps string ids and worker notifications to the lines the message log shows. LogLinesFor first
 * looks a code up in the fixed-line table; if it is not there, a switch formats the lines that
 * carry a value or a byte block. LoadString serves both the table and other callers.
 * IsVerifyFailureLine recognises lines by their exact texts, so changing a text here also changes
 * which lines it counts as failures.
 */
#include "operations/NotificationTexts.h"

#include "image/Prompter.h"

#include <algorithm>
#include <array>

namespace korvane {
namespace {

struct StringEntry {
    int id;
    const char* text;
};

// Searched one entry at a time by LoadString; ids that are not in the table come back as an empty
// text.
constexpr std::array kStrings = {
    StringEntry{IDS_DEVICE_NOT_SELECTED, "Device not selected."},
    StringEntry{IDS_CANNOT_EXECUTE, "Cannot execute command"},
    StringEntry{IDS_ERASE_OK, "Erase successful"},
    StringEntry{IDS_CANNOT_ERASE, "Cannot erase"},
    StringEntry{IDS_CONNECTION_OK, "Valid connection detected"},
    StringEntry{IDS_NO_CONNECTION, "No connection"},
    StringEntry{IDS_WRITE_STARTED_CODE, "Write started (Code Memory)..."},
    StringEntry{IDS_WRITE_OK, "Write completed successfuly"},
    StringEntry{IDS_WRITE_FAILED, "Write failed"},
    StringEntry{IDS_SEND_ERROR, "Error sending data to port"},
    StringEntry{IDS_NO_RESPONSE, "No response from the board"},
    StringEntry{IDS_BOARD_FAILURE, "The board reported failure of the operation"},
    StringEntry{IDS_CHECKSUM_ERROR, "Error in checksumm"},
    StringEntry{IDS_READ_STARTED_CODE, "Read started (Code Memory)..."},
    StringEntry{IDS_READ_OK, "Read completed successfuly"},
    StringEntry{IDS_READ_FAILED, "Read failed"},
    StringEntry{IDS_RECEIVE_ERROR, "Error reading data from port"},
    StringEntry{IDS_SET_TYPE_FAILED, "Error setting device type"},
    StringEntry{IDS_CHECK_STARTED, "Checking connection..."},
    StringEntry{IDS_ERASE_STARTED_CODE, "Erasing (Code Memory)..."},
    StringEntry{IDS_BLANK_STARTED, "Checking for blank space..."},
    StringEntry{IDS_BLANK_OK, "Blank check done"},
    StringEntry{IDS_BLANK_FAILED, "Blank check failed"},
    StringEntry{IDS_PORT_FAILED, "Can not open COM port"},
    StringEntry{IDS_NOT_ERASABLE, "Device is not electrically erasable"},
    StringEntry{IDS_ID_STARTED, "Start reading board ID..."},
    StringEntry{IDS_ID_OK, "Board ID OK"},
    StringEntry{IDS_ID_FAILED, "Error reading board ID"},
    StringEntry{IDS_VERIFY_STARTED_CODE, "Verify started (Code Memory)..."},
    StringEntry{IDS_VERIFY_FAILED, "Verify failed"},
    StringEntry{IDS_VERIFY_OK, "Verify done"},
    StringEntry{IDS_READ_STARTED_DATA, "Read started (Data Memory)..."},
    StringEntry{IDS_READ_STARTED_SPECIAL, "Read started (Special Memory)..."},
    StringEntry{IDS_ERASE_STARTED_DATA, "Erasing (Data Memory)..."},
    StringEntry{IDS_ERASE_STARTED_SPECIAL, "Erasing (Special Memory)..."},
    StringEntry{IDS_WRITE_STARTED_DATA, "Write started (Data Memory)..."},
    StringEntry{IDS_WRITE_STARTED_SPECIAL, "Write started (Special Memory)..."},
    StringEntry{IDS_VERIFY_STARTED_DATA, "Verify started (Data Memory)..."},
    StringEntry{IDS_VERIFY_STARTED_SPECIAL, "Verify started (Special Memory)..."},
    StringEntry{IDS_CANCELLED, "Cancelled by user"},
};

// Notifications that log one fixed line, possibly after a blank separator.
struct FixedLine {
    std::uint32_t code;
    bool blankFirst;
    // A nonzero id takes precedence; text is read only when the id is 0.
    int stringId;      // 0: the text below
    const char* text;  // for lines that have no string id
    int level;
};

constexpr std::array kFixedLines = {
    FixedLine{NTF_CANNOT_EXECUTE, false, IDS_CANNOT_EXECUTE, nullptr, MsgFailure},
    FixedLine{NTF_ERASE_OK, false, IDS_ERASE_OK, nullptr, MsgSuccess},
    FixedLine{NTF_ERASE_FAILED, false, IDS_CANNOT_ERASE, nullptr, MsgFailure},
    FixedLine{NTF_CHECK_STARTED, true, IDS_CHECK_STARTED, nullptr, MsgInfo},
    FixedLine{NTF_CONNECTION_OK, false, IDS_CONNECTION_OK, nullptr, MsgSuccess},
    FixedLine{NTF_NO_CONNECTION, false, IDS_NO_CONNECTION, nullptr, MsgFailure},
    FixedLine{NTF_WRITE_OK, false, IDS_WRITE_OK, nullptr, MsgSuccess},
    FixedLine{NTF_WRITE_FAILED, false, IDS_WRITE_FAILED, nullptr, MsgFailure},
    FixedLine{NTF_SEND_ERROR, false, IDS_SEND_ERROR, nullptr, MsgError},
    FixedLine{NTF_NO_RESPONSE, false, IDS_NO_RESPONSE, nullptr, MsgError},
    FixedLine{NTF_BOARD_FAILURE, false, IDS_BOARD_FAILURE, nullptr, MsgError},
    FixedLine{NTF_CHECKSUM_ERROR, false, IDS_CHECKSUM_ERROR, nullptr, MsgError},
    FixedLine{NTF_READ_OK, false, IDS_READ_OK, nullptr, MsgSuccess},
    FixedLine{NTF_READ_FAILED, false, IDS_READ_FAILED, nullptr, MsgFailure},
    FixedLine{NTF_RECEIVE_ERROR, false, IDS_RECEIVE_ERROR, nullptr, MsgError},
    FixedLine{NTF_SET_TYPE_FAILED, false, IDS_SET_TYPE_FAILED, nullptr, MsgFailure},
    FixedLine{NTF_BLANK_STARTED, true, IDS_BLANK_STARTED, nullptr, MsgInfo},
    FixedLine{NTF_BLANK_OK, false, IDS_BLANK_OK, nullptr, MsgSuccess},
    FixedLine{NTF_BLANK_FAILED, false, IDS_BLANK_FAILED, nullptr, MsgFailure},
    FixedLine{NTF_PORT_FAILED, true, IDS_PORT_FAILED, nullptr, MsgFailure},
    FixedLine{NTF_ERASE_MESSAGE, false, IDS_NOT_ERASABLE, nullptr, MsgFailure},
    FixedLine{NTF_ID_STARTED, true, IDS_ID_STARTED, nullptr, MsgInfo},
    FixedLine{NTF_ID_OK, false, IDS_ID_OK, nullptr, MsgSuccess},
    FixedLine{NTF_ID_FAILED, false, IDS_ID_FAILED, nullptr, MsgFailure},
    FixedLine{NTF_VERIFY_OK, false, IDS_VERIFY_OK, nullptr, MsgSuccess},
    FixedLine{NTF_VERIFY_FAILED, false, IDS_VERIFY_FAILED, nullptr, MsgFailure},
    FixedLine{NTF_ERASE_STARTED_CODE, true, IDS_ERASE_STARTED_CODE, nullptr, MsgInfo},
    FixedLine{NTF_ERASE_STARTED_DATA, true, IDS_ERASE_STARTED_DATA, nullptr, MsgInfo},
    FixedLine{NTF_ERASE_STARTED_SPECIAL, true, IDS_ERASE_STARTED_SPECIAL, nullptr, MsgInfo},
    FixedLine{NTF_VERIFY_STARTED_CODE, true, IDS_VERIFY_STARTED_CODE, nullptr, MsgInfo},
    FixedLine{NTF_VERIFY_STARTED_DATA, true, IDS_VERIFY_STARTED_DATA, nullptr, MsgInfo},
    FixedLine{NTF_VERIFY_STARTED_SPECIAL, true, IDS_VERIFY_STARTED_SPECIAL, nullptr, MsgInfo},
    FixedLine{NTF_READ_STARTED_CODE, true, IDS_READ_STARTED_CODE, nullptr, MsgInfo},
    FixedLine{NTF_READ_STARTED_DATA, true, IDS_READ_STARTED_DATA, nullptr, MsgInfo},
    FixedLine{NTF_READ_STARTED_SPECIAL, true, IDS_READ_STARTED_SPECIAL, nullptr, MsgInfo},
    FixedLine{NTF_WRITE_STARTED_CODE, true, IDS_WRITE_STARTED_CODE, nullptr, MsgInfo},
    FixedLine{NTF_WRITE_STARTED_DATA, true, IDS_WRITE_STARTED_DATA, nullptr, MsgInfo},
    FixedLine{NTF_WRITE_STARTED_SPECIAL, true, IDS_WRITE_STARTED_SPECIAL, nullptr, MsgInfo},
    FixedLine{NTF_CANCELLED, false, IDS_CANCELLED, nullptr, MsgFailure},
    FixedLine{NTF_CHECKSUM_OK, false, 0, "CheckSum OK", MsgInfo},
    FixedLine{NTF_CHECKSUM_FAILED, false, 0, "CheckSum failed", MsgError},
    FixedLine{NTF_CHECKSUM_STARTED, false, 0, "CheckSum started...", MsgInfo},
    FixedLine{NTF_UPGRADE_OK, false, 0, "Upgrade OK", MsgInfo},
    FixedLine{NTF_UPGRADE_FAILED, false, 0, "Upgrade failed", MsgError},
    FixedLine{NTF_UPGRADE_STARTED, false, 0, "Upgrade started...", MsgInfo},
};

constexpr std::array<const char*, 6> kBoardErrors = {
    "Timeout error",           "Incorrect checksum",      "Board cannot recognize command",
    "Board cannot accept command data", "Software error on board", "Hardware error on board",
};

std::vector<LogLine> BoardErrorLines(std::uint32_t code) {
    // Codes 1 to 6 index the table from zero, so code 3 gives "Board cannot recognize command";
    // code 0 or anything above 6 gives the two-line hardware message.
    if (code >= 1 && code <= kBoardErrors.size()) return {{kBoardErrors[code - 1], MsgError}};
    return {{"Hardware error, possibly target device is not installed", MsgError},
            {"Please make sure that the target device is installed correctly", MsgError}};
}

LogLine BlankCheckResult(const char* memory, std::uint32_t cells) {
    // Singular and plural are chosen by count: 12 cells of Data give "12 cells of Data Memory are
    // not cleared".
    if (cells == 0) return {FormatText("%s Memory is cleared", memory), MsgInfo};
    if (cells == 1) return {FormatText("1 cell of %s Memory is not cleared", memory), MsgError};
    return {FormatText("%u cells of %s Memory are not cleared", cells, memory), MsgError};
}

LogLine VerifyResult(std::uint32_t mismatches) {
    if (mismatches == 0) return {"All the cells from file were successfully compared", MsgError};
    return {FormatText("%u ", mismatches) + (mismatches == 1 ? "cell from file did not match during verification."
                                                              : "cells from file did not match during verification."),
            MsgError};
}

LogLine BoardInformation(const std::vector<std::uint8_t>& b) {
    // A block shorter than five bytes yields an empty plain line instead of reading past its end.
    if (b.size() < 5) return {"", MsgPlain};
    // The name depends only on b[0] being 1; b[3] and b[4] are printed before the four-digit year,
    // which is b[2] plus 2000.
    return {FormatText("Device:%s  Version:%02d  Date:%02d/%02d/%04d", b[0] == 1 ? "Korvane" : "Unknown", b[1], b[3],
                       b[4], b[2] + 2000),
            MsgPlain};
}

LogLine FirmwareChecksum(const std::vector<std::uint8_t>& b) {
    if (b.size() < 4) return {"", MsgPlain};
    // The first value reads big-endian and the second little-endian: bytes 12 34 78 56 give
    // "CheckSum 1234 5678 ".
    return {FormatText("CheckSum %04x %04x ", b[0] * 256 + b[1], b[3] * 256 + b[2]), MsgPlain};
}

}  // namespace

const char* LoadString(int id) {
    const auto entry = std::find_if(kStrings.begin(), kStrings.end(), [id](const StringEntry& e) { return e.id == id; });
    // An unknown id returns an empty string rather than null.
    return entry == kStrings.end() ? "" : entry->text;
}

std::vector<LogLine> LogLinesFor(const Notification& n) {
    const auto fixed =
        std::find_if(kFixedLines.begin(), kFixedLines.end(), [&n](const FixedLine& line) { return line.code == n.code; });
    if (fixed != kFixedLines.end()) {
        std::vector<LogLine> lines;
        // Lines that start an action get an empty plain separator above them.
        if (fixed->blankFirst) lines.push_back({"", MsgPlain});
        lines.push_back({fixed->stringId ? LoadString(fixed->stringId) : fixed->text, fixed->level});
        return lines;
    }
    switch (n.code) {
    case NTF_BOARD_ERROR: return BoardErrorLines(n.value);
    case NTF_ID_DATA: return {BoardInformation(n.block)};
    case NTF_CHECKSUM_DATA: return {FirmwareChecksum(n.block)};
    case NTF_BLANK_RESULT_CODE: return {BlankCheckResult("Code", n.value)};
    case NTF_BLANK_RESULT_DATA: return {BlankCheckResult("Data", n.value)};
    case NTF_BLANK_RESULT_SPECIAL: return {BlankCheckResult("Special", n.value)};
    case NTF_VERIFY_MISMATCHES: return {VerifyResult(n.value)};
    case NTF_PORT_NOTICE: return {{std::string(n.block.begin(), n.block.end()), MsgInfo}};
    // Codes in neither the table nor this switch log nothing.
    default: return {};
    }
}

LogLine VerifyCountLine(std::uint32_t mismatches) { return VerifyResult(mismatches); }

bool IsVerifyFailureLine(std::string_view text) {
    // This matches the fixed "Verify failed" text and VerifyResult's mismatch lines; the
    // zero-mismatch line does not match.
    return text == "Verify failed" || text.ends_with("did not match during verification.");
}

}  // namespace korvane
