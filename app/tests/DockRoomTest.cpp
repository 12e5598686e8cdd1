// View > Disassembly window on a screen of a usual size: the dock opens with its lines whole and
// the hex view keeps its rows whole, at the default window size and in a wider window.

#include "app/ChildWnd.h"
#include "app/MainFrame.h"
#include "app/tests/FrameFixture.h"
#include "code/windows/DisassemblyBar.h"
#include "code/windows/DisassemblyView.h"
#include "editor/FileView.h"
#include "editor/HexView.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QtTest>

#include <algorithm>

namespace korvane {

class DockRoomTest : public QObject {
    Q_OBJECT
private slots:
    void DisassemblyOpensBesideWholeHexRows_data();
    void DisassemblyOpensBesideWholeHexRows();
};

void DockRoomTest::DisassemblyOpensBesideWholeHexRows_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("widens");
    QTest::newRow("default size") << 0 << true;
    QTest::newRow("room enough") << 1700 << false;
}

void DockRoomTest::DisassemblyOpensBesideWholeHexRows() {
    QFETCH(int, width);
    QFETCH(bool, widens);
    COptions saved;
    saved.chipName = "PIC16F84";
    saved.manufact = "Microchip";
    testing::FrameFixture fixture(saved);
    auto frame = fixture.Start();
    if (width > 0) frame->resize(width, frame->height());
    QVERIFY(frame->OpenFile(QStringLiteral(EXAMPLES "/pic16f84-demo.hex")));
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    const int before = frame->frameGeometry().width();

    CDisassemblyBar* bar = frame->DisassemblyBar();
    bar->toggleViewAction()->trigger();
    QVERIFY(bar->isVisible());

    CHexView* code = frame->ChildWindow()->View()->ViewOf(MemoryType::Code);
    const HexViewModel& rows = code->Model();
    QVERIFY(rows.WordMode());
    CDisassemblyView* lines = bar->View();
    std::size_t longest = 0;
    for (std::uint32_t line = 0; line < lines->Model().LineCount(); ++line)
        longest = std::max(longest, lines->Model().LineText(line).size());
    QVERIFY(longest >= 30);  // "0007:  0A86  incf    0x06, 0x1"

    QTRY_VERIFY(code->viewport()->width() >= rows.Layout().RowWidth() * rows.CharWidth());
    QTRY_VERIFY(!code->horizontalScrollBar()->isVisible());
    QTRY_VERIFY(lines->viewport()->width() >= static_cast<int>(longest + 1) * lines->CharWidth());
    QTRY_VERIFY(!lines->horizontalScrollBar()->isVisible());
    QCOMPARE(frame->frameGeometry().width() > before, widens);
    QVERIFY(frame->screen()->availableGeometry().contains(frame->frameGeometry()));
}

}  // namespace korvane

// A 1920 x 1080 screen instead of the offscreen platform's 800 x 600, which no window of this
// program fits.
int main(int argc, char** argv) {
    QTemporaryFile screens;
    if (!screens.open()) return 2;
    screens.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1920, "height": 1080,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    QApplication application(argc, argv);
    korvane::DockRoomTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DockRoomTest.moc"
