// Renders the main window and its dialogs to PNG files on the offscreen platform, for the
// README: korvane-screenshots OUTPUT_FOLDER EXAMPLE_HEX BOARD_PORT (a korvane-board's terminal)

#include "app/MainFrame.h"
#include "catalogue/SocketPlacement.h"
#include "editor/HexMemDlg.h"
#include "operations/MainFrameOperations.h"
#include "operations/windows/Diagram.h"
#include "operations/windows/ProgressDlg.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using namespace korvane;

// Message boxes would wait for a click; the pictures need none.
class NoPrompts final : public Prompter {
public:
    void ShowMessage(std::string_view, MessageIcon) override {}
    bool AskYesNo(std::string_view, MessageIcon) override { return true; }
};

bool Save(QWidget& widget, const QDir& folder, const char* name) {
    widget.show();
    QApplication::processEvents();
    const QString path = folder.filePath(QString::fromLatin1(name));
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

// Accepts the next `count` modal dialogs as they open: the socket placement, then the
// Destination Memory dialog with every memory whole.
void AcceptDialogs(int count) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, count]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->accept();
        if (--count == 0) timer->deleteLater();
    });
    timer->start();
}

// Runs one of the window's board commands against the simulated board, as a user would, and
// waits for the run to end (the command is enabled again).
bool RunToTheEnd(CMainFrame& frame, int command) {
    AcceptDialogs(2);
    frame.RunCommand(command);
    QElapsedTimer waited;
    waited.start();
    while (!frame.Action(command)->isEnabled()) {
        if (waited.elapsed() > 60000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: korvane-screenshots OUTPUT_FOLDER EXAMPLE_HEX BOARD_PORT\n");
        return 2;
    }
    QApplication application(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    COptions options;
    options.chipName = "PIC16F84";
    options.manufact = "Microchip";
    options.commPort = "COM1";
    options.portPaths["COM1"] = argv[3];
    CSettingsStore store(std::filesystem::path(config.path().toStdString()) / "Tovak" / "Korvane.conf");
    CancelFlag cancel{0};
    NoPrompts prompts;
    CMainFrame frame(options, store, cancel, &prompts);
    frame.StartUp(false, false);
    frame.resize(1100, 720);
    frame.OpenFile(std::filesystem::path(argv[2]));
    // The picture the README's caption promises: the example written, then verified well.
    bool ok = RunToTheEnd(frame, ID_WRITE_DEVICE) && RunToTheEnd(frame, ID_VERIFY_DEVICE);
    if (!ok) std::fprintf(stderr, "the write or the verify did not end within a minute\n");

    ok = Save(frame, folder, "main-window.png") && ok;

    ProgressModel progress;
    progress.shown = true;
    progress.kind = ProgressModel::Writing;
    progress.name = argv[2];
    progress.status = "Writing...";
    progress.total = 1024;
    progress.done = 640;
    progress.hideEnabled = false;
    frame.ProgressDialog()->Show(progress);
    ok = Save(*frame.ProgressDialog(), folder, "progress.png") && ok;
    frame.ProgressDialog()->hide();

    CDiagram socket(SocketPlacementFor("PIC16F84"), &frame);
    ok = Save(socket, folder, "socket.png") && ok;
    CDiagram adapter(SocketPlacementFor("PIC16F877"), &frame);
    ok = Save(adapter, folder, "socket-adapter.png") && ok;

    CHexMemDlg memories(MemoryRequest{"PIC16F84", ChooserMode::Ranges, true}, &frame);
    ok = Save(memories, folder, "destination-memory.png") && ok;
    return ok ? 0 : 1;
}
