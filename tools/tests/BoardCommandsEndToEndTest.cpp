// korvanectl's board subcommands against korvane-board: exit codes, the log lines on stderr,
// the --json result, and the simulator's frame log and state file as the witnesses.

#include "tests/support/BoardSimulatorProcess.h"
#include "tests/support/Fifo.h"
#include "tests/support/SilentTerminal.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs the tool as a child process against a board simulator and judges each subcommand by its
// exit code, its stderr lines, the JSON it prints with --json, and the simulator's frame log and
// state file. Korvanectl forks and execs the tool with stdout and stderr sent to files in the
// test's folder, then returns an Outcome once the child is reaped. The fixture's Run and OnBoard
// wrap it, and OnBoard adds the simulator's device path as --port. Record and Pic16f84Hex build
// Intel HEX images by hand, so each expected cell is known exactly, and Dump reads files back
// through the tool's dump subcommand. Each test starts its own simulator in its own folder, so
// frame logs and state files start empty.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using korvane::testing::BoardSimulatorProcess;
using korvane::testing::SilentTerminal;
using korvane::testing::TempFolder;

// Result of one finished run. exitCode stays -1 until the child is reaped. For a child ended by a
// signal, it holds 128 plus the signal number, as Korvanectl::Ended sets it.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;

    // getline splits stderr at each newline and drops the newline but keeps any carriage return. A
    // last line without a newline is still returned, and an empty stderr gives no lines.
    std::vector<std::string> ErrLines() const {
        std::vector<std::string> lines;
        std::istringstream stream(err);
        for (std::string line; std::getline(stream, line);) lines.push_back(line);
        return lines;
    }
    // True only when a whole line equals the text exactly, so a message that is only part of a
    // longer line does not count. Tests use err.find for partial matches.
    bool Logged(const std::string& line) const {
        const auto lines = ErrLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// korvanectl running in the test's folder, its output in files there.
class Korvanectl {
public:
    // Everything the child needs is built before fork. argv starts with the binary path. The
    // environment copies each parent variable whose name is not overridden, then appends the
    // overrides, so an overridden name appears only once. The char pointers point into these local
    // strings, which the child still holds when it calls execve.
    Korvanectl(const TempFolder& folder, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment = {})
        : outFile_(folder / "stdout.txt"), errFile_(folder / "stderr.txt") {
        std::vector<std::string> arguments = {KORVANECTL};
        arguments.insert(arguments.end(), args.begin(), args.end());
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable = *entry;
            // The name is the text before the first '='. If there is no '=', find gives npos and
            // substr keeps the whole entry.
            if (!environment.count(variable.substr(0, variable.find('=')))) variables.push_back(variable);
        }
        for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (auto& argument : arguments) argv.push_back(argument.data());
        for (auto& variable : variables) envp.push_back(variable.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const std::string folderPath = folder.Path().string();

        // In the parent, pid_ becomes the child's id, or -1 if fork fails; in that case Wait
        // returns the default Outcome with exitCode -1.
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child reads /dev/null, so the tool never waits on the test's stdin. Its stdout
            // and stderr go to files that are truncated on each run.
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Failing to open any of the three files, or to enter the folder, ends the child with
            // 127 before exec. chdir makes relative names such as back.hex land in the test's
            // folder. execve does not search PATH, so argv[0] must be a path to the binary; a
            // failed exec also exits 127.
            if (in < 0 || out < 0 || err < 0 || ::chdir(folderPath.c_str()) != 0) ::_exit(127);
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    // A child still running is killed and then reaped by Wait, so no test leaves the tool behind.
    // After Ended, pid_ is -1, so nothing is killed and Wait just returns the stored outcome.
    ~Korvanectl() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);  // a test that gave up on it
        Wait();
    }
    // Copies are deleted because two owners would each kill and wait on the same child.
    Korvanectl(const Korvanectl&) = delete;
    Korvanectl& operator=(const Korvanectl&) = delete;

    // Sends SIGINT, the signal a terminal's Ctrl+C raises, so the tool sees a user's cancel.
    void Interrupt() const { ::kill(pid_, SIGINT); }
    // Waits for the end; if the tool still waits on something after a generous time, Ctrl+C
    // must end it, as it ends any wait of the tool.
    Outcome WaitInterruptingAStall() {
        // Polls without blocking up to 1000 times, 20 ms apart, which is about 20 seconds. It
        // returns as soon as waitpid reports the child, and only after that interrupts and blocks.
        for (int look = 0; look < 1000 && pid_ > 0; ++look) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return Ended(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Interrupt();
        return Wait();
    }
    // Reads stderr while the child still runs, so a test can wait for a message before it acts.
    // The text may end in the middle of a line.
    std::string ErrSoFar() const { return TempFolder::Read(errFile_); }

    // The first call blocks until the child ends and stores the outcome. Later calls, and calls
    // after a failed fork, return the stored Outcome without waiting.
    Outcome Wait() {
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            return Ended(status);
        }
        return outcome_;
    }

private:
    // pid_ is cleared first. The output files are complete here because the child has ended.
    // Example: a child killed by SIGKILL (9) gets 128 + 9 = 137.
    Outcome Ended(int status) {
        pid_ = -1;
        outcome_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome_.out = TempFolder::Read(outFile_);
        outcome_.err = TempFolder::Read(errFile_);
        return outcome_;
    }

    // Fixed names in the folder, so each run in a test replaces the previous run's output.
    fs::path outFile_, errFile_;
    pid_t pid_ = -1;
    Outcome outcome_;
};

// ---- Intel HEX files written by hand -----------------------------------------------------

std::string Record(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
    // Builds one Intel HEX data record: byte count, 16-bit address, type 00, the data bytes, then
    // a checksum that makes all record bytes sum to 0 modulo 256. The 8-byte buffer fits
    // ':%02X%04X' (7 characters) plus the terminator only while the count has two hex digits, that
    // is, at most 255 bytes. Example: address 0x07FE with bytes BC 0A sums 2 + 0x07 + 0xFE + 0xBC
    // + 0x0A = 0x1CD, and 0x100 - 0xCD gives ':0207FE00BC0A33'.
    char text[8];
    // The count and both address bytes start the sum. The type byte 00 adds nothing.
    unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFFU);
    std::snprintf(text, sizeof text, ":%02X%04X", static_cast<unsigned>(bytes.size()), address);
    std::string line = std::string(text) + "00";
    for (std::uint8_t byte : bytes) {
        std::snprintf(text, sizeof text, "%02X", byte);
        line += text;
        sum += byte;
    }
    // The outer mask turns a sum whose low byte is 0 into checksum 00 instead of 0x100.
    std::snprintf(text, sizeof text, "%02X", (0x100U - (sum & 0xFFU)) & 0xFFU);
    return line + text + "\n";
}

// End-of-file record: no data, address 0, type 01. Its checksum FF makes 0x01 + 0xFF = 0x100.
constexpr const char* kEndRecord = ":00000001FF\n";

