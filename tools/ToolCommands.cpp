/*
 * Carries out the subcommands of korvanectl that work on the device catalogue and on image files:
 * the device list, dump, convert, disasm and checksum. Each command first checks the device name
 * and loads the file through Load. Load asks the loader's questions through a FlagPrompter that
 * answers Yes only with --yes. Results go to console.out as text or JSON. Every error leaves by
 * Fail as a single "korvanectl: ..." line on console.err and returns one of the exit codes of
 * ToolCommands.h. OneLine flattens messages that span several lines, and the constant tables
 * kMemories and kHexDigits fix the order and the digits of what is printed.
 */
#include "tools/ToolCommands.h"

#include "catalogue/DeviceChecksum.h"
#include "catalogue/DeviceTable.h"
#include "catalogue/TextCompare.h"
#include "code/AsmSource.h"
#include "code/CodeListing.h"
#include "code/ConfigWords.h"
#include "code/PicCore.h"
#include "image/DocumentFile.h"
#include "image/HexDoc.h"
#include "operations/ImageCommands.h"
#include "tools/FlagPrompter.h"
#include "tools/JsonText.h"
#include "tools/MemorySelection.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <vector>

namespace korvane::tools {
namespace {

using Json = nlohmann::ordered_json;

// Prints the message behind the tool's prefix, flattened by OneLine, and gives back code, so a
// caller can report and return in one statement; called with kExitOk it is a warning on err that
// lets the command go on.
int Fail(const Console& console, int code, std::string_view message) {
    console.err << "korvanectl: " << OneLine(message) << '\n';
    return code;
}

// A refused question gets the prompter's last question plus the --yes hint, since the reason for
// the failure is the missing answer; any other failure passes on the loader's own message. Both
// cases end with kExitFile.
int ReportFileResult(const Console& console, const FileResult& result, const FlagPrompter& prompter) {
    if (result.status == FileResult::Status::Refused)
        return Fail(console, kExitFile, prompter.lastQuestion + " Not confirmed: pass --yes to answer Yes.");
    return Fail(console, kExitFile, result.message);
}

// The name must match a catalogue row exactly; on a miss the message is printed here but the
// caller picks its own exit code, which is why Load and ParseBinaryMemory set kExitUsage
// themselves.
bool CheckChip(const Console& console, const std::string& chip) {
    if (IsChipKnown(chip)) return true;
    Fail(console, kExitUsage,
         "unknown device \"" + chip + "\"; names are case-sensitive, see 'korvanectl devices'");
    return false;
}

// binaryAs: the device's memory a binary file holds; without it, a Data memory of the file's length.
std::optional<CHexDoc> Load(const Console& console, const std::string& chip, const std::filesystem::path& file,
                            bool assumeYes, int& exitCode, std::optional<MemoryType> binaryAs = std::nullopt) {
    // CheckChip returns no code, so exitCode is set here for the caller to return.
    if (!CheckChip(console, chip)) {
        exitCode = kExitUsage;
        return std::nullopt;
    }
    CHexDoc doc;
    FlagPrompter prompter(assumeYes);
    // The file is read against the device's catalogue row, and any question the loader asks goes
    // through prompter.
    const FileResult result = LoadDocument(doc, file, FindChip(chip), prompter);
    if (!result.IsOk()) {
        exitCode = ReportFileResult(console, result, prompter);
        return std::nullopt;
    }
    // Only a binary file is re-laid as the memory named; an Intel HEX file keeps the memories it
    // places itself. TakeBinaryAs returns an empty string on success, else the reason it refused.
    if (binaryAs && !IsHexFileName(file)) {
        if (const std::string why = TakeBinaryAs(doc, *binaryAs, chip, file.string()); !why.empty()) {
            exitCode = Fail(console, kExitFile, why);
            return std::nullopt;
        }
    }
    return doc;
}

// --memory of dump and convert: one memory of the device, which a binary file holds.
bool ParseBinaryMemory(const Console& console, const std::string& chip, const std::optional<std::string>& text,
                       std::optional<MemoryType>& memory, int& exitCode) {
    // exitCode is kExitUsage before any check, so every false return already carries it; without
    // --memory the result is true and memory stays empty.
    exitCode = kExitUsage;
    if (!text) return true;
    if (!CheckChip(console, chip)) return false;
    // The key must name a memory the device actually has: for example --memory special on a device
    // whose Special size is 0 fails with "has no special memory".
    memory = ParseMemoryKey(*text);
    if (!memory) {
        Fail(console, kExitUsage, "--memory: \"" + *text + "\" is not a memory; name one of code, data and special");
        return false;
    }
    if (GetChipMemorySize(chip, *memory) == 0) {
        Fail(console, kExitUsage, chip + " has no " + MemoryKey(*memory) + " memory");
        return false;
    }
    return true;
}

// The catalogue row's raw fields in a fixed key order (ordered_json keeps insertion order); unlike
// the text table, the sizes here are the row's own values and are not converted to cells.
Json RowToJson(const CHIPINFO& row) {
    return Json{{"bitmapId", row.bitmapId},        {"family", row.family},
                {"name", row.name},                {"codeSize", row.codeSize},
                {"dataSize", row.dataSize},        {"specialSize", row.specialSize},
                {"codeBase", row.codeBase},        {"dataBase", row.dataBase},
                {"specialBase", row.specialBase},  {"specFeaturesId", row.specFeaturesId},
                {"programmingMode", row.programmingMode}, {"eraseMask", row.eraseMask},
                {"manufacturer", row.manufacturer}, {"wordBits", row.wordBits}};
}

struct NamedMemory {
    MemoryType type;
    const char* title;
};
// The order of this table is the order in which dump prints the memories, in text and in JSON.
constexpr NamedMemory kMemories[] = {
    {MemoryType::Code, "Code"}, {MemoryType::Data, "Data"}, {MemoryType::Special, "Special"}};

constexpr char kHexDigits[] = "0123456789ABCDEF";

// High nibble first, upper case: 0x3F gives "3F", 0x0A gives "0A".
std::string HexByte(std::uint8_t value) { return {kHexDigits[value >> 4], kHexDigits[value & 0xF]}; }

// A byte as the hex view shows it: "--" when the cell holds no value.
std::string CellText(const ImageMemory& memory, std::uint32_t i) {
    // An empty cell prints as "--" whatever byte it holds, so it can't pass for a value.
    return memory.marks[i] == CellMark::MarkEmpty ? "--" : HexByte(memory.bytes[i]);
}

// Rows of 16 bytes or 8 words; mismatched cells are flagged with '!' after the row.
void PrintMemory(std::ostream& out, const ImageMemory& memory, bool words) {
    // The address column counts words for a word memory, so the second row (byte 16) of Code
    // prints "0008:" and of Data "0010:". A space goes before each byte, or only before the high
    // byte of each word, so a word reads as four digits. The last row is shorter when the size is
    // not a multiple of 16.
    constexpr std::uint32_t kRowBytes = 16;
    for (std::uint32_t row = 0; row < memory.Size(); row += kRowBytes) {
        char address[16];
        std::snprintf(address, sizeof address, "%04X:", words ? row / 2 : row);
        out << address;
        bool mismatch = false;
        const std::uint32_t end = std::min(row + kRowBytes, memory.Size());
        for (std::uint32_t i = row; i < end; ++i) {
            if (!words || i % 2 == 0) out << ' ';
            out << CellText(memory, i);
            mismatch = mismatch || memory.marks[i] == CellMark::MarkMismatch;
        }
        // The flag covers the whole row; the mismatched cells themselves are not marked.
        out << (mismatch ? "  !" : "") << '\n';
    }
}

}  // namespace

// Traced: "a\nb" gives "a. b", "done.\nNext" gives "done. Next", and "\r\n" counts as one break
// because broken just stays true. Breaks before any text are dropped since line is still empty,
// and breaks at the end are dropped because no character follows them.
std::string OneLine(std::string_view message) {
    std::string line;
    line.reserve(message.size() + 8);
    bool broken = false;  // line breaks seen since the last text
    for (const char c : message) {
        if (c == '\n' || c == '\r') {
            broken = true;
            continue;
        }
        if (broken && !line.empty()) {
            const char last = line.back();
            line += last == '.' || last == '!' || last == '?' || last == ':' ? " " : ". ";
        }
        broken = false;
        line += c;
    }
    return line;
}

// No option, or "[All]" in any case, lists every row. Otherwise the catalogue's own spelling of
// the name is kept in maker, so the later row comparison can be exact.
int ListDevices(const Console& console, const std::optional<std::string>& manufacturer, bool json) {
    const char* maker = nullptr;
    if (manufacturer && !EqualsIgnoringCase(*manufacturer, "[All]")) {
        for (const char* name : Manufacturers())
            if (EqualsIgnoringCase(*manufacturer, name)) maker = name;
        if (!maker) {
            std::string known;
            // The unknown-name message lists every manufacturer, joined with ", ".
            for (const char* name : Manufacturers()) known += std::string(known.empty() ? "" : ", ") + name;
            return Fail(console, kExitUsage, "unknown manufacturer \"" + *manufacturer + "\"; known: " + known);
        }
    }
    std::vector<const CHIPINFO*> rows;
    for (const CHIPINFO& row : ChipRows())
        if (!maker || std::string_view(row.manufacturer) == maker) rows.push_back(&row);

    // JSON gives one object per row that passed the filter, an empty array when none did.
    if (json) {
        Json list = Json::array();
        for (const CHIPINFO* row : rows) list.push_back(RowToJson(*row));
        console.out << JsonText(list) << '\n';
        return kExitOk;
    }
    // Sizes in the units the ranges, dialogs and messages use: words for Code and Special.
    char line[160];
    // The header uses the same column widths as the row format below, so the columns line up; the
    // sizes come from GetChipMemoryCells, in words for Code and Special and bytes for Data.
    std::snprintf(line, sizeof line, "%-16s %-18s %11s %11s %14s %4s %5s %6s\n", "NAME", "MANUFACTURER",
                  "CODE(words)", "DATA(bytes)", "SPECIAL(words)", "MODE", "ERASE", "EDITOR");
    console.out << line;
    for (const CHIPINFO* row : rows) {
        std::snprintf(line, sizeof line, "%-16s %-18s %11u %11u %14u %4u %5u %6u\n", row->name, row->manufacturer,
                      GetChipMemoryCells(row->name, MemoryType::Code), GetChipMemoryCells(row->name, MemoryType::Data),
                      GetChipMemoryCells(row->name, MemoryType::Special), unsigned{row->programmingMode},
                      row->eraseMask, row->specFeaturesId);
        console.out << line;
    }
    return kExitOk;
}

int DumpImage(const Console& console, const std::string& chip, const std::filesystem::path& file, bool json,
              bool assumeYes, const std::optional<std::string>& memoryName) {
    // --memory is checked before the file is opened, so a bad key fails as kExitUsage without
    // touching the file.
    int exitCode = kExitOk;
    std::optional<MemoryType> binaryAs;
    if (!ParseBinaryMemory(console, chip, memoryName, binaryAs, exitCode)) return exitCode;
    // With an Intel HEX file --memory is refused rather than ignored.
    if (binaryAs && IsHexFileName(file))
        return Fail(console, kExitUsage, "--memory names the memory a binary file holds; " + file.string() +
                                             " is an Intel HEX file, which places its own");
    const std::optional<CHexDoc> doc = Load(console, chip, file, assumeYes, exitCode, binaryAs);
    if (!doc) return exitCode;

    // Each present memory is one object: size in bytes, bytes as two hex digits per cell (empty
    // cells included) and marks as one digit per cell, the CellMark's numeric value. Absent
    // memories are left out.
    if (json) {
        Json result{{"deviceName", doc->GetDeviceName()}};
        for (const NamedMemory& named : kMemories) {
            const ImageMemory& memory = doc->Memory(named.type);
            if (!memory.IsPresent()) continue;
            std::string bytes, marks;
            bytes.reserve(2 * memory.Size());
            marks.reserve(memory.Size());
            for (std::uint32_t i = 0; i < memory.Size(); ++i) {
                bytes += HexByte(memory.bytes[i]);
                marks += static_cast<char>('0' + static_cast<int>(memory.marks[i]));
            }
            result[MemoryKey(named.type)] = Json{{"size", memory.Size()}, {"bytes", bytes}, {"marks", marks}};
        }
        console.out << JsonText(result) << '\n';
        return kExitOk;
    }
    // An empty device name is how a binary image loaded without a device shows.
    console.out << "Device: " << (doc->GetDeviceName().empty() ? "(binary image)" : doc->GetDeviceName()) << '\n';
    for (const NamedMemory& named : kMemories) {
        const ImageMemory& memory = doc->Memory(named.type);
        if (!memory.IsPresent()) continue;
        const bool words = HoldsWords(named.type);
        // Size in bytes, plus the word count for Code and Special: 4096 bytes reads "(2048
        // words)".
        console.out << '\n' << named.title << " memory, " << memory.Size() << " bytes";
        if (words) console.out << " (" << memory.Size() / 2 << " words)";
        console.out << ":\n";
        PrintMemory(console.out, memory, words);
    }
    return kExitOk;
}

int DisassembleImage(const Console& console, const std::string& chip, const std::filesystem::path& file,
                     DisasmFormat format, bool assumeYes) {
    int exitCode = kExitOk;
    // The checks run in this order: the device is known, the file loads, the device has a PIC
    // core, the image defines a cell, the image carries a device. Each failure returns its own
    // code.
    std::optional<CHexDoc> doc = Load(console, chip, file, assumeYes, exitCode);
    if (!doc) return exitCode;
    if (!code::CoreOf(FindChip(chip)))
        return Fail(console, kExitNotSupported, "disassembly is for PIC devices; " + chip + " has no program memory");
    // Nothing to read would print a heading alone and pass for a program.
    if (!doc->DefinesAnyCell()) return Fail(console, kExitFile, file.string() + ": the file defines no cells");
    // A binary file is loaded as a Data image and carries no device.
    if (doc->GetDeviceName().empty())
        return Fail(console, kExitFile,
                    file.string() + " is a binary file: it holds a Data image and no Code memory; disassemble an "
                                    "Intel HEX file of the program");
    // The listing is built only once every check has passed.
    const code::CodeListing listing(*doc);

    if (format == DisasmFormat::Asm) {
        // No chip holds such a word, so the source cannot give it back: say so before writing it cut.
        if (const std::optional<std::string> wide = WideWordsText(*doc, chip)) {
            const std::string what = *wide + "; no chip holds them and gpasm cuts them";
            if (!assumeYes) return Fail(console, kExitFile, what + ": pass --yes to write them cut, with a comment");
            Fail(console, kExitOk, what + "; written cut, with a comment");
        }
        console.out << code::AsmSource(*doc);
        return kExitOk;
    }
    if (format == DisasmFormat::Json) {
        Json lines = Json::array();
        // Only defined words become objects. operands copies operandCount entries, and label is
        // JSON null when the address has none.
        for (std::uint32_t address = 0; address < listing.Size(); ++address) {
            const code::ListingLine& line = listing.Line(address);
            if (!line.defined) continue;
            Json operands = Json::array();
            for (std::uint8_t i = 0; i < line.instruction.operandCount; ++i) operands.push_back(line.instruction.operands[i]);
            const std::string label = listing.LabelAt(address);
            lines.push_back(Json{{"address", address},
                                 {"word", line.word},
                                 {"mnemonic", line.instruction.mnemonic},
                                 {"operands", operands},
                                 {"label", label.empty() ? Json(nullptr) : Json(label)},
                                 {"text", listing.LineText(address)}});
        }
        console.out << JsonText(lines) << '\n';
        return kExitOk;
    }
    console.out << "Device: " << doc->GetDeviceName() << '\n';
    // The configuration line appears only when the image has a word; an empty description drops
    // the parentheses, as in "Configuration word: 0x3FF1".
    if (const std::optional<std::uint16_t> config = code::ConfigWordOf(*doc)) {
        char word[16];
        std::snprintf(word, sizeof word, "0x%04X", *config);
        const std::string words = code::DescribeConfigWord(*doc);
        console.out << "Configuration word: " << word << (words.empty() ? "" : " (" + words + ")") << '\n';
    }
    console.out << '\n';
    // A label gets its own line before the instruction it marks.
    for (std::uint32_t address = 0; address < listing.Size(); ++address) {
        if (!listing.Line(address).defined) continue;
        if (const std::string label = listing.LabelAt(address); !label.empty()) console.out << label << ":\n";
        console.out << listing.LineText(address) << '\n';
    }
    return kExitOk;
}

int ConvertImage(const Console& console, const std::string& chip, const std::filesystem::path& input,
                 const std::filesystem::path& output, bool assumeYes, const std::optional<std::string>& memoryName) {
    // As in dump, --memory is checked before any file is read.
    int exitCode = kExitOk;
    std::optional<MemoryType> binaryAs;
    if (!ParseBinaryMemory(console, chip, memoryName, binaryAs, exitCode)) return exitCode;
    // --memory is refused only when both files are Intel HEX; if either one is binary, the option
    // names that file's memory.
    if (binaryAs && IsHexFileName(input) && IsHexFileName(output))
        return Fail(console, kExitUsage, "--memory names the memory a binary file holds; " + input.string() +
                                             " and " + output.string() + " are Intel HEX files");
    std::optional<CHexDoc> doc = Load(console, chip, input, assumeYes, exitCode, binaryAs);
    if (!doc) return exitCode;
    // For HEX output the overflow check comes first. The check for wide words runs only for a
    // binary input taken as a memory, since only such a file can bring in words wider than the
    // core.
    if (IsHexFileName(output)) {
        // A HEX file for the device holds what the device can take: a binary file longer than
        // its memory would make a file the device's own loader refuses.
        if (const auto overflow = ImageOverflowText(*doc, chip, input.string())) return Fail(console, kExitFile, *overflow);
        const bool tookBinary = binaryAs && !IsHexFileName(input);
        if (const auto wide = tookBinary ? WideBinaryWordsText(*doc, chip, input.string()) : std::nullopt) {
            if (!assumeYes) return Fail(console, kExitFile, *wide + ": pass --yes to keep them as they are");
            Fail(console, kExitOk, *wide + "; kept as they are");
        }
    } else if (binaryAs) {
        // The binary file holds the memory named, and nothing else is asked about.
        if (!doc->Memory(*binaryAs).IsPresent())
            return Fail(console, kExitFile, input.string() + " holds no " + MemoryKey(*binaryAs) + " memory");
        for (MemoryType type : kMemoryOrder)
            if (type != *binaryAs) doc->Memory(type).Free();
    }
    // A binary input carries no device: its HEX file is laid out for the device named.
    if (!doc->Device()) doc->SetDevice(FindChip(chip));
    FlagPrompter prompter(assumeYes);
    // Saving asks its questions through its own prompter, and a refusal is reported like a failed
    // load.
    const FileResult saved = SaveDocument(*doc, output, prompter);
    return saved.IsOk() ? kExitOk : ReportFileResult(console, saved, prompter);
}

int ShowChecksum(const Console& console, const std::string& chip, const std::filesystem::path& file) {
    int exitCode = kExitOk;
    // Loads with assumeYes false, so none of the loader's questions is answered Yes here.
    const std::optional<CHexDoc> doc = Load(console, chip, file, false, exitCode);
    if (!doc) return exitCode;
    // Only Code and Special, bytes with their marks, enter the checksum; Data is not part of it.
    const ChecksumImage image{doc->Code().bytes, doc->Code().marks, doc->Special().bytes, doc->Special().marks};
    const std::optional<std::uint16_t> checksum = CalculateDeviceChecksum(chip, image);
    // No value means the device has no checksum rule: kExitNotSupported.
    if (!checksum) return Fail(console, kExitNotSupported, kChecksumNotSupportedText);
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", *checksum);
    console.out << text << '\n';
    return kExitOk;
}

}  // namespace korvane::tools
