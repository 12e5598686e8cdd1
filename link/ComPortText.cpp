/*
 * Turns the settings string of CComPort::Configure into PortSettings and an optional device path,
 * and answers small questions about port names. ParsePortSettings first decides whether the text
 * starts with a system device or names a COM port. It then finds each key anywhere in the rest
 * without regard to case, so the keys may come in any order.
 */
#include "link/ComPortText.h"

#include "catalogue/TextCompare.h"
#include "platform/PortNames.h"

#include <charconv>

namespace korvane {
namespace {

// Position just behind the first case-insensitive occurrence of key, or npos.
std::size_t ValueAfter(std::string_view text, std::string_view key) {
    for (std::size_t at = 0; at + key.size() <= text.size(); ++at)
        if (EqualsIgnoringCase(text.substr(at, key.size()), key)) return at + key.size();
    return std::string_view::npos;
}

void ReadNumber(std::string_view text, std::string_view key, std::uint32_t& field) {
    const std::size_t at = ValueAfter(text, key);
    if (at == std::string_view::npos) return;
    std::uint32_t value = 0;
    // from_chars stops at the first non-digit, so "baud=19200 parity=N" gives 19200; no digits, a
    // sign or a value past 32 bits leaves field unchanged.
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    (void)end;
    if (error == std::errc{}) field = value;
}

// COM1..COM8, the names the settings string gives by number.
bool IsSettingsComName(std::string_view name) {
    return name.size() == 4 && name.starts_with("COM") && name[3] >= '1' && name[3] <= '8';
}

}  // namespace

std::uint32_t ParsePortSettings(std::string_view text, ParsedPortSettings& parsed) {
    std::string_view keys = text;
    const std::size_t colon = text.find(": ");
    const std::string_view head = text.substr(0, colon);
    // COM1..COM8 go by number; any other device name becomes the path, and keys are then sought
    // only after ": ".
    if (!text.empty() && platform::IsDeviceName(head) && !IsSettingsComName(head)) {
        parsed.devicePath = std::string(head);
        keys = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 2);
    } else if (const std::size_t at = ValueAfter(text, "COM"); at != std::string_view::npos) {
        // The whole number counts: "COM12" is not COM1.
        const bool oneDigit = at < text.size() && text[at] >= '1' && text[at] <= '8' &&
                              (at + 1 == text.size() || text[at + 1] < '0' || text[at + 1] > '9');
        // COM0, COM9 and COM12 are all refused; COM3 becomes port 2, counted from zero.
        if (!oneDigit) return PORT_BAD_PORT;
        parsed.settings.port = static_cast<std::uint32_t>(text[at] - '1');
        parsed.devicePath.clear();
    }

    ReadNumber(keys, "BAUD=", parsed.settings.baud);
    ReadNumber(keys, "DATA=", parsed.settings.dataBits);

    if (const std::size_t at = ValueAfter(keys, "PARITY="); at != std::string_view::npos) {
        // Only the first letter counts, so "parity=Even" is even; the values are Windows' DCB
        // parity numbers.
        switch (at < keys.size() ? LowerAscii(keys[at]) : '\0') {
        case 'e': parsed.settings.parity = 2; break;
        case 'm': parsed.settings.parity = 3; break;
        case 'n': parsed.settings.parity = 0; break;
        case 'o': parsed.settings.parity = 1; break;
        case 's': parsed.settings.parity = 4; break;
        // Fields read before a refused key keep their new values.
        default: return PORT_BAD_PARITY;
        }
    }

    // "1.5" is tested before "1"; "stop=15" matches none of the cases and is refused.
    if (const std::size_t at = ValueAfter(keys, "STOP="); at != std::string_view::npos) {
        const std::string_view value = keys.substr(at);
        if (value.starts_with("1.5")) {
            parsed.settings.stopBits = 1;
        } else if (value == "1" || value.starts_with("1 ")) {
            parsed.settings.stopBits = 0;
        } else if (value.starts_with('2')) {
            parsed.settings.stopBits = 2;
        } else {
            return PORT_BAD_STOP_BITS;
        }
    }
    return PORT_OK;
}


std::string DefaultPortPath(std::string_view portName) { return platform::DefaultPortDevice(portName); }

bool Utils::IsPortAvailable(int index) { return index >= 0 && index <= 7; }

bool Utils::IsPortAvailable(std::string_view name) {
    // The match is exact and case-sensitive: "com1" is not available.
    for (int index = 0; index < 8; ++index)
        if (name == "COM" + std::to_string(index + 1)) return IsPortAvailable(index);
    return false;
}

std::string Utils::GetFolder(std::string_view path) {
    // "a/b/c.hex" gives "a/b/" with the slash kept; a path with no slash gives an empty string.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace korvane