// PIC16F84 in a HEX file: Code words at byte address 2w, low byte first; each Data byte a word
// from 0x4200; the Special words from 0x4000 (the configuration word is word 7).
std::string Pic16f84Hex(const std::vector<std::uint16_t>& firstCodeWords, std::uint16_t lastCodeWord,
                        const std::vector<std::uint8_t>& data, std::uint16_t configuration) {
    // Each Code word goes out low byte first from byte 0. The separate record at byte 0x07FE is
    // word 0x3FF, the last of the 1024 words the tests check.
    std::vector<std::uint8_t> code;
    for (std::uint16_t word : firstCodeWords) {
        code.push_back(static_cast<std::uint8_t>(word & 0xFF));
        code.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    std::vector<std::uint8_t> dataWords;
    // Each Data byte becomes a word with a zero high byte, so Data byte n sits at byte 0x4200 +
    // 2n.
    for (std::uint8_t byte : data) {
        dataWords.push_back(byte);
        dataWords.push_back(0);
    }
    // Four data records and the end record. The configuration goes to byte 0x400E, which is 0x4000
    // + 2 × 7, Special word 7. Any cell that no record covers stays undefined in the file.
    return Record(0x0000, code) +
           Record(0x07FE, {static_cast<std::uint8_t>(lastCodeWord & 0xFF), static_cast<std::uint8_t>(lastCodeWord >> 8)}) +
           Record(0x4200, dataWords) +
           Record(0x400E, {static_cast<std::uint8_t>(configuration & 0xFF), static_cast<std::uint8_t>(configuration >> 8)}) +
           kEndRecord;
}

// The base image. Written to a blank chip, it moves 5 Code cells (words 0 to 3 and 0x3FF), 4 Data
// cells and 1 Special cell (3FF1 against the erased 3FFF) off their erased values. These are the
// counts blank-check later reports.
const std::vector<std::uint16_t> kCodeWords = {0x3055, 0x00A0, 0x2800, 0x1234};
constexpr std::uint16_t kLastCodeWord = 0x0ABC;
const std::vector<std::uint8_t> kDataBytes = {0x11, 0x22, 0x33, 0x44};
constexpr std::uint16_t kConfiguration = 0x3FF1;

// Concatenates text count times. A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) repeated += text;
    return repeated;
}

// gtest builds a new fixture for each test, so each test gets a fresh TempFolder for its images,
// the tool's output files and the simulator's files. The exit codes these tests expect are: 0
// success, 1 a rejected argument, 2 a file refused or unreadable, 3 an operation the device
// refuses, 4 a port that cannot be opened, 5 a board that fails or does not answer, 6 verify
// mismatches, 7 cells not blank, 8 cancelled.
class BoardCommandsEndToEnd : public ::testing::Test {
protected:
    // Blocks until the tool ends. The temporary Korvanectl is destroyed only after Wait has reaped
    // the child.
    Outcome Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment = {}) {
        return Korvanectl(folder_, args, environment).Wait();
    }

    // The subcommand on the simulator's device path, which needs no settings.
    Outcome OnBoard(const BoardSimulatorProcess& board, std::vector<std::string> args) {
        // The port goes right after the subcommand, so args must hold at least the subcommand. The
        // other arguments keep their order.
        args.insert(args.begin() + 1, {"--port", board.DevicePath()});
        return Run(args);
    }

    fs::path WriteBaseImage() {
        // Always named base.hex, so a second call rewrites the same file with the same contents.
        return folder_.Write("base.hex", Pic16f84Hex(kCodeWords, kLastCodeWord, kDataBytes, kConfiguration));
    }

    // The image of a HEX file as dump --json shows it.
    Json Dump(const std::string& file) {
        // EXPECT reports a failed dump but goes on. If the output is not JSON, Json::parse then
        // throws, and the test ends with a failure.
        const Outcome dump = Run({"dump", "--chip", "PIC16F84", file, "--json"});
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        return Json::parse(dump.out);
    }

    TempFolder folder_;
};

TEST_F(BoardCommandsEndToEnd, PingAndIdentifyLogTheWindowsLines) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);

    // ping needs no chip. Without --json, stdout stays empty and stderr holds exactly the two
    // lines.
    const Outcome ping = OnBoard(board, {"ping"});
    EXPECT_EQ(ping.exitCode, 0) << ping.err;
    EXPECT_EQ(ping.ErrLines(), (std::vector<std::string>{"Checking connection...", "Valid connection detected"}));
    EXPECT_EQ(ping.out, "");

    const Outcome identify = OnBoard(board, {"identify", "--json"});
    EXPECT_EQ(identify.exitCode, 0) << identify.err;
    EXPECT_EQ(identify.ErrLines(), (std::vector<std::string>{"Start reading board ID...",
                                                             "Device:Korvane  Version:03  Date:12/01/2026",
                                                             "Board ID OK"}));
    // The JSON repeats the stderr lines under "log", each with a level. This informational line
    // has level 0; refusals elsewhere in this file carry level 4.
    const Json result = Json::parse(identify.out);
    EXPECT_EQ(result["command"], "identify");
    EXPECT_EQ(result["port"], board.DevicePath());
    EXPECT_EQ(result["ok"], true);
    EXPECT_EQ(result["exitCode"], 0);
    // No --chip was given, so the result has no chip key at all, not an empty one.
    EXPECT_FALSE(result.contains("chip"));
    EXPECT_EQ(result["log"][1], (Json{{"text", "Device:Korvane  Version:03  Date:12/01/2026"}, {"level", 0}}));
    EXPECT_EQ(result["board"], (Json{{"type", 1},
                                     {"name", "Korvane"},
                                     {"version", 3},
                                     {"year", 2026},
                                     {"dateFields", {12, 1}},
                                     {"date", "12/01/2026"}}));
}

TEST_F(BoardCommandsEndToEnd, RunModeSetsTheBoardsDeviceType) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);

    const Outcome on = OnBoard(board, {"run-mode", "on", "--json"});
    EXPECT_EQ(on.exitCode, 0) << on.err;
    EXPECT_EQ(Json::parse(on.out)["runMode"], true);
    // Reset to no device, then device type 8 (run mode), which stays after the run.
    EXPECT_EQ(board.ReceivedFrames(), (std::vector<std::string>{"02 02 00 FC", "02 02 08 F4"}));

    // Turning run mode off adds two frames, and the last one is the same reset frame that starts
    // every run. After off, the board is left with no device type.
    const Outcome off = OnBoard(board, {"run-mode", "off", "--json"});
    EXPECT_EQ(off.exitCode, 0) << off.err;
    EXPECT_EQ(Json::parse(off.out)["runMode"], false);
    EXPECT_EQ(board.ReceivedFrames().size(), 4U);
    EXPECT_EQ(board.ReceivedFrames().back(), "02 02 00 FC");
}

