#pragma once

#include "app/SettingsStore.h"
#include "automation/CommandLine.h"
#include "automation/Options.h"
#include "link/Command.h"

namespace korvane {

// The application object: loads the settings, reads the command line, runs a silent run
// when asked, and at the end saves the settings and gives the process exit code.
// The interactive window is not part of this build.
class CKorvaneApp {
public:
    explicit CKorvaneApp(CSettingsStore store = CSettingsStore()) : store_(std::move(store)) {}

    // Returns true when the program should go on to its window; false when it ends here.
    bool InitInstance(int argc, const char* const* argv);
    // Saves the settings and returns the process exit code.
    int ExitInstance();

    int StoredExitCode() const { return exitCode_; }
    COptions& Options() { return options_; }

private:
    void RunSilent(const CCommandLine& line);

    CSettingsStore store_;
    COptions options_;
    bool optionsLoaded_ = false;
    CancelFlag cancel_{0};  // the one cancel flag of every board command
    int exitCode_ = 0;
};

}  // namespace korvane
