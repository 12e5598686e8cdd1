// The real korvane killed or asked to end: an edit typed into the window survives a SIGKILL in
// its recovery copy and comes back at the next start; SIGTERM, SIGHUP and SIGINT close the
// window as its close box does, with the settings saved and exit code 0; an edit that cannot be
// kept makes the end fail, with a line on stderr. The keys are typed
// through Qt's VNC platform, which needs no display, on a loopback port.

#include "app/RecoveryCopies.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Chips.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempFolder;

constexpr std::uint32_t kControl = 0xFFE3;  // X keysyms
constexpr std::uint32_t kReturn = 0xFF0D;

// Just enough of a VNC viewer to press keys: the RFB 3.3 handshake without a password, then key
// events.
class VncKeyboard {
public:
    ~VncKeyboard() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Tries until the program's server answers, or the time is up.
    bool Connect(std::uint16_t port, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (TryConnect(port)) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    void Press(std::uint32_t key, bool down) {
        const std::array<std::uint8_t, 8> event{4,
                                                static_cast<std::uint8_t>(down),
                                                0,
                                                0,
                                                static_cast<std::uint8_t>(key >> 24),
                                                static_cast<std::uint8_t>(key >> 16),
                                                static_cast<std::uint8_t>(key >> 8),
                                                static_cast<std::uint8_t>(key)};
        ASSERT_EQ(::send(fd_, event.data(), event.size(), MSG_NOSIGNAL), 8);
    }
    void Tap(std::uint32_t key) {
        Press(key, true);
        Press(key, false);
    }
    void Chord(std::uint32_t modifier, std::uint32_t key) {
        Press(modifier, true);
        Tap(key);
        Press(modifier, false);
    }

private:
    bool Receive(void* data, std::size_t size) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        while (size > 0) {
            const ssize_t got = ::recv(fd_, bytes, size, 0);
            if (got <= 0) return false;
            bytes += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }
    bool TryConnect(std::uint16_t port) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<::sockaddr*>(&address), sizeof address) != 0) return false;
        std::array<char, 12> version{};
        if (!Receive(version.data(), version.size())) return false;
        if (::send(fd_, "RFB 003.003\n", 12, MSG_NOSIGNAL) != 12) return false;
        std::array<std::uint8_t, 4> security{};
        if (!Receive(security.data(), security.size()) || security[3] != 1) return false;
        const std::uint8_t shared = 1;
        if (::send(fd_, &shared, 1, MSG_NOSIGNAL) != 1) return false;
        std::array<std::uint8_t, 24> init{};  // size, pixel format, name length
        if (!Receive(init.data(), init.size())) return false;
        std::string name((init[20] << 24) | (init[21] << 16) | (init[22] << 8) | init[23], '\0');
        return Receive(name.data(), name.size());
    }

    int fd_ = -1;
};

