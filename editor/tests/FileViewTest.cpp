/*
 * Drives the tabbed memory editor with simulated keys, mouse actions and modal dialogs and checks
 * the document behind it. Each test builds an Editor, which holds the options, the document, a
 * fake prompter and the tab view. A modal dialog is handled by arming WhenShown before the command
 * that opens it; the check then runs inside the dialog's event loop, and the test reads the
 * document once the command returns. Field, Radio and MenuAction find controls by accessible name,
 * caption or text, so the tests never rely on a control's position.
 */
#include "automation/Options.h"
#include "catalogue/DeviceTable.h"
#include "editor/CopyLocationsDialog.h"
#include "editor/FileView.h"
#include "editor/FillDialog.h"
#include "editor/GotoAddressDialog.h"
#include "editor/HexView.h"
#include "image/DocumentFile.h"
#include "image/HexDoc.h"
#include "tests/support/Chips.h"
#include "tests/support/FakePrompter.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace korvane {

// One document and its memory tabs view for a device.
struct Editor {
    // The document gets its image before the view is made from it, so the view is built against
    // this device's memories.
    explicit Editor(const char* device) {
        options.chipName = device;
        doc.NewImage(testing::Chip(device));
        view = std::make_unique<CFileView>(doc, options);
        view->SetPrompter(prompter);
        view->resize(900, 500);
        view->show();
    }
    // Collects the tab captions in tab order; tests compare the list with the memories the device
    // should show.
    QStringList Labels() const {
        QStringList labels;
        for (int i = 0; i < view->count(); ++i) labels << view->tabText(i);
        return labels;
    }

    COptions options;
    CHexDoc doc;
    FakePrompter prompter;
    // Declared last, so it is destroyed before the options, document and prompter it was built
    // from.
    std::unique_ptr<CFileView> view;
};

// Runs the check on the dialog once it is shown modally, then lets the command go on.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> check) {
    // A zero-delay timer fires only once the event loop turns, which happens inside the dialog's
    // modal loop after the command opens it. QVERIFY only returns from this lambda, and a failed
    // check in check() does the same, so the dialog is rejected here whenever it is still open and
    // the command can never hang.
    QTimer::singleShot(0, [check] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        check(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
}

// Finds an edit by accessible name, not by layout, and returns nullptr when none matches, so a
// renamed field fails the test at its first use.
QLineEdit* Field(QWidget& dialog, const QString& name) {
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (edit->accessibleName() == name) return edit;
    return nullptr;
}

// Returns the nth radio button with this caption: nth counts down only on matching buttons, so
// with nth 1 the first match is skipped and the second is returned.
QRadioButton* Radio(QWidget& dialog, const QString& caption, int nth = 0) {
    for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
        if (button->text() == caption && nth-- == 0) return button;
    return nullptr;
}

// Return presses the dialog's default button, the way a user confirms with the keyboard.
void ClickOk(QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); }

// Searches the view's child actions, which include the context-menu entries, by their exact text.
QAction* MenuAction(CHexView& view, const QString& text) {
    for (QAction* action : view.findChildren<QAction*>())
        if (action->text() == text) return action;
    return nullptr;
}

class FileViewTest : public QObject {
    Q_OBJECT
private slots:
    void TabsOfEachKindOfDevice_data();
    void TabsOfEachKindOfDevice();
    void ChangeDeviceRebuildsTheTabs();
    void TypingChangesTheImageAndTheModifiedMark();
    void BoardRunMakesTheImageReadOnly();
    void FillDialogRefusesABadValueThenFills();
    void FillDialogStartsFromTheSelection();
    void FillDialogStartsFromASelectionOfTheFirstWord();
    void ScrollBarsEndWhereTheMemoryEnds();
    void HorizontalBarShowsOnlyWhenTheRowsDoNotFit();
    void CopyLocationsDialogChecksAndCopies();
    void GoToAddressRemembersAndConvertsWords();
    void CopyPutsTheSelectedBytesOnTheClipboard();
    void ContextMenuModesAndRemoveMarks();
    void RedoingRemoveMarksLeavesTheImageUnmodified();
    void CtrlTabInAViewMovesToTheNextTab();
    void MarkBurstIsOneRepaint();
    void AccessibleNameAndValueFollowTheCaret();
    void DemoImageShowsItsTabs();
};

