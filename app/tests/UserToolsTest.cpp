// The main window's tools beyond the board commands: walking the mismatches, undo and redo.

#include "app/ChildWnd.h"
#include "app/MainFrame.h"
#include "app/tests/FrameFixture.h"
#include "editor/FileView.h"
#include "editor/HexView.h"
#include "image/DocumentFile.h"
#include "image/HexDoc.h"
#include "operations/windows/MessageBar.h"
#include "tests/support/Chips.h"
#include "tests/support/FakePrompter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QListWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

namespace korvane {

// A QtTest object: QTEST_MAIN runs each private slot as one test, and changedFileIsReloaded_data
// feeds its rows to changedFileIsReloaded.
class UserToolsTest : public QObject {
    Q_OBJECT

    // A frame over settings of its own, with a new PIC16F84 image open.
    struct Fixture : testing::FrameFixture {
        // The frame starts with the chosen chip and opens a new image, so View and Doc have a
        // document to reach.
        Fixture() : FrameFixture(Pic16F84()) {
            frame = Start();
            frame->RunCommand(ID_FILE_NEW);
        }
        // Options naming the chip and maker that the frame starts with.
        static COptions Pic16F84() {
            COptions chosen;
            chosen.chipName = "PIC16F84";
            chosen.manufact = "Microchip";
            return chosen;
        }
        // Both dereference what the frame returns, so a document must be open, as the constructor
        // arranges.
        CFileView& View() { return *frame->ChildWindow()->View(); }
        CHexDoc& Doc() { return *frame->ActiveDocument(); }
        std::unique_ptr<CMainFrame> frame;
    };

