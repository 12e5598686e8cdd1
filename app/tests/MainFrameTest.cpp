// The main window on the offscreen platform: the device bar, the commands' states, documents,
// and a write, verify and read of the example through the window's own commands against
// korvane-board.

#include "app/ChildWnd.h"
#include "app/DlgBar.h"
#include "app/KeyboardLocksLinux.h"
#include "app/LockIndicators.h"
#include "app/MainFrame.h"
#include "app/tests/FrameFixture.h"
#include "catalogue/DeviceTable.h"
#include "code/windows/DisassemblyBar.h"
#include "code/windows/DisassemblyView.h"
#include "editor/FileView.h"
#include "image/DocumentFile.h"
#include "operations/windows/MessageBar.h"
#include "operations/windows/ProgressDlg.h"
#include "operations/windows/RunModeDlg.h"
#include "tests/support/BoardSimulatorProcess.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/Ser2netProcess.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <cstring>
#include <fstream>
#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

namespace korvane {
namespace {

using testing::AcceptPlacementAndMemories;
using testing::WhenDialogOpens;

// Drives the main window through its own commands and bars, with a fake prompter and a settings
// store from the fixture, and for device operations a board simulator process reached through a
// mapped port or through ser2net over RFC 2217. The helpers read the log, count file opens with
// inotify, list combo items, pick bar entries the way a user's activation does, and reload a saved
// file to compare it with an image. Long runs are waited for by polling until the command is
// enabled again, since a run's end is what re-enables it. Dialogs that a command opens modally are
// answered by handlers registered before the command runs.
void Accept(QDialog* dialog) { dialog->accept(); }

// Looks for a log line equal to the whole text, not one that merely starts with it.
bool LogHas(CMainFrame& frame, const std::string& text) {
    for (const LogLine& line : frame.Log().Lines())
        if (line.text == text) return true;
    return false;
}

// How many times the file is opened while the action runs.
int OpensOf(const std::string& file, const std::function<void()>& action) {
    // Non-blocking, so the read loop below ends once the queued events are drained instead of
    // waiting for more; the kernel queues every open that happens during the action.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(watch, file.c_str(), IN_OPEN);
    action();
    int opens = 0;
    // Aligned for inotify_event so the buffer can hold the kernel's records as they come.
    alignas(inotify_event) char buffer[4096];
    // Ends when read returns 0 or -1, the latter being what a drained non-blocking descriptor
    // gives; a full 4096-byte buffer is followed by another read.
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        // Each record is a fixed header followed by len bytes of name, so the next one starts
        // sizeof event + len further on; every record counts as one open.
        for (ssize_t at = 0; at < n; ++opens) {
            inotify_event event{};
            // Copied out rather than cast so the header is read the same way whatever the record's
            // offset.
            std::memcpy(&event, buffer + at, sizeof event);
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    ::close(watch);
    return opens;
}

// Copies the list's entries in order so a slice of them can be compared in one QCOMPARE.
QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

}  // namespace

// QTEST_MAIN runs these private slots one by one in the order they are declared.
class MainFrameTest : public QObject {
    Q_OBJECT

public:
    using Fixture = testing::FrameFixture;

private slots:
    void deviceBarListsFollowTheSettings();
    void deviceBarUpgradeOverride();
    void barsAndCommandsCarryTheirNames();
    void lockIndicatorsFollowTheKeyboardLeds();
    void commandsFollowTheImage();
    void pickingADeviceRelaysTheOpenImage();
    void savesWriteTheImagesOwnLayoutWhateverTheBarShows();
    void binaryFileQuestions();
    void binaryFileMustFitTheDevicesDataMemory();
    void layoutAndRecentFilesAreKept();
    void disassemblyWindowFollowsTheDocumentAndIsKept();
    void writeVerifyAndReadThroughTheWindow();
    void serviceModesAndChecksumsThroughTheWindow();
    void boardInfoAndRunModeThroughTheWindow();
    void closingDuringALongWriteStopsItAndLeavesTheLayoutUnsaved();
    void deviceConfigurationStoresTheWordOfTheImagesDevice();
    void unreadableSettingsAreSaidOnceInTheLog();
    void writeVerifyAndReadThroughANetworkPort();
    void serverStoppedMidWriteLeavesTheWindowUsable();
};

void MainFrameTest::deviceBarListsFollowTheSettings() {
    // With no saved maker the bar falls back to [All], which lists every device the catalogue
    // counts.
    COptions saved;  // "Manufact" empty
    saved.chipName = "PIC16F84";
    Fixture fixture(saved);
    auto frame = fixture.Start();
    CDlgBar* bar = frame->DeviceBar();
    QCOMPARE(bar->ManufacturerList()->currentText(), QStringLiteral("[All]"));
    QCOMPARE(static_cast<std::size_t>(bar->DeviceList()->count()), GetChipCount());
    // Only the first eight entries are pinned; the list may hold more ports after them.
    QCOMPARE(Items(bar->PortList()).mid(0, 8),
             (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));

    // Ramtron through the list as a user picks it: its 12 devices, sorted, the first chosen.
    const int ramtron = bar->ManufacturerList()->findText(QStringLiteral("Ramtron"));
    // findText gives -1 for a missing entry, which this rules out before the index is used.
    QVERIFY(ramtron > 0);
    bar->ManufacturerList()->setCurrentIndex(ramtron);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick, so the
    // test emits it to run the frame's handler.
    emit bar->ManufacturerList()->activated(ramtron);
    QCOMPARE(bar->DeviceList()->count(), 12);
    QCOMPARE(bar->DeviceList()->currentIndex(), 0);
    // The bar writes straight into fixture.options, so the live options show the pick without a
    // save.
    QCOMPARE(QString::fromStdString(fixture.options.chipName), bar->DeviceList()->itemText(0));
    QCOMPARE(QString::fromStdString(fixture.options.manufact), QStringLiteral("Ramtron"));

    // Picking a port is saved as "CommPort".
    bar->PortList()->setCurrentIndex(3);
    emit bar->PortList()->activated(3);
    // Index 3 is the fourth name in the list checked above.
    QCOMPARE(QString::fromStdString(fixture.options.commPort), QStringLiteral("COM4"));
    QVERIFY(fixture.prompter.messages.empty());
}

// An upgrade start overrides the saved maker and device, and a port that cannot be opened leaves
// the port list with no current entry and one message.
void MainFrameTest::deviceBarUpgradeOverride() {
    COptions saved;
    saved.manufact = "Atmel";
    saved.chipName = "AT24C01";
    saved.commPort = "COM12";
    Fixture fixture(saved);
    auto frame = fixture.Start(/*upgrade=*/true);
    QCOMPARE(frame->DeviceBar()->ManufacturerList()->currentText(), QStringLiteral("Microchip"));
    QCOMPARE(frame->DeviceBar()->DeviceList()->currentText(), QStringLiteral("PIC16F876"));
    QCOMPARE(frame->DeviceBar()->PortList()->currentIndex(), -1);
    QCOMPARE(fixture.prompter.messages.size(), 1U);
    QCOMPARE(fixture.prompter.messages[0].first, std::string("Port can not be opened."));
    // Disabled after an ordinary start, as the next test shows, but offered after an upgrade
    // start.
    QVERIFY(frame->Action(ID_SELECT_MODE)->isEnabled());
}

void MainFrameTest::barsAndCommandsCarryTheirNames() {
    Fixture fixture;
    auto frame = fixture.Start();
    QCOMPARE(frame->DeviceBar()->PortList()->accessibleName(), QStringLiteral("Port"));
    QCOMPARE(frame->DeviceBar()->ManufacturerList()->accessibleName(), QStringLiteral("Manufacturer"));
    QCOMPARE(frame->DeviceBar()->DeviceList()->accessibleName(), QStringLiteral("Device"));
    QCOMPARE(frame->MessageBar()->List()->accessibleName(), QStringLiteral("Messages"));

    // The four toolbars share one row in this order, each button named and shown by its command.
    QStringList titles;
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        // Every toolbar found must sit in the top area; their titles are collected in the order
        // findChildren returns them.
        QCOMPARE(frame->toolBarArea(bar), Qt::TopToolBarArea);
        titles << bar->windowTitle();
        for (QAction* action : bar->actions()) {
            if (action->isSeparator()) continue;
            QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
            // The tooltip is the command's text without its mnemonic ampersand and ellipsis:
            // "&Open..." becomes "Open".
            QCOMPARE(action->toolTip(), action->text().remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        }
    }
    QCOMPARE(titles, (QStringList{"Main", "Edit", "Special", "Operations"}));
    QCOMPARE(frame->Action(59392)->text(), QStringLiteral("File Operations"));
    QCOMPARE(frame->Action(32825)->text(), QStringLiteral("System"));
    QCOMPARE(frame->Action(ID_FILE_NEW)->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(frame->Action(ID_HELP)->shortcut(), QKeySequence(QKeySequence::HelpContents));
}

// The reader takes a folder laid out as <led>/brightness, so the test builds one with three LEDs
// and changes their files to move the lights.
void MainFrameTest::lockIndicatorsFollowTheKeyboardLeds() {
    QTemporaryDir leds;
    const auto setLed = [&leds](const QString& name, const char* brightness) {
        QDir(leds.path()).mkpath(name);
        // One write of "1" or "0" replaces the file's content; the stream closes at the end of the
        // statement.
        std::ofstream(std::filesystem::path(leds.path().toStdString()) / name.toStdString() / "brightness")
            << brightness;
    };
    setLed(QStringLiteral("input3::capslock"), "1");
    setLed(QStringLiteral("input3::numlock"), "0");
    setLed(QStringLiteral("input3::scrolllock"), "0");

    // No frame here: the panes stand alone over their own reader so their reads can be steered
    // directly.
    CLockIndicators indicators(nullptr, std::make_unique<LedKeyboardLocks>(leds.path().toStdString()));
    indicators.show();
    QCOMPARE(indicators.CapsLock()->text(), QStringLiteral("CAP"));
    QCOMPARE(indicators.NumLock()->text(), QString());
    // An unlit pane shows no text but keeps its name for screen readers; the state itself is in
    // the description as "on" or "off".
    QCOMPARE(indicators.NumLock()->accessibleName(), QStringLiteral("NUM"));
    QCOMPARE(indicators.ScrollLock()->accessibleDescription(), QStringLiteral("off"));

    // The panes keep their width whether lit or not, so the status bar does not jump.
    const int capsWidth = indicators.CapsLock()->width();
    // The width fits the text even while blank, so lighting a pane does not resize it.
    QVERIFY(capsWidth >= indicators.CapsLock()->fontMetrics().horizontalAdvance(QStringLiteral("CAP")));
    // Lets the activation that comes with the first shown window be handled now, so that read
    // happens before the LEDs change below.
    QCoreApplication::processEvents();  // the program becomes active as its first window shows
    setLed(QStringLiteral("input3::capslock"), "0");
    setLed(QStringLiteral("input3::numlock"), "1");
    // Idle, they read nothing: no timer wakes them.
    QVERIFY(indicators.findChildren<QTimer*>().isEmpty());
    QCoreApplication::processEvents();
    // Events alone bring no read: the panes still show the LEDs as they were at the last read.
    QCOMPARE(indicators.NumLock()->text(), QString());
    // A lock key anywhere in the program makes them read the LEDs again; another key does not.
    QLineEdit elsewhere;
    QTest::keyClick(&elsewhere, Qt::Key_A);
    QCOMPARE(indicators.NumLock()->text(), QString());
    // A lock key reads all three LEDs at once, so Caps goes dark in the same read that lights Num.
    QTest::keyClick(&elsewhere, Qt::Key_NumLock);
    QCOMPARE(indicators.NumLock()->text(), QStringLiteral("NUM"));
    QCOMPARE(indicators.CapsLock()->text(), QString());
    QCOMPARE(indicators.CapsLock()->width(), capsWidth);
    // So does the program becoming active again: a lock may have changed in another one.
    setLed(QStringLiteral("input3::scrolllock"), "1");
    // Only becoming active reads; going inactive leaves Scroll dark although its file says 1.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QCOMPARE(indicators.ScrollLock()->text(), QString());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(indicators.ScrollLock()->text(), QStringLiteral("SCRL"));

    // The frame's status bar ends with them, as CAP, NUM and SCRL.
    Fixture fixture;
    auto frame = fixture.Start();
    // The frame builds its own indicators, placed on its status bar.
    QVERIFY(frame->LockIndicators() != nullptr);
    QCOMPARE(frame->LockIndicators()->parentWidget(), frame->statusBar());
    QCOMPARE(frame->LockIndicators()->ScrollLock()->accessibleName(), QStringLiteral("SCRL"));
}

void MainFrameTest::commandsFollowTheImage() {
    COptions saved;
    saved.chipName = "PIC16F84";
    saved.manufact = "Microchip";
    Fixture fixture(saved);
    auto frame = fixture.Start();
    // With no image open, the commands that need one are off while Read and Erase, which make or
    // clear a chip's contents, are on.
    QVERIFY(!frame->Action(ID_WRITE_DEVICE)->isEnabled());
    QVERIFY(!frame->Action(ID_VERIFY_DEVICE)->isEnabled());
    QVERIFY(!frame->Action(ID_FILE_SAVE)->isEnabled());
    QVERIFY(frame->Action(ID_READ_DEVICE)->isEnabled());
    QVERIFY(frame->Action(ID_ERASE)->isEnabled());
    QVERIFY(!frame->Action(ID_SELECT_MODE)->isEnabled());
    QCOMPARE(frame->windowTitle(), QStringLiteral("Korvane"));

    frame->RunCommand(ID_FILE_NEW);
    QVERIFY(frame->ChildWindow() != nullptr);
    // The PIC16F84 image gets one page per memory.
    QCOMPARE(frame->ChildWindow()->View()->count(), 3);  // Code, Data, Special
    QVERIFY(frame->Action(ID_WRITE_DEVICE)->isEnabled());
    QVERIFY(frame->Action(ID_VERIFY_DEVICE)->isEnabled());
    QVERIFY(frame->Action(ID_CALCULATE_CHECKSUM)->isEnabled());
    QVERIFY(frame->Action(kEditFill)->isEnabled());
    QVERIFY(frame->Action(ID_DEVICE_CONFIGURATION)->isEnabled());
    // The [*] placeholder stays in windowTitle(); Qt shows or hides it by the window's modified
    // state.
    QCOMPARE(frame->windowTitle(), QStringLiteral("Hex File1[*] - Korvane"));

    frame->RunCommand(ID_FILE_CLOSE);
    QVERIFY(frame->ChildWindow() == nullptr);
    QVERIFY(!frame->Action(ID_WRITE_DEVICE)->isEnabled());

    // A serial EEPROM has no blank check and no configuration word.
    const int eeprom = frame->DeviceBar()->DeviceList()->findText(QStringLiteral("24LC256"));
    frame->DeviceBar()->DeviceList()->setCurrentIndex(eeprom);
    emit frame->DeviceBar()->DeviceList()->activated(eeprom);
    frame->RunCommand(ID_FILE_NEW);
    QVERIFY(!frame->Action(ID_BLANK_CHECK)->isEnabled());
    QVERIFY(!frame->Action(ID_DEVICE_CONFIGURATION)->isEnabled());
    QCOMPARE(frame->ChildWindow()->View()->count(), 1);
}

void MainFrameTest::pickingADeviceRelaysTheOpenImage() {
    COptions saved;
    saved.chipName = "PIC16F84";
    Fixture fixture(saved);
    auto frame = fixture.Start();
    frame->RunCommand(ID_FILE_NEW);
    // 2048 bytes of code for the PIC16F84; the relay below resizes the image to the new device's
    // 16384.
    QCOMPARE(frame->ActiveDocument()->Code().Size(), 2048U);

    const int other = frame->DeviceBar()->DeviceList()->findText(QStringLiteral("PIC16F877"));
    frame->DeviceBar()->DeviceList()->setCurrentIndex(other);
    emit frame->DeviceBar()->DeviceList()->activated(other);
    // The open image follows the pick, and the pick is saved as the chip name too.
    QCOMPARE(frame->ActiveDocument()->GetDeviceName(), std::string("PIC16F877"));
    QCOMPARE(frame->ActiveDocument()->Code().Size(), 16384U);
    QCOMPARE(fixture.options.chipName, std::string("PIC16F877"));
}

namespace {

// A missing entry records a failure naming the text, and the helper returns before touching the
// list.
void Choose(QComboBox* list, const QString& text) {
    const int index = list->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// The file, read as korvanectl dump --chip PIC16F84 reads it, holds exactly the image.
bool FileHoldsImage(const std::string& file, const CHexDoc& image) {
    CHexDoc back;
    FakePrompter quiet;
    if (!LoadDocument(back, file, FindChip("PIC16F84"), quiet).IsOk()) return false;
    for (MemoryType type : kMemoryOrder)
        if (back.Memory(type).bytes != image.Memory(type).bytes || back.Memory(type).marks != image.Memory(type).marks)
            return false;
    return true;
}

}  // namespace

// Browsing the makers, then File > Save from the menu; an edit, then a device without room and
// Yes to its question: both files are the PIC16F84 image, whatever the bar showed.
void MainFrameTest::savesWriteTheImagesOwnLayoutWhateverTheBarShows() {
    COptions saved;
    saved.chipName = "PIC16F84";
    saved.manufact = "Microchip";
    Fixture fixture(saved);
    auto frame = fixture.Start();
    const QString file = fixture.config.filePath(QStringLiteral("demo.hex"));
    QVERIFY(QFile::copy(QStringLiteral(EXAMPLES "/pic16f84-demo.hex"), file));
    QVERIFY(frame->OpenFile(file));

    // Picking a maker also moves the device list to that maker's first device, which the save must
    // ignore.
    Choose(frame->DeviceBar()->ManufacturerList(), QStringLiteral("Atmel"));
    QCOMPARE(frame->DeviceBar()->DeviceList()->currentText(), QStringLiteral("AT24C01"));
    frame->Action(ID_FILE_SAVE)->trigger();
    QVERIFY(FileHoldsImage(file.toStdString(), *frame->ActiveDocument()));

    CHexDoc& image = *frame->ActiveDocument();
    // Writes the second byte of the two-byte cell of word 100 and marks both of its bytes defined,
    // so the edit survives reload and comparison.
    image.Code().bytes[2 * 100 + 1] = 0x42;
    image.Code().marks[2 * 100] = image.Code().marks[2 * 100 + 1] = CellMark::MarkDefined;
    image.SetModified();
    // A copy taken before the relay: the relay changes the document, and the file must match the
    // image as it was edited.
    const CHexDoc edited = image;
    Choose(frame->DeviceBar()->ManufacturerList(), QStringLiteral("[All]"));
    // Makes the prompter answer Yes to the three-way question that a device without room asks; the
    // check after shows the edit saved in the PIC16F84 layout before the image moves.
    fixture.prompter.fixedThreeWay = true;
    fixture.prompter.threeWay = Answer::Yes;
    Choose(frame->DeviceBar()->DeviceList(), QStringLiteral("24LC16B"));
    QVERIFY(FileHoldsImage(file.toStdString(), edited));
    QCOMPARE(frame->ActiveDocument()->GetDeviceName(), std::string("24LC16B"));
}

void MainFrameTest::binaryFileQuestions() {
    COptions saved;
    saved.chipName = "PIC16F84";
    Fixture fixture(saved);
    auto frame = fixture.Start();
    const std::string big = fixture.config.filePath(QStringLiteral("big.bin")).toStdString();
    // 70000 bytes, over the 65536 the loader takes; the default answer continues the load.
    std::ofstream(big, std::ios::binary) << std::string(70000, '\x5A');
    QVERIFY(frame->OpenFile(QString::fromStdString(big)));
    QCOMPARE(fixture.prompter.questions.size(), 1U);
    QCOMPARE(fixture.prompter.questions[0],
             std::string("File length exceeds 65536 bytes. Only 65536 bytes will be loaded. Do you want to continue?"));
    QCOMPARE(frame->ActiveDocument()->Data().Size(), 65536U);
    // A binary file fills only the Data memory, so one page.
    QCOMPARE(frame->ChildWindow()->View()->count(), 1);
    QCOMPARE(frame->windowTitle(), QStringLiteral("big.bin[*] - Korvane"));

    const std::string empty = fixture.config.filePath(QStringLiteral("empty.bin")).toStdString();
    // Creates a zero-length file; opening it is refused with a message and no window.
    std::ofstream(empty, std::ios::binary).flush();
    QVERIFY(!frame->OpenFile(QString::fromStdString(empty)));
    QVERIFY(frame->ChildWindow() == nullptr);
    QCOMPARE(fixture.prompter.messages.back().first, std::string("File is empty and will not be opened."));
    // A file that did not open leaves the recent list; the one that did is at its top.
    QCOMPARE(frame->RecentFiles().Files(), std::vector<std::string>{big});
}

void MainFrameTest::layoutAndRecentFilesAreKept() {
    Fixture fixture;
    const std::string file = fixture.config.filePath(QStringLiteral("image.hex")).toStdString();
    // A two-record Intel HEX file: one data record, then the end record.
    std::ofstream(file) << ":0400000055308C00EB\r\n:00000001FF\r\n";
    {
        auto frame = fixture.Start();
        bool opened = false;
        // Read once: what the window keeps to notice changes on disk comes from the load.
        QCOMPARE(OpensOf(file, [&] { opened = frame->OpenFile(QString::fromStdString(file)); }), 1);
        QVERIFY(opened);
        frame->Action(32823)->trigger();  // hides the Operations toolbar
        // The size must fit the offscreen screen, or it is not given back on the next start.
        frame->resize(760, 640);  // within the offscreen screen: a larger one is not restored
        // Changed behind the frame's back to show that options set during the run reach the store
        // only at close.
        fixture.options.gotoAddress = 0x21;
        // The values and the layout are not written while the window works: they go in one
        // write as it closes.
        QCOMPARE(fixture.store.Load().gotoAddress, 0);
        QVERIFY(fixture.store.LoadWindowLayout().placement.empty());
        QVERIFY(!frame->SettingsSaved());
        QVERIFY(frame->close());
        // close() runs the single save of options, layout and recent files.
        QVERIFY(frame->SettingsSaved());
    }
    QCOMPARE(fixture.store.Load().gotoAddress, 0x21);
    QCOMPARE(fixture.store.LoadRecentFiles(), std::vector<std::string>{file});
    // A second frame over the same store shows what the first one left.
    auto again = fixture.Start();
    QVERIFY(!again->Action(32823)->isChecked());
    QVERIFY(again->Action(32824)->isChecked());
    QCOMPARE(again->size(), QSize(760, 640));
}

void MainFrameTest::disassemblyWindowFollowsTheDocumentAndIsKept() {
    COptions saved;
    saved.chipName = "PIC16F84";
    Fixture fixture(saved);
    {
        auto frame = fixture.Start();
        CDisassemblyBar* bar = frame->DisassemblyBar();
        // Hidden after a first start; its toggle action carries the menu text.
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->toggleViewAction()->text(), QStringLiteral("Disassembly window"));
        bar->toggleViewAction()->trigger();
        QVERIFY(bar->isVisible());
        frame->RunCommand(ID_FILE_NEW);
        // 1024 lines for the 2048-byte code memory, one per two bytes, as 8192 for 16384 below.
        QCOMPARE(bar->View()->Model().LineCount(), 1024U);
        frame->ChildWindow()->View()->GoToAddress(0x20);
        // Moving in the image view moves the disassembly's current line to the same address.
        QCOMPARE(bar->View()->Model().Current(), 0x20U);

        const int other = frame->DeviceBar()->DeviceList()->findText(QStringLiteral("PIC16F877"));
        frame->DeviceBar()->DeviceList()->setCurrentIndex(other);
        emit frame->DeviceBar()->DeviceList()->activated(other);
        QCOMPARE(bar->View()->Model().LineCount(), 8192U);
        frame->RunCommand(ID_FILE_CLOSE);
        // With no document the disassembly has no lines.
        QCOMPARE(bar->View()->Model().LineCount(), 0U);
        QVERIFY(frame->close());
    }
    auto again = fixture.Start();
    // The bar's visibility was saved at close and comes back on the next start.
    QVERIFY(again->DisassemblyBar()->isVisible());
}

void MainFrameTest::writeVerifyAndReadThroughTheWindow() {
    QTemporaryDir folder;
    // The simulator runs in its own temporary folder and exposes a device path that COM1 is mapped
    // to through portPaths.
    testing::BoardSimulatorProcess board(KORVANE_BOARD, folder.path().toStdString());
    QVERIFY(!board.DevicePath().empty());
    COptions saved;
    saved.chipName = "PIC16F84";
    saved.manufact = "Microchip";
    saved.commPort = "COM1";
    saved.portPaths["COM1"] = board.DevicePath();
    Fixture fixture(saved);
    auto frame = fixture.Start();
    const QString example = QStringLiteral(EXAMPLES "/pic16f84-demo.hex");
    QVERIFY(frame->OpenFile(example));

    // The handler for the next dialog is registered before this one is accepted, because accepting
    // is what opens it and a modal dialog with no handler would wait.
    WhenDialogOpens([](QDialog* placement) {
        QCOMPARE(placement->windowTitle(), QStringLiteral("PIC16F84"));
        WhenDialogOpens(Accept);  // then the Destination Memory dialog, all three memories
        placement->accept();
    });
    frame->RunCommand(ID_WRITE_DEVICE);
    // The run's end re-enables the commands by itself.
    QVERIFY(!frame->Action(ID_WRITE_DEVICE)->isEnabled());
    QVERIFY(!frame->Action(ID_FILE_OPEN)->isEnabled());
    QVERIFY(frame->ChildWindow()->View()->IsReadOnly());
    // QTRY keeps the event loop running and checks again until the command comes back or 30
    // seconds pass.
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_WRITE_DEVICE)->isEnabled(), 30000);
    QVERIFY(LogHas(*frame, "Write completed successfuly"));
    QVERIFY(!frame->ChildWindow()->View()->IsReadOnly());

