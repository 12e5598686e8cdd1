#include "app/InteractiveStart.h"

#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/RecoveryCopies.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "operations/windows/Artwork.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace korvane {
namespace {

// sysexits.h's EX_UNAVAILABLE: the window cannot be shown here.
constexpr int kExitNoDisplay = 69;

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
    return false;
}

}  // namespace

int RunMainWindow(CKorvaneApp& app, int& argc, char** argv) {
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "korvane: no display to show the window on (DISPLAY is not set); "
                     "without one, use korvane SILENT ... or korvanectl\n");
        return kExitNoDisplay;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setOrganizationName(QStringLiteral("Tovak"));
    QApplication::setDesktopFileName(QStringLiteral("com.tovak.Korvane"));
    QApplication::setWindowIcon(ProgramIcon());

    // Asked to end from outside: the window closes as its close box does, without a question.
    // Listening before the window is there: a request that comes meanwhile waits for it.
    CTerminationSignals termination;

    const std::filesystem::path& file = app.FileToOpen();
    const std::unique_ptr<SingleInstance> instance = MakeSingleInstance(app.Store().File());
    if (instance->HandOver(file)) {
        app.HandedOver();
        return 0;
    }
    instance->Listen();

    CMainFrame frame(app.Options(), app.Store(), app.Cancel());
    QObject::connect(instance.get(), &SingleInstance::activationRequested, &frame, &CMainFrame::Activate);
    frame.EndOnRequests(termination);
    frame.KeepRecoveryCopies(DefaultRecoveryFolder());
    frame.StartUp(app.UpgradeAllowed(), app.ChecksumAllowed());
    frame.OfferRecoveryCopies();
    if (!file.empty() && frame.isVisible()) frame.OpenFile(file);
    // Ended while the start-up asked its questions: there is no event loop left to run.
    const int code = frame.isVisible() ? QApplication::exec() : 0;
    if (frame.SettingsSaved()) app.SettingsSaved();
    // What a script that ended the window needs to know: a stopped run, an image not kept.
    for (const std::string& note : frame.Ending().EndNotes()) std::fprintf(stderr, "korvane: %s\n", note.c_str());
    return code != 0 ? code : frame.Ending().ExitCode();
}

}  // namespace korvane
