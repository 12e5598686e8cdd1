#include "tools/Terminal.h"

#include "platform/WindowsText.h"

#include <windows.h>
#include <shellapi.h>

namespace korvane::tools::terminal {
namespace {

std::atomic<int>* counted = nullptr;
HANDLE counting = nullptr;  // the thread that counts, whose blocked I/O Ctrl+C breaks off

// Runs on a thread of the system's own; returning TRUE keeps the program alive.
BOOL WINAPI OnControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (counted != nullptr) counted->fetch_add(1);
    // As a signal does on Linux: a read that waits for a writer comes back and fails.
    if (counting != nullptr) ::CancelSynchronousIo(counting);
    return TRUE;
}

}  // namespace

void CountInterrupts(std::atomic<int>* count) {
    counted = count;
    if (counting == nullptr)
        ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &counting,
                          THREAD_TERMINATE, FALSE, 0);
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

// The console's handler thread is the only one Ctrl+C reaches: nothing to hold back.
struct InterruptsBlocked::Saved {};
InterruptsBlocked::InterruptsBlocked() = default;
InterruptsBlocked::~InterruptsBlocked() = default;

// The narrow argv is in the ANSI code page, which loses what it cannot show: the wide
// command line has every character.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(platform::Narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void UseUtf8Console() {
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
}

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool WaitForInputLine(const std::atomic<int>* interrupts) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
        if (interrupts != nullptr && interrupts->load() > 0) return false;
        if (::WaitForSingleObject(input, 100) != WAIT_OBJECT_0) continue;
        char c = 0;
        DWORD n = 0;
        bool read = false;
        while ((read = ::ReadFile(input, &c, 1, &n, nullptr) != 0 && n == 1) && c != '\n') {
        }
        return read;
    }
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return true;
    // Permissions refuse it: the open for writing says so without changing the file.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_ACCESS_DENIED;
    ::CloseHandle(file);
    return false;
}

}  // namespace korvane::tools::terminal