    AcceptPlacementAndMemories();
    frame->RunCommand(ID_VERIFY_DEVICE);
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_VERIFY_DEVICE)->isEnabled(), 30000);
    QVERIFY(LogHas(*frame, "Verify done"));
    QVERIFY(LogHas(*frame, "All the cells from file were successfully compared"));
    QVERIFY(!LogHas(*frame, "VERIFY OPERATION COMPLETED WITH ERRORS."));

    // Read the chip into a new image through the window, and compare with the file.
    CHexDoc expected;
    FakePrompter quiet;
    // Loaded here on its own, so the read image is compared with the file and not with the frame's
    // document.
    QVERIFY(LoadDocument(expected, example.toStdString(), FindChip("PIC16F84"), quiet).IsOk());
    AcceptPlacementAndMemories();
    frame->RunCommand(ID_READ_DEVICE);
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_READ_DEVICE)->isEnabled(), 30000);
    QVERIFY(LogHas(*frame, "Read completed successfuly"));
    CHexDoc* read = frame->ActiveDocument();
    QVERIFY(read != nullptr);
    for (MemoryType type : kMemoryOrder) {
        const ImageMemory& want = expected.Memory(type);
        const ImageMemory& got = read->Memory(type);
        QCOMPARE(got.Size(), want.Size());
        for (std::uint32_t i = 0; i < want.Size(); ++i)
            if (want.marks[i] != CellMark::MarkEmpty) QCOMPARE(got.bytes[i], want.bytes[i]);
    }
    // The progress dialog closes at the run's end as well.
    QVERIFY(!frame->ProgressDialog()->isVisible());
}

