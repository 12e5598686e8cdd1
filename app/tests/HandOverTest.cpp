// A later start's file handed to the window over the real local socket, and the window's saved
// placement checked against the screens, on the offscreen platform.

#include "app/MainFrame.h"
#include "app/tests/FrameFixture.h"
#include "app/SingleInstanceLinux.h"
#include "tests/support/FakePrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocalSocket>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Two different images, so a hand-over of the other file can be told apart from the one already
// open.
const char* const kImageA = ":0400000055308C00EB\r\n:00000001FF\r\n";
const char* const kImageB = ":020000000C28CA\r\n:00000001FF\r\n";

// Answers the next message box once the condition holds, from inside the box's own event loop.
void AnswerMessageBoxWhen(std::function<bool()> ready, QMessageBox::StandardButton answer) {
    // Parented to the application, the timer outlives this call and keeps ticking while a modal
    // box's own event loop blocks the caller.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Each tick does nothing until a QMessageBox is the active modal widget and the condition
        // holds; the timer then stops and deletes itself, so it answers only one box.
        if (!box || !ready()) return;
        timer->stop();
        timer->deleteLater();
        // The box must offer the requested button, or button() gives nothing to click.
        box->button(answer)->click();
    });
    timer->start();
}

// A second start's hand-over, from a thread of its own as from another process: the window's
// thread must stay free to answer it.
class SecondStart {
public:
    // The thread starts in the constructor and runs its own CSingleInstance over the same settings
    // file as the window, handing the file over as another start would.
    SecondStart(const fs::path& settings, fs::path file)
        : thread_([this, settings, file = std::move(file)] {
              CSingleInstance instance(settings);
              tookIt_ = instance.HandOver(file);
              done_ = true;
          }) {}
    // Joining here means that leaving a scope with a SecondStart waits for its hand-over to
    // finish.
    ~SecondStart() { thread_.join(); }
    SecondStart(const SecondStart&) = delete;
    SecondStart& operator=(const SecondStart&) = delete;

    bool Done() const { return done_; }
    bool TookIt() const { return tookIt_; }

private:
    // The flags are atomic because the worker thread writes them while the test thread polls Done
    // and TookIt.
    std::atomic<bool> done_{false};
    std::atomic<bool> tookIt_{false};
    // thread_ is declared last, so both flags exist before the thread that writes them starts.
    std::thread thread_;
};

}  // namespace

class HandOverTest : public QObject {
    Q_OBJECT

    struct Fixture : testing::FrameFixture {
        // QDir cannot remove names that are not valid text.
        ~Fixture() {
            // The error code makes a failed removal silent instead of throwing from a destructor.
            std::error_code ignored;
            fs::remove_all(config.path().toStdString(), ignored);
        }
        // Any folders in the name are created first, so nested names such as the non-UTF-8 one
        // below can be written; binary mode keeps the line endings exactly as given.
        fs::path Write(const fs::path& name, const char* content) const {
            const fs::path file = fs::path(config.path().toStdString()) / name;
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << content;
            return file;
        }
    };

private slots:
    void handOverWhileTheImageHasUnsavedChanges_data();
    void handOverWhileTheImageHasUnsavedChanges();
    void aNameThatIsNotUtf8IsHandedOverByteForByte();
    void aPlacementNoScreenCanShowGetsTheDefault();
};

// Four rows: the handed file is either the open one or another, and the question is answered
// either No or Cancel.
void HandOverTest::handOverWhileTheImageHasUnsavedChanges_data() {
    QTest::addColumn<bool>("sameFile");
    QTest::addColumn<int>("answer");
    QTest::newRow("same file, No") << true << int(QMessageBox::No);
    QTest::newRow("same file, Cancel") << true << int(QMessageBox::Cancel);
    QTest::newRow("other file, No") << false << int(QMessageBox::No);
    QTest::newRow("other file, Cancel") << false << int(QMessageBox::Cancel);
}