TEST_F(BoardCommandsEndToEnd, FirmwareChecksumGivesTheBoardsTwoValues) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);
    // The simulator's built-in firmware: word w = (w * 0x1D + 0x2A5) & 0x3FFF, low byte first;
    // the board sends the 16-bit byte sum and the CRC-16/CCITT-FALSE of those 16384 bytes.
    unsigned sum = 0;
    // CRC-16/CCITT-FALSE: start value 0xFFFF, polynomial 0x1021, each byte shifted in at the top
    // with the most significant bit first, no reflection and no final XOR.
    std::uint16_t crc = 0xFFFF;
    // 8192 words of two bytes give the 16384 bytes. The 0x3FFF mask keeps each word to 14 bits, so
    // a high byte is at most 0x3F.
    for (unsigned w = 0; w < 8192; ++w) {
        const unsigned word = (w * 0x1D + 0x2A5) & 0x3FFF;
        for (unsigned byte : {word & 0xFF, word >> 8}) {
            sum += byte;
            crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    // The board's sum is 16 bits wide, so the full sum is cut to its low 16 bits.
    sum &= 0xFFFF;

    const Outcome checksum = OnBoard(board, {"firmware-checksum", "--json"});
    EXPECT_EQ(checksum.exitCode, 0) << checksum.err;
    char line[32];
    // Four lowercase hex digits for each value, plus a trailing space, as the tool prints them.
    // "CheckSum " plus 4 + 1 + 4 + 1 is 19 characters, which fits in 32.
    std::snprintf(line, sizeof line, "CheckSum %04x %04x ", sum, unsigned{crc});
    EXPECT_EQ(checksum.ErrLines(), (std::vector<std::string>{"CheckSum started...", line, "CheckSum OK"}));
    // The JSON gives the same two values as numbers, the sum first.
    EXPECT_EQ(Json::parse(checksum.out)["checksum"], (Json{sum, crc}));
}

TEST_F(BoardCommandsEndToEnd, WriteVerifyAndReadBackRoundTrip) {
    // --state makes the simulator keep the chip's memories in a file. The test reads that file as
    // a second witness besides the tool's own output.
    BoardSimulatorProcess board(KORVANE_BOARD, folder_, {"--state", (folder_ / "chip.state").string()});
    const fs::path image = WriteBaseImage();

    const Outcome write = OnBoard(board, {"write", "--chip", "PIC16F84", image.string()});
    // ASSERT, because verify and read below depend on what this write put on the chip.
    ASSERT_EQ(write.exitCode, 0) << write.err;
    EXPECT_EQ(write.ErrLines(),
              (std::vector<std::string>{"Write started (Code Memory)...", "Write completed successfuly",
                                        "Write started (Data Memory)...", "Write completed successfuly",
                                        "Write started (Special Memory)...", "Write completed successfuly"}));
    // The simulator keeps mode 6's memories as words and bytes in its state file.
    const std::string state = TempFolder::Read(folder_ / "chip.state");
    // A state line starts with an address and lists words in hex. Word 4 shows the erased 3FFF
    // because the image leaves it out. The second find checks the top of Code memory: word 0x3FE
    // still erased, then 0ABC at 0x3FF.
    EXPECT_NE(state.find("mode 6 code\n0000: 3055 00A0 2800 1234 3FFF"), std::string::npos) << state;
    EXPECT_NE(state.find("3FFF 0ABC\n"), std::string::npos) << state;
    EXPECT_NE(state.find("mode 6 data\n0000: 11 22 33 44 FF"), std::string::npos) << state;
    // Special words 0 to 6 stay at 3FFF, and word 7 holds the configuration 3FF1.
    EXPECT_NE(state.find("mode 6 special\n0000: 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FF1\n"), std::string::npos)
        << state;

    const Outcome verify = OnBoard(board, {"verify", "--chip", "PIC16F84", image.string(), "--json"});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    const std::vector<std::string> verifyLines = verify.ErrLines();
    // One success line each for Code, Data and Special.
    EXPECT_EQ(std::count(verifyLines.begin(), verifyLines.end(), "All the cells from file were successfully compared"),
              3);
    const Json verified = Json::parse(verify.out);
    EXPECT_EQ(verified["chip"], "PIC16F84");
    EXPECT_EQ(verified["file"], image.string());
    EXPECT_EQ(verified["mismatches"], (Json{{"code", 0}, {"data", 0}, {"special", 0}}));
    // Without --range, the Code memory is reported as its whole span, words 0 to 1023.
    EXPECT_EQ(verified["memories"]["code"], (Json{{"from", 0}, {"to", 1023}}));

    const Outcome read = OnBoard(board, {"read", "--chip", "PIC16F84", "back.hex"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_TRUE(read.Logged("Read started (Special Memory)..."));
    const Json back = Dump("back.hex");
    // 4 written words + 1019 erased words + the last word make 1024 words, or 4096 hex digits.
    // Marks count bytes, and all 2048 are marked because the read covered the whole memory.
    EXPECT_EQ(back["code"]["bytes"], "3055" "00A0" "2800" "1234" + Repeat("3FFF", 1019) + "0ABC");
    EXPECT_EQ(back["code"]["marks"], std::string(2048, '1'));
    // 64 Data bytes: the four written, then 60 erased ones at FF.
    EXPECT_EQ(back["data"]["bytes"], "11223344" + Repeat("FF", 60));
    // Eight Special words, 16 bytes.
    EXPECT_EQ(back["special"]["bytes"], Repeat("3FFF", 7) + "3FF1");
}

TEST_F(BoardCommandsEndToEnd, JsonResultReplacesBytesThatAreNotUtf8) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);
    // The UTF-8 bytes of the replacement character, which the JSON must hold wherever a 0xFF byte
    // stood.
    const std::string replaced = "\xEF\xBF\xBD";  // U+FFFD
    // Both the name and the only content byte are 0xFF, so write refuses the file with exit 2, and
    // its error message names the file.
    const fs::path badLine = folder_.Write("line\xFF.hex", "\xFF");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* field;  // the string that held the byte
    };
    const std::vector<Case> cases = {
        {{"write", "--chip", "24LC00", badLine.string(), "--json"}, 2, "error"},
        {{"read", "--chip", "24LC00", "out\xFF.bin", "--json"}, 0, "file"},  // after a completed read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome run = OnBoard(board, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // Parsing without exceptions lets output that is not valid JSON fail the assertion, with
        // the raw output shown.
        const Json result = Json::parse(run.out, nullptr, false);
        ASSERT_FALSE(result.is_discarded()) << run.out;
        EXPECT_NE(result[c.field].get<std::string>().find(replaced), std::string::npos) << result.dump();
    }
    // The read still wrote its file under the raw byte name; only the JSON replaces the byte. A
    // 24LC00 holds 16 bytes.
    EXPECT_EQ(TempFolder::Read(folder_ / "out\xFF.bin").size(), 16U);

    // A port path holding the byte cannot be opened (exit 4), and the JSON still names that port
    // in valid UTF-8.
    const Outcome port = Run({"ping", "--port", (folder_ / "tty\xFF").string(), "--json"});
    EXPECT_EQ(port.exitCode, 4) << port.err;
    const Json result = Json::parse(port.out, nullptr, false);
    ASSERT_FALSE(result.is_discarded()) << port.out;
    EXPECT_NE(result["port"].get<std::string>().find(replaced), std::string::npos);
}

TEST_F(BoardCommandsEndToEnd, FileThatDefinesNoCellIsRefused) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);
    // Three files without a data record: an empty file, one of line breaks only, and one with only
    // the end record. Write and verify must each refuse every one with exit 2 and the same
    // message.
    const std::vector<fs::path> files = {folder_.Write("empty.hex", ""), folder_.Write("blank.hex", "\r\n\n"),
                                         folder_.Write("end-only.hex", ":00000001FF\r\n")};
    for (const fs::path& file : files) {
        for (const char* command : {"write", "verify"}) {
            SCOPED_TRACE(file.filename().string() + " " + command);
            const Outcome run = OnBoard(board, {command, "--chip", "PIC16F84", file.string()});
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.Logged("korvanectl: " + file.string() + ": the file defines no cells")) << run.err;
        }
    }
    // Every refusal came before the board was touched, so the simulator logged no frame.
    EXPECT_TRUE(board.ReceivedFrames().empty());
}