// Each row gives a device, its expected tab captions, and whether each tab shows words (true) or
// bytes (false), in the same order.
void FileViewTest::TabsOfEachKindOfDevice_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<bool>>("wordModes");
    QTest::newRow("PIC16F84") << "PIC16F84" << QStringList{"Code", "Data", "Special"} << QList<bool>{true, false, true};
    QTest::newRow("24LC256") << "24LC256" << QStringList{"Data"} << QList<bool>{false};
    QTest::newRow("93C46B") << "93C46B" << QStringList{"Data"} << QList<bool>{true};
}

void FileViewTest::TabsOfEachKindOfDevice() {
    QFETCH(QString, device);
    QFETCH(QStringList, labels);
    QFETCH(QList<bool>, wordModes);
    Editor editor(device.toLatin1().constData());
    QCOMPARE(editor.Labels(), labels);
    QCOMPARE(editor.view->currentIndex(), 0);
    for (int i = 0; i < editor.view->count(); ++i) {
        auto* view = qobject_cast<CHexView*>(editor.view->widget(i));
        QCOMPARE(view->Model().WordMode(), wordModes[i]);
        QCOMPARE(view->accessibleName(), labels[i]);
    }
    // The 93C46B has a single Data tab, yet a lookup of Code memory must return that same first
    // widget.
    if (device == "93C46B") QCOMPARE(editor.view->ViewOf(MemoryType::Code), editor.view->widget(0));
}

void FileViewTest::ChangeDeviceRebuildsTheTabs() {
    Editor editor("PIC16F84");
    // Starts from a non-default state, on tab 2 with the caret at address 3, so the checks below
    // show the rebuild resets both.
    editor.view->setCurrentIndex(2);
    editor.view->ActiveView()->GoToAddress(3);
    editor.doc.ChangeDevice(testing::Chip("PIC12C508"));
    editor.options.chipName = "PIC12C508";
    editor.view->RebuildTabs();
    // PIC12C508 has no Data memory, so only two tabs remain and the selection goes back to the
    // first.
    QCOMPARE(editor.Labels(), (QStringList{"Code", "Special"}));
    QCOMPARE(editor.view->currentIndex(), 0);
    QVERIFY(!editor.view->ViewOf(MemoryType::Data));
    CHexView* special = editor.view->ViewOf(MemoryType::Special);
    QCOMPARE(special->Model().CaretCell(), 0);
    QCOMPARE(special->Model().Size(), 2);
    // The new views are the document's: a worker mark reaches them, an edit counts.
    editor.doc.SetCellMismatch(0, MemoryType::Special);
    QCOMPARE(special->Model().MarkAt(1), CellMark::MarkMismatch);
    editor.view->ActiveView()->setFocus();
    QTest::keyClicks(editor.view->ActiveView(), "1");
    QVERIFY(editor.doc.IsModified());
}

