#pragma once

#include "catalogue/ChipInfo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::code {

// The two PIC instruction sets of the catalogue, named by their word width.
enum class PicCore : std::uint8_t { Baseline12, MidRange14 };

// The core of a device; nothing for a serial EEPROM or no device.
std::optional<PicCore> CoreOf(const CHIPINFO* device);

// Words of program memory: the Code memory without the user ID words that 12-bit parts keep
// after it. 0 for a device without a PIC core.
std::uint32_t ProgramWords(const CHIPINFO* device);

// The bits a word of the core holds; the rest of a 16-bit image word is ignored when decoding,
// as a chip would.
constexpr std::uint16_t CoreWordMask(PicCore core) { return core == PicCore::Baseline12 ? 0x0FFF : 0x3FFF; }

// Words of one code page: what a goto or call reaches without changing the page bits.
constexpr std::uint32_t CorePageWords(PicCore core) { return core == PicCore::Baseline12 ? 512 : 2048; }

// Hex digits of an address or word of the core, as listings print them.
constexpr int CoreDigits(PicCore core) { return core == PicCore::Baseline12 ? 3 : 4; }

// How an instruction's operands read.
enum class OperandForm : std::uint8_t {
    None,
    File,         // f
    FileDest,     // f, d
    FileBit,      // f, b
    Literal,      // k (8 bits)
    Branch,       // goto/call target
    TrisPort,     // tris f
    Data,         // a word that is no instruction: dw
};

struct Instruction {
    const char* mnemonic = "dw";
    OperandForm form = OperandForm::Data;
    std::array<std::uint16_t, 2> operands{};
    std::uint8_t operandCount = 0;
    // An assembler writes this very word for the text; false for data and for the encodings
    // that share a mnemonic with another (nop at 0x0020 assembles to 0x0000).
    bool reassembles = false;

    bool IsData() const { return form == OperandForm::Data; }
    bool IsBranch() const { return form == OperandForm::Branch; }
};

// One word as the core reads it. A branch whose target lies at or past programWords, and any
// word that encodes no instruction, is data (dw).
Instruction Decode(PicCore core, std::uint16_t word, std::uint32_t programWords);

// A word that is no instruction: "dw" with the word as its operand.
Instruction DataWord(std::uint16_t word);

// The instruction as a listing prints it: the mnemonic padded to eight columns, then the
// operands in hex ("bsf     0x03, 0x5"). A branch target prints as label when one is given.
std::string InstructionText(PicCore core, const Instruction& instruction, std::string_view label = {});

}  // namespace korvane::code
