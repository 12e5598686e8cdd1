/*
 * Runs the korvanectl program and an assembler as shell commands inside a temporary folder and
 * checks their exit codes, standard output and standard error. Run quotes each word for the shell,
 * reads standard output through a pipe and standard error from a file it redirects to, so both are
 * complete when it returns. Assemble copies a fixture source into the folder and assembles it
 * there. The tests dump, convert, checksum and disassemble images and compare the results, and
 * they check the help text of each subcommand.
 */
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the pipe cannot be opened or the shell did not exit normally.
struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Wraps the text in single quotes and turns each inner quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and any text, spaces included, reaches the program as one
// word.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class KorvanectlEndToEnd : public ::testing::Test {
protected:
    Outcome Run(const std::string& program, const std::vector<std::string>& args) {
        // Changing into the test folder first makes relative outputs such as fw.bin and the
        // assembler's HEX file land there.
        std::string command = "cd " + Quote(folder_.Path().string()) + " && " + Quote(program);
        for (const auto& arg : args) command += " " + Quote(arg);
        const fs::path errFile = folder_ / "stderr.txt";
        // Standard error goes to a file, which keeps it apart from standard output in the pipe;
        // the file is overwritten by each Run.
        command += " 2>" + Quote(errFile.string());
        Outcome outcome{-1, {}, {}};
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return outcome;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) outcome.out.append(buffer, n);
        const int status = ::pclose(pipe);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.err = korvane::testing::TempFolder::Read(errFile);
        return outcome;
    }

    // Assembles a fixture with gpasm into the test folder; returns the HEX file.
    fs::path Assemble(const std::string& name) {
        fs::copy_file(fs::path(FIXTURES) / (name + ".asm"), folder_ / (name + ".asm"));
        const Outcome assembled = Run(GPASM, {name + ".asm"});
        // EXPECT rather than ASSERT, so the path is still returned; a failed assembly then shows
        // up again when the later steps find no file.
        EXPECT_EQ(assembled.exitCode, 0) << assembled.out << assembled.err;
        return folder_ / (name + ".hex");
    }

    korvane::testing::TempFolder folder_;
};

