// Boards on the network: korvanectl and korvane's silent run against korvane-board served by a
// real ser2net on the loopback interface, over RFC 2217 and raw TCP. The simulator's state file
// is the witness of what reached the chip.

#include "tests/support/BoardSimulatorProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HexText.h"
#include "tests/support/ScriptedTelnetServer.h"
#include "tests/support/Ser2netProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::BoardSimulatorProcess;
using testing::DataRecord;
using testing::kEndRecord;
using testing::Ser2netProcess;
using testing::TempFolder;

// Result of one child run; exitCode stays -1 when the spawn fails or when Run has to kill a child
// that did not end in time, while out and err hold the contents of the child's output files.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// How ser2net serves the board, and how the port is named for it.
struct Accepter {
    // Test name shown for this parameter, both by PrintTo and by the suite's name generator at
    // instantiation.
    const char* name;
    const char* yaml;  // ser2net's protocol in front of the TCP accepter
    const char* scheme;
};

// Lets gtest print a parameter by its name in failure messages instead of dumping the struct's
// bytes.
void PrintTo(const Accepter& c, std::ostream* os) { *os << c.name; }
const Accepter kRfc2217{"Rfc2217", "telnet(rfc2217)", "rfc2217://"};
const Accepter kRawTcp{"RawTcp", "", "tcp://"};

// PIC16F84: Code words 3055 00FF 28FF (0xFF bytes on the wire), Data 12 FF, configuration 3FF1.
const std::string kPic16f84File = DataRecord(0x0000, {0x55, 0x30, 0xFF, 0x00, 0xFF, 0x28}) +
                                  DataRecord(0x4200, {0x12, 0x00, 0xFF, 0x00}) + DataRecord(0x400E, {0xF1, 0x3F}) +
                                  kEndRecord;
// First line expected in the state file's code section after the write: the three written words,
// then 3FFF, a word the file leaves unwritten.
const char* const kPic16f84Code = "0000: 3055 00FF 28FF 3FFF";
// Expected data section line: the low bytes 12 and FF of the two data words at 0x4200, then two
// bytes the file never wrote.
const char* const kPic16f84Data = "0000: 12 FF FF FF";

// 24LC16B: 2048 bytes in which every value occurs, 0xFF among them, often side by side.
std::string EepromBytes() {
    // Exactly the 2048 bytes that the 24LC16B tests write and compare against.
    std::string bytes(2048, '\0');
    // Every index divisible by 3 gets 0xFF, the rest (i*7+3) mod 256: i=0 gives FF, i=1 gives 0A,
    // i=2 gives 11, i=3 gives FF again. Because 7 is odd, the rest cycles through all 256 values,
    // and the skipped thirds never hide one value everywhere.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 3 == 0 ? 0xFF : (i * 7 + 3) & 0xFF);
    return bytes;
}

// The lines of one memory in the simulator's state file; empty while it holds erased values.
std::vector<std::string> StateSection(const fs::path& state, const std::string& header) {
    // Reads the whole state file once per call, so each call sees the chip as the simulator last
    // wrote it.
    std::istringstream text(TempFolder::Read(state));
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(text, line);) {
        // Lines are kept only between the first matching header and the next "end". A header that
        // never appears, or a section with no lines, yields an empty vector.
        if (line == header) inside = true;
        else if (inside && line == "end") break;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search restarts one character past each hit, so overlapping matches count: "aaa" holds
    // "aa" twice.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool StartsWith(const std::vector<std::string>& lines, const std::string& start) {
    // Prefix test on the first line only; an empty section never matches, so an unwritten memory
    // fails the check.
    return !lines.empty() && lines.front().rfind(start, 0) == 0;
}

class NetworkEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test of this fixture needs a real ser2net; ScriptedServerEndToEnd overrides this
        // to run without it.
        if (Ser2netProcess::Executable().empty()) GTEST_SKIP() << "ser2net is not installed";
    }

    // A simulator with its chip in a state file of its own, served by ser2net.
    struct ServedBoard {
        ServedBoard(const TempFolder& root, const std::string& name, std::vector<std::string> boardArguments = {})
            : folder(root / name), state(folder / "chip.state") {
            fs::create_directories(folder);
            // The state file option goes after any caller arguments such as --pace.
            boardArguments.insert(boardArguments.end(), {"--state", state.string()});
            board = std::make_unique<BoardSimulatorProcess>(KORVANE_BOARD, folder, boardArguments);
        }
        fs::path folder, state;
        std::unique_ptr<BoardSimulatorProcess> board;
    };

    std::string NameFor(const Accepter& accepter, const Ser2netProcess& server, std::size_t line = 0) const {
        return accepter.scheme + std::string("127.0.0.1:") + std::to_string(server.Port(line));
    }

    Outcome Run(std::vector<std::string> arguments, std::chrono::seconds limit = std::chrono::seconds(120)) const {
        // The child sees no display variables and reads its settings from the test's own config
        // folder, the one Silent writes into.
        const auto environment = testing::EnvironmentWith({{"DISPLAY", std::nullopt},
                                                           {"WAYLAND_DISPLAY", std::nullopt},
                                                           {"QT_QPA_PLATFORM", std::nullopt},
                                                           {"XDG_CONFIG_HOME", (folder_ / "config").string()}});
        Outcome outcome;
        // Both outputs go to the same two files on every run, and they are read back only after
        // the child has ended.
        const pid_t pid = testing::Spawn(std::move(arguments), environment, folder_ / "out.txt", folder_ / "err.txt");
        // A failed spawn returns at once with exitCode -1 and no output read.
        if (pid < 0) return outcome;
        const std::optional<int> exitCode = testing::WaitForExit(pid, limit);
        // On timeout the child is killed and reaped so no process outlives the test; the outputs
        // are still read for diagnosis.
        if (!exitCode) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ADD_FAILURE() << "no end within " << limit.count() << " s";
        }
        outcome.exitCode = exitCode.value_or(-1);
        outcome.out = TempFolder::Read(folder_ / "out.txt");
        outcome.err = TempFolder::Read(folder_ / "err.txt");
        return outcome;
    }

    Outcome Korvanectl(std::vector<std::string> arguments) const {
        // The korvanectl executable goes first as argv[0]; the caller gives only the subcommand
        // and its options.
        arguments.insert(arguments.begin(), KORVANECTL);
        return Run(std::move(arguments));
    }

    // korvane's silent run on COM3, which the settings map to the port name.
    Outcome Silent(const std::string& portName, const std::string& cmd, const std::string& chip,
                   const fs::path& file) const {
        // Each call rewrites the settings file, mapping COM3 to the network port name; "port=3"
        // then selects that COM3 entry.
        fs::create_directories(folder_ / "config" / "Tovak");
        folder_.Write("config/Tovak/Korvane.conf", "[Ports]\nCOM3=" + portName + "\n");
        // The chip and file values are wrapped in double quotes, so a chip name or path with
        // spaces stays one value.
        return Run({KORVANE_EXE, "SILENT", "cmd=" + cmd, "port=3", "chip=\"" + chip + "\"",
                    "file=\"" + file.string() + "\""});
    }

    TempFolder folder_;
};

// Runs each TEST_P once per Accepter given in INSTANTIATE_TEST_SUITE_P.
class NetworkAccepterTest : public NetworkEndToEnd, public ::testing::WithParamInterface<Accepter> {};

