// The window's side of a numbered batch on the offscreen platform: the Serial Numbers dialog,
// the status bar counters, and writes through the window against korvane-board.

#include "app/MainFrame.h"
#include "app/SerialNumberDlg.h"
#include "automation/Macro.h"
#include "tests/support/BoardSimulatorProcess.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/ModalDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <functional>

namespace korvane {
namespace {

using testing::AcceptPlacementAndMemories;

// Searches every descendant of parent of the given widget type, not only direct children, and
// returns the first one whose accessible name matches exactly. It returns nullptr when none
// matches, so callers check the result before using it.
template <typename Widget>
Widget* ByName(QWidget* parent, const QString& accessibleName) {
    for (Widget* widget : parent->findChildren<Widget*>())
        if (widget->accessibleName() == accessibleName) return widget;
    return nullptr;
}

}  // namespace

// Qt Test runs each private slot below as a separate test case, in the order they are declared.
class ProductionWindowTest : public QObject {
    Q_OBJECT
private slots:
    void dialogIsNamedAndWorksFromTheKeyboard();
    void numberedWritesThroughTheWindow();
    void aBatchTheWindowCannotHoldIsNeverOverwritten();
    void aBatchThatCannotBeReadRefusesWritesUntilItIsFixed();
    void aPortThatDoesNotOpenCountsNoChip();
};

void ProductionWindowTest::dialogIsNamedAndWorksFromTheKeyboard() {
    // The starting setting has next 5 and one free hole, 2, so the final check on chosen.free
    // shows that typing a new next number drops the old holes.
    SerialNumberSetting setting;
    setting.next = 5;
    setting.free = {2};
    CSerialNumberDlg dialog(setting, "PIC16F84");
    dialog.show();
    // Key clicks only reach a window that is on screen, so the test waits until the dialog is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Every control carries its label as its name.
    auto* enabled = ByName<QCheckBox>(&dialog, QStringLiteral("Give each chip its own serial number"));
    auto* memory = ByName<QComboBox>(&dialog, QStringLiteral("Memory"));
    auto* address = ByName<QLineEdit>(&dialog, QStringLiteral("Address"));
    auto* size = ByName<QSpinBox>(&dialog, QStringLiteral("Size in bytes"));
    auto* order = ByName<QComboBox>(&dialog, QStringLiteral("Byte order"));
    auto* next = ByName<QLineEdit>(&dialog, QStringLiteral("Next number"));
    // All six lookups must succeed before any of them is used; Step is only checked for presence
    // and keeps its default.
    QVERIFY(enabled && memory && address && size && order && next);
    QVERIFY(ByName<QSpinBox>(&dialog, QStringLiteral("Step")));

    enabled->setChecked(true);
    memory->setCurrentIndex(1);  // Data: 64 bytes on this device
    // Address 0x3F with size 2 covers bytes 0x3F and 0x40; 0x40 is 64, one past the last index of
    // a 64-byte memory, so the first OK below must be refused.
    address->setText(QStringLiteral("0x3F"));
    size->setValue(2);
    // Enter presses OK, which refuses a number running past the memory and says why.
    QTest::keyClick(next, Qt::Key_Return);
    // The dialog stays visible because OK refused to close it, and the error label explains why.
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.ErrorLabel()->isVisible());
    QVERIFY(dialog.ErrorLabel()->text().contains(QStringLiteral("past the end")));

