/*
 * Checks the dialog that picks the Code, Data and Special memories and their address ranges for a
 * device. The mode decides which boxes can be used: in Ranges each checked box enables its From
 * and To fields, while in Erase only erasable memories are offered and no field can be edited. OK
 * checks the ranges against the device and stays open with an error box when one is wrong;
 * AskDestinationMemory returns the choice, or nothing when the user cancels.
 */
#include "editor/HexMemDlg.h"
#include "operations/windows/tests/WidgetTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Finds a check box by name through Named.
QCheckBox* Box(const QWidget* dialog, const char* caption) {
    return Named<QCheckBox>(dialog, QString::fromLatin1(caption));
}
QLineEdit* Field(const QWidget* dialog, const char* name) {
    return Named<QLineEdit>(dialog, QString::fromLatin1(name));
}

}  // namespace

class HexMemDlgTest : public QObject {
    Q_OBJECT

private slots:
    void picWithoutDataOffersCodeAndSpecial();
    void refusesARangePastTheEndAndStaysOpen();
    void eraseModeOffersOnlyErasableMemories();
    void boxesEnableTheirFieldsAndKeepTypedRanges();
    void askReturnsTheChoiceOrNothing();
    void emptiedFieldsReadAsZero();
};

void HexMemDlgTest::picWithoutDataOffersCodeAndSpecial() {
    // The PIC16C505 has no Data memory, so its box is unchecked and off; the Code range defaults
    // to the whole memory, 0 to 0x403 in hex.
    CHexMemDlg dialog({"PIC16C505", ChooserMode::Ranges, true}, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Destination Memory"));
    QVERIFY(Box(&dialog, "CODE memory")->isChecked());
    QVERIFY(!Box(&dialog, "DATA memory")->isChecked());
    QVERIFY(!Box(&dialog, "DATA memory")->isEnabled());
    QVERIFY(!Field(&dialog, "DATA memory from")->isEnabled());
    QVERIFY(!Field(&dialog, "DATA memory to")->isEnabled());
    QVERIFY(Box(&dialog, "SPECIAL memory")->isChecked());
    QCOMPARE(Field(&dialog, "CODE memory from")->text(), QStringLiteral("0"));
    QCOMPARE(Field(&dialog, "CODE memory to")->text(), QStringLiteral("403"));
    QCOMPARE(Field(&dialog, "SPECIAL memory to")->text(), QStringLiteral("0"));
}

void HexMemDlgTest::refusesARangePastTheEndAndStaysOpen() {
    CHexMemDlg dialog({"PIC16C505", ChooserMode::Ranges, true}, nullptr);
    dialog.open();
    QLineEdit* to = Field(&dialog, "CODE memory to");
    to->selectAll();
    // 0x404 is one past the last Code address, so OK is refused.
    QTest::keyClicks(to, "404");
    SeenMessage seen;
    // Arms an answer for the next message box and records its text and icon in seen.
    AnswerNextMessageBox(seen);
    Named<QPushButton>(&dialog, QStringLiteral("OK"))->click();
    QVERIFY(seen.seen);
    QCOMPARE(seen.text, QStringLiteral("Incorrect range of Code Memory"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY(dialog.isVisible());

    to->selectAll();
    QTest::keyClicks(to, "1F");
    QTest::keyClick(to, Qt::Key_Return);  // OK is the default button
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.Choice().code.chosen);
    // 0x1F is accepted and kept as the Code range's last address.
    QCOMPARE(dialog.Choice().code.last, 0x1Fu);
    QVERIFY(!dialog.Choice().data.chosen);
    QVERIFY(dialog.Choice().special.chosen);
}

void HexMemDlgTest::eraseModeOffersOnlyErasableMemories() {
    // In Erase mode the PIC16CR84 offers only Data memory.
    CHexMemDlg dialog({"PIC16CR84", ChooserMode::Erase, true}, nullptr);
    QVERIFY(!Box(&dialog, "CODE memory")->isEnabled());
    QVERIFY(!Box(&dialog, "CODE memory")->isChecked());
    QVERIFY(Box(&dialog, "DATA memory")->isEnabled());
    QVERIFY(Box(&dialog, "DATA memory")->isChecked());
    QVERIFY(!Box(&dialog, "SPECIAL memory")->isEnabled());
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) QVERIFY(!field->isEnabled());
    // Clicking twice returns the box to checked, and its fields must still stay off in this mode.
    Box(&dialog, "DATA memory")->click();
    Box(&dialog, "DATA memory")->click();
    QVERIFY(!Field(&dialog, "DATA memory from")->isEnabled());
}

void HexMemDlgTest::boxesEnableTheirFieldsAndKeepTypedRanges() {
    CHexMemDlg dialog({"PIC16F84", ChooserMode::Ranges, true}, nullptr);
    QLineEdit* codeTo = Field(&dialog, "CODE memory to");
    codeTo->selectAll();
    QTest::keyClicks(codeTo, "7f");
    // Unchecking Data turns off its fields but leaves the typed Code range unchanged.
    Box(&dialog, "DATA memory")->click();
    QVERIFY(!Field(&dialog, "DATA memory from")->isEnabled());
    QVERIFY(!Field(&dialog, "DATA memory to")->isEnabled());
    QCOMPARE(codeTo->text(), QStringLiteral("7f"));
    Box(&dialog, "DATA memory")->click();
    QVERIFY(Field(&dialog, "DATA memory from")->isEnabled());
    QVERIFY(Field(&dialog, "DATA memory to")->isEnabled());
}

void HexMemDlgTest::askReturnsTheChoiceOrNothing() {
    // Escape cancels the dialog, so no choice is returned.
    WhenModal<CHexMemDlg>([](CHexMemDlg* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QVERIFY(!AskDestinationMemory({"PIC16F84", ChooserMode::Ranges, true}, nullptr));

    WhenModal<CHexMemDlg>([](CHexMemDlg* dialog) {
        Box(dialog, "CODE memory")->click();
        Named<QPushButton>(dialog, QStringLiteral("OK"))->click();
    });
    // In BlankCheck mode, with Code unchecked, the choice keeps Data's default range, which ends
    // at 0x3F, and Special.
    const auto choice = AskDestinationMemory({"PIC16F84", ChooserMode::BlankCheck, true}, nullptr);
    QVERIFY(choice);
    QVERIFY(!choice->code.chosen);
    QVERIFY(choice->data.chosen);
    QCOMPARE(choice->data.last, 0x3Fu);
    QVERIFY(choice->special.chosen);
}

// A From or To the user emptied is address 0, not a wrong range.
void HexMemDlgTest::emptiedFieldsReadAsZero() {
    CHexMemDlg dialog({"PIC16F84", ChooserMode::Ranges, true}, nullptr);
    dialog.open();
    Field(&dialog, "CODE memory from")->clear();
    Field(&dialog, "DATA memory from")->clear();
    Field(&dialog, "DATA memory to")->clear();
    Named<QPushButton>(&dialog, QStringLiteral("OK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Choice().code.first, 0u);
    // Code To was left alone, so it keeps its default end, 0x3FF.
    QCOMPARE(dialog.Choice().code.last, 0x3FFu);
    QVERIFY(dialog.Choice().data.chosen);
    QCOMPARE(dialog.Choice().data.first, 0u);
    // Both Data fields were emptied, giving the range 0 to 0, which is accepted.
    QCOMPARE(dialog.Choice().data.last, 0u);
}

QTEST_MAIN(HexMemDlgTest)
#include "HexMemDlgTest.moc"