TEST_P(NetworkAccepterTest, KorvanectlWritesVerifiesReadsAndErasesThroughTheServer) {
    ServedBoard served(folder_, "board");
    // One ser2net line serves the simulator's device with the parameter's protocol.
    Ser2netProcess server(folder_.Path(), {{served.board->DevicePath(), GetParam().yaml}});
    const std::string port = NameFor(GetParam(), server);
    const fs::path pic = folder_.Write("pic.hex", kPic16f84File);

    const Outcome write = Korvanectl({"write", "--port", port, "--chip", "PIC16F84", pic.string(), "--json"});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    // The JSON report echoes back the port name exactly as it was given.
    EXPECT_EQ(Json::parse(write.out)["port"], port);
    EXPECT_TRUE(StartsWith(StateSection(served.state, "mode 6 code"), kPic16f84Code));
    EXPECT_TRUE(StartsWith(StateSection(served.state, "mode 6 data"), kPic16f84Data));
    // Over raw TCP the server's line stays as it is, and the log says so once.
    EXPECT_EQ(Count(write.err, "DTR and RTS cannot be set over raw TCP"), GetParam().yaml == kRawTcp.yaml ? 1U : 0U)
        << write.err;

    EXPECT_EQ(Korvanectl({"verify", "--port", port, "--chip", "PIC16F84", pic.string()}).exitCode, 0);
    const std::string back = (folder_ / "back.hex").string();
    const Outcome read = Korvanectl({"read", "--port", port, "--chip", "PIC16F84", back});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // Verifying against the device path directly, bypassing ser2net, shows that the file read back
    // through the server matches the chip.
    EXPECT_EQ(Korvanectl({"verify", "--port", served.board->DevicePath(), "--chip", "PIC16F84", back}).exitCode, 0);
    const Outcome erase = Korvanectl({"erase", "--port", port, "--chip", "PIC16F84"});
    EXPECT_EQ(erase.exitCode, 0) << erase.err;
    EXPECT_TRUE(StateSection(served.state, "mode 6 code").empty());
    EXPECT_TRUE(StateSection(served.state, "mode 6 data").empty());

    // A serial EEPROM: every byte value there and back.
    const fs::path eeprom = folder_.Write("eeprom.bin", EepromBytes());
    const Outcome eepromWrite = Korvanectl({"write", "--port", port, "--chip", "24LC16B", eeprom.string()});
    ASSERT_EQ(eepromWrite.exitCode, 0) << eepromWrite.err;
    const Outcome eepromRead =
        Korvanectl({"read", "--port", port, "--chip", "24LC16B", (folder_ / "eeprom-back.bin").string()});
    ASSERT_EQ(eepromRead.exitCode, 0) << eepromRead.err;
    // Byte-for-byte comparison covers all 2048 values, including the runs of 0xFF.
    EXPECT_TRUE(TempFolder::Read(folder_ / "eeprom-back.bin") == EepromBytes());
    EXPECT_EQ(Korvanectl({"verify", "--port", served.board->DevicePath(), "--chip", "24LC16B", eeprom.string()}).exitCode,
              0);
}

TEST_P(NetworkAccepterTest, SilentRunWritesVerifiesAndErasesThroughAMappedPort) {
    ServedBoard served(folder_, "board");
    Ser2netProcess server(folder_.Path(), {{served.board->DevicePath(), GetParam().yaml}});
    const std::string port = NameFor(GetParam(), server);
    const fs::path pic = folder_.Write("pic.hex", kPic16f84File);

    const Outcome write = Silent(port, "write", "PIC16F84", pic);
    EXPECT_EQ(write.exitCode, 0) << write.err;
    // A successful silent write must leave stderr empty.
    EXPECT_TRUE(write.err.empty()) << write.err;
    EXPECT_TRUE(StartsWith(StateSection(served.state, "mode 6 code"), kPic16f84Code));
    EXPECT_EQ(Silent(port, "verify", "PIC16F84", pic).exitCode, 0);
    EXPECT_EQ(Silent(port, "erase", "PIC16F84", pic).exitCode, 0);
    EXPECT_TRUE(StateSection(served.state, "mode 6 code").empty());

    const std::string bytes = EepromBytes();
    std::string hex;
    // Wraps the 2048 bytes in 128 Intel HEX records of 16 bytes at addresses 0, 16, …, 2032; the
    // last slice ends exactly at 2048.
    for (std::size_t at = 0; at < bytes.size(); at += 16)
        hex += DataRecord(static_cast<unsigned>(at), std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 16)));
    const fs::path eeprom = folder_.Write("eeprom.hex", hex + kEndRecord);
    const Outcome eepromWrite = Silent(port, "write", "24LC16B", eeprom);
    EXPECT_EQ(eepromWrite.exitCode, 0) << eepromWrite.err;
    EXPECT_EQ(Silent(port, "verify", "24LC16B", eeprom).exitCode, 0);
    const Outcome local =
        Korvanectl({"read", "--port", served.board->DevicePath(), "--chip", "24LC16B", (folder_ / "back.bin").string()});
    ASSERT_EQ(local.exitCode, 0) << local.err;
    EXPECT_TRUE(TempFolder::Read(folder_ / "back.bin") == bytes);
}

// Test names end in the Accepter name, such as …/Rfc2217.
INSTANTIATE_TEST_SUITE_P(Accepters, NetworkAccepterTest, ::testing::Values(kRfc2217, kRawTcp),
                         [](const ::testing::TestParamInfo<Accepter>& accepter) { return accepter.param.name; });

