/*
 * Qt Test cases that drive the program's windows the way a user would and check what they show and
 * signal. Widgets are found by accessible name through Named and Button, so a renamed accessible
 * name breaks a test even if the layout is unchanged. Dialogs that run a modal loop are answered
 * by queuing WhenModal, AnswerNextMessageBox or AnswerNextFileDialog before the click or call that
 * opens them, because that call only returns once the loop ends. The macro manager is given a
 * RecordingPrompter, so its checks and refusals are counted as entries in messages instead of
 * blocking in message boxes.
 */
#include "automation/Macro.h"
#include "catalogue/SocketPlacement.h"
#include "operations/MessageLog.h"
#include "operations/ProgressModel.h"
#include "operations/windows/AboutDlg.h"
#include "operations/windows/Artwork.h"
#include "operations/windows/Diagram.h"
#include "operations/windows/MacroDlg.h"
#include "operations/windows/MessageBar.h"
#include "operations/windows/ProgressDlg.h"
#include "operations/windows/QtPrompter.h"
#include "operations/windows/RunModeDlg.h"
#include "operations/windows/tests/WidgetTestSupport.h"
#include "tests/support/Fifo.h"

#include "KorvaneVersion.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <string>

using namespace korvane;
using namespace korvane::testing;

namespace {

// A file that cannot be opened reads as an empty array, so a comparison with expected bytes fails
// instead of stopping the run.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return only from this helper: a failed write marks the test failed, but the
// caller goes on with its next step.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Types text into the editor as a user would, Return for each line end.
void Type(QPlainTextEdit* editor, const QString& text) {
    // Splitting "erase\nwrite\n" gives three parts, the last one empty, so the trailing line end
    // still becomes a Return with nothing typed after it.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Return goes before every part except the first, so the number of Returns is the number
        // of '\n' in text.
        if (i > 0) QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines[i]);
    }
}

// Null when no push button under root has that accessible name.
QPushButton* Button(const QWidget* root, const char* name) {
    return Named<QPushButton>(root, QString::fromLatin1(name));
}

// The part of a picture that the chip's red covers: its pixel count and its vertical centre.
struct RedArea {
    // Number of pixels that pass the red test in RedOf.
    int pixels = 0;
    // Mean row of those pixels; it stays 0 when none are red.
    double centreY = 0;
};

// A pixel counts as red when its red channel is above 180 and its green and blue channels are both
// below 90, so dark outlines and grey socket parts are left out.
RedArea RedOf(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    RedArea area;
    double sumY = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) {
                ++area.pixels;
                sumY += y;
            }
        }
    // The guard avoids dividing by zero for a picture with no red in it.
    if (area.pixels) area.centreY = sumY / area.pixels;
    return area;
}

}  // namespace

// Each private slot is one test case; QTest runs them in the order they are declared, each on the
// same application object.
class WindowsTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls the _data slot first and runs its partner once for each row, with QFETCH reading
    // that row's columns.
    void diagramShowsTheDevicesPlacement_data();
    void diagramShowsTheDevicesPlacement();
    void diagramAcceptsOnlyWithOk();
    void progressDialogFollowsTheModel();
    void progressDialogButtonsAndEscape();
    void progressDialogStaysWhileHideIsOff();
    void messageBarHoldsTheLogsLastLines();
    void messageBarCopiesAndClears();
    void messageBarLetsGoOfTheLog();
    void runModeDialogAsksToLeaveAndStays();
    void promptsAreMessageBoxesTitledKorvane();
    void macroManagerStartsWithTheDefaultMacro();
    void macroManagerClears();
    void macroManagerRunChecksTheMacroFirst();
    void macroManagerSavesTheTextAsAMacroFile();
    void macroManagerOpensAFileAsItIs();
    void macroManagerRefusesHugeFiles();
    void macroManagerRefusesAFifoUnread();
    void everyCommandHasItsOwnIcon();
    void socketPicturesPlaceTheChip();
    void aboutBoxNamesTheBuildsVersion();
};

void WindowsTest::diagramShowsTheDevicesPlacement_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("text");
    QTest::newRow("in the socket") << "PIC16C505"
                                   << "Be sure that PIC16C505 is inserted correctly into ZIF socket of base board";
    QTest::newRow("needs an adapter")
        << "PIC16F877"
        << "ZIF socket of base board does not support the PIC16F877. Please use special adapter from Tovak "
           "Electronics for this device";
}

