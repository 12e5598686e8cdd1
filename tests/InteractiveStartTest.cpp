// The real korvane as a desktop program on the offscreen platform: one window per user, a later
// start hands its file to the running one and ends with 0.

#include "tests/support/ChildProcess.h"
#include "tests/support/Fifo.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempFolder;

// A socket's path must stay short (108 bytes), so the instance's socket gets a folder of its own.
class SocketFolder {
public:
    SocketFolder() {
        char pattern[] = "/tmp/kvXXXXXX";
        if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~SocketFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    SocketFolder(const SocketFolder&) = delete;
    SocketFolder& operator=(const SocketFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

class InteractiveStart : public ::testing::Test {
protected:
    ~InteractiveStart() override {
        for (pid_t pid : running_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    std::vector<std::string> Environment() const {
        // TMPDIR keeps the single-instance socket in the test's folder, where the test can see it.
        return testing::EnvironmentWith({{"QT_QPA_PLATFORM", "offscreen"},
                                         {"DISPLAY", std::nullopt},
                                         {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                                         {"XDG_STATE_HOME", (folder_ / "state").string()},
                                         {"TMPDIR", sockets_.Path().string()}});
    }
    pid_t Start(std::vector<std::string> args, const std::string& name) {
        args.insert(args.begin(), KORVANE_EXE);
        const pid_t pid = testing::Spawn(args, Environment(), folder_ / (name + ".out"), folder_ / (name + ".err"));
        running_.push_back(pid);
        return pid;
    }
    bool WaitForListeningInstance() const {
        for (int look = 0; look < 500; ++look) {
            for (const auto& entry : fs::directory_iterator(sockets_.Path()))
                if (entry.path().filename().string().starts_with("KorvaneMainFrame-")) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    std::string Settings() const {
        const fs::path file = folder_ / "config" / "Tovak" / "Korvane.conf";
        return fs::exists(file) ? TempFolder::Read(file) : std::string();
    }

    TempFolder folder_;
    SocketFolder sockets_;
    std::vector<pid_t> running_;
};

TEST_F(InteractiveStart, ASecondStartHandsItsFileToTheFirstAndEndsWithZero) {
    const pid_t first = Start({}, "first");
    ASSERT_TRUE(WaitForListeningInstance()) << TempFolder::Read(folder_ / "first.err");

    const fs::path image = folder_.Write("image.hex", ":0400000055308C00EB\r\n:00000001FF\r\n");
    const pid_t second = Start({image.string()}, "second");
    EXPECT_EQ(testing::WaitForExit(second, 20s), 0) << TempFolder::Read(folder_ / "second.err");
    EXPECT_FALSE(testing::WaitForExit(first, 0ms).has_value()) << "the first window is still open";

    // The first opened the file: it is at the top of its recent files, saved at once.
    for (int look = 0; look < 250 && Settings().find("File1=" + image.string()) == std::string::npos; ++look)
        std::this_thread::sleep_for(20ms);
    EXPECT_NE(Settings().find("File1=" + image.string()), std::string::npos) << Settings();
}

TEST_F(InteractiveStart, AFileThatCannotBeOpenedIsSaidSoWithoutAWindow) {
    const fs::path missing = folder_ / "no folder" / "image.hex";
    const pid_t start = Start({missing.string()}, "missing");
    EXPECT_EQ(testing::WaitForExit(start, 20s), 3);
    EXPECT_EQ(TempFolder::Read(folder_ / "missing.err"),
              "korvane: cannot open " + missing.string() + ": No such file or directory\n");
}

// A FIFO where the settings file should be: the window starts with the defaults instead of
// waiting for a writer, and leaves the FIFO as it is when it closes.
TEST_F(InteractiveStart, ASettingsFileThatCannotBeReadIsNeitherWaitedForNorReplaced) {
    fs::create_directories(folder_ / "config" / "Tovak");
    const testing::Fifo fifo(folder_ / "config" / "Tovak" / "Korvane.conf");
    ASSERT_TRUE(fifo.Made());
    const pid_t window = Start({}, "window");
    ASSERT_TRUE(WaitForListeningInstance()) << TempFolder::Read(folder_ / "window.err");
    ::kill(window, SIGTERM);
    EXPECT_EQ(testing::WaitForExit(window, 20s), 0) << TempFolder::Read(folder_ / "window.err");
    EXPECT_TRUE(fs::is_fifo(fifo.Path()));
}

}  // namespace
}  // namespace korvane
