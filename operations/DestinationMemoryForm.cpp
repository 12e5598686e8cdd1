/*
 * Holds the state and rules of the range dialog for the code, data and special memories. The
 * constructor decides from the request and the device table which memories start checked and
 * enabled, and fills each existing memory's fields with 0 and its last address in hex. SetChecked,
 * SetFrom and SetTo edit that state. Accept parses the fields as hex and checks them against the
 * device's last address. The first failure in kMemoryOrder gives that memory's message.
 */
#include "operations/DestinationMemoryForm.h"

#include "catalogue/DeviceTable.h"

#include <cstdio>

namespace korvane {

namespace {

// Accept returns this text as Result.error for the first memory whose range fails.
const char* RangeMessage(MemoryType type) {
    switch (type) {
    case MemoryType::Code: return "Incorrect range of Code Memory";
    case MemoryType::Data: return "Incorrect range of  DATA Memory";
    case MemoryType::Special: return "Incorrect range of Spec Memory";
    }
    return "";
}

// In Erase mode, a memory the device cannot erase is neither checked nor enabled.
bool IsErasable(std::string_view device, MemoryType type) {
    switch (type) {
    case MemoryType::Code: return IsCodeErasable(device);
    case MemoryType::Data: return IsDataErasable(device);
    case MemoryType::Special: return IsSpecialErasable(device);
    }
    return false;
}

// Lower-case hex with no prefix, e.g. 8191 gives "1fff"; 16 chars hold the eight digits of any
// 32-bit value plus the terminator.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Returns -1 for any character that is not a hex digit, so callers test the result with >= 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Maps a type to its slot in memories_, in the same Code, Data, Special order.
std::size_t DestinationMemoryForm::Index(MemoryType type) {
    switch (type) {
    case MemoryType::Code: return 0;
    case MemoryType::Data: return 1;
    case MemoryType::Special: return 2;
    }
    return 0;
}

// A device with 0 cells of a memory has no such memory and gets nothing; otherwise cells - 1, e.g.
// 0x2000 cells gives 0x1fff.
std::optional<std::uint32_t> DestinationMemoryForm::LastAddress(std::string_view device, MemoryType type) {
    const std::uint32_t cells = GetChipMemoryCells(device, type);
    if (cells == 0) return std::nullopt;
    return cells - 1;
}

// Leading blanks, a sign and a "0x" are taken as a C library reader takes them; a field
// without a digit, or with anything after its digits, is not a number. An empty field is 0,
// as the C library reads it: nothing is left over.
std::int64_t DestinationMemoryForm::ParseField(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The prefix is skipped only when a hex digit follows it. "0x" alone reads the 0, stops at x
    // and so gives -1.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexDigit(text[i + 2]) >= 0)
        i += 2;
    const std::size_t firstDigit = i;
    std::int64_t value = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        // Anything past 32 bits is out of every range; keep it there without overflowing.
        if (value <= 0xFFFFFFFFLL) value = value * 16 + HexDigit(text[i]);
    }
    // No digits ("-", "  ") or anything after them ("1g", "1 ") gives -1.
    if (i == firstDigit || i != text.size()) return -1;
    // "-0" is accepted as 0; any other negative value gives -1.
    return negative && value != 0 ? -1 : value;
}

DestinationMemoryForm::DestinationMemoryForm(const MemoryRequest& request) : device_(request.device) {
    const bool erase = request.mode == ChooserMode::Erase;
    // Every mode other than Ranges takes the whole memory, so the fields stay disabled while the
    // boxes may still be used.
    wholeMemory_ = request.mode != ChooserMode::Ranges;
    for (MemoryType type : kMemoryOrder) {
        Memory& memory = memories_[Index(type)];
        const auto last = LastAddress(device_, type);
        const bool offered =
            last && (type != MemoryType::Data || request.dataEnabled) && (!erase || IsErasable(device_, type));
        // A memory the device has gets its full range even when it is not offered.
        if (last) {
            memory.from = Hex(0);
            memory.to = Hex(*last);
        }
        memory.checked = offered;
        memory.boxEnabled = offered;
        memory.fieldsEnabled = offered && !wholeMemory_;
    }
}

void DestinationMemoryForm::SetChecked(MemoryType type, bool checked) {
    Memory& memory = memories_[Index(type)];
    // Ignored for a box the constructor left disabled, so a memory that was not offered can never
    // be checked.
    if (!memory.boxEnabled) return;
    memory.checked = checked;
    memory.fieldsEnabled = checked && !wholeMemory_;
}

// Unchecked memories are skipped and keep the choice's default. With last 0x1fff, "0" to "2000"
// fails because to > last, and a reversed range such as "10" to "f" fails because to < from.
DestinationMemoryForm::Result DestinationMemoryForm::Accept() const {
    MemoryChoice choice;
    for (MemoryType type : kMemoryOrder) {
        const Memory& memory = memories_[Index(type)];
        if (!memory.checked) continue;
        const auto last = LastAddress(device_, type);
        const std::int64_t from = ParseField(memory.from);
        const std::int64_t to = ParseField(memory.to);
        if (!last || from < 0 || to < 0 || from > *last || to > *last || to < from)
            return {std::nullopt, RangeMessage(type)};
        choice.Of(type) = {true, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to)};
    }
    return {choice, {}};
}

}  // namespace korvane
