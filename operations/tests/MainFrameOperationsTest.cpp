/*
 * Tests CMainFrameOperations, the main window's command handlers, through MainFrameFixture. The
 * handlers check the device bar, the saved chip name, the mode and the image, ask the fake UI for
 * placement and ranges, and queue COMMAND records; worker notifications fed back through
 * OnWorkerNotify update the log, run mode and pending verify count. Macro tests run the same
 * operations from text lines without dialogs, and command enabling is checked against mode, worker
 * state and device.
 */
#include "operations/MainFrameOperations.h"
#include "catalogue/DeviceTable.h"
#include "tests/support/Chips.h"

#include "catalogue/DeviceChecksum.h"

#include "MainFrameFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace korvane {
namespace {

using Queued = std::vector<std::pair<std::uint32_t, std::uint8_t>>;  // code, memory type

class MainFrameOperationsTest : public testing::MainFrameFixture {
protected:
    // Sets both the saved chip name and the device bar, which some handlers read separately.
    void Select(const char* device) {
        options_.chipName = device;
        ui_.deviceBar = device;
    }
    // Adds the image straight to the fake UI, so no NewDocument call is recorded.
    CHexDoc& OpenImage(const char* device) {
        ui_.documents.emplace_back();
        ui_.documents.back().NewImage(testing::Chip(device));
        ui_.active = &ui_.documents.back();
        return *ui_.active;
    }
    Queued QueuedRecords() const {
        Queued queued;
        for (const auto& cmd : queue_.records) queued.emplace_back(cmd->code, cmd->memoryType);
        return queued;
    }
    // The frame's notifications, handed back to it as the window's thread would.
    void DeliverNotifications() {
        // Clearing afterwards keeps a second call from delivering the same notifications again.
        for (const Notification& n : frame_.Notifications()) operations_.OnWorkerNotify(n);
        frame_.Clear();
    }
};

// Every chosen memory gets the range 0..3.
MemoryChoice Choose(bool code, bool data, bool special) {
    MemoryChoice choice;
    choice.code = {code, 0, 3};
    choice.data = {data, 0, 3};
    choice.special = {special, 0, 3};
    return choice;
}

TEST_F(MainFrameOperationsTest, WriteAsksPlacementThenRangesAndQueuesTheChosenMemories) {
    Select("PIC16F84");
    CHexDoc& doc = OpenImage("PIC16F84");
    ui_.choice = Choose(true, false, true);
    operations_.OnWrite();
    ASSERT_EQ(ui_.placements.size(), 1U);
    EXPECT_EQ(ui_.placements[0].text, "Be sure that PIC16F84 is inserted correctly into ZIF socket of base board");
    // Data is not chosen, so only Code (2) and Special (4) are written, in that order.
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_WRITE, 2}, {CMD_WRITE, 4}}));
    EXPECT_EQ(queue_.records[0]->buffer, doc.Code().bytes.data());
}

TEST_F(MainFrameOperationsTest, PreconditionsStopBeforeAnythingIsQueued) {
    OpenImage("PIC16F84");
    ui_.choice = Choose(true, true, true);

    // No such device in the device bar: the message box, nothing else.
    ui_.deviceBar = "NO-SUCH-CHIP";
    options_.chipName = "NO-SUCH-CHIP";
    operations_.OnWrite();
    ASSERT_EQ(ui_.messages.size(), 1U);
    EXPECT_EQ(ui_.messages[0], std::make_pair(std::string("Unknown programming mode. Please select chip."),
                                              MessageIcon::Error));

    // A device in the bar but no saved ChipName: "Device not selected." in the log.
    ui_.deviceBar = "PIC16F84";
    options_.chipName.clear();
    operations_.OnVerify();
    // The lookup of the saved name fails after the bar's device passed, and that reports to the
    // log, not a message box.
    EXPECT_EQ(LogLines(), (std::vector<LogLine>{{"Device not selected.", MsgPlain}}));

    // The placement question answered with anything but OK.
    options_.chipName = "PIC16F84";
    ui_.placementOk = false;
    // The placement is asked before the ranges, so refusing it leaves no memory request either.
    operations_.OnWrite();
    operations_.OnVerify();
    EXPECT_TRUE(queue_.records.empty());
    EXPECT_TRUE(ui_.memoryRequests.empty());
}

