// The real korvane in a silent run against korvane-board: exit codes, the chip's contents
// (the simulator's state file), its frame log, and the settings file the run leaves behind.

#include "tests/support/BoardSimulatorProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Fifo.h"
#include "tests/support/SilentTerminal.h"
#include "tests/support/TempFolder.h"

#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::BoardSimulatorProcess;
using testing::TempFolder;

// Holds what one run left: exitCode stays -1 when the program could not be started or did not exit
// normally (for example, ended by a signal); out and err are the whole contents of its redirected
// standard output and standard error.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

using korvane::testing::DataRecord;
using korvane::testing::kEndRecord;

// PIC16F84 (programming mode 6): Code words 3055 008C 2800, Data bytes 12 34 at 0x4200 (one
// word per byte in the file), configuration word 3FF1 at word 0x2007.
const std::string kPic16f84File = DataRecord(0x0000, {0x55, 0x30, 0x8C, 0x00, 0x00, 0x28}) +
                                  DataRecord(0x4200, {0x12, 0x00, 0x34, 0x00}) + DataRecord(0x400E, {0xF1, 0x3F}) +
                                  kEndRecord;
// The same with the first Code word 3056.
const std::string kOtherPic16f84File = DataRecord(0x0000, {0x56, 0x30, 0x8C, 0x00, 0x00, 0x28}) +
                                       DataRecord(0x4200, {0x12, 0x00, 0x34, 0x00}) +
                                       DataRecord(0x400E, {0xF1, 0x3F}) + kEndRecord;

// The expected state-file lines hold 16 values each; only the three Code words from the file
// differ from the erased value 3FFF.
const char* const kCodeLine = "0000: 3055 008C 2800 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF";
// The two Data bytes 12 34, stored at 0x4200 in the file, appear at data address 0; the rest keep
// the erased FF.
const char* const kDataLine = "0000: 12 34 FF FF FF FF FF FF FF FF FF FF FF FF FF FF";
// Special memory shows eight words; the configuration word at word 0x2007 is the eighth, at index
// 7, and the others stay at 3FFF.
const char* const kSpecialLine = "0000: 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FF1";

// Each test gets a fresh folder and its own simulator, so chip state, frame log and settings never
// carry over between tests.
class SilentRunEndToEnd : public ::testing::Test {
protected:
    SilentRunEndToEnd() {
        // Because of --state, the simulator keeps the chip's memories in StatePath, which
        // StateSection reads back after each run.
        board_ = std::make_unique<BoardSimulatorProcess>(KORVANE_BOARD, folder_,
                                                         std::vector<std::string>{"--state", StatePath().string()});
        // The settings folder exists even in tests that never call WriteSettings, such as the
        // unreadable-settings cases, which put a FIFO, folder or link at ConfigFile itself.
        fs::create_directories(ConfigFile().parent_path());
    }

    fs::path StatePath() const { return folder_ / "chip.state"; }
    // This matches XDG_CONFIG_HOME as Run sets it (folder_/config), so korvane reads and writes
    // this file instead of the user's.
    fs::path ConfigFile() const { return folder_ / "config" / "Tovak" / "Korvane.conf"; }

    // Settings as a user would leave them: BPR set by hand, COM3 on the simulator.
    void WriteSettings(const std::string& ports) const {
        // BPR=32 and CommPort=COM1 are the values tests check afterwards: BPR must survive every
        // run, and CommPort shows whether the run got as far as choosing its port.
        folder_.Write("config/Tovak/Korvane.conf", "[Settings]\nBPR=32\nCommPort=COM1\n\n[Ports]\n" + ports);
    }
    // The default mapping sends COM3 to the simulator's pseudo-terminal, so port=3 reaches the
    // board.
    void WriteSettings() const { WriteSettings("COM3=" + board_->DevicePath() + "\n"); }

    // The file is read after the run has ended, so it shows what the run saved.
    std::string Settings() const { return TempFolder::Read(ConfigFile()); }

