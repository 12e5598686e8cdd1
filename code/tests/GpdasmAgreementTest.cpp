// Every instruction word of each core, read by Korvane and by gpdasm for a device of that core.
#include "code/PicCore.h"
#include "catalogue/DeviceTable.h"
#include "code/tests/Gputils.h"
#include "tests/support/Chips.h"

#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <vector>

namespace korvane::code {
namespace {

using testing::kGpdasm;

struct GpdasmLine {
    std::string mnemonic;
    std::vector<unsigned long> operands;
    std::string instruction;  // mnemonic and operands as printed
};

// "0005:  1683  bsf     0x03, 0x5" by address.
std::map<std::uint32_t, GpdasmLine> ParseGpdasm(const std::string& listing) {
    std::map<std::uint32_t, GpdasmLine> lines;
    std::istringstream in(listing);
    std::string text;
    while (std::getline(in, text)) {
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        const std::uint32_t address = static_cast<std::uint32_t>(std::strtoul(text.substr(0, colon).c_str(), nullptr, 16));
        std::istringstream fields(text.substr(colon + 1));
        std::string word;
        GpdasmLine line;
        fields >> word >> line.mnemonic;
        std::string operand;
        while (fields >> operand) line.operands.push_back(std::strtoul(operand.c_str(), nullptr, 16));
        const std::size_t at = text.find(line.mnemonic, colon + 1 + 2 + word.size());
        line.instruction = text.substr(at);
        while (!line.instruction.empty() && line.instruction.back() == ' ') line.instruction.pop_back();
        lines[address] = line;
    }
    return lines;
}

struct CoreCase {
    const char* device;     // Korvane's device
    const char* processor;  // gpdasm's
    std::uint32_t firstWord;
    std::uint32_t wordCount;
};

void PrintTo(const CoreCase& c, std::ostream* os) { *os << c.device << " as " << c.processor; }

class GpdasmAgreement : public ::testing::TestWithParam<CoreCase> {};

TEST_P(GpdasmAgreement, EveryWordReadsAsGpdasmReadsIt) {
    if (kGpdasm.empty()) GTEST_SKIP() << "gpdasm is not installed";
    const CoreCase& param = GetParam();
    const PicCore core = *CoreOf(FindChip(param.device));
    const std::uint32_t programWords = ProgramWords(FindChip(param.device));
    const std::uint32_t codeWords = GetChipCodeSize(param.device) / 2;
    korvane::testing::TempFolder folder;
    int compared = 0;
    // One gpdasm run per program memory full of words; the words past program memory (user IDs)
    // carry the run on and must read as data on both sides.
    for (std::uint32_t start = param.firstWord; start < param.firstWord + param.wordCount; start += programWords) {
        CHexDoc doc;
        doc.LayOutEmpty(testing::Chip(param.device));
        std::vector<std::uint16_t> words(codeWords);
        for (std::uint32_t w = 0; w < codeWords; ++w) {
            words[w] = static_cast<std::uint16_t>(start + w);
            korvane::testing::SetCodeWord(doc, w, words[w]);
        }
        const auto hex = korvane::testing::WriteHexFile(folder, "chunk.hex", doc);
        const auto run = korvane::testing::RunCommand(kGpdasm + " -p " + param.processor + " " + hex.string());
        ASSERT_EQ(run.exitCode, 0) << run.out;
        const auto listing = ParseGpdasm(run.out);
        for (std::uint32_t w = 0; w < codeWords; ++w) {
            if (doc.Code().marks[2 * w] == CellMark::MarkEmpty) continue;
            const auto found = listing.find(w);
            ASSERT_NE(found, listing.end()) << "gpdasm has no line for word " << w;
            const GpdasmLine& expected = found->second;
            const Instruction mine = w < programWords ? Decode(core, words[w], programWords) : DataWord(words[w]);
            const std::vector<unsigned long> operands(mine.operands.begin(), mine.operands.begin() + mine.operandCount);
            SCOPED_TRACE(::testing::Message() << param.device << " word 0x" << std::hex << words[w] << " at 0x" << w);
            EXPECT_EQ(mine.mnemonic, expected.mnemonic);
            EXPECT_EQ(operands, expected.operands);
            // gpdasm prints its user ID words as three-digit data; inside program memory the
            // text is the same to the character.
            if (w < programWords) {
                EXPECT_EQ(InstructionText(core, mine), expected.instruction);
            }
            ++compared;
        }
    }
    EXPECT_GE(compared, static_cast<int>(param.wordCount));
}

INSTANTIATE_TEST_SUITE_P(
    Cores, GpdasmAgreement,
    ::testing::Values(
        // Every 14-bit word on a part whose program memory every branch reaches.
        CoreCase{"PIC16F877", "p16f877", 0x0000, 0x4000},
        // Every branch word on a 1K-word part: targets past 0x3FF are data.
        CoreCase{"PIC16F84", "p16f84", 0x2000, 0x1000},
        // Every 12-bit word, the four user ID words after program memory included.
        CoreCase{"PIC16C57", "p16c57", 0x000, 0x1000},
        // Every goto on a 384-word part, which has no user ID words.
        CoreCase{"PIC16C52", "p16c52", 0xA00, 0x200}),
    [](const ::testing::TestParamInfo<CoreCase>& c) { return std::string(c.param.device); });

}  // namespace
}  // namespace korvane::code