class Recovery : public ::testing::Test {
protected:
    Recovery() {
        char pattern[] = "/tmp/kvXXXXXX";  // the instance's socket path must stay short
        if (::mkdtemp(pattern) != nullptr) sockets_ = pattern;
        fs::create_directories(folder_ / "config" / "Tovak");
        folder_.Write("config/Tovak/Korvane.conf", "[Settings]\nChipName=PIC16F84\nManufact=[All]\nBPR=7\n");
    }
    ~Recovery() override {
        for (pid_t pid : running_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(sockets_, ignored);
    }

    // Offscreen, or on the VNC platform at the port.
    pid_t Start(const std::string& name, std::uint16_t vncPort = 0) {
        const std::string platform =
            vncPort ? "vnc:size=1024x768:port=" + std::to_string(vncPort) : std::string("offscreen");
        const auto environment = testing::EnvironmentWith({{"QT_QPA_PLATFORM", platform},
                                                           {"DISPLAY", std::nullopt},
                                                           {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                                                           {"XDG_STATE_HOME", (folder_ / "state").string()},
                                                           {"TMPDIR", sockets_.string()}});
        const pid_t pid = testing::Spawn({KORVANE_EXE}, environment, folder_ / (name + ".out"),
                                         folder_ / (name + ".err"));
        running_.push_back(pid);
        return pid;
    }
    bool WaitFor(const std::function<bool()>& condition) const {
        for (int look = 0; look < 1000; ++look) {
            if (condition()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    bool Listening() const {
        for (const auto& entry : fs::directory_iterator(sockets_))
            if (entry.path().filename().string().starts_with("KorvaneMainFrame-")) return true;
        return false;
    }
    fs::path Copies() const { return folder_ / "state" / "Tovak" / "Korvane"; }
    // The one note in the folder, or nothing.
    std::string Note() const {
        std::error_code error;
        for (fs::directory_iterator entry(Copies(), error), end; !error && entry != end; entry.increment(error))
            if (entry->path().extension() == ".info") return TempFolder::Read(entry->path());
        return {};
    }
    std::string CopyText() const {
        const std::string note = Note();
        const std::size_t at = note.find("\ncopy=");
        if (at == std::string::npos) return {};
        const std::size_t end = note.find('\n', at + 6);
        return TempFolder::Read(Copies() / note.substr(at + 6, end - at - 6));
    }
    std::string Settings() const { return TempFolder::Read(folder_ / "config" / "Tovak" / "Korvane.conf"); }
    void Kill(pid_t pid, int signal) {
        ::kill(pid, signal);
        std::erase(running_, pid);
    }

    TempFolder folder_;
    fs::path sockets_;
    std::vector<pid_t> running_;
};

TEST_F(Recovery, AnEditSurvivesAKillAndIsRecoveredAtTheNextStart) {
    const std::uint16_t firstPort = testing::UnusedLoopbackPort();
    const pid_t first = Start("first", firstPort);
    VncKeyboard keys;
    ASSERT_TRUE(keys.Connect(firstPort, 30s)) << TempFolder::Read(folder_ / "first.err");
    ASSERT_TRUE(WaitFor([&] { return Listening(); }));
    keys.Chord(kControl, 'n');  // File > New, then two hex digits into the first Code word
    keys.Tap('1');
    keys.Tap('2');
    ASSERT_TRUE(WaitFor([&] { return !CopyText().empty(); })) << "no recovery copy was written";
    const std::string edited = CopyText();
    EXPECT_EQ(edited.substr(0, 17), ":10000000FF12FF3F") << "the typed 12 leads the first Code word";
    EXPECT_NE(Note().find("device=PIC16F84\n"), std::string::npos) << Note();
    EXPECT_NE(Note().find("title=Hex File1\n"), std::string::npos) << Note();
    Kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);

    // The next start asks; Return takes the default answer, Recover. The copy is written
    // again from the recovered image once it is open.
    const std::string before = Note();
    const std::uint16_t secondPort = testing::UnusedLoopbackPort();
    const pid_t second = Start("second", secondPort);
    VncKeyboard again;
    ASSERT_TRUE(again.Connect(secondPort, 30s)) << TempFolder::Read(folder_ / "second.err");
    ASSERT_TRUE(WaitFor([&] {
        if (Note() != before && !Note().empty()) return true;
        again.Tap(kReturn);
        std::this_thread::sleep_for(200ms);
        return false;
    })) << "the copy was not recovered";
    EXPECT_EQ(CopyText(), edited) << "the recovered image is the edited one";
    EXPECT_NE(Note().find("device=PIC16F84\n"), std::string::npos) << Note();

    // Still unsaved: SIGTERM asks nothing, keeps the copy and ends well.
    Kill(second, SIGTERM);
    EXPECT_EQ(testing::WaitForExit(second, 30s), 0) << TempFolder::Read(folder_ / "second.err");
    EXPECT_EQ(CopyText(), edited);
}

TEST_F(Recovery, ASignalToEndClosesTheWindowAndSavesTheSettings) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        fs::remove(folder_ / "config" / "Tovak" / "Korvane.conf");
        const pid_t pid = Start("window");
        ASSERT_TRUE(WaitFor([&] { return Listening(); })) << TempFolder::Read(folder_ / "window.err");
        Kill(pid, signal);
        EXPECT_EQ(testing::WaitForExit(pid, 30s), 0) << TempFolder::Read(folder_ / "window.err");
        // What the close box writes: the eight values and the window's layout.
        const std::string settings = Settings();
        EXPECT_NE(settings.find("CommPort=COM1"), std::string::npos) << settings;
        EXPECT_NE(settings.find("Placement="), std::string::npos) << settings;
        EXPECT_TRUE(Note().empty()) << "nothing was unsaved, so no copy is left";
        fs::remove_all(sockets_);
        fs::create_directories(sockets_);
    }
}

// The question at start-up is not an answer: ended while it waits, the copy stays for the next.
TEST_F(Recovery, EndedWhileTheQuestionWaitsTheCopyStays) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    doc.Code().bytes[0] = 0x12;
    const CRecoveryFolder copies(Copies());
    RecoveryInfo info;
    info.title = "Hex File1";
    ASSERT_TRUE(copies.Write(copies.KeyFor({}), doc, info, std::time(nullptr)).IsOk());
    const std::string note = Note();

    const pid_t pid = Start("window");
    ASSERT_TRUE(WaitFor([&] { return Listening(); })) << TempFolder::Read(folder_ / "window.err");
    Kill(pid, SIGTERM);
    EXPECT_EQ(testing::WaitForExit(pid, 30s), 0) << TempFolder::Read(folder_ / "window.err");
    EXPECT_EQ(Note(), note);
    EXPECT_EQ(copies.Offers().size(), 1U);
    EXPECT_NE(Settings().find("Placement="), std::string::npos) << Settings();
}

// The state folder is blocked by a file: the edit cannot be kept, and a script that ends the
// window learns it from the exit code and standard error.
TEST_F(Recovery, AQuietEndThatCannotKeepTheEditFailsAndSaysWhy) {
    fs::create_directories(folder_ / "state" / "Tovak");
    folder_.Write("state/Tovak/Korvane", "a file where the folder belongs");
    const fs::path log = folder_ / "messages.log";
    folder_.Write("config/Tovak/Korvane.conf", "[Settings]\nChipName=PIC16F84\nManufact=[All]\n[Tools]\nMessageLogFile=" +
                                                   log.string() + "\n");
    const std::uint16_t port = testing::UnusedLoopbackPort();
    const pid_t pid = Start("window", port);
    VncKeyboard keys;
    ASSERT_TRUE(keys.Connect(port, 30s)) << TempFolder::Read(folder_ / "window.err");
    ASSERT_TRUE(WaitFor([&] { return Listening(); }));
    keys.Chord(kControl, 'n');
    keys.Tap('1');
    keys.Tap('2');
    // The keeper's first try says it in the log.
    ASSERT_TRUE(WaitFor([&] { return TempFolder::Read(log).find("cannot be kept") != std::string::npos; }))
        << TempFolder::Read(log);
    Kill(pid, SIGTERM);
    EXPECT_EQ(testing::WaitForExit(pid, 30s), 73);
    const std::string said = TempFolder::Read(folder_ / "window.err");
    const std::string copies = (folder_ / "state" / "Tovak" / "Korvane").string();
    EXPECT_NE(said.find("korvane: The unsaved changes to Hex File1 cannot be kept in " + copies + ": The folder " +
                        copies + " cannot be made: "),
              std::string::npos)
        << said;
}

}  // namespace
}  // namespace korvane
