// korvanectl: the Korvane programmer's command-line tool for scripts and build pipelines.

#include "tools/BoardCommands.h"
#include "tools/ConfigCommand.h"
#include "tools/ProductionRun.h"
#include "tools/ToolCommands.h"

#include <CLI/CLI.hpp>

#include "platform/FilePath.h"
#include "tools/Terminal.h"

#include "KorvaneVersion.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace korvane::tools;

// One row of the exit-code table: korvanectl --help shows every row, a subcommand's --help the
// rows that concern it.
struct ExitCodeRow {
    ExitCode code;
    const char* meaning;  // its later lines indented by five blanks
    bool everyCommand;    // any subcommand may end with it
    bool portCommands;    // every subcommand that opens a port may end with it
    // Matched by exact name against the subcommand's name in ExitCodesHelp.
    std::vector<std::string_view> commands;  // further subcommands it concerns
};

const std::vector<ExitCodeRow>& ExitCodeTable() {
    // The table is built once, on first use, and its order is the order of the help. The later
    // lines of a meaning start with five blanks because a row begins with two blanks, one digit
    // and two blanks: "  2  file error...".
    static const std::vector<ExitCodeRow> table = {
        {kExitOk, "success", true, false, {}},
        {kExitUsage, "usage error: bad arguments, unknown device or manufacturer, bad --port, --memory or --range",
         true, false, {}},
        {kExitFile,
         "file error: a file could not be loaded or saved, is a FIFO, a device or a folder, defines no\n"
         "     cell, has a memory longer than the device's (write, verify, macro, convert to HEX, --memory) or\n"
         "     is of odd length for a word memory, or does not hold the chosen memories and ranges; a binary\n"
         "     file taken with --memory holds words wider than the core (without --yes); a macro file could\n"
         "     not be read or has an unknown line; a question was not confirmed (--yes) or a read would\n"
         "     replace a read-only file; the serial-number file is missing, not a regular file, unreadable,\n"
         "     gives a key twice or is in use by another program, its numbers are used up, or it could not be\n"
         "     saved",
         false, false, {"dump", "convert", "checksum", "disasm", "config", "read", "write", "verify", "macro"}},
        {kExitNotSupported,
         "not supported for the device: it has no checksum rule (checksum), no configuration-word\n"
         "     editor (config), no program memory (disasm), it or a memory named cannot be erased (erase),\n"
         "     or it is a serial EEPROM (blank-check)",
         false, false, {"checksum", "config", "disasm", "erase", "blank-check"}},
        {kExitPort,
         "port error: the port could not be opened or prepared, or a port name such as COM3 could not be\n"
         "     looked up because the settings file exists but cannot be read",
         false, true, {}},
        {kExitBoard,
         "board failure: a board command failed (no reply, error reply, refused device type...); when\n"
         "     nothing answered at all, the tool names the device it tried and what to check",
         false, true, {}},
        {kExitMismatch, "verify mismatch: cells of the device differ from the file", false, false,
         {"write", "verify", "macro"}},
        {kExitNotBlank, "not blank: blank check found cells that are not erased", false, false, {"blank-check", "macro"}},
        {kExitCancelled, "cancelled with Ctrl+C", false, true, {}},
    };
    return table;
}

// Appended to the whole tool's help and to the help of every subcommand that opens a port.
constexpr const char* kPortHelp =
    "PORT is a port name (COM1, COM2, ...), mapped to a device by the \"Ports\" section of\n"
    "$XDG_CONFIG_HOME/Tovak/Korvane.conf (COMn is /dev/ttyS(n-1) without an entry), a device path,\n"
    "or a port on the network: rfc2217://HOST:PORT (Telnet with COM port control, as ser2net's\n"
    "telnet(rfc2217) mode) or tcp://HOST:PORT (raw bytes; socket://HOST:PORT is the same).\n"
    "Ctrl+C stops a read, write or verify at its next block and resets the board; press it again\n"
    "to stop the worker at once.\n";

