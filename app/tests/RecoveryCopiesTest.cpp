#include "app/RecoveryCopies.h"
#include "catalogue/DeviceTable.h"
#include "tests/support/Chips.h"

#include "image/DocumentFile.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ctime>
#include <functional>
#include <optional>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr std::time_t kNoon = 1797163200;  // 2026-12-13 12:00:00 UTC

class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
        ::tzset();
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
        ::tzset();
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A PIC16F84 image with a typed Code word, a Data byte and a configuration word.
CHexDoc EditedPic() {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    doc.Code().bytes[2] = 0x28;
    doc.Code().bytes[3] = 0x0D;
    doc.Data().bytes[5] = 0x42;
    doc.Special().bytes[14] = 0x3F;
    doc.Special().bytes[15] = 0xF1;
    return doc;
}

RecoveryInfo Untitled() {
    RecoveryInfo info;
    info.title = "Hex File1";
    return info;
}

class RecoveryFolderTest : public ::testing::Test {
protected:
    TempFolder temp_;
    CRecoveryFolder folder_{temp_ / "Tovak" / "Korvane", "bench-1"};
};

TEST_F(RecoveryFolderTest, ACopyGivesBackTheImageWithItsDeviceMarkedModified) {
    const CHexDoc doc = EditedPic();
    RecoveryInfo info;
    info.original = "/projects/blink.hex";
    const std::string key = folder_.KeyFor(info.original);
    ASSERT_TRUE(folder_.Write(key, doc, info, kNoon).IsOk());

    const auto offers = folder_.Offers();
    ASSERT_EQ(offers.size(), 1U);
    EXPECT_EQ(offers[0].problem, "");
    EXPECT_EQ(offers[0].key, key);
    EXPECT_EQ(offers[0].info.device, "PIC16F84");
    EXPECT_EQ(offers[0].info.original, "/projects/blink.hex");
    EXPECT_EQ(offers[0].info.savedAt, kNoon);

    CHexDoc back;
    ASSERT_TRUE(folder_.Load(offers[0], back).IsOk());
    EXPECT_EQ(back.GetDeviceName(), "PIC16F84");
    EXPECT_TRUE(back.IsModified());
    for (MemoryType type : {MemoryType::Code, MemoryType::Data, MemoryType::Special}) {
        EXPECT_EQ(back.Memory(type).bytes, doc.Memory(type).bytes) << static_cast<int>(type);
        EXPECT_EQ(back.Memory(type).marks, doc.Memory(type).marks) << static_cast<int>(type);
    }
}

// The copy is an ordinary HEX file of its device: the tools read it as they read any image.
TEST_F(RecoveryFolderTest, TheCopyIsAnIntelHexFileOfItsDevice) {
    ASSERT_TRUE(folder_.Write(folder_.KeyFor({}), EditedPic(), Untitled(), kNoon).IsOk());
    const fs::path copy = folder_.Path() / (folder_.KeyFor({}) + ".hex");
    CHexDoc read;
    FakePrompter prompter;
    ASSERT_TRUE(LoadDocument(read, copy, FindChip("PIC16F84"), prompter).IsOk());
    EXPECT_EQ(read.Code().bytes[2], 0x28);
    EXPECT_EQ(read.Code().bytes[3], 0x0D);
    EXPECT_EQ(read.Data().bytes[5], 0x42);
}

TEST_F(RecoveryFolderTest, ABinaryImageIsKeptAsItsBytes) {
    CHexDoc doc;
    std::vector<std::uint8_t> bytes(40000);  // a binary image is at most 64 KB
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    doc.SetBinaryImage(bytes);
    RecoveryInfo info;
    info.original = "/dumps/eeprom.bin";
    ASSERT_TRUE(folder_.Write(folder_.KeyFor(info.original), doc, info, kNoon).IsOk());

    const auto offers = folder_.Offers();
    ASSERT_EQ(offers.size(), 1U);
    EXPECT_EQ(offers[0].info.copyFile, folder_.KeyFor(info.original) + ".bin");
    CHexDoc back;
    ASSERT_TRUE(folder_.Load(offers[0], back).IsOk()) << offers[0].problem;
    EXPECT_EQ(back.Data().bytes, bytes);
    EXPECT_FALSE(back.Code().IsPresent());
    EXPECT_TRUE(back.IsModified());
}

