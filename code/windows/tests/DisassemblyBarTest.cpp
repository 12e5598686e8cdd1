/*
 * Drives the Disassembly dock through Qt Test against real memory tabs holding the PIC16F84
 * example program. Key presses and mouse clicks go to either the hex view or the listing, and the
 * test checks that the other side follows. It covers the configuration-word header, caret
 * following both ways, branch and back navigation, edits and undo, a device change while the dock
 * is hidden, and the accessible name and value.
 */
#include "automation/Options.h"
#include "catalogue/DeviceTable.h"
#include "code/windows/DisassemblyBar.h"
#include "code/windows/DisassemblyView.h"
#include "editor/FileView.h"
#include "editor/HexView.h"
#include "image/DocumentFile.h"
#include "image/HexDoc.h"
#include "tests/support/Chips.h"
#include "tests/support/FakePrompter.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <memory>

namespace korvane {

// The example program in its memory tabs with the Disassembly dock attached, both shown.
struct Window {
    // Both windows are shown before Attach, and the test waits for the bar to be exposed, so the
    // viewport has its real height and LinesThatFit is set.
    Window() {
        options.chipName = "PIC16F84";
        SilentPrompter silent;
        QVERIFY(LoadDocument(doc, std::string(EXAMPLES) + "/pic16f84-demo.hex", FindChip("PIC16F84"), silent).IsOk());
        tabs = std::make_unique<CFileView>(doc, options);
        tabs->SetPrompter(prompter);
        tabs->RebuildTabs();
        tabs->resize(700, 400);
        tabs->show();
        bar.resize(500, 400);
        bar.show();
        bar.Attach(tabs.get(), &doc);
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
    }
    CHexView& Code() const { return *tabs->ViewOf(MemoryType::Code); }
    CDisassemblyView& View() const { return *bar.View(); }
    // The row height is the viewport height divided by the lines that fit, and the result is the
    // middle of the given line's row, so a click lands on that line.
    int LineY(std::uint32_t line) const {
        const int height = View().viewport()->height() / View().Model().LinesThatFit();
        return static_cast<int>(line - View().Model().FirstLine()) * height + height / 2;
    }

    COptions options;
    CHexDoc doc;
    FakePrompter prompter;
    std::unique_ptr<CFileView> tabs;
    // Members are destroyed in reverse order: the bar first, then the tabs, then the document the
    // tabs were built on.
    CDisassemblyBar bar;
};

class DisassemblyBarTest : public QObject {
    Q_OBJECT
private slots:
    void HeaderReadsTheConfigurationWord() {
        Window window;
        QCOMPARE(window.bar.Header()->text(),
                 QStringLiteral("Configuration word 0x3FF1: Oscillator Selection: XT oscillator; Program Memory Code "
                                "Protection: off; Power-up Timer Enable: on; Watchdog Timer Enable: off"));
        QCOMPARE(window.View().Model().LineCount(), 1024U);
    }

    void FollowsTheHexCaret() {
        Window window;
        window.tabs->GoToAddress(0x11);  // Code words
        QCOMPARE(window.View().Model().Current(), 0x11U);
        window.Code().setFocus();
        QTest::keyClick(&window.Code(), Qt::Key_Down);  // a row of the word-mode view: 8 words on
        // Down moves the hex caret a row in word mode. The listing follows to the caret cell
        // halved, since each Code word spans two cells.
        QCOMPARE(window.View().Model().Current(), static_cast<std::uint32_t>(window.Code().Model().CaretCell() / 2));
        QVERIFY(window.View().Model().Current() != 0x11U);
    }

    void DoubleClickMovesTheHexCaret() {
        Window window;
        const QPoint at(20, window.LineY(6));
        QTest::mouseDClick(window.View().viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(window.View().Model().Current(), 6U);
        // Word 6 starts at cell 6 × 2 = 12.
        QCOMPARE(window.Code().Model().CaretCell(), 12);
    }

    void EnterOnGotoJumpsAndAltLeftGoesBack() {
        Window window;
        window.View().setFocus();
        QTest::keyClick(&window.View(), Qt::Key_Home);
        QTest::keyClick(&window.View(), Qt::Key_Return);  // goto L_0005
        QCOMPARE(window.View().Model().Current(), 5U);
        QCOMPARE(window.Code().Model().CaretCell(), 10);
        // The hex caret moves the current line to 0x10 without adding to the history. Enter then
        // pushes 0x10 and jumps to 0x0E. The two Alt+Left presses unwind 0x10, then the 0 pushed
        // by the first goto.
        window.tabs->GoToAddress(0x10);  // goto L_000E, from the hex side
        QTest::keyClick(&window.View(), Qt::Key_Enter);
        QCOMPARE(window.Code().Model().CaretCell(), 2 * 0x0E);
        QTest::keyClick(&window.View(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(window.Code().Model().CaretCell(), 2 * 0x10);
        QTest::keyClick(&window.View(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(window.Code().Model().CaretCell(), 0);
        QCOMPARE(window.View().Model().Current(), 0U);
    }

    void AnEditShowsAtOnce() {
        Window window;
        window.tabs->GoToAddress(0x12);  // movwf 0x0c
        window.Code().setFocus();
        // Typing four hex digits replaces the word. The dock is visible, so imageChanged rereads
        // the listing before the check.
        QTest::keyClicks(&window.Code(), QStringLiteral("0064"));  // clrwdt
        QCOMPARE(QString::fromStdString(window.View().Model().LineText(0x12)), QStringLiteral("0012  0064                    clrwdt"));
        // Undo raises the same change, so the old instruction shows again at once.
        window.tabs->Undo();
        QCOMPARE(QString::fromStdString(window.View().Model().LineText(0x12)), QStringLiteral("0012  008c                    movwf   0x0c"));
    }

    void DeviceChangeAndHiddenDockCatchUp() {
        Window window;
        window.bar.hide();
        // While hidden, the device change only marks the dock stale, so the 1024-line listing
        // remains until show triggers the reread.
        window.doc.ChangeDevice(testing::Chip("24LC16B"));
        window.tabs->RebuildTabs();
        QCOMPARE(window.View().Model().LineCount(), 1024U);  // hidden: not reread yet
        window.bar.show();
        QCOMPARE(window.View().Model().LineCount(), 0U);
        QCOMPARE(window.bar.Header()->text(), QStringLiteral("No program: the device has no PIC program memory"));
        // Detaching leaves no document, so the header shows the no-image text.
        window.bar.Attach(nullptr, nullptr);
        QCOMPARE(window.bar.Header()->text(), QStringLiteral("No image open"));
    }

    void LinesAreReadable() {
        Window window;
        window.tabs->GoToAddress(0x05);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&window.View());
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Disassembly"));
        // GoToAddress 5 moves the current line through codeCaretMoved, and the value read is that
        // line's spoken form.
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("0005: L_0005, 1683, bsf     0x03, 0x5"));
        QCOMPARE(window.bar.Header()->accessibleName(), QStringLiteral("Configuration word"));
    }
};

}  // namespace korvane

// QTEST_MAIN creates the Qt application the widgets need and runs every private slot as a test.
QTEST_MAIN(korvane::DisassemblyBarTest)
#include "DisassemblyBarTest.moc"
