/*
 * Simulates the chip side of a board: for each programming mode found in the catalogue it keeps a
 * code, a data and a special memory, plus one firmware word array. ModeLayouts is built once,
 * grouping catalogue rows by mode and sizing each memory by the largest device of that mode,
 * capped at 16-bit addresses. BoardChip stores its memories in one flat vector at index mode-index
 * * 3 + slot, in the order the layouts have. Serialize writes only 16-cell lines that differ from
 * a freshly built chip, and Parse reads them back onto a fresh chip. LoadBoardState and
 * SaveBoardState move that text to and from a file.
 */
#include "board/BoardChip.h"

#include "catalogue/DeviceTable.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <unistd.h>
#include <utility>

namespace korvane::board {
namespace {

// Memory types as the byte values that the lookups below receive.
constexpr std::uint8_t kData = static_cast<std::uint8_t>(MemoryType::Data);
constexpr std::uint8_t kCode = static_cast<std::uint8_t>(MemoryType::Code);
constexpr std::uint8_t kSpecial = static_cast<std::uint8_t>(MemoryType::Special);

// 16-bit cell addresses on the wire reach no further.
constexpr std::uint32_t kMaxCells = 0x10000;
// Each text line holds 16 cells, so cell addresses in the state file are multiples of 16.
constexpr std::uint32_t kCellsPerLine = 16;
// Must be the whole first line of a state file.
constexpr std::string_view kHeader = "korvane-board state 1";

bool IsOneTimeProgrammable(std::uint8_t mode) {
    return mode == 1 || mode == 2 || mode == 3 || mode == 9;
}

// Builds one layout per programming mode, in ascending mode order because std::map sorts its keys.
// Code and special sizes are halved into two-byte cells, while data stays one byte per cell. For
// example, a data maximum of 0x20000 is capped to 0x10000 cells.
std::vector<ModeLayout> BuildModeLayouts() {
    struct Maxima {
        std::uint32_t code = 0, data = 0, special = 0, wordBits = 0;
    };
    std::map<std::uint8_t, Maxima> modes;
    for (const CHIPINFO& row : ChipRows()) {
        Maxima& m = modes[row.programmingMode];
        m.code = std::max(m.code, row.codeSize);
        m.data = std::max(m.data, row.dataSize);
        m.special = std::max(m.special, row.specialSize);
        m.wordBits = std::max(m.wordBits, row.wordBits);
    }
    std::vector<ModeLayout> layouts;
    for (const auto& [mode, m] : modes) {
        // The blank word comes from the widest word among the devices of the mode.
        const std::uint16_t blankWord = BlankWord(m.wordBits);
        ModeLayout layout;
        layout.mode = mode;
        layout.oneTimeProgrammable = IsOneTimeProgrammable(mode);
        layout.code = {std::min(m.code / 2, kMaxCells), blankWord, 2};
        layout.data = {std::min(m.data, kMaxCells), kBlankDataByte, 1};
        layout.special = {std::min(m.special / 2, kMaxCells), blankWord, 2};
        layouts.push_back(layout);
    }
    return layouts;
}

// A linear scan that returns layouts.size() as a sentinel when the mode is absent; callers compare
// against that size.
std::size_t LayoutIndex(std::uint8_t mode) {
    const auto layouts = ModeLayouts();
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        if (layouts[i].mode == mode) {
            return i;
        }
    }
    return layouts.size();
}

// Slots 0 to 2 fix the order code, data, special within each mode's three entries of memories_; 3
// marks an unknown type.
std::size_t MemorySlot(std::uint8_t memoryType) {
    switch (memoryType) {
    case kCode: return 0;
    case kData: return 1;
    case kSpecial: return 2;
    default: return 3;
    }
}

// Gives the section name used in "mode N name" headers, for slots 0 to 2.
const char* MemoryName(std::size_t slot) {
    static constexpr const char* kNames[] = {"code", "data", "special"};
    return kNames[slot];
}

// Any slot other than 0 or 1 yields special.
const MemoryLayout& SlotLayout(const ModeLayout& layout, std::size_t slot) {
    return slot == 0 ? layout.code : slot == 1 ? layout.data : layout.special;
}

// Appends the lines of a memory that differ from its initial contents.
void WriteCells(std::string& out, const std::vector<std::uint16_t>& cells, std::uint8_t cellBytes,
                const std::vector<std::uint16_t>& initial) {
    // Large enough for "%04X:" or one " %04X" field plus the terminator.
    char text[16];
    for (std::uint32_t line = 0; line < cells.size(); line += kCellsPerLine) {
        const std::size_t end = std::min<std::size_t>(cells.size(), line + kCellsPerLine);
        if (std::equal(cells.begin() + line, cells.begin() + static_cast<std::ptrdiff_t>(end),
                       initial.begin() + line)) {
            continue;
        }
        std::snprintf(text, sizeof text, "%04X:", line);
        out += text;
        for (std::size_t i = line; i < end; ++i) {
            // Two-byte cells print four digits and data cells print two.
            std::snprintf(text, sizeof text, cellBytes == 2 ? " %04X" : " %02X", cells[i]);
            out += text;
        }
        out += '\n';
    }
}

// Accepts exactly `width` digits in either case; for example, "1a0" with width 3 gives 416. Any
// other length or character yields nothing.
std::optional<std::uint32_t> ParseHex(std::string_view digits, std::size_t width) {
    if (digits.size() != width) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

// Accepts one to three digits, so values up to 999 are possible; the caller rejects anything from
// 256 up.
std::optional<std::uint32_t> ParseDecimal(std::string_view digits) {
    if (digits.empty() || digits.size() > 3) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// One cell line: "AAAA: v v v"; lines go up in address, so `lowest` is where the next may start.
bool ParseCellLine(std::string_view line, std::vector<std::uint16_t>& cells, std::uint8_t cellBytes,
                   std::uint32_t& lowest, std::string& error) {
    const std::size_t colon = line.find(':');
    const auto address = colon == std::string_view::npos ? std::nullopt : ParseHex(line.substr(0, colon), 4);
    // The address must be four hex digits, a multiple of 16 and inside the memory.
    if (!address || *address % kCellsPerLine != 0 || *address >= cells.size()) {
        error = "bad cell address";
        return false;
    }
    // Addresses must strictly rise, so a repeated or earlier line is rejected, while gaps are
    // allowed and keep the fresh contents.
    if (*address < lowest) {
        error = "cell lines out of order";
        return false;
    }
    lowest = *address + kCellsPerLine;
    const std::size_t count = std::min<std::size_t>(kCellsPerLine, cells.size() - *address);
    const std::size_t width = cellBytes == 2 ? 4 : 2;
    std::string_view rest = line.substr(colon + 1);
    for (std::size_t i = 0; i < count; ++i) {
        // Each value is one space followed by exactly `width` digits.
        if (rest.size() < width + 1 || rest[0] != ' ') {
            error = "too few cells on the line";
            return false;
        }
        const auto value = ParseHex(rest.substr(1, width), width);
        if (!value) {
            error = "bad cell value";
            return false;
        }
        cells[*address + i] = static_cast<std::uint16_t>(*value);
        rest.remove_prefix(width + 1);
    }
    // Any trailing text, even a single space, is rejected.
    if (!rest.empty()) {
        error = "too many cells on the line";
        return false;
    }
    return true;
}

std::vector<std::uint16_t> BuiltInFirmware() {
    std::vector<std::uint16_t> words(kFirmwareWords);
    for (std::uint32_t w = 0; w < kFirmwareWords; ++w) {
        words[w] = BuiltInFirmwareWord(w);
    }
    return words;
}

}  // namespace

// Returns null for memory types outside code, data and special.
const MemoryLayout* ModeLayout::Memory(std::uint8_t memoryType) const {
    const std::size_t slot = MemorySlot(memoryType);
    return slot < 3 ? &SlotLayout(*this, slot) : nullptr;
}

// Built on the first call and kept for the life of the program, so the span never dangles.
std::span<const ModeLayout> ModeLayouts() {
    static const std::vector<ModeLayout> layouts = BuildModeLayouts();
    return layouts;
}

const ModeLayout* FindModeLayout(std::uint8_t mode) {
    const std::size_t index = LayoutIndex(mode);
    return index < ModeLayouts().size() ? &ModeLayouts()[index] : nullptr;
}

// For example, address 0 gives 0x2A5 and address 1 gives 0x2C2.
std::uint16_t BuiltInFirmwareWord(std::uint32_t address) {
    // An arbitrary fixed pattern of 14-bit words, so that a fresh board has a known checksum.
    return static_cast<std::uint16_t>((address * 0x1D + 0x2A5) & 0x3FFF);
}

// Three memories per layout, in ModeLayouts order, each filled with its blank value; a memory of
// zero cells stays empty.
BoardChip::BoardChip() : firmware_(BuiltInFirmware()) {
    for (const ModeLayout& layout : ModeLayouts()) {
        for (std::size_t slot = 0; slot < 3; ++slot) {
            const MemoryLayout& memory = SlotLayout(layout, slot);
            memories_.emplace_back(memory.cells, memory.blank);
        }
    }
}

std::vector<std::uint16_t>* BoardChip::Cells(std::uint8_t mode, std::uint8_t memoryType) {
    // Shares the single lookup of the const overload.
    return const_cast<std::vector<std::uint16_t>*>(std::as_const(*this).Cells(mode, memoryType));
}

const std::vector<std::uint16_t>* BoardChip::Cells(std::uint8_t mode, std::uint8_t memoryType) const {
    const std::size_t index = LayoutIndex(mode);
    const std::size_t slot = MemorySlot(memoryType);
    if (index >= ModeLayouts().size() || slot >= 3) {
        return nullptr;
    }
    const std::vector<std::uint16_t>& cells = memories_[index * 3 + slot];
    // An empty memory is reported as null, the same as an unknown mode or type.
    return cells.empty() ? nullptr : &cells;
}

// Each word is stored low byte first, so 0x02A5 becomes A5 02.
std::vector<std::uint8_t> BoardChip::FirmwareBytes() const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(firmware_.size() * 2);
    for (const std::uint16_t word : firmware_) {
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return bytes;
}

// Compares against a fresh chip built on each call, so an unchanged chip serialises to the header
// line alone. Every line, including the last, ends in a newline, as Parse requires.
std::string BoardChip::Serialize() const {
    std::string out{kHeader};
    out += '\n';
    const BoardChip fresh;
    std::string body;
    WriteCells(body, firmware_, 2, fresh.firmware_);
    if (!body.empty()) {
        out += "firmware\n" + body + "end\n";
    }
    const auto layouts = ModeLayouts();
    for (std::size_t index = 0; index < layouts.size(); ++index) {
        for (std::size_t slot = 0; slot < 3; ++slot) {
            body.clear();
            WriteCells(body, memories_[index * 3 + slot], SlotLayout(layouts[index], slot).cellBytes,
                       fresh.memories_[index * 3 + slot]);
            // Sections with no changed lines are left out.
            if (!body.empty()) {
                out += "mode " + std::to_string(layouts[index].mode) + " " + MemoryName(slot) + "\n" +
                       body + "end\n";
            }
        }
    }
    return out;
}

// Fills a fresh chip, so unlisted memories and lines keep their initial contents. The chip changes
// only when the whole text parses; on failure it keeps its old state and `error` names the line.
bool BoardChip::Parse(std::string_view text, std::string& error) {
    BoardChip parsed;
    // Holds one flag per memory, plus the firmware at index memories_.size().
    std::vector<bool> seen(parsed.memories_.size() + 1, false);  // the last one is the firmware
    std::vector<std::uint16_t>* section = nullptr;
    std::uint8_t sectionCellBytes = 2;
    std::uint32_t lowest = 0;
    std::size_t lineNumber = 0;
    const auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(lineNumber) + ": " + message;
        return false;
    };

    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Text that does not end in a newline fails, even when its last line is complete.
        if (end == std::string_view::npos) {
            ++lineNumber;
            return fail("the last line is incomplete");
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        ++lineNumber;

        if (lineNumber == 1) {
            if (line != kHeader) {
                return fail("not a korvane-board state file");
            }
            continue;
        }
        // Inside a section, "end" closes it and every other line must be a cell line.
        if (section != nullptr) {
            if (line == "end") {
                section = nullptr;
                continue;
            }
            std::string message;
            if (!ParseCellLine(line, *section, sectionCellBytes, lowest, message)) {
                return fail(message);
            }
            continue;
        }

        std::size_t slotIndex = 0;
        if (line == "firmware") {
            slotIndex = parsed.memories_.size();
            section = &parsed.firmware_;
            sectionCellBytes = 2;
        } else if (line.starts_with("mode ")) {
            const std::string_view rest = line.substr(5);
            const std::size_t blank = rest.find(' ');
            // A mode number must be followed by a space and a memory name.
            const auto mode = blank == std::string_view::npos ? std::nullopt : ParseDecimal(rest.substr(0, blank));
            // Values from 256 up map to the sentinel and are reported as an unknown mode.
            const std::size_t index = mode && *mode < 256 ? LayoutIndex(static_cast<std::uint8_t>(*mode))
                                                            : ModeLayouts().size();
            if (index >= ModeLayouts().size()) {
                return fail("unknown programming mode");
            }
            const std::string_view name = rest.substr(blank + 1);
            std::size_t slot = 0;
            while (slot < 3 && name != MemoryName(slot)) {
                ++slot;
            }
            // A memory with zero cells for this mode cannot be listed.
            if (slot == 3 || parsed.memories_[index * 3 + slot].empty()) {
                return fail("no such memory for this mode");
            }
            slotIndex = index * 3 + slot;
            section = &parsed.memories_[slotIndex];
            sectionCellBytes = SlotLayout(ModeLayouts()[index], slot).cellBytes;
        } else {
            return fail("unexpected line");
        }
        // Each memory, and the firmware, may appear only once.
        if (seen[slotIndex]) {
            return fail("memory listed twice");
        }
        seen[slotIndex] = true;
        // Resets the ordering check for the new section.
        lowest = 0;
    }
    // Reached only for empty text, since a non-empty text either fails earlier or counts its
    // header line.
    if (lineNumber == 0) {
        return fail("empty file");
    }
    // The text ended inside a section.
    if (section != nullptr) {
        return fail("missing end");
    }
    *this = std::move(parsed);
    return true;
}

bool LoadBoardState(const std::string& path, BoardChip& chip, std::string& error) {
    std::string text;
    switch (platform::ReadSmallFile(path, kMaxBoardStateSize, text, error)) {
    case platform::SmallFileStatus::Ok: break;
    // A missing file is not an error: the chip keeps its current contents.
    case platform::SmallFileStatus::Missing: return true;
    case platform::SmallFileStatus::Failed:
    case platform::SmallFileStatus::NotRegular:
    case platform::SmallFileStatus::TooLarge: return false;
    }
    std::string message;
    // On a parse failure the chip is left as it was, because Parse assigns only on success.
    if (!chip.Parse(text, message)) {
        error = path + " is not a valid state file (" + message + ")";
        return false;
    }
    return true;
}

// Writes to a temporary file named with the process id and then renames it over `path`. On every
// failure path it unlinks the temporary and returns false with `error` set.
bool SaveBoardState(const std::string& path, const BoardChip& chip, std::string& error) {
    const std::string text = chip.Serialize();
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = temporary + ": " + std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // An interrupted write is retried.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write also counts as failure, so the loop cannot spin forever.
        if (n <= 0) {
            error = temporary + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // A failed close or rename reports the error and removes the temporary, leaving any old file
    // at `path` untouched.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace korvane::board