// It was cut short on the chip, reported written and counted as a good chip.
TEST_F(MainFrameOperationsTest, ImageLongerThanTheDeviceIsRefusedBeforeAnythingIsQueued) {
    Select("PIC16F84");  // 64 Data bytes
    OpenImage("PIC16F84").SetBinaryImage(std::vector<std::uint8_t>(100, 0x5A));
    ui_.choice = Choose(false, true, false);
    operations_.OnWrite();
    operations_.OnVerify();
    // The same two operations from macro lines give the third and fourth refusal.
    RunMacro("Write\r\nVerify", operations_);
    const auto refusal = std::make_pair(std::string("/tmp/image.hex holds 100 bytes, more than the 64 bytes of "
                                                    "the Data memory of PIC16F84. Probably it was created for "
                                                    "another chip."),
                                        MessageIcon::Error);
    EXPECT_EQ(ui_.messages, (std::vector<std::pair<std::string, MessageIcon>>(4, refusal)));
    EXPECT_TRUE(queue_.records.empty());
    EXPECT_TRUE(ui_.placements.empty());
    EXPECT_TRUE(ui_.memoryRequests.empty());
    // No verify is waited for, and a run that ends well afterwards counts no good chip.
    EXPECT_EQ(operations_.State().verifyPending, 0);
    operations_.Production().OnRunEnded(kWorkerSucceeded);
    EXPECT_EQ(operations_.Production().Counters().Good(), 0U);

    // A device without a Data memory has no room for a binary image at all.
    Select("PIC16C54");
    // The active image is still the 100-byte binary one.
    operations_.OnWrite();
    ASSERT_EQ(ui_.messages.size(), 5U);
    EXPECT_EQ(ui_.messages.back().first,
              "/tmp/image.hex holds 100 bytes, but PIC16C54 has no Data memory. Probably it was created for "
              "another chip.");
    EXPECT_TRUE(queue_.records.empty());

    // One that fits goes to the Data memory alone.
    Select("PIC16F84");
    ui_.active->SetBinaryImage(std::vector<std::uint8_t>(64, 0x5A));
    // A 64-byte image exactly fills the Data memory and is written whole.
    RunMacro("Write", operations_);
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_WRITE, 1}}));
    EXPECT_EQ(queue_.records[0]->length, 64U);
}

TEST_F(MainFrameOperationsTest, OperationsLeaveRunModeFirst) {
    Select("PIC16F84");
    OpenImage("PIC16F84");
    ui_.choice = Choose(false, true, false);
    // The board reports run mode on, so the write first asks it to leave.
    operations_.OnWorkerNotify({NTF_RUN_MODE_ON, 0, {}});
    operations_.OnWrite();
    ASSERT_EQ(queue_.records.size(), 2U);
    EXPECT_EQ(queue_.records[0]->code, CMD_SET_DEVICE_TYPE);
    EXPECT_EQ(queue_.records[0]->programmingMode, DEVICE_NONE);
    EXPECT_EQ(queue_.records[1]->code, CMD_WRITE);
}

TEST_F(MainFrameOperationsTest, RunModeFollowsTheBoardNotTheToggle) {
    // The toggle only asks for run mode; State().runMode waits for the board's notification.
    operations_.OnRunModeToggle();
    EXPECT_EQ(queue_.records.back()->programmingMode, DEVICE_RUN);
    EXPECT_FALSE(operations_.State().runMode);
    operations_.OnRunModeToggle();  // still off: asks for run mode again
    EXPECT_EQ(queue_.records.back()->programmingMode, DEVICE_RUN);

    operations_.OnWorkerNotify({NTF_RUN_MODE_ON, 0, {}});
    EXPECT_TRUE(operations_.State().runMode);
    // The window is told once, when the notification arrives.
    EXPECT_EQ(ui_.runModeShown, std::vector<bool>{true});
    operations_.OnRunModeToggle();
    EXPECT_EQ(queue_.records.back()->programmingMode, DEVICE_NONE);
    // Closing the dialog while in run mode also asks the board to leave it.
    operations_.OnRunModeDialogClosed();
    EXPECT_EQ(queue_.records.back()->programmingMode, DEVICE_NONE);
}

