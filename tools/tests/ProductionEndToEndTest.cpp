// korvanectl programming a batch: several korvane-board simulators at once, serial numbers in
// their file, repeated writes. The simulators' state files are the witnesses of each chip.

#include "tests/support/BoardSimulatorProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using korvane::testing::BoardSimulatorProcess;
using korvane::testing::TempFolder;
using namespace std::chrono_literals;

constexpr const char* kChip = "PIC16F84";  // programming mode 6
const std::string kImage = std::string(EXAMPLES) + "/pic16f84-demo.hex";

// korvanectl with its input on a pipe the test writes to, its output in files.
class Korvanectl {
public:
    using Environment = std::map<std::string, std::string>;
    Korvanectl(const TempFolder& folder, std::vector<std::string> args, const Environment& env = {})
        : Korvanectl(folder.Path(), std::move(args), env) {}
    Korvanectl(const fs::path& folder, std::vector<std::string> args, const Environment& env = {})
        : out_(folder / "stdout.txt"), err_(folder / "stderr.txt") {
        args.insert(args.begin(), KORVANECTL);
        int input[2];
        if (::pipe(input) != 0) ADD_FAILURE() << "pipe";
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::close(input[1]);
            for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        input_ = input[1];
    }
    ~Korvanectl() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        Wait();
    }
    Korvanectl(const Korvanectl&) = delete;
    Korvanectl& operator=(const Korvanectl&) = delete;

    void Enter() const { [[maybe_unused]] auto n = ::write(input_, "\n", 1); }
    void Signal(int signal) const { ::kill(pid_, signal); }
    std::string Err() const { return TempFolder::Read(err_); }

    // Waits until stderr holds the text n times; false after the limit.
    bool WaitForErr(const std::string& text, int times = 1, std::chrono::seconds limit = 30s) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string err = Err();
            int found = 0;
            for (std::size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++found;
            if (found >= times) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    int Wait() {
        if (pid_ > 0) {
            ::close(input_);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exitCode_;
    }
    Json OutJson() const { return Json::parse(TempFolder::Read(out_), nullptr, false); }

private:
    fs::path out_, err_;
    pid_t pid_ = -1;
    int input_ = -1;
    int exitCode_ = -1;
};

// One simulated board with its own folder: frame log and chip state.
struct Board {
    Board(const TempFolder& folder, const std::string& name, std::vector<std::string> faults = {})
        : folder_(Folder(folder, name)), state_(folder_ / "chip.state") {
        std::vector<std::string> args{"--state", state_.string()};
        for (const auto& fault : faults) args.insert(args.end(), {"--fault", fault});
        process = std::make_unique<BoardSimulatorProcess>(KORVANE_BOARD, folder_, args);
    }
    static fs::path Folder(const TempFolder& folder, const std::string& name) {
        fs::create_directories(folder / name);
        return folder / name;
    }
    // The serial number in the first two Data bytes (big-endian), if the chip got one.
    std::optional<unsigned> Serial() const {
        const std::string state = TempFolder::Read(state_);
        std::smatch match;
        if (!std::regex_search(state, match, std::regex("mode 6 data\n0000: ([0-9A-F]{2}) ([0-9A-F]{2})")))
            return std::nullopt;
        return static_cast<unsigned>(std::stoul(match[1].str() + match[2].str(), nullptr, 16));
    }
    bool HasProgram() const {
        // The demo's first Code words reached the chip.
        return TempFolder::Read(state_).find("mode 6 code\n0000: ") != std::string::npos;
    }
    std::string Path() const { return process->DevicePath(); }

    fs::path folder_, state_;
    std::unique_ptr<BoardSimulatorProcess> process;
};

class Production : public ::testing::Test {
protected:
    std::vector<std::string> Write(const std::vector<const Board*>& boards, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"write", "--chip", kChip, "--json"};
        for (const Board* board : boards) args.insert(args.end(), {"--port", board->Path()});
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(kImage);
        return args;
    }
    std::vector<std::string> Numbered(const std::vector<const Board*>& boards, std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), {"--serial", "data:0:2:be", "--serial-file", serialFile_.string()});
        return Write(boards, extra);
    }
    std::string SerialFile() const { return TempFolder::Read(serialFile_); }

    TempFolder folder_;
    fs::path serialFile_ = folder_.Write("batch.serial", "next=1000\n");
};

