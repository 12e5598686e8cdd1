/*
 * Decodes 12-bit and 14-bit PIC program words into instructions and prints them as listing text.
 * Decode masks a word to its core's width and walks that core's opcode table in order. The first
 * row whose masked bits equal its match value decides the mnemonic and operand form, and the
 * operand fields are cut out with the core's file mask and shift. Words that match no row, and
 * branches past program memory, fall back to a data word. CoreOf and ProgramWords derive the core
 * and the program size from a catalogue entry.
 */
#include "code/PicCore.h"

#include "catalogue/ChipInfo.h"
#include "catalogue/DeviceTable.h"

#include <cstdio>
#include <span>

namespace korvane::code {
namespace {

// A word belongs to a row when (word & mask) == match.
struct Opcode {
    std::uint16_t mask;
    std::uint16_t match;
    const char* mnemonic;
    OperandForm form;
    // The bits that hold the target; mid-range goto 0x2805 & 0x07FF gives target 0x005.
    std::uint16_t targetBits = 0;  // a branch's target field
    // Cleared on alias rows, whose mnemonic assembles to a different word.
    bool reassembles = true;
};

// Passed as the reassembles field so that alias rows read as such in the tables.
constexpr bool kAlias = false;

// First match wins, so a mnemonic's own encoding stands before its aliases. Words that match no row, among them the reserved encodings next to the
// exact ones (0x0001, 0x0101), are data.
constexpr Opcode kMidRange[] = {
    {0x3FFF, 0x0000, "nop", OperandForm::None},
    {0x3FFF, 0x0020, "nop", OperandForm::None, 0, kAlias},
    {0x3FFF, 0x0040, "nop", OperandForm::None, 0, kAlias},
    {0x3FFF, 0x0060, "nop", OperandForm::None, 0, kAlias},
    {0x3FFF, 0x0008, "return", OperandForm::None},
    {0x3FFF, 0x0009, "retfie", OperandForm::None},
    {0x3FFF, 0x0061, "halt", OperandForm::None},
    {0x3FFF, 0x0062, "option", OperandForm::None},
    {0x3FFF, 0x0063, "sleep", OperandForm::None},
    {0x3FFF, 0x0064, "clrwdt", OperandForm::None},
    {0x3FFF, 0x0065, "tris", OperandForm::TrisPort},
    {0x3FFF, 0x0066, "tris", OperandForm::TrisPort},
    {0x3FFF, 0x0067, "tris", OperandForm::TrisPort},
    {0x3F80, 0x0080, "movwf", OperandForm::File},
    {0x3FFF, 0x0103, "clrw", OperandForm::None},
    {0x3F80, 0x0180, "clrf", OperandForm::File},
    {0x3F00, 0x0200, "subwf", OperandForm::FileDest},
    {0x3F00, 0x0300, "decf", OperandForm::FileDest},
    {0x3F00, 0x0400, "iorwf", OperandForm::FileDest},
    {0x3F00, 0x0500, "andwf", OperandForm::FileDest},
    {0x3F00, 0x0600, "xorwf", OperandForm::FileDest},
    {0x3F00, 0x0700, "addwf", OperandForm::FileDest},
    {0x3F00, 0x0800, "movf", OperandForm::FileDest},
    {0x3F00, 0x0900, "comf", OperandForm::FileDest},
    {0x3F00, 0x0A00, "incf", OperandForm::FileDest},
    {0x3F00, 0x0B00, "decfsz", OperandForm::FileDest},
    {0x3F00, 0x0C00, "rrf", OperandForm::FileDest},
    {0x3F00, 0x0D00, "rlf", OperandForm::FileDest},
    {0x3F00, 0x0E00, "swapf", OperandForm::FileDest},
    {0x3F00, 0x0F00, "incfsz", OperandForm::FileDest},
    {0x3C00, 0x1000, "bcf", OperandForm::FileBit},
    {0x3C00, 0x1400, "bsf", OperandForm::FileBit},
    {0x3C00, 0x1800, "btfsc", OperandForm::FileBit},
    {0x3C00, 0x1C00, "btfss", OperandForm::FileBit},
    {0x3800, 0x2000, "call", OperandForm::Branch, 0x07FF},
    {0x3800, 0x2800, "goto", OperandForm::Branch, 0x07FF},
    {0x3F00, 0x3000, "movlw", OperandForm::Literal},
    {0x3C00, 0x3000, "movlw", OperandForm::Literal, 0, kAlias},
    {0x3F00, 0x3400, "retlw", OperandForm::Literal},
    {0x3C00, 0x3400, "retlw", OperandForm::Literal, 0, kAlias},
    {0x3F00, 0x3800, "iorlw", OperandForm::Literal},
    {0x3F00, 0x3900, "andlw", OperandForm::Literal},
    {0x3F00, 0x3A00, "xorlw", OperandForm::Literal},
    {0x3F00, 0x3C00, "sublw", OperandForm::Literal},
    {0x3E00, 0x3C00, "sublw", OperandForm::Literal, 0, kAlias},
    {0x3F00, 0x3E00, "addlw", OperandForm::Literal},
    {0x3E00, 0x3E00, "addlw", OperandForm::Literal, 0, kAlias},
};

// The 12-bit encodings, where call keeps 8 target bits and goto 9 (its mask 0x0E00 leaves bit 8 to
// the target).
constexpr Opcode kBaseline[] = {
    {0x0FFF, 0x0000, "nop", OperandForm::None},
    {0x0FFF, 0x0001, "tris", OperandForm::TrisPort},
    {0x0FFF, 0x0002, "option", OperandForm::None},
    {0x0FFF, 0x0003, "sleep", OperandForm::None},
    {0x0FFF, 0x0004, "clrwdt", OperandForm::None},
    {0x0FFF, 0x0005, "tris", OperandForm::TrisPort},
    {0x0FFF, 0x0006, "tris", OperandForm::TrisPort},
    {0x0FFF, 0x0007, "tris", OperandForm::TrisPort},
    {0x0FE0, 0x0020, "movwf", OperandForm::File},
    {0x0FFF, 0x0040, "clrw", OperandForm::None},
    {0x0FE0, 0x0060, "clrf", OperandForm::File},
    {0x0FC0, 0x0080, "subwf", OperandForm::FileDest},
    {0x0FC0, 0x00C0, "decf", OperandForm::FileDest},
    {0x0FC0, 0x0100, "iorwf", OperandForm::FileDest},
    {0x0FC0, 0x0140, "andwf", OperandForm::FileDest},
    {0x0FC0, 0x0180, "xorwf", OperandForm::FileDest},
    {0x0FC0, 0x01C0, "addwf", OperandForm::FileDest},
    {0x0FC0, 0x0200, "movf", OperandForm::FileDest},
    {0x0FC0, 0x0240, "comf", OperandForm::FileDest},
    {0x0FC0, 0x0280, "incf", OperandForm::FileDest},
    {0x0FC0, 0x02C0, "decfsz", OperandForm::FileDest},
    {0x0FC0, 0x0300, "rrf", OperandForm::FileDest},
    {0x0FC0, 0x0340, "rlf", OperandForm::FileDest},
    {0x0FC0, 0x0380, "swapf", OperandForm::FileDest},
    {0x0FC0, 0x03C0, "incfsz", OperandForm::FileDest},
    {0x0F00, 0x0400, "bcf", OperandForm::FileBit},
    {0x0F00, 0x0500, "bsf", OperandForm::FileBit},
    {0x0F00, 0x0600, "btfsc", OperandForm::FileBit},
    {0x0F00, 0x0700, "btfss", OperandForm::FileBit},
    {0x0F00, 0x0800, "retlw", OperandForm::Literal},
    {0x0F00, 0x0900, "call", OperandForm::Branch, 0x00FF},
    {0x0E00, 0x0A00, "goto", OperandForm::Branch, 0x01FF},
    {0x0F00, 0x0C00, "movlw", OperandForm::Literal},
    {0x0F00, 0x0D00, "iorlw", OperandForm::Literal},
    {0x0F00, 0x0E00, "andlw", OperandForm::Literal},
    {0x0F00, 0x0F00, "xorlw", OperandForm::Literal},
};

// Any core other than Baseline12 decodes with the 14-bit table.
std::span<const Opcode> OpcodesOf(PicCore core) {
    if (core == PicCore::Baseline12) return kBaseline;
    return kMidRange;
}

// Where f ends and d or b begins: the 14-bit core addresses 128 registers, the 12-bit core 32.
struct Fields {
    // Mask of the register field: 0x1F for 32 registers, 0x7F for 128.
    std::uint16_t file;
    // Position of the d bit or the three bit-number bits just above the register field.
    unsigned shift;
};

constexpr Fields FieldsOf(PicCore core) {
    if (core == PicCore::Baseline12) return {0x1F, 5};
    return {0x7F, 7};
}

}  // namespace

std::optional<PicCore> CoreOf(const CHIPINFO* device) {
    // Serial EEPROM modes are excluded before the word width is looked at.
    if (!device || IsSerialEepromMode(device->programmingMode)) return std::nullopt;
    if (device->wordBits == 12) return PicCore::Baseline12;
    if (device->wordBits == 14) return PicCore::MidRange14;
    return std::nullopt;
}

std::uint32_t ProgramWords(const CHIPINFO* device) {
    const std::optional<PicCore> core = CoreOf(device);
    if (!core) return 0;
    // Two bytes per word; for example, a part with 1032 bytes has 516 words, and 516 / 128 * 128
    // leaves 512 program words on a 12-bit core.
    const std::uint32_t codeWords = device->codeSize / 2;
    // 12-bit program memories are whole multiples of 128 words; the four user ID words
    // after them (on every part but the PIC16C52) hold no program.
    if (*core == PicCore::Baseline12) return codeWords / 128 * 128;
    return codeWords;
}

Instruction DataWord(std::uint16_t word) {
    Instruction data;
    // The unmasked word, so a data line shows the value the image holds.
    data.operands[0] = word;
    data.operandCount = 1;
    return data;
}

Instruction Decode(PicCore core, std::uint16_t word, std::uint32_t programWords) {
    // A 14-bit word 0xFFFF becomes 0x3FFF, which first matches the addlw alias row and reads
    // "addlw 0xff".
    const std::uint16_t value = word & CoreWordMask(core);
    // Built from the raw word and returned both when nothing matches and when a branch leaves
    // program memory.
    const Instruction data = DataWord(word);
    const Fields fields = FieldsOf(core);
    for (const Opcode& opcode : OpcodesOf(core)) {
        // Rows are tried in table order and the first that fits wins, so an own encoding is found
        // before its alias.
        if ((value & opcode.mask) != opcode.match) continue;
        Instruction result;
        result.mnemonic = opcode.mnemonic;
        result.form = opcode.form;
        result.reassembles = opcode.reassembles;
        // Computed for every form but used only by those with a register operand; bsf 0x1683 on 14
        // bits gives 0x83 & 0x7F = 0x03.
        const std::uint16_t file = value & fields.file;
        switch (opcode.form) {
        case OperandForm::None:
        case OperandForm::Data: break;
        case OperandForm::File: result.operands = {file, 0}; result.operandCount = 1; break;
        case OperandForm::FileDest:
            // The d bit sits right above the register field; 0x0B8D gives (0x0B8D >> 7) & 1 = 1,
            // printed as "decfsz 0x0d, 0x1".
            result.operands = {file, static_cast<std::uint16_t>((value >> fields.shift) & 1)};
            result.operandCount = 2;
            break;
        case OperandForm::FileBit:
            // The bit number is three bits above the register field; 0x1683 gives (0x1683 >> 7) &
            // 7 = 5, so "bsf 0x03, 0x5".
            result.operands = {file, static_cast<std::uint16_t>((value >> fields.shift) & 7)};
            result.operandCount = 2;
            break;
        // Literals are always the low eight bits of the word.
        case OperandForm::Literal: result.operands = {static_cast<std::uint16_t>(value & 0xFF), 0}; result.operandCount = 1; break;
        // The port is taken from the register field; 12-bit 0x0006 gives port 6.
        case OperandForm::TrisPort: result.operands = {file, 0}; result.operandCount = 1; break;
        case OperandForm::Branch: {
            // Only the bits of the word itself, with no page bits; on a 1K-word part, 0x2C00 is
            // goto 0x400.
            const std::uint16_t target = value & opcode.targetBits;
            // That target equals the 0x400 program words, so the word reads as dw rather than as a
            // goto.
            if (target >= programWords) return data;
            result.operands = {target, 0};
            result.operandCount = 1;
            break;
        }
        }
        return result;
    }
    // No row matched, so the word is data.
    return data;
}

std::string InstructionText(PicCore core, const Instruction& instruction, std::string_view label) {
    // Large enough for the padded mnemonic plus two hex operands.
    char text[48];
    const auto& op = instruction.operands;
    // n is the number of characters written, 8 for any mnemonic of up to eight characters; the
    // operands are written after it.
    int n = std::snprintf(text, sizeof text, "%-8s", instruction.mnemonic);
    const auto at = static_cast<std::size_t>(n);
    switch (instruction.form) {
    // Operand-less instructions return the bare mnemonic, without the padding written above.
    case OperandForm::None: return std::string(instruction.mnemonic);
    case OperandForm::File:
    case OperandForm::Literal: std::snprintf(text + at, sizeof text - at, "0x%02x", op[0]); break;
    case OperandForm::FileDest:
    case OperandForm::FileBit: std::snprintf(text + at, sizeof text - at, "0x%02x, 0x%x", op[0], op[1]); break;
    case OperandForm::TrisPort: std::snprintf(text + at, sizeof text - at, "0x%x", op[0]); break;
    case OperandForm::Data: std::snprintf(text + at, sizeof text - at, "0x%04x", op[0]); break;
    case OperandForm::Branch:
        // A label takes the place of the hex target, right after the padded mnemonic.
        if (!label.empty()) return std::string(text) + std::string(label);
        // Zero-padded to the core's digit count: target 0x10 prints as 0x0010 on 14 bits and 0x010
        // on 12 bits.
        std::snprintf(text + at, sizeof text - at, "0x%0*x", CoreDigits(core), op[0]);
        break;
    }
    return text;
}

}  // namespace korvane::code