// A frame on COM1 = a fresh korvane-board.
struct BoardFixture {
    // Builds the board from folder, which is valid only because folder is declared first and so
    // built first.
    explicit BoardFixture(const char* device, std::vector<std::string> boardArguments = {})
        : board(KORVANE_BOARD, folder.path().toStdString(), std::move(boardArguments)) {
        COptions saved;
        saved.chipName = device;
        saved.manufact = "Microchip";
        saved.portPaths["COM1"] = board.DevicePath();
        // Made last, because its options need the board's device path.
        fixture = std::make_unique<MainFrameTest::Fixture>(saved);
    }
    // Members are built in this order, so this must stay above board.
    QTemporaryDir folder;
    testing::BoardSimulatorProcess board;
    std::unique_ptr<MainFrameTest::Fixture> fixture;
};

void MainFrameTest::serviceModesAndChecksumsThroughTheWindow() {
    BoardFixture setup("PIC16F876");
    Fixture& fixture = *setup.fixture;
    // Both flags on: upgrade mode may be selected and the firmware checksum is allowed.
    auto frame = fixture.Start(/*upgrade=*/true, /*checksum=*/true);  // as FWDIGEST starts it
    frame->RunCommand(ID_FILE_NEW);

    // Main mode: the image's own checksum by its device's rule; this device has none.
    frame->RunCommand(ID_CALCULATE_CHECKSUM);
    QCOMPARE(fixture.prompter.messages.size(), 1U);
    QCOMPARE(fixture.prompter.messages[0].first,
             std::string("Checksum is not supported for the selected device\nThis feature will be implemented in the future"));
    // An error box, unlike the plain box a device with a rule gets at the end.
    QCOMPARE(fixture.prompter.messages[0].second, MessageIcon::Error);

    frame->RunCommand(ID_SELECT_MODE);
    QVERIFY(LogHas(*frame, "Upgrade Mode"));
    QVERIFY(LogHas(*frame, "Korvane firmware can be updated"));
    // Read is for Main mode only, so Upgrade mode turns it off while Write stays on.
    QVERIFY(!frame->Action(ID_READ_DEVICE)->isEnabled());  // Main mode only
    QVERIFY(frame->Action(ID_WRITE_DEVICE)->isEnabled());

    // Upgrade mode: Write asks first, then sends the image as the board's new firmware.
    frame->RunCommand(ID_WRITE_DEVICE);
    // The fake prompter's answer to this question lets the upgrade go ahead.
    QCOMPARE(fixture.prompter.questions.size(), 1U);
    QVERIFY(fixture.prompter.questions[0].starts_with("Attention!\nThis command can rewrite Korvane firmware."));
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_WRITE_DEVICE)->isEnabled() && LogHas(*frame, "Upgrade OK"), 60000);
    QVERIFY(LogHas(*frame, "Upgrade started..."));

    // With the firmware checksum allowed, Calculate Checksum asks the board for its firmware's.
    frame->RunCommand(ID_CALCULATE_CHECKSUM);
    QTRY_VERIFY_WITH_TIMEOUT(LogHas(*frame, "CheckSum OK") && frame->Action(ID_FILE_NEW)->isEnabled(), 60000);
    bool valueLogged = false;
    // The line with the value is "CheckSum " and ten more characters, 19 in all, unlike the
    // shorter status lines.
    for (const LogLine& line : frame->Log().Lines()) valueLogged |= line.text.starts_with("CheckSum ") && line.text.size() == 19;
    QVERIFY(valueLogged);

    frame->RunCommand(ID_SELECT_MODE);
    QVERIFY(LogHas(*frame, "Main Mode"));
    QVERIFY(frame->Action(ID_READ_DEVICE)->isEnabled());

    // A device with a rule: the sum of a blank PIC16C54 image, in a plain box.
    const int other = frame->DeviceBar()->DeviceList()->findText(QStringLiteral("PIC16C54"));
    frame->DeviceBar()->DeviceList()->setCurrentIndex(other);
    emit frame->DeviceBar()->DeviceList()->activated(other);
    frame->RunCommand(ID_FILE_NEW);
    frame->RunCommand(ID_CALCULATE_CHECKSUM);
    // On failure the message itself is shown, so a wrong text is visible in the test output.
    QVERIFY2(fixture.prompter.messages.back().first.starts_with("Checksum = 0x"), fixture.prompter.messages.back().first.c_str());
    QCOMPARE(fixture.prompter.messages.back().second, MessageIcon::None);
    QCOMPARE(frame->ActiveDocument()->GetDeviceName(), std::string("PIC16C54"));
}

