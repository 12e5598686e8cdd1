/*
 * Builds the board's request frames with their checksum, and hands out the process-wide echo
 * sequence.
 */
#include "link/Protocol.h"

#include <atomic>

namespace korvane {

std::uint8_t FrameChecksum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum += byte;
    }
    // For example, bytes 0x02 0x00 0x05 sum to 7, so the checksum is 249; a sum that is a multiple
    // of 256 gives 0, not 256.
    return static_cast<std::uint8_t>((256U - (sum % 256U)) % 256U);
}

std::vector<std::uint8_t> BuildFrame(std::uint8_t command, std::span<const std::uint8_t> parameters) {
    std::vector<std::uint8_t> frame;
    frame.reserve(parameters.size() + 3);
    frame.push_back(static_cast<std::uint8_t>(parameters.size() + 1));
    frame.push_back(command);
    frame.insert(frame.end(), parameters.begin(), parameters.end());
    frame.push_back(FrameChecksum(frame));
    return frame;
}

std::uint8_t NextEchoSequence() {
    // Lives for the whole program run, shared by every worker.
    static std::atomic<std::uint8_t> echoSequence{0};
    // fetch_add returns the old value, so adding 1 gives the new one; after 255 comes 0.
    return static_cast<std::uint8_t>(echoSequence.fetch_add(1, std::memory_order_relaxed) + 1);
}

}  // namespace korvane