TEST_F(MainFrameOperationsTest, EraseQueuesTheChosenMemoriesInOrder) {
    Select("PIC16F628A");
    ui_.choice = Choose(false, true, true);
    operations_.OnErase();
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_ERASE, 1}, {CMD_ERASE, 4}}));
    ASSERT_EQ(ui_.memoryRequests.size(), 1U);
    // The chooser is opened in Erase mode with Data enabled, since the PIC16F628A has one.
    EXPECT_EQ(ui_.memoryRequests[0].mode, ChooserMode::Erase);
    EXPECT_TRUE(ui_.memoryRequests[0].dataEnabled);
}

// The device bar decides the device of erase and blank-check records, even when the saved
// "ChipName" is empty or names another device.
TEST_F(MainFrameOperationsTest, EraseAndBlankCheckTakeTheDeviceBarsDevice) {
    options_.chipName.clear();
    ui_.deviceBar = "PIC16F84";
    ui_.choice = Choose(true, true, false);
    operations_.OnErase();
    operations_.MacroErase();
    options_.chipName = "24LC256";
    operations_.OnBlankCheck();
    operations_.MacroBlankCheck();
    // Two from OnErase (Code, Data), three from MacroErase, two from OnBlankCheck and three from
    // MacroBlankCheck.
    ASSERT_EQ(queue_.records.size(), 10U);
    // All ten carry the same programming mode, the one expected for the bar's PIC16F84.
    for (const auto& cmd : queue_.records) EXPECT_EQ(cmd->programmingMode, 6) << cmd->code;
    // Record 5 is OnBlankCheck's Code record; its address holds the PIC16F84's 2048 Code bytes.
    EXPECT_EQ(queue_.records[5]->address, 2048U);  // the PIC16F84's Code memory, not the 24LC256's
}

TEST_F(MainFrameOperationsTest, EraseOfADeviceThatCannotBeErasedPostsNotification29) {
    Select("PIC16C54");
    // The refusal comes before the placement question and reaches the log only as a notification
    // posted to the frame.
    operations_.OnErase();
    EXPECT_TRUE(queue_.records.empty());
    EXPECT_TRUE(ui_.placements.empty());
    DeliverNotifications();
    EXPECT_EQ(LogLines(), (std::vector<LogLine>{{"Device is not electrically erasable", MsgFailure}}));
}

TEST_F(MainFrameOperationsTest, BlankCheckDisablesDataForADeviceWithoutIt) {
    Select("PIC16C54");
    ui_.choice = Choose(true, false, true);
    operations_.OnBlankCheck();
    ASSERT_EQ(ui_.memoryRequests.size(), 1U);
    EXPECT_EQ(ui_.memoryRequests[0].mode, ChooserMode::BlankCheck);
    EXPECT_FALSE(ui_.memoryRequests[0].dataEnabled);
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_BLANK_CHECK, 2}, {CMD_BLANK_CHECK, 4}}));
    // The blank-check Code record's address holds the PIC16C54's 1032 Code bytes.
    EXPECT_EQ(queue_.records[0]->address, 1032U);
}

TEST_F(MainFrameOperationsTest, ReadReplacesTheDocumentsAndClosesTheNewOneWhenTheChoiceIsCancelled) {
    Select("PIC16F84");
    OpenImage("PIC16F84");
    ui_.saveModifiedOk = false;
    // Refusing to save modified documents stops the read before anything is closed.
    operations_.OnRead();
    EXPECT_EQ(ui_.closeAllCount, 0);

    ui_.saveModifiedOk = true;
    // A new document is made for the read and closed again when the chooser cancels.
    operations_.OnRead();  // no choice made
    EXPECT_EQ(ui_.closeAllCount, 1);
    ASSERT_EQ(ui_.closed.size(), 1U);
    EXPECT_TRUE(queue_.records.empty());

    ui_.choice = Choose(true, true, false);
    operations_.OnRead();
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_READ, 2}, {CMD_READ, 1}}));
    // The read goes into the new active document, not the one opened earlier.
    EXPECT_EQ(queue_.records[0]->buffer, ui_.active->Code().bytes.data());
}