// A longer file was cut short on the chip and reported written and counted good, with a
// "Write completed successfuly" for each memory the binary image does not even have.
void MainFrameTest::binaryFileMustFitTheDevicesDataMemory() {
    BoardFixture setup("PIC16F84");  // 64 Data bytes
    Fixture& fixture = *setup.fixture;
    auto frame = fixture.Start();
    // The file opens whole, to be looked at or edited: only the chip has no room for it.
    const std::string tooLong = fixture.config.filePath(QStringLiteral("long.bin")).toStdString();
    std::ofstream(tooLong, std::ios::binary) << std::string(100, '\x5A');
    // The too-long file opens in full; only Write and Verify refuse it.
    QVERIFY(frame->OpenFile(QString::fromStdString(tooLong)));
    QCOMPARE(frame->ActiveDocument()->Data().Size(), 100U);
    const auto refusal = std::make_pair(tooLong + " holds 100 bytes, more than the 64 bytes of the Data memory of "
                                                  "PIC16F84. Probably it was created for another chip.",
                                        MessageIcon::Error);
    // Both commands refuse before any placement question and before the board is touched.
    for (const CommandId command : {ID_WRITE_DEVICE, ID_VERIFY_DEVICE}) {
        fixture.prompter.messages.clear();
        frame->RunCommand(command);  // no placement question: it would wait here for an answer
        QCOMPARE(fixture.prompter.messages.size(), 1U);
        QCOMPARE(fixture.prompter.messages[0], refusal);
        // A refused command stays offered, since no run started.
        QVERIFY(frame->Action(command)->isEnabled());
    }
    QCOMPARE(frame->CountersLabel()->text(), QStringLiteral("Good: 0  Failed: 0"));
    // Nothing at all reached the board.
    QVERIFY(setup.board.ReceivedFrames().empty());

    const std::string fits = fixture.config.filePath(QStringLiteral("fits.bin")).toStdString();
    std::ofstream(fits, std::ios::binary) << std::string(40, '\x5A');
    QVERIFY(frame->OpenFile(QString::fromStdString(fits)));
    // Answers the placement question and the memory choice for all three memories of the device.
    AcceptPlacementAndMemories();  // Code, Data and Special of the device
    frame->RunCommand(ID_WRITE_DEVICE);
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_WRITE_DEVICE)->isEnabled(), 30000);
    std::vector<std::string> lines;
    for (const LogLine& line : frame->Log().Lines())
        if (line.text.starts_with("Write")) lines.push_back(line.text);
    // Only the Data memory is written, so exactly one start line and one end line come out.
    QCOMPARE(lines, (std::vector<std::string>{"Write started (Data Memory)...", "Write completed successfuly"}));
    // One good write, while the refused ones above counted neither way.
    QCOMPARE(frame->CountersLabel()->text(), QStringLiteral("Good: 1  Failed: 0"));
}

