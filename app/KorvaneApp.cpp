#include "app/KorvaneApp.h"

#include "app/RecoveryCopies.h"
#include "app/SilentNotificationSink.h"
#include "automation/SilentModeEngine.h"
#include "catalogue/TextCompare.h"
#include "image/HexDoc.h"
#include "image/Prompter.h"
#include "link/ComPort.h"
#include "link/CommandQueue.h"
#include "link/PortAdvice.h"
#include "operations/BoardContext.h"
#include "operations/MemoryChooser.h"
#include "operations/Operations.h"
#include "platform/Settings.h"

#include "KorvaneVersion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace korvane {
namespace {

void PrintError(const std::string& text) { std::fprintf(stderr, "korvane: %s\n", text.c_str()); }

std::string WhyNotAFile(const char* path) {
    struct stat info {};
    if (::stat(path, &info) != 0) return std::strerror(errno);
    return S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
}

// A lone argument whose first word is SILENT is a silent run cut short, not a file to open
// ("silent.hex" is still a file name).
bool NamesSilentRun(std::string_view argument) {
    const std::string_view word = argument.substr(0, argument.find_first_of(" \t"));
    return EqualsIgnoringCase(word, "SILENT");
}

// A silent run never asks which memories: it takes them all.
class NoMemoryChooser final : public MemoryChooser {
public:
    std::optional<MemoryChoice> ChooseMemories(const MemoryRequest&) override { return std::nullopt; }
};

// The worker opens the port by its device path: the "Ports" entry of the saved name, else
// the default mapping (COMn is /dev/ttyS(n-1)), so ports past COM8 work too.
PortTarget SilentPortTarget(const COptions& options) { return {options.ResolvePort(options.commPort), DefaultPortPath}; }

}  // namespace

bool CKorvaneApp::InitInstance(int argc, const char* const* argv) {
    // Decided before anything is loaded or shown: asking for help needs no display and
    // changes no setting.
    switch (InfoRequestOf(argc, argv)) {
    case InfoRequest::Usage:
        std::fputs(UsageText(store_.File().string(), DefaultRecoveryFolder().string()).c_str(), stdout);
        return false;
    case InfoRequest::Version:
        std::printf("korvane %s\n", kKorvaneVersion);
        return false;
    case InfoRequest::None:
        break;
    }

    // A silent run is not handed to a running instance: it runs, and the port's exclusive
    // open protects a run in progress.
    options_ = store_.Load();
    optionsLoaded_ = true;

    CCommandLine line;
    const int status = line.Parse(JoinCommandLine(argc, argv));
    // A file manager starts the program with the file to open as its only argument, its name
    // kept as the bytes the file system knows it by. Absolute, as a running window it is
    // handed to works in a folder of its own.
    if (status != CmdLineOk && argc == 2) {
        std::error_code error;
        if (std::filesystem::is_regular_file(argv[1], error)) {
            fileToOpen_ = std::filesystem::absolute(argv[1], error);
            return true;
        }
        if (status == CmdLineIncomplete && !NamesSilentRun(argv[1])) {
            exitCode_ = status;
            PrintError("cannot open " + std::string(argv[1]) + ": " + WhyNotAFile(argv[1]));
            return false;
        }
    }
    if (status == CmdLineIncomplete && line.IsSilentMode()) {
        exitCode_ = status;
        PrintError("the SILENT line lacks " + line.MissingPairs() + " (korvane --help shows the form)");
        return false;
    }
    if (status != CmdLineOk) {
        exitCode_ = status;
        PrintError(std::string(DescribeCommandLineStatus(status)));
        return false;
    }
    if (line.IsSilentMode()) {
        // The port's "Ports" entry is in the settings: without them the run could reach another board.
        if (!store_.UnreadableReason().empty()) {
            exitCode_ = SilentOperationFailed;
            const std::string port = "COM" + std::to_string(line.GetPort());
            PrintError(platform::UnreadablePortsText(port, store_.UnreadableReason()));
            return false;
        }
        RunSilent(line);
        return false;
    }
    checksumAllowed_ = line.IsChecksumMode();
    upgradeAllowed_ = line.IsUpgradeMode() || line.IsChecksumMode();
    return true;
}

void CKorvaneApp::RunSilent(const CCommandLine& line) {
    std::string chip, file;
    line.GetChipName(chip);
    line.GetFileName(file);

    auto document = std::make_unique<CHexDoc>();
    SilentNotificationSink frameSink;
    SilentPrompter prompter;
    NoMemoryChooser chooser;
    // After everything its worker uses, so that the worker is stopped before they go.
    CCommandQueue queue([this] { return SilentPortTarget(options_); });
    BoardContext context{queue, cancel_, frameSink, prompter, options_};
    COperations operations(context, chooser);
    operations.SetActiveDocument(document.get());

    CSilentModeEngine engine;
    const int result =
        engine.Run(document.get(), line.GetOperation(), line.GetPort(), chip, file, options_, &operations);
    if (result == SilentOk) return;
    exitCode_ = result;

    std::string reason = engine.FailureReason();
    if (result == SilentOperationFailed) {
        // The board's own words say more than the engine's.
        if (queue.GetExitCode() == kWorkerTerminated) {
            reason += ": the board did not finish within 30 seconds";
        } else if (const std::string logged = frameSink.Reason(); !logged.empty()) {
            reason = logged;
            if (frameSink.PortFailed()) reason += " " + options_.commPort;
            // The port's reason (it could not open, or its connection broke off) names the
            // device or server and says what to do.
            if (const std::string why = queue.LastPortError(); !why.empty()) reason += ": " + why;
            // The bare "No response from the board" does not say where the board was looked for.
            if (frameSink.NothingAnswered()) {
                const std::string& port = options_.commPort;
                const std::string device = options_.ResolvePort(port);
                const std::string origin =
                    PortOriginText(port, device, options_.portPaths.contains(port), store_.File().string());
                reason += "; " + NoBoardAnsweredText(port, device, origin, true);
            }
        }
    }
    PrintError(reason);
}

int CKorvaneApp::ExitInstance() {
    if (optionsLoaded_) {
        std::string error;
        if (!store_.Save(options_, error)) PrintError(error);
    }
    return exitCode_;
}

}  // namespace korvane
