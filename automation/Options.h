#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace korvane {

// The program's persisted settings as plain values. The settings store (app/) loads them at
// start-up and saves them at exit; everything in between reads and changes these fields.
struct COptions {
    std::int32_t bpr = 16;          // "BPR": kept for the store, not used
    std::int32_t alphaMode = 1;     // "AlphaMode": kept for the store, not used
    std::string commPort = "COM1";  // "CommPort": a port name, or an absolute device path
    std::string chipName;           // "ChipName": the selected device
    std::string manufact;           // "Manufact"
    std::string lastDir;            // "LastDir": folder of the file dialogs
    std::int32_t filterIndex = 0;   // "FilterIndex"
    std::int32_t gotoAddress = 0;   // "GotoAddress"

    // "DefMacro" "Path": the default macro file, set when the Macro Manager opens or saves one
    // (its own save, not the eight values'). No default.
    std::string defMacroPath;

    // Section "Ports": port name -> device path, set by hand ("COM3" = "/dev/ttyUSB0").
    // Read at start-up only; the program never writes it.
    std::map<std::string, std::string> portPaths;

    // Section "Tools", set by hand, never written: "ReloadChangedFile" (true: an image without
    // unsaved changes is reloaded at once when its file changes on disk, else the window asks)
    // and "MessageLogFile" (every log line is appended there).
    bool reloadChangedFile = false;
    std::string messageLogFile;

    // The device path of a port name: its "Ports" entry, else the default mapping.
    std::string ResolvePort(const std::string& portName) const;
};

}  // namespace korvane
