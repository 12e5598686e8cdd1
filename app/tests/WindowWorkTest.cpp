// The main window keeps the user's work and puts the keyboard where it is expected: the modified
// mark after a device pick, a configuration change and a read, the one question of File > Open,
// the focus on the shown memory, every Copy key, the log's own Copy, the device the bar shows,
// the remembered status bar and the names of the toolbars' overflow buttons.

#include "app/ChildWnd.h"
#include "app/DlgBar.h"
#include "app/MainFrame.h"
#include "app/tests/FrameFixture.h"
#include "editor/FileView.h"
#include "editor/HexView.h"
#include "image/HexDoc.h"
#include "link/SerialDevices.h"
#include "operations/windows/MessageBar.h"
#include "tests/support/BoardSimulatorProcess.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/ModalDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace korvane {
namespace {

using testing::AcceptPlacementAndMemories;
using testing::WhenDialogOpens;

using Fixture = testing::FrameFixture;

COptions Pic16F84() {
    COptions options;
    options.chipName = "PIC16F84";
    options.manufact = "Microchip";
    return options;
}

// Answers every modal dialog until it goes: the "Save changes" boxes with `button` (their texts
// kept in `questions`), file dialogs with `file`, or Cancel when it is empty.
class DialogAnswers {
public:
    DialogAnswers(QMessageBox::StandardButton button, QString file) : button_(button), file_(std::move(file)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }
    QStringList questions;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions << box->text();
            box->button(button_)->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (file_.isEmpty()) {
                files->reject();
            } else {
                files->selectFile(file_);
                static_cast<QDialog*>(files)->accept();  // QFileDialog keeps its accept() protected
            }
        }
    }
    QMessageBox::StandardButton button_;
    QString file_;
    QTimer timer_;
};

void PickDevice(CMainFrame& frame, const QString& device) {
    QComboBox* list = frame.DeviceBar()->DeviceList();
    const int index = list->findText(device);
    QVERIFY2(index >= 0, qPrintable(device));
    list->setCurrentIndex(index);
    emit list->activated(index);
}

void PickManufacturer(CMainFrame& frame, const QString& maker) {
    QComboBox* list = frame.DeviceBar()->ManufacturerList();
    const int index = list->findText(maker);
    QVERIFY2(index >= 0, qPrintable(maker));
    list->setCurrentIndex(index);
    emit list->activated(index);
}

CHexView* ShownMemory(CMainFrame& frame) { return frame.ChildWindow()->View()->ActiveView(); }

void Activate(CMainFrame& frame) {
    QApplication::setActiveWindow(&frame);
    QVERIFY(QTest::qWaitForWindowActive(&frame));
}

bool LogHas(CMainFrame& frame, const std::string& text) {
    for (const LogLine& line : frame.Log().Lines())
        if (line.text == text) return true;
    return false;
}

}  // namespace

class WindowWorkTest : public QObject {
    Q_OBJECT

private slots:
    void newAndOpenPutTheKeyboardOnTheShownMemory();
    void openAsksOnceAndACancelledChoiceKeepsTheImage();
    void aDevicePickKeepsTheEditsAndLaysOutTheDeviceShown();
    void browsingTheManufacturersKeepsTheImage();
    void aPickThatCutsValuesAsksFirst();
    void thePortListFollowsAdaptersPluggedInAndOut();
    void aFirstStartUsesTheDeviceTheBarShows();
    void everyCopyKeyCopiesAndTheLogCopiesItsOwnLines();
    void theStatusBarIsRememberedWithTheLayout();
    void toolbarOverflowButtonsAreNamed();
    void readsConfigurationsAndPicksAlwaysAskBeforeTheyGo();
};

void WindowWorkTest::newAndOpenPutTheKeyboardOnTheShownMemory() {
    Fixture fixture(Pic16F84());
    auto frame = fixture.Start();
    frame->RunCommand(ID_FILE_NEW);
    QCOMPARE(frame->focusWidget(), ShownMemory(*frame));
    QTest::keyClicks(frame->focusWidget(), "12");
    QCOMPARE(frame->ActiveDocument()->Code().bytes[0], 0x12);
    QVERIFY(frame->isWindowModified());

    DialogAnswers discard(QMessageBox::No, {});
    QVERIFY(frame->OpenFile(QStringLiteral(EXAMPLES "/pic16f84-demo.hex")));
    QCOMPARE(discard.questions.size(), 1);
    QCOMPARE(frame->focusWidget(), ShownMemory(*frame));
}