    // Finds the mismatch count among the status bar's labels by its accessible name; returns
    // nullptr when no label has that name.
    static QLabel* MismatchLabel(CMainFrame& frame) {
        for (QLabel* label : frame.statusBar()->findChildren<QLabel*>())
            if (label->accessibleName() == QStringLiteral("Mismatches")) return label;
        return nullptr;
    }

private slots:
    void mismatchesAreCountedAndWalked();
    void verifyFailureLineLeadsToTheFirstMismatch();
    void undoAndRedoFollowTheModifiedMark();
    void findAndPasteInTheActiveMemory();
    void compareWithFileMarksWithoutChangingTheImage();
    void droppedFileOpens();
    void changedFileIsReloaded_data();
    void changedFileIsReloaded();
    void aBrokenRewriteKeepsTheImage();
    void messagesAreKeptInAFileAndSaved();
};

void UserToolsTest::mismatchesAreCountedAndWalked() {
    Fixture f;
    // F3 walks forward through the mismatches and Shift+F3 walks back.
    QCOMPARE(f.frame->Action(kEditNextMismatch)->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(f.frame->Action(kEditPreviousMismatch)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QLabel* counts = MismatchLabel(*f.frame);
    QVERIFY(counts);
    // Hidden while no cell is marked.
    QVERIFY(!counts->isVisible());

    // As a verify leaves them: word 5 of Code, byte 2 of Data.
    f.Doc().SetCellMismatch(5, MemoryType::Code);
    f.Doc().SetCellMismatch(2, MemoryType::Data);
    // Marking cells does not update the label by itself; RefreshViews does.
    f.frame->RefreshViews();
    QVERIFY(counts->isVisible());
    QCOMPARE(counts->text(), QStringLiteral("Mismatches: Code 1, Data 1, Special 0"));

    // Code has two cells per word, so word 5 is caret cell 10, while Data byte 2 stays at 2. Next
    // goes from Code to Data and wraps back to Code; Previous walks back the same way.
    const struct {
        int command;
        MemoryType memory;
        std::int64_t caret;
    } walk[] = {{kEditNextMismatch, MemoryType::Code, 10},
                {kEditNextMismatch, MemoryType::Data, 2},
                {kEditNextMismatch, MemoryType::Code, 10},  // wrapped
                {kEditPreviousMismatch, MemoryType::Data, 2},
                {kEditPreviousMismatch, MemoryType::Code, 10}};
    for (const auto& step : walk) {
        f.frame->Action(step.command)->trigger();
        QCOMPARE(f.View().ActiveMemory(), step.memory);
        QCOMPARE(f.View().ActiveView()->Model().CaretCell(), step.caret);
    }

    // "Remove marks" clears them, and the count goes with them.
    f.View().ActiveView()->RemoveMarks();
    f.View().ViewOf(MemoryType::Data)->RemoveMarks();
    // Marks belong to each memory, so both views are cleared before UpdateCommandStates hides the
    // label.
    f.frame->UpdateCommandStates();
    QVERIFY(!counts->isVisible());
    f.frame->Action(kEditNextMismatch)->trigger();  // none: the caret stays
    QCOMPARE(f.View().ActiveView()->Model().CaretCell(), 10);
}

void UserToolsTest::verifyFailureLineLeadsToTheFirstMismatch() {
    Fixture f;
    f.Doc().SetCellMismatch(7, MemoryType::Data);
    f.frame->RefreshViews();
    // Special is made current first, so a switch to Data can come only from the double-click.
    f.View().setCurrentWidget(f.View().ViewOf(MemoryType::Special));
    f.frame->Log().AddMessage("Verifying...", MsgInfo);
    f.frame->Log().AddMessage("1 cell from file did not match during verification.", MsgError);
    QListWidget* list = f.frame->MessageBar()->List();
    QCOMPARE(list->count(), 2);

    // Emits the list's signal directly, as a double-click would.
    auto doubleClick = [list](int row) { emit list->itemDoubleClicked(list->item(row)); };
    doubleClick(0);  // any other line leads nowhere
    QCOMPARE(f.View().ActiveMemory(), MemoryType::Special);
    // The verification line switches to Data and puts the caret on the marked byte 7.
    doubleClick(1);
    QCOMPARE(f.View().ActiveMemory(), MemoryType::Data);
    QCOMPARE(f.View().ActiveView()->Model().CaretCell(), 7);
}

void UserToolsTest::undoAndRedoFollowTheModifiedMark() {
    Fixture f;
    QAction* undo = f.frame->Action(kEditUndo);
    QAction* redo = f.frame->Action(kEditRedo);
    QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Redo has two shortcuts, in this order.
    QCOMPARE(redo->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y),
                                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!f.frame->isWindowModified());  // a new image is the unmodified state

    // Typing two digits in Data (one step), then a Fill of the whole memory (another).
    f.View().setCurrentWidget(f.View().ViewOf(MemoryType::Data));
    CHexView* data = f.View().ViewOf(MemoryType::Data);
    data->setFocus();
    // Two hex digits make one byte, 0x12 in cell 0, and one undo step.
    QTest::keyClicks(data, QStringLiteral("12"));
    QCOMPARE(f.Doc().Data().bytes[0], 0x12);
    QVERIFY(undo->isEnabled());
    QVERIFY(f.frame->isWindowModified());
    // The fill is a second undo step; byte 63 checks a cell far from the typed one.
    f.View().FillAll(0x00, true);
    QCOMPARE(f.Doc().Data().bytes[63], 0x00);

    // Undo steps back one at a time: first the fill, back to blank 0xFF, then the typing.
    undo->trigger();
    QCOMPARE(f.Doc().Data().bytes[63], 0xFF);
    QCOMPARE(f.Doc().Data().bytes[0], 0x12);
    QVERIFY(f.frame->isWindowModified());
    undo->trigger();
    QCOMPARE(f.Doc().Data().bytes[0], 0xFF);
    QVERIFY(!f.frame->isWindowModified());  // back at the saved image
    QVERIFY(!undo->isEnabled());

    // Redo reapplies the typing and marks the window modified again.
    redo->trigger();
    QCOMPARE(f.Doc().Data().bytes[0], 0x12);
    QVERIFY(f.frame->isWindowModified());

    // A new image starts a fresh history (back at the saved image first: no question to close).
    undo->trigger();
    QVERIFY(!f.frame->isWindowModified());
    f.frame->RunCommand(ID_FILE_CLOSE);
    f.frame->RunCommand(ID_FILE_NEW);
    QVERIFY(!f.frame->Action(kEditUndo)->isEnabled());
    QVERIFY(!f.frame->Action(kEditRedo)->isEnabled());
}

void UserToolsTest::findAndPasteInTheActiveMemory() {
    Fixture f;
    CHexView* data = f.View().ViewOf(MemoryType::Data);
    f.View().setCurrentWidget(data);
    QCOMPARE(f.frame->Action(kEditFind)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(f.frame->Action(kEditPaste)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));

    // Paste hex at byte 4: one step, undone at once.
    data->GoToAddress(4);
    // The four pasted bytes fill cells 4 to 7.
    QGuiApplication::clipboard()->setText(QStringLiteral("12 34 12 34"));
    f.frame->Action(kEditPaste)->trigger();
    QCOMPARE(f.Doc().Data().bytes[4], 0x12);
    QCOMPARE(f.Doc().Data().bytes[7], 0x34);
    f.frame->Action(kEditUndo)->trigger();
    QCOMPARE(f.Doc().Data().bytes[4], 0xFF);
    QCOMPARE(f.Doc().Data().bytes[7], 0xFF);
    QVERIFY(!f.frame->Action(kEditUndo)->isEnabled());
    // Redo restores all four; byte 6 holds the third pasted byte, 0x12.
    f.frame->Action(kEditRedo)->trigger();
    QCOMPARE(f.Doc().Data().bytes[6], 0x12);

    // Find "12 34" through the dialog from byte 0, then next and previous.
    data->GoToAddress(0);
    // trigger blocks while the find dialog runs, so this timer, fired once the dialog's loop
    // starts, fills the field and presses Return.
    QTimer::singleShot(0, [] {
        auto* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        auto* field = dialog->findChild<QLineEdit*>();
        field->setText(QStringLiteral("12 34"));
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    f.frame->Action(kEditFind)->trigger();
    // "12 34" first starts at byte 4 and again at 6; after 6, Find Next wraps back to 4, and Find
    // Previous from 4 wraps to 6.
    QCOMPARE(data->Model().CaretCell(), 4);
    f.frame->Action(kEditFindNext)->trigger();
    QCOMPARE(data->Model().CaretCell(), 6);
    f.frame->Action(kEditFindNext)->trigger();  // wraps
    QCOMPARE(data->Model().CaretCell(), 4);
    f.frame->Action(kEditFindPrevious)->trigger();
    QCOMPARE(data->Model().CaretCell(), 6);
    QVERIFY(f.prompter.messages.empty());

    // Text that is nowhere says so.
    f.View().Find({'Z', 'Z'});
    // A pattern found nowhere brings one message from the prompter.
    QCOMPARE(f.prompter.messages.size(), std::size_t{1});
}

void UserToolsTest::compareWithFileMarksWithoutChangingTheImage() {
    Fixture f;
    QCOMPARE(f.frame->Action(ID_EDIT_COMPARE)->text(), QStringLiteral("Compare with file..."));
    QVERIFY(f.frame->Action(ID_EDIT_COMPARE)->isEnabled());
    // The file: the blank image with word 3 of Code changed.
    CHexDoc other;
    other.NewImage(testing::Chip("PIC16F84"));
    // Code byte 7 is the second byte of word 3, so cells 6 and 7 are both marked while the log
    // reports one mismatched cell.
    other.Code().bytes[7] = 0x00;
    // Written into the fixture's own config folder.
    const std::string path = (std::filesystem::path(f.config.path().toStdString()) / "build.hex").string();
    FakePrompter quiet;
    QVERIFY(SaveDocument(other, path, quiet).IsOk());
    const auto before = f.Doc().Code().bytes;

    QVERIFY(f.frame->CompareWithFile(QString::fromStdString(path)));
    QCOMPARE(f.frame->Log().Lines().back().text, std::string("1 cell from file did not match during verification."));
    QCOMPARE(f.Doc().Code().marks[6], CellMark::MarkMismatch);
    QCOMPARE(f.Doc().Code().marks[7], CellMark::MarkMismatch);
    QCOMPARE(f.Doc().Code().marks[5], CellMark::MarkDefined);
    // The compare only marks cells: the bytes, the modified flag and the undo history stay as they
    // were.
    QVERIFY(f.Doc().Code().bytes == before);
    QVERIFY(!f.frame->isWindowModified());
    QVERIFY(!f.frame->Action(kEditUndo)->isEnabled());  // a result, not an edit
    QCOMPARE(MismatchLabel(*f.frame)->text(), QStringLiteral("Mismatches: Code 1, Data 0, Special 0"));

    // A binary save of the Code memory is compared with Code, though it is longer than the
    // device's Data memory, which a binary file opens as.
    const std::string binary = (std::filesystem::path(f.config.path().toStdString()) / "build.bin").string();
    // This prompter answers yes to what the binary save asks.
    FakePrompter yes(true);
    QVERIFY(SaveDocument(other, binary, yes).IsOk());
    QVERIFY(f.frame->CompareWithFile(QString::fromStdString(binary)));
    QCOMPARE(f.frame->Log().Lines().back().text, std::string("1 cell from file did not match during verification."));

    // A file that does not load is refused the way Open refuses it, and marks nothing.
    QVERIFY(!f.frame->CompareWithFile(QStringLiteral("/nonexistent/none.hex")));
    // The failed load shows a message through the prompter.
    QVERIFY(!f.prompter.messages.empty());
}

namespace {

// A PIC16F84 HEX file whose Code word 0 low byte is the value.
std::string WriteHex(const QTemporaryDir& folder, const char* name, std::uint8_t value) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    doc.Code().bytes[1] = value;
    const std::string path = (std::filesystem::path(folder.path().toStdString()) / name).string();
    FakePrompter quiet;
    // A failed save gives an empty string, which callers check.
    if (!SaveDocument(doc, path, quiet).IsOk()) return {};
    return path;
}

// Sends a drag of the file onto the window and drops it; true when the window took the drag.
bool Drop(QWidget& window, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPointF at(window.width() / 2.0, window.height() / 2.0);
    // The events live on the stack; sendEvent delivers them at once, so they outlive their
    // handling.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // A refused drag means no drop is sent.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return true;
}

}  // namespace

void UserToolsTest::droppedFileOpens() {
    Fixture f;
    const std::string hex = WriteHex(f.config, "dropped.hex", 0x42);
    QVERIFY(!hex.empty());
    QFile text(f.config.path() + QStringLiteral("/notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();

    QVERIFY(!Drop(*f.frame, text.fileName()));  // only .hex and .bin
    QVERIFY(Drop(*f.frame, QString::fromStdString(hex)));
    // The dropped file becomes the session's file, and its byte is loaded.
    QCOMPARE(f.frame->Session().Path().string(), hex);
    QCOMPARE(f.Doc().Code().bytes[1], 0x42);
}

// For example, "no setting asks, no" expects one question and Code byte 1 still at 0x42.
void UserToolsTest::changedFileIsReloaded_data() {
    QTest::addColumn<bool>("autoReload");
    QTest::addColumn<bool>("editFirst");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("expected");  // Code byte 1 after the change on disk
    QTest::newRow("setting reloads at once") << true << false << true << 0 << 0x55;
    QTest::newRow("unsaved change asks, yes") << true << true << true << 1 << 0x55;
    QTest::newRow("no setting asks, no") << false << false << false << 1 << 0x42;
    QTest::newRow("no setting asks, yes") << false << false << true << 1 << 0x55;
}

void UserToolsTest::changedFileIsReloaded() {
    QFETCH(bool, autoReload);
    QFETCH(bool, editFirst);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(int, expected);
    Fixture f;
    // The reload setting goes into the options before the frame is built, and that frame gets its
    // own prompter, which answers as the row says.
    f.options.reloadChangedFile = autoReload;
    FakePrompter prompter(answer);
    auto frame = std::make_unique<CMainFrame>(f.options, f.store, f.cancel, &prompter);
    frame->StartUp(false, false);
    const std::string path = WriteHex(f.config, "build.hex", 0x42);
    QVERIFY(frame->OpenFile(QString::fromStdString(path)));
    // The fill makes the image modified, so the reload asks first even with the setting on.
    if (editFirst) frame->ChildWindow()->View()->FillAll(0x00, true);

    // A new build writes the file again.
    QVERIFY(!WriteHex(f.config, "build.hex", 0x55).empty());
    // QTRY_COMPARE keeps polling until the file watch has reacted, or until it times out.
    if (questions > 0) QTRY_COMPARE(static_cast<int>(prompter.questions.size()), questions);
    QTRY_COMPARE(static_cast<int>(frame->ActiveDocument()->Code().bytes[1]), expected);
    QTest::qWait(200);  // no second question for the same change
    QCOMPARE(static_cast<int>(prompter.questions.size()), questions);
    // Only an edit that was not reloaded over leaves the window modified.
    QCOMPARE(frame->isWindowModified(), editFirst && !answer);

    // The window's own save is no change from outside.
    if (answer) {
        frame->RunCommand(ID_FILE_SAVE);  // asks to overwrite
        QTest::qWait(200);
        // The overwrite question is the only new one: the window's own write brings no reload
        // question after it.
        QCOMPARE(static_cast<int>(prompter.questions.size()), questions + 1);
    }
}

void UserToolsTest::aBrokenRewriteKeepsTheImage() {
    Fixture f;
    f.options.reloadChangedFile = true;
    FakePrompter prompter;
    auto frame = std::make_unique<CMainFrame>(f.options, f.store, f.cancel, &prompter);
    frame->StartUp(false, false);
    const std::string path = WriteHex(f.config, "build.hex", 0x42);
    QVERIFY(frame->OpenFile(QString::fromStdString(path)));
    // Messages from opening are dropped, so the count below sees only the reload.
    prompter.messages.clear();

    // A build caught half way: the reader says why, and the image stays open as it was.
    {
        // Truncated and partly rewritten, then closed at the end of the block.
        std::ofstream half(path, std::ios::trunc);
        half << ":0200000";
    }
    // The reader's failure shows one message, and the image and its path are kept.
    QTRY_COMPARE(static_cast<int>(prompter.messages.size()), 1);
    QVERIFY(frame->ActiveDocument());
    QCOMPARE(static_cast<int>(frame->ActiveDocument()->Code().bytes[1]), 0x42);
    QCOMPARE(frame->Session().Path().string(), path);

    // The finished build is still picked up.
    QVERIFY(!WriteHex(f.config, "build.hex", 0x55).empty());
    // A later complete write is reloaded as usual.
    QTRY_COMPARE(static_cast<int>(frame->ActiveDocument()->Code().bytes[1]), 0x55);
}

void UserToolsTest::messagesAreKeptInAFileAndSaved() {
    QTemporaryDir folder;
    const QString record = folder.path() + QStringLiteral("/bench.log");
    {
        // The block ends before the record is read, so the frame and the fixture are gone by then.
        Fixture f;
        f.options.messageLogFile = record.toStdString();
        // The record path is set before the frame is built.
        auto frame = std::make_unique<CMainFrame>(f.options, f.store, f.cancel, &f.prompter);
        frame->Log().AddMessage("Write completed successfuly", MsgSuccess);
        frame->Log().AddMessage("Verify failed", MsgFailure);

        // The context menu's command, and the file it writes.
        QStringList texts;
        // The popup blocks while it is shown, so this timer reads its commands and closes it.
        QTimer::singleShot(0, [&texts] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) texts << action->text();
            menu->close();
        });
        emit frame->MessageBar()->List()->customContextMenuRequested({5, 5});
        QVERIFY(texts.contains(QStringLiteral("Save messages...")));

        const QString saved = folder.path() + QStringLiteral("/saved.txt");
        QVERIFY(frame->SaveMessages(saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("SUCCESS  Write completed successfuly\nFAILURE  Verify failed\n"));
        // A folder that does not exist makes the save fail with one message carrying the system's
        // reason.
        QVERIFY(!frame->SaveMessages(folder.path() + QStringLiteral("/none/saved.txt")));
        QCOMPARE(f.prompter.messages.size(), std::size_t{1});
        QVERIFY2(f.prompter.messages[0].first.find("No such file or directory") != std::string::npos,
                 f.prompter.messages[0].first.c_str());
    }
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3);  // two lines and the end
    QVERIFY(lines[0].endsWith("SUCCESS  Write completed successfuly"));
    QVERIFY(lines[1].endsWith("FAILURE  Verify failed"));
    // Each record line starts with a date and time and two spaces; comparing the length with a
    // sample stamp of the same width checks the stamp without depending on when the test runs.
    QCOMPARE(lines[0].size(), QByteArray("2026-12-13 03:45:02  SUCCESS  Write completed successfuly").size());
}

}  // namespace korvane

// Supplies main, which makes the application object and runs the test object's slots.
QTEST_MAIN(korvane::UserToolsTest)
#include "UserToolsTest.moc"
