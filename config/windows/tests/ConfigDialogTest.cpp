/*
 * Checks ConfigDialog against the bare ConfigEditor it wraps, and checks the command that opens
 * it. Each table case builds two identical images, drives the dialog with real mouse events and
 * the model with direct calls, and compares captions, states, tooltips and the word text after
 * every step. OK must then leave both images identical, holding the hand-worked word with both
 * bytes marked defined. Further tests cover Cancel and Escape, Special memory too short for the
 * word, tooltip wording, Tab order and Return, arrow keys in a radio group, and both paths of
 * EditDeviceConfiguration.
 */
#include "catalogue/DeviceTable.h"
#include "config/ConfigEditor.h"
#include "config/windows/ConfigDialog.h"
#include "config/windows/DeviceConfiguration.h"
#include "image/HexDoc.h"
#include "tests/support/Chips.h"
#include "tests/support/FakePrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {
namespace {

// Devices with a 12-bit word keep it at word 0 and all others at word 7, so its high byte sits at
// offset 0 or 14 of Special memory.
std::uint32_t WordIndexOf(const char* device) { return GetChipWordBits(device) == 12 ? 0 : 7; }

// A blank image of the device holding `word`, its two bytes not yet defined, as after a HEX
// file without a configuration record.
void MakeImage(CHexDoc& doc, const char* device, std::uint16_t word) {
    doc.NewImage(testing::Chip(device));
    const std::size_t at = 2 * WordIndexOf(device);
    doc.Special().bytes.at(at) = static_cast<std::uint8_t>(word >> 8);
    doc.Special().bytes.at(at + 1) = static_cast<std::uint8_t>(word & 0xFF);
    // Empty marks let the OK test see both cells turn MarkDefined.
    doc.Special().marks.at(at) = CellMark::MarkEmpty;
    doc.Special().marks.at(at + 1) = CellMark::MarkEmpty;
}

std::uint16_t WordOf(const CHexDoc& doc, const char* device) {
    const std::size_t at = 2 * WordIndexOf(device);
    // High byte first: 0x3F at offset 14 and 0xF9 at offset 15 read as 0x3FF9.
    return static_cast<std::uint16_t>((doc.Special().bytes.at(at) << 8) | doc.Special().bytes.at(at + 1));
}

// Compares the bytes and marks of all three memories and the device name, so a stray store or mark
// change anywhere fails.
bool SameImage(const CHexDoc& a, const CHexDoc& b) {
    for (MemoryType type : {MemoryType::Code, MemoryType::Data, MemoryType::Special})
        if (a.Memory(type).bytes != b.Memory(type).bytes || a.Memory(type).marks != b.Memory(type).marks)
            return false;
    return a.GetDeviceName() == b.GetDeviceName();
}

ConfigEditor Open(CHexDoc& doc, std::optional<std::uint8_t> specFeaturesId) {
    // Dereferences without a check, so every device in the cases must have an editor.
    return specFeaturesId ? *OpenConfigEditor(doc, *specFeaturesId) : *OpenConfigEditor(doc);
}

// Where a user clicks: on the indicator, which every style puts at the left.
void UserClick(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// Mirrors the two texts of ConfigDialog::WordText, untranslated.
QString ExpectedWordText(const ConfigEditor& model) {
    const std::optional<std::uint16_t> word = model.ComposeWord();
    return word ? QString::asprintf("Configuration word: 0x%04X", *word)
                : QStringLiteral("Configuration word: none, the image has no room for it");
}

// The dialog shows exactly the model's controls, with its captions and states, and its word.
void CompareWithModel(const ConfigDialog& dialog, const ConfigEditor& model) {
    QCOMPARE(dialog.windowTitle(), QString::fromStdString(model.Title()));
    // Only buttons whose object name starts with "control" are counted, which AddButton gives to
    // each control button. OK and Cancel are therefore left out, and an extra or missing control
    // changes the count.
    const QList<QAbstractButton*> shown = dialog.findChildren<QAbstractButton*>(
        QRegularExpression(QStringLiteral("^control")));
    QCOMPARE(std::size_t(shown.size()), model.Controls().size());
    for (const ControlState& control : model.Controls()) {
        QAbstractButton* button = dialog.Button(control.id);
        QVERIFY2(button != nullptr, qPrintable(QString::number(control.id)));
        const QString caption = QString::fromStdString(control.caption);
        // The label lives in a local QByteArray so that where stays valid for every check below.
        const QByteArray label = QStringLiteral("control %1 \"%2\"").arg(control.id).arg(caption).toUtf8();
        const char* where = label.constData();
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->accessibleName(), caption);
        QCOMPARE(bool(qobject_cast<const QRadioButton*>(button)), control.kind == ControlKind::RadioButton);
        QVERIFY2(button->isChecked() == control.checked, where);
        QVERIFY2(button->isEnabled() == control.enabled, where);
        QVERIFY2(button->isHidden() == !control.visible, where);
        QVERIFY2(!button->toolTip().isEmpty(), where);
        if (control.kind == ControlKind::RadioButton) {
            // Radio buttons are created inside their group box, so the parent must be the box
            // titled with the control's group caption.
            const auto* box = qobject_cast<const QGroupBox*>(button->parentWidget());
            QVERIFY2(box != nullptr, where);
            QCOMPARE(box->title(), QString::fromStdString(control.group));
            QCOMPARE(box->accessibleName(), box->title());
        }
    }
    QCOMPARE(dialog.WordText(), ExpectedWordText(model));
}

struct DialogCase {
    const char* name;
    const char* device;
    std::uint16_t word;
    std::vector<int> clicks;
    std::uint16_t stored;  // worked out from the bit maps by hand
    std::optional<std::uint8_t> specFeaturesId = {};
};

// One editor of each class at least, and the devices whose variants change a control.
const std::vector<DialogCase>& DialogCases() {
    // Built once; the data function and the test body both index it by row. The stored words also
    // clear bits that no control covers: 0xFFFF on PIC16F84 with no clicks stores 0x3FFF, and
    // 0x0FFF on PIC16C54 stores 0x000F.
    static const std::vector<DialogCase> cases = {
        {"PIC16F84 protects with XT", "PIC16F84", 0x3FFF, {1014, 1016, 1021}, 0x0005},
        {"PIC16F84 clears uncovered bits", "PIC16F84", 0xFFFF, {}, 0x3FFF},
        {"PIC16CR84", "PIC16CR84", 0x3FFF, {1015, 1022}, 0x3F7C},
        {"PIC16C54 12-bit word", "PIC16C54", 0x0FFF, {}, 0x000F},
        {"PIC16C54B wide protection", "PIC16C54B", 0x0FFF, {}, 0x0FFF},
        {"PIC16C61 keeps bits 13-5", "PIC16C61", 0x3FFF, {1014}, 0x3FEF},
        {"PIC16C62", "PIC16C62", 0x3FFF, {1025, 1020}, 0x3FDE},
        {"PIC16C62A brown-out on", "PIC16C62A", 0x3FBF, {1018, 1026}, 0x00C7},
        {"PIC16C620 Unused choices", "PIC16C620", 0x3FFF, {1024, 1025, 1026}, 0x00C7},
        {"PIC16F877 brown-out off, debugger on", "PIC16F877", 0x3FFF, {1018, 1030}, 0x37BF},
        {"PIC16F873 captions", "PIC16F873", 0x3FFF, {1025}, 0x1FD7},
        {"PIC16C505 Invalid oscillator", "PIC16C505", 0x0FFB, {1019}, 0x0FF8},
        {"PIC12C508", "PIC12C508", 0x0FFF, {1020, 1016}, 0x0FEE},
        {"PIC12C671 Invalid Selection", "PIC12C671", 0x2FFF, {1038}, 0x009F},
        {"PIC12C672 choice 2", "PIC12C672", 0x2FFF, {}, 0x2ADF},
        {"PIC16F628 brown-out off, internal RC", "PIC16F628", 0x3FFF, {1042, 1035}, 0x3FBC},
        {"PIC16F818 write protection", "PIC16F818", 0x3FFF, {1030, 1038, 1039}, 0x33FF},
        {"PIC14000", "PIC14000", 0x3FFF, {1014, 1015}, 0x3FCE},
        {"PIC16C71 power-up sense", "PIC16C71", 0x3FFF, {1016}, 0x3FF7},
        {"PIC16C710 brown-out on", "PIC16C710", 0x3FBF, {1015}, 0x3FF7},
        {"editor 21 parity", "PIC16F84", 0x3FFF, {1027}, 0x3F77, 21},
        {"PIC16C554 reserved box", "PIC16C554", 0x3FFF, {1016, 1024, 1018}, 0x2AE7},
        {"PIC16C923 hidden box", "PIC16C923", 0x3FFF, {}, 0x3FFF},
        {"PIC16C773 brown-out voltage", "PIC16C773", 0x3FFF, {1018, 1029}, 0x37BF},
        {"PIC16F648A", "PIC16F648A", 0x3FFF, {1073, 1040}, 0x01FC},
    };
    return cases;
}

}  // namespace

