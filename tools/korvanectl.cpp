// korvanectl: the Korvane programmer's command-line tool for scripts and build pipelines.

#include "tools/ToolCommands.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace {

constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0  success\n"
    "  1  usage error: bad arguments, unknown device or manufacturer\n"
    "  2  file error: a file could not be loaded or saved, or a question was not confirmed (--yes)\n"
    "  3  not supported for the device (checksum)\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace korvane::tools;
    CLI::App app{"Korvane device programmer: device catalogue and image files from the command line."};
    app.name("korvanectl");
    app.footer(kExitCodes);
    app.require_subcommand(1);

    std::optional<std::string> manufacturer;
    std::string chip;
    std::string file, input, output;
    bool json = false;
    bool assumeYes = false;

    CLI::App* devices = app.add_subcommand("devices", "List the supported devices in table order.");
    devices->add_option("--manufacturer", manufacturer, "Only this manufacturer's devices ([All] for every one)");
    devices->add_flag("--json", json, "Print a JSON array of device rows");

    CLI::App* dump = app.add_subcommand("dump", "Load an image file for a device and show its memories.");
    dump->add_option("--chip", chip, "Device name, exactly as 'korvanectl devices' lists it")->required();
    dump->add_option("FILE", file, "Intel HEX file (*.hex) or binary image (any other name)")->required();
    dump->add_flag("--json", json, "Print the image as JSON");
    dump->add_flag("--yes,-y", assumeYes, "Answer Yes to the loader's questions");

    CLI::App* convert = app.add_subcommand("convert", "Load an image file and save it in the format of OUT.");
    convert->add_option("--chip", chip, "Device name, exactly as 'korvanectl devices' lists it")->required();
    convert->add_option("IN", input, "File to load (*.hex is Intel HEX, anything else binary)")->required();
    convert->add_option("OUT", output, "File to write (*.hex is Intel HEX, anything else binary)")->required();
    convert->add_flag("--yes,-y", assumeYes, "Answer Yes to the questions (a binary file keeps one memory only)");

    CLI::App* checksum = app.add_subcommand("checksum", "Print the device checksum of an image file.");
    checksum->add_option("--chip", chip, "Device name, exactly as 'korvanectl devices' lists it")->required();
    checksum->add_option("FILE", file, "Intel HEX file (*.hex) or binary image (any other name)")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "korvanectl: " << e.what() << "\nRun 'korvanectl --help' for more information.\n";
        return kExitUsage;
    }

    const Console console{std::cout, std::cerr};
    if (*devices) return ListDevices(console, manufacturer, json);
    if (*dump) return DumpImage(console, chip, file, json, assumeYes);
    if (*convert) return ConvertImage(console, chip, input, output, assumeYes);
    return ShowChecksum(console, chip, file);
}