TEST_F(Production, AParallelWriteReachesEveryChipWithItsOwnNumberAcrossRuns) {
    const Board a(folder_, "a"), b(folder_, "b"), c(folder_, "c");
    std::set<unsigned> numbers;
    for (int run = 0; run < 2; ++run) {
        Korvanectl tool(folder_, Numbered({&a, &b, &c}));
        ASSERT_EQ(tool.Wait(), 0) << tool.Err();
        const Json result = tool.OutJson();
        ASSERT_EQ(result["ports"].size(), 3u) << result.dump(2);
        EXPECT_EQ(result["counters"]["good"], 3);
        for (const Json& port : result["ports"]) EXPECT_EQ(port["exitCode"], 0) << port.dump(2);
        for (const Board* board : {&a, &b, &c}) {
            EXPECT_TRUE(board->HasProgram());
            ASSERT_TRUE(board->Serial());
            numbers.insert(*board->Serial());
            // Its lines carry its port.
            EXPECT_NE(tool.Err().find(board->Path() + ": Serial number " + std::to_string(*board->Serial())),
                      std::string::npos)
                << tool.Err();
        }
    }
    EXPECT_EQ(numbers, (std::set<unsigned>{1000, 1001, 1002, 1003, 1004, 1005}));
    EXPECT_NE(SerialFile().find("next=1006\n"), std::string::npos) << SerialFile();
    // The file had no enabled= line and gets none: the window's own setting stays as it was.
    EXPECT_EQ(SerialFile().find("enabled="), std::string::npos) << SerialFile();
}

TEST_F(Production, AFaultOnOneBoardFailsOnlyThatPortAndItsNumberGoesToTheNextChip) {
    // The second board's first write frame gets no reply.
    const Board good(folder_, "good"), faulty(folder_, "faulty", {"noreply@cmd=4#1"});
    {
        Korvanectl tool(folder_, Numbered({&good, &faulty}));
        EXPECT_EQ(tool.Wait(), 5) << tool.Err();
        const Json result = tool.OutJson();
        EXPECT_EQ(result["exitCode"], 5);
        EXPECT_EQ(result["ports"][0]["exitCode"], 0);
        EXPECT_EQ(result["ports"][1]["exitCode"], 5);
        EXPECT_EQ(result["counters"]["good"], 1);
        EXPECT_EQ(result["counters"]["failed"], 1);
        EXPECT_NE(tool.Err().find(faulty.Path() + ": Write failed"), std::string::npos) << tool.Err();
        EXPECT_EQ(tool.Err().find(good.Path() + ": Write failed"), std::string::npos) << tool.Err();
    }
    // Which board took the first number depends on the threads; the good chip has one of the two.
    ASSERT_TRUE(good.Serial());
    const unsigned first = *good.Serial();
    EXPECT_TRUE(first == 1000 || first == 1001) << first;
    // The failed chip's number is not used up: the next run hands it out again, so the three
    // good chips hold three consecutive numbers.
    Korvanectl again(folder_, Numbered({&good, &faulty}));
    ASSERT_EQ(again.Wait(), 0) << again.Err();
    const std::set<unsigned> all{first, *good.Serial(), *faulty.Serial()};
    EXPECT_EQ(all, (std::set<unsigned>{1000, 1001, 1002}));
}

