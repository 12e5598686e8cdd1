#pragma once

#include "image/TextLines.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::testing {

// One Intel HEX record with the standard checksum (type byte included).
inline std::string Record(unsigned address, unsigned type, const std::vector<std::uint8_t>& data) {
    char head[16];
    std::snprintf(head, sizeof head, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    std::string line = head;
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    for (std::uint8_t byte : data) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", byte);
        line += hex;
        sum += byte;
    }
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + checksum;
}

// A data record and its line end, as assemblers write them, and the closing record.
inline std::string DataRecord(unsigned address, const std::vector<std::uint8_t>& bytes) {
    return Record(address, 0, bytes) + "\n";
}
inline constexpr const char* kEndRecord = ":00000001FF\n";

inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

class TextSource final : public LineSource {
public:
    explicit TextSource(const std::string& text) : stream_(text), source_(stream_) {}
    std::optional<std::string> NextLine() override { return source_.NextLine(); }

private:
    std::istringstream stream_;
    StreamLineSource source_;
};

// Decodes HEX text independently of the reader: absolute address -> byte, checking every
// record's checksum and line end. Fails the calling test through the returned flag.
struct DecodedHex {
    std::map<std::uint32_t, std::uint8_t> bytes;
    int dataRecords = 0;
    int extendedRecords = 0;
    bool valid = true;
};

inline DecodedHex DecodeHex(const std::string& text) {
    DecodedHex decoded;
    std::uint32_t upper = 0;
    std::size_t position = 0;
    auto byteAt = [](const std::string& line, std::size_t index) {
        return static_cast<std::uint8_t>(std::stoul(line.substr(index, 2), nullptr, 16));
    };
    while (position < text.size()) {
        std::size_t end = text.find("\r\n", position);
        const bool last = end == std::string::npos;
        const std::string line = text.substr(position, last ? std::string::npos : end - position);
        position = last ? text.size() : end + 2;
        if (line.size() < 11 || line[0] != ':') return decoded.valid = false, decoded;
        const unsigned count = byteAt(line, 1);
        const unsigned address = byteAt(line, 3) * 256U + byteAt(line, 5);
        const unsigned type = byteAt(line, 7);
        if (line.size() != 11 + 2 * count) return decoded.valid = false, decoded;
        unsigned sum = 0;
        for (std::size_t i = 1; i < line.size(); i += 2) sum += byteAt(line, i);
        if ((sum & 0xFF) != 0) return decoded.valid = false, decoded;
        if (type == 1) {
            if (!last) decoded.valid = false;  // the end record closes the file, with no line end
            return decoded;
        }
        if (last) return decoded.valid = false, decoded;
        if (type == 4) {
            upper = byteAt(line, 9) * 256U + byteAt(line, 11);
            ++decoded.extendedRecords;
            continue;
        }
        ++decoded.dataRecords;
        for (unsigned k = 0; k < count; ++k)
            decoded.bytes[(upper << 16) + address + k] = byteAt(line, 9 + 2 * k);
    }
    decoded.valid = false;  // no end record
    return decoded;
}

}  // namespace korvane::testing
