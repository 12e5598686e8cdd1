// Runs the built korvane executable and checks the exit codes a shell user sees.

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

#include "KorvaneVersion.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct RunResult {
    int exitCode = -1;
    std::string outputText;
    std::string errorText;
};

// The program's environment with its settings and recovery copies kept in the test's folder,
// away from the user's, and no display: an interactive start must say it cannot show its window.
std::vector<std::string> ChildEnvironment(const korvane::testing::TempFolder& config) {
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variable = *v;
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "XDG_CONFIG_HOME" && name != "XDG_STATE_HOME" && name != "DISPLAY" && name != "WAYLAND_DISPLAY" &&
            name != "QT_QPA_PLATFORM")
            variables.push_back(variable);
    }
    variables.push_back("XDG_CONFIG_HOME=" + config.Path().string());
    variables.push_back("XDG_STATE_HOME=" + (config / "state").string());
    return variables;
}

RunResult RunKorvane(const std::vector<std::string>& args, const korvane::testing::TempFolder& config) {
    std::vector<std::string> storage;
    storage.emplace_back(KORVANE_EXE);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = ChildEnvironment(config);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    RunResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string outputFile = (config / "stdout.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawnError != 0) {
        close(pipeFds[0]);
        ADD_FAILURE() << "cannot start " << KORVANE_EXE;
        return result;
    }
    char chunk[256];
    for (;;) {
        const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        result.errorText.append(chunk, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int waitStatus = 0;
    if (waitpid(pid, &waitStatus, 0) == pid && WIFEXITED(waitStatus)) {
        result.exitCode = WEXITSTATUS(waitStatus);
    }
    result.outputText = korvane::testing::TempFolder::Read(outputFile);
    return result;
}

struct ExitCase {
    std::vector<std::string> args;
    int exitCode;
};

// 69 (EX_UNAVAILABLE): an interactive start without a display to show the window on; a file
// named alone is opened in the window, so it is an interactive start too.
const std::vector<ExitCase> kExitCases = {
    {{}, 69},
    {{"REFLASH"}, 69},
    {{"fwdigest"}, 69},
    {{KORVANE_EXE}, 69},
    {{"SILENT", "cmd=write", "port=1", "chip=PIC16F628A", "file=my fw.hex"}, 13},  // no such file
    {{"SILENT", "cmd=READ", "port=1", "chip=PIC16F628A", "file=a.hex"}, 1},
    {{"SILENT", "cmd=W", "port=33", "chip=PIC16F628A", "file=a.hex"}, 2},
    {{"SILENT", "cmd=W", "port=1x", "chip=PIC16F628A", "file=a.hex"}, 2},
    {{"SILENT", "cmd=W", "port=1", "chip=PIC16F628A"}, 3},
    {{"SILENT"}, 3},
    {{"silent", "cmd=E"}, 3},
    {{"HELP"}, 3},
    {{"REFLASH", "x"}, 3},
    {{"/tmp/fw.hex"}, 3},
    {{"SILENT", "cmd=W", "port=1", "baud=9600", "chip=PIC16F628A", "file=a.hex"}, 4},
};

TEST(KorvaneExitCode, EachFormEndsWithItsCode) {
    const korvane::testing::TempFolder config;
    for (const ExitCase& c : kExitCases) {
        std::string shown;
        for (const std::string& a : c.args) {
            shown += " [" + a + "]";
        }
        const RunResult r = RunKorvane(c.args, config);
        EXPECT_EQ(r.exitCode, c.exitCode) << "arguments:" << shown;
        // Every ending that is not a success says why, on one line.
        EXPECT_EQ(r.errorText.rfind("korvane: ", 0), 0U) << "arguments:" << shown;
        EXPECT_EQ(r.errorText.find('\n'), r.errorText.size() - 1) << "arguments:" << shown;
        EXPECT_EQ(r.outputText, "") << "arguments:" << shown;
    }
}

// A SILENT line cut short says which pairs it lacks, not that a file named SILENT is missing.
TEST(KorvaneExitCode, AnIncompleteSilentLineSaysWhatIsMissing) {
    const korvane::testing::TempFolder config;
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"SILENT"}, R"(korvane: the SILENT line lacks cmd=, port=, chip="..." and file="..." (korvane --help shows the form))"},
        {{"SILENT", "cmd=w", "port=1", "chip=PIC16F84"}, R"(korvane: the SILENT line lacks file="..." (korvane --help shows the form))"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunKorvane(c.args, config);
        EXPECT_EQ(r.exitCode, 3) << c.error;
        EXPECT_EQ(r.errorText, c.error + "\n");
    }
}

// Help and version go to standard output and end with 0, without a display (none is given
// here) and without writing the settings.
TEST(KorvaneExitCode, HelpAndVersionNeedNoDisplay) {
    const korvane::testing::TempFolder config;
    const struct {
        std::string option;
        std::string startsWith;
    } cases[] = {
        {"--help", "Usage: korvane [FILE]\n"},
        {"-h", "Usage: korvane [FILE]\n"},
        {"--version", std::string("korvane ") + korvane::kKorvaneVersion + "\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunKorvane({c.option}, config);
        EXPECT_EQ(r.exitCode, 0) << c.option;
        EXPECT_EQ(r.outputText.rfind(c.startsWith, 0), 0U) << c.option << ":\n" << r.outputText;
        EXPECT_EQ(r.errorText, "") << c.option;
    }
    const std::string usage = RunKorvane({"--help"}, config).outputText;
    EXPECT_NE(usage.find("Settings: " + (config / "Tovak/Korvane.conf").string() + "\n"), std::string::npos) << usage;
    EXPECT_NE(usage.find("Recovery copies: " + (config / "state/Tovak/Korvane").string() + "\n"), std::string::npos)
        << usage;
    EXPECT_FALSE(std::filesystem::exists(config / "Tovak/Korvane.conf"));
}

}  // namespace
