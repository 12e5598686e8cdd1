#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvane {

// Command bytes of the board's wire protocol.
enum BoardCommand : std::uint8_t {
    BOARD_ECHO = 0x00,
    BOARD_IDENTIFY = 0x01,
    BOARD_SET_DEVICE = 0x02,
    BOARD_READ = 0x03,
    BOARD_WRITE = 0x04,
    BOARD_ERASE = 0x05,
    BOARD_BLANK_CHECK = 0x06,
    BOARD_UPGRADE_BEGIN = 0x07,
    BOARD_UPGRADE_END = 0x08,
    BOARD_CHECKSUM = 0x09,
    BOARD_ERROR = 0xEC,  // reply only
};

// At most this many data bytes travel in one BOARD_READ or BOARD_WRITE frame.
inline constexpr std::uint32_t kMaxBlockBytes = 32;

// The byte that makes the sum of a frame's bytes a multiple of 256.
std::uint8_t FrameChecksum(std::span<const std::uint8_t> bytes);

// A request frame: N (command + parameters), command, parameters, checksum.
std::vector<std::uint8_t> BuildFrame(std::uint8_t command, std::span<const std::uint8_t> parameters);

// The process-wide echo sequence: incremented (wrapping) before each echo request,
// so the first request of a run of the program carries 1.
std::uint8_t NextEchoSequence();

}  // namespace korvane
