#pragma once

namespace korvane {

// The main window's operating state, shared by the command handlers and the results handler.
struct OperationsState {
    enum Mode { Main = 0, Upgrade = 1 };

    Mode mode = Main;
    bool upgradeAllowed = false;   // Select Mode is available (REFLASH or FWDIGEST start)
    bool checksumAllowed = false;  // in Upgrade mode, Checksum reads the board firmware's (FWDIGEST start)
    bool runMode = false;          // follows the worker's run-mode notifications only
    int verifyPending = 0;         // verify records queued whose result has not come yet
    bool verifyMismatch = false;   // a verify of the current batch found differing cells

    void ResetVerifyTracking() {
        verifyPending = 0;
        verifyMismatch = false;
    }
};

}  // namespace korvane
