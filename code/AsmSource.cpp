#include "code/AsmSource.h"

#include "code/CodeListing.h"
#include "code/ConfigWords.h"
#include "image/HexDoc.h"

#include <cctype>
#include <cstdio>

namespace korvane::code {
namespace {

struct Sibling {
    const char* device;
    const char* processor;
};

constexpr Sibling kSiblings[] = {
    {"PIC16C68", "p16c67"},
    {"PIC12C518", "p12ce518"},
    {"PIC12C519", "p12ce519"},
};

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, value);
    return text;
}

const char* const kIndent = "        ";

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
    if (listing.IsEmpty()) return {};
    const int digits = CoreDigits(listing.Core());
    std::string out = "; " + doc.GetDeviceName() + ", disassembled by korvanectl\n\n";
    out += std::string(kIndent) + "processor " + GputilsProcessor(doc.GetDeviceName()) + "\n";
    out += std::string(kIndent) + "radix   hex\n";
    if (const std::optional<std::uint16_t> config = ConfigWordOf(doc))
        out += std::string(kIndent) + "__config " + Hex(*config, digits) + "\n";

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
        const bool asInstruction = line.instruction.reassembles && (line.word & ~CoreWordMask(listing.Core())) == 0;
        if (asInstruction) {
            out += kIndent + listing.InstructionTextAt(address) + "\n";
        } else {
            Instruction data;
            data.operands[0] = line.word;
            out += kIndent + InstructionText(listing.Core(), data);
            if (!line.instruction.IsData()) out += "  ; " + InstructionText(listing.Core(), line.instruction);
            out += "\n";
        }
    }
    out += "\n" + std::string(kIndent) + "end\n";
    return out;
}

}  // namespace korvane::code