TEST_F(MainFrameOperationsTest, UpgradeModeWriteIsOnlyForTheFirmwareChipAndAsksFirst) {
    operations_.State().upgradeAllowed = true;
    OpenImage("PIC16F876");
    // Upgrade mode is entered before any device is selected.
    operations_.OnSelectMode();

    Select("PIC16F84");
    operations_.OnWrite();
    EXPECT_EQ(ui_.messages.back(), std::make_pair(std::string("You can write only PIC16F876 chip in UPGRADE mode."),
                                                  MessageIcon::Error));

    Select("PIC16F876");
    ui_.answerYes = false;
    operations_.OnWrite();
    ASSERT_EQ(ui_.questions.size(), 1U);
    EXPECT_EQ(ui_.questions[0], "Attention!\nThis command can rewrite Korvane firmware.\n"
                                "Please click No if you are not sure about this action.\nAre you sure?");
    EXPECT_TRUE(queue_.records.empty());

    ui_.answerYes = true;
    operations_.OnWrite();
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_UPGRADE, 2}}));
    // Upgrade mode asks its own question instead of the placement one.
    EXPECT_TRUE(ui_.placements.empty());  // no placement question in Upgrade mode
}

TEST_F(MainFrameOperationsTest, SelectModeTwiceReturnsToMainMode) {
    operations_.State().upgradeAllowed = true;
    operations_.OnSelectMode();
    // The second call switches back, logging and showing each change.
    operations_.OnSelectMode();
    EXPECT_EQ(operations_.State().mode, OperationsState::Main);
    EXPECT_EQ(LogLines(), (std::vector<LogLine>{{"Upgrade Mode", MsgMode},
                                                {"Korvane firmware can be updated", MsgInfo},
                                                {"Main Mode", MsgMode}}));
    EXPECT_EQ(ui_.modeShown, (std::vector<bool>{true, false}));
}

TEST_F(MainFrameOperationsTest, ChecksumOfTheImageOrOfTheBoardFirmware) {
    CHexDoc& doc = OpenImage("PIC16C54");
    operations_.OnChecksum();
    // A new PIC16C54 image: 512 words of 0x0FFF, configuration 0x0FFF.
    EXPECT_EQ(ui_.messages.back().first,
              FormatText("Checksum = 0x%4.4X.", (512 * 0x0FFF + (0x0FFF & 0x00B) + 0xFF0) & 0xFFFF));
    doc.SetDevice(FindChip("PIC16F84"));
    operations_.OnChecksum();
    // The checksum of the image is refused for a PIC16F84 image.
    EXPECT_EQ(ui_.messages.back(), std::make_pair(std::string(kChecksumNotSupportedText), MessageIcon::Error));

    Select("PIC16F876");
    operations_.State().upgradeAllowed = operations_.State().checksumAllowed = true;
    operations_.OnSelectMode();
    // In Upgrade mode with checksums allowed, the board's firmware checksum is queued instead.
    operations_.OnChecksum();
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_FIRMWARE_CHECKSUM, 2}}));
}

TEST_F(MainFrameOperationsTest, VerifyOfThreeMemoriesWaitsForEveryResultBeforeTheSummary) {
    Select("PIC16F84");
    OpenImage("PIC16F84");
    ui_.choice = Choose(true, true, true);
    operations_.OnVerify();
    // One result is awaited for each of the three chosen memories.
    EXPECT_EQ(operations_.State().verifyPending, 3);
    const std::vector<Notification> results = {
        {NTF_VERIFY_MISMATCHES, 0, {}}, {NTF_VERIFY_OK, 0, {}},
        {NTF_CELL_MISMATCH, CellWord(1, 5), {}}, {NTF_VERIFY_MISMATCHES, 1, {}}, {NTF_VERIFY_OK, 0, {}},
        {NTF_VERIFY_MISMATCHES, 0, {}}, {NTF_VERIFY_OK, 0, {}}};
    for (const auto& n : results) operations_.OnWorkerNotify(n);
    EXPECT_EQ(operations_.State().verifyPending, 0);
    // CellWord(1, 5) points at Data cell 5, which is marked as a mismatch.
    EXPECT_EQ(ui_.active->Data().marks[5], CellMark::MarkMismatch);
    const std::vector<LogLine> expected = {
        {"All the cells from file were successfully compared", MsgError}, {"Verify done", MsgSuccess},
        {"1 cell from file did not match during verification.", MsgError}, {"Verify done", MsgSuccess},
        {"All the cells from file were successfully compared", MsgError}, {"Verify done", MsgSuccess},
        {"", MsgPlain}, {"VERIFY OPERATION COMPLETED WITH ERRORS.", MsgFailure}};
    EXPECT_EQ(LogLines(), expected);

    // A new batch without mismatches has no summary.
    operations_.OnVerify();
    // Clears the log so that only the result lines are counted.
    log_.AddMessage("", MsgClear);
    for (int i = 0; i < 3; ++i) {
        operations_.OnWorkerNotify({NTF_VERIFY_MISMATCHES, 0, {}});
        operations_.OnWorkerNotify({NTF_VERIFY_OK, 0, {}});
    }
    // Three pairs of two lines, with no empty line and no summary.
    EXPECT_EQ(log_.Lines().size(), 6U);
}

