#include "app/FrameCommands.h"
#include "app/SerialNumberKeeper.h"
#include "tests/support/Chips.h"

#include "tests/support/FakePrompter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::TempFolder;

class SerialNumberKeeperTest : public ::testing::Test {
protected:
    bool LogHas(const std::string& part) const {
        for (const LogLine& line : log_.Lines())
            if (line.text.find(part) != std::string::npos) return true;
        return false;
    }
    static SerialNumberSetting Numbered(std::uint64_t next) {
        std::string error;
        SerialNumberSetting setting;
        setting.enabled = true;
        setting.place = ParseSerialPlace("data:0:2", error);
        setting.next = next;
        return setting;
    }

    TempFolder folder_;
    CMessageLog log_;
    CProductionWrites production_{log_};
    FakePrompter prompter_;
    CSerialNumberKeeper keeper_{production_, log_, folder_ / "Serial.conf"};
};

// No file is a batch not set up yet; the dialog's setting is saved, and the window then holds
// the lock, so another program cannot number the same batch.
TEST_F(SerialNumberKeeperTest, ASetUpBatchIsSavedAndLockedByTheWindow) {
    keeper_.Load();
    EXPECT_EQ(production_.SerialNumbers(), nullptr);
    EXPECT_FALSE(production_.WritesRefused());

    keeper_.Edit(prompter_, [](const SerialNumberSetting& shown) -> std::optional<SerialNumberSetting> {
        EXPECT_FALSE(shown.enabled);
        return Numbered(700);
    });
    ASSERT_NE(production_.SerialNumbers(), nullptr);
    EXPECT_EQ(production_.SerialNumbers()->Saved().next, 700U);
    CSerialNumberLock other;
    std::string error;
    EXPECT_FALSE(other.Acquire(folder_ / "Serial.conf", error));

    // Cancelled: the file and the batch stay as they were.
    keeper_.Edit(prompter_, [](const SerialNumberSetting& shown) -> std::optional<SerialNumberSetting> {
        EXPECT_EQ(shown.next, 700U);
        return std::nullopt;
    });
    EXPECT_NE(TempFolder::Read(folder_ / "Serial.conf").find("next=700"), std::string::npos);
    EXPECT_TRUE(prompter_.messages.empty());
}

// A file that cannot be read may be a numbered batch: writes are refused until it is fixed.
TEST_F(SerialNumberKeeperTest, AnUnreadableFileRefusesWritesUntilItIsFixed) {
    folder_.Write("Serial.conf", "enabled=1\nplace=data:0:2\nnext=banana\n");
    keeper_.Load();
    EXPECT_TRUE(production_.WritesRefused());
    EXPECT_TRUE(LogHas("Writes are refused until the serial numbers are fixed"));

    folder_.Write("Serial.conf", "enabled=1\nplace=data:0:2\nnext=5\n");
    keeper_.Edit(prompter_, [](const SerialNumberSetting& shown) -> std::optional<SerialNumberSetting> {
        EXPECT_EQ(shown.next, 5U);  // the fixed file, read again
        return std::nullopt;
    });
    EXPECT_FALSE(production_.WritesRefused());
}

// Another program numbers the batch: the window's numbered writes are stopped, not unnumbered,
// and Serial Numbers... says why instead of overwriting the other program's numbers.
TEST_F(SerialNumberKeeperTest, ABatchAnotherProgramHoldsIsStoppedAndNotEdited) {
    std::string error;
    ASSERT_TRUE(SaveSerialNumberFile(folder_ / "Serial.conf", Numbered(40), error));
    CSerialNumberLock other;
    ASSERT_TRUE(other.Acquire(folder_ / "Serial.conf", error));
    keeper_.Load();
    ASSERT_NE(production_.SerialNumbers(), nullptr);
    EXPECT_EQ(log_.Lines().size(), 1U);
    bool edited = false;
    keeper_.Edit(prompter_, [&](const SerialNumberSetting&) -> std::optional<SerialNumberSetting> {
        edited = true;
        return Numbered(1);
    });
    EXPECT_FALSE(edited);
    EXPECT_EQ(prompter_.messages.size(), 1U);
    EXPECT_NE(TempFolder::Read(folder_ / "Serial.conf").find("next=40"), std::string::npos);
}

struct EnabledCase {
    int id;
    bool hasDocument, running;
    std::optional<bool> enabled;
};

TEST(FrameCommandsTest, TheFramesOwnCommandsFollowTheImageAndTheRun) {
    const EnabledCase cases[] = {
        {ID_FILE_NEW, false, false, true},       {ID_FILE_NEW, true, true, false},
        {ID_FILE_OPEN, false, true, false},      {ID_FILE_SAVE, false, false, false},
        {ID_FILE_SAVE, true, false, true},       {ID_FILE_SAVE_AS, true, true, false},
        {ID_FILE_CLOSE, true, true, false},      {ID_EDIT_COMPARE, true, false, true},
        {ID_EDIT_COMPARE, false, false, false},  {ID_SERIAL_NUMBERS, false, true, false},
        {ID_APP_EXIT, true, true, true},         {ID_HELP, false, true, true},
        {ID_RESET_COUNTERS, false, true, true},  {ID_DEVICE_CONFIGURATION, true, false, true},
        {ID_DEVICE_CONFIGURATION, true, true, false},
        {32783 /* Write Device: the operations' own */, true, false, std::nullopt},
    };
    CHexDoc image;
    image.NewImage(testing::Chip("PIC16F84"));
    for (const EnabledCase& c : cases)
        EXPECT_EQ(IsFrameCommandEnabled(c.id, c.hasDocument ? &image : nullptr, c.running), c.enabled)
            << c.id << " " << c.hasDocument << c.running;
}

TEST(FrameCommandsTest, EditCommandsFollowTheViewAndRestDuringARun) {
    CHexDoc image;
    image.NewImage(testing::Chip("24LC16B"));
    EXPECT_TRUE(IsEditCommandEnabled(true, &image, false));
    EXPECT_FALSE(IsEditCommandEnabled(false, &image, false));  // nothing selected to copy, say
    EXPECT_FALSE(IsEditCommandEnabled(true, &image, true));
    EXPECT_FALSE(IsEditCommandEnabled(true, nullptr, false));
}

}  // namespace
}  // namespace korvane