// A port that does not open touched no chip: it is not counted, and its number is not used.
TEST_F(Production, APortThatDoesNotOpenCountsNoChip) {
    const Board good(folder_, "good");
    const fs::path notAPort = folder_.Write("not-a-port", "");
    std::vector<std::string> args = Numbered({&good});
    args.insert(args.end() - 1, {"--port", notAPort.string()});
    Korvanectl tool(folder_, args);
    EXPECT_NE(tool.Wait(), 0) << tool.Err();
    const Json result = tool.OutJson();
    EXPECT_EQ(result["ports"][0]["exitCode"], 0) << result.dump(2);
    EXPECT_NE(result["ports"][1]["exitCode"], 0) << result.dump(2);
    EXPECT_EQ(result["counters"]["good"], 1) << result.dump(2);
    EXPECT_EQ(result["counters"]["failed"], 0) << result.dump(2);
    // Which port took the first number depends on the threads; a number taken for the port
    // that did not open goes back to the batch.
    ASSERT_TRUE(good.Serial());
    if (*good.Serial() == 1000) {
        EXPECT_NE(SerialFile().find("\nnext=1001\n"), std::string::npos) << SerialFile();
        EXPECT_EQ(SerialFile().find("\nfree="), std::string::npos) << SerialFile();
    } else {
        EXPECT_EQ(*good.Serial(), 1001U);
        EXPECT_NE(SerialFile().find("\nnext=1002\nfree=1000\n"), std::string::npos) << SerialFile();
    }
}

TEST_F(Production, WithoutUsableNumbersNothingIsWritten) {
    const Board board(folder_, "a");
    struct Case {
        std::vector<std::string> extra;
        int exitCode;
    };
    const Case cases[] = {
        {{"--serial", "data:0:2", "--serial-file", (folder_ / "absent").string()}, 2},  // never restart at 1
        {{"--serial", "data:0:2"}, 1},                                               // no file to keep it
        {{"--serial", "data:0x3F:2", "--serial-file", serialFile_.string()}, 1},     // past the 64 Data bytes
        {{"--serial", "data:0:2", "--memory", "code", "--serial-file", serialFile_.string()}, 1},  // not written
    };
    for (const Case& c : cases) {
        Korvanectl tool(folder_, Write({&board}, c.extra));
        EXPECT_EQ(tool.Wait(), c.exitCode) << tool.Err();
    }
    EXPECT_FALSE(board.HasProgram());
    EXPECT_EQ(SerialFile(), "next=1000\n");
}

// Every chip of the gang used to get the first 64 bytes and be counted good.
TEST_F(Production, AnImageLongerThanTheDeviceReachesNoBoard) {
    const Board a(folder_, "a"), b(folder_, "b");
    const fs::path tooLong = folder_.Write("long.bin", std::string(100, '\x5A'));
    std::vector<std::string> args = Write({&a, &b});
    args.back() = tooLong.string();
    Korvanectl tool(folder_, args);
    EXPECT_EQ(tool.Wait(), 2) << tool.Err();
    EXPECT_NE(tool.Err().find("korvanectl: " + tooLong.string() + " holds 100 bytes, more than the 64 bytes"),
              std::string::npos)
        << tool.Err();
    EXPECT_TRUE(a.process->ReceivedFrames().empty());
    EXPECT_TRUE(b.process->ReceivedFrames().empty());
}

