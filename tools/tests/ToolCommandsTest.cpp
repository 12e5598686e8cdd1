/*
 * Tests the korvanectl command functions: device listing, image dump, format conversion, checksum,
 * single-line messages and disassembly. Each test writes its input files into a temporary folder
 * and calls a command with a Console made of two string streams. It then checks the returned exit
 * code and the exact text on the output and error streams. JSON output is parsed as ordered_json,
 * so the order of keys can be checked as well as their values. The fixture's two streams are
 * shared by every call in a test, so a test either clears them between calls or passes streams of
 * its own.
 */
#include "tools/ToolCommands.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

namespace korvane::tools {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Gives each test its own temporary folder and the pair of streams that console() wraps;
// DisasmCommandTest extends it with a sample image.
class ToolCommandsTest : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& content) { return folder_.Write(name, content); }
    static std::string Read(const fs::path& path) { return testing::TempFolder::Read(path); }
    // Each call made through console() writes into the same out and err, so text piles up until a
    // test resets it with str("").
    Console console() { return {out, err}; }

    testing::TempFolder folder_;
    std::ostringstream out, err;
};

// ordered_json keeps keys in the order they were written, so comparing the key vector checks the
// field order of the output as well as the set of names.
TEST_F(ToolCommandsTest, DevicesJsonListsEveryRowWithTheFourteenFields) {
    ASSERT_EQ(ListDevices(console(), std::nullopt, true), kExitOk);
    const Json rows = Json::parse(out.str());
    // With no manufacturer filter, every row of the device table is listed: 384 in all.
    ASSERT_EQ(rows.size(), 384U);
    std::vector<std::string> keys;
    for (const auto& [key, value] : rows[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"bitmapId", "family", "name", "codeSize", "dataSize", "specialSize",
                                              "codeBase", "dataBase", "specialBase", "specFeaturesId",
                                              "programmingMode", "eraseMask", "manufacturer", "wordBits"}));
    // The first and last rows are pinned so that a reordering or a dropped row shows up here.
    EXPECT_EQ(rows[0]["name"], "PIC16F627A");
    EXPECT_EQ(rows[0]["dataBase"], 0x4200);
    EXPECT_EQ(rows[383]["name"], "IS93C66A");
    EXPECT_EQ(rows[383]["programmingMode"], 131);
}

// "ramtron" matches the manufacturer "Ramtron", so the filter ignores case. "[All]" acts as no
// filter, and an unknown name ends with kExitUsage.
TEST_F(ToolCommandsTest, DevicesFilterByManufacturerIgnoringCase) {
    ASSERT_EQ(ListDevices(console(), std::string("ramtron"), true), kExitOk);
    const Json rows = Json::parse(out.str());
    ASSERT_EQ(rows.size(), 12U);
    EXPECT_EQ(rows[11]["name"], "FM24C256");
    EXPECT_EQ(rows[11]["manufacturer"], "Ramtron");

    std::ostringstream table;
    // A fresh stream for the table keeps its lines apart from the JSON already sitting in out.
    EXPECT_EQ(ListDevices({table, err}, std::string("[All]"), false), kExitOk);
    const std::string listing = table.str();
    // One heading line plus one line per device gives 385 newlines.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 385);  // heading and 384 rows

    EXPECT_EQ(ListDevices(console(), std::string("Acme"), false), kExitUsage);
    EXPECT_NE(err.str().find("korvanectl: unknown manufacturer \"Acme\""), std::string::npos) << err.str();
}