TEST_F(MainFrameOperationsTest, CommandsAreEnabledByModeWorkerAndDevice) {
    Select("PIC16F84");
    struct Case { CommandId id; bool idleNoDoc; bool idleWithDoc; bool busyWithDoc; };
    // Each case gives the expected state idle without a document, idle with one, and busy with
    // one.
    const Case cases[] = {
        {ID_READ_DEVICE, true, true, false},        {ID_WRITE_DEVICE, false, true, false},
        {ID_VERIFY_DEVICE, false, true, false},     {ID_BLANK_CHECK, true, true, false},
        {ID_ERASE, true, true, false},              {ID_BOARD_INFO, true, true, true},
        {ID_CHECK_CONNECTION, true, true, false},   {ID_RUN_MODE, true, true, true},
        {ID_SELECT_MODE, false, false, false},      {ID_CALCULATE_CHECKSUM, false, true, true},
        {ID_MACRO_MANAGER, true, true, false},      {ID_RUN_DEFAULT_MACRO, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ui_.active = nullptr;
        queue_.looksWhileRunning = 0;
        // The active image is reset for each case, and a zero count makes the queue idle.
        EXPECT_EQ(operations_.IsCommandEnabled(c.id), c.idleNoDoc);
        OpenImage("PIC16F84");
        EXPECT_EQ(operations_.IsCommandEnabled(c.id), c.idleWithDoc);
        // One pending wait makes IsRunning report a busy worker.
        queue_.looksWhileRunning = 1;
        EXPECT_EQ(operations_.IsCommandEnabled(c.id), c.busyWithDoc);
    }
    queue_.looksWhileRunning = 0;
    Select("24LC256");  // a serial EEPROM: no blank check; no erase
    EXPECT_FALSE(operations_.IsCommandEnabled(ID_BLANK_CHECK));
    EXPECT_FALSE(operations_.IsCommandEnabled(ID_ERASE));
    operations_.State().upgradeAllowed = true;
    // Needs upgradeAllowed; without it Select Mode stays disabled, as in the table.
    operations_.OnSelectMode();  // Upgrade mode: only Write of the transfers
    EXPECT_TRUE(operations_.IsCommandEnabled(ID_SELECT_MODE));
    EXPECT_TRUE(operations_.IsCommandEnabled(ID_WRITE_DEVICE));
    EXPECT_FALSE(operations_.IsCommandEnabled(ID_READ_DEVICE));
    EXPECT_FALSE(operations_.IsCommandEnabled(ID_BOARD_INFO));
}

// ---- macros ----

TEST_F(MainFrameOperationsTest, MacroRunsItsLinesWithoutDialogs) {
    Select("PIC16F84");
    OpenImage("PIC16F84");
    // Lines match whatever their case and surrounding spaces; the Program line adds no record.
    RunMacro("erase\r\nBLANKCHECK\r\n  Write \r\nProgram\r\nverify", operations_);
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_ERASE, 2}, {CMD_ERASE, 1}, {CMD_ERASE, 4},
                                       {CMD_BLANK_CHECK, 2}, {CMD_BLANK_CHECK, 1}, {CMD_BLANK_CHECK, 4},
                                       {CMD_WRITE, 2}, {CMD_WRITE, 1}, {CMD_WRITE, 4},
                                       {CMD_VERIFY, 2}, {CMD_VERIFY, 1}, {CMD_VERIFY, 4}}));
    EXPECT_TRUE(ui_.placements.empty());
    EXPECT_TRUE(ui_.memoryRequests.empty());
    // The macro's Verify still counts three pending results.
    EXPECT_EQ(operations_.State().verifyPending, 3);
    // The Code write spans all 2048 bytes of the PIC16F84's Code memory.
    EXPECT_EQ(queue_.records[6]->length, 2048U);  // whole memories
}

