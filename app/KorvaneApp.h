#pragma once

#include "app/SettingsStore.h"
#include "automation/CommandLine.h"
#include "automation/Options.h"
#include "link/Command.h"

#include <filesystem>
#include <string>

namespace korvane {

// The application object: loads the settings, reads the command line, runs a silent run
// when asked, and at the end saves the settings and gives the process exit code. The window
// of an interactive start is run between the two (see InteractiveStart.h).
class CKorvaneApp {
public:
    explicit CKorvaneApp(CSettingsStore store = CSettingsStore()) : store_(std::move(store)) {}

    // Returns true when the program should go on to its window; false when it ends here.
    bool InitInstance(int argc, const char* const* argv);
    // Saves the settings unless the window did, and returns the process exit code.
    int ExitInstance();

    int StoredExitCode() const { return exitCode_; }
    void StoreExitCode(int code) { exitCode_ = code; }
    COptions& Options() { return options_; }
    const CSettingsStore& Store() const { return store_; }
    CancelFlag& Cancel() { return cancel_; }

    // The interactive start asked for: REFLASH allows the upgrade, FWDIGEST also the firmware
    // checksum; a file named alone on the command line is opened in the window.
    bool UpgradeAllowed() const { return upgradeAllowed_; }
    bool ChecksumAllowed() const { return checksumAllowed_; }
    const std::filesystem::path& FileToOpen() const { return fileToOpen_; }
    // Another instance took over this start: the settings were never ours to write.
    void HandedOver() { optionsLoaded_ = false; }
    // The window wrote them as it closed: the exit has nothing left to write.
    void SettingsSaved() { optionsLoaded_ = false; }

private:
    void RunSilent(const CCommandLine& line);

    CSettingsStore store_;
    COptions options_;
    bool optionsLoaded_ = false;
    CancelFlag cancel_{0};  // the one cancel flag of every board command
    int exitCode_ = 0;
    bool upgradeAllowed_ = false;
    bool checksumAllowed_ = false;
    std::filesystem::path fileToOpen_;
};

}  // namespace korvane