// It was cut to the device's 64 bytes and reported written and verified.
TEST_F(BoardCommandsEndToEnd, BinaryFileLongerThanTheDataMemoryIsRefused) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);
    // 100 bytes of 0x5A. That is more than the 64-byte Data memory of PIC16F84, and PIC16C54 has
    // no Data memory at all.
    const fs::path file = folder_.Write("long.bin", std::string(100, '\x5A'));
    const std::string tail = " Probably it was created for another chip.";
    const std::string longer = "korvanectl: " + file.string() +
                               " holds 100 bytes, more than the 64 bytes of the Data memory of PIC16F84." + tail;
    const std::string none = "korvanectl: " + file.string() + " holds 100 bytes, but PIC16C54 has no Data memory." + tail;
    const fs::path macro = folder_.Write("run.mac", "Erase\r\nWrite\r\nVerify");
    // refusal binds to longer or none, locals that outlive the array, so no message is copied per
    // case.
    struct Case { std::vector<std::string> args; const std::string& refusal; };
    const Case cases[] = {
        {{"write", "--chip", "PIC16F84", file.string()}, longer},
        {{"verify", "--chip", "PIC16F84", file.string()}, longer},
        {{"write", "--chip", "PIC16F84", "--range", "data:0x0-0x3F", file.string()}, longer},
        {{"macro", "--chip", "PIC16F84", "--image", file.string(), macro.string()}, longer},
        {{"write", "--chip", "PIC16C54", file.string()}, none},
    };
    for (const Case& c : cases) {
        // Before OnBoard inserts --port, args[2] is the chip name in every case.
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        const Outcome run = OnBoard(board, c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.Logged(c.refusal)) << run.err;
    }
    EXPECT_TRUE(board.ReceivedFrames().empty());

    // The file itself is a good image: it is shown whole, whatever the device.
    const Json image = Dump(file.string());
    // 100 copies of "5A": the whole file, not cut to any device's size.
    std::string bytes;
    for (int i = 0; i < 100; ++i) bytes += "5A";
    EXPECT_EQ(image["data"]["bytes"], bytes);

    // A file that fits is written to the Data memory alone.
    const fs::path fits = folder_.Write("fits.bin", std::string(64, '\x5A'));
    // Exactly 64 bytes is accepted, and only the Data memory is written, which gives two lines.
    const Outcome write = OnBoard(board, {"write", "--chip", "PIC16F84", fits.string()});
    EXPECT_EQ(write.exitCode, 0) << write.err;
    EXPECT_EQ(write.ErrLines(),
              (std::vector<std::string>{"Write started (Data Memory)...", "Write completed successfuly"}));
}

TEST_F(BoardCommandsEndToEnd, RangesAndMemoriesLimitWhatIsWrittenReadAndVerified) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);
    const fs::path image = WriteBaseImage();
    // The base image on the chip is the baseline for every comparison below.
    ASSERT_EQ(OnBoard(board, {"write", "--chip", "PIC16F84", image.string()}).exitCode, 0);

    // Only Data bytes 1 and 2 of this file reach the chip.
    const fs::path changed =
        folder_.Write("changed.hex", Pic16f84Hex({0x0001, 0x0002}, 0x0003, {0xAA, 0xBB, 0xCC, 0xDD}, 0x0004));
    // --memory data limits the write to Data, and data:1-0x2 limits it to bytes 1 and 2. So BB and
    // CC replace 22 and 33, while 11 and 44 stay. The range takes decimal and hex bounds alike.
    const Outcome write =
        OnBoard(board, {"write", "--chip", "PIC16F84", "--memory", "data", "--range", "data:1-0x2", changed.string()});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    EXPECT_EQ(write.ErrLines(), (std::vector<std::string>{"Write started (Data Memory)...", "Write completed successfuly"}));

    // A binary file of one memory needs no question.
    const Outcome readData = OnBoard(board, {"read", "--chip", "PIC16F84", "--memory", "data", "data.bin"});
    ASSERT_EQ(readData.exitCode, 0) << readData.err;
    // Data now reads 11 from the base, BB CC from the change, 44 from the base, then 60 erased FF
    // bytes.
    EXPECT_EQ(TempFolder::Read(folder_ / "data.bin"), std::string("\x11\xBB\xCC\x44", 4) + std::string(60, '\xFF'));

    const Outcome readPart =
        OnBoard(board, {"read", "--chip", "PIC16F84", "--memory", "code", "--range", "code:2-3", "part.hex"});
    ASSERT_EQ(readPart.exitCode, 0) << readPart.err;
    const Json part = Dump("part.hex");
    // Only words 2 and 3 were read. Marks count bytes, so bytes 4 to 7 are marked and the other
    // 2044 are not. In hex digits, those bytes are characters 8 to 15, which hold 2800 and 1234
    // from the base image.
    EXPECT_EQ(part["code"]["marks"], "0000" "1111" + std::string(2040, '0'));
    EXPECT_EQ(part["code"]["bytes"].get<std::string>().substr(8, 8), "28001234");
    // With --memory code, the file defines no Data or Special cells.
    EXPECT_EQ(part["data"]["marks"], std::string(64, '0'));
    EXPECT_EQ(part["special"]["marks"], std::string(16, '0'));

    // The changed file's Code words 0, 1 and 0x3FF differ from the chip; a range that leaves
    // them out compares nothing that differs.
    const Outcome whole = OnBoard(board, {"verify", "--chip", "PIC16F84", "--memory", "code", changed.string()});
    // Words 0, 1 and 0x3FF of the changed file differ from the chip: 3 mismatches, exit 6.
    EXPECT_EQ(whole.exitCode, 6) << whole.err;
    EXPECT_TRUE(whole.Logged("3 cells from file did not match during verification.")) << whole.err;
    const Outcome ranged = OnBoard(board, {"verify", "--chip", "PIC16F84", "--memory", "code", "--range",
                                           "code:0x2-0x3FE", changed.string(), "--json"});
    // The changed file does not define words 2 to 0x3FE, so this range compares nothing and finds
    // 0 mismatches. The JSON lists only the requested memory, with the bounds as given.
    EXPECT_EQ(ranged.exitCode, 0) << ranged.err;
    const Json rangedResult = Json::parse(ranged.out);
    EXPECT_EQ(rangedResult["memories"], (Json{{"code", {{"from", 2}, {"to", 0x3FE}}}}));
    EXPECT_EQ(rangedResult["mismatches"], (Json{{"code", 0}}));

    // Bad ranges stop before any board traffic.
    const std::size_t frames = board.ReceivedFrames().size();
    const Outcome tooFar = OnBoard(board, {"read", "--chip", "PIC16F84", "--range", "code:0-0x400", "x.hex"});
    // 0x400 is word 1024, one past the last word, so the range is rejected as an argument with
    // exit 1.
    EXPECT_EQ(tooFar.exitCode, 1);
    EXPECT_TRUE(tooFar.Logged("korvanectl: --range code:0-0x400: the code memory of PIC16F84 has words 0x0-0x3FF"))
        << tooFar.err;
    EXPECT_EQ(board.ReceivedFrames().size(), frames);
}

TEST_F(BoardCommandsEndToEnd, VerifyMismatchEndsWithItsCodeAndCount) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);
    ASSERT_EQ(OnBoard(board, {"write", "--chip", "PIC16F84", WriteBaseImage().string()}).exitCode, 0);

    // Words 1 and 2 differ, and word 0x3FF; the rest of the file matches the chip.
    const fs::path changed = folder_.Write(
        "changed.hex", Pic16f84Hex({0x3055, 0x00A1, 0x2801, 0x1234}, 0x0ABD, kDataBytes, kConfiguration));
    // Words 1 (00A1), 2 (2801) and 0x3FF (0ABD) each differ from the chip by one. Data and Special
    // match.
    const Outcome verify = OnBoard(board, {"verify", "--chip", "PIC16F84", changed.string(), "--json"});
    EXPECT_EQ(verify.exitCode, 6) << verify.err;
    EXPECT_TRUE(verify.Logged("3 cells from file did not match during verification.")) << verify.err;
    // The summary line is the last line on stderr.
    EXPECT_EQ(verify.ErrLines().back(), "VERIFY OPERATION COMPLETED WITH ERRORS.");
    const Json result = Json::parse(verify.out);
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["exitCode"], 6);
    EXPECT_EQ(result["mismatches"], (Json{{"code", 3}, {"data", 0}, {"special", 0}}));

    // write --verify: the same comparison after writing, here of the file it just wrote.
    const Outcome writeAndVerify = OnBoard(board, {"write", "--verify", "--chip", "PIC16F84", changed.string(), "--json"});
    // The write put the changed file on the chip, so the verify that follows finds no mismatch and
    // the run ends 0.
    EXPECT_EQ(writeAndVerify.exitCode, 0) << writeAndVerify.err;
    EXPECT_EQ(Json::parse(writeAndVerify.out)["mismatches"], (Json{{"code", 0}, {"data", 0}, {"special", 0}}));
}

