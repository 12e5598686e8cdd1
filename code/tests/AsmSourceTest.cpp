/*
 * Tests the assembler source produced from an image. When gpasm is installed, the source is
 * assembled, the resulting hex file is loaded back for the same device, and the result is compared
 * word by word. The comparison covers defined Code words, the configuration word, and on 14-bit
 * parts the four user ID words in Special memory. Further cases cover random words on two devices
 * of each core, words wider than their core, gpasm's processor names for each PIC in the
 * catalogue, and a device without a PIC core. Tests that need gpasm skip when kGpasm is empty.
 */
#include "code/AsmSource.h"
#include "catalogue/DeviceTable.h"
#include "code/PicCore.h"
#include "code/tests/Gputils.h"
#include "config/ConfigWord.h"
#include "image/DocumentFile.h"
#include "tests/support/Chips.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <set>
#include <sstream>

namespace korvane::code {
namespace {

using testing::kGpasm;

CHexDoc LoadExample() {
    CHexDoc doc;
    SilentPrompter prompter;
    // EXPECT rather than ASSERT, so the document is still returned and the caller goes on after a
    // failed load.
    EXPECT_TRUE(LoadDocument(doc, std::string(EXAMPLES) + "/pic16f84-demo.hex", FindChip("PIC16F84"), prompter).IsOk());
    return doc;
}

// The source assembled by gpasm and loaded back for the same device.
CHexDoc Reassemble(const korvane::testing::TempFolder& folder, const std::string& source, const std::string& device) {
    folder.Write("back.asm", source);
    // Runs gpasm inside the folder so that back.hex lands beside back.asm; its output and the
    // source are printed on failure.
    const auto run = korvane::testing::RunCommand("cd " + folder.Path().string() + " && " + kGpasm + " back.asm");
    EXPECT_EQ(run.exitCode, 0) << run.out << source;
    CHexDoc back;
    SilentPrompter prompter;
    // Loaded as the same device, so both images have the same memory layout.
    EXPECT_TRUE(LoadDocument(back, folder / "back.hex", FindChip(device), prompter).IsOk());
    return back;
}

void ExpectSameCodeAndConfig(const CHexDoc& original, const CHexDoc& back, std::uint32_t configIndex) {
    // Sizes are asserted first, so indexing back's bytes at original's positions stays in range.
    ASSERT_EQ(back.Code().Size(), original.Code().Size());
    // Each word is two bytes with the high byte first; bytes 0x28 and 0x05 make 0x2805.
    for (std::uint32_t b = 0; b < original.Code().Size(); b += 2) {
        const bool defined = original.Code().marks[b] != CellMark::MarkEmpty;
        // Defined words must stay defined and gaps must stay gaps; the word's first byte mark
        // stands for both bytes.
        ASSERT_EQ(back.Code().marks[b] != CellMark::MarkEmpty, defined) << "word " << b / 2;
        if (defined) {
            ASSERT_EQ(back.Code().bytes[b] << 8 | back.Code().bytes[b + 1],
                      original.Code().bytes[b] << 8 | original.Code().bytes[b + 1])
                << "word " << b / 2;
        }
    }
    EXPECT_EQ(ReadConfigWord(back, configIndex), ReadConfigWord(original, configIndex));
    // The user ID words of 14-bit parts, the first four of the Special memory.
    if (CoreOf(FindChip(original.GetDeviceName())) != PicCore::MidRange14) return;
    // Bytes 0 to 7 are the four user ID words.
    for (std::uint32_t b = 0; b < 8; b += 2) {
        const bool defined = original.Special().marks[b] != CellMark::MarkEmpty;
        ASSERT_EQ(back.Special().marks[b] != CellMark::MarkEmpty, defined) << "user ID " << b / 2;
        if (defined) {
            EXPECT_EQ(back.Special().bytes[b] << 8 | back.Special().bytes[b + 1],
                      original.Special().bytes[b] << 8 | original.Special().bytes[b + 1])
                << "user ID " << b / 2;
        }
    }
}

// Puts a user ID word of a 14-bit part (Special word i) and marks it defined.
void SetUserId(CHexDoc& doc, std::uint32_t i, std::uint16_t word) {
    ImageMemory& special = doc.Special();
    // High byte first, the same order the comparison reads.
    special.bytes[2 * i] = static_cast<std::uint8_t>(word >> 8);
    special.bytes[2 * i + 1] = static_cast<std::uint8_t>(word & 0xFF);
    // Both bytes are marked so the word counts as defined whichever byte is checked.
    special.marks[2 * i] = special.marks[2 * i + 1] = CellMark::MarkDefined;
}

TEST(AsmSource, ExampleProgramReadsAsSource) {
    const std::string source = AsmSource(LoadExample());
    EXPECT_NE(source.find("        processor p16f84\n"), std::string::npos);
    EXPECT_NE(source.find("        __config 0x3ff1\n"), std::string::npos);
    EXPECT_EQ(source.find("errorlevel"), std::string::npos);  // no user ID words in the file
    EXPECT_NE(source.find("        org     0x0000\nreset_vector:\n        goto    L_0005\n\n"
                          "        org     0x0005\nL_0005:\n        bsf     0x03, 0x5\n"),
              std::string::npos)
        << source;
}

TEST(AsmSource, ExampleProgramAssemblesBackToTheSameWords) {
    if (kGpasm.empty()) GTEST_SKIP() << "gpasm is not installed";
    korvane::testing::TempFolder folder;
    const CHexDoc original = LoadExample();
    ExpectSameCodeAndConfig(original, Reassemble(folder, AsmSource(original), "PIC16F84"), 7);
}

struct RandomCase {
    const char* device;
    std::uint32_t configIndex;
    std::uint16_t config;
};

// Lets gtest print a parameter by its device name.
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.device; }

class AsmSourceRandomWords : public ::testing::TestWithParam<RandomCase> {};

// Every word the core can hold, at random, with random gaps: instructions, data, aliases,
// branches in and out of range, labels, and the 12-bit user ID words.
TEST_P(AsmSourceRandomWords, AssembleBackToTheSameWords) {
    if (kGpasm.empty()) GTEST_SKIP() << "gpasm is not installed";
    const RandomCase& param = GetParam();
    CHexDoc original;
    original.LayOutEmpty(testing::Chip(param.device));
    // A fixed seed makes every run produce the same words.
    std::mt19937 random(20261213);
    const std::uint16_t mask = CoreWordMask(*CoreOf(FindChip(param.device)));
    // Values stay within the core's width; wider words are tested separately below.
    std::uniform_int_distribution<int> word(0, mask);
    // About one word in ten is left undefined, so gaps appear in the source.
    std::bernoulli_distribution gap(0.1);
    for (std::uint32_t w = 0; w < original.Code().Size() / 2; ++w)
        if (!gap(random)) korvane::testing::SetCodeWord(original, w, static_cast<std::uint16_t>(word(random)));
    // 14-bit parts keep their user ID words in the Special memory: three of the four, so a gap shows too.
    if (*CoreOf(FindChip(param.device)) == PicCore::MidRange14)
        for (std::uint32_t i = 0; i < 4; ++i)
            if (i != param.configIndex % 4) SetUserId(original, i, static_cast<std::uint16_t>(word(random)));
    // With configIndex 7, the loop above leaves user ID 3 empty (7 % 4 = 3). The configuration
    // word is stored after the random words, and the store must succeed for the comparison to mean
    // anything.
    ASSERT_TRUE(StoreConfigWord(original, param.configIndex, param.config));
    korvane::testing::TempFolder folder;
    ExpectSameCodeAndConfig(original, Reassemble(folder, AsmSource(original), param.device), param.configIndex);
}

// Two devices per core; each test is named after its device.
INSTANTIATE_TEST_SUITE_P(Cores, AsmSourceRandomWords,
                         ::testing::Values(RandomCase{"PIC16F877", 7, 0x3F72}, RandomCase{"PIC16F84", 7, 0x3FF1},
                                           RandomCase{"PIC16C54", 0, 0x0FF9}, RandomCase{"PIC12C508A", 0, 0x0FEA}),
                         [](const ::testing::TestParamInfo<RandomCase>& c) { return std::string(c.param.device); });

// Words no chip holds: the source says what it cut, gpasm gives back the cut word, and the
// count and the first address are there for the caller to report.
TEST(AsmSource, WordsWiderThanTheCoreAreWrittenCutWithAComment) {
    struct Case {
        const char* device;
        bool userId;  // a 14-bit user ID word rather than a Code word
        std::uint32_t at;
        std::uint16_t word;
        const char* line;
        std::uint32_t firstAddress;
    };
    // Each word masked to its core gives the expected dw: 0x3FFF & 0x0FFF = 0x0FFF, read as "xorlw
    // 0xff". Words outside program memory, such as the 14-bit user ID and 12-bit word 0x201, carry
    // no instruction after the comment.
    const Case cases[] = {
        {"PIC12C508A", false, 0x010, 0x3FFF, "        dw      0x0fff  ; 0x3fff in the image, wider than the core; xorlw   0xff\n", 0x010},
        {"PIC16F84", false, 0x020, 0xFFFF, "        dw      0x3fff  ; 0xffff in the image, wider than the core; addlw   0xff\n", 0x020},
        {"PIC16F877", true, 2, 0x4001, "        dw      0x0001  ; 0x4001 in the image, wider than the core\n", 0x2002},
        {"PIC12C508A", false, 0x201, 0x1234, "        dw      0x0234  ; 0x1234 in the image, wider than the core\n", 0x201},
    };
    for (const Case& c : cases) {
        CHexDoc original;
        original.LayOutEmpty(testing::Chip(c.device));
        korvane::testing::SetCodeWord(original, 0, 0x0000);
        if (c.userId) SetUserId(original, c.at, c.word);
        else korvane::testing::SetCodeWord(original, c.at, c.word);
        const std::uint16_t mask = CoreWordMask(*CoreOf(FindChip(c.device)));
        const WideWords wide = FindWideWords(original);
        // Exactly one wide word is placed in each case.
        EXPECT_EQ(wide.count, 1U) << c.device;
        EXPECT_EQ(wide.firstAddress, c.firstAddress) << c.device;
        EXPECT_EQ(wide.firstWord, c.word) << c.device;
        const std::string source = AsmSource(original);
        EXPECT_NE(source.find(c.line), std::string::npos) << source;
        if (kGpasm.empty()) continue;
        korvane::testing::TempFolder folder;
        // gpasm gives back the word cut to the core's width, so the expected image holds the
        // masked word in place of the wide one.
        CHexDoc cut = original;
        if (c.userId) SetUserId(cut, c.at, c.word & mask);
        else korvane::testing::SetCodeWord(cut, c.at, c.word & mask);
        // The configuration word is at index 7 for the 14-bit parts and at index 0 for the 12-bit
        // ones.
        ExpectSameCodeAndConfig(cut, Reassemble(folder, source, c.device), c.userId || mask == 0x3FFF ? 7 : 0);
    }
    // Words that fill the core's width exactly, in Code and in a user ID word, are not counted as
    // wide.
    CHexDoc fits;
    fits.LayOutEmpty(testing::Chip("PIC16F84"));
    korvane::testing::SetCodeWord(fits, 0, 0x3FFF);
    SetUserId(fits, 3, 0x3FFF);
    EXPECT_EQ(FindWideWords(fits).count, 0U);
}

TEST(AsmSource, EveryPicOfTheCatalogueHasAProcessorGpasmKnows) {
    if (kGpasm.empty()) GTEST_SKIP() << "gpasm is not installed";
    // gpasm -l prints the processors it knows; every whitespace-separated token is collected as a
    // name.
    const auto known = korvane::testing::RunCommand(kGpasm + " -l");
    ASSERT_EQ(known.exitCode, 0);
    std::set<std::string> processors;
    std::istringstream names(known.out);
    for (std::string name; names >> name;) processors.insert(name);
    int pics = 0;
    for (const CHIPINFO& row : ChipRows()) {
        // Only devices with a PIC core need a processor name.
        if (!CoreOf(FindChip(row.name))) continue;
        ++pics;
        const std::string processor = GputilsProcessor(row.name);
        EXPECT_TRUE(processors.contains(processor)) << row.name << " as " << processor;
    }
    // The catalogue is expected to hold 80 devices with a PIC core.
    EXPECT_EQ(pics, 80);
    EXPECT_EQ(GputilsProcessor("PIC16F877"), "p16f877");
}

TEST(AsmSource, NoSourceForADeviceWithoutAPicCore) {
    CHexDoc doc;
    // A serial EEPROM has no PIC core, so no source is produced.
    doc.NewImage(testing::Chip("24LC256"));
    EXPECT_EQ(AsmSource(doc), "");
}

}  // namespace
}  // namespace korvane::code