    // Runs korvane with the settings in the test's folder and no display of any kind.
    Outcome Run(const std::vector<std::string>& args) const {
        // Spawn passes argv[0] to posix_spawn as the program path, so the executable must come
        // first.
        std::vector<std::string> arguments = {KORVANE_EXE};
        arguments.insert(arguments.end(), args.begin(), args.end());
        // Removing every display variable keeps korvane from reaching any display. Pointing
        // XDG_CONFIG_HOME into the test folder confines its settings to ConfigFile.
        const auto environment = testing::EnvironmentWith({{"DISPLAY", std::nullopt},
                                                           {"WAYLAND_DISPLAY", std::nullopt},
                                                           {"QT_QPA_PLATFORM", std::nullopt},
                                                           {"XDG_CONFIG_HOME", (folder_ / "config").string()}});
        // Spawn opens these files with O_TRUNC, so each Outcome holds only the output of this run,
        // even though every run reuses the same two names.
        const fs::path outFile = folder_ / "stdout.txt";
        const fs::path errFile = folder_ / "stderr.txt";
        Outcome outcome;
        const pid_t pid = testing::Spawn(arguments, environment, outFile, errFile);
        // Spawn has already recorded the test failure, so the outcome is returned with exitCode -1
        // and empty output.
        if (pid < 0) return outcome;
        int status = 0;
        // waitpid blocks with no time limit, so a run that hangs holds the test. A child ended by
        // a signal leaves exitCode at -1.
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
        outcome.out = TempFolder::Read(outFile);
        outcome.err = TempFolder::Read(errFile);
        return outcome;
    }

    // For example, Silent("write", 3, "PIC16F84", p) runs: SILENT cmd=write port=3 chip="PIC16F84"
    // file="<p>". The chip and file values are wrapped in double quotes.
    Outcome Silent(const std::string& cmd, int port, const std::string& chip, const fs::path& file) const {
        return Run({"SILENT", "cmd=" + cmd, "port=" + std::to_string(port), "chip=\"" + chip + "\"",
                    "file=\"" + file.string() + "\""});
    }

