// The korvane-board executable itself: started with a pipe on its standard input, reached
// through its pseudo-terminal with plain open() and termios, as the program's port does.

#include "board/tests/BoardTestFrames.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The POSIX process environment, passed to posix_spawn so the board runs with the test's
// environment variables.
extern char** environ;

namespace korvane::board {
namespace {

using namespace korvane::board::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: these bound waits for things that do happen, they are not measured.
constexpr auto kDeadline = 20s;

// A running korvane-board with its standard input and output on pipes.
class BoardProcess {
public:
    // Both pipes are close-on-exec, and dup2 onto descriptors 0 and 1 makes copies without that
    // flag, so only those two ends survive into the board. Standard error goes to a truncated file
    // the test reads afterwards. With stdinFromDevNull the input pipe is still made, but the board
    // reads /dev/null, which is at its end at once.
    BoardProcess(const std::vector<std::string>& arguments, const std::filesystem::path& stderrFile,
                 bool stdinFromDevNull = false) {
        int input[2] = {-1, -1};
        int output[2] = {-1, -1};
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdinFromDevNull) {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        } else {
            posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        }
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // argv[0] is the build-defined KORVANE_BOARD path, followed by the given arguments. The
        // char pointers point into argv, which outlives the spawn call.
        std::vector<std::string> argv{KORVANE_BOARD};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> pointers;
        for (std::string& argument : argv) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, KORVANE_BOARD, &actions, nullptr, pointers.data(), environ);
        EXPECT_EQ(spawned, 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        stdin_ = input[1];
        stdout_ = output[0];
        // After a failed spawn pid_ goes back to -1, so the destructor does not kill or wait.
        if (spawned != 0) {
            pid_ = -1;
        }
    }