void FileViewTest::TypingChangesTheImageAndTheModifiedMark() {
    Editor editor("PIC16F84");
    QSignalSpy modified(editor.view.get(), &CFileView::modifiedChanged);
    // Typing starts on the low nibble of byte 0: Right moves past the high nibble, so with 0xFF
    // bytes "a" gives 0xFA and "5" goes on to the high nibble of byte 1, giving 0x5F.
    editor.view->setCurrentIndex(1);  // Data, bytes
    CHexView* data = editor.view->ActiveView();
    data->setFocus();
    QTest::keyClick(data, Qt::Key_Right);
    QTest::keyClicks(data, "a5");
    QCOMPARE(editor.doc.Data().bytes[0], 0xFA);
    QCOMPARE(editor.doc.Data().bytes[1], 0x5F);
    QVERIFY(editor.doc.IsModified());
    QVERIFY(!modified.isEmpty());
    QCOMPARE(modified.last().at(0).toBool(), true);
    // Tab moves the caret to the character area at the same byte, so "Hi" lands on bytes 1 and 2
    // as ASCII.
    QTest::keyClick(data, Qt::Key_Tab);
    QTest::keyClicks(data, "Hi");
    QCOMPARE(editor.doc.Data().bytes[1], 'H');
    QCOMPARE(editor.doc.Data().bytes[2], 'i');
    // After the changes are cleared, even a Delete that only empties a cell must mark the image
    // modified again.
    editor.doc.ClearViewChanges();
    QVERIFY(!editor.doc.IsModified());
    QTest::keyClick(data, Qt::Key_Delete);
    QCOMPARE(editor.doc.Data().marks[3], CellMark::MarkEmpty);
    QVERIFY(editor.doc.IsModified());
}

void FileViewTest::BoardRunMakesTheImageReadOnly() {
    Editor editor("PIC16F84");
    editor.view->SetReadOnly(true);
    // Read-only turns off all four editing commands, including plain copy.
    for (int command : {kEditFill, kEditGoToAddress, kEditCopyLocations, kEditCopy})
        QVERIFY(!editor.view->IsEditCommandEnabled(command));
    CHexView* code = editor.view->ActiveView();
    code->setFocus();
    QTest::keyClicks(code, "12");
    QTest::keyClick(code, Qt::Key_Delete);
    // The typed keys and the Delete have no effect: word 0 keeps its 0x3FFF value and cell 1 stays
    // defined.
    QCOMPARE(editor.doc.Code().bytes[0], 0x3F);
    QCOMPARE(editor.doc.Code().marks[1], CellMark::MarkDefined);
    QVERIFY(!editor.doc.IsModified());
    // Word address 4 covers bytes 8 and 9, so the mark is read back at cell 8.
    editor.doc.SetCellMismatch(4, MemoryType::Code);  // the worker's marks still arrive
    QCOMPARE(code->Model().MarkAt(8), CellMark::MarkMismatch);
    // Removing marks counts as an edit, so it is off while read-only.
    QVERIFY(!MenuAction(*code, "Remove marks")->isEnabled());

    editor.view->SetReadOnly(false);
    QVERIFY(editor.view->IsEditCommandEnabled(kEditFill));
    QTest::keyClicks(code, "12");
    QCOMPARE(editor.doc.Code().bytes[0], 0x12);
}

void FileViewTest::FillDialogRefusesABadValueThenFills() {
    Editor editor("PIC16F84");
    bool checked = false;
    // The value "100" is 0x100, too big for a byte but a valid word; after a refusal the dialog
    // stays open and moves focus to the field at fault.
    WhenShown<CFillDlg>([&](CFillDlg& dialog) {
        QVERIFY(Radio(dialog, "All")->isChecked());
        QVERIFY(!Field(dialog, "From : ")->isEnabled());
        Field(dialog, "Fill with :")->setText("100");
        ClickOk(dialog);  // too big for a byte
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), Field(dialog, "Fill with :"));
        Radio(dialog, "Range")->click();
        QVERIFY(Field(dialog, "From : ")->isEnabled());
        Radio(dialog, "WORD")->click();
        Field(dialog, "From : ")->setText("1");
        // An empty To must be refused, not read as zero.
        Field(dialog, "To :")->setText("");
        ClickOk(dialog);  // To is empty
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), Field(dialog, "To :"));
        // 0xFFFFF words is far past the 1024-word memory, so OK accepts it, truncates it and warns
        // once.
        Field(dialog, "To :")->setText("fffff");
        ClickOk(dialog);
        QVERIFY(!dialog.isVisible());
        checked = true;
    });
    editor.view->RunEditCommand(kEditFill);
    QVERIFY(checked);
    // Words 1 to the end: the upper bound is truncated with a message naming the last byte.
    const auto& code = editor.doc.Code().bytes;
    QCOMPARE(code[0], 0x3F);
    QCOMPARE(code[2], 0x01);
    QCOMPARE(code[3], 0x00);
    QCOMPARE(code[2047], 0x00);
    QCOMPARE(editor.prompter.messages.size(), 1u);
    QCOMPARE(QString::fromStdString(editor.prompter.messages[0].first),
             "Upper bound of the fill range is bigger than maximum allowed and will be truncated to 0x7FF");
    QVERIFY(editor.doc.IsModified());
}

