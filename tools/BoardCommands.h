#pragma once

#include "operations/ProductionCounters.h"
#include "tools/ToolCommands.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
class CSerialNumberBatch;
}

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
    std::optional<std::string> serial;    // write --serial MEMORY:ADDRESS:SIZE[:le|be][:STEP]
    std::filesystem::path serialFile;     // write --serial-file: the batch's next number
};

struct BoardSession {
    // Raised by the Ctrl+C handler: once cancels the transfer at its next block, twice stops
    // the worker at once. May be null.
    const std::atomic<int>* interrupts = nullptr;
    // Draw a progress bar on the error stream (it is a terminal).
    bool showProgress = false;
    // write: numbers each chip from this batch (shared by the ports of a run). May be null.
    CSerialNumberBatch* serials = nullptr;
};

// Runs one board subcommand through the command queue and its worker: log lines on
// console.err as the notifications arrive, the --json result on console.out.
int RunBoardCommand(const Console& console, const BoardRequest& request, const BoardSession& session);

// One port's run of a board subcommand in steps, for several ports at once and repeated writes.
class PortRun {
public:
    virtual ~PortRun() = default;
    // Checks, files and the memory choice, before any board traffic; kExitOk to go on.
    virtual int Prepare() = 0;
    // One chip: the serial number, the records through a queue and worker of this port's own,
    // the counters; returns the chip's exit code.
    virtual int ProgramChip() = 0;
    // Polls with Check connection until the board has stopped answering and answers again
    // (the next chip is in); false when Ctrl+C came first.
    virtual bool WaitForBoardToReturn() = 0;
    // Saves what was read, prints the --json result, returns the exit code.
    virtual int Finish(int exitCode) = 0;
    virtual const CProductionCounters& Counters() const = 0;
};
std::unique_ptr<PortRun> MakePortRun(const Console& console, const BoardRequest& request, const BoardSession& session);

// Why the ports cannot run side by side: two of them are one device once names are resolved
// (the second run would find the first holding it). Empty when they are all different.
std::string RepeatedPort(const std::vector<std::string>& ports);

}  // namespace korvane::tools
