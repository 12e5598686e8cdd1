// The window's recovery copy: written after an edit, removed on save and on the user's No,
// kept on Cancel and on a quiet end; the start-up question's Recover and Discard. Requests to
// end come as real signals to this process, a write goes to korvane-board at line speed.

#include "app/ChildWnd.h"
#include "app/DlgBar.h"
#include "app/MainFrame.h"
#include "app/RecoveryCopies.h"
#include "app/RecoveryKeeper.h"
#include "app/TerminationSignals.h"
#include "app/tests/FrameFixture.h"
#include "editor/FileView.h"
#include "editor/HexView.h"
#include "operations/windows/ProgressDlg.h"
#include "tests/support/BoardSimulatorProcess.h"
#include "tests/support/Chips.h"
#include "tests/support/ModalDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

COptions Pic16F84() {
    COptions options;
    options.chipName = "PIC16F84";
    options.manufact = "Microchip";
    return options;
}

// Clicks the button with this text in every message box that opens, keeping their texts.
class BoxAnswers {
public:
    explicit BoxAnswers(QString button) : button_(std::move(button)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            questions << box->text();
            for (QAbstractButton* choice : box->buttons())
                if (choice->text().remove(QLatin1Char('&')) == button_) return choice->click();
            box->reject();
        });
        timer_.start();
    }
    QStringList questions;

private:
    QString button_;
    QTimer timer_;
};

struct Fixture : testing::FrameFixture {
    explicit Fixture(COptions initial = Pic16F84()) : testing::FrameFixture(std::move(initial)) {}
    std::unique_ptr<CMainFrame> StartKeeping() {
        auto frame = std::make_unique<CMainFrame>(options, store, cancel, &prompter);
        frame->KeepRecoveryCopies(folder);
        frame->StartUp(false, false);
        return frame;
    }
    CRecoveryFolder Copies() const { return CRecoveryFolder(folder); }
    bool HasCopy() const { return !Copies().Offers().empty(); }
    QTemporaryDir state;
    fs::path folder = fs::path(state.path().toStdString()) / "Tovak" / "Korvane";
};

void Type(CMainFrame& frame, const char* digits) {
    QTest::keyClicks(frame.ChildWindow()->View()->ActiveView(), digits);
}

// The first Code byte of the one copy in the folder; -1 when there is none.
int FirstCopiedByte(const CRecoveryFolder& copies) {
    const auto offers = copies.Offers();
    if (offers.size() != 1 || !offers[0].problem.empty()) return -1;
    CHexDoc copy;
    if (!copies.Load(offers[0], copy).IsOk()) return -1;
    return copy.Code().bytes[0];
}

bool LogStartsWith(CMainFrame& frame, const std::string& text) {
    for (const LogLine& line : frame.Log().Lines())
        if (line.text.starts_with(text)) return true;
    return false;
}

}  // namespace

class RecoveryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void anEditIsCopiedAndASaveRemovesTheCopy();
    void theUsersNoRemovesTheCopyAndCancelKeepsIt();
    void aQuietEndAsksNothingAndKeepsTheUnsavedImage();
    void recoverOpensTheImageAsItWasWithItsDevice();
    void discardRemovesTheCopyAndAnUnreadableOneIsReportedAndKept();
    void aDamagedCopyCanBeDeletedAndWhatIsNoCopyIsNamedAndSkipped();
    void aCopyWrittenUnderAnotherMachineNameIsOffered();
    void twoWindowsKeepTwoCopies();
    void aSignalWhileSaveChangesIsOpenEndsTheWindowAndKeepsTheCopy();
    void theSessionsCommitKeepsTheCopyAndTheWindow();
    void aSignalDuringAWriteKeepsTheCopyStopsTheWriteAndSaysWhereItStopped();
    void aSecondCtrlCIsTheSystems();
};

void RecoveryWindowTest::anEditIsCopiedAndASaveRemovesTheCopy() {
    Fixture f;
    const fs::path file = fs::path(f.config.path().toStdString()) / "image.hex";
    std::ofstream(file) << ":020000000D28C9\r\n:00000001FF\r\n";
    auto frame = f.StartKeeping();
    QVERIFY(frame->OpenFile(file));
    QVERIFY(!f.HasCopy());
    Type(*frame, "12");
    QTRY_VERIFY_WITH_TIMEOUT(f.HasCopy(), 15000);
    const RecoveryOffer offer = f.Copies().Offers()[0];
    QCOMPARE(offer.info.original, file);
    CHexDoc copy;
    QVERIFY(f.Copies().Load(offer, copy).IsOk());
    QCOMPARE(copy.Code().bytes[0], 0x12);

    frame->RunCommand(ID_FILE_SAVE);  // the overwrite question is answered Yes
    QVERIFY(!frame->isWindowModified());
    QVERIFY(!f.HasCopy());
    QVERIFY(!fs::exists(f.folder / (offer.key + ".hex")));
}