void FileViewTest::FillDialogStartsFromTheSelection() {
    Editor editor("PIC16F84");
    CHexView* code = editor.view->ActiveView();
    code->setFocus();
    code->GoToAddress(10);  // bytes 10 to 13 are words 5 to 6
    // In the character area each Shift+Right adds one byte, so bytes 10 to 13 are selected: two
    // whole words.
    QTest::keyClick(code, Qt::Key_Tab);
    for (int i = 0; i < 3; ++i) QTest::keyClick(code, Qt::Key_Right, Qt::ShiftModifier);
    std::int64_t first = 0;
    std::int64_t last = 0;
    QVERIFY(editor.view->GetSelection(first, last));
    QCOMPARE(first, 5);
    QCOMPARE(last, 6);
    // With a selection the dialog offers Selection, with the range given in words.
    WhenShown<CFillDlg>([](CFillDlg& dialog) {
        QVERIFY(Radio(dialog, "Selection")->isChecked());
        QCOMPARE(Field(dialog, "From : ")->text(), "5");
        QCOMPARE(Field(dialog, "To :")->text(), "6");
        // "AB" fills bytes, so all four selected bytes become 0xAB while bytes 9 and 14 keep their
        // blank values.
        Field(dialog, "Fill with :")->setText("AB");
        ClickOk(dialog);
    });
    editor.view->RunEditCommand(kEditFill);
    const auto& bytes = editor.doc.Code().bytes;
    QCOMPARE(bytes[9], 0xFF);
    QCOMPARE(bytes[10], 0xAB);
    QCOMPARE(bytes[13], 0xAB);
    QCOMPARE(bytes[14], 0x3F);
}

// A selection of word 0 alone is a selection too: OK fills that word, not the memory.
void FileViewTest::FillDialogStartsFromASelectionOfTheFirstWord() {
    Editor editor("PIC16F84");
    CHexView* code = editor.view->ActiveView();
    code->setFocus();
    // One Shift+Right from byte 0 selects bytes 0 and 1, which is word 0 alone: first and last are
    // both 0.
    QTest::keyClick(code, Qt::Key_Tab);  // characters: one cell a key
    QTest::keyClick(code, Qt::Key_Right, Qt::ShiftModifier);
    // Starting at -1 proves GetSelection writes both ends, including a first of 0.
    std::int64_t first = -1;
    std::int64_t last = -1;
    QVERIFY(editor.view->GetSelection(first, last));
    QCOMPARE(first, 0);
    QCOMPARE(last, 0);
    WhenShown<CFillDlg>([](CFillDlg& dialog) {
        QVERIFY(Radio(dialog, "Selection")->isChecked());
        QCOMPARE(Field(dialog, "From : ")->text(), "0");
        QCOMPARE(Field(dialog, "To :")->text(), "0");
        // As a word, "1234" is stored high byte first in bytes 0 and 1; the next word still holds
        // 0x3FFF.
        Field(dialog, "Fill with :")->setText("1234");
        Radio(dialog, "WORD")->setChecked(true);
        ClickOk(dialog);
    });
    editor.view->RunEditCommand(kEditFill);
    const auto& bytes = editor.doc.Code().bytes;
    QCOMPARE(bytes[0], 0x12);
    QCOMPARE(bytes[1], 0x34);
    QCOMPARE(bytes[2], 0x3F);
    QCOMPARE(bytes[3], 0xFF);
}