void WindowsTest::diagramShowsTheDevicesPlacement() {
    QFETCH(QString, device);
    QFETCH(QString, text);
    // The dialog is built from the catalogue's placement, so the expected text below depends on
    // how the catalogue classifies each device.
    const SocketPlacement placement = SocketPlacementFor(device.toStdString());
    CDiagram dialog(placement, nullptr);
    QCOMPARE(dialog.windowTitle(), device);
    auto* box = Named<QTextEdit>(&dialog, QStringLiteral("Placement"));
    QVERIFY(box);
    QCOMPARE(box->toPlainText(), text);
    QVERIFY(box->isReadOnly());
    auto* picture = Named<QLabel>(&dialog, QStringLiteral("Socket"));
    QVERIFY(picture);
    // The label's exact geometry is pinned, and its size equals the 146 by 227 of every socket
    // picture checked in socketPicturesPlaceTheChip.
    QCOMPARE(picture->geometry(), QRect(50, 10, 146, 227));
    // Pixmaps are converted to images so that their pixels are compared, not the pixmap objects.
    QCOMPARE(picture->pixmap().toImage(), SocketPicture(placement.pictureId).toImage());
    // The text sits below the picture, inside the window.
    QVERIFY(box->geometry().top() > picture->geometry().bottom());
    // Button must find the OK button for this check to run; the check itself fails if any part of
    // the button lies outside the dialog.
    QVERIFY(dialog.rect().contains(Button(&dialog, "OK")->geometry()));
}

