/*
 * Turns an image's Code memory into gpasm source and finds words too wide for the core. AsmSource
 * and FindWideWords both build a CodeListing from the document and walk its defined words. They
 * then walk the user ID words that UserIds reads from the Special memory of 14-bit parts.
 * AsmSource writes the processor, radix and configuration lines, an ORG at the start of each run
 * of defined words, labels, instructions or data, and then the user IDs. Words with bits past the
 * core are written masked, with a comment; these are the same words FindWideWords counts.
 */
#include "code/AsmSource.h"

#include "catalogue/DeviceTable.h"
#include "code/CodeListing.h"
#include "code/ConfigWords.h"
#include "image/HexDoc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace korvane::code {
namespace {

struct Sibling {
    const char* device;
    const char* processor;
};

// Devices written under a sibling's processor name; GputilsProcessor checks these before its
// lower-casing rule.
constexpr Sibling kSiblings[] = {
    {"PIC16C68", "p16c67"},
    {"PIC12C518", "p12ce518"},
    {"PIC12C519", "p12ce519"},
};

// Writes "0x" and at least `digits` lower-case hex digits, zero-padded: Hex(0x5, 4) gives
// "0x0005", and wider values print in full.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, value);
    return text;
}

const char* const kIndent = "        ";

// Where 14-bit parts keep their user ID words: the first four words of the Special memory, at
// the start of the configuration space. 12-bit parts keep theirs in the Code memory.
constexpr std::uint32_t kUserIdWords = 4;

// The address counts words as the assembler does; a word is defined only when both of its bytes
// are marked.
struct UserId {
    std::uint32_t address;
    std::uint16_t word;
    bool defined;
};

// Empty for a core other than 14-bit, or when the Special bytes or marks hold fewer than eight
// entries. Words are read high byte first, and specialBase is halved to turn a byte address into a
// word address.
std::vector<UserId> UserIds(const CHexDoc& doc) {
    std::vector<UserId> ids;
    if (CoreOf(doc.Device()) != PicCore::MidRange14) return ids;
    const ImageMemory& special = doc.Special();
    if (special.Size() < 2 * kUserIdWords || special.marks.size() < 2 * kUserIdWords) return ids;
    const std::uint32_t base = doc.Device()->specialBase / 2;
    for (std::uint32_t i = 0; i < kUserIdWords; ++i)
        ids.push_back({base + i, static_cast<std::uint16_t>(special.bytes[2 * i] << 8 | special.bytes[2 * i + 1]),
                       special.marks[2 * i] != CellMark::MarkEmpty && special.marks[2 * i + 1] != CellMark::MarkEmpty});
    return ids;
}

}  // namespace

std::string GputilsProcessor(const std::string& deviceName) {
    for (const Sibling& sibling : kSiblings)
        if (deviceName == sibling.device) return sibling.processor;
    // Otherwise the device's own name, lower case, "p" for "PIC".
    std::string name = deviceName.rfind("PIC", 0) == 0 ? "p" + deviceName.substr(3) : deviceName;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string AsmSource(const CHexDoc& doc) {
    const CodeListing listing(doc);
    // A device without a PIC core, or an empty Code memory, gives empty source.
    if (listing.IsEmpty()) return {};
    const PicCore core = listing.Core();
    const int digits = CoreDigits(core);
    std::string out = "; " + doc.GetDeviceName() + ", disassembled by korvanectl\n\n";
    out += std::string(kIndent) + "processor " + GputilsProcessor(doc.GetDeviceName()) + "\n";
    out += std::string(kIndent) + "radix   hex\n";
    if (const std::optional<std::uint16_t> config = ConfigWordOf(doc))
        out += std::string(kIndent) + "__config " + Hex(*config, digits) + "\n";

    // A word as data with a comment, cut to the core where it is wider, as the assembler would.
    const auto data = [&](std::uint16_t word, std::string comment) {
        // The word is cut to the core and put into a default Instruction as its first operand.
        // When bits were lost, the comment keeps the full value: with a mask of 0x3FFF, 0xffff is
        // written as 0x3fff with "0xffff in the image, wider than the core".
        const std::uint16_t held = word & CoreWordMask(core);
        Instruction text;
        text.operands[0] = held;
        std::string line = kIndent + InstructionText(core, text);
        if (held != word)
            comment = Hex(word, 4) + " in the image, wider than the core" + (comment.empty() ? "" : "; " + comment);
        if (!comment.empty()) line += "  ; " + comment;
        return line + "\n";
    };

    // Each undefined word clears the flag, so a gap forces an ORG: with words 0 to 3 defined, 4
    // empty and 5 defined, ORGs are written at 0 and at 5.
    bool follows = false;  // the previous word was written, so no ORG is needed
    for (std::uint32_t address = 0; address < listing.Size(); ++address) {
        const ListingLine& line = listing.Line(address);
        if (!line.defined) {
            follows = false;
            continue;
        }
        if (!follows) out += "\n" + std::string(kIndent) + "org     " + Hex(address, digits) + "\n";
        follows = true;
        if (const std::string label = listing.LabelAt(address); !label.empty()) out += label + ":\n";
        // A word is written as an instruction only when it reassembles to itself and has no bits
        // past the core. Otherwise it becomes data, with the decoded text as its comment unless
        // the word decodes as data.
        const bool asInstruction = line.instruction.reassembles && (line.word & ~CoreWordMask(core)) == 0;
        if (asInstruction) {
            out += kIndent + listing.InstructionTextAt(address) + "\n";
        } else {
            out += data(line.word, line.instruction.IsData() ? "" : InstructionText(core, line.instruction));
        }
    }

    const std::vector<UserId> ids = UserIds(doc);
    // The user ID section and its warning suppression appear only when at least one ID word is
    // defined.
    if (std::any_of(ids.begin(), ids.end(), [](const UserId& id) { return id.defined; })) {
        // gpasm warns that the user ID words lie past program memory, which is where they belong.
        out += "\n" + std::string(kIndent) + "errorlevel -220\n";
        // The flag is cleared so that the first defined ID gets its own ORG, for example 0x2000,
        // after the program words.
        follows = false;
        for (const UserId& id : ids) {
            if (!id.defined) {
                follows = false;
                continue;
            }
            if (!follows) out += "\n" + std::string(kIndent) + "org     " + Hex(id.address, digits) + "\n";
            follows = true;
            out += data(id.word, "");
        }
    }
    out += "\n" + std::string(kIndent) + "end\n";
    return out;
}

// Counts the defined words with bits outside the mask, checking Code words first and then user IDs
// in address order. The post-increment test records only the first such word.
WideWords FindWideWords(const CHexDoc& doc) {
    WideWords wide;
    const CodeListing listing(doc);
    if (listing.IsEmpty()) return wide;
    const std::uint16_t mask = CoreWordMask(listing.Core());
    const auto check = [&](std::uint32_t address, std::uint16_t word) {
        if ((word & ~mask) == 0) return;
        if (wide.count++ == 0) {
            wide.firstAddress = address;
            wide.firstWord = word;
        }
    };
    for (std::uint32_t address = 0; address < listing.Size(); ++address)
        if (listing.Line(address).defined) check(address, listing.Line(address).word);
    for (const UserId& id : UserIds(doc))
        if (id.defined) check(id.address, id.word);
    return wide;
}

}  // namespace korvane::code