TEST_F(NetworkEndToEnd, GangWriteOverTwoNetworkPortsAndALocalOne) {
    // Three boards, but only first and second are put behind ser2net; local is reached through its
    // device path.
    ServedBoard first(folder_, "first"), second(folder_, "second"), local(folder_, "local");
    Ser2netProcess server(folder_.Path(), {{first.board->DevicePath(), kRfc2217.yaml}, {second.board->DevicePath(), kRfc2217.yaml}});
    const fs::path pic = folder_.Write("pic.hex", kPic16f84File);

    // A single write names three ports, two on the network and one local.
    const Outcome gang = Korvanectl({"write", "--port", NameFor(kRfc2217, server, 0), "--port",
                                     NameFor(kRfc2217, server, 1), "--port", local.board->DevicePath(), "--chip",
                                     "PIC16F84", pic.string()});
    EXPECT_EQ(gang.exitCode, 0) << gang.err;
    // Each board must hold the code; on failure, the board's folder name appears in the message.
    for (const ServedBoard* board : {&first, &second, &local})
        EXPECT_TRUE(StartsWith(StateSection(board->state, "mode 6 code"), kPic16f84Code)) << board->folder;

    // One server port named twice, even by two protocols, is refused before anything runs.
    const std::string raw = "tcp://127.0.0.1:" + std::to_string(server.Port(0));
    const Outcome twice =
        Korvanectl({"write", "--port", NameFor(kRfc2217, server, 0), "--port", raw, "--chip", "PIC16F84", pic.string()});
    // Exit 1 with the "name the same port" message means the duplicate was caught from the names
    // alone.
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_NE(twice.err.find("name the same port"), std::string::npos) << twice.err;
}

// A server that takes connections and never says a word: the kernel completes them.
class MuteServer {
public:
    MuteServer() {
        // The address stays zeroed apart from family and host, so port 0 is bound and the kernel
        // picks a free one.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<::sockaddr*>(&address), size);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<::sockaddr*>(&address), &size);
        // Nothing ever calls accept, so clients complete the handshake into the backlog and then
        // wait for bytes that never come.
        port_ = ntohs(address.sin_port);
    }
    // Closing the socket ends the listener when the server object is destroyed.
    ~MuteServer() { ::close(fd_); }
    std::uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

TEST_F(NetworkEndToEnd, AnUnreachableServerIsAPortFailureThatSaysWhy) {
    MuteServer mute;
    // A port taken as unused, so a connection to it is refused.
    const std::string nothing = "rfc2217://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    const struct {
        std::string port;
        int exitCode;
        const char* says;
    } cases[] = {
        {nothing, 4, "connection refused by 127.0.0.1 port"},
        {"rfc2217://no-such-host.invalid:7000", 4, "host not found: no-such-host.invalid"},
        {"rfc2217://127.0.0.1:" + std::to_string(mute.Port()), 4, "did not answer within 3 s as an RFC 2217 server does"},
        {"tcp://127.0.0.1:" + std::to_string(mute.Port()), 5, "No connection"},
        {"rfc2217://127.0.0.1", 1, "no port number"},
    };
    // Each case checks both the exit code and the text on stderr; exit code 4 cases also check the
    // JSON portError field.
    for (const auto& c : cases) {
        const Outcome ping = Korvanectl({"ping", "--port", c.port, "--json"});
        EXPECT_EQ(ping.exitCode, c.exitCode) << c.port << ": " << ping.err;
        EXPECT_NE(ping.err.find(c.says), std::string::npos) << c.port << ": " << ping.err;
        if (c.exitCode == 4) {
            EXPECT_NE(Json::parse(ping.out)["portError"].get<std::string>().find(c.says), std::string::npos);
        }
    }
    // The silent run says it on its one error line.
    const Outcome silent = Silent(nothing, "verify", "PIC16F84", folder_.Write("pic.hex", kPic16f84File));
    // The silent run reports the refusal with exit code 16.
    EXPECT_EQ(silent.exitCode, 16);
    EXPECT_NE(silent.err.find("connection refused"), std::string::npos) << silent.err;
    // The first newline is the last character, so the error is a single line.
    EXPECT_EQ(silent.err.find('\n'), silent.err.size() - 1) << silent.err;
}