void WindowsTest::diagramAcceptsOnlyWithOk() {
    const SocketPlacement placement = SocketPlacementFor("PIC16F84");
    {
        CDiagram dialog(placement, nullptr);
        // open() shows the dialog modally without a blocking loop, so the key clicks below reach
        // it directly.
        dialog.open();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    {
        CDiagram dialog(placement, nullptr);
        dialog.open();
        dialog.close();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    {
        CDiagram dialog(placement, nullptr);
        dialog.open();
        // Return presses the dialog's default button, so only that path ends as Accepted, while
        // Escape and close() both reject.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

void WindowsTest::progressDialogFollowsTheModel() {
    // A new dialog stays hidden until Show receives a model with shown set.
    CProgressDlg dialog(nullptr);
    QVERIFY(!dialog.isVisible());
    ProgressModel model;
    model.shown = true;
    model.kind = ProgressModel::Writing;
    model.name = "/tmp/blink.hex";
    model.status = "Writing...";
    // With total 1024 and done 300, the count line must read "300 of 1024" and the bar must have
    // maximum 1024 and value 300.
    model.total = 1024;
    model.done = 300;
    model.hideEnabled = false;
    dialog.Show(model);
    QVERIFY(dialog.isVisible());
    QVERIFY(Named<QLabel>(&dialog, QStringLiteral("Title")));
    QCOMPARE(Named<QLabel>(&dialog, QStringLiteral("Title"))->text(), QStringLiteral("Writing : /tmp/blink.hex"));
    QCOMPARE(Named<QLabel>(&dialog, QStringLiteral("Cells transfered"))->text(),
             QStringLiteral("Cells transfered : 300 of 1024"));
    QCOMPARE(Named<QLabel>(&dialog, QStringLiteral("Status"))->text(), QStringLiteral("Status : Writing..."));
    auto* bar = Named<QProgressBar>(&dialog, QStringLiteral("Progress"));
    QCOMPARE(bar->maximum(), 1024);
    QCOMPARE(bar->value(), 300);
    // While hideEnabled is false, Hide is disabled but STOP stays enabled.
    QVERIFY(!Button(&dialog, "Hide")->isEnabled());
    QVERIFY(Button(&dialog, "STOP")->isEnabled());
    // A new count changes no size, so it lays nothing out again; the longest count fits.
    for (const QString& name : {QStringLiteral("Cells transfered"), QStringLiteral("Rate")}) {
        auto* line = Named<QLabel>(&dialog, name);
        // Equal minimum and maximum sizes mean the label has a fixed size, so a longer count
        // cannot make the layout change.
        QCOMPARE(line->minimumSize(), line->maximumSize());
    }
    auto* count = Named<QLabel>(&dialog, QStringLiteral("Cells transfered"));
    // The widest possible count, two largest 32-bit values, must fit inside that fixed width.
    QVERIFY(count->fontMetrics().horizontalAdvance(QStringLiteral("Cells transfered : 4294967295 of 4294967295")) <=
            count->width());

    model.status = "Failure";
    model.hideEnabled = true;
    dialog.Show(model);
    QVERIFY(dialog.isVisible());
    QVERIFY(Button(&dialog, "Hide")->isEnabled());
    QCOMPARE(Named<QLabel>(&dialog, QStringLiteral("Status"))->text(), QStringLiteral("Status : Failure"));

    // A transfer of nothing shows an empty bar, not a busy one.
    model.total = 0;
    model.done = 0;
    // Setting shown to false hides the window, but the bar's range is still updated for the zero
    // total.
    model.shown = false;
    dialog.Show(model);
    QVERIFY(!dialog.isVisible());
    // Qt draws a busy indicator when a progress bar's minimum equals its maximum, so the dialog
    // has to keep a non-empty range.
    QVERIFY(bar->maximum() > bar->minimum());
    QCOMPARE(bar->value(), 0);
}

void WindowsTest::progressDialogButtonsAndEscape() {
    CProgressDlg dialog(nullptr);
    ProgressModel model;
    model.shown = true;
    dialog.Show(model);
    // The spies are attached after the first Show, so they count only the requests made from here
    // on.
    QSignalSpy stops(&dialog, &CProgressDlg::stopRequested);
    QSignalSpy hides(&dialog, &CProgressDlg::hideRequested);
    // STOP only emits stopRequested and leaves the window up, while Hide both emits hideRequested
    // and hides the window.
    Button(&dialog, "STOP")->click();
    QCOMPARE(stops.count(), 1);
    QVERIFY(dialog.isVisible());
    Button(&dialog, "Hide")->click();
    QCOMPARE(hides.count(), 1);
    QVERIFY(!dialog.isVisible());

    dialog.Show(model);
    // Escape and closing the window count as hide requests too, so hides grows from 1 to 3 while
    // stops stays at 1.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(hides.count(), 2);
    dialog.Show(model);
    dialog.close();
    QCOMPARE(hides.count(), 3);
    QCOMPARE(stops.count(), 1);
}

// During a transfer Hide is off: Escape and the close box leave the window up, STOP is the way out.
void WindowsTest::progressDialogStaysWhileHideIsOff() {
    CProgressDlg dialog(nullptr);
    ProgressModel model;
    model.shown = true;
    model.hideEnabled = false;
    dialog.Show(model);
    QSignalSpy hides(&dialog, &CProgressDlg::hideRequested);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    // close() returns false when the dialog ignores the close event, which shows the close request
    // was refused and not merely delayed.
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());
    QCOMPARE(hides.count(), 0);

    model.hideEnabled = true;  // the transfer ended
    dialog.Show(model);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(hides.count(), 1);
}

void WindowsTest::messageBarHoldsTheLogsLastLines() {
    CMessageLog log;
    // A line logged before the bar exists must still appear, so the bar fills its list from the
    // log's existing lines.
    log.AddMessage("before the bar", MsgInfo);
    CMessageBar bar(log, nullptr);
    QCOMPARE(bar.objectName(), QStringLiteral("MessageBar"));
    QCOMPARE(bar.windowTitle(), QStringLiteral("Messages"));
    QCOMPARE(bar.sizeHint(), QSize(400, 120));
    auto* list = Named<QListWidget>(&bar, QStringLiteral("Messages"));
    QVERIFY(list);
    QCOMPARE(list->count(), 1);

    for (int i = 0; i < 250; ++i) log.AddMessage("line " + std::to_string(i), i % 6);
    QCOMPARE(std::size_t(list->count()), log.Lines().size());
    QCOMPARE(list->count(), 201);
    QCOMPARE(list->item(0)->text(), QStringLiteral("line 49"));
    QCOMPARE(list->item(200)->text(), QStringLiteral("line 249"));
    log.AddMessage("not a line", 7);  // adds nothing, but the oldest line still goes
    // The list still matches the log after the oldest line is dropped, so the bar follows removals
    // as well as additions.
    QCOMPARE(std::size_t(list->count()), log.Lines().size());
    QCOMPARE(list->item(0)->text(), QStringLiteral("line 50"));
    // Each row's icon must match LevelIcon for that line's level, compared as 13 by 13 images.
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(list->item(row)->icon().pixmap(13, 13).toImage(),
                 LevelIcon(log.Lines()[std::size_t(row)].level).pixmap(13, 13).toImage());
}

void WindowsTest::messageBarCopiesAndClears() {
    CMessageLog log;
    CMessageBar bar(log, nullptr);
    log.AddMessage("Write started (Code Memory)...", MsgInfo);
    log.AddMessage("", MsgPlain);
    log.AddMessage("Write failed", MsgFailure);
    auto* list = bar.List();

    // With nothing selected, every line is copied, joined by '\n'; the empty middle message
    // becomes the blank line between the two texts.
    bar.copySelection();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Write started (Code Memory)...\n\nWrite failed"));
    // Row 2 is selected before row 0, yet the copy lists row 0 first, so copied lines follow list
    // order and not selection order.
    list->item(2)->setSelected(true);
    list->item(0)->setSelected(true);
    bar.show();
    // The key shortcut only reaches the list once the window is active and the list has focus,
    // hence the wait.
    QApplication::setActiveWindow(&bar);
    list->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&bar));
    QTest::keySequence(list, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Write started (Code Memory)...\nWrite failed"));

    // clearLog empties the log itself and not only the list, and the bar keeps listening, so a
    // later message shows as the only row.
    bar.clearLog();
    QVERIFY(log.Lines().empty());
    QCOMPARE(list->count(), 0);
    log.AddMessage("Erase successful", MsgSuccess);
    QCOMPARE(list->count(), 1);
}

void WindowsTest::messageBarLetsGoOfTheLog() {
    CMessageLog log;
    {
        CMessageBar bar(log, nullptr);
        log.AddMessage("shown", MsgInfo);
    }
    // The bar is already destroyed here; the log must keep both lines and must not call into the
    // bar.
    log.AddMessage("after the bar", MsgInfo);  // must not reach the destroyed list
    QCOMPARE(log.Lines().size(), std::size_t(2));
}

void WindowsTest::runModeDialogAsksToLeaveAndStays() {
    CRunMode dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("RUN MODE"));
    dialog.show();
    QSignalSpy exits(&dialog, &CRunMode::exitRequested);
    auto* exit = Button(&dialog, "Exit");
    QVERIFY(exit);
    QVERIFY(!exit->icon().isNull());
    // Clicking Exit, pressing Escape and closing the window each emit exitRequested, which makes
    // three, and none of them hides the window; only hide() does.
    exit->click();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    QCOMPARE(exits.count(), 3);
    QVERIFY(dialog.isVisible());
    dialog.hide();
    QVERIFY(!dialog.isVisible());
}

void WindowsTest::promptsAreMessageBoxesTitledKorvane() {
    QtPrompter prompter(nullptr);
    SeenMessage seen;
    // The answer is queued before ShowMessage because ShowMessage blocks in the box's modal loop
    // until the box is clicked.
    AnswerNextMessageBox(seen);
    prompter.ShowMessage("Port can not be opened.", MessageIcon::Error);
    QVERIFY(seen.seen);
    QCOMPARE(seen.title, QStringLiteral("Korvane"));
    QCOMPARE(seen.text, QStringLiteral("Port can not be opened."));
    // The prompter's Error icon must show as QMessageBox::Critical.
    QCOMPARE(seen.icon, QMessageBox::Critical);

    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        // Each pass queues a click on one button, so AskYesNo must return true only for Yes.
        WhenModal<QMessageBox>([answer](QMessageBox* box) { box->button(answer)->click(); });
        QCOMPARE(prompter.AskYesNo("Overwrite?", MessageIcon::Question), answer == QMessageBox::Yes);
    }
}