    // Closes input first, then kills and reaps a child that Wait never saw exit, so a failed test
    // does not leave a board running.
    ~BoardProcess() {
        CloseStdin();
        if (stdout_ >= 0) {
            ::close(stdout_);
        }
        if (pid_ > 0 && !exitStatus_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    // The first line of standard output, without its newline; empty if none came.
    std::string FirstLine() {
        // Reads one byte at a time and polls in 100 ms steps so the deadline is rechecked. A read
        // of zero bytes, meaning the board closed its output, ends the line early. The board
        // prints its terminal's path here, so an empty result means it stopped before serving.
        std::string line;
        const auto deadline = Clock::now() + kDeadline;
        while (Clock::now() < deadline) {
            pollfd fd{stdout_, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0) {
                continue;
            }
            char c = 0;
            if (::read(stdout_, &c, 1) != 1 || c == '\n') {
                break;
            }
            line += c;
        }
        return line;
    }

    // Closing the only write end gives the board end of input. stdin_ becomes -1, so a second call
    // or the destructor does nothing.
    void CloseStdin() {
        if (stdin_ >= 0) {
            ::close(stdin_);
            stdin_ = -1;
        }
    }

    void Signal(int signal) { ::kill(pid_, signal); }

    // The exit code once the process has ended; nothing if it is still running at the deadline.
    std::optional<int> Wait() {
        // Polls waitpid without blocking every 10 ms and reports a death by signal as 128 plus the
        // signal number. The code is kept in exitStatus_, so later calls return at once and the
        // destructor does not kill.
        const auto deadline = Clock::now() + kDeadline;
        while (!exitStatus_ && Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return exitStatus_;
    }

    // Whether it is still running after a moment.
    bool StillRunning() {
        // After 200 ms, a waitpid result of 0 means the child exists and has not exited. This
        // status is not stored in exitStatus_.
        std::this_thread::sleep_for(200ms);
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    // pid_ is -1 when no child was started. exitStatus_ is filled once Wait has reaped the child.
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::optional<int> exitStatus_;
};

// A client end of the pseudo-terminal, raw, as a serial port would be set up.
class Port {
public:
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. cfmakeraw turns
    // off echo, line buffering and byte translation, so binary frames pass unchanged and replies
    // are not mixed with echoed requests.
    explicit Port(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        EXPECT_GE(fd_, 0) << path;
        termios settings{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(fd_, TCSANOW, &settings);
        }
    }
    ~Port() { Close(); }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int fd() const { return fd_; }

    void Send(const Bytes& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // Up to `count` bytes, fewer only if the deadline passes.
    Bytes Receive(std::size_t count) {
        // Stops at count bytes or at the deadline. A short result makes the caller's comparison
        // fail instead of hanging.
        Bytes bytes;
        const auto deadline = Clock::now() + kDeadline;
        while (bytes.size() < count && Clock::now() < deadline) {
            pollfd fd{fd_, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0) {
                continue;
            }
            std::uint8_t buffer[256];
            // Asks for no more than is still missing, so bytes of a later reply stay in the
            // terminal for the next Receive.
            const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n > 0) {
                bytes.insert(bytes.end(), buffer, buffer + n);
            }
        }
        return bytes;
    }

    // Reads exactly the reply size the caller expects, so a longer reply would leave bytes behind
    // for the next call.
    Bytes Exchange(const Bytes& request, std::size_t replySize) {
        Send(request);
        return Receive(replySize);
    }

private:
    int fd_ = -1;
};

// Waits until the file holds `text` (the board flushes every line as it goes).
std::string WaitForText(const std::filesystem::path& file, const std::string& text) {
    // Rereads the whole file every 10 ms. It returns the last content even when the deadline
    // passes without the text, so the caller's comparison shows what was written.
    const auto deadline = Clock::now() + kDeadline;
    std::string content;
    while (Clock::now() < deadline) {
        content = korvane::testing::TempFolder::Read(file);
        if (content.find(text) != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    return content;
}

// All bytes of each frame sum to 0x100: 01 + 01 + FE here, and the eight reply bytes likewise.
const Bytes kIdentify{0x01, 0x01, 0xFE};
const Bytes kIdentifyReply{0x06, 0x01, 0x01, 0x03, 0x1A, 0x0C, 0x01, 0xCE};

// --link makes a symbolic link to the terminal named on the first output line. --log records each
// received (RX) and sent (TX) frame in hex.
TEST(BoardExecutableTest, AnswersOnItsTerminalLogsAndEndsWithItsInput) {
    const korvane::testing::TempFolder folder;
    const auto link = folder / "ttyKORVANE";
    const auto log = folder / "frames.log";
    BoardProcess board({"--link", link.string(), "--log", log.string()}, folder / "stderr");
    const std::string path = board.FirstLine();
    ASSERT_TRUE(path.starts_with("/dev/pts/")) << path;
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), path);

    {
        // The port lives in its own block, so it is closed before the log is checked and the
        // board's input ends.
        Port port(link.string());
        EXPECT_EQ(port.Exchange(kIdentify, 8), kIdentifyReply);
        // A write in three pieces, as the PC sends it, is one frame.
        const Bytes write = WriteRequest(kData, 0, {0x01, 0x02});
        // Mode 65 shows in the log as 41, and this frame's bytes 02 02 41 BB also sum to 0x100.
        EXPECT_EQ(port.Exchange(Request(0x02, {65}), 4), Reply(0x02, {0}));
        // The write is split after its fifth byte and before its last, with 20 ms pauses. It must
        // still appear as one RX line with one reply.
        port.Send(Bytes(write.begin(), write.begin() + 5));
        std::this_thread::sleep_for(20ms);
        port.Send(Bytes(write.begin() + 5, write.end() - 1));
        std::this_thread::sleep_for(20ms);
        port.Send(Bytes(write.end() - 1, write.end()));
        EXPECT_EQ(port.Receive(4), Reply(0x04, {0}));
    }
    const std::string expected =
        "RX 01 01 FE\n"
        "TX 06 01 01 03 1A 0C 01 CE\n"
        "RX 02 02 41 BB\n"
        "TX 02 02 00 FC\n"
        "RX 06 04 01 00 00 01 02 F2\n"
        "TX 02 04 00 FA\n";
    // Comparing the whole log once the last reply appears shows that no other line was written.
    EXPECT_EQ(WaitForText(log, "TX 02 04 00 FA\n"), expected);

    // End of input stops the board with status 0, and the board removes the link it made.
    board.CloseStdin();
    EXPECT_EQ(board.Wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(BoardExecutableTest, SigtermEndsItAndTheStateOutlivesIt) {
    const korvane::testing::TempFolder folder;
    const auto link = folder / "ttyKORVANE";
    const auto state = folder / "chip.state";
    {
        BoardProcess board({"--link", link.string(), "--state", state.string()}, folder / "stderr");
        ASSERT_FALSE(board.FirstLine().empty());
        Port port(link.string());
        // Between Request(0x07) and Request(0x08) the write at address 0 is expected to reach the
        // firmware: the saved file must hold a firmware line starting 0000: 0000 next to mode 5's
        // code line.
        ASSERT_EQ(port.Exchange(Request(0x02, {5}), 4), Reply(0x02, {0}));
        ASSERT_EQ(port.Exchange(WriteRequest(kCode, 0x10, {0x34, 0x12}), 4), Reply(0x04, {0}));
        ASSERT_EQ(port.Exchange(Request(0x07), 4), Reply(0x07, {0}));
        ASSERT_EQ(port.Exchange(WriteRequest(kCode, 0, {0x00, 0x00}), 4), Reply(0x04, {0}));
        ASSERT_EQ(port.Exchange(Request(0x08), 4), Reply(0x08, {0}));
        // The seven-byte reply to command 0x09 is kept and compared after the restart, so the
        // second board must give the same answer from the loaded state.
        const Bytes checksum = port.Exchange(Request(0x09), 7);
        port.Close();
        // Saved after each change, not only at the end.
        EXPECT_NE(WaitForText(state, "mode 5 code\n0010: 1234").find("firmware\n0000: 0000"), std::string::npos);

        // SIGTERM, and SIGINT below, end the board with status 0 and remove the link, just as end
        // of input does.
        board.Signal(SIGTERM);
        EXPECT_EQ(board.Wait(), 0);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

        BoardProcess again({"--link", link.string(), "--state", state.string()}, folder / "stderr2");
        ASSERT_FALSE(again.FirstLine().empty());
        Port second(link.string());
        ASSERT_EQ(second.Exchange(Request(0x02, {5}), 4), Reply(0x02, {0}));
        EXPECT_EQ(second.Exchange(ReadRequest(kCode, 0x10, 1), 5), Reply(0x03, {0x34, 0x12}));
        EXPECT_EQ(second.Exchange(Request(0x09), 7), checksum);
        again.Signal(SIGINT);
        EXPECT_EQ(again.Wait(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// A state file already exists right after start-up. A write alone is not saved, but selecting mode
// 0 after mode 5 ends the run and saves it. A second run is then left open, and SIGTERM must save
// it on the way out.
TEST(BoardExecutableTest, TheStateIsSavedWhenARunEndsAndWhenItIsStopped) {
    const korvane::testing::TempFolder folder;
    const auto link = folder / "ttyKORVANE";
    const auto state = folder / "chip.state";
    BoardProcess board({"--link", link.string(), "--state", state.string()}, folder / "stderr");
    ASSERT_FALSE(board.FirstLine().empty());
    const std::string fresh = korvane::testing::TempFolder::Read(state);
    Port port(link.string());
    // Each reply leaves only once its frame has been handled, save included.
    ASSERT_EQ(port.Exchange(Request(0x02, {5}), 4), Reply(0x02, {0}));
    ASSERT_EQ(port.Exchange(WriteRequest(kCode, 0x10, {0x34, 0x12}), 4), Reply(0x04, {0}));
    EXPECT_EQ(korvane::testing::TempFolder::Read(state), fresh);  // not after every frame
    ASSERT_EQ(port.Exchange(Request(0x02, {0}), 4), Reply(0x02, {0}));
    EXPECT_NE(korvane::testing::TempFolder::Read(state).find("mode 5 code\n0010: 1234"), std::string::npos);

    // A run still going when the simulator is stopped is saved as it stops.
    ASSERT_EQ(port.Exchange(Request(0x02, {5}), 4), Reply(0x02, {0}));
    ASSERT_EQ(port.Exchange(WriteRequest(kCode, 0x20, {0x78, 0x56}), 4), Reply(0x04, {0}));
    EXPECT_EQ(korvane::testing::TempFolder::Read(state).find("5678"), std::string::npos);
    board.Signal(SIGTERM);
    EXPECT_EQ(board.Wait(), 0);
    const std::string saved = korvane::testing::TempFolder::Read(state);
    EXPECT_NE(saved.find("0010: 1234"), std::string::npos);
    EXPECT_NE(saved.find("0020: 5678"), std::string::npos);
}

// The mode 99 section stops the start with status 1 before any terminal line or link. Standard
// error names the file, and the file keeps its text rather than being overwritten by a fresh save.
TEST(BoardExecutableTest, RefusesACorruptStateFile) {
    const korvane::testing::TempFolder folder;
    const auto state = folder.Write("chip.state", "korvane-board state 1\nmode 99 code\nend\n");
    const auto link = folder / "ttyKORVANE";
    BoardProcess board({"--link", link.string(), "--state", state.string()}, folder / "stderr");
    EXPECT_EQ(board.FirstLine(), "");
    EXPECT_EQ(board.Wait(), 1);
    EXPECT_NE(korvane::testing::TempFolder::Read(folder / "stderr").find("chip.state"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_EQ(korvane::testing::TempFolder::Read(state), "korvane-board state 1\nmode 99 code\nend\n");
}

// Read without end or waited on for ever before; now refused before the terminal is made.
TEST(BoardExecutableTest, RefusesAStateThatIsNotARegularFile) {
    const korvane::testing::TempFolder folder;
    const auto fifo = folder / "chip.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each path is refused with status 1 and a message of the form "path is a", and the named pipe
    // is still there afterwards.
    for (const std::string& state : {std::string("/dev/zero"), fifo.string()}) {
        BoardProcess board({"--state", state}, folder / "stderr");
        EXPECT_EQ(board.FirstLine(), "") << state;
        EXPECT_EQ(board.Wait(), 1) << state;
        EXPECT_NE(korvane::testing::TempFolder::Read(folder / "stderr").find(state + " is a "), std::string::npos)
            << korvane::testing::TempFolder::Read(folder / "stderr");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// A link pointing at a terminal that no longer exists is replaced by one to the new terminal and
// removed at exit. A regular file at the link path is never replaced: the start fails with status
// 1 and the file keeps its text.
TEST(BoardExecutableTest, ReplacesAStaleSymlinkButNoOtherFile) {
    const korvane::testing::TempFolder folder;
    const auto link = folder / "ttyKORVANE";
    std::filesystem::create_symlink("/dev/pts/nowhere", link);
    {
        BoardProcess board({"--link", link.string()}, folder / "stderr");
        const std::string path = board.FirstLine();
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), path);
        board.CloseStdin();
        EXPECT_EQ(board.Wait(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

    const auto file = folder.Write("ttyFILE", "keep me");
    BoardProcess board({"--link", file.string()}, folder / "stderr");
    EXPECT_EQ(board.FirstLine(), "");
    EXPECT_EQ(board.Wait(), 1);
    EXPECT_EQ(korvane::testing::TempFolder::Read(file), "keep me");
    EXPECT_NE(korvane::testing::TempFolder::Read(folder / "stderr").find("not a symbolic link"), std::string::npos);
}

TEST(BoardExecutableTest, ClientsComeAndGo) {
    const korvane::testing::TempFolder folder;
    // Without --link, the terminal path is known only from the first output line.
    BoardProcess board({}, folder / "stderr");
    const std::string path = board.FirstLine();
    ASSERT_FALSE(path.empty());
    {
        Port first(path);
        // The program's port opens the line exclusively.
        ASSERT_EQ(::ioctl(first.fd(), TIOCEXCL), 0);
        EXPECT_EQ(first.Exchange(kIdentify, 8), kIdentifyReply);
    }
    // Once the client has gone, the next one may open the line and find it answering.
    bool released = false;
    const auto deadline = Clock::now() + kDeadline;
    // Each probe asks whether exclusive use is still set. Only a successful ioctl reporting zero
    // counts, and exclusive starts at 1 so an untouched value is not taken as released.
    while (!released && Clock::now() < deadline) {
        Port probe(path);
        int exclusive = 1;
        released = probe.fd() >= 0 && ::ioctl(probe.fd(), TIOCGEXCL, &exclusive) == 0 && exclusive == 0;
        if (!released) {
            std::this_thread::sleep_for(20ms);
        }
    }
    EXPECT_TRUE(released);
    Port second(path);
    EXPECT_EQ(second.Exchange(kIdentify, 8), kIdentifyReply);
    board.CloseStdin();
    EXPECT_EQ(board.Wait(), 0);
}

// Three faults are armed. frame=1 drops the reply to the first frame. late:200@cmd=0 still lets
// the echo reply arrive within the deadline. cmd=1#2 makes the second command-1 frame get error 6,
// so the first identify goes unanswered, the second is refused and the third is answered.
TEST(BoardExecutableTest, PacedRepliesAndInjectedFaults) {
    const korvane::testing::TempFolder folder;
    const auto log = folder / "frames.log";
    BoardProcess board({"--pace", "--log", log.string(), "--fault", "noreply@frame=1", "--fault", "late:200@cmd=0",
                        "--fault", "error:6@cmd=1#2"},
                       folder / "stderr");
    const std::string path = board.FirstLine();
    ASSERT_FALSE(path.empty());
    Port port(path);
    port.Send(kIdentify);
    // The lost reply: the board is still there for the next frame.
    WaitForText(log, "RX 01 01 FE\n");
    EXPECT_EQ(port.Exchange(Request(0x00, {0x21}), 4), Reply(0x00, {0x21}));
    EXPECT_EQ(port.Exchange(kIdentify, 4), ErrorReply(6));
    EXPECT_EQ(port.Exchange(kIdentify, 8), kIdentifyReply);
    // The first RX has no TX after it, and the error reply for 6 is logged as 02 EC 06 0C like any
    // other frame.
    EXPECT_EQ(WaitForText(log, "TX 06 01"),
              "RX 01 01 FE\n"
              "RX 02 00 21 DD\n"
              "TX 02 00 21 DD\n"
              "RX 01 01 FE\n"
              "TX 02 EC 06 0C\n"
              "RX 01 01 FE\n"
              "TX 06 01 01 03 1A 0C 01 CE\n");
    board.CloseStdin();
    EXPECT_EQ(board.Wait(), 0);
}

// Pacing only changes when bytes move: requests sent back to back, one of them a byte at a
// time, still get every reply in order with its content.
TEST(BoardExecutableTest, ThePacedLineKeepsOrderAndContentBothWays) {
    const korvane::testing::TempFolder folder;
    BoardProcess board({"--pace"}, folder / "stderr");
    const std::string path = board.FirstLine();
    ASSERT_FALSE(path.empty());
    Port port(path);
    Bytes data(32);
    // The values 0xF0 - 7i fall from 0xF0 to 0x17 at i = 31 without wrapping and are all
    // different, so a lost, shifted or swapped byte changes the read-back.
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(0xF0 - 7 * i);
    }
    // The mode select, the 32-byte write at 0x10, the echo and the read of the same 32 bytes go
    // out in one write. The last echo then goes one byte per write.
    Bytes burst = Request(0x02, {0x06});  // PIC16F84's mode
    for (const Bytes& frame : {WriteRequest(kData, 0x10, data), Request(0x00, {0x21}), ReadRequest(kData, 0x10, 32)}) {
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    port.Send(burst);
    for (const std::uint8_t byte : Request(0x00, {0x22})) {
        port.Send({byte});
    }

    Bytes expected = Reply(0x02, {0x00});
    for (const Bytes& reply : {Reply(0x04, {0x00}), Reply(0x00, {0x21})}) {
        expected.insert(expected.end(), reply.begin(), reply.end());
    }
    // The read reply is built by hand: 33 (one more than the 32 data bytes), the command 0x03, the
    // data, and SumComplement over all of them.
    Bytes read{33, 0x03};
    read.insert(read.end(), data.begin(), data.end());
    read.push_back(SumComplement(read));
    expected.insert(expected.end(), read.begin(), read.end());
    const Bytes echo = Reply(0x00, {0x22});
    expected.insert(expected.end(), echo.begin(), echo.end());
    // One Receive takes every reply, so they must arrive in request order with the byte-by-byte
    // echo last.
    EXPECT_EQ(port.Receive(expected.size()), expected);
    board.CloseStdin();
    EXPECT_EQ(board.Wait(), 0);
}

// With --frame-timeout 100, only three bytes of a frame are sent and nothing more.
TEST(BoardExecutableTest, AnUnfinishedFrameTimesOut) {
    const korvane::testing::TempFolder folder;
    const auto log = folder / "frames.log";
    BoardProcess board({"--frame-timeout", "100", "--log", log.string()}, folder / "stderr");
    const std::string path = board.FirstLine();
    ASSERT_FALSE(path.empty());
    Port port(path);
    // The incomplete frame gets ErrorReply(1) and is logged as RX-TIMEOUT with its bytes. The
    // identify that follows is answered, so the partial bytes were dropped rather than joined to
    // it.
    EXPECT_EQ(port.Exchange(Bytes{0x05, 0x04, 0x01}, 4), ErrorReply(1));
    EXPECT_EQ(port.Exchange(kIdentify, 8), kIdentifyReply);
    EXPECT_NE(WaitForText(log, "RX 01 01 FE").find("RX-TIMEOUT 05 04 01\nTX 02 EC 01 11\n"), std::string::npos);
    board.CloseStdin();
    EXPECT_EQ(board.Wait(), 0);
}

// With /dev/null as input the board meets end of input at once and exits with 0 without its output
// being read. --detach keeps it serving past that end until SIGTERM.
TEST(BoardExecutableTest, StdinAtDevNullEndsAtOnceUnlessDetached) {
    const korvane::testing::TempFolder folder;
    {
        BoardProcess board({}, folder / "stderr", true);
        EXPECT_EQ(board.Wait(), 0);
    }
    BoardProcess board({"--detach"}, folder / "stderr", true);
    const std::string path = board.FirstLine();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(board.StillRunning());
    Port port(path);
    EXPECT_EQ(port.Exchange(kIdentify, 8), kIdentifyReply);
    board.Signal(SIGTERM);
    EXPECT_EQ(board.Wait(), 0);
}

// An unknown fault kind exits with status 2 before any terminal line is printed.
TEST(BoardExecutableTest, ABadFaultIsAUsageError) {
    const korvane::testing::TempFolder folder;
    BoardProcess board({"--fault", "sometimes@cmd=1"}, folder / "stderr");
    EXPECT_EQ(board.FirstLine(), "");
    EXPECT_EQ(board.Wait(), 2);
    EXPECT_NE(korvane::testing::TempFolder::Read(folder / "stderr").find("bad fault"), std::string::npos);
}

// As the man page promises: every error starts with the program's name, a bad command line's too.
TEST(BoardExecutableTest, CommandLineErrorsCarryTheProgramsName) {
    // Standard error is truncated at each spawn, so each case reads only its own message. rfind
    // from position 0 tests that the message starts with the program's name.
    const korvane::testing::TempFolder folder;
    // The cases are an unknown option, a non-numeric timeout, an option missing its value, a stray
    // argument and a bad fault.
    const std::vector<std::vector<std::string>> cases = {
        {"--no-such-option"},
        {"--frame-timeout", "soon"},
        {"--state"},
        {"extra"},
        {"--fault", "sometimes@cmd=1"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        BoardProcess board(args, folder / "stderr");
        EXPECT_EQ(board.FirstLine(), "");
        EXPECT_EQ(board.Wait(), 2);
        const std::string error = korvane::testing::TempFolder::Read(folder / "stderr");
        EXPECT_EQ(error.rfind("korvane-board: ", 0), 0U) << error;
    }
}

// The start-up save into a folder that does not exist fails with status 1 and a message before the
// link is made. A state that cannot be written therefore stops the board before any client can
// connect.
TEST(BoardExecutableTest, AStateFileThatCannotBeSavedStopsTheStart) {
    const korvane::testing::TempFolder folder;
    const auto link = folder / "ttyKORVANE";
    BoardProcess board({"--link", link.string(), "--state", (folder / "missing" / "chip.state").string()},
                       folder / "stderr");
    EXPECT_EQ(board.FirstLine(), "");
    EXPECT_EQ(board.Wait(), 1);
    EXPECT_NE(korvane::testing::TempFolder::Read(folder / "stderr").find("cannot save the state"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

}  // namespace
}  // namespace korvane::board