// Dragging a bar or turning the wheel to the end leaves the last row at the bottom of the view
// and the end of the rows at its right edge, not one row or column alone.
void FileViewTest::ScrollBarsEndWhereTheMemoryEnds() {
    Editor editor("PIC16F84");
    editor.view->resize(420, 300);
    CHexView* code = editor.view->ActiveView();  // 64 rows of 16 words
    // The rows-that-fit count is zero until the view has been laid out at its new size, so the
    // test waits for it.
    QTRY_VERIFY(code->Model().RowsThatFit() > 0);
    const HexViewModel& model = code->Model();
    const int height = code->viewport()->height();
    QScrollBar* vertical = code->verticalScrollBar();
    vertical->setValue(vertical->maximum());
    QCOMPARE(model.FirstRow(), static_cast<std::int64_t>(vertical->maximum()));
    const std::int64_t rowsShown = model.RowCount() - model.FirstRow();
    // At the bar's maximum the remaining rows fill the viewport and one more row would not fit, so
    // the bar never scrolls past the last row.
    QVERIFY(rowsShown * model.LineHeight() <= height);
    QVERIFY((rowsShown + 1) * model.LineHeight() > height);

    vertical->setValue(0);
    // 100 notches of -120 (down) are more than the 64 rows need, so the wheel has to stop at the
    // same end as the bar.
    for (int turn = 0; turn < 100; ++turn) {
        QWheelEvent wheel(QPointF(10, 10), code->viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, -120},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(code->viewport(), &wheel);
    }
    QCOMPARE(model.FirstRow(), model.RowCount() - model.RowsThatFit());

    QScrollBar* horizontal = code->horizontalScrollBar();
    // The same rule holds across: the rest of the row fits in the viewport width in characters and
    // one more column would not.
    horizontal->setValue(horizontal->maximum());
    const int columnsShown = model.Layout().RowWidth() - model.FirstColumn();
    QVERIFY(columnsShown * model.CharWidth() <= code->viewport()->width());
    QVERIFY((columnsShown + 1) * model.CharWidth() > code->viewport()->width());
}

// Rows that fit need no horizontal bar, and its room goes to one more row; a pixel short, the
// bar is there to reach the end of the row.
void FileViewTest::HorizontalBarShowsOnlyWhenTheRowsDoNotFit() {
    // A view built straight on its own 1024 bytes, with no document, so the widths depend only on
    // the view.
    std::vector<std::uint8_t> bytes(1024, 0xFF);
    std::vector<CellMark> marks(bytes.size(), CellMark::MarkEmpty);
    CHexView view(QStringLiteral("Code"));
    view.AttachMemory(bytes.data(), marks.data(), static_cast<std::uint32_t>(bytes.size()));
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const HexViewModel& model = view.Model();
    for (const bool wordMode : {false, true}) {
        view.SetWordMode(wordMode);
        const int rowPixels = model.Layout().RowWidth() * model.CharWidth();
        // Measured once for each mode and reused while resizing, since the bar and frame widths do
        // not depend on the width.
        const int sides = view.width() - view.viewport()->width();  // the vertical bar and the frame
        // Exactly the width of a row (no bar), one pixel short, and three characters short; both
        // short cases must show the bar.
        for (const int shortBy : {0, 1, 3 * model.CharWidth()}) {
            view.resize(rowPixels + sides - shortBy, 300);
            const bool cut = shortBy > 0;
            QTRY_COMPARE(view.horizontalScrollBar()->isVisible(), cut);
            QCOMPARE(view.viewport()->width(), rowPixels - shortBy);
            // The viewport height is the 300 pixels less both frame edges, less the horizontal bar
            // when it shows; RowsThatFit follows that height.
            const int height = 300 - 2 * view.frameWidth() - (cut ? view.horizontalScrollBar()->height() : 0);
            QCOMPARE(view.viewport()->height(), height);
            QCOMPARE(model.RowsThatFit(), height / model.LineHeight());
        }
    }
}