// The "Save changes?" box runs while the second start goes away and its connection is deleted;
// the window must come out of it whole, with the answer obeyed.
void HandOverTest::handOverWhileTheImageHasUnsavedChanges() {
    QFETCH(bool, sameFile);
    QFETCH(int, answer);
    Fixture fixture;
    const fs::path open = fixture.Write("a.hex", kImageA);
    const fs::path handed = sameFile ? open : fixture.Write("b.hex", kImageB);

    auto frame = fixture.Start();
    QVERIFY(frame->OpenFile(open));
    // Marking the image modified makes the hand-over raise the Save changes question.
    frame->Session().Document()->SetModified();

    // This is the window's side of the single-instance link: Listen must succeed before a second
    // start can reach it, and each request it signals goes to Activate.
    CSingleInstance instance(fixture.store.File());
    QVERIFY(instance.Listen());
    connect(&instance, &CSingleInstance::activationRequested, frame.get(), &CMainFrame::Activate);

    bool asked = false;
    {
        // The inner scope ends by joining the thread, so Done is final before the results are
        // checked.
        SecondStart second(fixture.store.File(), handed);
        // Answered only once the second start has gone and its connection object is deleted.
        AnswerMessageBoxWhen(
            [&] { return (asked = second.Done() && instance.findChildren<QLocalSocket*>().isEmpty()); },
            static_cast<QMessageBox::StandardButton>(answer));
        // HandOver is expected to return while the box is still open, because the answer waits for
        // Done.
        QTRY_VERIFY_WITH_TIMEOUT(second.Done(), 20000);
        QVERIFY(second.TookIt());
        // asked becomes true only inside the timer's callback, at the moment the box is answered.
        QTRY_VERIFY_WITH_TIMEOUT(asked, 20000);
    }
    // The test waits for the box to close; one more pass of events then lets work queued by the
    // answer run before the session is inspected.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 20000);
    QCoreApplication::processEvents();

    QVERIFY(frame->Session().HasDocument());
    // Cancel keeps the open image with its changes. No discards them and opens the handed file
    // unmodified; in the same-file rows that reopens the same path.
    if (answer == QMessageBox::Cancel) {
        QCOMPARE(frame->Session().Path(), open);
        QVERIFY(frame->Session().IsModified());
    } else {
        QCOMPARE(frame->Session().Path(), handed);
        QVERIFY(!frame->Session().IsModified());
    }
    // The window still takes hand-overs.
    {
        // A hand-over with an empty path must still be taken, which shows the listener outlived
        // the deleted connection.
        SecondStart again(fixture.store.File(), {});
        QTRY_VERIFY_WITH_TIMEOUT(again.Done(), 20000);
        QVERIFY(again.TookIt());
    }
}

void HandOverTest::aNameThatIsNotUtf8IsHandedOverByteForByte() {
    Fixture fixture;
    // The folder and file names hold bytes that are not valid UTF-8, so any round trip through
    // text would change them.
    const fs::path file = fixture.Write("dir \xff/f \xe9.hex", kImageA);
    auto frame = fixture.Start();
    CSingleInstance instance(fixture.store.File());
    QVERIFY(instance.Listen());
    connect(&instance, &CSingleInstance::activationRequested, frame.get(), &CMainFrame::Activate);
    {
        SecondStart second(fixture.store.File(), file);
        QTRY_VERIFY_WITH_TIMEOUT(second.Done(), 20000);
        QVERIFY(second.TookIt());
    }
    QTRY_VERIFY_WITH_TIMEOUT(frame->Session().HasDocument(), 20000);
    QCOMPARE(frame->Session().Path(), file);
    // No recorded message means the file opened without complaint.
    QVERIFY(fixture.prompter.messages.empty());

    // Saved back under the same bytes, not under a name with replacement characters.
    frame->Session().Document()->SetModified();
    // Answers Yes to the Save changes question that close raises, so the image is written back.
    AnswerMessageBoxWhen([] { return true; }, QMessageBox::Yes);
    QVERIFY(frame->close());
    QCOMPARE(frame->Session().Path(), file);
    // Exactly one entry in the folder shows the save reused the same name and created no second
    // file under an altered one.
    QCOMPARE(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

void HandOverTest::aPlacementNoScreenCanShowGetsTheDefault() {
    Fixture fixture;
    // The size a fresh start gets with no saved placement; it serves as the default below.
    const QSize defaultSize = fixture.Start()->size();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    // Builds a saved geometry the way Qt records it, for a widget placed at the given rectangle.
    const auto placementOf = [](const QRect& geometry) {
        QWidget stand;
        stand.setGeometry(geometry);
        const QByteArray bytes = stand.saveGeometry();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    // Inset within the available area, so this placement should come back unchanged.
    const QRect fits(screen.x() + 20, screen.y() + 30, screen.width() - 40, screen.height() - 50);
    const struct {
        const char* what;
        QRect saved;
        bool sizeKept;
        bool placeKept;
    } cases[] = {
        {"fits", fits, true, true},
        {"far larger than the screen", QRect(0, 0, 32767, 32767), false, false},
        {"wider than the screen", QRect(0, 0, screen.width() * 3, screen.height() / 2), false, false},
        {"off the screen: brought onto it", fits.translated(screen.width() * 4, screen.height() * 4), true, false},
    };
    for (const auto& c : cases) {
        std::string error;
        // Each case saves the placement as an exit would, then starts a new window that reads it
        // back.
        QVERIFY2(fixture.store.SaveAtExit(fixture.options, WindowLayout{placementOf(c.saved), {}}, error), error.c_str());
        auto frame = fixture.Start();
        // A size the screen cannot hold falls back to the default, while a fitting size is kept
        // even when the position is moved.
        QVERIFY2(frame->size() == (c.sizeKept ? c.saved.size() : defaultSize), c.what);
        QVERIFY2(!c.placeKept || frame->geometry().topLeft() == c.saved.topLeft(), c.what);
        // Every case must end up at least partly on the screen.
        QVERIFY2(frame->geometry().intersects(screen), c.what);
    }
}

}  // namespace korvane

// QTEST_MAIN creates the QApplication the slots need; the moc include supplies the Q_OBJECT code
// for this source file.
QTEST_MAIN(korvane::HandOverTest)
#include "HandOverTest.moc"