TEST_F(BoardCommandsEndToEnd, BlankCheckCountsWrittenCellsUntilErased) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);

    // A new simulated chip is blank: blank-check succeeds and says so for each memory.
    const Outcome fresh = OnBoard(board, {"blank-check", "--chip", "PIC16F84"});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_TRUE(fresh.Logged("Code Memory is cleared"));
    EXPECT_TRUE(fresh.Logged("Special Memory is cleared"));

    ASSERT_EQ(OnBoard(board, {"write", "--chip", "PIC16F84", WriteBaseImage().string()}).exitCode, 0);
    const Outcome written = OnBoard(board, {"blank-check", "--chip", "PIC16F84", "--json"});
    // Exit 7 for cells not blank, with the base image's counts of 5 Code, 4 Data and 1 Special. A
    // single cell gets the singular wording.
    EXPECT_EQ(written.exitCode, 7) << written.err;
    EXPECT_TRUE(written.Logged("5 cells of Code Memory are not cleared")) << written.err;
    EXPECT_TRUE(written.Logged("4 cells of Data Memory are not cleared")) << written.err;
    EXPECT_TRUE(written.Logged("1 cell of Special Memory is not cleared")) << written.err;
    EXPECT_EQ(Json::parse(written.out)["blank"], (Json{{"code", 5}, {"data", 4}, {"special", 1}}));

    // --memory data narrows both the check and the JSON to Data. Those 4 cells are still written,
    // so the exit stays 7.
    const Outcome dataOnly = OnBoard(board, {"blank-check", "--chip", "PIC16F84", "--memory", "data", "--json"});
    EXPECT_EQ(dataOnly.exitCode, 7);
    EXPECT_EQ(Json::parse(dataOnly.out)["blank"], (Json{{"data", 4}}));

    const Outcome erase = OnBoard(board, {"erase", "--chip", "PIC16F84"});
    EXPECT_EQ(erase.exitCode, 0) << erase.err;
    EXPECT_EQ(erase.ErrLines(), (std::vector<std::string>{"Erasing (Code Memory)...", "Erase successful",
                                                          "Erasing (Data Memory)...", "Erase successful",
                                                          "Erasing (Special Memory)...", "Erase successful"}));
    // After the erase, the whole chip checks blank again.
    EXPECT_EQ(OnBoard(board, {"blank-check", "--chip", "PIC16F84"}).exitCode, 0);
}

TEST_F(BoardCommandsEndToEnd, RefusedCommandsSendNothing) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);

    // PIC16C54 cannot be erased electrically. The tool refuses with exit 3 and logs one line,
    // which the JSON carries at level 4.
    const Outcome erase = OnBoard(board, {"erase", "--chip", "PIC16C54", "--json"});
    EXPECT_EQ(erase.exitCode, 3);
    EXPECT_EQ(erase.ErrLines(), std::vector<std::string>{"Device is not electrically erasable"});
    EXPECT_EQ(Json::parse(erase.out)["log"],
              Json::array({Json{{"text", "Device is not electrically erasable"}, {"level", 4}}}));

    // A serial EEPROM has no blank check. Only the start of the message is matched.
    const Outcome blank = OnBoard(board, {"blank-check", "--chip", "24LC256"});
    EXPECT_EQ(blank.exitCode, 3);
    EXPECT_NE(blank.err.find("24LC256 is a serial EEPROM"), std::string::npos) << blank.err;

    // A binary file keeps one memory: without --yes the question is settled before reading.
    const Outcome binary = OnBoard(board, {"read", "--chip", "PIC16F84", "all.bin"});
    // Exit 2 without --yes, and the output file is never created, since the refusal comes before
    // the read.
    EXPECT_EQ(binary.exitCode, 2);
    EXPECT_NE(binary.err.find("Only CODE memory will be saved in bin format"), std::string::npos) << binary.err;
    EXPECT_FALSE(fs::exists(folder_ / "all.bin"));

    // Chip names are exact, so the lowercase name is unknown and is rejected as an argument with
    // exit 1.
    EXPECT_EQ(OnBoard(board, {"read", "--chip", "PIC16f84", "x.hex"}).exitCode, 1);  // names are exact
    // eeprom is not a memory name the tool takes, so exit 1.
    EXPECT_EQ(OnBoard(board, {"erase", "--chip", "PIC16F84", "--memory", "eeprom"}).exitCode, 1);
    // A name like ttyS0, neither a path nor a COM name, is an argument error with exit 1, not a
    // failed open.
    EXPECT_EQ(Run({"ping", "--port", "ttyS0"}).exitCode, 1);

    // None of the refusals above reached the board.
    EXPECT_TRUE(board.ReceivedFrames().empty());
}