void FileViewTest::CopyLocationsDialogChecksAndCopies() {
    Editor editor("24LC256");
    for (std::uint8_t i = 0; i < 16; ++i) editor.doc.Data().bytes[i] = i;
    WhenShown<CCopyDialog>([&](CCopyDialog& dialog) {
        // To End follows To Start plus the length of the From range, so it is shown and not
        // edited: 8 + 0xF gives "17".
        QCOMPARE(dialog.focusWidget(), Field(dialog, "From Start"));
        QVERIFY(!Field(dialog, "To End")->isEnabled());
        Field(dialog, "From Start")->setText("0");
        Field(dialog, "From End")->setText("F");
        Field(dialog, "To Start")->setText("8");
        QCOMPARE(Field(dialog, "To End")->text(), "17");
        ClickOk(dialog);
        QVERIFY(dialog.isVisible());
        // 0..F and 8..17 overlap, so OK is refused and the dialog stays open.
        QCOMPARE(editor.prompter.messages.back().first, "TO and FROM ranges cannot intersect.");
        Field(dialog, "To Start")->setText("7FF1");
        ClickOk(dialog);
        // To Start 0x7FF1 would end at 0x8000, one past the last address 0x7FFF, so focus returns
        // to To Start, the field that can be changed.
        QCOMPARE(editor.prompter.messages.back().first, "Highest allowed address is 0x7FFF.");
        QCOMPARE(dialog.focusWidget(), Field(dialog, "To Start"));  // To End cannot take it
        Field(dialog, "To Start")->setText("10");
        // To End is written in lowercase hex: 0x10 + 0xF gives "1f".
        QCOMPARE(Field(dialog, "To End")->text(), "1f");
        ClickOk(dialog);
        QVERIFY(!dialog.isVisible());
    });
    editor.view->RunEditCommand(kEditCopyLocations);
    for (std::uint8_t i = 0; i < 16; ++i) QCOMPARE(editor.doc.Data().bytes[0x10u + i], i);
    // Exactly 16 bytes are copied; byte 0x20 keeps its blank 0xFF.
    QCOMPARE(editor.doc.Data().bytes[0x20], 0xFF);
}

void FileViewTest::GoToAddressRemembersAndConvertsWords() {
    Editor editor("PIC16F84");
    // The dialog opens with the last address held in the options, in hex and decimal.
    editor.options.gotoAddress = 0x20;
    WhenShown<CGotoAddressDlg>([](CGotoAddressDlg& dialog) {
        QCOMPARE(Field(dialog, "HEX :")->text(), "20");
        QCOMPARE(Field(dialog, "DEC :")->text(), "32");
        QCOMPARE(dialog.focusWidget(), Field(dialog, "HEX :"));
        QLineEdit* hex = Field(dialog, "HEX :");
        hex->clear();
        QTest::keyClicks(hex, "1A");
        QCOMPARE(Field(dialog, "DEC :")->text(), "26");
        hex->clear();
        // Typing 0 and erasing it leaves HEX empty, and DEC must then be empty too, not "0".
        QTest::keyClick(hex, Qt::Key_0);
        QTest::keyClick(hex, Qt::Key_Backspace);
        QCOMPARE(Field(dialog, "DEC :")->text(), "");
        QTest::keyClicks(hex, "100");
        ClickOk(dialog);
    });
    editor.view->RunEditCommand(kEditGoToAddress);
    // The typed address is stored back in the options; word 0x100 is byte cell 0x200.
    QCOMPARE(editor.options.gotoAddress, 0x100);
    QCOMPARE(editor.view->ActiveView()->Model().CaretCell(), 0x200);
    // An address past the memory is clamped to the last cell, 2047, rather than refused.
    editor.view->GoToAddress(0x5000);  // past the memory: its last cell
    QCOMPARE(editor.view->ActiveView()->Model().CaretCell(), 2047);
}