void RecoveryWindowTest::theUsersNoRemovesTheCopyAndCancelKeepsIt() {
    Fixture f;
    auto frame = f.StartKeeping();
    frame->RunCommand(ID_FILE_NEW);
    Type(*frame, "34");
    QTRY_VERIFY_WITH_TIMEOUT(f.HasCopy(), 15000);
    {
        BoxAnswers cancel(QStringLiteral("Cancel"));
        frame->RunCommand(ID_FILE_CLOSE);
        QCOMPARE(cancel.questions, QStringList{QStringLiteral("Save changes to Hex File1?")});
    }
    QVERIFY(f.HasCopy());
    {
        BoxAnswers no(QStringLiteral("No"));
        frame->RunCommand(ID_FILE_CLOSE);
        QCOMPARE(no.questions.size(), 1);
    }
    QVERIFY(!frame->Session().HasDocument());
    QVERIFY(!f.HasCopy());
}

void RecoveryWindowTest::aQuietEndAsksNothingAndKeepsTheUnsavedImage() {
    Fixture f;
    auto frame = f.StartKeeping();
    frame->RunCommand(ID_FILE_NEW);
    Type(*frame, "56");
    QVERIFY(!f.HasCopy());  // the timer has not run yet: the end writes it
    BoxAnswers anything(QStringLiteral("Cancel"));
    frame->EndWithoutQuestion();
    QVERIFY(anything.questions.isEmpty());
    QVERIFY(!frame->isVisible());
    QVERIFY(frame->SettingsSaved());
    QVERIFY(f.HasCopy());
    CHexDoc copy;
    QVERIFY(f.Copies().Load(f.Copies().Offers()[0], copy).IsOk());
    QCOMPARE(copy.Code().bytes[0], 0x56);
}

void RecoveryWindowTest::recoverOpensTheImageAsItWasWithItsDevice() {
    Fixture f;
    CHexDoc doc;
    doc.NewImage(testing::Chip("24LC16B"));
    doc.Data().bytes[3] = 0xA5;
    RecoveryInfo info;
    info.original = "/projects/serial.hex";
    QVERIFY(f.Copies().Write(f.Copies().KeyFor(info.original), doc, info, std::time(nullptr)).IsOk());

    auto frame = f.StartKeeping();
    BoxAnswers recover(QStringLiteral("Recover"));
    frame->OfferRecoveryCopies();
    QCOMPARE(recover.questions.size(), 1);
    QVERIFY(recover.questions[0].startsWith(QStringLiteral("Recover unsaved changes to /projects/serial.hex from ")));

    QVERIFY(frame->Session().HasDocument());
    QCOMPARE(frame->Session().Path(), fs::path("/projects/serial.hex"));
    QCOMPARE(frame->ActiveDocument()->GetDeviceName(), std::string("24LC16B"));
    QCOMPARE(frame->ActiveDocument()->Data().bytes[3], 0xA5);
    QVERIFY(frame->isWindowModified());
    QCOMPARE(frame->DeviceBar()->DeviceList()->currentText(), QStringLiteral("24LC16B"));
    QCOMPARE(f.options.chipName, std::string("24LC16B"));
    // Still the image's copy until it is saved.
    QVERIFY(f.HasCopy());
}

void RecoveryWindowTest::discardRemovesTheCopyAndAnUnreadableOneIsReportedAndKept() {
    Fixture f;
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    QVERIFY(f.Copies().Write(f.Copies().KeyFor({}), doc, RecoveryInfo{}, std::time(nullptr)).IsOk());
    RecoveryInfo other;
    other.original = "/projects/damaged.hex";
    const std::string damaged = f.Copies().KeyFor(other.original);
    QVERIFY(f.Copies().Write(damaged, doc, other, std::time(nullptr) - 60).IsOk());
    fs::resize_file(f.folder / f.Copies().Offers().at(1).info.copyFile, 10);

    auto frame = f.StartKeeping();
    BoxAnswers discard(QStringLiteral("Discard"));  // the damaged copy's question has no Discard: kept
    frame->OfferRecoveryCopies();
    QCOMPARE(discard.questions.size(), 2);
    QVERIFY(discard.questions[1].contains(QStringLiteral("/projects/damaged.hex is damaged")));
    QVERIFY(!frame->Session().HasDocument());
    const auto left = f.Copies().Offers();
    QCOMPARE(left.size(), std::size_t{1});
    QCOMPARE(left[0].key, damaged);
}

