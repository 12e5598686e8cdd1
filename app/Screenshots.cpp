// Renders the main window and its dialogs to PNG files on the offscreen platform, for the
// README: korvane-screenshots OUTPUT_FOLDER EXAMPLE_HEX

#include "app/MainFrame.h"
#include "catalogue/SocketPlacement.h"
#include "editor/HexMemDlg.h"
#include "link/Notifications.h"
#include "operations/windows/Diagram.h"
#include "operations/windows/ProgressDlg.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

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

// What the worker reports while the example is written and the Code memory is verified (one cell
// differing), as the window would receive it.
void FeedAWriteAndAVerify(CMainFrame& frame) {
    auto notify = [&frame](std::uint32_t code, std::uint32_t value = 0) {
        frame.Operations().OnWorkerNotify({code, value, {}});
    };
    notify(NTF_WRITE_STARTED_CODE);
    notify(NTF_WRITE_STARTED, 1024);
    notify(NTF_PROGRESS, 1024);
    notify(NTF_WRITE_OK);
    notify(NTF_VERIFY_STARTED_CODE);
    notify(NTF_VERIFY_PROGRESS, 1024);
    const ImageMemory& code = frame.ActiveDocument()->Code();
    for (std::uint32_t word = 0; word < 32; ++word)
        if (code.marks[2 * word] != CellMark::MarkEmpty) notify(NTF_CELL_OK, (2u << 24) | word);
    notify(NTF_CELL_MISMATCH, (2u << 24) | 5);
    notify(NTF_VERIFY_MISMATCHES, 1);
    notify(NTF_VERIFY_OK);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvane-screenshots OUTPUT_FOLDER EXAMPLE_HEX\n");
        return 2;
    }
    QApplication application(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    COptions options;
    options.chipName = "PIC16F84";
    options.manufact = "Microchip";
    CSettingsStore store(std::filesystem::path(config.path().toStdString()) / "Tovak" / "Korvane.conf");
    CancelFlag cancel{0};
    NoPrompts prompts;
    CMainFrame frame(options, store, cancel, &prompts);
    frame.StartUp(false, false);
    frame.resize(1100, 720);
    frame.OpenFile(std::filesystem::path(argv[2]));
    FeedAWriteAndAVerify(frame);

    bool ok = Save(frame, folder, "main-window.png");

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
