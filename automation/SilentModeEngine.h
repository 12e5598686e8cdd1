#pragma once

#include "automation/Options.h"
#include "automation/SilentOperations.h"
#include "image/HexDoc.h"

#include <string>

namespace korvane {

// Result codes of a silent run; each becomes the process exit code.
enum SilentRunResult : int {
    SilentOk = 0,
    SilentNoDocument = 11,        // no document to load into
    SilentBadHexFile = 12,        // not an Intel HEX file for the device, or an unknown device
    SilentCannotOpenFile = 13,    // the file could not be opened
    SilentBadOperation = 14,      // none of erase, verify, write
    SilentMissingArgument = 15,   // port or device name missing when the operation starts
    SilentOperationFailed = 16,   // the board operation failed
    SilentNoMainFrame = 17,       // no main window to run the operation
    SilentNoHexDocument = 21,     // no "Hex File" document could be created
};

// Drives a command-line run: loads the HEX file into the run's document, then has the main
// window run one board operation and wait for it. Every failure also leaves a one-line reason.
class CSilentModeEngine {
public:
    // Opens and loads the file for the device, stores the run's values and returns Execute's
    // result. The document and the frame are not owned; options get the run's "CommPort".
    int Run(CHexDoc* document, int operation, int port, const std::string& chip, const std::string& file,
            COptions& options, SilentOperations* frame);

    // Runs the operation (1 erase, 2 verify, 3 write) on the loaded document.
    int Execute(int operation);

    // Why the last Run or Execute failed; empty after a success.
    const std::string& FailureReason() const { return reason_; }

private:
    int Fail(int result, std::string reason);

    int port_ = -1;
    std::string chip_;
    CHexDoc* document_ = nullptr;
    COptions* options_ = nullptr;
    SilentOperations* frame_ = nullptr;
    std::string reason_;
};

}  // namespace korvane
