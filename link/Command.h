#pragma once

#include "catalogue/MemoryTypes.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace korvane {

class NotificationSink;

// Command codes of queued records.
enum CommandCode : std::uint32_t {
    CMD_CHECK_CONNECTION = 0,
    CMD_BOARD_ID = 1,
    CMD_SET_DEVICE_TYPE = 2,
    CMD_READ = 3,
    CMD_WRITE = 4,
    CMD_ERASE = 5,
    CMD_BLANK_CHECK = 6,
    CMD_FIRMWARE_CHECKSUM = 9,
    CMD_VERIFY = 223,
    CMD_UPGRADE = 234,
};

// Device types sent with BOARD_SET_DEVICE besides the devices' programming modes.
inline constexpr std::uint8_t DEVICE_NONE = 0;
inline constexpr std::uint8_t DEVICE_RUN = 8;

// The shared cancel flag: written by the requester, read by the worker between blocks.
using CancelFlag = std::atomic<std::uint32_t>;

// One queued board command. Every field starts zero; the requester fills what its command
// needs. From AddCommand on the queue owns it. buffer and marks point into the open image.
struct COMMAND {
    std::uint32_t code = 0;
    std::uint8_t* buffer = nullptr;
    CellMark* marks = nullptr;
    std::uint32_t length = 0;
    NotificationSink* hwnd = nullptr;  // receives the notifications
    std::uint8_t memoryType = 0;
    std::uint32_t address = 0;
    CancelFlag* cancel = nullptr;
    std::uint8_t programmingMode = 0;
    std::uint32_t start = 0;
};

inline bool IsWordMemory(std::uint8_t memoryType) {
    return memoryType == static_cast<std::uint8_t>(MemoryType::Code) ||
           memoryType == static_cast<std::uint8_t>(MemoryType::Special);
}

// Cells of the record's range: words for Code and Special (a last odd byte goes with its
// whole word), bytes for Data.
inline std::uint32_t CellCount(const COMMAND& cmd) {
    return IsWordMemory(cmd.memoryType) ? cmd.length / 2 + cmd.length % 2 : cmd.length;
}

inline bool IsCancelled(const COMMAND& cmd) {
    return cmd.cancel != nullptr && cmd.cancel->load(std::memory_order_relaxed) != 0;
}

}  // namespace korvane