TEST_F(RecoveryFolderTest, ANewWriteReplacesTheCopyAndRemoveTakesItAway) {
    const std::string key = folder_.KeyFor({});
    ASSERT_TRUE(folder_.Write(key, EditedPic(), Untitled(), kNoon).IsOk());
    // A device pick turned the image into another layout; then it became a binary image.
    CHexDoc eeprom;
    eeprom.NewImage(testing::Chip("24LC16B"));
    eeprom.Data().bytes[0] = 0x11;
    ASSERT_TRUE(folder_.Write(key, eeprom, Untitled(), kNoon + 60).IsOk());
    auto offers = folder_.Offers();
    ASSERT_EQ(offers.size(), 1U);
    CHexDoc back;
    ASSERT_TRUE(folder_.Load(offers[0], back).IsOk());
    EXPECT_EQ(back.GetDeviceName(), "24LC16B");
    EXPECT_EQ(back.Data().bytes[0], 0x11);

    CHexDoc binary;
    binary.SetBinaryImage({1, 2, 3});
    ASSERT_TRUE(folder_.Write(key, binary, Untitled(), kNoon + 120).IsOk());
    EXPECT_FALSE(fs::exists(folder_.Path() / (key + ".hex")));

    folder_.Remove(key);
    EXPECT_TRUE(fs::is_empty(folder_.Path()));
    EXPECT_TRUE(folder_.Offers().empty());
}

TEST_F(RecoveryFolderTest, CopiesAreOfferedNewestFirst) {
    CRecoveryFolder folder(folder_.Path(), "bench-1");
    RecoveryInfo a, b;
    a.original = "/a.hex";
    b.original = "/b.hex";
    ASSERT_TRUE(folder.Write(folder.KeyFor(a.original), EditedPic(), a, kNoon).IsOk());
    ASSERT_TRUE(folder.Write(folder.KeyFor(b.original), EditedPic(), b, kNoon + 5).IsOk());
    const auto offers = folder.Offers();
    ASSERT_EQ(offers.size(), 2U);
    EXPECT_EQ(offers[0].info.original, "/b.hex");
    EXPECT_EQ(offers[1].info.original, "/a.hex");
}

// Another machine sharing the home folder has a window of its own: its copies are its own.
TEST_F(RecoveryFolderTest, AnotherMachinesCopiesAreNeitherOfferedNorTouched) {
    CRecoveryFolder other(folder_.Path(), "bench-2");
    ASSERT_TRUE(other.Write(other.KeyFor({}), EditedPic(), Untitled(), kNoon).IsOk());
    ASSERT_TRUE(folder_.Write(folder_.KeyFor({}), EditedPic(), Untitled(), kNoon).IsOk());
    EXPECT_NE(other.KeyFor({}), folder_.KeyFor({}));
    ASSERT_EQ(folder_.Offers().size(), 1U);
    EXPECT_EQ(folder_.Offers()[0].info.host, "bench-1");
    folder_.Remove(folder_.KeyFor({}));
    EXPECT_EQ(other.Offers().size(), 1U);
}

TEST(RecoveryKeyTest, OneNamePerImageAndMachine) {
    EXPECT_EQ(RecoveryKey("bench-1", {}), "bench-1-untitled");
    EXPECT_EQ(RecoveryKey("bench-1", "/a/x.hex"), RecoveryKey("bench-1", "/a/x.hex"));
    EXPECT_NE(RecoveryKey("bench-1", "/a/x.hex"), RecoveryKey("bench-1", "/a/y.hex"));
    EXPECT_NE(RecoveryKey("bench-1", "/a/x.hex"), RecoveryKey("bench-1", {}));
    // A machine's name never leads the file out of the folder.
    EXPECT_EQ(RecoveryKey("../evil/host", {}), ".._evil_host-untitled");
}