// /dev/zero was read without end, a FIFO waited for ever and /dev/full got a /dev/full.lock.
TEST_F(Production, ASerialFileThatIsNotARegularFileIsRefusedAtOnce) {
    const Board board(folder_, "a");
    const fs::path fifo = folder_ / "batch.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path twice = folder_.Write("twice.serial", "next=1000\nnext=2000\n");
    struct Case { std::string file; std::string error; };
    const Case cases[] = {
        {"/dev/zero", "/dev/zero is a character device, not a regular file"},
        {"/dev/full", "/dev/full is a character device, not a regular file"},
        {fifo.string(), fifo.string() + " is a FIFO, not a regular file"},
        {twice.string(), twice.string() + ":2: next is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Korvanectl tool(folder_, Write({&board}, {"--serial", "data:0:2", "--serial-file", c.file}));
        EXPECT_EQ(tool.Wait(), 2) << tool.Err();
        EXPECT_NE(tool.Err().find("korvanectl: " + c.error), std::string::npos) << tool.Err();
    }
    EXPECT_FALSE(fs::exists("/dev/full.lock"));
    EXPECT_FALSE(fs::exists(fifo.string() + ".lock"));
    EXPECT_FALSE(board.HasProgram());
}

TEST_F(Production, RepeatOnEnterNumbersEachChipAndTheFileSurvivesAKill) {
    const Board board(folder_, "a");
    {
        Korvanectl tool(folder_, Numbered({&board}, {"--repeat"}));
        ASSERT_TRUE(tool.WaitForErr("Good: 1  Failed: 0")) << tool.Err();
        EXPECT_EQ(board.Serial(), 1000u);
        tool.Enter();
        ASSERT_TRUE(tool.WaitForErr("Good: 2  Failed: 0")) << tool.Err();
        EXPECT_EQ(board.Serial(), 1001u);
        ASSERT_TRUE(tool.WaitForErr("press Enter", 2));
        // A second program on the same batch is refused while this one holds it.
        fs::create_directories(folder_ / "second");
        Korvanectl second(folder_ / "second", Numbered({&board}));
        EXPECT_EQ(second.Wait(), 2);
        EXPECT_NE(second.Err().find("in use by another program"), std::string::npos) << second.Err();
        // Killed while it waits for the third chip: both numbers are already saved.
        tool.Signal(SIGKILL);
        tool.Wait();
    }
    EXPECT_NE(SerialFile().find("next=1002\n"), std::string::npos) << SerialFile();
    Korvanectl next(folder_, Numbered({&board}));
    ASSERT_EQ(next.Wait(), 0) << next.Err();
    EXPECT_EQ(board.Serial(), 1002u);
}

TEST_F(Production, RepeatCheckProgramsTheNextChipWhenTheBoardAnswersAgain) {
    // The second connection check gets no reply: the board went away, and is back at the third.
    const Board board(folder_, "a", {"noreply@cmd=0#2"});
    Korvanectl tool(folder_, Numbered({&board}, {"--repeat", "--repeat-check"}));
    ASSERT_TRUE(tool.WaitForErr("Good: 2  Failed: 0")) << tool.Err();
    EXPECT_EQ(board.Serial(), 1001u);
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(), 0) << tool.Err();
    const Json result = tool.OutJson();
    EXPECT_EQ(result["counters"]["good"], 2) << result.dump(2);
    EXPECT_EQ(result["serials"], Json::array({1000, 1001}));
}

TEST_F(Production, OneDeviceNamedTwiceIsRefusedBeforeAnyRun) {
    const Board board(folder_, "a");
    fs::create_directories(folder_ / "config" / "Tovak");
    folder_.Write("config/Tovak/Korvane.conf", "[Ports]\nCOM3=" + board.Path() + "\n");
    const Korvanectl::Environment settings{{"XDG_CONFIG_HOME", (folder_ / "config").string()}};
    const fs::path link = folder_ / "by-id-board";
    fs::create_symlink(board.Path(), link);
    const std::vector<std::vector<std::string>> cases = {
        {board.Path(), board.Path()},
        {"COM3", board.Path()},
        {"com3", "COM3"},
        {link.string(), board.Path()},
    };
    for (const auto& ports : cases) {
        std::vector<std::string> args{"write", "--chip", kChip};
        for (const std::string& port : ports) args.insert(args.end(), {"--port", port});
        args.push_back(kImage);
        Korvanectl tool(folder_, args, settings);
        EXPECT_EQ(tool.Wait(), 1) << tool.Err();
        EXPECT_EQ(tool.Err(), "korvanectl: --port " + ports[0] + " and --port " + ports[1] + " name the same port\n");
    }
    EXPECT_FALSE(board.HasProgram());
}

TEST_F(Production, SeveralPortsAreOnlyForCommandsThatMakeSense) {
    const Board a(folder_, "a"), b(folder_, "b");
    Korvanectl tool(folder_, {"identify", "--port", a.Path(), "--port", b.Path()});
    EXPECT_EQ(tool.Wait(), 1);
}

}  // namespace