    // Address 0x3E with size 2 covers bytes 0x3E and 0x3F, which fits, and order index 1 is the
    // big-endian entry, as the comparison at the end shows.
    address->setText(QStringLiteral("0x3E"));
    order->setCurrentIndex(1);
    next->setText(QStringLiteral("1000"));
    QTest::keyClick(next, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const SerialNumberSetting chosen = dialog.Setting();
    QVERIFY(chosen.enabled);
    QVERIFY(chosen.place == (SerialPlace{MemoryType::Data, 0x3E, 2, SerialPlace::Order::Big, 1}));
    QCOMPARE(chosen.next, std::uint64_t{1000});
    QVERIFY(chosen.free.empty());  // a new count forgets the old holes

    // A second dialog opened from the accepted setting must close on Escape with a Rejected
    // result.
    CSerialNumberDlg again(chosen, "PIC16F84");
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTest::keyClick(&again, Qt::Key_Escape);
    QCOMPARE(again.result(), int(QDialog::Rejected));
}

void ProductionWindowTest::numberedWritesThroughTheWindow() {
    QTemporaryDir folder;
    // Pointing XDG_CONFIG_HOME at the temporary folder makes the window read its settings and the
    // Serial.conf written below from there.
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    // The first write's first frame gets no reply: that chip fails, the next one is good.
    testing::BoardSimulatorProcess board(KORVANE_BOARD, folder.path().toStdString(), {"--fault", "noreply@cmd=4#1"});
    // An empty device path means the board simulator did not start, and nothing after this could
    // work.
    QVERIFY(!board.DevicePath().empty());
    COptions options;
    options.chipName = "PIC16F84";
    options.manufact = "Microchip";
    options.commPort = "COM1";
    // The window's COM1 name is mapped to the simulator's device path, so writes through COM1
    // reach the simulated board.
    options.portPaths["COM1"] = board.DevicePath();
    const std::filesystem::path config = std::filesystem::path(folder.path().toStdString()) / "Tovak";
    std::filesystem::create_directories(config);
    // The batch puts a 2-byte big-endian number at Data address 0x10, and the next number is 1000.
    std::ofstream(config / "Serial.conf") << "enabled=1\nplace=data:0x10:2:be\nnext=1000\n";
    CSettingsStore store(config / "Korvane.conf");
    CancelFlag cancel{0};
    FakePrompter prompter;
    CMainFrame frame(options, store, cancel, &prompter);
    frame.StartUp(false, false);
    QVERIFY(frame.OpenFile(QStringLiteral(EXAMPLES "/pic16f84-demo.hex")));
    // Both counters start at zero before any write.
    QCOMPARE(frame.CountersLabel()->text(), QStringLiteral("Good: 0  Failed: 0"));

    // Reads the whole serial number file again on each call, so every check sees what is on disk
    // after the latest write.
    const auto serialFile = [&frame] {
        std::ifstream in(frame.SerialNumberFile());
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Joins the bytes at 0x10 and 0x11 with the high byte first. For example, 0x03 and 0xE8 give
    // 0x03E8, which is 1000.
    const auto dataWord = [&frame] {
        const auto& data = frame.Session().Document()->Data().bytes;
        return data[0x10] << 8 | data[0x11];
    };

    AcceptPlacementAndMemories();
    frame.RunCommand(ID_WRITE_DEVICE);
    // The number is in the image as soon as RunCommand returns, so it is checked at once. The
    // counters change only when the background write ends, so the test polls them for up to 30
    // seconds.
    QCOMPARE(dataWord(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(frame.CountersLabel()->text(), QStringLiteral("Good: 0  Failed: 1"), 30000);
    // The failed chip does not use up its number, so the file still holds next=1000.
    QVERIFY(serialFile().find("next=1000\n") != std::string::npos);

    AcceptPlacementAndMemories();
    // Write is enabled again only after the previous operation has ended. Waiting for it keeps the
    // second write from being started while the first one is still busy.
    QTRY_VERIFY_WITH_TIMEOUT(frame.Action(ID_WRITE_DEVICE)->isEnabled(), 30000);
    frame.RunCommand(ID_WRITE_DEVICE);
    QCOMPARE(dataWord(), 1000);  // the failed chip's number again
    QTRY_COMPARE_WITH_TIMEOUT(frame.CountersLabel()->text(), QStringLiteral("Good: 1  Failed: 1"), 30000);
    // A good chip uses up its number, so next moves on to 1001.
    QVERIFY(serialFile().find("next=1001\n") != std::string::npos);
    bool logged = false;
    // The log must hold the number in decimal with its 4-digit hex form: 1000 is 0x03E8.
    for (const LogLine& line : frame.Log().Lines()) logged = logged || line.text == "Serial number 1000 (0x03E8)";
    QVERIFY(logged);

    // A macro of Write and Verify numbers the chip and uses the number once both ended well.
    RunMacro("Write\r\nVerify\r\n", frame.Operations());
    QCOMPARE(dataWord(), 1001);
    QTRY_COMPARE_WITH_TIMEOUT(frame.CountersLabel()->text(), QStringLiteral("Good: 2  Failed: 1"), 30000);
    // The number 1001 is used up only after both Write and Verify succeed, so next becomes 1002.
    QVERIFY(serialFile().find("next=1002\n") != std::string::npos);
    bool verified = false;
    for (const LogLine& line : frame.Log().Lines()) verified = verified || line.text == "Verify done";
    QVERIFY(verified);

    // View > Reset counters.
    QAction* reset = frame.Action(ID_RESET_COUNTERS);
    QCOMPARE(reset->text(), QStringLiteral("Reset counters"));
    reset->trigger();
    // Triggering the action sets both counters back to zero at once.
    QCOMPARE(frame.CountersLabel()->text(), QStringLiteral("Good: 0  Failed: 0"));
    QVERIFY(frame.Action(ID_SERIAL_NUMBERS)->isEnabled());
}

// Each case gives a batch file the window must refuse before its dialog opens. In the first,
// another holder has the file's lock. In the second, next cannot be read as a number. In both, the
// file must stay byte for byte as it was.
void ProductionWindowTest::aBatchTheWindowCannotHoldIsNeverOverwritten() {
    struct Case {
        const char* name;
        const char* content;
        bool heldElsewhere;
        const char* why;
    };
    for (const Case& c : {Case{"held by korvanectl", "enabled=1\nplace=data:0:2\nnext=700\n", true, "in use"},
                          Case{"unreadable", "enabled=1\nnext=seven hundred\n", false, "next is a number"}}) {
        QTemporaryDir folder;
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        const std::filesystem::path config = std::filesystem::path(folder.path().toStdString()) / "Tovak";
        std::filesystem::create_directories(config);
        std::ofstream(config / "Serial.conf") << c.content;
        // Acquire on the same path takes the lock as another program would. In the unreadable case
        // the lock is never acquired.
        CSerialNumberLock otherProgram;
        std::string error;
        if (c.heldElsewhere) QVERIFY(otherProgram.Acquire(config / "Serial.conf", error));
        COptions options;
        options.chipName = "PIC16F84";
        CSettingsStore store(config / "Korvane.conf");
        CancelFlag cancel{0};
        FakePrompter prompter;
        CMainFrame frame(options, store, cancel, &prompter);
        frame.StartUp(false, false);
        // Messages shown during start-up are cleared, so only the refusal is counted below.
        prompter.messages.clear();

        // Refused before the dialog: one that opens is closed at once, and counted.
        bool dialogOpened = false;
        // A modal dialog would run its own event loop inside RunCommand. This timer checks every 5
        // ms for an active modal dialog, rejects any it finds and records that one opened, so a
        // wrong code path cannot leave the test stuck.
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, [&dialogOpened] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialogOpened = true;
                dialog->reject();
            }
        });
        closer.start();
        frame.RunCommand(ID_SERIAL_NUMBERS);
        QVERIFY2(!dialogOpened, c.name);
        QVERIFY2(prompter.messages.size() == 1, c.name);
        // Exactly one message must be shown, and it must contain the case's reason text.
        QVERIFY2(prompter.messages[0].first.find(c.why) != std::string::npos, prompter.messages[0].first.c_str());
        std::ifstream in(config / "Serial.conf");
        QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), std::string(c.content));
    }
}

