#include "app/DocumentFlows.h"

#include "tests/support/FakePrompter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::TempFolder;

constexpr const char* kDemo = ":020000000D28C9\r\n:00000001FF\r\n";
constexpr const char* kOther = ":020000000E28C8\r\n:00000001FF\r\n";

// The window as the rules see it: what they asked it to do, counted.
class FakeWindow final : public DocumentWindow {
public:
    bool ImageInUse() const override { return inUse; }
    std::optional<std::filesystem::path> AskSaveAsPath(const std::string& suggested) override {
        saveAsAsked.push_back(suggested);
        return saveAsPath;
    }
    void HideDocument() override { ++hidden; }
    void ShowDocument() override { ++shown; }
    void DocumentClosed() override { ++closed; }
    void DocumentSaved() override { ++saved; }
    void WatchFile(const std::filesystem::path& path) override { watched = path; }
    void RecentFilesChanged() override { ++recentChanges; }

    bool inUse = false;
    std::optional<std::filesystem::path> saveAsPath;
    std::vector<std::string> saveAsAsked;
    int hidden = 0, shown = 0, closed = 0, saved = 0, recentChanges = 0;
    std::filesystem::path watched;
};

class DocumentFlowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        options_.manufact = "Microchip";
        options_.chipName = "PIC16F84";
        bar_.FillDevices();
        bar_.FillManufacturers();
        bar_.SelectFromSettings(false, false);
        prompter_.messages.clear();  // the bar's own word on the port
    }
    void Edit() { session_.Document()->SetModified(); }

    TempFolder folder_;
    COptions options_;
    FakePrompter prompter_{false};  // Yes/No questions answered No
    CDocumentSession session_{options_, prompter_};
    CDeviceBarModel bar_{options_, prompter_};
    CRecentFileList recent_;
    FakeWindow window_;
    CDocumentFlows flows_{session_, bar_, options_, recent_, prompter_, window_};
};

TEST_F(DocumentFlowsTest, SaveChangesAsksOnlyForUnsavedWorkAndFollowsTheAnswer) {
    flows_.NewImage();
    EXPECT_TRUE(flows_.SaveModified());
    EXPECT_TRUE(prompter_.questions.empty());

    Edit();
    prompter_.threeWay = Answer::Cancel;
    EXPECT_FALSE(flows_.SaveModified());
    EXPECT_EQ(prompter_.questions, std::vector<std::string>{"Save changes to Hex File1?"});
    prompter_.threeWay = Answer::No;
    EXPECT_TRUE(flows_.SaveModified());
    EXPECT_TRUE(window_.saveAsAsked.empty());

    // Yes on an untitled image is Save As; cancelling that dialog cancels the whole step.
    prompter_.threeWay = Answer::Yes;
    EXPECT_FALSE(flows_.SaveModified());
    EXPECT_EQ(window_.saveAsAsked, std::vector<std::string>{"Hex File1"});
    window_.saveAsPath = folder_ / "saved.hex";
    EXPECT_TRUE(flows_.SaveModified());
    EXPECT_TRUE(std::filesystem::exists(folder_ / "saved.hex"));
    EXPECT_EQ(recent_.Files().front(), (folder_ / "saved.hex").string());
    EXPECT_EQ(window_.saved, 1);
    EXPECT_EQ(window_.watched, folder_ / "saved.hex");
    EXPECT_EQ(options_.filterIndex, 1);
}

TEST_F(DocumentFlowsTest, OpenAsksOnceThenLoadsAndRemembersTheFile) {
    const auto file = folder_.Write("demo.hex", kDemo);
    flows_.NewImage();
    Edit();
    prompter_.threeWay = Answer::No;
    ASSERT_TRUE(flows_.Open(file));
    EXPECT_EQ(prompter_.questions.size(), 1U);
    EXPECT_EQ(session_.Path(), file);
    EXPECT_EQ(recent_.Files(), std::vector<std::string>{file.string()});
    EXPECT_EQ(window_.watched, file);

    // A file that no longer opens leaves the recent list.
    std::filesystem::remove(file);
    EXPECT_FALSE(flows_.Open(file));
    EXPECT_TRUE(recent_.Files().empty());
    EXPECT_FALSE(session_.HasDocument());
    EXPECT_TRUE(window_.watched.empty());
}

// A later start's file, a drop or a recent file while a run or a dialog has the image: refused,
// said, and the image stays; nothing is asked.
TEST_F(DocumentFlowsTest, AFileNamedWhileTheImageIsInUseIsRefused) {
    const auto file = folder_.Write("demo.hex", kDemo);
    flows_.NewImage();
    Edit();
    window_.inUse = true;
    EXPECT_FALSE(flows_.Open(file));
    ASSERT_EQ(prompter_.messages.size(), 1U);
    EXPECT_NE(prompter_.messages[0].first.find("was not opened: the open image is in use"), std::string::npos);
    EXPECT_TRUE(prompter_.questions.empty());
    EXPECT_TRUE(session_.Path().empty());
    EXPECT_TRUE(session_.IsModified());
}