TEST_F(BoardCommandsEndToEnd, ReadKeepsAReadOnlyFileUnlessToldToReplaceIt) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);
    const fs::path out = folder_.Write("out.hex", "kept");
    // Only read permissions are left, so the owner can no longer write the file.
    fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Outcome refused = OnBoard(board, {"read", "--chip", "24LC00", out.string()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.Logged("korvanectl: " + out.string() +
                               " is read-only and is not replaced: pass --yes to replace it"))
        << refused.err;
    // The file keeps its contents, and the chip was never read.
    EXPECT_EQ(TempFolder::Read(out), "kept");
    EXPECT_TRUE(board.ReceivedFrames().empty());

    const Outcome replaced = OnBoard(board, {"read", "--chip", "24LC00", out.string(), "--yes"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    // The replaced file starts with a 16-byte data record at address 0, the first line of the
    // 24LC00 image.
    EXPECT_EQ(TempFolder::Read(out).rfind(":10000000", 0), 0U);
}

// The Code memory saved as a binary file goes back to the chip as its Code memory.
TEST_F(BoardCommandsEndToEnd, BinaryFileWrittenAndVerifiedAsTheCodeMemory) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_, {"--state", (folder_ / "chip.state").string()});
    const fs::path image = WriteBaseImage();
    // convert needs no board. It turns the image's Code memory into a binary file of 1024 two-byte
    // words, 2048 bytes.
    const Outcome convert = Run({"convert", "--chip", "PIC16F84", "--memory", "code", image.string(), "code.bin"});
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    const fs::path bin = folder_ / "code.bin";
    ASSERT_EQ(fs::file_size(bin), 2048U);

    // --memory code makes the binary file the Code memory, and only that memory is written.
    const Outcome write = OnBoard(board, {"write", "--chip", "PIC16F84", "--memory", "code", bin.string()});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    EXPECT_EQ(write.ErrLines(),
              (std::vector<std::string>{"Write started (Code Memory)...", "Write completed successfuly"}));
    // The words the HEX file left out are 0000 in the binary file, and so on the chip.
    const std::string state = TempFolder::Read(folder_ / "chip.state");
    // Word 4 is 0000, not the erased 3FFF, because the binary file holds zero for the words the
    // HEX file left out. Word 0x3FE is 0000 as well, just before 0ABC.
    EXPECT_NE(state.find("mode 6 code\n0000: 3055 00A0 2800 1234 0000"), std::string::npos) << state;
    EXPECT_NE(state.find("0000 0ABC\n"), std::string::npos) << state;

    const Outcome verify = OnBoard(board, {"verify", "--chip", "PIC16F84", "--memory", "code", bin.string(), "--json"});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_EQ(Json::parse(verify.out)["mismatches"], (Json{{"code", 0}}));

    // A copy of the 2048 bytes with one byte changed, so exactly one Code word differs from the
    // chip.
    std::string changed = TempFolder::Read(bin);
    changed[1] = '\x56';  // word 0 low byte: 3055 becomes 3056
    const fs::path other = folder_.Write("other.bin", changed);
    const Outcome mismatch = OnBoard(board, {"verify", "--chip", "PIC16F84", "--memory", "code", other.string(), "--json"});
    EXPECT_EQ(mismatch.exitCode, 6) << mismatch.err;
    EXPECT_EQ(Json::parse(mismatch.out)["mismatches"], (Json{{"code", 1}}));

    // A file that is not the device's Code memory is refused before any traffic.
    const std::size_t frames = board.ReceivedFrames().size();
    // 7 bytes cannot be whole words, and 2050 bytes is one word more than 1024.
    const fs::path odd = folder_.Write("odd.bin", std::string(7, '\x01'));
    const fs::path longer = folder_.Write("long.bin", std::string(2050, '\x01'));
    // The same words low byte first: 3055 reads 5530, wider than the core, and so do 00A0 and 0ABC.
    std::string swapped = TempFolder::Read(bin);
    // Swapping each byte pair turns 3055, 00A0 and 0ABC into 5530, A000 and BC0A, all above
    // 0x3FFF. 2800, 1234 and 0000 become 0028, 3412 and 0000, which fit. That makes 3 wide words,
    // the first at word 0. The i + 1 bound stops before an unpaired last byte.
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    const fs::path lowFirst = folder_.Write("low-first.bin", swapped);
    // The same text appears in the refusals and in the line logged when --yes is given. It shows
    // the first wide word as read, 0x5530.
    const std::string wide = lowFirst.string() + ": 3 words are wider than the 14-bit core, the first at 0x0000 "
                             "(0x5530); no chip holds them, and a file written low byte first looks so (--memory "
                             "takes each word high byte first)";
    struct Case { std::vector<std::string> args; std::string refusal; };
    const Case cases[] = {
        {{"write", "--chip", "PIC16F84", "--memory", "code", lowFirst.string()},
         "korvanectl: " + wide + ": pass --yes to use them as they are"},
        {{"verify", "--chip", "PIC16F84", "--memory", "code", lowFirst.string()},
         "korvanectl: " + wide + ": pass --yes to use them as they are"},
        {{"write", "--chip", "PIC16F84", "--memory", "code", odd.string()},
         "korvanectl: " + odd.string() + " holds 7 bytes, an odd number, but the Code memory of PIC16F84 holds words "
         "of 2 bytes"},
        {{"verify", "--chip", "PIC16F84", "--memory", "code", longer.string()},
         "korvanectl: " + longer.string() + " holds 2050 bytes, more than the 2048 bytes of the Code memory of "
         "PIC16F84. Probably it was created for another chip."},
    };
    for (const Case& c : cases) {
        const Outcome run = OnBoard(board, c.args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_TRUE(run.Logged(c.refusal)) << run.err;
    }
    // None of the four refusals sent a frame.
    EXPECT_EQ(board.ReceivedFrames().size(), frames);

    // Told to, the tool writes them as they are, saying so.
    const Outcome told =
        OnBoard(board, {"write", "--chip", "PIC16F84", "--memory", "code", "--yes", lowFirst.string()});
    EXPECT_EQ(told.exitCode, 0) << told.err;
    // With --yes the same text is logged, ending "; used as they are", and the write succeeds.
    EXPECT_TRUE(told.Logged("korvanectl: " + wide + "; used as they are")) << told.err;
}

TEST_F(BoardCommandsEndToEnd, PortThatCannotBeOpened) {
    // A path in the test folder that does not exist, so opening it fails. The test expects exit 4,
    // the open error as the first line, and portError naming the path.
    const std::string missing = (folder_ / "no-such-tty").string();
    const Outcome ping = Run({"ping", "--port", missing, "--json"});
    EXPECT_EQ(ping.exitCode, 4) << ping.err;
    ASSERT_FALSE(ping.ErrLines().empty());
    EXPECT_EQ(ping.ErrLines().front(), "Can not open COM port");
    const Json result = Json::parse(ping.out);
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["exitCode"], 4);
    EXPECT_EQ(result["log"], Json::array({Json{{"text", "Can not open COM port"}, {"level", 4}}}));
    EXPECT_NE(result["portError"].get<std::string>().find(missing), std::string::npos);
}

TEST_F(BoardCommandsEndToEnd, PortWithoutABoardNamesItsDeviceAndWhatToCheck) {
    // An empty Path means no terminal could be obtained, and the test stops there.
    const SilentTerminal terminal;
    ASSERT_FALSE(terminal.Path().empty());
    const fs::path config = folder_ / "config";
    fs::create_directories(config / "Tovak");
    // XDG_CONFIG_HOME points the tool at config/, where this settings file maps COM3 to the
    // terminal's path.
    const fs::path settingsFile = folder_.Write("config/Tovak/Korvane.conf", "[Ports]\nCOM3=" + terminal.Path() + "\n");
    const std::map<std::string, std::string> settings = {{"XDG_CONFIG_HOME", config.string()}};
    const fs::path image = WriteBaseImage();

    struct Case {
        std::vector<std::string> args;
        std::string hint;
    };
    // For a mapped COM name, the hint names the mapping and the settings file. For a plain device
    // path, it gives only the power and cable check.
    const Case cases[] = {
        {{"verify", "--port", "COM3", "--chip", "PIC16F84", "--memory", "data", image.string()},
         "korvanectl: no board answered on COM3: COM3 is mapped to " + terminal.Path() + " by the \"Ports\" section of " +
             settingsFile.string() + ". Check that the board is powered and its cable is plugged in, that the \"Ports\" "
             "section maps COM3 to the board's device (e.g. COM3=/dev/ttyUSB0), and try 'korvanectl ping --port COM3'."},
        {{"ping", "--port", terminal.Path()},
         "korvanectl: no board answered on " + terminal.Path() +
             ". Check that the board is powered and its cable is plugged in."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // No simulator is involved, so no board answers and each run ends with exit 5.
        const Outcome run = Run(c.args, settings);
        EXPECT_EQ(run.exitCode, 5) << run.err;
        const std::vector<std::string> lines = run.ErrLines();
        // The hint appears exactly once, and it is the last stderr line, after the board's own
        // failure line.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.hint), 1) << run.err;
        // Once the run is over, after the log lines it explains.
        EXPECT_TRUE(run.Logged("No response from the board")) << run.err;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.hint);
    }
}

TEST_F(BoardCommandsEndToEnd, PortNameMappedThroughTheSettings) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);
    const fs::path config = folder_ / "config";
    fs::create_directories(config / "Tovak");
    // COM3 and COM12 both map to the simulator. COM5 maps to a bare name that is not a path.
    folder_.Write("config/Tovak/Korvane.conf",
                  "[Ports]\nCOM3=" + board.DevicePath() + "\nCOM12=" + board.DevicePath() + "\nCOM5=ttyUSB0\n");
    const std::map<std::string, std::string> settings = {{"XDG_CONFIG_HOME", config.string()}};

    const Outcome ping = Run({"ping", "--port", "COM3", "--json"}, settings);
    EXPECT_EQ(ping.exitCode, 0) << ping.err;
    EXPECT_TRUE(ping.Logged("Valid connection detected"));
    ASSERT_EQ(board.ReceivedFrames().size(), 2U);  // reset to no device, then the echo
    EXPECT_EQ(board.ReceivedFrames()[1].substr(0, 5), "02 00");
    const Json result = Json::parse(ping.out);
    EXPECT_EQ(result["port"], "COM3");
    EXPECT_EQ(result["device"], board.DevicePath());

    // Past COM8 too: the name is not cut to COM1.
    const Outcome twelve = Run({"ping", "--port", "com12"}, settings);
    EXPECT_EQ(twelve.exitCode, 0) << twelve.err;
    EXPECT_EQ(board.ReceivedFrames().size(), 4U);

    const Outcome notAPath = Run({"ping", "--port", "COM5"}, settings);
    // A mapping to a bare name ends as a port that cannot be opened, exit 4, and the message
    // quotes the mapped value.
    EXPECT_EQ(notAPath.exitCode, 4);
    EXPECT_NE(notAPath.err.find("COM5 is mapped to \"ttyUSB0\""), std::string::npos) << notAPath.err;
    // COM0 is rejected as an argument, with exit 1.
    EXPECT_EQ(Run({"ping", "--port", "COM0"}, settings).exitCode, 1);
}

