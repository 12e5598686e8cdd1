/*
 * Turns the text of a --fault option into a FaultRule and holds that syntax's help text.
 * ParseFaultRule splits the text at its first '@' into kind and selector, splits an optional ':'
 * argument off the kind, and looks the kind up in kKinds. The selector then sets either a command
 * byte with an optional occurrence, or a frame number. Every failure goes through one lambda whose
 * message quotes the whole text.
 */
#include "board/BoardFault.h"

#include "link/Protocol.h"

#include <array>

namespace korvane::board {
namespace {

// Decimal, or hexadecimal after 0x; nothing else, no sign, at most `maximum`.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t maximum) {
    std::uint32_t base = 10;
    // The 0x prefix counts only with something after it: "0x" alone falls through to decimal and
    // fails on the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Held in 64 bits and checked against `maximum` after each digit, so it cannot wrap, since
    // `maximum` is at most 0xFFFFFFFF. Example: "0x1F" with maximum 255 gives 31; "256" fails at
    // its last digit.
    std::uint64_t value = 0;
    for (const char c : text) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > maximum) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// One row per kind: whether ARG may be given, whether it must be, its inclusive range, and the
// value used when it is omitted.
struct KindName {
    std::string_view name;
    FaultKind kind;
    bool takesArgument;
    bool needsArgument;
    std::uint32_t minimum;
    std::uint32_t maximum;
    std::uint32_t defaultArgument;
};

constexpr std::array<KindName, 7> kKinds = {{
    {"noreply", FaultKind::NoReply, false, false, 0, 0, 0},
    {"short", FaultKind::Short, true, false, 0, 255, 2},
    {"badsum", FaultKind::BadSum, false, false, 0, 0, 0},
    {"error", FaultKind::Error, true, true, 0, 255, 0},
    {"status", FaultKind::Status, true, true, 1, 255, 0},
    {"badecho", FaultKind::BadEcho, false, false, 0, 0, 0},
    {"late", FaultKind::Late, true, true, 0, 3600000, 0},
}};

// The commands whose reply carries a status byte; BoardSimulator.cpp keeps the same list and
// checks it again at run time.
bool HasStatusByte(std::uint8_t command) {
    return command == BOARD_SET_DEVICE || command == BOARD_WRITE || command == BOARD_ERASE ||
           command == BOARD_UPGRADE_BEGIN || command == BOARD_UPGRADE_END;
}

}  // namespace

const char* const kFaultSyntax =
    "Faults (--fault, repeatable): KIND[:ARG]@SELECTOR\n"
    "  KIND:     noreply | short[:BYTES] (default 2) | badsum | error:CODE | status:VALUE (1..255)\n"
    "            | badecho (BOARD_ECHO only) | late:MS\n"
    "  SELECTOR: cmd=C      every frame with command byte C (decimal or 0x hex)\n"
    "            cmd=C#K    the K-th frame with command byte C\n"
    "            frame=K    the K-th frame received (counting from 1)\n"
    "  error and status replace the reply and the command is not carried out; the other kinds\n"
    "  carry it out and spoil or hold back the reply. status applies to commands with a status\n"
    "  byte (2, 4, 5, 7, 8), badecho to BOARD_ECHO (0).\n"
    "  Examples: noreply@cmd=1  short@cmd=0x03#2  error:3@frame=5  late:2500@cmd=0\n";

std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string& error) {
    const auto fail = [&](const std::string& message) -> std::optional<FaultRule> {
        error = "bad fault '" + std::string(text) + "': " + message;
        return std::nullopt;
    };
    // The first '@' ends the kind; a later '@' stays in the selector and makes its number fail to
    // parse.
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) {
        return fail("expected KIND[:ARG]@SELECTOR");
    }
    std::string_view kindText = text.substr(0, at);
    std::string_view selector = text.substr(at + 1);

    std::optional<std::string_view> argumentText;
    // Only the first ':' separates. An empty argument, as in "short:", fails in ParseNumber and is
    // reported as out of range.
    if (const std::size_t colon = kindText.find(':'); colon != std::string_view::npos) {
        argumentText = kindText.substr(colon + 1);
        kindText = kindText.substr(0, colon);
    }
    const KindName* kind = nullptr;
    for (const KindName& candidate : kKinds) {
        if (candidate.name == kindText) {
            kind = &candidate;
        }
    }
    if (kind == nullptr) {
        return fail("unknown kind '" + std::string(kindText) + "'");
    }
    FaultRule rule;
    rule.kind = kind->kind;
    rule.argument = kind->defaultArgument;
    if (argumentText) {
        if (!kind->takesArgument) {
            return fail(std::string(kind->name) + " takes no argument");
        }
        const auto value = ParseNumber(*argumentText, kind->maximum);
        // ParseNumber enforces the upper bound and this checks the lower one, so status:0 fails
        // with "1..255".
        if (!value || *value < kind->minimum) {
            return fail("argument out of range " + std::to_string(kind->minimum) + ".." +
                        std::to_string(kind->maximum));
        }
        rule.argument = *value;
    } else if (kind->needsArgument) {
        return fail(std::string(kind->name) + " needs an argument");
    }

    if (selector.starts_with("cmd=")) {
        selector.remove_prefix(4);
        rule.byCommand = true;
        // Example: "cmd=0x03#2" gives command 3, occurrence 2. Without '#', occurrence stays 0,
        // which the simulator takes as every frame with that command.
        if (const std::size_t hash = selector.find('#'); hash != std::string_view::npos) {
            const auto occurrence = ParseNumber(selector.substr(hash + 1), 0xFFFFFFFF);
            if (!occurrence || *occurrence == 0) {
                return fail("K in cmd=C#K must be 1 or more");
            }
            rule.occurrence = *occurrence;
            selector = selector.substr(0, hash);
        }
        const auto command = ParseNumber(selector, 255);
        if (!command) {
            return fail("command byte must be 0..255");
        }
        rule.command = static_cast<std::uint8_t>(*command);
        // These checks need a command byte. A status or badecho rule with a frame=K selector is
        // accepted, and takes effect only if that frame's command suits it.
        if (rule.kind == FaultKind::Status && !HasStatusByte(rule.command)) {
            return fail("the reply to this command has no status byte");
        }
        if (rule.kind == FaultKind::BadEcho && rule.command != BOARD_ECHO) {
            return fail("badecho applies to BOARD_ECHO (cmd=0) only");
        }
    } else if (selector.starts_with("frame=")) {
        const auto frame = ParseNumber(selector.substr(6), 0xFFFFFFFF);
        if (!frame || *frame == 0) {
            return fail("frame number must be 1 or more");
        }
        rule.occurrence = *frame;
    } else {
        return fail("selector must be cmd=C, cmd=C#K or frame=K");
    }
    return rule;
}

}  // namespace korvane::board
