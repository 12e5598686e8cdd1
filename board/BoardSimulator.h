#pragma once

#include "board/BoardChip.h"
#include "board/BoardFault.h"

#include <cstdint>
#include <span>
#include <vector>

namespace korvane::board {

// Device types of BOARD_SET_DEVICE that are not programming modes.
inline constexpr std::uint8_t DEVICE_NONE = 0;
inline constexpr std::uint8_t DEVICE_RUN = 8;

// Error codes of the board's error reply.
enum BoardErrorCode : std::uint8_t {
    BOARD_ERROR_TIMEOUT = 1,
    BOARD_ERROR_CHECKSUM = 2,
    BOARD_ERROR_UNKNOWN_COMMAND = 3,
    BOARD_ERROR_BAD_DATA = 4,
};

// What the board identifies itself with.
inline constexpr std::uint8_t kBoardType = 1;
inline constexpr std::uint8_t kFirmwareVersion = 3;
inline constexpr std::uint8_t kFirmwareYear = 26;  // year - 2000
inline constexpr std::uint8_t kFirmwareDate1 = 12;
inline constexpr std::uint8_t kFirmwareDate2 = 1;

// One request frame and the board's answer to it.
struct BoardExchange {
    std::vector<std::uint8_t> request;  // the frame as received
    std::vector<std::uint8_t> reply;    // the bytes to send; empty: no reply
    std::uint32_t delayMs = 0;          // how long to hold the reply back
    std::uint32_t frameNumber = 0;      // 1-based count of frames received
};

// The byte that makes the sum of the given bytes a multiple of 256.
std::uint8_t ChecksumByte(std::span<const std::uint8_t> bytes);
// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

// The programmer board with a chip in its socket, without any I/O: bytes received go in,
// whole replies come out, one per complete request frame.
class BoardSimulator {
public:
    explicit BoardSimulator(std::vector<FaultRule> faults = {});

    // Takes bytes as they arrive; returns the exchanges of the frames they complete, in order.
    std::vector<BoardExchange> Feed(std::span<const std::uint8_t> bytes);
    // Bytes of a frame still waiting for the rest of it.
    bool HasPartialFrame() const { return !pending_.empty(); }
    // The rest of a frame did not come in time: drops what arrived and answers with a
    // timeout error. The exchange's request holds the dropped bytes; frameNumber is 0.
    BoardExchange DropPartialFrame();

    BoardChip& Chip() { return chip_; }
    const BoardChip& Chip() const { return chip_; }
    // Grows whenever a command changes the chip or the firmware image.
    std::uint64_t ChangeCount() const { return changes_; }

    std::uint8_t DeviceType() const { return deviceType_; }
    bool RunMode() const { return deviceType_ == DEVICE_RUN; }
    bool Upgrading() const { return upgrading_; }
    // Between runs: no programming mode set (idle or run mode) and no upgrade under way. A
    // client's run ends by setting the device type back to none.
    bool AtRest() const { return (deviceType_ == DEVICE_NONE || deviceType_ == DEVICE_RUN) && !upgrading_; }
    std::uint32_t FramesReceived() const { return frames_; }

private:
    BoardExchange Answer(std::vector<std::uint8_t> frame);
    std::vector<std::uint8_t> Execute(const std::vector<std::uint8_t>& frame);
    std::vector<std::uint8_t> Read(std::span<const std::uint8_t> parameters);
    std::vector<std::uint8_t> Write(std::span<const std::uint8_t> parameters);
    std::vector<std::uint8_t> Erase(std::span<const std::uint8_t> parameters);
    std::vector<std::uint8_t> BlankCheck(std::span<const std::uint8_t> parameters);
    std::vector<std::uint8_t> Checksum() const;
    // The cells of a memory of the current device type; null when there is none.
    std::vector<std::uint16_t>* DeviceMemory(std::uint8_t memoryType);

    BoardChip chip_;
    std::vector<FaultRule> faults_;
    std::vector<std::uint32_t> faultMatches_;  // per rule, matching frames so far
    std::vector<std::uint8_t> pending_;
    std::uint8_t deviceType_ = DEVICE_NONE;
    bool upgrading_ = false;
    std::uint32_t frames_ = 0;
    std::uint64_t changes_ = 0;
};

// A reply frame: length (bytes from the echo up to the checksum), echo, fields, checksum.
std::vector<std::uint8_t> MakeReply(std::uint8_t echo, std::span<const std::uint8_t> fields);
std::vector<std::uint8_t> MakeErrorReply(std::uint8_t code);

}  // namespace korvane::board