// Files a person can leave where the tool reads one: each is refused at once and named with
// the reason before any port is opened, and none holds the tool waiting for a writer.
TEST_F(BoardCommandsEndToEnd, FilesThatCannotBeReadAreRefusedBeforeAnyPortOpens) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);
    const fs::path config = folder_ / "config";
    fs::create_directories(config / "Tovak");
    const fs::path settingsFile = config / "Tovak" / "Korvane.conf";
    const std::map<std::string, std::string> settings = {{"XDG_CONFIG_HOME", config.string()}};
    // Two FIFOs with no writer. Opening one for reading would block, so the tool has to check the
    // file type before it opens the file.
    const korvane::testing::Fifo macroFifo(folder_ / "macro.txt");
    const korvane::testing::Fifo imageFifo(folder_ / "image.hex");
    // Created only by the settings FIFO case, and kept alive by this pointer until a later case
    // replaces it or the test ends.
    std::unique_ptr<korvane::testing::Fifo> settingsFifo;  // as the others, no program writes to it
    const fs::path macro = folder_.Write("good.txt", "Verify\r\n");
    // A regular file whose read fails: the start of the reading process's memory is not mapped.
    const fs::path failing = folder_ / "failing.hex";
    fs::create_symlink("/proc/self/mem", failing);

    const std::string unreadable =
        "korvanectl: cannot read the settings, which map COM3 to its device: " + settingsFile.string();
    const std::string fix = "; fix it, or give --port the device's own path";
    const std::vector<std::string> ping = {"ping", "--port", "COM3"};
    // The no-op for cases that need no settings file.
    const auto none = [] {};
    const std::string device = board.DevicePath();
    const std::string image = imageFifo.Path().string();
    // Each case prepares the settings file, runs one command and expects exactly one stderr line.
    // Settings cases ping COM3 and stop with exit 4 before any port opens. File cases give the
    // device path directly and stop with exit 2.
    const struct {
        const char* what;
        std::function<void()> makeSettings;
        std::vector<std::string> args;
        int exitCode;
        std::string line;
    } cases[] = {
        {"settings: a FIFO", [&] { settingsFifo = std::make_unique<korvane::testing::Fifo>(settingsFile); }, ping, 4,
         unreadable + " is a FIFO, not a regular file" + fix},
        {"settings: a folder", [&] { fs::create_directory(settingsFile); }, ping, 4,
         unreadable + " is a folder, not a regular file" + fix},
        {"settings: a looping link", [&] { fs::create_symlink(settingsFile.filename(), settingsFile); }, ping, 4,
         unreadable + ": Too many levels of symbolic links" + fix},
        // A regular file whose read fails: the start of the reading process's memory is not mapped.
        {"settings: a read error", [&] { fs::create_symlink("/proc/self/mem", settingsFile); }, ping, 4,
         unreadable + ": Input/output error" + fix},
        // Its mapping of COM3 to the simulator is not taken from a file too large to be settings.
        {"settings: too large",
         [&] {
             // The file still starts with a valid mapping of COM3 to the simulator, so a ping that
             // used it would reach the board. The 1 << 20 = 1048576 semicolons plus the header go
             // past the limit.
             folder_.Write("config/Tovak/Korvane.conf",
                           "[Ports]\nCOM3=" + board.DevicePath() + "\n" + std::string(1 << 20, ';'));
         },
         ping, 4, unreadable + " is larger than 1048576 bytes" + fix},
        {"macro: a FIFO", none, {"macro", "--port", device, "--chip", "PIC16F84", macroFifo.Path().string()}, 2,
         "korvanectl: The macro file " + macroFifo.Path().string() +
             " is a FIFO, not a regular file, and was not opened."},
        {"macro: a device", none, {"macro", "--port", device, "--chip", "PIC16F84", "/dev/zero"}, 2,
         "korvanectl: The macro file /dev/zero is a character device, not a regular file, and was not opened."},
        {"image: a FIFO", none, {"write", "--port", device, "--chip", "PIC16F84", image}, 2,
         "korvanectl: " + image + " is a FIFO, not a regular file."},
        {"macro image: a FIFO", none,
         {"macro", "--port", device, "--chip", "PIC16F84", "--image", image, macro.string()}, 2,
         "korvanectl: " + image + " is a FIFO, not a regular file."},
        {"dump: a device", none, {"dump", "--chip", "PIC16F84", "/dev/zero"}, 2,
         "korvanectl: /dev/zero is a character device, not a regular file."},
        {"dump: a read error", none, {"dump", "--chip", "PIC16F84", failing.string()}, 2,
         "korvanectl: Cannot read " + failing.string() + ": Input/output error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        // Clears whatever the previous case left at the settings path. The error_code keeps
        // remove_all from throwing when nothing is there.
        fs::remove_all(settingsFile, ignored);
        c.makeSettings();
        Korvanectl run(folder_, c.args, settings);
        // If the tool blocked on a FIFO, the interrupt after about 20 seconds ends it with a
        // different exit code and output, so the case fails instead of hanging.
        const Outcome outcome = run.WaitInterruptingAStall();
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        EXPECT_EQ(outcome.ErrLines(), std::vector<std::string>{c.line});
    }
    // No case sent a frame to the board.
    EXPECT_TRUE(board.ReceivedFrames().empty());
}

// One row of the fault table. name becomes the test's name, fault goes to the simulator's --fault,
// command is the subcommand without --port, and failureLine must appear whole among the stderr
// lines.
struct FaultCase {
    const char* name;
    const char* fault;
    std::vector<std::string> command;
    const char* failureLine;
};

// gtest finds this overload by argument lookup and prints the fault text for a row instead of its
// raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.fault; }

class BoardFaultTest : public BoardCommandsEndToEnd, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BoardFaultTest, BoardFailureEndsWithItsCode) {
    const FaultCase& c = GetParam();
    BoardSimulatorProcess board(KORVANE_BOARD, folder_, {"--fault", c.fault});
    const Outcome outcome = OnBoard(board, c.command);
    // Every board fault in the table ends with exit 5.
    EXPECT_EQ(outcome.exitCode, 5) << outcome.err;
    EXPECT_TRUE(outcome.Logged(c.failureLine)) << outcome.err;
    // Two rows read into out.hex, and a failed read must leave no file behind. The other rows
    // never name the file.
    EXPECT_FALSE(fs::exists(folder_ / "out.hex"));
}

// The lambda makes the row's name the test name suffix, so names must be unique and made only of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardFaultTest,
    ::testing::Values(
        FaultCase{"IdentifyWithoutReply", "noreply@cmd=1", {"identify"}, "Error reading board ID"},
        FaultCase{"EchoWrong", "badecho@cmd=0", {"ping"}, "No connection"},
        // No reply to any device type: the read record is skipped without a read failure.
        FaultCase{"DeviceTypeWithoutReply", "noreply@cmd=2", {"read", "--chip", "PIC16F84", "--memory", "code", "out.hex"},
                  "Error setting device type"},
        FaultCase{"RunModeRefused", "status:1@cmd=2#2", {"run-mode", "on"}, "The board reported failure of the operation"},
        FaultCase{"ErrorReplyDuringRead", "error:6@cmd=3#2", {"read", "--chip", "PIC16F84", "out.hex"}, "Read failed"}),
    [](const auto& param) { return std::string(param.param.name); });