void MainFrameTest::boardInfoAndRunModeThroughTheWindow() {
    BoardFixture setup("PIC16F84");
    auto frame = setup.fixture->Start();
    frame->RunCommand(ID_BOARD_INFO);
    QTRY_VERIFY_WITH_TIMEOUT(LogHas(*frame, "Board ID OK"), 30000);
    // The log line comes before the run's end; the command is offered again only then.
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_CHECK_CONNECTION)->isEnabled(), 30000);
    frame->RunCommand(ID_CHECK_CONNECTION);
    QTRY_VERIFY_WITH_TIMEOUT(LogHas(*frame, "Valid connection detected"), 30000);

    // Run mode follows the board: its window shows once the board is in run mode, and its Exit
    // button takes the board out of it again.
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_CHECK_CONNECTION)->isEnabled(), 30000);
    frame->RunCommand(ID_RUN_MODE);
    // The dialog shows only once the board answers that it is in run mode.
    QTRY_VERIFY_WITH_TIMEOUT(frame->RunModeDialog()->isVisible(), 30000);
    QVERIFY(frame->Operations().State().runMode);
    // Emitted by hand, as the dialog's Exit button does, to make the frame take the board out of
    // run mode.
    emit frame->RunModeDialog()->exitRequested();
    QTRY_VERIFY_WITH_TIMEOUT(!frame->RunModeDialog()->isVisible(), 30000);
    QVERIFY(!frame->Operations().State().runMode);
}

