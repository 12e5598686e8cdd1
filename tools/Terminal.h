#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// What korvanectl needs of the system it runs on, one file per system (TerminalPosix.cpp,
// TerminalWindows.cpp): Ctrl+C, the console, its arguments and a file's write permission.
namespace korvane::tools::terminal {

// Counts each Ctrl+C in *count from now on instead of ending the program. A call of the
// calling thread that blocks in the system (a read, an open) is broken off by it and fails,
// so nothing the tool does can outlast a Ctrl+C.
void CountInterrupts(std::atomic<int>* count);

// Ctrl+C belongs to the thread that waits for the workers: threads started while this lives
// never see it (on Linux they inherit the blocked signal; on Windows the handler has a thread
// of its own anyway).
class InterruptsBlocked {
public:
    InterruptsBlocked();
    ~InterruptsBlocked();
    InterruptsBlocked(const InterruptsBlocked&) = delete;
    InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> previous_;
};

// The program's arguments as UTF-8, whatever the system's code page.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Console output takes UTF-8 as the program writes it.
void UseUtf8Console();

bool StandardErrorIsTerminal();

// Waits for a line on the standard input; false at its end or once *interrupts is non-zero.
bool WaitForInputLine(const std::atomic<int>* interrupts);

// An existing regular file no one may write, or this user may not.
bool IsReadOnlyFile(const std::filesystem::path& path);

}  // namespace korvane::tools::terminal
