/*
 * Decodes a PIC image's Code memory into one ListingLine per word and derives labels and text from
 * it. The document constructor finds the core and hands the Code bytes and marks to the span
 * constructor. That constructor pairs bytes high byte first, takes defined and mismatch from the
 * marks, decodes program words and treats the rest as data, then has FindLabels flag branch
 * targets. LabelAt, InstructionTextAt and LineText read those flags and the vectors.
 */
#include "code/CodeListing.h"

#include "image/HexDoc.h"

#include <algorithm>
#include <cstdio>

namespace korvane::code {

// Without a PIC core, the object stays the default, empty listing.
CodeListing::CodeListing(const CHexDoc& doc) {
    const std::optional<PicCore> core = CoreOf(doc.Device());
    if (!core) return;
    const ImageMemory& memory = doc.Code();
    *this = CodeListing(*core, code::ProgramWords(doc.Device()), memory.bytes, memory.marks);
}

CodeListing::CodeListing(PicCore core, std::uint32_t programWords, std::span<const std::uint8_t> bytes,
                         std::span<const CellMark> marks)
    : core_(core), programWords_(programWords) {
    // An odd trailing byte or unmatched marks are dropped: 7 bytes with 8 marks give 3 words.
    const std::size_t words = std::min(bytes.size(), marks.size()) / 2;
    lines_.resize(words);
    for (std::size_t w = 0; w < words; ++w) {
        ListingLine& line = lines_[w];
        const CellMark high = marks[2 * w];
        const CellMark low = marks[2 * w + 1];
        line.defined = high != CellMark::MarkEmpty && low != CellMark::MarkEmpty;
        line.mismatch = high == CellMark::MarkMismatch || low == CellMark::MarkMismatch;
        // High byte first: the bytes 0x16 and 0x83 give 0x1683.
        line.word = static_cast<std::uint16_t>(bytes[2 * w] << 8 | bytes[2 * w + 1]);
        // Past program memory (the user ID words) every word is data, whatever it holds.
        line.instruction = w < programWords ? Decode(core, line.word, programWords) : DataWord(line.word);
    }
    FindLabels();
}

// Keeps the page bits of the branch's own address and ORs in the operand. With a hypothetical page
// of 0x800 words, operand 0x10 at address 0x805 leads to 0x810.
std::uint32_t CodeListing::InPage(std::uint32_t address, const Instruction& branch) const {
    return (address & ~(CorePageWords(core_) - 1)) | branch.operands[0];
}

void CodeListing::FindLabels() {
    // Flags start cleared on every rebuild. BranchTarget has already dropped targets past the
    // listing, so the index stays in range.
    branchTarget_.assign(lines_.size(), false);
    for (std::uint32_t address = 0; address < lines_.size(); ++address) {
        if (const std::optional<std::uint32_t> target = BranchTarget(address)) branchTarget_[*target] = true;
    }
}

std::optional<std::uint32_t> CodeListing::ResetVector() const {
    if (programWords_ == 0) return std::nullopt;
    // On 12-bit cores the reset vector is the last program word; on other cores it is word 0.
    return core_ == PicCore::Baseline12 ? programWords_ - 1 : 0;
}

std::optional<std::uint32_t> CodeListing::InterruptVector() const {
    // Word 4 counts as the interrupt vector only when program memory reaches past it, so at least
    // five words are needed.
    if (core_ != PicCore::MidRange14 || programWords_ <= 4) return std::nullopt;
    return 4;
}

std::string CodeListing::LabelAt(std::uint32_t address) const {
    // An undefined word gets no label, even when a branch or vector points at it.
    if (address >= lines_.size() || !lines_[address].defined) return {};
    // Vector names take precedence over a branch label at the same word; an empty optional never
    // equals an address.
    if (ResetVector() == address) return "reset_vector";
    if (InterruptVector() == address) return "interrupt_vector";
    if (!branchTarget_[address]) return {};
    char text[16];
    // "L_" followed by four upper-case hex digits: address 5 gives "L_0005".
    std::snprintf(text, sizeof text, "L_%04X", address);
    return text;
}

std::optional<std::uint32_t> CodeListing::BranchTarget(std::uint32_t address) const {
    if (address >= lines_.size()) return std::nullopt;
    const ListingLine& line = lines_[address];
    if (!line.defined || !line.instruction.IsBranch()) return std::nullopt;
    const std::uint32_t target = InPage(address, line.instruction);
    // A target outside the listing yields nothing, so no label is made for it.
    if (target >= lines_.size()) return std::nullopt;
    return target;
}

std::string CodeListing::InstructionTextAt(std::uint32_t address) const {
    if (address >= lines_.size() || !lines_[address].defined) return {};
    const ListingLine& line = lines_[address];
    const std::optional<std::uint32_t> target = BranchTarget(address);
    // When the target is undefined, LabelAt returns "", so the instruction gets no label text.
    return InstructionText(core_, line.instruction, target ? LabelAt(*target) : std::string());
}

std::string CodeListing::AddressText(std::uint32_t address) const {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", CoreDigits(core_), address);
    return text;
}

std::string CodeListing::WordText(std::uint32_t address) const {
    // An undefined word shows as dashes, as many as the core's digits.
    if (address >= lines_.size() || !lines_[address].defined) return std::string(static_cast<std::size_t>(CoreDigits(core_)), '-');
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", CoreDigits(core_), lines_[address].word);
    return text;
}

std::string CodeListing::LineText(std::uint32_t address) const {
    std::string text = AddressText(address) + ":  " + WordText(address);
    // The instruction text is appended only for defined words inside the listing.
    if (address < lines_.size() && lines_[address].defined) text += "  " + InstructionTextAt(address);
    return text;
}

}  // namespace korvane::code