void WindowWorkTest::openAsksOnceAndACancelledChoiceKeepsTheImage() {
    Fixture fixture(Pic16F84());
    auto frame = fixture.Start();
    frame->RunCommand(ID_FILE_NEW);
    QTest::keyClicks(ShownMemory(*frame), "7");
    {
        DialogAnswers discard(QMessageBox::No, QStringLiteral(EXAMPLES "/pic16f84-demo.hex"));
        frame->RunCommand(ID_FILE_OPEN);
        QCOMPARE(discard.questions, QStringList{QStringLiteral("Save changes to Hex File1?")});
    }
    QCOMPARE(frame->windowTitle(), QStringLiteral("pic16f84-demo.hex[*] - Korvane"));

    QTest::keyClicks(ShownMemory(*frame), "7");
    const CHexDoc* edited = frame->ActiveDocument();
    {
        DialogAnswers cancelChoice(QMessageBox::No, {});
        frame->RunCommand(ID_FILE_OPEN);
        QCOMPARE(cancelChoice.questions.size(), 1);
    }
    QCOMPARE(frame->ActiveDocument(), edited);
    QCOMPARE(frame->ActiveDocument()->Code().bytes[0] >> 4, 0x7);
    QVERIFY(frame->isWindowModified());
}

// The picked device lays the image out even when the list already showed it: a manufacturer
// change had moved the bar to it while the image stayed laid out for the one before.
void WindowWorkTest::aDevicePickKeepsTheEditsAndLaysOutTheDeviceShown() {
    Fixture fixture(Pic16F84());
    auto frame = fixture.Start();
    frame->RunCommand(ID_FILE_NEW);
    QTest::keyClicks(ShownMemory(*frame), "12");
    PickDevice(*frame, QStringLiteral("PIC16F877"));
    QCOMPARE(frame->ActiveDocument()->GetDeviceName(), std::string("PIC16F877"));
    QCOMPARE(frame->ActiveDocument()->Code().bytes[0], 0x12);
    QVERIFY(frame->isWindowModified());
    QVERIFY(frame->Session().IsModified());

    // A manufacturer change only moves the bar; picking the device it shows lays the image out,
    // after the question, since that device has no room for the typed word.
    PickManufacturer(*frame, QStringLiteral("Atmel"));
    const QString shown = frame->DeviceBar()->DeviceList()->currentText();
    QCOMPARE(QString::fromStdString(fixture.options.chipName), shown);
    QCOMPARE(frame->ActiveDocument()->GetDeviceName(), std::string("PIC16F877"));
    {
        DialogAnswers drop(QMessageBox::No, {});
        PickDevice(*frame, shown);
        QCOMPARE(drop.questions.size(), 1);
    }
    QCOMPARE(QString::fromStdString(frame->ActiveDocument()->GetDeviceName()), shown);
    QCOMPARE(QString::fromStdString(fixture.options.chipName), shown);
    QVERIFY(frame->isWindowModified());
}

// Browsing the manufacturer list is looking, not choosing: the open file's image stays whole and
// the bar comes back to its device.
void WindowWorkTest::browsingTheManufacturersKeepsTheImage() {
    Fixture fixture(Pic16F84());
    auto frame = fixture.Start();
    QVERIFY(frame->OpenFile(QStringLiteral(EXAMPLES "/pic16f84-demo.hex")));
    const std::vector<std::uint8_t> code = frame->ActiveDocument()->Code().bytes;
    const std::vector<std::uint8_t> special = frame->ActiveDocument()->Special().bytes;
    const std::uint32_t dataSize = frame->ActiveDocument()->Data().Size();
    DialogAnswers none(QMessageBox::Cancel, {});
    for (const char* maker : {"Atmel", "Microchip", "[All]", "Ramtron", "Microchip"}) {
        PickManufacturer(*frame, QString::fromLatin1(maker));
        QCOMPARE(frame->ActiveDocument()->GetDeviceName(), std::string("PIC16F84"));
        QCOMPARE(frame->ActiveDocument()->Code().bytes, code);
        QCOMPARE(frame->ActiveDocument()->Special().bytes, special);
        QCOMPARE(frame->ActiveDocument()->Data().Size(), dataSize);
    }
    QCOMPARE(frame->DeviceBar()->DeviceList()->currentText(), QStringLiteral("PIC16F84"));
    QCOMPARE(fixture.options.chipName, std::string("PIC16F84"));
    QVERIFY(!frame->isWindowModified());
    QVERIFY(none.questions.isEmpty());
}