void MainFrameTest::closingDuringALongWriteStopsItAndLeavesTheLayoutUnsaved() {
    // Paced by the simulator so the write is still going when the window closes.
    BoardFixture setup("PIC16F877", {"--pace"});  // a full write takes many seconds at 19200 baud
    auto frame = setup.fixture->Start();
    frame->RunCommand(ID_FILE_NEW);
    AcceptPlacementAndMemories();
    frame->RunCommand(ID_WRITE_DEVICE);
    // Checked right after the command: the write runs on while the test goes on.
    QVERIFY(frame->Queue().IsRunning());
    // Waits its three seconds, then stops the write at the end of a block and says so.
    QVERIFY(frame->close());
    QVERIFY(!frame->Queue().IsRunning());
    // The frame's ending records that a run was stopped.
    QCOMPARE(frame->Ending().ExitCode(), kExitRunStopped);
    QVERIFY(std::any_of(frame->Log().Lines().begin(), frame->Log().Lines().end(), [](const LogLine& line) {
        return line.text.starts_with("Write stopped at cell ") && line.text.ends_with(
            " because the window was closed: the device holds only part of the image.");
    }));
    QCOMPARE(setup.board.ReceivedFrames().back(), std::string("02 02 00 FC"));  // back to no device
    // A close that stopped a run saves neither the bars nor the window placement.
    QVERIFY(setup.fixture->store.LoadWindowLayout().barState.empty());
    QVERIFY(setup.fixture->store.LoadWindowLayout().placement.empty());
}