void FileViewTest::CopyPutsTheSelectedBytesOnTheClipboard() {
    Editor editor("24LC256");
    const char text[] = "Korvane";
    // The eight bytes include the closing 0x00.
    std::copy(text, text + 8, editor.doc.Data().bytes.begin());  // with its 0x00
    QGuiApplication::clipboard()->setText("before");
    // With no selection the clipboard keeps its text.
    editor.view->RunEditCommand(kEditCopy);  // no selection: nothing copied
    QCOMPARE(QGuiApplication::clipboard()->text(), "before");
    CHexView* data = editor.view->ActiveView();
    data->setFocus();
    QTest::keyClick(data, Qt::Key_End, Qt::ShiftModifier);
    editor.view->RunEditCommand(kEditCopy);
    // The selection also covers the 0x00 and the blank bytes after it, yet the expected text is
    // the name alone.
    QCOMPARE(QGuiApplication::clipboard()->text(), "Korvane");
}

void FileViewTest::ContextMenuModesAndRemoveMarks() {
    Editor editor("PIC16F84");
    CHexView* code = editor.view->ActiveView();
    editor.doc.SetCellMismatch(1, MemoryType::Code);
    // The PIC16F84 code memory is 2048 bytes, or 1024 words, so the last address follows the mode.
    MenuAction(*code, "BYTE Mode")->trigger();
    QVERIFY(!code->Model().WordMode());
    QCOMPARE(editor.view->GetLastAddress(), 2047);
    MenuAction(*code, "WORD Mode")->trigger();
    QCOMPARE(editor.view->GetLastAddress(), 1023);
    MenuAction(*code, "Remove marks")->trigger();
    // Word address 1 covers bytes 2 and 3, both back to defined; removing marks does not count as
    // a modification.
    QCOMPARE(editor.doc.Code().marks[2], CellMark::MarkDefined);
    QCOMPARE(editor.doc.Code().marks[3], CellMark::MarkDefined);
    QVERIFY(!editor.doc.IsModified());
}

// Marks are not saved: only a step that changes values between here and the saved point
// makes the image modified.
void FileViewTest::RedoingRemoveMarksLeavesTheImageUnmodified() {
    Editor editor("PIC16F84");
    CHexView* code = editor.view->ActiveView();
    editor.doc.SetCellMismatch(1, MemoryType::Code);  // a verify's mark
    // The worker's mark becomes part of the image state here, so the removal below is a step that
    // can be undone.
    editor.view->AbsorbChanges();
    MenuAction(*code, "Remove marks")->trigger();
    editor.view->Undo();
    QCOMPARE(editor.doc.Code().marks[2], CellMark::MarkMismatch);
    editor.view->Redo();
    QCOMPARE(editor.doc.Code().marks[2], CellMark::MarkDefined);
    QVERIFY(!editor.doc.IsModified());

    // The fill is a step that changes values, unlike the removal of marks.
    editor.view->FillRange(0, 0, 0x0000, false);
    editor.view->Undo();
    // Two undos step back over the fill and then the mark removal; redoing the removal alone
    // leaves nothing to save, and redoing the fill makes the image modified.
    editor.view->Undo();
    editor.view->Redo();
    QVERIFY(!editor.doc.IsModified());
    editor.view->Redo();
    QVERIFY(editor.doc.IsModified());
}

