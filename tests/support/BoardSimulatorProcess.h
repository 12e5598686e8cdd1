#pragma once

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korvane::testing {

// korvane-board running for one test: its pseudo-terminal path, and its frame log in the
// test's folder. Ends it by closing its standard input.
class BoardSimulatorProcess {
public:
    BoardSimulatorProcess(const std::string& executable, const TempFolder& folder,
                          std::vector<std::string> extraArguments = {})
        : BoardSimulatorProcess(executable, folder.Path(), std::move(extraArguments)) {}

    BoardSimulatorProcess(const std::string& executable, const std::filesystem::path& folder,
                          std::vector<std::string> extraArguments = {})
        : logPath_((folder / "board.log").string()) {
        int input[2], output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        std::vector<std::string> arguments = {executable, "--log", logPath_};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::close(input[1]);
            ::close(output[0]);
            std::vector<char*> argv;
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        stdin_ = input[1];
        // The first line of its output is the device path.
        char c;
        while (::read(output[0], &c, 1) == 1 && c != '\n') devicePath_ += c;
        ::close(output[0]);
        if (devicePath_.empty()) ADD_FAILURE() << "korvane-board printed no device path";
    }

    ~BoardSimulatorProcess() { Stop(); }
    BoardSimulatorProcess(const BoardSimulatorProcess&) = delete;
    BoardSimulatorProcess& operator=(const BoardSimulatorProcess&) = delete;

    // Closes its input and waits for it; returns its exit status (-1 when it did not exit).
    int Stop() {
        if (pid_ <= 0) return exitStatus_;
        ::close(stdin_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitStatus_;
    }

    const std::string& DevicePath() const { return devicePath_; }

    // The log lines so far: "RX ..." for frames received, "TX ..." for frames sent.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::ifstream log(logPath_);
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }

    std::vector<std::string> ReceivedFrames() const {
        std::vector<std::string> frames;
        for (const auto& line : LogLines())
            if (line.rfind("RX ", 0) == 0) frames.push_back(line.substr(3));
        return frames;
    }

private:
    std::string logPath_;
    std::string devicePath_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int exitStatus_ = -1;
};

}  // namespace korvane::testing