void MainFrameTest::deviceConfigurationStoresTheWordOfTheImagesDevice() {
    COptions saved;
    saved.chipName = "PIC16F84";
    Fixture fixture(saved);
    auto frame = fixture.Start();
    frame->RunCommand(ID_FILE_NEW);
    // The bar shows another device; the command edits the image's own and shows it in the bar.
    fixture.options.chipName = "PIC16F877";
    QString title;
    WhenDialogOpens([&title](QDialog* dialog) {
        title = dialog->windowTitle();
        dialog->accept();
    });
    frame->RunCommand(ID_DEVICE_CONFIGURATION);
    // The dialog is titled with the image's device, not the options' one.
    QCOMPARE(title, QStringLiteral("PIC16F84"));
    QCOMPARE(fixture.options.chipName, std::string("PIC16F84"));
    // Running the command puts the image's device back into the options and on the bar.
    QCOMPARE(frame->DeviceBar()->DeviceList()->currentText(), QStringLiteral("PIC16F84"));
    const ImageMemory& special = frame->ActiveDocument()->Special();
    // Accepting the dialog leaves cells 14 and 15 of the Special memory marked defined.
    QCOMPARE(special.marks[14], CellMark::MarkDefined);
    QCOMPARE(special.marks[15], CellMark::MarkDefined);

    // Cancel leaves the image as it was, byte for byte.
    const std::vector<std::uint8_t> before = special.bytes;
    WhenDialogOpens([](QDialog* dialog) { dialog->reject(); });
    frame->RunCommand(ID_DEVICE_CONFIGURATION);
    // Rejecting changes no byte.
    QVERIFY(special.bytes == before);
}

void MainFrameTest::unreadableSettingsAreSaidOnceInTheLog() {
    Fixture fixture;
    std::filesystem::create_directories(fixture.store.File().parent_path());
    // Ten raw bytes, counted because they include a NUL, make a settings file the store cannot
    // read.
    std::ofstream(fixture.store.File(), std::ios::binary) << std::string("\x00\x01\xfe[\x80\n\x7f=\x90\n", 10);
    const auto said = [](CMainFrame& frame) {
        return std::count_if(frame.Log().Lines().begin(), frame.Log().Lines().end(),
                             [](const LogLine& line) { return line.text.starts_with("The settings in "); });
    };
    // The load reports the unreadable file; the frame then says so once in its log.
    fixture.options = fixture.store.Load();
    QCOMPARE(said(*fixture.Start()), 1);
    std::string error;
    // Saving rewrites the file in the store's own form, as the frame does at exit.
    QVERIFY(fixture.store.Save(fixture.options, error));  // as at exit
    fixture.options = fixture.store.Load();  // the next start finds the file readable
    // The next start has nothing to report.
    QCOMPARE(said(*fixture.Start()), 0);
}