    // The lines of one memory in the state file; empty when the memory holds its erased values.
    std::vector<std::string> StateSection(const std::string& header) const {
        // The state file is read anew on each call, so it reflects the last run that ended.
        std::istringstream state(TempFolder::Read(StatePath()));
        std::vector<std::string> lines;
        bool inside = false;
        // Lines are gathered from just after the header up to the first "end". A missing header,
        // or a section with no lines, gives an empty vector.
        for (std::string line; std::getline(state, line);) {
            if (line == header) {
                inside = true;
            } else if (inside && line == "end") {
                break;
            } else if (inside) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // A chip that holds the file shows exactly one line in each of the three mode 6 memories.
    void ExpectChipHoldsTheFile() const {
        EXPECT_EQ(StateSection("mode 6 code"), std::vector<std::string>{kCodeLine});
        EXPECT_EQ(StateSection("mode 6 data"), std::vector<std::string>{kDataLine});
        EXPECT_EQ(StateSection("mode 6 special"), std::vector<std::string>{kSpecialLine});
    }

    // The run must write exactly "korvane: <reason>" and one line end on stderr, and nothing at
    // all on stdout.
    static void ExpectOneErrorLine(const Outcome& outcome, const std::string& reason) {
        EXPECT_EQ(outcome.err, "korvane: " + reason + "\n");
        EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    }

    // folder_ is declared before board_, so it is built first, and the constructor body can use
    // it. It is destroyed last, after the simulator has been stopped and its files are no longer
    // in use.
    TempFolder folder_;
    std::unique_ptr<BoardSimulatorProcess> board_;
};

TEST_F(SilentRunEndToEnd, WriteThenVerifyThenEraseAnErasableDevice) {
    WriteSettings();
    const fs::path hex = folder_.Write("fw.hex", kPic16f84File);

    const Outcome write = Silent("write", 3, "PIC16F84", hex);
    EXPECT_EQ(write.exitCode, 0) << write.err;
    // A successful silent write prints nothing on either stream.
    EXPECT_TRUE(write.err.empty() && write.out.empty()) << write.err << write.out;
    ExpectChipHoldsTheFile();
    const std::string settings = Settings();
    // The run saves the port it used: CommPort moves from COM1 to COM3. The hand-set BPR and the
    // Ports mapping stay as they were.
    EXPECT_NE(settings.find("CommPort=COM3\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("BPR=32\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("COM3=" + board_->DevicePath() + "\n"), std::string::npos) << settings;

    // Keyword names, the SILENT word and the command are accepted in any case, and "v" stands for
    // verify.
    const Outcome verify = Run({"silent", "Cmd=v", "PORT=3", "Chip=\"PIC16F84\"", "FILE=\"" + hex.string() + "\""});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_TRUE(verify.err.empty()) << verify.err;

    const Outcome erase = Silent("E", 3, "PIC16F84", hex);
    EXPECT_EQ(erase.exitCode, 0) << erase.err;
    // Once erased, each memory holds only erased values, so StateSection reports all three as
    // empty.
    EXPECT_TRUE(StateSection("mode 6 code").empty());
    EXPECT_TRUE(StateSection("mode 6 data").empty());
    EXPECT_TRUE(StateSection("mode 6 special").empty());

    // The erased chip no longer holds the file.
    const Outcome again = Silent("verify", 3, "PIC16F84", hex);
    // Every cell read from the erased chip differs from the file, and the run ends with 16.
    EXPECT_EQ(again.exitCode, 16);
    EXPECT_NE(again.err.find("did not match during verification: Code Memory "), std::string::npos) << again.err;
}

TEST_F(SilentRunEndToEnd, VerifyAgainstOtherContentsEndsWith16) {
    WriteSettings();
    ASSERT_EQ(Silent("write", 3, "PIC16F84", folder_.Write("a.hex", kPic16f84File)).exitCode, 0);
    // Frames up to this count belong to the write; only those after it come from the verify.
    const std::size_t framesAfterWrite = board_->ReceivedFrames().size();

    const Outcome verify = Silent("verify", 3, "PIC16F84", folder_.Write("b.hex", kOtherPic16f84File));
    EXPECT_EQ(verify.exitCode, 16);
    // Only the first Code word differs (3055 on the chip, 3056 in b.hex), which gives the counts
    // 1, 0 and 0.
    ExpectOneErrorLine(verify, "cells from file that did not match during verification: Code Memory 1, Data Memory 0, "
                               "Special Memory 0");
    ExpectChipHoldsTheFile();  // a verify only reads
    const std::vector<std::string> frames = board_->ReceivedFrames();
    // The verify must have talked to the board; otherwise the loop below would check nothing.
    ASSERT_GT(frames.size(), framesAfterWrite);
    // The test takes the two characters at offset 3 of each frame's text as its command and treats
    // "04" as a write.
    for (std::size_t i = framesAfterWrite; i < frames.size(); ++i)
        EXPECT_NE(frames[i].substr(3, 2), "04") << "a write during verify: " << frames[i];
}

TEST_F(SilentRunEndToEnd, CommandLineErrorsEndWithTheParserCodeAndStillSaveTheSettings) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const std::string file = "file=\"" + folder_.Write("fw.hex", kPic16f84File).string() + "\"";
    // Exit codes by case: an unknown command gives 1, port 33 gives 2, a missing file argument
    // gives 3, and the unknown keyword "baud" gives 4.
    const Case cases[] = {
        {{"SILENT", "cmd=READ", "port=3", "chip=\"PIC16F84\"", file}, 1},
        {{"SILENT", "cmd=W", "port=33", "chip=\"PIC16F84\"", file}, 2},
        {{"SILENT", "cmd=W", "port=3", "chip=\"PIC16F84\""}, 3},
        {{"SILENT", "cmd=W", "port=3", "baud=9600", "chip=\"PIC16F84\"", file}, 4},
    };
    for (const Case& c : cases) {
        // Every case has at least four arguments, so index 3 exists.
        SCOPED_TRACE(c.args[1] + " " + c.args[2] + " " + c.args[3]);
        // The settings are rewritten before each case, so every case starts from the hand-set
        // file.
        WriteSettings();
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        // rfind with position 0 returns 0 only when stderr starts with "korvane: ".
        EXPECT_EQ(outcome.err.rfind("korvane: ", 0), 0U) << outcome.err;
        // The only line end is the last character, so stderr holds exactly one line.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
        // Saved: every value is written, the hand-set ones unchanged, the port untouched.
        const std::string settings = Settings();
        // GotoAddress does not appear in the hand-written file, so finding it shows the run wrote
        // all its settings.
        EXPECT_NE(settings.find("GotoAddress=0\n"), std::string::npos) << settings;
        EXPECT_NE(settings.find("BPR=32\n"), std::string::npos) << settings;
        // The run stopped while parsing, so the saved port stays COM1.
        EXPECT_NE(settings.find("CommPort=COM1\n"), std::string::npos) << settings;
    }
    // None of the four runs sent a frame.
    EXPECT_TRUE(board_->ReceivedFrames().empty());
}

TEST_F(SilentRunEndToEnd, FilesThatCannotBeLoadedEndBeforeAnyBoardTraffic) {
    WriteSettings();
    const fs::path good = folder_.Write("fw.hex", kPic16f84File);
    const fs::path broken = folder_.Write("broken.hex", DataRecord(0, {0x55, 0x30}) + ":0400000055308C\n" + kEndRecord);
    const fs::path missing = folder_ / "missing.hex";

    const Outcome badHex = Silent("write", 3, "PIC16F84", broken);
    // An unknown device ends with 12, the same code as an unreadable HEX file.
    EXPECT_EQ(badHex.exitCode, 12);
    ExpectOneErrorLine(badHex, broken.string() + ": Invalid HEX file : line 2 :0400000055308C");

    const Outcome unknown = Silent("write", 3, "PIC16F99", good);
    EXPECT_EQ(unknown.exitCode, 12);
    ExpectOneErrorLine(unknown, "unknown device \"PIC16F99\"");

    const Outcome absent = Silent("write", 3, "PIC16F84", missing);
    // A file that cannot be opened gives 13, with the system's reason text.
    EXPECT_EQ(absent.exitCode, 13);
    ExpectOneErrorLine(absent, "cannot open " + missing.string() + ": No such file or directory");

    // Refused unopened: a FIFO that no program writes to would hold the run for ever.
    const testing::Fifo fifo(folder_ / "fifo.hex");
    // Each of the three is refused from its file type alone. The Fifo's writer only arrives after
    // 20 s, so a run that opened the FIFO would stall well past that point.
    const std::pair<fs::path, const char*> special[] = {
        {fifo.Path(), "a FIFO"}, {"/dev/zero", "a character device"}, {folder_.Path(), "a folder"}};
    for (const auto& [file, kind] : special) {
        const Outcome refused = Silent("write", 3, "PIC16F84", file);
        EXPECT_EQ(refused.exitCode, 13) << file;
        ExpectOneErrorLine(refused, file.string() + " is " + kind + ", not a regular file");
    }

    // No load failure reached the board, and the chip stayed erased.
    EXPECT_TRUE(board_->ReceivedFrames().empty());
    EXPECT_TRUE(StateSection("mode 6 code").empty());
    // The run ended before the port was set: the saved port stays.
    EXPECT_NE(Settings().find("CommPort=COM1\n"), std::string::npos);
}

TEST_F(SilentRunEndToEnd, AFileThatDefinesNoCellEndsWith12WithoutBoardTraffic) {
    WriteSettings();
    const fs::path endOnly = folder_.Write("end.hex", kEndRecord);
    const fs::path prose = folder_.Write("notes.hex", "no records here\n");
    const fs::path empty = folder_.Write("empty.hex", "");
    // The three files differ in form, but none defines a cell: only an end record, text with no
    // records, and no bytes at all.
    for (const fs::path& file : {endOnly, prose, empty}) {
        // Write and verify refuse such files the same way, with 12.
        for (const char* cmd : {"write", "verify"}) {
            SCOPED_TRACE(file.string() + " " + cmd);
            const Outcome run = Silent(cmd, 3, "PIC16F84", file);
            EXPECT_EQ(run.exitCode, 12);
            ExpectOneErrorLine(run, file.string() + ": the file defines no cells");
        }
    }
    EXPECT_TRUE(board_->ReceivedFrames().empty());
}

TEST_F(SilentRunEndToEnd, EraseOfADeviceThatCannotBeErasedSendsNothing) {
    WriteSettings();
    // PIC16C54: one Code word 0C55 and its configuration word 0FF9 at 0x1FFE.
    const fs::path hex = folder_.Write("c54.hex", DataRecord(0, {0x55, 0x0C}) + DataRecord(0x1FFE, {0xF9, 0x0F}) + kEndRecord);
    const Outcome erase = Silent("erase", 3, "PIC16C54", hex);
    EXPECT_EQ(erase.exitCode, 16);
    ExpectOneErrorLine(erase, "PIC16C54 is not electrically erasable");
    EXPECT_TRUE(board_->ReceivedFrames().empty());
    // Unlike the load failures, this run had already recorded COM3 before refusing to erase, even
    // though it sent no frame.
    EXPECT_NE(Settings().find("CommPort=COM3\n"), std::string::npos);
}

// The "Ports" entry of the run's port is in the settings: a settings file that cannot be read
// ends the run before any port is opened, and is left as it is.
TEST_F(SilentRunEndToEnd, SettingsThatCannotBeReadEndWith16BeforeAnyPortOpens) {
    const fs::path hex = folder_.Write("fw.hex", kPic16f84File);
    const fs::path file = ConfigFile();
    // The FIFO is owned outside the lambda so that it outlives its case. Its path is removed by
    // the next case, and the object lives on until the test ends.
    std::unique_ptr<testing::Fifo> fifo;  // no program writes to it
    const struct {
        const char* what;
        std::function<void()> make;
        std::string problem;
    } cases[] = {
        {"a FIFO", [&] { fifo = std::make_unique<testing::Fifo>(file); }, " is a FIFO, not a regular file"},
        {"a folder", [&] { fs::create_directory(file); }, " is a folder, not a regular file"},
        {"a looping link", [&] { fs::create_symlink(file.filename(), file); }, ": Too many levels of symbolic links"},
        {"a read error", [&] { fs::create_symlink("/proc/self/mem", file); }, ": Input/output error"},
        // Its mapping of COM3 to the simulator is not read: the run would find the board.
        {"too large",
         [&] { WriteSettings("COM3=" + board_->DevicePath() + "\n" + std::string(1 << 20, ';') + "\n"); },
         " is larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        // The error_code overload removes whatever the previous case left, without throwing when
        // nothing is there.
        fs::remove_all(file, ignored);
        c.make();
        // symlink_status looks at the link itself, not its target, so the before and after check
        // shows the run left the entry as it found it.
        const fs::file_type before = fs::symlink_status(file).type();
        const Outcome run = Silent("write", 3, "PIC16F84", hex);
        EXPECT_EQ(run.exitCode, 16);
        ExpectOneErrorLine(run, "cannot read the settings, which map COM3 to its device: " + file.string() + c.problem);
        EXPECT_EQ(fs::symlink_status(file).type(), before);
    }
    EXPECT_TRUE(board_->ReceivedFrames().empty());
}

TEST_F(SilentRunEndToEnd, APortWithoutAMappingIsItsSerialDeviceAndFailsWith16) {
    WriteSettings();
    const Outcome write = Silent("write", 30, "PIC16F84", folder_.Write("fw.hex", kPic16f84File));
    EXPECT_EQ(write.exitCode, 16);
    // COM30 has no Ports entry, so it is opened as a serial device: 1-based COM30 becomes 0-based
    // /dev/ttyS29.
    EXPECT_EQ(write.err.rfind("korvane: Can not open COM port COM30: ", 0), 0U) << write.err;
    EXPECT_NE(write.err.find("/dev/ttyS29"), std::string::npos) << write.err;
    EXPECT_EQ(write.err.find('\n'), write.err.size() - 1) << write.err;
    EXPECT_TRUE(board_->ReceivedFrames().empty());
    // The port is saved even though it could not be opened.
    EXPECT_NE(Settings().find("CommPort=COM30\n"), std::string::npos);
}

// "No response from the board" alone leaves the user guessing where the board was looked for.
TEST_F(SilentRunEndToEnd, APortWhereNothingAnswersNamesItsDeviceAndWhatToCheck) {
    const testing::SilentTerminal terminal;
    // An empty path would make the mapping below meaningless, so the test stops here.
    ASSERT_FALSE(terminal.Path().empty());
    WriteSettings("COM3=" + terminal.Path() + "\n");
    const Outcome write = Silent("write", 3, "PIC16F84", folder_.Write("fw.hex", kPic16f84File));
    EXPECT_EQ(write.exitCode, 16);
    // The message names the port, the device it maps to, and the settings file that maps it, and
    // then says what to check.
    ExpectOneErrorLine(write, "Error setting device type: No response from the board; no board answered on COM3: "
                              "COM3 is mapped to " + terminal.Path() + " by the \"Ports\" section of " +
                                  ConfigFile().string() +
                                  ". Check that the board is powered and its cable is plugged in, that the \"Ports\" "
                                  "section maps COM3 to the board's device (e.g. COM3=/dev/ttyUSB0), and try "
                                  "'korvanectl ping --port COM3'.");
}

TEST_F(SilentRunEndToEnd, PortsPastCom8GoToTheirOwnDevice) {
    const fs::path hex = folder_.Write("fw.hex", kPic16f84File);
    // COM12 is not COM1, even though its name starts like it.
    WriteSettings("COM1=" + board_->DevicePath() + "\n");
    // Only an exact COM1 entry maps COM1, so the unmapped COM12 goes to its own serial device.
    // That fails with 16 and sends nothing.
    EXPECT_EQ(Silent("write", 12, "PIC16F84", hex).exitCode, 16);
    EXPECT_TRUE(board_->ReceivedFrames().empty());

    WriteSettings("COM12=" + board_->DevicePath() + "\n");
    const Outcome mapped = Silent("write", 12, "PIC16F84", hex);
    // With its own entry, COM12 reaches the simulator, and the write succeeds.
    EXPECT_EQ(mapped.exitCode, 0) << mapped.err;
    ExpectChipHoldsTheFile();
}

TEST_F(SilentRunEndToEnd, TheExampleProgramWritesAndVerifies) {
    WriteSettings();
    const fs::path example = fs::path(EXAMPLES) / "pic16f84-demo.hex";
    const Outcome write = Silent("write", 3, "PIC16F84", example);
    EXPECT_EQ(write.exitCode, 0) << write.err;
    // The example's contents are not spelled out here, so the test checks only that all three
    // memories were written, then that a verify agrees.
    EXPECT_FALSE(StateSection("mode 6 code").empty());
    EXPECT_FALSE(StateSection("mode 6 data").empty());
    EXPECT_FALSE(StateSection("mode 6 special").empty());
    const Outcome verify = Silent("verify", 3, "PIC16F84", example);
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
}

}  // namespace
}  // namespace korvane