class ConfigDialogTest : public QObject {
    Q_OBJECT

private slots:
    void okStoresWhatTheModelStores_data();
    void okStoresWhatTheModelStores();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void wordWithoutRoomStoresNothing();
    void tooltipsNameTheBits();
    void keyboardReachesEveryControlAndEnterIsOk();
    void arrowKeysMoveTheChoice();
    void handlerShowsTheMessageForAnEeprom();
    void handlerRunsTheDialogModally();
};

void ConfigDialogTest::okStoresWhatTheModelStores_data() {
    QTest::addColumn<int>("row");
    // Each row carries an index rather than the case, so QFETCH needs only an int.
    for (std::size_t i = 0; i < DialogCases().size(); ++i)
        QTest::newRow(DialogCases()[i].name) << int(i);
}

// The dialog against the model: the same controls after opening and after every click, and
// OK leaves both images byte for byte, mark for mark, the same.
void ConfigDialogTest::okStoresWhatTheModelStores() {
    QFETCH(int, row);
    const DialogCase& c = DialogCases()[std::size_t(row)];
    CHexDoc dialogDoc;
    CHexDoc modelDoc;
    // Two separate images, so stores through the dialog cannot reach the model's image and
    // SameImage can catch any difference between them.
    MakeImage(dialogDoc, c.device, c.word);
    MakeImage(modelDoc, c.device, c.word);

    ConfigDialog dialog(Open(dialogDoc, c.specFeaturesId));
    ConfigEditor model = Open(modelDoc, c.specFeaturesId);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CompareWithModel(dialog, model);
    // A failed QCOMPARE inside CompareWithModel returns only from that helper, so the test checks
    // for failure itself and stops.
    if (QTest::currentTestFailed()) return;

    for (int id : c.clicks) {
        UserClick(dialog.Button(id));
        model.Click(id);
        CompareWithModel(dialog, model);
        // Names the click after which the dialog and the model diverged.
        if (QTest::currentTestFailed()) QFAIL(qPrintable(QStringLiteral("after clicking %1").arg(id)));
    }
    QVERIFY(SameImage(dialogDoc, modelDoc));  // nothing stored before OK

    UserClick(dialog.OkButton());
    model.PressOk();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(SameImage(dialogDoc, modelDoc));
    // The word must also equal the hand-worked value, which catches the dialog and the model being
    // wrong in the same way.
    QCOMPARE(WordOf(dialogDoc, c.device), c.stored);
    const std::size_t at = 2 * WordIndexOf(c.device);
    // MakeImage left these cells empty, so MarkDefined here comes from the store at OK.
    QCOMPARE(dialogDoc.Special().marks[at], CellMark::MarkDefined);
    QCOMPARE(dialogDoc.Special().marks[at + 1], CellMark::MarkDefined);
}

