/*
 * Handles the serial number's place: parsing and formatting its text form, turning a value into
 * SIZE bytes in the chosen order, and writing those bytes into the image. Two checks give a reason
 * text, or empty when the number fits: CheckSerialPlace tests the place against the device's
 * memory size, and CheckSerialWritten tests it against the byte ranges a write covers.
 * ApplySerialNumber changes the image only when every byte fits.
 */
#include "operations/SerialNumber.h"

#include "catalogue/DeviceTable.h"
#include "catalogue/NumberText.h"

#include <cstdio>

namespace korvane {
namespace {

// Empty parts are kept: "a::b" gives "a", "" and "b"; text without a separator gives one part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

}  // namespace

std::uint32_t SerialPlace::MaxValue() const {
    // Sizes of 4 or more take all 32 bits, which also avoids a shift by 32; size 2 gives (1 << 16)
    // - 1 = 65535.
    return size >= 4 ? 0xFFFFFFFFu : (std::uint32_t{1} << (8 * size)) - 1;
}

std::vector<std::uint8_t> SerialPlace::Bytes(std::uint32_t value) const {
    std::vector<std::uint8_t> bytes(size);
    for (std::uint32_t i = 0; i < size; ++i) {
        const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
        // Byte i is the i-th least significant byte: 0x03E8 of size 2 is 03 E8 in big order and E8
        // 03 in little order.
        bytes[order == Order::Little ? i : size - 1 - i] = byte;
    }
    return bytes;
}

std::optional<SerialPlace> ParseSerialPlace(std::string_view text, std::string& error) {
    const std::vector<std::string_view> parts = Split(text, ':');
    // The generic format message stays when the part count is wrong or parts are left over; each
    // later check replaces it with its own.
    error = "expected MEMORY:ADDRESS:SIZE[:le|be][:STEP], e.g. data:0x10:2:be";
    if (parts.size() < 3 || parts.size() > 5) return std::nullopt;

    SerialPlace place;
    const std::optional<MemoryType> memory = ParseMemoryKey(parts[0]);
    if (!memory) {
        error = "unknown memory \"" + std::string(parts[0]) + "\" (code, data or special)";
        return std::nullopt;
    }
    place.memory = *memory;
    const auto address = ParseNumber(parts[1]);
    // The 0x7FFFFFFF limit keeps 2 * address for word memories within 32 bits in ByteOffset.
    if (!address || *address > 0x7FFFFFFF) {
        error = "bad address \"" + std::string(parts[1]) + "\"";
        return std::nullopt;
    }
    place.address = *address;
    const auto size = ParseNumber(parts[2]);
    if (!size || *size < 1 || *size > 4) {
        error = "the size is 1 to 4 bytes, not \"" + std::string(parts[2]) + "\"";
        return std::nullopt;
    }
    place.size = *size;

    std::size_t next = 3;
    // The fourth part is an order only if it reads le or be in any case; otherwise it is taken as
    // the step: "data:0x10:2:5" gets step 5 and keeps little order.
    if (next < parts.size()) {
        const bool little = EqualsIgnoringCase(parts[next], "le");
        if (little || EqualsIgnoringCase(parts[next], "be")) {
            place.order = little ? SerialPlace::Order::Little : SerialPlace::Order::Big;
            ++next;
        }
    }
    if (next < parts.size()) {
        const auto step = ParseNumber(parts[next]);
        if (!step || *step == 0) {
            error = "the step is a number from 1, not \"" + std::string(parts[next]) + "\"";
            return std::nullopt;
        }
        place.step = *step;
        ++next;
    }
    // Five parts whose fourth is not le or be leave one part over and fail with the generic
    // message.
    if (next != parts.size()) return std::nullopt;
    error.clear();
    return place;
}

std::string FormatSerialPlace(const SerialPlace& place) {
    char text[80];
    // The order and step are always written, so the text has five parts and parses back to the
    // same place.
    std::snprintf(text, sizeof text, "%s:0x%X:%u:%s:%u", MemoryKey(place.memory), place.address, place.size,
                  place.order == SerialPlace::Order::Little ? "le" : "be", place.step);
    return text;
}

std::string CheckSerialPlace(const SerialPlace& place, std::string_view device) {
    const std::uint64_t size = GetChipMemorySize(device, place.memory);
    // The end is summed in 64 bits so that a large offset cannot wrap.
    const std::uint64_t end = std::uint64_t{place.ByteOffset()} + place.size;
    if (size == 0) return std::string(device) + " has no " + MemoryKey(place.memory) + " memory";
    if (end > size) {
        char text[160];
        std::snprintf(text, sizeof text, "the serial number at %s address 0x%X (%u bytes) runs past the end of %s",
                      MemoryKey(place.memory), place.address, place.size, std::string(device).c_str());
        return text;
    }
    return {};
}

std::string CheckSerialWritten(const SerialPlace& place, const std::vector<WrittenRange>& written) {
    const std::uint32_t first = place.ByteOffset();
    // Each byte of the number must lie in some range of the same memory; the first uncovered byte
    // ends the check.
    for (std::uint32_t byte = first; byte < first + place.size; ++byte) {
        bool covered = false;
        for (const WrittenRange& range : written)
            covered = covered || (range.memory == place.memory && byte >= range.start && byte < range.end);
        if (!covered)
            return std::string("the serial number's place (") + FormatSerialPlace(place) +
                   ") is not among the memories and ranges written";
    }
    return {};
}

bool ApplySerialNumber(CHexDoc& image, const SerialPlace& place, std::uint32_t value) {
    ImageMemory& memory = image.Memory(place.memory);
    const std::uint32_t first = place.ByteOffset();
    // Nothing is written when the bytes would pass the image memory's end.
    if (std::uint64_t{first} + place.size > memory.Size()) return false;
    const std::vector<std::uint8_t> bytes = place.Bytes(value);
    for (std::uint32_t i = 0; i < place.size; ++i) {
        memory.bytes[first + i] = bytes[i];
        memory.marks[first + i] = CellMark::MarkDefined;
    }
    return true;
}

std::string FormatSerialNumber(const SerialPlace& place, std::uint32_t value) {
    char text[40];
    // The hex part is zero-padded to two digits per byte: 5 with size 1 gives "5 (0x05)".
    std::snprintf(text, sizeof text, "%u (0x%0*X)", value, static_cast<int>(2 * place.size), value);
    return text;
}

}  // namespace korvane