// A board served by ser2net over RFC 2217 on the loopback interface; the port is typed into
// the device bar.
struct NetworkBoardFixture {
    // Builds state from folder, declared first, so folder exists by then; the board, server and
    // fixture follow in the body because each needs what came before.
    NetworkBoardFixture(const char* device, std::vector<std::string> boardArguments = {})
        : state(folder.path().toStdString() + "/chip.state") {
        // The board keeps the chip's contents in this file, which the test reads after the write.
        boardArguments.insert(boardArguments.end(), {"--state", state});
        board = std::make_unique<testing::BoardSimulatorProcess>(KORVANE_BOARD, folder.path().toStdString(), boardArguments);
        server = std::make_unique<testing::Ser2netProcess>(
            folder.path().toStdString(), std::vector<testing::Ser2netProcess::Line>{{board->DevicePath(), "telnet(rfc2217)"}});
        // The name the user would type, with the server's actual port.
        portName = "rfc2217://127.0.0.1:" + std::to_string(server->Port());
        COptions saved;
        saved.chipName = device;
        saved.manufact = "Microchip";
        fixture = std::make_unique<MainFrameTest::Fixture>(saved);
    }
    // Types the network port into the device bar as a user does.
    void TypePort(CMainFrame& frame) const {
        // The port list is editable; selectAll makes the typing replace what it shows.
        QLineEdit* typed = frame.DeviceBar()->PortList()->lineEdit();
        typed->setFocus();
        typed->selectAll();
        QTest::keyClicks(typed, QString::fromStdString(portName));
        // Return commits the typed name, which the bar saves as the port.
        QTest::keyClick(typed, Qt::Key_Return);
    }
    QTemporaryDir folder;
    std::string state;
    std::unique_ptr<testing::BoardSimulatorProcess> board;
    std::unique_ptr<testing::Ser2netProcess> server;
    std::string portName;
    std::unique_ptr<MainFrameTest::Fixture> fixture;
};

void MainFrameTest::writeVerifyAndReadThroughANetworkPort() {
    // The test is skipped where no ser2net executable is found.
    if (testing::Ser2netProcess::Executable().empty()) QSKIP("ser2net is not installed");
    NetworkBoardFixture setup("PIC16F84");
    auto frame = setup.fixture->Start();
    setup.TypePort(*frame);
    // The typed name is kept as typed, both in the options and on the bar.
    QCOMPARE(setup.fixture->options.commPort, setup.portName);
    QCOMPARE(frame->DeviceBar()->PortList()->currentText().toStdString(), setup.portName);
    QVERIFY(frame->OpenFile(QStringLiteral(EXAMPLES "/pic16f84-demo.hex")));

    AcceptPlacementAndMemories();
    frame->RunCommand(ID_WRITE_DEVICE);
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_WRITE_DEVICE)->isEnabled(), 30000);
    QVERIFY(LogHas(*frame, "Write completed successfuly"));
    CHexDoc example;
    FakePrompter quiet;
    QVERIFY(LoadDocument(example, EXAMPLES "/pic16f84-demo.hex", FindChip("PIC16F84"), quiet).IsOk());
    char first[32];
    const ImageMemory& code = example.Memory(MemoryType::Code);
    // The first code cell as four hex digits after "0000: ", the line the test expects in the
    // board's state file.
    std::snprintf(first, sizeof first, "0000: %02X%02X", code.bytes[0], code.bytes[1]);
    std::ifstream stateFile(setup.state);
    const std::string chip((std::istreambuf_iterator<char>(stateFile)), std::istreambuf_iterator<char>());
    // On failure the whole state file is printed.
    QVERIFY2(chip.find(std::string("mode 6 code\n") + first) != std::string::npos, chip.c_str());

    AcceptPlacementAndMemories();
    frame->RunCommand(ID_VERIFY_DEVICE);
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_VERIFY_DEVICE)->isEnabled(), 30000);
    QVERIFY(LogHas(*frame, "All the cells from file were successfully compared"));
    QVERIFY(!LogHas(*frame, "VERIFY OPERATION COMPLETED WITH ERRORS."));

    AcceptPlacementAndMemories();
    frame->RunCommand(ID_READ_DEVICE);
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_READ_DEVICE)->isEnabled(), 30000);
    QVERIFY(LogHas(*frame, "Read completed successfuly"));
    CHexDoc* read = frame->ActiveDocument();
    QVERIFY(read != nullptr);
    // Only the Code memory is compared here, and only the cells the file defines.
    for (std::uint32_t i = 0; i < code.Size(); ++i)
        if (code.marks[i] != CellMark::MarkEmpty) QCOMPARE(read->Memory(MemoryType::Code).bytes[i], code.bytes[i]);
}

void MainFrameTest::serverStoppedMidWriteLeavesTheWindowUsable() {
    if (testing::Ser2netProcess::Executable().empty()) QSKIP("ser2net is not installed");
    NetworkBoardFixture setup("PIC16F877", {"--pace"});  // a full write takes many seconds at 19200 baud
    auto frame = setup.fixture->Start();
    setup.TypePort(*frame);
    frame->RunCommand(ID_FILE_NEW);
    AcceptPlacementAndMemories();
    frame->RunCommand(ID_WRITE_DEVICE);
    const auto writes = [&setup] {
        int count = 0;
        // Counts the frames whose second field, the two characters at offset 3 of text laid out
        // like "02 02 00 FC", reads 04.
        for (const std::string& frameSent : setup.board->ReceivedFrames()) count += frameSent.substr(3, 2) == "04";
        return count;
    };
    // At least three such frames show the write under way before the server goes.
    QTRY_VERIFY_WITH_TIMEOUT(writes() >= 3, 30000);
    setup.server->Stop();
    // The failed run must still end and give the commands back.
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_WRITE_DEVICE)->isEnabled(), 30000);
    QVERIFY(LogHas(*frame, "Write failed"));
    // The log names the port and says the server closed the connection.
    QVERIFY(LogHas(*frame, setup.portName + ": the server closed the connection; check the terminal server and the network"));
    QVERIFY(frame->Action(ID_FILE_OPEN)->isEnabled());
    // The image is editable again after the failure.
    QVERIFY(!frame->ChildWindow()->View()->IsReadOnly());
}

}  // namespace korvane

QTEST_MAIN(korvane::MainFrameTest)
#include "MainFrameTest.moc"