// A pick whose device has no room for the image's values asks first; Cancel keeps the image and
// puts the bar back on its device, No lays it out and keeps the change to save.
void WindowWorkTest::aPickThatCutsValuesAsksFirst() {
    Fixture fixture(Pic16F84());
    auto frame = fixture.Start();
    const QString example = QStringLiteral(EXAMPLES "/pic16f84-demo.hex");
    QVERIFY(frame->OpenFile(example));
    const std::vector<std::uint8_t> code = frame->ActiveDocument()->Code().bytes;
    {
        DialogAnswers keep(QMessageBox::Cancel, {});
        PickDevice(*frame, QStringLiteral("24LC16B"));
        QCOMPARE(keep.questions.size(), 1);
        QVERIFY(keep.questions.front().contains(QStringLiteral("24LC16B")));
        QVERIFY(keep.questions.front().endsWith(QStringLiteral("Save changes to %1?").arg(example)));
    }
    QCOMPARE(frame->ActiveDocument()->GetDeviceName(), std::string("PIC16F84"));
    QCOMPARE(frame->ActiveDocument()->Code().bytes, code);
    QCOMPARE(frame->DeviceBar()->DeviceList()->currentText(), QStringLiteral("PIC16F84"));
    QCOMPARE(fixture.options.chipName, std::string("PIC16F84"));
    QVERIFY(!frame->isWindowModified());

    {
        DialogAnswers drop(QMessageBox::No, {});
        PickDevice(*frame, QStringLiteral("24LC16B"));
        QCOMPARE(drop.questions.size(), 1);
    }
    QCOMPARE(frame->ActiveDocument()->GetDeviceName(), std::string("24LC16B"));
    QVERIFY(!frame->ActiveDocument()->Code().IsPresent());
    QVERIFY(frame->isWindowModified());
}

// Adapters come and go in a device folder of the test's own; the list follows them while the
// window runs, and when it is opened, and the chosen port stays chosen while it is there.
void WindowWorkTest::thePortListFollowsAdaptersPluggedInAndOut() {
    QTemporaryDir dev;
    const QString usb0 = dev.filePath(QStringLiteral("ttyUSB0"));
    const QString acm0 = dev.filePath(QStringLiteral("ttyACM0"));
    auto plug = [](const QString& path) { QVERIFY(QFile(path).open(QIODevice::WriteOnly)); };
    Fixture fixture(Pic16F84());
    auto frame = std::make_unique<CMainFrame>(fixture.options, fixture.store, fixture.cancel, &fixture.prompter);
    frame->SetSerialDevices(std::make_unique<SystemSerialDevices>(dev.path().toStdString()));
    frame->StartUp(false, false);
    QComboBox* ports = frame->DeviceBar()->PortList();
    QCOMPARE(ports->findText(usb0), -1);

    plug(usb0);
    QTRY_VERIFY(ports->findText(usb0) >= 0);
    ports->setCurrentIndex(ports->findText(usb0));
    emit ports->activated(ports->currentIndex());
    QCOMPARE(QString::fromStdString(fixture.options.commPort), usb0);

    plug(acm0);
    QTRY_VERIFY(ports->findText(acm0) >= 0);
    QCOMPARE(ports->currentText(), usb0);

    QVERIFY(QFile::remove(usb0));
    QTRY_COMPARE(ports->findText(usb0), -1);
    QCOMPARE(ports->currentIndex(), -1);

    // Opening the list looks again, watched or not.
    QVERIFY(QFile::remove(acm0));
    plug(usb0);
    ports->showPopup();
    QVERIFY(ports->findText(acm0) < 0);
    QCOMPARE(ports->currentText(), usb0);
    ports->hidePopup();
    QCOMPARE(QString::fromStdString(fixture.options.commPort), usb0);
}

void WindowWorkTest::aFirstStartUsesTheDeviceTheBarShows() {
    Fixture fixture;  // empty settings
    auto frame = fixture.Start();
    const QString shown = frame->DeviceBar()->DeviceList()->currentText();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(QString::fromStdString(fixture.options.chipName), shown);  // saved with the settings at exit

    frame->RunCommand(ID_FILE_NEW);
    QString placement;
    WhenDialogOpens([&placement](QDialog* dialog) {
        placement = dialog->windowTitle();
        dialog->reject();
    });
    frame->RunCommand(ID_WRITE_DEVICE);
    QCOMPARE(placement, shown);
    QVERIFY(!LogHas(*frame, "Device not selected."));
}

void WindowWorkTest::everyCopyKeyCopiesAndTheLogCopiesItsOwnLines() {
    Fixture fixture(Pic16F84());
    auto frame = fixture.Start();
    QCOMPARE(frame->Action(kEditCopy)->shortcuts(), QKeySequence::keyBindings(QKeySequence::Copy));
    frame->RunCommand(ID_FILE_NEW);
    frame->Log().AddMessage("Erase successful", MsgSuccess);
    Activate(*frame);

    CHexView* code = ShownMemory(*frame);
    code->setFocus();
    QTest::keyClick(code, Qt::Key_Tab);  // characters: one cell a key
    QTest::keyClicks(code, "AB");
    QTest::keyClick(code, Qt::Key_Home);
    QTest::keyClick(code, Qt::Key_Right, Qt::ShiftModifier);
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(code, keys);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("AB"));
    }

    // While the log has the focus, Copy is the log's: its lines, not the image's cells.
    QListWidget* log = frame->MessageBar()->List();
    log->setFocus();
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(log, keys);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Erase successful"));
    }
}