void ProductionWindowTest::aBatchThatCannotBeReadRefusesWritesUntilItIsFixed() {
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    const std::filesystem::path config = std::filesystem::path(folder.path().toStdString()) / "Tovak";
    std::filesystem::create_directories(config);
    // The third line, next=ten, cannot be read, so the window must refuse every write.
    std::ofstream(config / "Serial.conf") << "enabled=1\nplace=data:0x10:2:be\nnext=ten\n";
    COptions options;
    options.chipName = "PIC16F84";
    options.manufact = "Microchip";
    options.commPort = "/nonexistent/port";  // never reached: the write is refused first
    CSettingsStore store(config / "Korvane.conf");
    CancelFlag cancel{0};
    FakePrompter prompter;
    CMainFrame frame(options, store, cancel, &prompter);
    frame.StartUp(false, false);
    QVERIFY(frame.OpenFile(QStringLiteral(EXAMPLES "/pic16f84-demo.hex")));
    // The Data bytes are copied before the write so the test can prove the refused write left the
    // image unchanged.
    const std::vector<std::uint8_t> image = frame.Session().Document()->Data().bytes;

    AcceptPlacementAndMemories();
    frame.RunCommand(ID_WRITE_DEVICE);
    // The operation queue never started, so the port was never touched.
    QVERIFY(!frame.Queue().IsRunning());
    const std::string refused = frame.Log().Lines().back().text;
    QVERIFY2(refused.starts_with("Not written: " + (config / "Serial.conf").string() + ":3: next is a number"),
             refused.c_str());
    // The refusal also tells the user where to fix it: the Serial Numbers menu item.
    QVERIFY2(refused.find("Operations > Serial Numbers...") != std::string::npos, refused.c_str());
    QVERIFY(frame.Session().Document()->Data().bytes == image);
    QCOMPARE(frame.CountersLabel()->text(), QStringLiteral("Good: 0  Failed: 0"));

    // Fixed by hand: Serial Numbers... reads it again and the batch numbers the next write.
    std::ofstream(config / "Serial.conf") << "enabled=1\nplace=data:0x10:2:be\nnext=10\n";
    testing::WhenDialogOpens([](QDialog* dialog) { dialog->reject(); });
    // Opening Serial Numbers... reads the file again even when the dialog is cancelled, which
    // clears the refusal and loads next=10.
    frame.RunCommand(ID_SERIAL_NUMBERS);
    QVERIFY(!frame.Operations().Production().WritesRefused());
    QVERIFY(frame.Operations().Production().SerialNumbers() != nullptr);
    QCOMPARE(frame.Operations().Production().SerialNumbers()->Saved().next, std::uint64_t{10});
}