void RecoveryWindowTest::aDamagedCopyCanBeDeletedAndWhatIsNoCopyIsNamedAndSkipped() {
    Fixture f;
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    RecoveryInfo info;
    info.original = "/projects/fifo.hex";
    const std::string key = f.Copies().KeyFor(info.original);
    QVERIFY(f.Copies().Write(key, doc, info, std::time(nullptr)).IsOk());
    const fs::path copy = f.folder / f.Copies().Offers().at(0).info.copyFile;
    fs::remove(copy);
    QCOMPARE(::mkfifo(copy.c_str(), 0600), 0);  // opened as a file, it would wait for a writer
    fs::create_directory(f.folder / "x.info");

    auto frame = f.StartKeeping();
    BoxAnswers remove(QStringLiteral("Delete"));
    frame->OfferRecoveryCopies();
    QCOMPARE(remove.questions.size(), 1);
    QVERIFY(remove.questions[0].contains(QStringLiteral("/projects/fifo.hex cannot be read")));
    QVERIFY(!fs::exists(f.folder / (key + ".info")));
    QVERIFY(!fs::exists(copy));
    QVERIFY(LogStartsWith(*frame, "The entry " + (f.folder / "x.info").string() + " in the recovery folder is not"));
    QVERIFY(fs::is_directory(f.folder / "x.info"));
}

void RecoveryWindowTest::aCopyWrittenUnderAnotherMachineNameIsOffered() {
    Fixture f;
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    doc.Code().bytes[0] = 0x77;
    const CRecoveryFolder renamed(f.folder, "the-old-name");
    RecoveryInfo info;
    info.title = "Hex File1";
    QVERIFY(renamed.Write(renamed.KeyFor({}), doc, info, std::time(nullptr)).IsOk());

    auto frame = f.StartKeeping();
    BoxAnswers recover(QStringLiteral("Recover"));
    frame->OfferRecoveryCopies();
    QCOMPARE(recover.questions.size(), 1);
    QVERIFY(frame->Session().HasDocument());
    QCOMPARE(frame->ActiveDocument()->Code().bytes[0], 0x77);
}

// The second window started when the first did not answer in time: each keeps its own copy.
void RecoveryWindowTest::twoWindowsKeepTwoCopies() {
    Fixture f;
    auto first = f.StartKeeping();
    auto second = f.StartKeeping();
    first->RunCommand(ID_FILE_NEW);
    Type(*first, "11");
    second->RunCommand(ID_FILE_NEW);
    Type(*second, "22");
    first->EndWithoutQuestion();
    second->EndWithoutQuestion();
    const auto offers = f.Copies().Offers();
    QCOMPARE(offers.size(), std::size_t{2});
    std::set<int> bytes;
    for (const RecoveryOffer& offer : offers) {
        CHexDoc copy;
        QVERIFY(f.Copies().Load(offer, copy).IsOk());
        bytes.insert(copy.Code().bytes[0]);
    }
    QCOMPARE(bytes, (std::set<int>{0x11, 0x22}));
}

// SIGTERM while the close box's question waits: the question closes as Cancel would, and the
// window ends all the same, its image kept.
void RecoveryWindowTest::aSignalWhileSaveChangesIsOpenEndsTheWindowAndKeepsTheCopy() {
    Fixture f;
    auto frame = f.StartKeeping();
    CTerminationSignals termination;
    QVERIFY(termination.IsListening());
    frame->EndOnRequests(termination);
    frame->RunCommand(ID_FILE_NEW);
    Type(*frame, "9a");
    QString asked;
    testing::WhenDialogOpens([&asked](QDialog* question) {
        asked = qobject_cast<QMessageBox*>(question)->text();
        ::kill(::getpid(), SIGTERM);  // and no answer
    });
    frame->close();
    QCOMPARE(asked, QStringLiteral("Save changes to Hex File1?"));
    QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), 10000);
    QVERIFY(frame->Ending().EndingQuietly());
    QVERIFY(frame->SettingsSaved());
    QCOMPARE(FirstCopiedByte(f.Copies()), 0x9a);
    QCOMPARE(frame->Ending().ExitCode(), 0);
}