// A copy that cannot be recovered is said so and stays where it is for the user to look at.
TEST_F(RecoveryFolderTest, ACopyThatCannotBeReadIsReportedAndKept) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& note, const fs::path& copy)> damage;
        const char* said;
    };
    const std::vector<Case> cases{
        {"cut short",
         [](const fs::path&, const fs::path& copy) { fs::resize_file(copy, fs::file_size(copy) / 2); },
         "is damaged"},
        {"gone", [](const fs::path&, const fs::path& copy) { fs::remove(copy); }, "cannot be read"},
        {"unknown device",
         [](const fs::path& note, const fs::path&) {
             std::string text = TempFolder::Read(note);
             text.replace(text.find("device=PIC16F84"), 15, "device=PIC99X99");
             std::ofstream(note, std::ios::binary | std::ios::trunc) << text;
         },
         "\"PIC99X99\", which this Korvane does not know"},
        {"note without its hash",
         [](const fs::path& note, const fs::path&) {
             std::string text = TempFolder::Read(note);
             text.erase(text.find("hash="));
             std::ofstream(note, std::ios::binary | std::ios::trunc) << text;
         },
         "it has no \"hash\" line"},
        {"note of something else",
         [](const fs::path& note, const fs::path&) { std::ofstream(note, std::ios::trunc) << "hello\n"; },
         "it is not a Korvane recovery note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = folder_.KeyFor({});
        ASSERT_TRUE(folder_.Write(key, EditedPic(), Untitled(), kNoon).IsOk());
        const fs::path note = folder_.Path() / (key + ".info");
        const fs::path copy = folder_.Path() / (key + ".hex");
        c.damage(note, copy);

        const auto offers = folder_.Offers();
        ASSERT_EQ(offers.size(), 1U);
        EXPECT_NE(offers[0].problem.find(c.said), std::string::npos) << offers[0].problem;
        CHexDoc doc;
        const FileResult loaded = folder_.Load(offers[0], doc);
        EXPECT_FALSE(loaded.IsOk());
        EXPECT_EQ(loaded.message, offers[0].problem);
        EXPECT_TRUE(fs::exists(note));
        folder_.Remove(key);
    }
}

TEST(RecoveryInfoTest, TheNoteKeepsEveryNameAsItWas) {
    RecoveryInfo info;
    info.device = "24LC16B";
    info.original = "/home/ann/100% done\nnew line.hex";
    info.title = "";
    info.host = "bench-1";
    info.savedAt = kNoon;
    info.copyFile = "bench-1-0123456789abcdef.hex";
    info.copySize = 4711;
    info.copyHash = 0xfedcba9876543210ull;
    const std::string text = FormatRecoveryInfo(info);
    std::string error;
    const auto back = ParseRecoveryInfo(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->device, info.device);
    EXPECT_EQ(back->original, info.original);
    EXPECT_EQ(back->host, info.host);
    EXPECT_EQ(back->savedAt, info.savedAt);
    EXPECT_EQ(back->copyFile, info.copyFile);
    EXPECT_EQ(back->copySize, info.copySize);
    EXPECT_EQ(back->copyHash, info.copyHash);
}

TEST(RecoveryInfoTest, ANoteThatNamesAFileElsewhereIsRefused) {
    RecoveryInfo info;
    info.copyFile = "../../.bashrc";
    std::string error;
    EXPECT_FALSE(ParseRecoveryInfo(FormatRecoveryInfo(info), error));
    EXPECT_FALSE(ParseRecoveryInfo("Korvane recovery copy\ndevice=%4", error));
}

TEST(RecoveryQuestionTest, NamesTheFileOrTheUntitledImageAndTheLocalTime) {
    const ScopedEnv tz("TZ", "UTC");
    RecoveryInfo info;
    info.savedAt = kNoon;
    info.original = "/projects/blink.hex";
    EXPECT_EQ(RecoveryQuestion(info), "Recover unsaved changes to /projects/blink.hex from 2026-12-13 12:00?");
    info.original.clear();
    info.title = "Hex File1";
    EXPECT_EQ(RecoveryQuestion(info), "Recover unsaved changes to Hex File1 from 2026-12-13 12:00?");
}

TEST(RecoveryFolderPlaceTest, FollowsXdgStateHome) {
    const ScopedEnv home("HOME", "/home/ann");
    {
        const ScopedEnv state("XDG_STATE_HOME", "/var/state/ann");
        EXPECT_EQ(DefaultRecoveryFolder(), fs::path("/var/state/ann/Tovak/Korvane"));
    }
    for (const std::optional<std::string>& unset : {std::optional<std::string>(""), std::optional<std::string>()}) {
        const ScopedEnv state("XDG_STATE_HOME", unset);
        EXPECT_EQ(DefaultRecoveryFolder(), fs::path("/home/ann/.local/state/Tovak/Korvane"));
    }
}