// The exit codes a subcommand may end with, or all of them for the whole tool (no name); the
// port's paragraph for whatever opens one.
std::string ExitCodesHelp(std::optional<std::string_view> command, bool opensPort) {
    // Without a command every row is shown; with one, *command is read only once everyCommand and
    // the port test have failed. Traced for "dump" (no port): rows 0 and 1 (everyCommand) and 2
    // (listed), then no port paragraph.
    std::string text = "Exit codes:\n";
    for (const ExitCodeRow& row : ExitCodeTable()) {
        const bool concerns = !command || row.everyCommand || (row.portCommands && opensPort) ||
                              std::find(row.commands.begin(), row.commands.end(), *command) != row.commands.end();
        if (concerns) text += "  " + std::to_string(row.code) + "  " + row.meaning + "\n";
    }
    if (!command || opensPort) text += std::string("\n") + kPortHelp;
    return text;
}

// The footer of the devices subcommand; the loop over the subcommands below puts the exit codes
// after it.
constexpr const char* kDeviceColumns =
    "Columns:\n"
    "  CODE, DATA, SPECIAL  the memories' sizes in the units of --range and of the program's dialogs:\n"
    "                       words for Code and Special (2 bytes each in an image, as --json's codeSize\n"
    "                       and specialSize count them), bytes for Data; 0 = no such memory. A 12-bit\n"
    "                       PIC's Code includes the four user ID words after program memory.\n"
    "  MODE    the programming algorithm the board runs for the device: 1-11 PICs, 65-71 24XX,\n"
    "          129-133 93XX (130 and 132: 16-bit organisation, the array is the Code memory)\n"
    "  ERASE   the memories the board can erase, added up: 1 Code, 2 Data, 4 Special (7 all three,\n"
    "          0 none: 'korvanectl erase' refuses the device)\n"
    "  EDITOR  the configuration-word editor of 'korvanectl config': 1-28 for PICs, 254 none\n";

// The help texts of --memory and --range, shared by the board subcommands that take them.
constexpr const char* kMemoryHelp = "Memories to work on, e.g. code,data (default: all that the device has)";
constexpr const char* kTransferMemoryHelp =
    "Memories to work on, e.g. code,data (default: all that the device has); a binary file holds the one "
    "memory named (--memory code: the device's Code memory, each word high byte first)";
constexpr const char* kBinaryMemoryHelp =
    "The device's memory a binary file holds: code, data or special, each word high byte first "
    "(default: a binary file read is a Data memory of its own length)";
constexpr const char* kRangeHelp =
    "MEMORY:FROM-TO in the memory's units (words for code and special, bytes for data), "
    "0x.. hex or decimal; repeat it for another memory";

// Kept at namespace scope, so the pointer that CountInterrupts hands the handler stays valid until
// the program ends; the board session reads the same count.
std::atomic<int> interrupts{0};

// File names arrive as UTF-8 (terminal::Utf8Arguments); a path made straight from the text
// would read it in the system's narrow encoding, which on Windows is not UTF-8.
template <typename Path>
CLI::Option* AddPathOption(CLI::App* app, const std::string& name, Path& target, const std::string& help) {
    // The callback turns the UTF-8 text into a path as it is parsed; target is held by reference,
    // so it has to outlive app, as main's locals do. The plain string options are turned into
    // paths at dispatch for the same reason.
    return app->add_option_function<std::string>(
        name, [&target](const std::string& text) { target = korvane::platform::PathFromUtf8(text); }, help);
}

}  // namespace