// The table counts Code and Special in words, as the ranges and dialogs do; --json keeps bytes.
TEST_F(ToolCommandsTest, DevicesTableGivesSizesInTheUnitsOfTheRanges) {
    // The table is split on whitespace, so this parse relies on no field holding a space. The
    // first line becomes the heading, and every other line is keyed by its NAME column.
    ASSERT_EQ(ListDevices(console(), std::nullopt, false), kExitOk);
    std::istringstream table(out.str());
    std::map<std::string, std::vector<std::string>> rows;
    std::vector<std::string> heading;
    for (std::string line; std::getline(table, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields{std::istream_iterator<std::string>(words), {}};
        if (heading.empty()) heading = fields;
        else rows[fields[0]] = fields;
    }
    EXPECT_EQ(heading, (std::vector<std::string>{"NAME", "MANUFACTURER", "CODE(words)", "DATA(bytes)",
                                                 "SPECIAL(words)", "MODE", "ERASE", "EDITOR"}));
    // Each case holds a device name and its expected CODE, DATA and SPECIAL columns.
    struct Case { const char* name; std::vector<std::string> sizes; };
    const Case cases[] = {
        {"PIC16F84", {"1024", "64", "8"}},
        {"PIC12C508", {"516", "0", "1"}},  // the four user ID words after the 512
        {"24LC256", {"0", "32768", "0"}},
        {"93LC46B", {"64", "0", "0"}},     // 16-bit organisation: its array is the Code memory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(rows[c.name].size(), 8U);
        // Columns 2 to 4 are the three sizes. PIC16F84 shows 1024 here, while the dump and JSON
        // give its Code memory as 2048 bytes.
        EXPECT_EQ(std::vector<std::string>(rows[c.name].begin() + 2, rows[c.name].begin() + 5), c.sizes);
    }
    // Column 5 is MODE and column 6 is ERASE.
    EXPECT_EQ(rows["PIC16F84"][5], "6");
    EXPECT_EQ(rows["PIC16F84"][6], "7");
}

// The record places the four bytes 11 22 33 44 at address 2 of the 16-byte Data memory of the
// 24LC00. bytes holds two hex digits per cell, and marks holds one character per cell, 1 where the
// file defined it. The memories the device lacks are absent from the JSON.
TEST_F(ToolCommandsTest, DumpJsonShowsPresentMemoriesWithBytesAndMarks) {
    const fs::path hex = Write("e.hex", ":040002001122334450\r\n:00000001FF\r\n");
    ASSERT_EQ(DumpImage(console(), "24LC00", hex, true, false), kExitOk) << err.str();
    const Json image = Json::parse(out.str());
    EXPECT_EQ(image["deviceName"], "24LC00");
    EXPECT_FALSE(image.contains("code"));
    EXPECT_FALSE(image.contains("special"));
    EXPECT_EQ(image["data"]["size"], 16);
    EXPECT_EQ(image["data"]["bytes"], "00001122334400000000000000000000");
    EXPECT_EQ(image["data"]["marks"], "0011110000000000");
}

// Two bytes at byte address 2 form word 1. HEX stores them low byte first, so 8C 28 reads as 288C.
// Word 0 is undefined and prints as "----"; undefined data bytes print as "--".
TEST_F(ToolCommandsTest, DumpTextShowsWordsAndEmptyCells) {
    const fs::path hex = Write("p.hex", ":020002008C2848\r\n:00000001FF\r\n");
    ASSERT_EQ(DumpImage(console(), "PIC16F84", hex, false, false), kExitOk) << err.str();
    EXPECT_NE(out.str().find("Code memory, 2048 bytes (1024 words):\n0000: ---- 288C ---- "), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("Data memory, 64 bytes:\n0000: -- --"), std::string::npos);
}

// The reader's own message reaches err with the "korvanectl: " prefix, and nothing is written to
// out.
TEST_F(ToolCommandsTest, FailedLoadsPrintTheReadersMessageAndExitWithTwo) {
    const fs::path hex = Write("bad.hex", ":02300000010000\r\n");
    EXPECT_EQ(DumpImage(console(), "PIC16F84", hex, false, false), kExitFile);
    EXPECT_EQ(err.str(), "korvanectl: Invalid address in file. Probably it was created for another chip.\n");
    EXPECT_TRUE(out.str().empty());

    std::ostringstream unknown;
    // Device names are matched exactly, so the lower-case name is unknown and the call ends with
    // kExitUsage.
    EXPECT_EQ(DumpImage({out, unknown}, "pic16f84", hex, false, false), kExitUsage);
    EXPECT_NE(unknown.str().find("unknown device \"pic16f84\""), std::string::npos);
}

// A binary file holds only the Code memory. Because the PIC16F84 also has Data memory, the
// conversion is refused without --yes, no file is written, and the message names the flag.
TEST_F(ToolCommandsTest, ConvertToBinaryNeedsYesWhenMemoriesWouldBeLeftOut) {
    const fs::path hex = Write("fw.hex", ":020000008C284A\r\n:00000001FF\r\n");
    const fs::path bin = folder_ / "fw.bin";
    EXPECT_EQ(ConvertImage(console(), "PIC16F84", hex, bin, false), kExitFile);
    EXPECT_FALSE(fs::exists(bin));
    EXPECT_NE(err.str().find("Only CODE memory will be saved in bin format."), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("--yes"), std::string::npos);

    // With --yes the whole 2048-byte Code memory is written. Word 0 = 0x288C comes out as 28 8C,
    // and the undefined word 1 comes out as 00 00.
    ASSERT_EQ(ConvertImage(console(), "PIC16F84", hex, bin, true), kExitOk);
    const std::string bytes = Read(bin);
    ASSERT_EQ(bytes.size(), 2048U);
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x28\x8C\x00", 3));  // high byte first; empty cells hold 0
}

// The byte values i * 13 wrap modulo 256, so all 300 bytes are not one repeated value and any
// shift or loss would be caught.
TEST_F(ToolCommandsTest, ConvertBinaryToHexAndBackIsExact) {
    std::string original(300, '\0');
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>(i * 13);
    const fs::path bin = Write("e.bin", original);
    const fs::path hex = folder_ / "e.hex";
    const fs::path again = folder_ / "again.bin";
    // For an EEPROM the binary file loads as its Data memory, so no --memory or --yes is needed in
    // either direction.
    ASSERT_EQ(ConvertImage(console(), "24LC04B", bin, hex, false), kExitOk) << err.str();
    ASSERT_EQ(ConvertImage(console(), "24LC04B", hex, again, false), kExitOk) << err.str();
    const std::string back = Read(again);
    ASSERT_EQ(back.size(), 512U);  // the HEX load lays the image out for the whole chip
    EXPECT_EQ(back.substr(0, 300), original);
}

// HEX -> binary -> HEX for a PIC: the binary file holds the Code memory, and --memory code
// takes it back as the Code memory, so the second binary file is the first byte for byte.
TEST_F(ToolCommandsTest, ConvertRoundTripsAPicsCodeMemoryThroughABinaryFile) {
    // The sample image holds Code and Data memory, so the first conversion needs --yes.
    const fs::path demo = fs::path(EXAMPLES) / "pic16f84-demo.hex";
    const fs::path bin = folder_ / "demo.bin", back = folder_ / "back.hex", again = folder_ / "again.bin";
    ASSERT_EQ(ConvertImage(console(), "PIC16F84", demo, bin, true), kExitOk) << err.str();
    // "code" makes the binary file load as Code memory instead of Data, so the HEX written back
    // places it at the Code addresses.
    ASSERT_EQ(ConvertImage(console(), "PIC16F84", bin, back, false, "code"), kExitOk) << err.str();
    ASSERT_EQ(ConvertImage(console(), "PIC16F84", back, again, false, "code"), kExitOk) << err.str();
    const std::string first = Read(bin);
    ASSERT_EQ(first.size(), 2048U);
    EXPECT_EQ(Read(again), first);
    // The first word 0x2805 is written high byte first, so the file starts 28 05.
    EXPECT_EQ(first.substr(0, 2), std::string("\x28\x05", 2));  // goto 5, high byte first

    // back.hex is a Code memory of the device: it loads and dumps as one.
    out.str("");
    ASSERT_EQ(DumpImage(console(), "PIC16F84", back, true, false), kExitOk) << err.str();
    const Json image = Json::parse(out.str());
    EXPECT_EQ(image["code"]["size"], 2048);
    EXPECT_EQ(image["code"]["bytes"].get<std::string>().substr(0, 8), "28050000");
    // Every mark is 1 because the binary file defined all 2048 bytes, including those left empty
    // in the sample HEX.
    EXPECT_EQ(image["code"]["marks"], std::string(2048, '1'));

    // The binary file dumped as the Code memory shows the words the HEX file has.
    out.str("");
    // Dumped directly with "code", the binary file shows the same words as the HEX file it came
    // from.
    ASSERT_EQ(DumpImage(console(), "PIC16F84", bin, false, false, "code"), kExitOk) << err.str();
    EXPECT_NE(out.str().find("Device: PIC16F84\n\nCode memory, 2048 bytes (1024 words):\n0000: 2805 0000"),
              std::string::npos) << out.str();

    // And a binary file written from the Data memory alone, asking nothing.
    const fs::path data = folder_ / "data.bin";
    // "data" writes only the 64-byte Data memory. Nothing chosen is left out, so no --yes is
    // needed.
    ASSERT_EQ(ConvertImage(console(), "PIC16F84", demo, data, false, "data"), kExitOk) << err.str();
    EXPECT_EQ(Read(data).size(), 64U);
}

// Without --memory a binary file is a Data memory: converting it to HEX for a device whose
// Data memory is shorter would make a file the device refuses.
TEST_F(ToolCommandsTest, ConvertAndDumpRefuseABinaryFileTheDeviceCannotHold) {
    // 2048 bytes fill a PIC16F84 Code memory but are far more than any of the Data memories used
    // below. The 9 bytes of odd.bin cannot split into 2-byte words.
    const fs::path code = Write("code.bin", std::string(2048, '\x3F'));
    const fs::path odd = Write("odd.bin", std::string(9, '\x01'));
    // Erased 14-bit words written low byte first: each reads 0xFF3F high byte first.
    std::string lowFirst;
    for (int word = 0; word < 1024; ++word) lowFirst += "\xFF\x3F";
    const fs::path littleEndian = Write("le.bin", lowFirst);
    const fs::path hex = Write("p.hex", ":020002008C2848\r\n:00000001FF\r\n");
    const std::string tail = " Probably it was created for another chip.";
    // run calls a command on the given console; exitCode and message are what it must return and
    // print after the prefix.
    struct Case {
        std::function<int(Console)> run;
        int exitCode;
        std::string message;
    };
    // The cases, in order: the Data memory is too small; the device has no Data memory; the Code
    // memory is too small (1032 bytes); the words are too wide for the core; the byte count is
    // odd; the device has no Code memory; the memory name is unknown; --memory is given for a HEX
    // file. Only the last three are usage errors.
    const Case cases[] = {
        {[&](Console c) { return ConvertImage(c, "PIC16F84", code, folder_ / "o.hex", false); }, kExitFile,
         code.string() + " holds 2048 bytes, more than the 64 bytes of the Data memory of PIC16F84." + tail},
        {[&](Console c) { return ConvertImage(c, "PIC16C54", code, folder_ / "o.hex", false); }, kExitFile,
         code.string() + " holds 2048 bytes, but PIC16C54 has no Data memory." + tail},
        {[&](Console c) { return ConvertImage(c, "PIC16C54", code, folder_ / "o.hex", false, "code"); }, kExitFile,
         code.string() + " holds 2048 bytes, more than the 1032 bytes of the Code memory of PIC16C54." + tail},
        {[&](Console c) { return ConvertImage(c, "PIC16F84", littleEndian, folder_ / "o.hex", false, "code"); },
         kExitFile,
         littleEndian.string() + ": 1024 words are wider than the 14-bit core, the first at 0x0000 (0xff3f); no chip "
         "holds them, and a file written low byte first looks so (--memory takes each word high byte first): pass "
         "--yes to keep them as they are"},
        {[&](Console c) { return DumpImage(c, "PIC16F84", odd, false, false, "code"); }, kExitFile,
         odd.string() + " holds 9 bytes, an odd number, but the Code memory of PIC16F84 holds words of 2 bytes"},
        {[&](Console c) { return DumpImage(c, "24LC256", code, false, false, "code"); }, kExitUsage,
         "24LC256 has no code memory"},
        {[&](Console c) { return DumpImage(c, "PIC16F84", code, false, false, "eeprom"); }, kExitUsage,
         "--memory: \"eeprom\" is not a memory; name one of code, data and special"},
        {[&](Console c) { return DumpImage(c, "PIC16F84", hex, false, false, "code"); }, kExitUsage,
         "--memory names the memory a binary file holds; " + hex.string() + " is an Intel HEX file, which places "
         "its own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::ostringstream output, errors;
        // Each case gets fresh streams so that its message is compared alone.
        EXPECT_EQ(c.run({output, errors}), c.exitCode);
        EXPECT_EQ(errors.str(), "korvanectl: " + c.message + "\n");
    }
    // None of the refused conversions left an output file behind.
    EXPECT_FALSE(fs::exists(folder_ / "o.hex"));

    // Shown as it is, the same file is a good image.
    ASSERT_EQ(DumpImage(console(), "PIC16F84", code, false, false), kExitOk) << err.str();
    // Without --memory, the dump shows the 2048 bytes as Data memory instead of refusing them as
    // the conversion did.
    EXPECT_NE(out.str().find("Data memory, 2048 bytes:"), std::string::npos);
}

// A line break becomes ". " after plain text and a single space after "?" or ":". A blank line or
// "\r\n" counts as one break, breaks at the ends are dropped, and an empty message stays empty.
TEST(OneLine, KeepsTheMessagesLineBreaksAsSentences) {
    struct Case { const char* message; const char* line; };
    const Case cases[] = {
        {"Checksum is not supported for the selected device\nThis feature will be implemented in the future",
         "Checksum is not supported for the selected device. This feature will be implemented in the future"},
        {"Do you want to continue?\n\nSave to file with .HEX extension.",
         "Do you want to continue? Save to file with .HEX extension."},
        {"Done.\r\nNext", "Done. Next"},
        {"Value:\n12", "Value: 12"},
        {"one line", "one line"},
        {"\nleading and trailing\n", "leading and trailing"},
        {"", ""},
    };
    // PrintToString shows the message with its escapes, so a failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(OneLine(c.message), c.line) << ::testing::PrintToString(c.message);
}

TEST_F(ToolCommandsTest, ChecksumPrintsTheRuleValueOrNotSupported) {
    // PIC16C54, word 0 = 0x001, every other word and the configuration word empty:
    // SUM(0..511) = 1 + 511 * 0x0FFF, plus (0x0FFF & 0x00B) + 0xFF0.
    const fs::path hex = Write("c54.hex", ":020000000100FD\r\n:00000001FF\r\n");
    // Word 0 = 0x0001 gives (1 + 511 * 0x0FFF + 0x00B + 0xFF0) = 2096637, which masks to 0xFDFD.
    // That value is printed as "0xFDFD\n".
    ASSERT_EQ(ShowChecksum(console(), "PIC16C54", hex), kExitOk) << err.str();
    const unsigned expected = (1 + 511 * 0x0FFF + 0x00B + 0xFF0) & 0xFFFF;
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X\n", expected);
    EXPECT_EQ(out.str(), text);

    const fs::path other = Write("c508.hex", ":020000000100FD\r\n:00000001FF\r\n");
    // The PIC12C508 has no checksum rule. It returns kExitNotSupported, and the two-line message
    // is printed through OneLine as one line.
    EXPECT_EQ(ShowChecksum(console(), "PIC12C508", other), kExitNotSupported);
    EXPECT_EQ(err.str(), "korvanectl: Checksum is not supported for the selected device. "
                         "This feature will be implemented in the future\n");
}

}  // namespace
}  // namespace korvane::tools