void WindowsTest::macroManagerStartsWithTheDefaultMacro() {
    // The default macro path lies in an empty temporary folder, so the first dialog finds no file
    // and falls back to kDefaultMacroText.
    QTemporaryDir dir;
    RecordingPrompter prompter;
    const QString path = dir.filePath(QStringLiteral("default.txt"));
    {
        CMacroDlg dialog(path.toStdString(), prompter, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Macro manager"));
        QCOMPARE(dialog.MacroText(), std::string(kDefaultMacroText));
    }
    WriteAll(path, "Verify\r\n");
    CMacroDlg dialog(path.toStdString(), prompter, nullptr);
    // Once the file exists, its bytes are taken as they are, including the CRLF.
    QCOMPARE(dialog.MacroText(), std::string("Verify\r\n"));
    auto* editor = Named<QPlainTextEdit>(&dialog, QStringLiteral("Macro"));
    QCOMPARE(editor->font().pixelSize(), 12);
    QCOMPARE(editor->font().weight(), QFont::Medium);
    QVERIFY(QFontInfo(editor->font()).fixedPitch());
}

// An empty default path gives a dialog with no macro file behind it.
void WindowsTest::macroManagerClears() {
    RecordingPrompter prompter;
    CMacroDlg dialog("", prompter, nullptr);
    Button(&dialog, "Clear")->click();
    QCOMPARE(dialog.MacroText(), std::string());
    QVERIFY(Named<QPlainTextEdit>(&dialog, QStringLiteral("Macro"))->toPlainText().isEmpty());
}

void WindowsTest::macroManagerRunChecksTheMacroFirst() {
    RecordingPrompter prompter;
    CMacroDlg dialog("", prompter, nullptr);
    dialog.open();
    auto* editor = Named<QPlainTextEdit>(&dialog, QStringLiteral("Macro"));
    Button(&dialog, "Clear")->click();
    Type(editor, QStringLiteral("ERASE\n\n  Program \nverify"));
    Button(&dialog, "Run")->click();
    QCOMPARE(prompter.messages.size(), std::size_t(1));
    QCOMPARE(prompter.messages[0].first, std::string("Unknown keyword:Program (line 3)"));
    QVERIFY(dialog.isVisible());
    // A failed check shows one message and leaves the dialog open and unanswered.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // selectAll makes the typing below replace the old text.
    editor->selectAll();
    Type(editor, QStringLiteral("ERASE\n\n  Write \nverify"));
    Button(&dialog, "Run")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Lines are joined with CRLF, and the spaces around Write are kept as typed.
    QCOMPARE(dialog.MacroText(), std::string("ERASE\r\n\r\n  Write \r\nverify"));
}

void WindowsTest::macroManagerSavesTheTextAsAMacroFile() {
    QTemporaryDir dir;
    RecordingPrompter prompter;
    CMacroDlg dialog("", prompter, nullptr);
    QSignalSpy paths(&dialog, &CMacroDlg::defaultMacroPathChanged);
    auto* editor = Named<QPlainTextEdit>(&dialog, QStringLiteral("Macro"));

    editor->selectAll();
    Type(editor, QStringLiteral("Program"));
    // Nothing is queued for a file dialog here, so a test that opened one would block instead of
    // failing quietly.
    Button(&dialog, "Save")->click();  // the check fails before any file dialog
    QCOMPARE(prompter.messages.size(), std::size_t(1));
    QCOMPARE(paths.count(), 0);

    editor->selectAll();
    Type(editor, QStringLiteral("erase\nwrite\n"));
    const QString path = dir.filePath(QStringLiteral("new.txt"));
    AnswerNextFileDialog(path);
    Button(&dialog, "Save")->click();
    // The trailing line end typed into the editor is saved as a final CRLF.
    QCOMPARE(ReadAll(path), QByteArray("erase\r\nwrite\r\n"));
    QCOMPARE(paths.count(), 1);
    // The signal carries the saved path, which becomes the new default macro.
    QCOMPARE(paths.at(0).at(0).toString(), path);

    // An empty path makes the helper cancel the file dialog, and a cancelled save emits nothing.
    AnswerNextFileDialog(QString());
    Button(&dialog, "Save")->click();
    QCOMPARE(paths.count(), 1);

    // A file that cannot be written is said so, and it does not become the default.
    QVERIFY(!dialog.SaveFile(dir.filePath(QStringLiteral("missing/folder/m.txt"))));
    // The refusal adds one message, the second one in this test.
    QCOMPARE(prompter.messages.size(), std::size_t(2));
    QCOMPARE(paths.count(), 1);
}

void WindowsTest::macroManagerOpensAFileAsItIs() {
    QTemporaryDir dir;
    RecordingPrompter prompter;
    const QString path = dir.filePath(QStringLiteral("lf.txt"));
    const QByteArray bytes("erase\nwrite\n");  // LF only: one line to the checker
    WriteAll(path, bytes);
    CMacroDlg dialog("", prompter, nullptr);
    QSignalSpy paths(&dialog, &CMacroDlg::defaultMacroPathChanged);
    AnswerNextFileDialog(path);
    Button(&dialog, "Open")->click();
    // Opening does not change line ends, so the LF-only bytes come back unchanged.
    QCOMPARE(QByteArray::fromStdString(dialog.MacroText()), bytes);
    QCOMPARE(paths.count(), 1);
    QCOMPARE(paths.at(0).at(0).toString(), path);

    // Saved unchanged, the file keeps its bytes.
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    QVERIFY(dialog.SaveFile(copy));
    // SaveFile also emits defaultMacroPathChanged on success, which is why the count below is 2.
    QCOMPARE(ReadAll(copy), bytes);

    // A file that vanished leaves the editor empty and the default as it was.
    QVERIFY(!dialog.OpenFile(dir.filePath(QStringLiteral("gone.txt"))));
    // The failed open empties the editor and emits nothing.
    QCOMPARE(dialog.MacroText(), std::string());
    QCOMPARE(paths.count(), 2);  // the copy's save
}

void WindowsTest::macroManagerRefusesHugeFiles() {
    QTemporaryDir dir;
    RecordingPrompter prompter;
    const QString path = dir.filePath(QStringLiteral("huge.txt"));
    // The file is one byte over 1 MiB.
    WriteAll(path, QByteArray(1024 * 1024 + 1, 'x'));
    CMacroDlg dialog(path.toStdString(), prompter, nullptr);
    // The constructor falls back to the default text without a message, since the only message
    // below comes from OpenFile.
    QCOMPARE(dialog.MacroText(), std::string(kDefaultMacroText));
    QSignalSpy paths(&dialog, &CMacroDlg::defaultMacroPathChanged);
    QVERIFY(!dialog.OpenFile(path));
    QCOMPARE(prompter.messages.size(), std::size_t(1));
    QCOMPARE(prompter.messages[0].second, MessageIcon::Error);
    // A refused file still empties the editor.
    QCOMPARE(dialog.MacroText(), std::string());
    QCOMPARE(paths.count(), 0);

    // A device that never ends is refused too, not read forever.
    QVERIFY(!dialog.OpenFile(QStringLiteral("/dev/zero")));
    QCOMPARE(prompter.messages.size(), std::size_t(2));

    const QString limit = dir.filePath(QStringLiteral("limit.txt"));
    WriteAll(limit, QByteArray(1024 * 1024, ' '));
    // Exactly 1 MiB is accepted, so the limit includes its own size.
    QVERIFY(dialog.OpenFile(limit));
}

// A FIFO that no program writes to, as the default macro or opened: the dialog neither waits
// for a writer nor takes it for an empty macro.
void WindowsTest::macroManagerRefusesAFifoUnread() {
    QTemporaryDir dir;
    const korvane::testing::Fifo fifo(dir.filePath(QStringLiteral("macro.txt")).toStdString());
    // The test relies on the FIFO having been created by the test support Fifo helper.
    QVERIFY(fifo.Made());
    RecordingPrompter prompter;
    CMacroDlg dialog(fifo.Path().string(), prompter, nullptr);
    // A FIFO as default gives the default text and, like the huge file, no message from the
    // constructor.
    QCOMPARE(dialog.MacroText(), std::string(kDefaultMacroText));
    QSignalSpy paths(&dialog, &CMacroDlg::defaultMacroPathChanged);
    QVERIFY(!dialog.OpenFile(QString::fromStdString(fifo.Path().string())));
    QCOMPARE(prompter.messages.size(), std::size_t(1));
    QCOMPARE(prompter.messages[0].first, "The macro file " + fifo.Path().string() +
                                             " is a FIFO, not a regular file, and was not opened.");
    QCOMPARE(paths.count(), 0);
}

void WindowsTest::everyCommandHasItsOwnIcon() {
    // The ids are passed to CommandIcon as they stand; each must give its own picture.
    const int ids[] = {57600, 57601, 57603, 32837, 57664, 32801, 57634, 32802, 32791,
                       32826, 32794, 32795, 32789, 32790, 32787, 32785, 32783, 32797};
    QList<QImage> images;
    for (int id : ids) {
        const QIcon icon = CommandIcon(id);
        // QVERIFY2 puts the failing id into the test output.
        QVERIFY2(!icon.isNull(), qPrintable(QString::number(id)));
        const QImage image = icon.pixmap(21, 21).toImage();
        QCOMPARE(image.size(), QSize(21, 21));
        // Each icon is compared with all earlier ones, so any two equal pictures fail.
        QVERIFY2(!images.contains(image), qPrintable(QString::number(id)));
        images << image;
    }
    // The run-mode and select-mode icons, in both states, must differ from the command icons and
    // from each other.
    for (const QIcon& icon : {RunModeIcon(false), RunModeIcon(true), SelectModeIcon(false), SelectModeIcon(true)}) {
        const QImage image = icon.pixmap(21, 21).toImage();
        QVERIFY(!images.contains(image));
        images << image;
    }
    // Ids outside the set, here 32804 and 0, give a null icon.
    QVERIFY(CommandIcon(32804).isNull());
    QVERIFY(CommandIcon(0).isNull());
    QList<QImage> levels;
    // Levels 0 to 5 each have their own 13 by 13 icon, and level 6 has none.
    for (int level = 0; level <= 5; ++level) {
        const QImage image = LevelIcon(level).pixmap(13, 13).toImage();
        QCOMPARE(image.size(), QSize(13, 13));
        QVERIFY(!levels.contains(image));
        levels << image;
    }
    QVERIFY(LevelIcon(6).isNull());
    QVERIFY(!ProgramIcon().pixmap(32, 32).isNull());
    QVERIFY(ExitIcon(false).pixmap(32, 32).toImage() != ExitIcon(true).pixmap(32, 32).toImage());
}

// 168 and 166 put the chip at the top of the socket (8 and 14 pins), 169 fills more of it
// (18 pins), 170 puts 8 pins at the bottom; 181 crosses the socket out.
void WindowsTest::socketPicturesPlaceTheChip() {
    // Every picture id in use gives a 146 by 227 pixmap, and ids without a picture, such as 0 and
    // 172, give a null one.
    for (std::uint32_t id : {166u, 168u, 169u, 170u, 181u}) QCOMPARE(SocketPicture(id).size(), QSize(146, 227));
    QVERIFY(SocketPicture(0).isNull());
    QVERIFY(SocketPicture(172).isNull());

    const RedArea pins8 = RedOf(SocketPicture(168));
    const RedArea pins14 = RedOf(SocketPicture(166));
    const RedArea pins18 = RedOf(SocketPicture(169));
    const RedArea lower8 = RedOf(SocketPicture(170));
    const RedArea crossed = RedOf(SocketPicture(181));
    QVERIFY(pins8.pixels > 0);
    QVERIFY(pins8.pixels < pins14.pixels);
    QVERIFY(pins14.pixels < pins18.pixels);
    // The lower 8-pin chip must cover the same area as the upper one, within a tenth of it, so
    // only its position differs.
    QVERIFY(qAbs(pins8.pixels - lower8.pixels) < pins8.pixels / 10);
    // 227 / 2.0 is the middle row, 113.5.
    QVERIFY(pins8.centreY < 227 / 2.0);
    QVERIFY(lower8.centreY > 227 / 2.0);
    QVERIFY(pins8.centreY < pins14.centreY && pins14.centreY < pins18.centreY);
    QVERIFY(crossed.pixels > 0);
    // The cross-out must be centred within 20 rows of the middle.
    QVERIFY(qAbs(crossed.centreY - 227 / 2.0) < 20);
}

// The version every program's --version prints, in the program's own words.
void WindowsTest::aboutBoxNamesTheBuildsVersion() {
    CAboutDlg about(nullptr);
    const QString expected = QStringLiteral("Korvane Version ") + QString::fromUtf8(kKorvaneVersion);
    QStringList versions;
    for (const QLabel* label : about.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Korvane Version"))) versions << label->text();
    // Comparing the whole list fails when no label or more than one label carries the version
    // line.
    QCOMPARE(versions, QStringList{expected});
}

QTEST_MAIN(WindowsTest)
#include "WindowsTest.moc"
