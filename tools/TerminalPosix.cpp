#include "tools/Terminal.h"

#include <csignal>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::tools::terminal {
namespace {

std::atomic<int>* counted = nullptr;

extern "C" void OnInterrupt(int) {
    if (counted != nullptr) counted->fetch_add(1);
}

}  // namespace

void CountInterrupts(std::atomic<int>* count) {
    counted = count;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // No SA_RESTART: a call that blocks (an open or a read that waits for a writer) must come
    // back, so that the tool sees the count and ends; its own waits poll the count anyway.
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

struct InterruptsBlocked::Saved {
    sigset_t mask{};
};

InterruptsBlocked::InterruptsBlocked() : previous_(std::make_unique<Saved>()) {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &previous_->mask);
}

InterruptsBlocked::~InterruptsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_->mask, nullptr); }

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

void UseUtf8Console() {}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool WaitForInputLine(const std::atomic<int>* interrupts) {
    for (;;) {
        if (interrupts != nullptr && interrupts->load() > 0) return false;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, 100) <= 0) continue;
        char c = 0;
        ssize_t n = 0;
        do n = ::read(STDIN_FILENO, &c, 1);
        while (n == 1 && c != '\n');
        return n == 1;
    }
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace korvane::tools::terminal