void WindowWorkTest::theStatusBarIsRememberedWithTheLayout() {
    Fixture fixture;
    {
        auto frame = fixture.Start();
        QVERIFY(frame->Action(ID_VIEW_STATUS_BAR)->isChecked());
        frame->Action(ID_VIEW_STATUS_BAR)->trigger();
        QVERIFY(frame->statusBar()->isHidden());
        QVERIFY(frame->close());
    }
    auto again = fixture.Start();
    QVERIFY(again->statusBar()->isHidden());
    QVERIFY(!again->Action(ID_VIEW_STATUS_BAR)->isChecked());
    again->Action(ID_VIEW_STATUS_BAR)->trigger();
    QVERIFY(again->statusBar()->isVisible());
}

void WindowWorkTest::toolbarOverflowButtonsAreNamed() {
    Fixture fixture;
    auto frame = fixture.Start();
    frame->resize(240, 400);  // too narrow for the buttons
    const QList<QToolBar*> bars = frame->findChildren<QToolBar*>();
    QCOMPARE(bars.size(), 4);
    for (QToolBar* bar : bars) {
        const QList<QToolButton*> buttons = bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.front()->accessibleName(), QStringLiteral("More %1 buttons").arg(bar->windowTitle()));
    }
}

// Against the board: a configuration change, a read and an edit before a device pick each keep
// the image modified, so closing or replacing it asks first.
void WindowWorkTest::readsConfigurationsAndPicksAlwaysAskBeforeTheyGo() {
    QTemporaryDir folder;
    testing::BoardSimulatorProcess board(KORVANE_BOARD, folder.path().toStdString());
    QVERIFY(!board.DevicePath().empty());
    COptions saved = Pic16F84();
    saved.portPaths["COM1"] = board.DevicePath();
    Fixture fixture(saved);
    auto frame = fixture.Start();
    const QString example = QStringLiteral(EXAMPLES "/pic16f84-demo.hex");
    QVERIFY(frame->OpenFile(example));
    AcceptPlacementAndMemories();
    frame->RunCommand(ID_WRITE_DEVICE);
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_WRITE_DEVICE)->isEnabled(), 30000);
    QVERIFY(LogHas(*frame, "Write completed successfuly"));
    QVERIFY(!frame->isWindowModified());

    // The configuration dialog's OK with one box changed: the word is a change.
    const std::vector<std::uint8_t> before = frame->ActiveDocument()->Special().bytes;
    WhenDialogOpens([](QDialog* dialog) {
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
            if (!box->isEnabled()) continue;
            box->click();
            break;
        }
        dialog->accept();
    });
    frame->RunCommand(ID_DEVICE_CONFIGURATION);
    QVERIFY(frame->ActiveDocument()->Special().bytes != before);
    QVERIFY(frame->isWindowModified());

    // Read asks about that change first, then brings the chip in as a change of its own.
    QStringList questions;
    WhenDialogOpens([&questions](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box);
        questions << box->text();
        AcceptPlacementAndMemories();
        box->button(QMessageBox::No)->click();
    });
    frame->RunCommand(ID_READ_DEVICE);
    QCOMPARE(questions, QStringList{QStringLiteral("Save changes to %1?").arg(example)});
    QTRY_VERIFY_WITH_TIMEOUT(frame->Action(ID_READ_DEVICE)->isEnabled(), 30000);
    QVERIFY(LogHas(*frame, "Read completed successfuly"));
    QCOMPARE(frame->windowTitle(), QStringLiteral("Hex File1[*] - Korvane"));
    QVERIFY(frame->isWindowModified());
    QCOMPARE(frame->focusWidget(), ShownMemory(*frame));

    // Saved, then edited and laid out for another device: still a change to save.
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("read.hex"));
    {
        DialogAnswers saveAs(QMessageBox::No, copy);
        frame->RunCommand(ID_FILE_SAVE_AS);
    }
    QVERIFY(!frame->isWindowModified());
    QTest::keyClicks(ShownMemory(*frame), "0");
    PickDevice(*frame, QStringLiteral("PIC16F877"));
    QVERIFY(frame->isWindowModified());
    {
        DialogAnswers keep(QMessageBox::Cancel, {});
        frame->RunCommand(ID_FILE_CLOSE);
        QCOMPARE(keep.questions, QStringList{QStringLiteral("Save changes to %1?").arg(copy)});
    }
    QVERIFY(frame->ActiveDocument() != nullptr);
}

}  // namespace korvane

QTEST_MAIN(korvane::WindowWorkTest)
#include "WindowWorkTest.moc"