void ProductionWindowTest::aPortThatDoesNotOpenCountsNoChip() {
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    COptions options;
    options.chipName = "PIC16F84";
    options.manufact = "Microchip";
    // The port is a path inside the temporary folder that is never created, so opening it must
    // fail.
    options.commPort = folder.filePath(QStringLiteral("no-such-port")).toStdString();
    CSettingsStore store(std::filesystem::path(folder.path().toStdString()) / "Tovak" / "Korvane.conf");
    CancelFlag cancel{0};
    FakePrompter prompter;
    CMainFrame frame(options, store, cancel, &prompter);
    frame.StartUp(false, false);
    QVERIFY(frame.OpenFile(QStringLiteral(EXAMPLES "/pic16f84-demo.hex")));

    AcceptPlacementAndMemories();
    frame.RunCommand(ID_WRITE_DEVICE);
    // The test waits until Write is enabled again and the queue is idle, so the port failure has
    // been fully handled before the log is checked.
    QTRY_VERIFY_WITH_TIMEOUT(frame.Action(ID_WRITE_DEVICE)->isEnabled() && !frame.Queue().IsRunning(), 30000);
    bool portFailed = false;
    for (const LogLine& line : frame.Log().Lines()) portFailed = portFailed || line.text == "Can not open COM port";
    QVERIFY(portFailed);
    // A port that will not open counts as neither good nor failed, so both counters stay at zero.
    QCOMPARE(frame.CountersLabel()->text(), QStringLiteral("Good: 0  Failed: 0"));
}

}  // namespace korvane

// QTEST_MAIN supplies main() and the QApplication. The .moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(korvane::ProductionWindowTest)
#include "ProductionWindowTest.moc"