namespace korvane::tools {
namespace {

// Adds the path of the sample PIC16F84 image, which the disassembly tests read.
class DisasmCommandTest : public ToolCommandsTest {
protected:
    const fs::path example_ = fs::path(EXAMPLES) / "pic16f84-demo.hex";
};

// The header shows the device and the decoded configuration word. Label lines come before the
// words they name: reset_vector at 0 and L_0005 as the goto target. Undefined words such as 0001
// are left out.
TEST_F(DisasmCommandTest, ListingShowsTheConfigurationWordLabelsAndDefinedWordsOnly) {
    ASSERT_EQ(DisassembleImage(console(), "PIC16F84", example_, DisasmFormat::Listing, false), kExitOk) << err.str();
    const std::string listing = out.str();
    EXPECT_EQ(listing.substr(0, listing.find("\n0005:") + 1),
              "Device: PIC16F84\n"
              "Configuration word: 0x3FF1 (Oscillator Selection: XT oscillator; Program Memory Code Protection: off; "
              "Power-up Timer Enable: on; Watchdog Timer Enable: off)\n\n"
              "reset_vector:\n0000:  2805  goto    L_0005\nL_0005:\n");
    EXPECT_NE(listing.find("\n001a:  0008  return\n"), std::string::npos);
    EXPECT_EQ(listing.find("0001:"), std::string::npos);
    // 3 header lines (device, configuration word and a blank line), 23 defined words and 6 label
    // lines.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 3 + 23 + 6);  // header, words, labels
}

TEST_F(DisasmCommandTest, JsonHasOneObjectPerDefinedWord) {
    // Each defined word gives one object. 10245 is 0x2805, "goto" with target 5. "label" is null
    // where no label applies.
    ASSERT_EQ(DisassembleImage(console(), "PIC16F84", example_, DisasmFormat::Json, false), kExitOk) << err.str();
    const Json lines = Json::parse(out.str());
    ASSERT_EQ(lines.size(), 23U);
    EXPECT_EQ(lines[0], Json::parse(R"({"address": 0, "word": 10245, "mnemonic": "goto", "operands": [5],
                                        "label": "reset_vector", "text": "0000:  2805  goto    L_0005"})"));
    EXPECT_EQ(lines[1]["address"], 5);
    EXPECT_EQ(lines[1]["operands"], Json::parse("[3, 5]"));
    EXPECT_EQ(lines[1]["label"], "L_0005");
    EXPECT_EQ(lines[2]["label"], nullptr);
}

TEST_F(DisasmCommandTest, AsmSourceAndRefusals) {
    // rfind with position 0 only matches at the start, so this checks that the source begins with
    // the header comment.
    ASSERT_EQ(DisassembleImage(console(), "PIC16F84", example_, DisasmFormat::Asm, false), kExitOk);
    EXPECT_EQ(out.str().rfind("; PIC16F84, disassembled by korvanectl\n", 0), 0U) << out.str();

    const fs::path eeprom = Write("e.hex", ":040000001122334452\r\n:00000001FF\r\n");
    // An EEPROM has no program memory, so it ends with kExitNotSupported. The unknown device gives
    // kExitUsage, and the missing file gives kExitFile.
    EXPECT_EQ(DisassembleImage(console(), "24LC00", eeprom, DisasmFormat::Listing, false), kExitNotSupported);
    EXPECT_EQ(err.str(), "korvanectl: disassembly is for PIC devices; 24LC00 has no program memory\n");
    EXPECT_EQ(DisassembleImage(console(), "PIC99", example_, DisasmFormat::Listing, false), kExitUsage);
    EXPECT_EQ(DisassembleImage(console(), "PIC16F84", folder_ / "missing.hex", DisasmFormat::Listing, false),
              kExitFile);
}

// A file with only an end record defines no cells, just like an empty one. An empty binary file
// fails in loading. A binary file loads as Data, leaving no Code to disassemble.
TEST_F(DisasmCommandTest, FilesWithNothingToDisassembleAreRefused) {
    struct Case {
        const char* name;
        std::string content;
        DisasmFormat format;
        const char* says;
    };
    const Case cases[] = {
        {"empty.hex", "", DisasmFormat::Listing, "empty.hex: the file defines no cells"},
        {"end.hex", ":00000001FF\r\n", DisasmFormat::Asm, "end.hex: the file defines no cells"},
        {"empty.bin", "", DisasmFormat::Listing, "File is empty"},
        {"image.bin", std::string("\x28\x05\x00\x08", 4), DisasmFormat::Json,
         "image.bin is a binary file: it holds a Data image and no Code memory; disassemble an Intel HEX file"},
    };
    for (const Case& c : cases) {
        out.str("");
        err.str("");
        // yes is true, which shows that --yes does not get these files past their refusals.
        EXPECT_EQ(DisassembleImage(console(), "PIC16F84", Write(c.name, c.content), c.format, true), kExitFile) << c.name;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << c.name << ": " << err.str();
        EXPECT_EQ(out.str(), "") << c.name;
    }
}

TEST_F(DisasmCommandTest, AsmRefusesWordsWiderThanTheCoreUnlessToldToCutThem) {
    // Two words of 0xFFFF where a PIC16F84 holds 14 bits, then one that fits.
    const fs::path hex = Write("wide.hex", ":0800000000000000FFFFFFFFFC\r\n:00000001FF\r\n");
    const fs::path fits = Write("fits.hex", ":020000000528D1\r\n:00000001FF\r\n");
    EXPECT_EQ(DisassembleImage(console(), "PIC16F84", fits, DisasmFormat::Asm, false), kExitOk) << err.str();
    EXPECT_EQ(err.str(), "");

    out.str("");
    // Without --yes the Asm output is refused whole, and nothing reaches out.
    EXPECT_EQ(DisassembleImage(console(), "PIC16F84", hex, DisasmFormat::Asm, false), kExitFile);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "korvanectl: 2 words are wider than the 14-bit core, the first at 0x0002 (0xffff); no chip "
                         "holds them and gpasm cuts them: pass --yes to write them cut, with a comment\n");

    err.str("");
    // With --yes each wide word is masked to 14 bits (0xFFFF & 0x3FFF = 0x3FFF) and written as dw
    // with a comment giving the stored value. A warning still goes to err.
    EXPECT_EQ(DisassembleImage(console(), "PIC16F84", hex, DisasmFormat::Asm, true), kExitOk);
    EXPECT_NE(err.str().find("2 words are wider than the 14-bit core, the first at 0x0002 (0xffff); no chip holds "
                             "them and gpasm cuts them; written cut, with a comment"),
              std::string::npos)
        << err.str();
    EXPECT_NE(out.str().find("        dw      0x3fff  ; 0xffff in the image, wider than the core"), std::string::npos)
        << out.str();

    // The listing shows the words as stored and has nothing to refuse.
    out.str("");
    err.str("");
    EXPECT_EQ(DisassembleImage(console(), "PIC16F84", hex, DisasmFormat::Listing, false), kExitOk);
    // The listing decodes the stored 0xFFFF as it is, here as addlw 0xff.
    EXPECT_NE(out.str().find("0002:  ffff  addlw   0xff"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace korvane::tools