TEST_F(KorvanectlEndToEnd, AssembledPic16f877FileDumpsConvertsAndRoundTrips) {
    const fs::path hex = Assemble("pic16f877");

    const Outcome dump = Run(KORVANECTL, {"dump", "--chip", "PIC16F877", hex.string(), "--json"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const auto image = nlohmann::json::parse(dump.out);
    EXPECT_EQ(image["deviceName"], "PIC16F877");
    const std::string code = image["code"]["bytes"];
    EXPECT_EQ(code.substr(0, 12), "305500A02800");  // movlw 0x55, movwf 0x20, goto 0
    EXPECT_EQ(image["code"]["marks"].get<std::string>().substr(0, 8), "11111100");
    EXPECT_EQ(image["data"]["bytes"].get<std::string>().substr(0, 4), "1234");
    EXPECT_EQ(image["special"]["bytes"].get<std::string>().substr(28, 4), "3F72");  // configuration word

    const Outcome toBinary = Run(KORVANECTL, {"convert", "--chip", "PIC16F877", hex.string(), "fw.bin", "--yes"});
    ASSERT_EQ(toBinary.exitCode, 0) << toBinary.err;
    const std::string binary = korvane::testing::TempFolder::Read(folder_ / "fw.bin");
    // The binary covers the whole code memory and starts with the same bytes the dump gave as
    // 305500A02800.
    ASSERT_EQ(binary.size(), 16384U);
    EXPECT_EQ(binary.substr(0, 6), std::string("\x30\x55\x00\xA0\x28\x00", 6));

    // The same conversion to a new .bin file without --yes ends with 2 and creates no file.
    const Outcome refused = Run(KORVANECTL, {"convert", "--chip", "PIC16F877", hex.string(), "again.bin"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_FALSE(fs::exists(folder_ / "again.bin"));

    const Outcome toHex = Run(KORVANECTL, {"convert", "--chip", "PIC16F877", hex.string(), "copy.hex"});
    ASSERT_EQ(toHex.exitCode, 0) << toHex.err;
    const Outcome copy = Run(KORVANECTL, {"dump", "--chip", "PIC16F877", "copy.hex", "--json"});
    // The converted HEX file dumps to identical JSON, so the conversion lost nothing the dump
    // shows.
    EXPECT_EQ(copy.out, dump.out);
}

TEST_F(KorvanectlEndToEnd, AssembledPic16c54FileGivesItsChecksum) {
    const fs::path hex = Assemble("pic16c54");
    const Outcome checksum = Run(KORVANECTL, {"checksum", "--chip", "PIC16C54", hex.string()});
    ASSERT_EQ(checksum.exitCode, 0) << checksum.err;
    // Code protection off: the sum of words 0..511 (three assembled, the rest empty at 0x0FFF),
    // plus (configuration AND 0x00B) + 0xFF0.
    const unsigned expected = (0xC55 + 0x026 + 0xA00 + 509 * 0x0FFF + (0x0FFD & 0x00B) + 0xFF0) & 0xFFFF;
    char text[16];
    // %04X and a newline match the single line the program prints.
    std::snprintf(text, sizeof text, "0x%04X\n", expected);
    EXPECT_EQ(checksum.out, text);
}

TEST_F(KorvanectlEndToEnd, DisasmSourceOfTheExampleAssemblesBackToTheSameImage) {
    const std::string example = std::string(EXAMPLES) + "/pic16f84-demo.hex";
    const Outcome source = Run(KORVANECTL, {"disasm", "--chip", "PIC16F84", "--asm", example});
    ASSERT_EQ(source.exitCode, 0) << source.err;
    folder_.Write("back.asm", source.out);
    const Outcome assembled = Run(GPASM, {"back.asm"});
    ASSERT_EQ(assembled.exitCode, 0) << assembled.out << assembled.err << source.out;

    const auto CodeAndSpecial = [this](const std::string& file) {
        const Outcome dump = Run(KORVANECTL, {"dump", "--chip", "PIC16F84", file, "--json"});
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        const auto image = nlohmann::json::parse(dump.out);
        // Compares the whole code object, bytes and marks, and the four hex digits of the special
        // memory at offset 28.
        return std::make_pair(image["code"], image["special"]["bytes"].get<std::string>().substr(28, 4));
    };
    const auto original = CodeAndSpecial(example);
    EXPECT_EQ(CodeAndSpecial((folder_ / "back.hex").string()), original);
    EXPECT_EQ(original.second, "3FF1");
}

TEST_F(KorvanectlEndToEnd, ErrorsGoToStderrWithTheirExitCodes) {
    const fs::path hex = Assemble("pic16f877");
    // A file whose addresses do not fit the chosen chip ends with 2, with the message on standard
    // error only.
    const Outcome wrongChip = Run(KORVANECTL, {"dump", "--chip", "24LC00", hex.string()});
    EXPECT_EQ(wrongChip.exitCode, 2);
    EXPECT_EQ(wrongChip.err, "korvanectl: Invalid address in file. Probably it was created for another chip.\n");
    EXPECT_TRUE(wrongChip.out.empty());

    const Outcome noRule = Run(KORVANECTL, {"checksum", "--chip", "PIC16F877", hex.string()});
    EXPECT_EQ(noRule.exitCode, 3);
    EXPECT_NE(noRule.err.find("Checksum is not supported for the selected device"), std::string::npos);

    // Leaving out --chip is a usage error: exit code 1 and a message that starts with the program
    // name.
    const Outcome usage = Run(KORVANECTL, {"dump", hex.string()});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_EQ(usage.err.rfind("korvanectl: ", 0), 0U) << usage.err;

    const Outcome devices = Run(KORVANECTL, {"devices", "--json"});
    ASSERT_EQ(devices.exitCode, 0);
    // The device list in JSON must hold exactly 384 entries.
    EXPECT_EQ(nlohmann::json::parse(devices.out).size(), 384U);
}

// korvanectl --help has every exit code and what PORT may be; a subcommand's help only what
// concerns it: the codes it may end with, and PORT where it opens a port.
TEST_F(KorvanectlEndToEnd, EachHelpShowsTheExitCodesThatConcernIt) {
    // Each text starts with two spaces and the code, so one code cannot match inside another line;
    // they are looked for as substrings of the help output.
    const std::string port = "PORT is a port name";
    const std::string file = "  2  file error";
    const std::string notSupported = "  3  not supported for the device";
    const std::string portError = "  4  port error";
    const std::string mismatch = "  6  verify mismatch";
    const std::string notBlank = "  7  not blank";
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> shown;
        std::vector<std::string> left;
    } cases[] = {
        {{"--help"}, {"  0  success", "  1  usage error", file, notSupported, portError, mismatch, notBlank, "  8  cancelled", port}, {}},
        {{"devices", "--help"}, {"Columns:", "  0  success", "  1  usage error"}, {file, notSupported, portError, port}},
        {{"dump", "--help"}, {file}, {notSupported, portError, mismatch, port}},
        {{"convert", "--help"}, {file}, {notSupported, portError, port}},
        {{"checksum", "--help"}, {file, notSupported}, {portError, port}},
        {{"disasm", "--help"}, {file, notSupported}, {portError, port}},
        {{"config", "--help"}, {file, notSupported}, {portError, port}},
        {{"ping", "--help"}, {portError, "  5  board failure", "  8  cancelled", port}, {file, notSupported, mismatch}},
        {{"read", "--help"}, {file, portError, port}, {notSupported, mismatch, notBlank}},
        {{"write", "--help"}, {file, portError, mismatch, port}, {notSupported, notBlank}},
        {{"erase", "--help"}, {notSupported, portError, port, "default: every one the device can erase"},
         {file, mismatch, notBlank}},
        {{"blank-check", "--help"}, {notSupported, portError, notBlank, port}, {file, mismatch}},
        {{"macro", "--help"}, {file, portError, mismatch, notBlank, port}, {notSupported}},
    };
    // For each case, every shown text must appear and every left text must be absent; SCOPED_TRACE
    // names the subcommand in any failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome help = Run(KORVANECTL, c.args);
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_NE(help.out.find("Exit codes:\n"), std::string::npos) << help.out;
        for (const std::string& text : c.shown) EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
        for (const std::string& text : c.left) EXPECT_EQ(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    }
}

}  // namespace