// ---- when the window writes and removes its copy ----

enum class Event { Change, Timer, EndQuietly, Settled };

struct PolicyCase {
    const char* name;
    std::vector<std::pair<Event, RecoveryState>> events;
    std::vector<RecoveryStep> steps;
};

const RecoveryState kModified{true, true, "h-untitled"};
const RecoveryState kSaved{true, false, "h-untitled"};
const RecoveryState kNone{false, false, ""};
const RecoveryState kRenamed{true, true, "h-0123"};

TEST(RecoveryPolicyTest, StepsForEachCourseOfEvents) {
    using enum RecoveryStep;
    const std::vector<PolicyCase> cases{
        {"an edit arms the timer once, however many follow",
         {{Event::Change, kModified}, {Event::Change, kModified}, {Event::Change, kModified}},
         {Arm, None, None}},
        {"the timer writes; the next edit arms it again",
         {{Event::Change, kModified}, {Event::Timer, kModified}, {Event::Change, kModified}},
         {Arm, Write, Arm}},
        {"a save removes the copy",
         {{Event::Change, kModified}, {Event::Timer, kModified}, {Event::Change, kSaved}},
         {Arm, Write, Remove}},
        {"an undo back to the saved values before the timer: nothing is written",
         {{Event::Change, kModified}, {Event::Change, kSaved}, {Event::Timer, kSaved}},
         {Arm, Remove, None}},
        {"an image that was never changed has nothing to remove",
         {{Event::Change, kSaved}, {Event::Change, kNone}, {Event::Settled, kNone}},
         {None, None, None}},
        {"a signal writes at once and keeps the copy",
         {{Event::Change, kModified}, {Event::EndQuietly, kModified}},
         {Arm, Write}},
        {"a signal with nothing unsaved leaves nothing behind",
         {{Event::Change, kModified}, {Event::Timer, kModified}, {Event::Change, kSaved}, {Event::EndQuietly, kSaved}},
         {Arm, Write, Remove, None}},
        {"the user's own No removes the copy",
         {{Event::Change, kModified}, {Event::Timer, kModified}, {Event::Settled, kModified}},
         {Arm, Write, Remove}},
        {"a closed image's copy goes",
         {{Event::Change, kModified}, {Event::Timer, kModified}, {Event::Change, kNone}},
         {Arm, Write, Remove}},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRecoveryPolicy policy;
        std::vector<RecoveryStep> steps;
        for (const auto& [event, state] : c.events) {
            RecoveryStep step = None;
            switch (event) {
            case Event::Change: step = policy.Changed(state); break;
            case Event::Timer: step = policy.TimerFired(state); break;
            case Event::EndQuietly: step = policy.EndingQuietly(state); break;
            case Event::Settled: step = policy.SettledByUser(); break;
            }
            // The keeper's part: what it did goes back to the policy.
            if (step == Write) policy.Written(state.key);
            if (step == Remove) policy.Removed();
            steps.push_back(step);
        }
        EXPECT_EQ(steps, c.steps);
    }
}

// Saved under a new name while still changed (Save As of a binary image's Data only, say): the
// copy moves to the new name and the old one is given back for removal.
TEST(RecoveryPolicyTest, ACopyUnderANewNameRetiresTheOldOne) {
    CRecoveryPolicy policy;
    ASSERT_EQ(policy.Changed(kModified), RecoveryStep::Arm);
    ASSERT_EQ(policy.TimerFired(kModified), RecoveryStep::Write);
    EXPECT_EQ(policy.Written(kModified.key), std::nullopt);
    ASSERT_EQ(policy.Changed(kRenamed), RecoveryStep::Arm);
    ASSERT_EQ(policy.TimerFired(kRenamed), RecoveryStep::Write);
    EXPECT_EQ(policy.Written(kRenamed.key), std::optional<std::string>(kModified.key));
    EXPECT_EQ(policy.WrittenKey(), std::optional<std::string>(kRenamed.key));
}

}  // namespace
}  // namespace korvane