void ConfigDialogTest::cancelChangesNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("Cancel button") << false;
}

void ConfigDialogTest::cancelChangesNothing() {
    QFETCH(bool, escape);
    CHexDoc doc;
    MakeImage(doc, "PIC16F877", 0x3FFF);
    const CHexDoc before = doc;

    ConfigDialog dialog(*OpenConfigEditor(doc));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // These four clicks change the word from 0x3FFF to 0x078C before it is thrown away.
    for (int id : {1018, 1026, 1030, 1022}) UserClick(dialog.Button(id));
    QCOMPARE(dialog.WordText(), QStringLiteral("Configuration word: 0x078C"));
    if (escape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        // Cancel is found by its accessible name, which BuildControls sets from the button text
        // without '&'.
        const QList<QPushButton*> pushButtons = dialog.findChildren<QPushButton*>();
        const auto cancel = std::find_if(pushButtons.begin(), pushButtons.end(),
                                         [](QPushButton* b) { return b->accessibleName() == "Cancel"; });
        QVERIFY(cancel != pushButtons.end());
        UserClick(*cancel);
    }
    // Rejected, hidden and with an unchanged image: closing without OK stores nothing, even after
    // clicks.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QVERIFY(SameImage(doc, before));
}

// Special memory too short for word 7: every control cleared, and OK stores nothing.
void ConfigDialogTest::wordWithoutRoomStoresNothing() {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    // 15 bytes end on the high byte of word 7, whose low byte would sit at offset 15.
    doc.Special().bytes.resize(15);
    doc.Special().marks.resize(15, CellMark::MarkEmpty);
    const CHexDoc before = doc;

    ConfigDialog dialog(*OpenConfigEditor(doc));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const ControlState& control : dialog.Editor().Controls())
        QVERIFY(!dialog.Button(control.id)->isChecked());
    QCOMPARE(dialog.WordText(), ExpectedWordText(dialog.Editor()));
    // The click still changes the editor, but after OK is Accepted the image stays as it was.
    UserClick(dialog.Button(1021));
    UserClick(dialog.OkButton());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(SameImage(doc, before));
}

