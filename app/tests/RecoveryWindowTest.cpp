// The window's recovery copy: written after an edit, removed on save and on the user's No,
// kept on Cancel and on a quiet end; the start-up question's Recover and Discard.

#include "app/ChildWnd.h"
#include "app/DlgBar.h"
#include "app/MainFrame.h"
#include "app/RecoveryCopies.h"
#include "app/RecoveryKeeper.h"
#include "app/tests/FrameFixture.h"
#include "editor/FileView.h"
#include "editor/HexView.h"
#include "tests/support/Chips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <ctime>
#include <filesystem>
#include <fstream>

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
    Fixture() : testing::FrameFixture(Pic16F84()) {}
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

}  // namespace

class RecoveryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void anEditIsCopiedAndASaveRemovesTheCopy();
    void theUsersNoRemovesTheCopyAndCancelKeepsIt();
    void aQuietEndAsksNothingAndKeepsTheUnsavedImage();
    void recoverOpensTheImageAsItWasWithItsDevice();
    void discardRemovesTheCopyAndAnUnreadableOneIsReportedAndKept();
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
    fs::resize_file(f.folder / (damaged + ".hex"), 10);

    auto frame = f.StartKeeping();
    BoxAnswers discard(QStringLiteral("Discard"));
    frame->OfferRecoveryCopies();
    QCOMPARE(discard.questions.size(), 1);
    QVERIFY(!frame->Session().HasDocument());
    QCOMPARE(f.prompter.messages.size(), std::size_t{1});
    QVERIFY(f.prompter.messages[0].first.find("/projects/damaged.hex is damaged") != std::string::npos);
    const auto left = f.Copies().Offers();
    QCOMPARE(left.size(), std::size_t{1});
    QCOMPARE(left[0].key, damaged);
}

}  // namespace korvane

QTEST_MAIN(korvane::RecoveryWindowTest)
#include "RecoveryWindowTest.moc"