int main(int argc, char** argv) {
    // Switched first, so that even --help and parse errors reach the console as UTF-8.
    terminal::UseUtf8Console();
    CLI::App app{"Korvane device programmer: device catalogue, image files and the board from the command line."};
    app.name("korvanectl");
    app.set_version_flag("--version", std::string("korvanectl ") + korvane::kKorvaneVersion,
                         "Print the version and exit");
    // Exactly one subcommand per call; the dispatch below relies on just one of them being set.
    app.require_subcommand(1);
    // "/tmp/x.hex" is a file on Windows too, never a /option: the same command line as on Linux.
    app.allow_windows_style_options(false);

    // Shared by the image subcommands, chip and json among them; since only one subcommand runs,
    // each of these is filled by at most one of them.
    std::optional<std::string> manufacturer;
    std::optional<std::string> binaryMemory;
    std::string chip;
    std::string file, input, output;
    bool json = false;
    bool assumeYes = false;

    CLI::App* devices = app.add_subcommand("devices", "List the supported devices in table order.");
    devices->add_option("--manufacturer", manufacturer, "Only this manufacturer's devices ([All] for every one)");
    devices->add_flag("--json", json, "Print a JSON array of device rows");
    devices->footer(kDeviceColumns);

    CLI::App* dump = app.add_subcommand("dump", "Load an image file for a device and show its memories.");
    dump->add_option("--chip", chip, "Device name, exactly as 'korvanectl devices' lists it")->required();
    dump->add_option("FILE", file, "Intel HEX file (*.hex) or binary image (any other name)")->required();
    dump->add_option("--memory", binaryMemory, kBinaryMemoryHelp);
    dump->add_flag("--json", json, "Print the image as JSON");
    dump->add_flag("--yes,-y", assumeYes, "Answer Yes to the loader's questions");

    CLI::App* convert = app.add_subcommand("convert", "Load an image file and save it in the format of OUT.");
    convert->add_option("--chip", chip, "Device name, exactly as 'korvanectl devices' lists it")->required();
    convert->add_option("IN", input, "File to load (*.hex is Intel HEX, anything else binary)")->required();
    convert->add_option("OUT", output, "File to write (*.hex is Intel HEX, anything else binary)")->required();
    convert->add_option("--memory", binaryMemory,
                        "The device's memory a binary IN or OUT holds: code, data or special, each word high byte "
                        "first (default: a binary IN is a Data memory of its own length, a binary OUT holds Code, "
                        "else Data, else Special)");
    convert->add_flag("--yes,-y", assumeYes, "Answer Yes to the questions (a binary file keeps one memory only)");

    CLI::App* disasm = app.add_subcommand("disasm", "Show the Code memory of a PIC image as instructions.");
    disasm->add_option("--chip", chip, "Device name, exactly as 'korvanectl devices' lists it")->required();
    disasm->add_option("FILE", file, "Intel HEX file of the program (a binary file holds no Code memory)")->required();
    // The --json option is kept so that --asm can exclude it: using both is a parse error.
    CLI::Option* disasmJson = disasm->add_flag("--json", json, "Print a JSON array, one object per defined Code word");
    bool asmSource = false;
    disasm->add_flag("--asm", asmSource, "Print gpasm source that assembles back into the same words")
        ->excludes(disasmJson);
    disasm->add_flag("--yes,-y", assumeYes,
                    "Answer Yes to the loader's questions; with --asm, write words wider than the core cut");

    CLI::App* checksum = app.add_subcommand("checksum", "Print the device checksum of an image file.");
    checksum->add_option("--chip", chip, "Device name, exactly as 'korvanectl devices' lists it")->required();
    checksum->add_option("FILE", file, "Intel HEX file (*.hex) or binary image (any other name)")->required();

    // config fills a request of its own, since it runs without a board.
    ConfigRequest config;
    CLI::App* configCommand =
        app.add_subcommand("config", "Show and change the configuration word of an image as the program's editor does.");
    configCommand->add_option("--chip", config.chip, "Device name, exactly as 'korvanectl devices' lists it")->required();
    AddPathOption(configCommand, "FILE", config.file, "Intel HEX file (*.hex) or binary image (any other name)")->required();
    configCommand->add_option("--click", config.clicks, "Click the control with this id (repeatable, in order)");
    configCommand->add_flag("--ok", config.ok, "Press OK: build the word and store it in the image");
    AddPathOption(configCommand, "--output", config.output, "Save the image to this file (*.hex or binary)");
    configCommand->add_flag("--json", config.json, "Print the editor's state as JSON");
    configCommand->add_flag("--yes,-y", config.assumeYes, "Answer Yes to the file reader's and writer's questions");

    // The board subcommands share one request; each fills the parts it takes.
    BoardRequest board;
    // Every board subcommand may receive several --port values; which commands may actually use
    // more than one is checked after parsing.
    std::vector<std::string> ports;
    bool repeat = false, repeatCheck = false;
    std::string runMode;
    // Each board subcommand paired with its command: the help loop tells from it which subcommands
    // open a port, and the dispatch finds the chosen command in it.
    std::vector<std::pair<CLI::App*, BoardCommand>> boardCommands;
    // Every board subcommand gets a required --port and a --json flag, bound to the same ports and
    // board fields.
    const auto addBoard = [&](const char* name, BoardCommand command, const char* description) {
        CLI::App* sub = app.add_subcommand(name, description);
        // With no extra args, each --port takes one value, so several ports are given by repeating
        // the option.
        sub->add_option("--port", ports,
                        "Port name such as COM1 (through the settings' \"Ports\"), a device path such as "
                        "/dev/ttyUSB0, or a network port rfc2217://HOST:PORT or tcp://HOST:PORT; write, verify, "
                        "erase and blank-check take several and run on all at once")
            ->required()
            ->allow_extra_args(false);
        sub->add_flag("--json", board.json, "Print the result as JSON on stdout");
        boardCommands.emplace_back(sub, command);
        return sub;
    };
    const auto addChip = [&](CLI::App* sub) {
        sub->add_option("--chip", board.chip, "Device name, exactly as 'korvanectl devices' lists it")->required();
        sub->add_option("--memory", board.memories, kMemoryHelp);
    };
    // addChip adds --memory with the general help, which is replaced here by the binary-file text;
    // get_option works only because addChip has already run.
    const auto addTransfer = [&](CLI::App* sub, const char* fileName, const char* fileHelp) {
        addChip(sub);
        sub->get_option("--memory")->description(kTransferMemoryHelp);
        sub->add_option("--range", board.ranges, kRangeHelp)->allow_extra_args(false);
        AddPathOption(sub, fileName, board.file, fileHelp)->required();
        sub->add_flag("--yes,-y", board.assumeYes,
                      "Answer Yes to the file reader's and writer's questions; read replaces a read-only file");
    };

    addBoard("ping", BoardCommand::Ping, "Check the connection to the board.");
    addBoard("identify", BoardCommand::Identify, "Read the board's type, version and date.");
    addBoard("firmware-checksum", BoardCommand::FirmwareChecksum, "Read the checksum of the board's firmware.");
    CLI::App* runModeCommand = addBoard("run-mode", BoardCommand::RunMode, "Put the board in run mode, or take it out.");
    // Anything other than on or off is refused while parsing.
    runModeCommand->add_option("STATE", runMode, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
    CLI::App* read = addBoard("read", BoardCommand::Read, "Read the device into OUT.");
    addTransfer(read, "OUT", "File to write (*.hex is Intel HEX, anything else binary: one memory only)");
    CLI::App* write = addBoard("write", BoardCommand::Write, "Write IN to the device.");
    addTransfer(write, "IN", "File to write to the device (*.hex is Intel HEX, anything else binary)");
    write->add_flag("--verify", board.verifyAfterWrite, "Verify the device after writing");
    write->add_option("--serial", board.serial,
                      "Give each chip its own serial number at MEMORY:ADDRESS:SIZE[:le|be][:STEP] "
                      "(address in the memory's units, 1 to 4 bytes, little-endian by default, step 1)");
    AddPathOption(write, "--serial-file", board.serialFile,
                      "File keeping the next serial number (a line next=NUMBER); saved after every good chip");
    // Kept for needs below: --repeat-check without --repeat is a parse error, so kExitUsage.
    CLI::Option* repeatOption =
        write->add_flag("--repeat", repeat, "Go on with the next chip after each one (Enter starts it) until Ctrl+C or the end of input");
    write->add_flag("--repeat-check", repeatCheck,
                    "With --repeat: instead of Enter, poll the board until it stops answering and answers again; "
                  "ends at Ctrl+C")
        ->needs(repeatOption);
    CLI::App* verify = addBoard("verify", BoardCommand::Verify, "Compare the device with IN.");
    addTransfer(verify, "IN", "File to compare with (*.hex is Intel HEX, anything else binary)");
    CLI::App* erase = addBoard("erase", BoardCommand::Erase, "Erase the device (memories it can erase).");
    addChip(erase);
    erase->get_option("--memory")->description(
        "Memories to erase, e.g. code,data (default: every one the device can erase)");
    CLI::App* blankCheck = addBoard("blank-check", BoardCommand::BlankCheck, "Check that a PIC device is erased.");
    addChip(blankCheck);
    CLI::App* macro = addBoard("macro", BoardCommand::Macro, "Check a macro file and run it as the program would.");
    // Only --chip here, not addChip, so macro takes no --memory; the image comes through --image
    // into the same board.file.
    macro->add_option("--chip", board.chip, "Device name, exactly as 'korvanectl devices' lists it")->required();
    AddPathOption(macro, "--image", board.file, "The image that Write and Verify lines use (*.hex or binary)");
    AddPathOption(macro, "MACROFILE", board.macroFile, "Lines of Erase, BlankCheck, Write, Verify, ended by CR LF or LF")
        ->required();
    macro->add_flag("--yes,-y", board.assumeYes, "Answer Yes to the image loader's questions");

    // Each subcommand's help ends with what concerns it: its own notes, the exit codes it may
    // end with, and the port's paragraph where it opens one.
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
        const bool opensPort = std::any_of(boardCommands.begin(), boardCommands.end(),
                                           [sub](const auto& entry) { return entry.first == sub; });
        const std::string own = sub->get_footer();
        sub->footer((own.empty() ? "" : own + "\n") + ExitCodesHelp(sub->get_name(), opensPort));
    }
    // The tool's own help shows every row and the port paragraph.
    app.footer(ExitCodesHelp(std::nullopt, true));

    try {
        // Parsed from the UTF-8 arguments; pointers point into arguments, which has to stay alive
        // until parse is done.
        const std::vector<std::string> arguments = terminal::Utf8Arguments(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::Success& e) {
        // CLI11 signals --help and --version with CLI::Success; app.exit prints the text and gives
        // 0.
        return app.exit(e);  // --help, --version
    } catch (const CLI::ParseError& e) {
        // Every other parse error is one line plus a hint, and always kExitUsage, whatever code
        // CLI11 would have used.
        std::cerr << "korvanectl: " << e.what() << "\nRun 'korvanectl --help' for more information.\n";
        return kExitUsage;
    }

    const Console console{std::cout, std::cerr};
    // The image subcommands are handled first, each one returning; only a board subcommand gets
    // past them.
    if (*devices) return ListDevices(console, manufacturer, json);
    using korvane::platform::PathFromUtf8;
    if (*dump) return DumpImage(console, chip, PathFromUtf8(file), json, assumeYes, binaryMemory);
    if (*convert)
        return ConvertImage(console, chip, PathFromUtf8(input), PathFromUtf8(output), assumeYes, binaryMemory);
    if (*checksum) return ShowChecksum(console, chip, PathFromUtf8(file));
    if (*disasm)
        return DisassembleImage(console, chip, PathFromUtf8(file),
                                asmSource ? DisasmFormat::Asm : json ? DisasmFormat::Json : DisasmFormat::Listing,
                                assumeYes);
    if (*configCommand) return RunConfigEditor(console, config);

    // Because exactly one subcommand was parsed and the image ones have returned, exactly one
    // entry matches here.
    for (const auto& [sub, command] : boardCommands)
        if (*sub) board.command = command;
    // runMode is filled only by run-mode, so runModeOn is false for every other command.
    board.runModeOn = runMode == "on";
    // These four commands run on every port through RunOnPorts, even with a single port; every
    // other board command must have exactly one.
    const bool gang = board.command == BoardCommand::Write || board.command == BoardCommand::Verify ||
                      board.command == BoardCommand::Erase || board.command == BoardCommand::BlankCheck;
    if (ports.size() > 1 && !gang) {
        std::cerr << "korvanectl: only write, verify, erase and blank-check take several --port\n";
        return kExitUsage;
    }
    // RepeatedPort gives a message naming the port that appears twice, or an empty string when
    // none does.
    if (const std::string repeated = RepeatedPort(ports); !repeated.empty()) {
        std::cerr << "korvanectl: " << repeated << '\n';
        return kExitUsage;
    }
    // --port is required, so ports has at least one entry and front() is valid.
    board.port = ports.front();
    // Ctrl+C is counted only from here on: during parsing and the image commands it still ends the
    // program the usual way.
    terminal::CountInterrupts(&interrupts);
    BoardSession session;
    session.interrupts = &interrupts;
    // The progress display is on only when stderr is a terminal, so it stays out of redirected
    // logs.
    session.showProgress = terminal::StandardErrorIsTerminal();
    if (!gang) return RunBoardCommand(console, board, session);
    // Without --repeat the mode is Once, whatever else was given; --repeat-check, which needs
    // --repeat, chooses BoardCheck; --repeat alone waits for Enter.
    const Repeat repeatMode = !repeat ? Repeat::Once : repeatCheck ? Repeat::BoardCheck : Repeat::OnEnter;
    return RunOnPorts(console, board, ports, repeatMode, session);
}