void FileViewTest::CtrlTabInAViewMovesToTheNextTab() {
    Editor editor("PIC16F84");
    CHexView* code = editor.view->ActiveView();
    code->setFocus();
    // Ctrl+Tab must reach the tab widget and not be taken as the view's own Tab, which toggles
    // between the hex and character areas.
    const bool inHexArea = code->Model().InHexArea();
    QTest::keyClick(code, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(editor.view->currentIndex(), 1);
    QCOMPARE(code->Model().InHexArea(), inHexArea);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returns false so each paint still reaches the widget; only the count is taken.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void FileViewTest::MarkBurstIsOneRepaint() {
    Editor editor("24LC256");
    CHexView* data = editor.view->ActiveView();
    QVERIFY(QTest::qWaitForWindowExposed(editor.view.get()));
    // Lets paints from the first show finish before counting starts.
    QTest::qWait(20);
    PaintCounter counter;
    data->viewport()->installEventFilter(&counter);
    // 32768 marks arrive in one synchronous burst, one for every byte of the 24LC256.
    for (std::uint32_t address = 0; address < 32768; ++address) editor.doc.SetCellMismatch(address, MemoryType::Data);
    QCOMPARE(counter.paints, 0);  // nothing painted while the burst arrives
    // The whole burst is drawn by one paint, and the wait after shows no further paint follows.
    QTRY_COMPARE(counter.paints, 1);
    QTest::qWait(20);
    QCOMPARE(counter.paints, 1);
    QCOMPARE(data->Model().MarkAt(32767), CellMark::MarkMismatch);
}

void FileViewTest::AccessibleNameAndValueFollowTheCaret() {
    Editor editor("PIC16F84");
    CHexView* code = editor.view->ActiveView();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(code);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), "Code");
    // The value reads memory name, hex address of the caret, the word shown and the cell's mark.
    QCOMPARE(accessible->text(QAccessible::Value), "Code 0x0000: 3FFF defined");
    editor.view->GoToAddress(0x10);
    editor.doc.SetCellMismatch(0x10, MemoryType::Code);
    // A mark that arrives at the caret changes the value without the caret moving.
    QCOMPARE(accessible->text(QAccessible::Value), "Code 0x0010: 3FFF mismatch");
    editor.view->SetReadOnly(true);
    QVERIFY(accessible->state().readOnly);
}

void FileViewTest::DemoImageShowsItsTabs() {
    COptions options;
    options.chipName = "PIC16F84";
    CHexDoc doc;
    FakePrompter prompter;
    // Loads the example image for the PIC16F84 from the source tree.
    QVERIFY(LoadDocument(doc, KORVANE_SOURCE_DIR "/examples/pic16f84-demo.hex", FindChip("PIC16F84"), prompter).status ==
            FileResult::Status::Ok);
    CFileView view(doc, options);
    view.resize(1000, 600);
    view.show();
    QCOMPARE(view.count(), 3);
    const std::string firstRow = view.ActiveView()->Model().RowText(0);
    // Word 0 holds 0x2805, the next four words are empty ("----"), and word 5 holds 0x1683.
    QCOMPARE(QString::fromStdString(firstRow.substr(0, 40)), "0000 2805 ---- ---- ---- ---- 1683 0186 ");
    // For looking at it: KORVANE_GRAB_DIR=/tmp/x writes the three tabs as PNG files.
    const QString grabDir = qEnvironmentVariable("KORVANE_GRAB_DIR");
    // Without the variable the test ends here; the rest only produces pictures.
    if (grabDir.isEmpty()) return;
    view.ActiveView()->setFocus();
    view.ActiveView()->GoToAddress(0x22);
    QTest::keyClick(view.ActiveView(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view.ActiveView(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view.ActiveView(), Qt::Key_Right, Qt::ShiftModifier);
    // A selection and a mismatch mark, so the pictures show both.
    doc.SetCellMismatch(0x20, MemoryType::Code);
    for (int i = 0; i < view.count(); ++i) {
        view.setCurrentIndex(i);
        // Gives each tab time to paint before it is grabbed.
        QTest::qWait(50);
        view.grab().save(grabDir + QStringLiteral("/tab%1.png").arg(i));
    }
}

}  // namespace korvane

QTEST_MAIN(korvane::FileViewTest)
#include "FileViewTest.moc"
