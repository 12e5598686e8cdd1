/*
 * Checks the command-line config-word editor by running RunConfigEditor on a hex image written
 * into a temporary folder, with its output and errors caught in string streams. Each test builds a
 * ConfigRequest through the fixture, sets clicks, ok, output or json, and then reads the exit
 * code. It also reads the JSON printed to the output stream, the error text, or the saved file
 * loaded back through LoadDocument. Every request names a catalogue chip and a file, and the
 * fixture supplies both.
 */
#include "tools/ConfigCommand.h"
#include "catalogue/DeviceTable.h"

#include "image/DocumentFile.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace korvane::tools {
namespace {

using Json = nlohmann::ordered_json;

// A PIC16F877 program as gpasm writes it: configuration word 0x3F72 (HS oscillator, brown-out
// reset on, power-up timer on, watchdog off).
constexpr const char* kPic16f877Hex =
    ":020000040000FA\n:060000005530A0000028AD\n:02400E00723FFF\n:044200001200340074\n:00000001FF\n";

class ConfigCommandTest : public ::testing::Test {
protected:
    // The two streams go to RunConfigEditor as one braced pair, and the returned exit code is
    // compared with the kExit constants.
    int Run(ConfigRequest request) { return RunConfigEditor({out_, err_}, request); }
    ConfigRequest Request(const char* chip = "PIC16F877") {
        ConfigRequest request;
        request.chip = chip;
        // Each call writes the program into fw.hex again and points the request at that path.
        request.file = folder_.Write("fw.hex", kPic16f877Hex);
        return request;
    }

    testing::TempFolder folder_;
    std::ostringstream out_, err_;
};

TEST_F(ConfigCommandTest, JsonShowsTheEditorAndTheWordRead) {
    ConfigRequest request = Request();
    request.json = true;
    ASSERT_EQ(Run(request), kExitOk) << err_.str();
    const Json state = Json::parse(out_.str());
    EXPECT_EQ(state["editor"], "CSpecFeaturesPIC16F877");
    EXPECT_EQ(state["title"], "PIC16F877");
    EXPECT_EQ(state["word"], "0x3F72");
    // Without ok nothing is stored, so stored stays null while word still shows what was read.
    EXPECT_TRUE(state["stored"].is_null());
    std::vector<std::string> keys;
    // ordered_json keeps the keys in the order they were parsed, so this comparison checks both
    // which keys a control carries and their order.
    for (const auto& [key, value] : state["controls"][0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "caption", "checked", "enabled", "visible"}));
}

TEST_F(ConfigCommandTest, ClicksAndOkStoreTheWordAndTheOutputKeepsIt) {
    ConfigRequest request = Request();
    request.clicks = {1017};  // Watchdog Timer Enable: bit 2
    request.ok = true;
    request.output = folder_ / "out.hex";
    request.json = true;
    ASSERT_EQ(Run(request), kExitOk) << err_.str();
    // 0x3F72 with bit 2 set is 0x3F76.
    EXPECT_EQ(Json::parse(out_.str())["stored"], "0x3F76");

    CHexDoc saved;
    FakePrompter prompter;
    // The output file is read back through the same loader the tool uses, so the test sees what a
    // later run would see.
    ASSERT_TRUE(LoadDocument(saved, *request.output, FindChip("PIC16F877"), prompter).IsOk());
    // The word sits high byte first at Special bytes 14 and 15, so 0x3F76 reads back as 0x3F, then
    // 0x76.
    EXPECT_EQ(saved.Special().bytes[14], 0x3F);
    EXPECT_EQ(saved.Special().bytes[15], 0x76);
    EXPECT_EQ(saved.Special().marks[14], CellMark::MarkDefined);
    EXPECT_EQ(saved.Special().marks[13], CellMark::MarkEmpty);  // nothing else touched
    EXPECT_EQ(saved.Code().bytes[0], 0x30);
}

TEST_F(ConfigCommandTest, RefusesWhatAUserCouldNotDo) {
    struct Case { const char* chip; std::vector<int> clicks; int exitCode; const char* message; };
    const Case cases[] = {
        {"PIC16F877", {1016}, kExitUsage, "--click 1016: the control is disabled or hidden"},
        {"PIC16F877", {5}, kExitUsage, "--click 5: the CSpecFeaturesPIC16F877 editor has no such control"},
        {"24LC256", {}, kExitNotSupported, "FOR NOW SPECIAL FUNCTIONS FOR THIS PROCESSOR ARE NOT SUPPORTED"},
        {"pic16f877", {}, kExitUsage, "unknown device \"pic16f877\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The error stream is cleared so each search finds only the current case's message.
        err_.str("");
        ConfigRequest request = Request(c.chip);
        // Each case first replaces the hex file with a 64-byte all-0xFF binary, and only the
        // PIC16F877 cases get the hex file back.
        request.file = folder_.Write("image.bin", std::string(64, '\xFF'));
        if (std::string(c.chip) == "PIC16F877") request.file = folder_.Write("fw.hex", kPic16f877Hex);
        request.clicks = c.clicks;
        EXPECT_EQ(Run(request), c.exitCode);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    }
}

}  // namespace
}  // namespace korvane::tools
