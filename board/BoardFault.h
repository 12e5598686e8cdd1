#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::board {

enum class FaultKind {
    NoReply,  // the reply is lost: nothing is sent
    Short,    // only the first `argument` bytes of the reply are sent
    BadSum,   // the reply's checksum byte is off by one
    Error,    // an error reply with code `argument` instead of the reply; the command is not run
    Status,   // the status byte is `argument` (commands with a status byte); the command is not run
    BadEcho,  // BOARD_ECHO answers with a different sequence number
    Late,     // the reply leaves `argument` milliseconds late
};

// One injected fault and the frames it applies to:
//   KIND[:ARG]@cmd=C      every frame whose command byte is C (decimal or 0x hex)
//   KIND[:ARG]@cmd=C#K    the K-th frame with command byte C (1-based)
//   KIND[:ARG]@frame=K    the K-th frame received (1-based)
// Kinds: noreply, short[:BYTES] (2 if omitted), badsum, error:CODE, status:VALUE (1..255),
// badecho, late:MS.
struct FaultRule {
    FaultKind kind = FaultKind::NoReply;
    std::uint32_t argument = 0;
    bool byCommand = false;        // else by frame number
    std::uint8_t command = 0;      // with byCommand
    std::uint32_t occurrence = 0;  // the K-th match (1-based); 0 with byCommand means every one
};

// Null with a message for a text that is not a fault rule.
std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string& error);

// The syntax above, for --help and error messages.
extern const char* const kFaultSyntax;

}  // namespace korvane::board