TEST_F(DocumentFlowsTest, FileOpenSettlesTheChangesBeforeTheChoiceAndACancelledChoiceKeepsTheImage) {
    flows_.NewImage();
    Edit();
    prompter_.threeWay = Answer::No;
    int chosen = 0;
    EXPECT_FALSE(flows_.OpenChosen([&]() -> std::optional<std::filesystem::path> {
        ++chosen;
        EXPECT_EQ(prompter_.questions.size(), 1U);  // asked before the dialog
        return std::nullopt;
    }));
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(session_.IsModified());

    prompter_.threeWay = Answer::Cancel;
    EXPECT_FALSE(flows_.OpenChosen([&]() -> std::optional<std::filesystem::path> {
        ++chosen;
        return std::nullopt;
    }));
    EXPECT_EQ(chosen, 1);  // no dialog after Cancel
}

struct DiskCase {
    bool openFile, inUse, same, modified, reloadByItself;
    DiskChangeStep step;
};

TEST(DecideDiskChangeTest, AsksUnlessNothingIsUnsavedAndTheSettingsReloadByThemselves) {
    const DiskCase cases[] = {
        {false, false, false, true, false, DiskChangeStep::Ignore},
        {true, true, false, true, false, DiskChangeStep::Later},
        {true, false, true, true, false, DiskChangeStep::Ignore},
        {true, false, false, false, false, DiskChangeStep::Ask},
        {true, false, false, true, false, DiskChangeStep::Ask},
        {true, false, false, true, true, DiskChangeStep::Ask},
        {true, false, false, false, true, DiskChangeStep::Reload},
    };
    for (const DiskCase& c : cases)
        EXPECT_EQ(DecideDiskChange(c.openFile, c.inUse, c.same, c.modified, c.reloadByItself), c.step)
            << c.openFile << c.inUse << c.same << c.modified << c.reloadByItself;
    EXPECT_EQ(DiskChangeQuestion("/a.hex", true), "/a.hex has changed on disk. Reload it and lose your changes?");
    EXPECT_EQ(DiskChangeQuestion("/a.hex", false), "/a.hex has changed on disk. Reload it?");
}

TEST_F(DocumentFlowsTest, AChangeOnDiskReloadsOnlyAsTheRuleSays) {
    const auto file = folder_.Write("demo.hex", kDemo);
    ASSERT_TRUE(flows_.Open(file));
    flows_.FileChanged(file);  // our own content: nothing
    EXPECT_TRUE(prompter_.questions.empty());

    folder_.Write("demo.hex", kOther);
    flows_.FileChanged(file);  // asked, answered No: the image stays
    ASSERT_EQ(prompter_.questions.size(), 1U);
    EXPECT_EQ(session_.Document()->Code().bytes[1], 0x0D);
    flows_.FileChanged(file);  // the same change is not asked twice
    EXPECT_EQ(prompter_.questions.size(), 1U);

    options_.reloadChangedFile = true;
    folder_.Write("demo.hex", kDemo);
    flows_.FileChanged(file);  // nothing unsaved: at once
    EXPECT_EQ(prompter_.questions.size(), 1U);
    EXPECT_EQ(session_.Document()->Code().bytes[1], 0x0D);
    folder_.Write("demo.hex", kOther);
    flows_.FileChanged(file);
    EXPECT_EQ(session_.Document()->Code().bytes[1], 0x0E);

    // While a run has the image the change waits for its end, and is asked about then.
    Edit();
    window_.inUse = true;
    folder_.Write("demo.hex", kDemo);
    flows_.FileChanged(file);
    EXPECT_EQ(prompter_.questions.size(), 1U);
    window_.inUse = false;
    flows_.RunEnded();
    ASSERT_EQ(prompter_.questions.size(), 2U);
    EXPECT_EQ(prompter_.questions[1], file.string() + " has changed on disk. Reload it and lose your changes?");
    flows_.RunEnded();
    EXPECT_EQ(prompter_.questions.size(), 2U);
}

TEST(DroppedImageFileTest, OneLocalHexOrBinFile) {
    using Paths = std::vector<std::string>;
    EXPECT_EQ(DroppedImageFile(Paths{"/a/demo.hex"}), "/a/demo.hex");
    EXPECT_EQ(DroppedImageFile(Paths{"/a/DEMO.BIN"}), "/a/DEMO.BIN");
    for (const Paths& refused : {Paths{}, Paths{""}, Paths{"/a/demo.txt"}, Paths{"/a/demo.hex.bak"}, Paths{"/a/hex"},
                                 Paths{"/a/one.hex", "/a/two.hex"}})
        EXPECT_FALSE(DroppedImageFile(refused).has_value()) << (refused.empty() ? "" : refused.front());
}

}  // namespace
}  // namespace korvane