void ConfigDialogTest::tooltipsNameTheBits() {
    struct Case {
        const char* device;
        int id;
        const char* tip;
    };
    // 1014 covers bits 13-4 and clears them when checked, hence the plural, inverted wording; 1017
    // covers bit 2 and sets it. Radio tips list each field with the value the choice writes.
    const Case cases[] = {
        {"PIC16F84", 1014, "Bits 13-4: 0 when checked, 1 when cleared"},
        {"PIC16F84", 1016, "Bit 3: 0 when checked, 1 when cleared"},
        {"PIC16F84", 1017, "Bit 2: 1 when checked, 0 when cleared"},
        {"PIC16F84", 1021, "Sets bits 1-0=01"},
        {"PIC16F628", 1035, "Sets bits 4=1, 1-0=00"},
        {"PIC12C672", 1038, "Sets bits 13-12=10, 11-10=10, 9-8=10, 6-5=10"},
        {"PIC12C671", 1038, "Sets bits 13-12=00, 11-10=00, 9-8=00, 6-5=00"},  // never written
        {"PIC16F648A", 1040, "Sets bit 13=0"},
    };
    for (const Case& c : cases) {
        CHexDoc doc;
        MakeImage(doc, c.device, 0x3FFF);
        // Tooltips are set while the dialog is built, so it need not be shown.
        ConfigDialog dialog(*OpenConfigEditor(doc));
        QCOMPARE(dialog.Button(c.id)->toolTip(), QString::fromUtf8(c.tip));
    }
}

