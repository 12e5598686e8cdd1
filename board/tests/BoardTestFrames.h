#pragma once

#include "board/BoardSimulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace korvane::board::testing {

using Bytes = std::vector<std::uint8_t>;

// The tests build their frames by hand, so that they check the board against the rule
// rather than against its own helpers.
inline std::uint8_t SumComplement(const Bytes& bytes) {
    unsigned sum = 0;
    for (const std::uint8_t b : bytes) {
        sum += b;
    }
    return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

inline Bytes Request(std::uint8_t command, std::initializer_list<std::uint8_t> parameters = {}) {
    Bytes frame{static_cast<std::uint8_t>(parameters.size() + 1), command};
    frame.insert(frame.end(), parameters.begin(), parameters.end());
    frame.push_back(SumComplement(frame));
    return frame;
}

inline Bytes WriteRequest(std::uint8_t memoryType, std::uint16_t address, const Bytes& data) {
    Bytes frame;
    frame.reserve(data.size() + 6);
    frame.push_back(static_cast<std::uint8_t>(data.size() + 4));
    frame.push_back(0x04);
    frame.push_back(memoryType);
    frame.push_back(static_cast<std::uint8_t>(address & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(address >> 8));
    for (const std::uint8_t b : data) {
        frame.push_back(b);
    }
    frame.push_back(SumComplement(frame));
    return frame;
}

inline Bytes ReadRequest(std::uint8_t memoryType, std::uint16_t address, std::uint8_t cells) {
    return Request(0x03, {memoryType, static_cast<std::uint8_t>(address & 0xFF),
                          static_cast<std::uint8_t>(address >> 8), cells});
}

inline Bytes BlankCheckRequest(std::uint8_t memoryType, std::uint16_t size) {
    return Request(0x06, {memoryType, static_cast<std::uint8_t>(size & 0xFF), static_cast<std::uint8_t>(size >> 8)});
}

// A reply as the board should send it: length = bytes from the echo up to the checksum.
inline Bytes Reply(std::uint8_t echo, std::initializer_list<std::uint8_t> fields) {
    Bytes reply{static_cast<std::uint8_t>(fields.size() + 1), echo};
    reply.insert(reply.end(), fields.begin(), fields.end());
    reply.push_back(SumComplement(reply));
    return reply;
}

inline Bytes ErrorReply(std::uint8_t code) { return Reply(0xEC, {code}); }

// Feeds one whole frame and returns the one reply it must produce.
inline Bytes Exchange(BoardSimulator& board, const Bytes& frame) {
    const std::vector<BoardExchange> exchanges = board.Feed(frame);
    EXPECT_EQ(exchanges.size(), 1u);
    return exchanges.empty() ? Bytes{} : exchanges.front().reply;
}

inline constexpr std::uint8_t kData = 1;
inline constexpr std::uint8_t kCode = 2;
inline constexpr std::uint8_t kSpecial = 4;

}  // namespace korvane::board::testing
