#pragma once

#include "tools/ToolCommands.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane::tools {

// The board subcommands of korvanectl.
enum class BoardCommand { Ping, Identify, FirmwareChecksum, RunMode, Read, Write, Verify, Erase, BlankCheck, Macro };

// Its name on the command line and in --json output, e.g. "blank-check".
const char* BoardCommandName(BoardCommand command);

struct BoardRequest {
    BoardCommand command = BoardCommand::Ping;
    std::string port;                     // "COM1".."COM8" (through the settings' "Ports"), or a device path
    std::string chip;                     // read, write, verify, erase, blank check
    std::optional<std::string> memories;  // --memory: "code,data,special"; all the device has when absent
    std::vector<std::string> ranges;      // --range MEMORY:FROM-TO, read, write and verify
    std::filesystem::path file;           // read: OUT; write and verify: IN; macro: --image
    std::filesystem::path macroFile;      // macro: the macro to check and run
    bool runModeOn = false;               // run-mode on|off
    bool verifyAfterWrite = false;        // write --verify
    bool assumeYes = false;               // answers the file readers' and writers' questions
    bool json = false;                    // a result object on stdout
};

struct BoardSession {
    // Raised by the Ctrl+C handler: once cancels the transfer at its next block, twice stops
    // the worker at once. May be null.
    const std::atomic<int>* interrupts = nullptr;
    // Draw a progress bar on the error stream (it is a terminal).
    bool showProgress = false;
};

// Runs one board subcommand through the command queue and its worker: log lines on
// console.err as the notifications arrive, the --json result on console.out.
int RunBoardCommand(const Console& console, const BoardRequest& request, const BoardSession& session);

}  // namespace korvane::tools
