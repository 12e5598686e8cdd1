#pragma once

#include "catalogue/MemoryTypes.h"
#include "code/PicCore.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {
class CHexDoc;
}

namespace korvane::code {

// One Code word of the listing.
struct ListingLine {
    std::uint16_t word = 0;
    bool defined = false;   // both bytes hold a value
    bool mismatch = false;  // a byte differed from the chip at the last verify
    Instruction instruction;
};

// The Code memory of an image read as instructions of its core, one line per word, with the
// labels of the branch targets and the vectors. It copies what it reads: rebuild it after the
// image changes.
class CodeListing {
public:
    CodeListing() = default;
    // The image's Code memory read for its device; empty for a device without a PIC core.
    explicit CodeListing(const CHexDoc& doc);
    // Code bytes high byte first, one mark per byte.
    CodeListing(PicCore core, std::uint32_t programWords, std::span<const std::uint8_t> bytes,
                std::span<const CellMark> marks);

    bool IsEmpty() const { return lines_.empty(); }
    PicCore Core() const { return core_; }
    std::uint32_t ProgramWords() const { return programWords_; }
    std::size_t Size() const { return lines_.size(); }
    const ListingLine& Line(std::uint32_t address) const { return lines_[address]; }

    // The name of a defined word that a branch reaches or a vector points at; "" otherwise.
    std::string LabelAt(std::uint32_t address) const;
    // Where the goto or call at the address leads, when that word is in the listing: its
    // operand in the code page of its own address, as when the page bits follow the code.
    std::optional<std::uint32_t> BranchTarget(std::uint32_t address) const;

    // The instruction with its target's label ("goto    L_0005"); "" for an undefined word.
    std::string InstructionTextAt(std::uint32_t address) const;
    // The listing line: "0005:  1683  bsf     0x03, 0x5", "0001:  ----" when undefined.
    std::string LineText(std::uint32_t address) const;
    // The address and the word as the line starts ("0005", "1683"; "----" when undefined).
    std::string AddressText(std::uint32_t address) const;
    std::string WordText(std::uint32_t address) const;

    // The vectors of the core: the reset vector (the last program word on 12-bit parts) and
    // the interrupt vector of 14-bit parts.
    std::optional<std::uint32_t> ResetVector() const;
    std::optional<std::uint32_t> InterruptVector() const;

private:
    void FindLabels();
    // The branch's operand in the page of the address it sits at.
    std::uint32_t InPage(std::uint32_t address, const Instruction& branch) const;

    PicCore core_ = PicCore::MidRange14;
    std::uint32_t programWords_ = 0;
    std::vector<ListingLine> lines_;
    std::vector<bool> branchTarget_;  // per word: a defined branch leads here
};

}  // namespace korvane::code