// Counts logged frames that begin with start. rfind at position 0 tests only the prefix, and the
// bool adds 0 or 1.
std::size_t CountFrames(const BoardSimulatorProcess& board, const std::string& start) {
    std::size_t count = 0;
    for (const std::string& frame : board.ReceivedFrames()) count += frame.rfind(start, 0) == 0;
    return count;
}

// Waits, generously, until the simulator has received this many frames that start so.
bool WaitForFrames(const BoardSimulatorProcess& board, const std::string& start, std::size_t count) {
    // Rereads the frame log every 20 ms for up to 60 seconds. false means the frames never came,
    // and the caller's ASSERT fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (CountFrames(board, start) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_F(BoardCommandsEndToEnd, InterruptCancelsALongReadAndResetsTheBoard) {
    // 32 KB at the board's real pace takes far longer than this test waits.
    BoardSimulatorProcess board(KORVANE_BOARD, folder_, {"--pace"});
    // Started without waiting, so the test can interrupt the read while it runs.
    Korvanectl read(folder_, {"read", "--port", board.DevicePath(), "--chip", "24LC256", "--json", "out.bin"});
    // Three frames with this start show that the read is under way before the interrupt.
    ASSERT_TRUE(WaitForFrames(board, "05 03", 3));
    read.Interrupt();
    const Outcome outcome = read.Wait();

    // Exit 8 for a cancel. The JSON is still printed and carries the same code.
    EXPECT_EQ(outcome.exitCode, 8) << outcome.err;
    EXPECT_TRUE(outcome.Logged("Cancelled by user")) << outcome.err;
    EXPECT_EQ(Json::parse(outcome.out)["exitCode"], 8);
    EXPECT_EQ(board.ReceivedFrames().back(), "02 02 00 FC");  // back to no device
    // Fewer than 100 frames went out, far short of a whole 32 KB read, and no partial output file
    // remains.
    EXPECT_LT(board.ReceivedFrames().size(), 100U);
    EXPECT_FALSE(fs::exists(folder_ / "out.bin"));
}

// An erase does not look at the cancel flag; a second Ctrl+C stops the worker anyway, before
// the late reply arrives and before the next memory's erase.
TEST_F(BoardCommandsEndToEnd, SecondInterruptStopsTheWorkerAtOnce) {
    // The fault option makes the simulator answer the erase late, so the worker is still waiting
    // on the first erase when the signals come.
    BoardSimulatorProcess board(KORVANE_BOARD, folder_, {"--fault", "late:1800@cmd=5"});
    Korvanectl erase(folder_, {"erase", "--port", board.DevicePath(), "--chip", "PIC16F84"});
    // The first erase frame has reached the simulator.
    ASSERT_TRUE(WaitForFrames(board, "02 05", 1));
    erase.Interrupt();
    // Two signals sent at once may arrive as one: the second follows the tool's answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls stderr every 10 ms, for up to 60 seconds, until the tool reports the first interrupt.
    while (erase.ErrSoFar().find("korvanectl: cancelling") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    erase.Interrupt();
    const Outcome outcome = erase.Wait();

    EXPECT_EQ(outcome.exitCode, 8) << outcome.err;
    EXPECT_TRUE(outcome.Logged("korvanectl: stopping the worker")) << outcome.err;
    EXPECT_FALSE(outcome.Logged("Erase successful")) << outcome.err;
    // Only one erase frame was sent, so the next memory's erase never started.
    EXPECT_EQ(CountFrames(board, "02 05"), 1U);
}

}  // namespace

namespace {

TEST_F(BoardCommandsEndToEnd, MacroErasesWritesAndVerifiesAsTheProgramWould) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_, {"--state", (folder_ / "chip.state").string()});
    const fs::path image = WriteBaseImage();
    // Keywords in mixed case and padded with spaces, with an empty line between them, CRLF line
    // ends and no final line break.
    const fs::path macro = folder_.Write("production.txt", "Erase\r\n\r\n  write \r\nVERIFY");

    const Outcome run = OnBoard(board, {"macro", "--chip", "PIC16F84", "--image", image.string(), macro.string(),
                                        "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.Logged("Erasing (Code Memory)..."));
    EXPECT_TRUE(run.Logged("Write started (Special Memory)..."));
    const std::vector<std::string> lines = run.ErrLines();
    // The Verify line compares all three memories and logs one success line for each.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "All the cells from file were successfully compared"), 3);
    EXPECT_EQ(Json::parse(run.out)["command"], "macro");
    const std::string state = TempFolder::Read(folder_ / "chip.state");
    EXPECT_NE(state.find("mode 6 code\n0000: 3055 00A0 2800 1234 3FFF"), std::string::npos) << state;

    // The same macro against other contents: the verify lines count the difference.
    const fs::path other = folder_.Write("other.hex", Pic16f84Hex({0x0001}, kLastCodeWord, kDataBytes, kConfiguration));
    const fs::path verifyOnly = folder_.Write("verify.txt", "Verify");
    const Outcome mismatch = OnBoard(board, {"macro", "--chip", "PIC16F84", "--image", other.string(),
                                             verifyOnly.string()});
    EXPECT_EQ(mismatch.exitCode, 6) << mismatch.err;  // verify mismatch
    EXPECT_TRUE(mismatch.Logged("VERIFY OPERATION COMPLETED WITH ERRORS."));

    // A file from a Linux editor runs the same lines.
    const fs::path lfMacro = folder_.Write("linux.txt", "Erase\nWrite\nVerify\n");
    const Outcome lf = OnBoard(board, {"macro", "--chip", "PIC16F84", "--image", image.string(), lfMacro.string()});
    ASSERT_EQ(lf.exitCode, 0) << lf.err;
    EXPECT_TRUE(lf.Logged("Erasing (Code Memory)..."));
    const std::vector<std::string> lfLines = lf.ErrLines();
    EXPECT_EQ(std::count(lfLines.begin(), lfLines.end(), "All the cells from file were successfully compared"), 3);
}

TEST_F(BoardCommandsEndToEnd, MacroWithAnUnknownKeywordRunsNothing) {
    BoardSimulatorProcess board(KORVANE_BOARD, folder_);
    const fs::path macro = folder_.Write("bad.txt", "Erase\r\nProgram");
    const Outcome run = OnBoard(board, {"macro", "--chip", "PIC16F84", macro.string()});
    EXPECT_EQ(run.exitCode, 2);  // file error
    EXPECT_NE(run.err.find("bad.txt: Unknown keyword:Program (line 2)"), std::string::npos) << run.err;
    EXPECT_TRUE(board.ReceivedFrames().empty());

    // A file too long to be a macro is refused before it is read whole.
    const fs::path longer = folder_.Write("long.txt", "Erase\r\n" + std::string(1 << 20, ' '));
    const Outcome endless = OnBoard(board, {"macro", "--chip", "PIC16F84", longer.string()});
    EXPECT_EQ(endless.exitCode, 2);
    EXPECT_NE(endless.err.find("larger than 1 MiB"), std::string::npos) << endless.err;

    // Lines whose preconditions fail are reported and the others still run.
    const fs::path noImage = folder_.Write("verify.txt", "Verify\r\nErase");
    const Outcome partial = OnBoard(board, {"macro", "--chip", "PIC16C54", noImage.string()});
    EXPECT_TRUE(partial.Logged("Device is not electrically erasable")) << partial.err;
    EXPECT_TRUE(board.ReceivedFrames().empty());  // Verify without an image and Erase of an OTP part send nothing
}

}  // namespace