TEST_F(NetworkEndToEnd, ServerStoppedMidWriteIsABoardFailureNamingTheClosedConnection) {
    // --pace slows the simulated board, so the write is still running when the server is stopped.
    ServedBoard served(folder_, "board", {"--pace"});  // a full PIC16F877 write takes seconds
    // Held through a pointer so the server can be stopped while the write is under way.
    auto server = std::make_unique<Ser2netProcess>(
        folder_.Path(), std::vector<Ser2netProcess::Line>{{served.board->DevicePath(), kRfc2217.yaml}});
    const std::string port = NameFor(kRfc2217, *server);
    const fs::path blank = folder_ / "blank.hex";
    {
        // The inner block closes the stream, flushing the file before korvanectl reads it: 1024
        // zero-filled records covering addresses 0 to 0x3FFF.
        std::ofstream file(blank);
        for (unsigned address = 0; address < 0x4000; address += 16)
            file << DataRecord(address, std::vector<std::uint8_t>(16, 0x00));
        file << kEndRecord;
    }

    // Spawned directly instead of through Run, which would block until the child ends; the test
    // must act while the write runs.
    std::vector<std::string> arguments = {KORVANECTL, "write", "--port", port, "--chip", "PIC16F877", "--memory", "code", blank.string(), "--json"};
    const auto environment = testing::EnvironmentWith({{"XDG_CONFIG_HOME", (folder_ / "config").string()}});
    const pid_t pid = testing::Spawn(arguments, environment, folder_ / "out.txt", folder_ / "err.txt");
    ASSERT_GT(pid, 0);
    // Stopped once the board has taken some of the write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Counts received frames whose two characters at offset 3 read "04", the frames this test
    // treats as writes.
    auto writes = [&] {
        std::size_t count = 0;
        for (const std::string& frame : served.board->ReceivedFrames()) count += frame.substr(3, 2) == "04";
        return count;
    };
    while (writes() < 5 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(writes(), 5U);
    // Stops ser2net in the middle of the write, cutting the connection.
    server->Stop();

    const std::optional<int> exitCode = testing::WaitForExit(pid, std::chrono::seconds(60));
    if (!exitCode) ::kill(pid, SIGKILL);
    ASSERT_TRUE(exitCode.has_value()) << "korvanectl hung after the server went away";
    // Exit 5 is what this test expects for a failed write. Stderr names the port and the closed
    // connection, and stdout still holds a JSON report with portError.
    EXPECT_EQ(*exitCode, 5);
    const std::string err = TempFolder::Read(folder_ / "err.txt");
    EXPECT_NE(err.find("Write failed"), std::string::npos) << err;
    EXPECT_NE(err.find(port + ": the server closed the connection"), std::string::npos) << err;
    const Json result = Json::parse(TempFolder::Read(folder_ / "out.txt"));
    EXPECT_NE(result["portError"].get<std::string>().find("the server closed the connection"), std::string::npos);
}

// Against a server of the test's own, which needs no ser2net.
class ScriptedServerEndToEnd : public NetworkEndToEnd {
protected:
    // Empty override removes the ser2net check from the base fixture's SetUp.
    void SetUp() override {}
};

// A server that answers the set-up and then sends Telnet sub-negotiation without end holds back
// every answer of the board: the tool says what the server did, not that the board is off.
TEST_F(ScriptedServerEndToEnd, EndlessProtocolDataIsNamedAsTheServers) {
    testing::ScriptedServer server([](testing::ScriptedServer& s) {
        testing::AgreeAndSetLine(s);
        // Takes 22 bytes: 21 for DTR, RTS and the purge, plus the first byte of the first request.
        s.Take(21 + 1);  // DTR, RTS and the purge; the first request has begun
        // Opens a COM-PORT sub-negotiation (IAC SB) and floods zero bytes after it, never closing
        // it, so the board's answers stay buried in it.
        s.Send({telnet::kIac, telnet::kSb, telnet::kComPort});
        s.Flood(0x00);
    });
    const std::string port = server.Name("rfc2217://");
    const Outcome ping = Korvanectl({"ping", "--port", port, "--json"});
    // Exit 5 is expected even though the board never answered.
    EXPECT_EQ(ping.exitCode, 5) << ping.err;
    const std::string why = port + ": the server sent endless protocol data";
    EXPECT_NE(ping.err.find(why), std::string::npos) << ping.err;
    // Rules out the "no board answered" message, which would blame the board instead of the
    // server.
    EXPECT_EQ(ping.err.find("no board answered"), std::string::npos) << ping.err;
    // rfind(why, 0) == 0 checks that portError starts with the server message.
    EXPECT_EQ(Json::parse(ping.out)["portError"].get<std::string>().rfind(why, 0), 0U) << ping.out;
}

}  // namespace
}  // namespace korvane
