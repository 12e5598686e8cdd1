// The main window's own costs, measured from outside (run by bench/window-write):
//
//   window_write write DEVICE_PATH HEX_FILE CHIP
//     opens the file in a shown window (offscreen), runs Write Device through the window's
//     command with the socket placement and the memories accepted, and prints
//     "<cpu seconds> <wall seconds>" of the process from the command to the end of the run.
//   window_write idle-leds SECONDS
//     shows the lock panes over a folder of lock LEDs made for the purpose, lets the window idle
//     for SECONDS and prints how many times the LED files were opened per minute.

#include "app/KeyboardLocksLinux.h"
#include "app/LockIndicators.h"
#include "app/MainFrame.h"
#include "app/SettingsStore.h"
#include "operations/MainFrameOperations.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/ModalDialogs.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace korvane {
namespace {

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);  // every thread of the process, the worker's too
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop until the command is enabled again, that is, until its run has ended;
// it wakes the window for nothing else, so only the window's own work is measured.
void RunUntilEnabled(QAction* command) {
    QEventLoop loop;
    QObject::connect(command, &QAction::enabledChanged, &loop, [&](bool enabled) {
        if (enabled) loop.quit();
    });
    if (!command->isEnabled()) loop.exec();
}

int WindowWrite(const char* devicePath, const char* hexFile, const char* chip) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    COptions options;
    options.chipName = chip;
    options.manufact = "Microchip";
    options.commPort = "COM1";
    options.portPaths["COM1"] = devicePath;
    CSettingsStore store(std::filesystem::path(config.path().toStdString()) / "Tovak" / "Korvane.conf");
    CancelFlag cancel{0};
    FakePrompter prompter;
    CMainFrame frame(options, store, cancel, &prompter);
    frame.StartUp(false, false);
    frame.resize(1024, 768);
    if (!frame.OpenFile(QString::fromLocal8Bit(hexFile))) {
        std::fprintf(stderr, "window_write: cannot open %s\n", hexFile);
        return 1;
    }
    QApplication::processEvents();

    testing::AcceptPlacementAndMemories();
    frame.RunCommand(ID_WRITE_DEVICE);
    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    RunUntilEnabled(frame.Action(ID_WRITE_DEVICE));
    const double cpu = CpuSeconds() - cpu0;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall0;

    bool written = false;
    for (const LogLine& line : frame.Log().Lines()) written |= line.text == "Write completed successfuly";
    if (!written) {
        std::fprintf(stderr, "window_write: the write did not complete\n");
        return 1;
    }
    std::printf("%.3f %.3f\n", cpu, wall.count());
    return 0;
}

int IdleLeds(int seconds) {
    QTemporaryDir leds;
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const char* name : {"input3::capslock", "input3::numlock", "input3::scrolllock"}) {
        const std::string folder = leds.path().toStdString() + "/" + name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/brightness") << "0\n";
        ::inotify_add_watch(watch, (folder + "/brightness").c_str(), IN_OPEN);
    }
    CLockIndicators panes(nullptr, std::make_unique<LedKeyboardLocks>(leds.path().toStdString()));
    panes.show();
    QApplication::processEvents();
    char drain[4096];
    while (::read(watch, drain, sizeof drain) > 0) {
    }

    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();

    long opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t offset = 0; offset < n;) {
            inotify_event event{};
            std::memcpy(&event, buffer + offset, sizeof event);
            if ((event.mask & IN_OPEN) != 0) ++opens;
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
    ::close(watch);
    std::printf("%.1f\n", static_cast<double>(opens) * 60.0 / seconds);
    return 0;
}

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "write") == 0) return korvane::WindowWrite(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "idle-leds") == 0) return korvane::IdleLeds(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: window_write write DEVICE_PATH HEX_FILE CHIP | idle-leds SECONDS\n");
    return 2;
}
