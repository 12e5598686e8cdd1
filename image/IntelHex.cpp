#include "image/IntelHex.h"

#include "catalogue/DeviceTable.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace korvane {
namespace {

constexpr const char* kInvalidLineText = "Invalid HEX file : line %d %s";
constexpr const char* kInvalidAddressText =
    "Invalid address in file. Probably it was created for another chip.";
constexpr const char* kEndOfFileRecord = ":00000001FF";
constexpr unsigned kExtendedLinearAddress = 4;
constexpr std::size_t kHeaderLength = 9;  // ':' count(2) address(4) type(2)

// ---- reading ---------------------------------------------------------------------------

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A fixed-position field read up to its first non-hex character; missing digits read as 0.
unsigned HexField(std::string_view line, std::size_t position, std::size_t width) {
    unsigned value = 0;
    for (std::size_t i = position; i < position + width && i < line.size(); ++i) {
        const int digit = HexDigit(line[i]);
        if (digit < 0) break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

std::uint8_t DataByte(std::string_view line, unsigned k) {
    return static_cast<std::uint8_t>(HexField(line, kHeaderLength + 2 * std::size_t{k}, 2));
}

// The placement rules: where a record's bytes go and what its checksum failure says.
enum class Placement { ByteEeprom, Code, PicData, Special };

struct Device {
    std::uint32_t codeSize, dataSize, specialSize;
    std::uint32_t codeBase, dataBase, specialBase;
    bool eeprom, wordEeprom;

    // Without a device (a binary image given none), the bytes as they are, from address 0.
    explicit Device(const CHIPINFO* chip)
        : codeSize(chip ? chip->codeSize : 0),
          dataSize(chip ? chip->dataSize : 0),
          specialSize(chip ? chip->specialSize : 0),
          codeBase(chip ? chip->codeBase : 0),
          dataBase(chip ? chip->dataBase : 0),
          specialBase(chip ? chip->specialBase : 0),
          eeprom(!chip || IsSerialEepromMode(chip->programmingMode)),
          wordEeprom(chip && IsWordEepromMode(chip->programmingMode)) {}
};

// A word record covers whole words, from the word of its first byte to the word of its last:
// a record that starts or ends in the middle of a word still marks that word.
std::uint64_t WordStart(std::uint64_t offset) { return offset & ~std::uint64_t{1}; }
std::uint64_t WordEnd(std::uint64_t offset, unsigned count) { return (offset + count + 1) & ~std::uint64_t{1}; }

// Picks the rule for a record at a full file address, or nothing when the record has no
// place in the device: it starts outside every memory, or would run past the end of one.
std::optional<Placement> Place(const Device& d, std::uint64_t address, unsigned count) {
    if (d.eeprom && !d.wordEeprom && address >= d.dataBase && address + count <= d.dataBase + d.dataSize)
        return Placement::ByteEeprom;
    if (address >= d.codeBase && address < std::uint64_t{d.codeBase} + d.codeSize) {
        if (d.codeBase + WordEnd(address - d.codeBase, count) > std::uint64_t{d.codeBase} + d.codeSize)
            return std::nullopt;
        return Placement::Code;
    }
    if (!d.eeprom && d.dataSize != 0 && address >= d.dataBase &&
        address < std::uint64_t{d.dataBase} + 2ULL * d.dataSize) {
        const std::uint64_t offset = (address - d.dataBase) / 2;
        if (offset + (count + 1) / 2 > d.dataSize) return std::nullopt;
        return Placement::PicData;
    }
    if (address < d.specialBase || address >= std::uint64_t{d.specialBase} + d.specialSize)
        return std::nullopt;
    if (d.specialBase + WordEnd(address - d.specialBase, count) > std::uint64_t{d.specialBase} + d.specialSize)
        return std::nullopt;
    return Placement::Special;
}

// The memory rules' messages name the section by the first four letters of the memory's
// name, followed by " SECTION".
std::string SectionMessage(std::string_view memoryName, int lineNumber, const char* lineText) {
    const std::string section(memoryName.substr(0, 4));
    return FormatText("Invalid CHECKSUM in HEX file (%s SECTION): line %d %s", section.c_str(), lineNumber,
                      lineText);
}

std::string ChecksumFailureText(Placement placement, int lineNumber, const std::string& line) {
    switch (placement) {
    case Placement::ByteEeprom:
        return FormatText("Invalid CHECKSUM in HEX file: line %d %s", lineNumber, line.c_str());
    case Placement::Code: return SectionMessage("CODE", lineNumber, line.c_str());
    case Placement::PicData: return SectionMessage("DATA", lineNumber, line.c_str());
    case Placement::Special: return SectionMessage("SPECIAL", lineNumber, "");  // no line text for this one
    }
    return {};
}

// Stores the record's data bytes; returns the first marked byte and how many to mark.
struct MarkSpan {
    ImageMemory* memory;
    std::uint64_t first, count;
};

MarkSpan StoreRecord(CHexDoc& doc, const Device& d, Placement placement, std::uint64_t address,
                     std::string_view line, unsigned count) {
    auto storeWords = [&](ImageMemory& memory, std::uint64_t offset) {
        // The file holds words low byte first, the image high byte first: the file byte at an
        // even offset is the low byte of its word, whatever offset the record starts at.
        for (unsigned k = 0; k < count; ++k) memory.bytes[(offset + k) ^ 1] = DataByte(line, k);
        return MarkSpan{&memory, WordStart(offset), WordEnd(offset, count) - WordStart(offset)};
    };
    switch (placement) {
    case Placement::ByteEeprom: {
        ImageMemory& data = doc.Data();
        const std::uint64_t offset = address - d.dataBase;
        for (unsigned k = 0; k < count; ++k) data.bytes[offset + k] = DataByte(line, k);
        return {&data, offset, count};
    }
    case Placement::Code:
        return storeWords(doc.Code(), address - d.codeBase);
    case Placement::PicData: {
        // Each Data byte is a word in the file; its high byte is dropped.
        ImageMemory& data = doc.Data();
        const std::uint64_t offset = (address - d.dataBase) / 2;
        for (unsigned k = 0; k < count; k += 2) data.bytes[offset + k / 2] = DataByte(line, k);
        return {&data, offset, count / 2};
    }
    case Placement::Special:
        return storeWords(doc.Special(), address - d.specialBase);
    }
    return {nullptr, 0, 0};
}

// The standard record checksum, type byte included; used for extended address records.
bool HasValidRecordChecksum(std::string_view line, unsigned count, unsigned type, unsigned address) {
    unsigned sum = count + type + (address & 0xFF) + (address >> 8);
    for (unsigned k = 0; k <= count; ++k) sum += DataByte(line, k);
    return (sum & 0xFF) == 0;
}

// ---- writing ---------------------------------------------------------------------------

enum class Layout { Word, PicData, Byte };

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& text, unsigned value) {
    text.push_back(kHexDigits[(value >> 4) & 0xF]);
    text.push_back(kHexDigits[value & 0xF]);
}

// Formats records, inserting an extended linear address record whenever the upper
// 16 bits of the address change.
class RecordWriter {
public:
    explicit RecordWriter(LineSink& sink) : sink_(sink) {}

    void Write(std::uint32_t address, std::span<const std::uint8_t> data) {
        const std::uint32_t upper = address >> 16;
        if (upper != upper_) {
            upper_ = upper;
            const std::array<std::uint8_t, 2> value = {static_cast<std::uint8_t>(upper >> 8),
                                                       static_cast<std::uint8_t>(upper)};
            Emit(kExtendedLinearAddress, 0, value);
        }
        Emit(0, address & 0xFFFF, data);
    }

private:
    void Emit(unsigned type, std::uint32_t address, std::span<const std::uint8_t> data) {
        line_.clear();
        line_.push_back(':');
        unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
        AppendHexByte(line_, static_cast<unsigned>(data.size()));
        AppendHexByte(line_, address >> 8);
        AppendHexByte(line_, address & 0xFF);
        AppendHexByte(line_, type);
        for (std::uint8_t byte : data) {
            AppendHexByte(line_, byte);
            sum += byte;
        }
        AppendHexByte(line_, (0x100 - (sum & 0xFF)) & 0xFF);
        line_.append("\r\n");
        sink_.Write(line_);
    }

    LineSink& sink_;
    std::uint32_t upper_ = 0;
    std::string line_;
};

// A memory seen as cells: words in word layout (a word is defined when either byte is),
// bytes otherwise. Each cell knows its file address and its bytes in file order.
class CellWalk {
public:
    CellWalk(const ImageMemory& memory, std::uint32_t base, Layout layout)
        : memory_(memory), base_(base), layout_(layout) {}

    std::uint32_t Count() const { return layout_ == Layout::Word ? memory_.Size() / 2 : memory_.Size(); }
    std::uint32_t MaxPerRecord() const { return layout_ == Layout::Byte ? 16 : 8; }

    bool IsDefined(std::uint32_t cell) const {
        if (layout_ != Layout::Word) return memory_.marks[cell] != CellMark::MarkEmpty;
        return memory_.marks[2 * cell] != CellMark::MarkEmpty ||
               memory_.marks[2 * cell + 1] != CellMark::MarkEmpty;
    }

    std::uint32_t Address(std::uint32_t cell) const {
        return base_ + (layout_ == Layout::Byte ? cell : 2 * cell);
    }

    void AppendBytes(std::uint32_t cell, std::vector<std::uint8_t>& out) const {
        switch (layout_) {
        case Layout::Word:
            out.push_back(memory_.bytes[2 * cell + 1]);
            out.push_back(memory_.bytes[2 * cell]);
            break;
        case Layout::PicData:
            out.push_back(memory_.bytes[cell]);
            out.push_back(0);
            break;
        case Layout::Byte:
            out.push_back(memory_.bytes[cell]);
            break;
        }
    }

private:
    const ImageMemory& memory_;
    std::uint32_t base_;
    Layout layout_;
};

// Consecutive defined cells go in one record, up to the record's size; an undefined cell
// or a 64 KB boundary ends the record.
void WriteMemory(RecordWriter& writer, const ImageMemory& memory, std::uint32_t base, Layout layout) {
    const CellWalk walk(memory, base, layout);
    std::vector<std::uint8_t> record;
    std::uint32_t runStart = 0, runCells = 0;
    auto flush = [&] {
        if (runCells != 0) writer.Write(walk.Address(runStart), record);
        record.clear();
        runCells = 0;
    };
    for (std::uint32_t cell = 0; cell < walk.Count(); ++cell) {
        if (!walk.IsDefined(cell)) {
            flush();
            continue;
        }
        if (runCells != 0 && (walk.Address(cell) >> 16) != (walk.Address(runStart) >> 16)) flush();
        if (runCells == 0) runStart = cell;
        walk.AppendBytes(cell, record);
        if (++runCells == walk.MaxPerRecord()) flush();
    }
    flush();
}

// The text of a memory with every cell defined: 16 bytes a record, each record 13 characters
// besides its data, and an extended address record wherever it may cross 64 KB.
std::size_t WholeMemoryText(const ImageMemory& memory, std::uint32_t base, Layout layout) {
    if (!memory.IsPresent()) return 0;
    const std::size_t bytes = std::size_t{memory.Size()} * (layout == Layout::PicData ? 2 : 1);
    const std::size_t extended = (base + bytes) / 0x10000 - base / 0x10000 + 1;
    return 2 * bytes + 13 * ((bytes + 15) / 16) + 17 * extended;
}

}  // namespace

FileResult ReadIntelHex(CHexDoc& doc, LineSource& lines, const CHIPINFO& chip, Prompter& prompter) {
    doc.LayOutEmpty(chip);
    const Device device(&chip);
    auto fail = [&prompter](std::string text, MessageIcon icon) {
        prompter.ShowMessage(text, icon);
        return FileResult::Failed(std::move(text));
    };

    std::uint32_t upperAddress = 0;
    int lineNumber = 0;
    while (std::optional<std::string> next = lines.NextLine()) {
        const std::string& line = *next;
        ++lineNumber;
        if (line.empty()) continue;  // a blank line neither ends the file nor breaks it
        const unsigned count = HexField(line, 1, 2);
        const unsigned address16 = HexField(line, 3, 4);
        const unsigned type = HexField(line, 7, 2);
        const bool wellFormed = line.size() >= kHeaderLength + 2 && line.size() == 11 + 2 * std::size_t{count};

        if (type == kExtendedLinearAddress) {
            if (!wellFormed || count != 2 || !HasValidRecordChecksum(line, count, type, address16))
                return fail(FormatText(kInvalidLineText, lineNumber, line.c_str()), MessageIcon::None);
            upperAddress = (std::uint32_t{DataByte(line, 0)} << 8) | DataByte(line, 1);
            continue;
        }
        if (count == 0 && line.size() >= kHeaderLength + 2) return FileResult::Ok();
        if (!wellFormed) return fail(FormatText(kInvalidLineText, lineNumber, line.c_str()), MessageIcon::None);

        const std::uint64_t address = (std::uint64_t{upperAddress} << 16) + address16;
        const std::optional<Placement> placement = Place(device, address, count);
        if (!placement) return fail(kInvalidAddressText, MessageIcon::Error);

        const MarkSpan marks = StoreRecord(doc, device, *placement, address, line, count);
        // The type byte is left out of the sum, as the files this program accepts expect.
        unsigned sum = count + (address16 & 0xFF) + (address16 >> 8);
        for (unsigned k = 0; k <= count; ++k) sum += DataByte(line, k);
        if ((sum & 0xFF) != 0)
            return fail(ChecksumFailureText(*placement, lineNumber, line), MessageIcon::Error);
        std::fill_n(marks.memory->marks.begin() + static_cast<std::ptrdiff_t>(marks.first),
                    marks.count, CellMark::MarkDefined);
    }
    return FileResult::Ok();
}

void WriteIntelHex(const CHexDoc& doc, LineSink& sink) {
    const Device device(doc.Device());
    const Layout dataLayout = device.eeprom ? Layout::Byte : Layout::PicData;
    sink.Reserve(WholeMemoryText(doc.Code(), device.codeBase, Layout::Word) +
                 WholeMemoryText(doc.Data(), device.dataBase, dataLayout) +
                 WholeMemoryText(doc.Special(), device.specialBase, Layout::Word) +
                 std::string_view(kEndOfFileRecord).size());
    RecordWriter writer(sink);
    if (doc.Code().IsPresent()) WriteMemory(writer, doc.Code(), device.codeBase, Layout::Word);
    if (doc.Data().IsPresent()) WriteMemory(writer, doc.Data(), device.dataBase, dataLayout);
    if (doc.Special().IsPresent()) WriteMemory(writer, doc.Special(), device.specialBase, Layout::Word);
    sink.Write(kEndOfFileRecord);
}

}  // namespace korvane