void RecoveryWindowTest::theSessionsCommitKeepsTheCopyAndTheWindow() {
    Fixture f;
    auto frame = f.StartKeeping();
    frame->RunCommand(ID_FILE_NEW);
    Type(*frame, "5b");
    BoxAnswers anything(QStringLiteral("Cancel"));
    frame->CommitSession();
    QVERIFY(anything.questions.isEmpty());
    QCOMPARE(FirstCopiedByte(f.Copies()), 0x5b);
    QVERIFY(frame->SettingsSaved());
    QVERIFY(frame->isVisible());  // the session manager ends it, not the commit
}

// SIGTERM during a write at line speed: the copy is there, the write stops at the end of a
// block (the board is put back to no device and nothing more is sent), the log and its file
// say where it stopped, and the end is not a success.
void RecoveryWindowTest::aSignalDuringAWriteKeepsTheCopyStopsTheWriteAndSaysWhereItStopped() {
    QTemporaryDir boardFolder;
    testing::BoardSimulatorProcess board(KORVANE_BOARD, boardFolder.path().toStdString(), {"--pace"});
    COptions options;
    options.chipName = "PIC16F877";
    options.manufact = "Microchip";
    options.portPaths["COM1"] = board.DevicePath();
    options.messageLogFile = (fs::path(boardFolder.path().toStdString()) / "messages.log").string();
    Fixture f(options);
    auto frame = f.StartKeeping();
    CTerminationSignals termination;
    frame->EndOnRequests(termination);
    frame->RunCommand(ID_FILE_NEW);
    Type(*frame, "3c");
    testing::AcceptPlacementAndMemories();
    frame->RunCommand(ID_WRITE_DEVICE);
    // A few blocks in: 8 K words take more than ten seconds at 19200 baud.
    QTRY_VERIFY_WITH_TIMEOUT(frame->Operations().Results().Progress().done > 64, 30000);
    ::kill(::getpid(), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), 15000);

    QCOMPARE(FirstCopiedByte(f.Copies()), 0x3c);
    QVERIFY(!frame->Queue().IsRunning());
    QCOMPARE(frame->Ending().ExitCode(), kExitRunStopped);
    const std::string stopped = "Write stopped at cell ";
    QVERIFY(LogStartsWith(*frame, stopped));
    QCOMPARE(frame->Ending().EndNotes().size(), std::size_t{1});
    QVERIFY(frame->Ending().EndNotes()[0].starts_with(stopped));
    QVERIFY(frame->Ending().EndNotes()[0].find(" of 8192 because Korvane was asked to end (SIGTERM): the device holds "
                                               "only part of the image.") != std::string::npos);
    std::ifstream file(options.messageLogFile);
    const std::string logFile{std::istreambuf_iterator<char>(file), {}};
    QVERIFY2(logFile.find(stopped) != std::string::npos, logFile.c_str());
    // The last frame sent: back to no device, after the last whole block.
    QCOMPARE(board.ReceivedFrames().back(), std::string("02 02 00 FC"));
    QVERIFY(!LogStartsWith(*frame, "Write completed successfuly"));
}

// Ctrl+C pressed twice in the terminal: the first asks the window to end, the second is the
// system's own, ending the program at once.
void RecoveryWindowTest::aSecondCtrlCIsTheSystems() {
    CTerminationSignals termination;
    QVERIFY(termination.IsListening());
    int asked = 0;
    QObject::connect(&termination, &CTerminationSignals::terminationRequested, [&asked](int signal) {
        QCOMPARE(signal, SIGINT);
        ++asked;
    });
    struct sigaction current {};
    QVERIFY(::sigaction(SIGINT, nullptr, &current) == 0);
    QVERIFY(current.sa_handler != SIG_DFL);
    ::kill(::getpid(), SIGINT);
    QTRY_COMPARE(asked, 1);
    QVERIFY(::sigaction(SIGINT, nullptr, &current) == 0);
    QVERIFY(current.sa_handler == SIG_DFL);
    // SIGTERM still asks, as often as it comes.
    QVERIFY(::sigaction(SIGTERM, nullptr, &current) == 0);
    QVERIFY(current.sa_handler != SIG_DFL);
}

}  // namespace korvane

QTEST_MAIN(korvane::RecoveryWindowTest)
#include "RecoveryWindowTest.moc"
