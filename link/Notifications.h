#pragma once

#include "link/Command.h"

#include <cstdint>
#include <vector>

namespace korvane {

// The worker's notification message and its codes.
inline constexpr std::uint32_t WM_WORKER_NOTIFY = 1025;

enum NotificationCode : std::uint32_t {
    NTF_CANNOT_EXECUTE = 0,
    NTF_ERASE_OK = 1,
    NTF_ERASE_FAILED = 2,
    NTF_CHECK_STARTED = 3,
    NTF_CONNECTION_OK = 4,
    NTF_NO_CONNECTION = 5,
    NTF_WRITE_STARTED = 6,
    NTF_WRITE_OK = 7,
    NTF_WRITE_FAILED = 8,
    NTF_PROGRESS = 9,
    NTF_SEND_ERROR = 10,
    NTF_NO_RESPONSE = 11,
    NTF_BOARD_FAILURE = 12,
    NTF_CHECKSUM_ERROR = 13,
    NTF_READ_STARTED = 15,
    NTF_READ_OK = 16,
    NTF_READ_FAILED = 17,
    NTF_RECEIVE_ERROR = 18,
    NTF_SET_TYPE_FAILED = 21,
    NTF_BLANK_STARTED = 23,
    NTF_BLANK_OK = 24,
    NTF_BLANK_FAILED = 25,
    NTF_BOARD_ERROR = 27,
    NTF_PORT_FAILED = 28,
    NTF_ERASE_MESSAGE = 29,  // posted by the main window itself, never by the worker
    NTF_ID_STARTED = 30,
    NTF_ID_OK = 31,
    NTF_ID_FAILED = 32,
    NTF_ID_DATA = 33,
    NTF_VERIFY_OK = 35,
    NTF_VERIFY_FAILED = 36,
    NTF_BLANK_RESULT_CODE = 37,
    NTF_BLANK_RESULT_DATA = 38,
    NTF_BLANK_RESULT_SPECIAL = 39,
    NTF_ERASE_STARTED_CODE = 40,
    NTF_ERASE_STARTED_DATA = 41,
    NTF_ERASE_STARTED_SPECIAL = 42,
    NTF_VERIFY_STARTED_CODE = 43,
    NTF_VERIFY_STARTED_DATA = 44,
    NTF_VERIFY_STARTED_SPECIAL = 45,
    NTF_READ_STARTED_CODE = 46,
    NTF_READ_STARTED_DATA = 47,
    NTF_READ_STARTED_SPECIAL = 48,
    NTF_WRITE_STARTED_CODE = 49,
    NTF_WRITE_STARTED_DATA = 50,
    NTF_WRITE_STARTED_SPECIAL = 51,
    NTF_VERIFY_PROGRESS = 52,
    NTF_CANCELLED = 53,
    NTF_VERIFY_MISMATCHES = 54,
    NTF_CELL_MISMATCH = 55,
    NTF_CELL_OK = 57,
    NTF_CHECKSUM_DATA = 58,
    NTF_CHECKSUM_OK = 59,
    NTF_CHECKSUM_FAILED = 60,
    NTF_CHECKSUM_STARTED = 61,
    NTF_UPGRADE_OK = 62,
    NTF_UPGRADE_FAILED = 63,
    NTF_UPGRADE_STARTED = 64,
    NTF_RUN_MODE_OFF = 65,
    NTF_RUN_MODE_ON = 66,
    NTF_PORT_NOTICE = 67,  // a line from the port for the log, its text in the block
};

// One notification: its code, its value, and for NTF_ID_DATA and NTF_CHECKSUM_DATA the
// reply bytes, owned by the notification.
struct Notification {
    std::uint32_t code = 0;
    std::uint32_t value = 0;
    std::vector<std::uint8_t> block;

    bool operator==(const Notification&) const = default;
};

// Receives the worker's notifications in the order they were posted. Called on the worker
// thread: an implementation hands each one to its own thread without blocking for long.
class NotificationSink {
public:
    virtual ~NotificationSink() = default;
    virtual void Post(Notification notification) = 0;
};

// Hands a notification to the record's receiver, if it has one.
inline void PostNotification(const COMMAND& cmd, std::uint32_t code, std::uint32_t value = 0,
                             std::vector<std::uint8_t> block = {}) {
    if (cmd.hwnd) cmd.hwnd->Post({code, value, std::move(block)});
}

// The cell word of NTF_CELL_OK and NTF_CELL_MISMATCH.
constexpr std::uint32_t CellWord(std::uint8_t memoryType, std::uint32_t cell) {
    return (std::uint32_t{memoryType} << 24) + (cell & 0xFFFF);
}

// The memory variant of a record's start notification: CODE, DATA or SPECIAL follows the
// memory type, except that 16-bit Microwire EEPROMs report their Code as DATA for read,
// write and verify (erase has no such exception).
enum class MemoryVariant { Code = 0, Data = 1, Special = 2 };
MemoryVariant VariantOf(const COMMAND& cmd, bool eraseRecord);
// The variant's code: first + 0 (CODE), + 1 (DATA) or + 2 (SPECIAL), e.g. NTF_READ_STARTED_CODE.
std::uint32_t VariantCode(std::uint32_t codeVariantCode, const COMMAND& cmd);

}  // namespace korvane