// Tab visits every control the user can change, the oscillator choice before the boxes and
// OK and Cancel last; Return anywhere is OK.
void ConfigDialogTest::keyboardReachesEveryControlAndEnterIsOk() {
    CHexDoc doc;
    MakeImage(doc, "PIC16F877", 0x3FFF);
    ConfigDialog dialog(*OpenConfigEditor(doc));
    dialog.show();
    // Focus and key events need an active window, not just an exposed one.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(dialog.OkButton()->isDefault());

    QList<QWidget*> visited;
    // Tab is pressed until focus returns to a widget already visited, which closes the cycle; 40
    // presses bound the loop if focus never repeats.
    for (int i = 0; i < 40 && !visited.contains(QApplication::focusWidget()); ++i) {
        visited.append(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const ControlState& control : dialog.Editor().Controls()) {
        // Disabled controls take no focus, and Tab enters a radio group at one button only, so
        // neither is required here; the group is checked through 1019 below.
        if (!control.enabled || control.kind == ControlKind::RadioButton) continue;
        QVERIFY2(visited.contains(dialog.Button(control.id)), qPrintable(QString::number(control.id)));
    }
    QVERIFY(visited.contains(dialog.OkButton()));
    QVERIFY(visited.contains(dialog.Button(1019)));  // the oscillator group, at its choice
    // Radio groups are laid out first, in the left column, so the oscillator choice precedes the
    // check boxes and OK comes after the last box.
    QVERIFY(visited.indexOf(dialog.Button(1017)) > visited.indexOf(dialog.Button(1019)));
    QVERIFY(visited.indexOf(dialog.OkButton()) > visited.indexOf(dialog.Button(1030)));

    dialog.Button(1030)->setFocus();
    // Space toggles the focused box like a click, and Return with focus on a check box still
    // presses the default OK.
    QTest::keyClick(dialog.Button(1030), Qt::Key_Space);  // the debugger box, by keyboard
    QTest::keyClick(dialog.Button(1030), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(WordOf(doc, "PIC16F877"), std::uint16_t{0x37F7});
}

// In a radio group the arrow keys move the choice, and the word follows.
void ConfigDialogTest::arrowKeysMoveTheChoice() {
    CHexDoc doc;
    MakeImage(doc, "PIC16F84", 0x3FFF);  // RC oscillator
    ConfigDialog dialog(*OpenConfigEditor(doc));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.Button(1019)->setFocus();
    // Down moves both the check and the editor's state to 1020, and the word text follows to
    // 0x3FFE.
    QTest::keyClick(dialog.Button(1019), Qt::Key_Down);
    QVERIFY(dialog.Button(1020)->isChecked());
    QVERIFY(!dialog.Button(1019)->isChecked());
    QVERIFY(dialog.Editor().Control(1020)->checked);
    QCOMPARE(dialog.WordText(), QStringLiteral("Configuration word: 0x3FFE"));
}

void ConfigDialogTest::handlerShowsTheMessageForAnEeprom() {
    CHexDoc doc;
    // The 24LC00 image has no configuration editor.
    doc.NewImage(testing::Chip("24LC00"));
    const CHexDoc before = doc;
    FakePrompter prompter;
    QCOMPARE(EditDeviceConfiguration(doc, prompter, nullptr), ConfigurationResult::NotSupported);
    QCOMPARE(prompter.messages.size(), std::size_t{1});
    // The message text is compared in full, and it must come with no icon.
    QCOMPARE(prompter.messages[0].first, std::string("FOR NOW SPECIAL FUNCTIONS FOR THIS PROCESSOR ARE NOT SUPPORTED"));
    QCOMPARE(prompter.messages[0].second, MessageIcon::None);
    QVERIFY(SameImage(doc, before));
}

void ConfigDialogTest::handlerRunsTheDialogModally() {
    struct Case {
        bool ok;
        ConfigurationResult result;
        std::uint16_t word;
    };
    for (const Case& c : {Case{true, ConfigurationResult::Stored, 0x0005},
                          Case{false, ConfigurationResult::Cancelled, 0x3FFF}}) {
        CHexDoc doc;
        MakeImage(doc, "PIC16F84", 0x3FFF);
        FakePrompter prompter;
        bool sawDialog = false;
        // exec blocks until the dialog closes, so the clicks are queued on a zero timer and run
        // inside the modal loop, which finds the dialog as the active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<ConfigDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            sawDialog = dialog->windowTitle() == "PIC16F84";
            // These are the same clicks as the first table case, which stores 0x0005 on OK; Escape
            // leaves 0x3FFF.
            for (int id : {1014, 1016, 1021}) UserClick(dialog->Button(id));
            if (c.ok)
                UserClick(dialog->OkButton());
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QCOMPARE(EditDeviceConfiguration(doc, prompter, nullptr), c.result);
        // Shows that the timer found and drove the dialog itself, so the result did not arise some
        // other way.
        QVERIFY(sawDialog);
        // When the device has an editor, no message appears on either path.
        QVERIFY(prompter.messages.empty());
        QCOMPARE(WordOf(doc, "PIC16F84"), c.word);
    }
}

}  // namespace korvane

// QTEST_MAIN supplies a main with a QApplication, which the widget tests need; the moc include
// builds the Q_OBJECT code of ConfigDialogTest, declared in this file.
QTEST_MAIN(korvane::ConfigDialogTest)
#include "ConfigDialogTest.moc"
