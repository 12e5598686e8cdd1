#pragma once

#include "catalogue/MemoryTypes.h"
#include "image/HexDoc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Where each chip's serial number goes in the image and how it counts up:
// "MEMORY:ADDRESS:SIZE[:le|be][:STEP]", e.g. "data:0x10:2:be:1".
struct SerialPlace {
    enum class Order { Little, Big };

    MemoryType memory = MemoryType::Data;
    std::uint32_t address = 0;  // in the memory's own units: words for Code and Special, bytes for Data
    std::uint32_t size = 2;     // bytes, 1 to 4
    Order order = Order::Little;
    std::uint32_t step = 1;     // at least 1, so no number comes twice

    // The first image byte: word memories hold word w at bytes 2w (high) and 2w+1 (low).
    std::uint32_t ByteOffset() const { return HoldsWords(memory) ? 2 * address : address; }
    // The largest number SIZE bytes hold.
    std::uint32_t MaxValue() const;
    // The number's bytes in image order.
    std::vector<std::uint8_t> Bytes(std::uint32_t value) const;

    bool operator==(const SerialPlace&) const = default;
};

// Parses the text form; on failure error says what is wrong with it.
std::optional<SerialPlace> ParseSerialPlace(std::string_view text, std::string& error);
std::string FormatSerialPlace(const SerialPlace& place);

// Empty when the number fits in the device's memory; otherwise why it does not.
std::string CheckSerialPlace(const SerialPlace& place, std::string_view device);

// Empty when every byte of the number lies in the byte ranges [start, end) to be written of
// its memory; otherwise why the number would not reach the chip.
struct WrittenRange {
    MemoryType memory;
    std::uint32_t start = 0, end = 0;
};
std::string CheckSerialWritten(const SerialPlace& place, const std::vector<WrittenRange>& written);

// Puts the number into the image, its cells marked defined; false when it does not fit the
// image's memory.
bool ApplySerialNumber(CHexDoc& image, const SerialPlace& place, std::uint32_t value);

// "1000 (0x03E8)": the number as the log shows it, hex digits for its size.
std::string FormatSerialNumber(const SerialPlace& place, std::uint32_t value);

}  // namespace korvane
