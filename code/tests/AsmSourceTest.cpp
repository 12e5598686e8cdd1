#include "code/AsmSource.h"
#include "code/PicCore.h"
#include "catalogue/DeviceTable.h"
#include "code/tests/Gputils.h"
#include "config/ConfigWord.h"
#include "image/DocumentFile.h"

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
    EXPECT_TRUE(LoadDocument(doc, std::string(EXAMPLES) + "/pic16f84-demo.hex", "PIC16F84", prompter).IsOk());
    return doc;
}

// The source assembled by gpasm and loaded back for the same device.
CHexDoc Reassemble(const korvane::testing::TempFolder& folder, const std::string& source, const std::string& device) {
    folder.Write("back.asm", source);
    const auto run = korvane::testing::RunCommand("cd " + folder.Path().string() + " && " + kGpasm + " back.asm");
    EXPECT_EQ(run.exitCode, 0) << run.out << source;
    CHexDoc back;
    SilentPrompter prompter;
    EXPECT_TRUE(LoadDocument(back, folder / "back.hex", device, prompter).IsOk());
    return back;
}

void ExpectSameCodeAndConfig(const CHexDoc& original, const CHexDoc& back, std::uint32_t configIndex) {
    ASSERT_EQ(back.Code().Size(), original.Code().Size());
    for (std::uint32_t b = 0; b < original.Code().Size(); b += 2) {
        const bool defined = original.Code().marks[b] != CellMark::MarkEmpty;
        ASSERT_EQ(back.Code().marks[b] != CellMark::MarkEmpty, defined) << "word " << b / 2;
        if (defined) {
            ASSERT_EQ(back.Code().bytes[b] << 8 | back.Code().bytes[b + 1],
                      original.Code().bytes[b] << 8 | original.Code().bytes[b + 1])
                << "word " << b / 2;
        }
    }
    EXPECT_EQ(ReadConfigWord(back, configIndex), ReadConfigWord(original, configIndex));
}

TEST(AsmSource, ExampleProgramReadsAsSource) {
    const std::string source = AsmSource(LoadExample());
    EXPECT_NE(source.find("        processor p16f84\n"), std::string::npos);
    EXPECT_NE(source.find("        __config 0x3ff1\n"), std::string::npos);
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

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.device; }

class AsmSourceRandomWords : public ::testing::TestWithParam<RandomCase> {};

// Every word the core can hold, at random, with random gaps: instructions, data, aliases,
// branches in and out of range, labels, and the 12-bit user ID words.
TEST_P(AsmSourceRandomWords, AssembleBackToTheSameWords) {
    if (kGpasm.empty()) GTEST_SKIP() << "gpasm is not installed";
    const RandomCase& param = GetParam();
    CHexDoc original;
    original.LayOutEmpty(param.device);
    std::mt19937 random(20261213);
    const std::uint16_t mask = CoreWordMask(*CoreOf(param.device));
    std::uniform_int_distribution<int> word(0, mask);
    std::bernoulli_distribution gap(0.1);
    for (std::uint32_t w = 0; w < original.Code().Size() / 2; ++w)
        if (!gap(random)) korvane::testing::SetCodeWord(original, w, static_cast<std::uint16_t>(word(random)));
    ASSERT_TRUE(StoreConfigWord(original, param.configIndex, param.config));
    korvane::testing::TempFolder folder;
    ExpectSameCodeAndConfig(original, Reassemble(folder, AsmSource(original), param.device), param.configIndex);
}

INSTANTIATE_TEST_SUITE_P(Cores, AsmSourceRandomWords,
                         ::testing::Values(RandomCase{"PIC16F877", 7, 0x3F72}, RandomCase{"PIC16F84", 7, 0x3FF1},
                                           RandomCase{"PIC16C54", 0, 0x0FF9}, RandomCase{"PIC12C508A", 0, 0x0FEA}),
                         [](const ::testing::TestParamInfo<RandomCase>& c) { return std::string(c.param.device); });

TEST(AsmSource, EveryPicOfTheCatalogueHasAProcessorGpasmKnows) {
    if (kGpasm.empty()) GTEST_SKIP() << "gpasm is not installed";
    const auto known = korvane::testing::RunCommand(kGpasm + " -l");
    ASSERT_EQ(known.exitCode, 0);
    std::set<std::string> processors;
    std::istringstream names(known.out);
    for (std::string name; names >> name;) processors.insert(name);
    int pics = 0;
    for (const CHIPINFO& row : ChipRows()) {
        if (!CoreOf(row.name)) continue;
        ++pics;
        const std::string processor = GputilsProcessor(row.name);
        EXPECT_TRUE(processors.contains(processor)) << row.name << " as " << processor;
    }
    EXPECT_EQ(pics, 80);
    EXPECT_EQ(GputilsProcessor("PIC16F877"), "p16f877");
}

TEST(AsmSource, NoSourceForADeviceWithoutAPicCore) {
    CHexDoc doc;
    doc.NewImage("24LC256");
    EXPECT_EQ(AsmSource(doc), "");
}

}  // namespace
}  // namespace korvane::code