TEST_F(MainFrameOperationsTest, MacroEraseQueuesAllThreeMemoriesWhateverTheDeviceHas) {
    Select("93LC46A");  // Data only, erasable
    RunMacro("Erase", operations_);
    // All three memories are queued although the 93LC46A has only Data.
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_ERASE, 2}, {CMD_ERASE, 1}, {CMD_ERASE, 4}}));
}

TEST_F(MainFrameOperationsTest, MacroLinePreconditionsDoNotStopTheFollowingLines) {
    Select("PIC16C54");  // not erasable
    OpenImage("PIC16C54");
    options_.chipName.clear();
    // A failed line does not end the macro: Erase is refused, Verify finds no saved name, and
    // BlankCheck still queues.
    RunMacro("Erase\r\nVerify\r\nBlankCheck", operations_);
    DeliverNotifications();
    // The frame's own notification reaches the log after the lines logged directly.
    EXPECT_EQ(LogLines(), (std::vector<LogLine>{{"Device not selected.", MsgPlain},
                                                {"Device is not electrically erasable", MsgFailure}}));
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_BLANK_CHECK, 2}, {CMD_BLANK_CHECK, 1}, {CMD_BLANK_CHECK, 4}}));
}

TEST_F(MainFrameOperationsTest, MacroWriteInUpgradeModeUpgradesOnlyTheFirmwareChip) {
    operations_.State().upgradeAllowed = true;
    operations_.OnSelectMode();
    OpenImage("PIC16F876");
    // The bar's device is not the firmware chip, so the macro write queues nothing.
    Select("PIC16F84");
    RunMacro("Write", operations_);
    EXPECT_TRUE(queue_.records.empty());
    Select("PIC16F876");
    RunMacro("Write", operations_);
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_UPGRADE, 2}}));
    // The macro asks no question before the upgrade.
    EXPECT_TRUE(ui_.questions.empty());
}

TEST_F(MainFrameOperationsTest, DefaultMacroFileRunsWithoutTheCheckOrSaysThereIsNone) {
    Select("PIC16F628A");
    operations_.RunDefaultMacroFile("");
    // An empty path and a missing file each show one message.
    operations_.RunDefaultMacroFile("/no/such/macro.txt");
    ASSERT_EQ(ui_.messages.size(), 2U);
    EXPECT_EQ(ui_.messages[0].first, "You haven't opened macro yet!\nPlease click View->Macro Manager.");

    const std::string path = ::testing::TempDir() + "korvane-default-macro.txt";
    std::ofstream(path, std::ios::binary) << "Program\r\nerase";
    // The file's lines run as a macro; no further message is shown.
    operations_.RunDefaultMacroFile(path);
    EXPECT_EQ(QueuedRecords(), (Queued{{CMD_ERASE, 2}, {CMD_ERASE, 1}, {CMD_ERASE, 4}}));
    EXPECT_EQ(ui_.messages.size(), 2U);
}

TEST_F(MainFrameOperationsTest, DefaultMacroFileLongerThanTheLimitIsRefusedUnrun) {
    Select("PIC16F628A");
    const std::string path = ::testing::TempDir() + "korvane-long-macro.txt";
    // Seven bytes of text plus kMaxMacroFileSize spaces make the file longer than the limit.
    std::ofstream(path, std::ios::binary) << "erase\r\n" << std::string(kMaxMacroFileSize, ' ');
    operations_.RunDefaultMacroFile(path);
    EXPECT_TRUE(queue_.records.empty());
    ASSERT_EQ(ui_.messages.size(), 1U);
    // The message is the one MacroFileMessage gives for a file too large.
    EXPECT_EQ(ui_.messages[0].first, MacroFileMessage(MacroFileStatus::TooLarge, path));
    std::remove(path.c_str());
}

}  // namespace
}  // namespace korvane
