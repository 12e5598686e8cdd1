/*
 * Tests the recovery copies that keep unsaved images. CRecoveryFolder stores one pair per key: a
 * copy of the image, as a .hex file or a .bin file, and a .info note that describes it. Offers
 * lists each pair, newest first, with a problem text when it cannot be recovered. Load reads a
 * copy back, Remove deletes its pair, and RemoveLeftovers clears files a killed write left behind.
 * Further tests cover the key names, the note's text form, the recovery question, the default
 * folder, and CRecoveryPolicy, which decides when a window arms its timer, writes its copy or
 * removes it.
 */
#include "app/RecoveryCopies.h"
#include "catalogue/DeviceTable.h"
#include "tests/support/Chips.h"

#include "image/DocumentFile.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A fixed timestamp keeps savedAt, offer order and the question text the same on every run. Later
// times are built from it with small offsets.
constexpr std::time_t kNoon = 1797163200;  // 2026-12-13 12:00:00 UTC

// Sets or unsets one environment variable for a scope. The destructor puts back the old value, or
// unsets the variable if it had none. tzset runs after each change so local-time conversion sees a
// new TZ.
class ScopedEnv {
public:
    // An empty string sets the variable to empty, and nullopt unsets it; the XDG test relies on
    // these being two different cases.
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
    // Copying is deleted so the old value is restored only once. name_ is kept as a pointer, so
    // the name must outlive the object; every call site passes a string literal.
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

// A note with a title but no original path, as for an image never saved to a file. Such images are
// written under KeyFor({}), the window's own untitled key.
RecoveryInfo Untitled() {
    RecoveryInfo info;
    info.title = "Hex File1";
    return info;
}

class RecoveryFolderTest : public ::testing::Test {
protected:
    // The copies and notes in the folder, by name (the windows' lock file is not one of them).
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.Path()))
            if (entry.path().filename() != ".lock") names.push_back(entry.path().filename().string());
        // Sorting makes the comparisons independent of directory iteration order.
        std::sort(names.begin(), names.end());
        return names;
    }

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
    // The loaded image is marked modified, so it still counts as unsaved work until the user saves
    // it.
    EXPECT_TRUE(back.IsModified());
    for (MemoryType type : {MemoryType::Code, MemoryType::Data, MemoryType::Special}) {
        EXPECT_EQ(back.Memory(type).bytes, doc.Memory(type).bytes) << static_cast<int>(type);
        EXPECT_EQ(back.Memory(type).marks, doc.Memory(type).marks) << static_cast<int>(type);
    }
}

// The copy is an ordinary HEX file of its device: the tools read it as they read any image.
TEST_F(RecoveryFolderTest, TheCopyIsAnIntelHexFileOfItsDevice) {
    ASSERT_TRUE(folder_.Write(folder_.KeyFor({}), EditedPic(), Untitled(), kNoon).IsOk());
    // The copy's file name comes from the note and is relative to the folder.
    const fs::path copy = folder_.Path() / folder_.Offers().at(0).info.copyFile;
    EXPECT_EQ(copy.extension(), ".hex");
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
    // The values wrap at 256, so neighbouring bytes differ. For example, i = 40 gives 280, which
    // is stored as 24.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    doc.SetBinaryImage(bytes);
    RecoveryInfo info;
    info.original = "/dumps/eeprom.bin";
    ASSERT_TRUE(folder_.Write(folder_.KeyFor(info.original), doc, info, kNoon).IsOk());

    const auto offers = folder_.Offers();
    ASSERT_EQ(offers.size(), 1U);
    // A binary copy is named with its key, a dot, and a name ending in .bin.
    EXPECT_TRUE(offers[0].info.copyFile.starts_with(folder_.KeyFor(info.original) + "."));
    EXPECT_TRUE(offers[0].info.copyFile.ends_with(".bin"));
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
    const std::string copy = folder_.Offers().at(0).info.copyFile;
    // Three writes under one key leave a single pair: the latest, binary copy and key.info.
    EXPECT_EQ(Files(), (std::vector<std::string>{copy, key + ".info"}));  // one pair, the binary copy

    folder_.Remove(key);
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(folder_.Offers().empty());
}

TEST_F(RecoveryFolderTest, CopiesAreOfferedNewestFirst) {
    // A second folder object on the same path shows that Offers reads what is on disk, not what
    // this object wrote.
    CRecoveryFolder folder(folder_.Path(), "bench-1");
    RecoveryInfo a, b;
    a.original = "/a.hex";
    b.original = "/b.hex";
    ASSERT_TRUE(folder.Write(folder.KeyFor(a.original), EditedPic(), a, kNoon).IsOk());
    ASSERT_TRUE(folder.Write(folder.KeyFor(b.original), EditedPic(), b, kNoon + 5).IsOk());
    const auto offers = folder.Offers();
    ASSERT_EQ(offers.size(), 2U);
    // The copy saved 5 seconds later is offered first.
    EXPECT_EQ(offers[0].info.original, "/b.hex");
    EXPECT_EQ(offers[1].info.original, "/a.hex");
}

// A renamed machine, or a home folder shared with another: every copy is somebody's unsaved work.
TEST_F(RecoveryFolderTest, CopiesWrittenUnderAnotherMachinesNameAreOfferedToo) {
    CRecoveryFolder before(folder_.Path(), "old-name");
    ASSERT_TRUE(before.Write(before.KeyFor({}), EditedPic(), Untitled(), kNoon).IsOk());
    const auto offers = folder_.Offers();
    ASSERT_EQ(offers.size(), 1U);
    EXPECT_EQ(offers[0].problem, "");
    // The note keeps the host name it was written under. The folder created as bench-1 still
    // offers, loads and removes the copy.
    EXPECT_EQ(offers[0].info.host, "old-name");
    CHexDoc back;
    ASSERT_TRUE(folder_.Load(offers[0], back).IsOk());
    EXPECT_EQ(back.Code().bytes[2], 0x28);
    folder_.Remove(offers[0].key);
    EXPECT_TRUE(Files().empty());
}

// Two windows that run at once (the second started when the first did not answer in time):
// each untitled image has its copy, and one window's end leaves the other's alone.
TEST_F(RecoveryFolderTest, EachWindowsUntitledImageHasItsOwnCopy) {
    CRecoveryFolder first(folder_.Path(), "bench-1");
    CRecoveryFolder second(folder_.Path(), "bench-1");
    // Two windows on one host get different untitled keys, because each has its own window token.
    // A file path gives the same key in both.
    ASSERT_NE(first.KeyFor({}), second.KeyFor({}));
    EXPECT_EQ(first.KeyFor("/a.hex"), second.KeyFor("/a.hex"));  // a file is one image wherever it is open
    CHexDoc other = EditedPic();
    other.Code().bytes[2] = 0x30;
    ASSERT_TRUE(first.Write(first.KeyFor({}), EditedPic(), Untitled(), kNoon).IsOk());
    ASSERT_TRUE(second.Write(second.KeyFor({}), other, Untitled(), kNoon + 1).IsOk());
    auto offers = folder_.Offers();
    ASSERT_EQ(offers.size(), 2U);
    // The second window wrote 1 second later, so its copy is offered first.
    EXPECT_EQ(offers[0].key, second.KeyFor({}));
    EXPECT_EQ(offers[0].problem, "");
    EXPECT_EQ(offers[1].problem, "");
    first.Remove(first.KeyFor({}));
    offers = folder_.Offers();
    ASSERT_EQ(offers.size(), 1U);
    CHexDoc back;
    ASSERT_TRUE(folder_.Load(offers[0], back).IsOk());
    EXPECT_EQ(back.Code().bytes[2], 0x30);
}

// A kill between the copy and its note leaves the new copy beside the old pair, and the
// replacement of a file may leave its temporary: the old pair is offered whole, and the next
// start clears the rest away.
TEST_F(RecoveryFolderTest, WhatAKillLeavesBesideAPairIsRemovedAndThePairStands) {
    const std::string key = folder_.KeyFor({});
    ASSERT_TRUE(folder_.Write(key, EditedPic(), Untitled(), kNoon).IsOk());
    const std::vector<std::string> pair = Files();
    // The test adds a copy that no note names, a temporary note, a temporary copy and a file whose
    // name does not start with the key.
    temp_.Write("Tovak/Korvane/" + key + ".0badf00d.hex", ":0400000001020304F2\n");  // a copy no note names yet
    temp_.Write("Tovak/Korvane/" + key + ".info.Xy12Ab", "Korvane recovery copy\ndevice=PIC");
    temp_.Write("Tovak/Korvane/" + key + ".1234abcd.hex.4711-3.tmp", ":04000000");
    temp_.Write("Tovak/Korvane/notes.txt", "the user's own");  // not ours: stays

    const auto offers = folder_.Offers();
    ASSERT_EQ(offers.size(), 1U);
    EXPECT_EQ(offers[0].problem, "");
    CHexDoc back;
    ASSERT_TRUE(folder_.Load(offers[0], back).IsOk());
    EXPECT_EQ(back.Code().bytes[2], 0x28);

    // Only the leftovers that carry the key are deleted, so the pair and notes.txt remain.
    folder_.RemoveLeftovers();
    std::vector<std::string> left = pair;
    left.push_back("notes.txt");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Files(), left);
}

// A window killed at any instant of its writes: the next start finds the old pair or the new
// one, never a copy its note does not describe.
TEST_F(RecoveryFolderTest, AKillAtAnyInstantLeavesOneWholePair) {
    const std::string key = folder_.KeyFor({});
    CHexDoc a = EditedPic();
    CHexDoc b = EditedPic();
    b.Code().bytes[2] = 0x30;
    ASSERT_TRUE(folder_.Write(key, a, Untitled(), kNoon).IsOk());
    std::mt19937 random(20261213);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        // The child process rewrites the pair forever, switching between the two images (b first,
        // because i starts at 0). It is killed after 500 to 20,499 µs, so the kill lands at a
        // different point of a write each round. waitpid reaps the child before the parent looks
        // at the folder.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) folder_.Write(key, i % 2 ? a : b, Untitled(), kNoon + i);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 20000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        folder_.RemoveLeftovers();
        const auto offers = folder_.Offers();
        ASSERT_EQ(offers.size(), 1U);
        ASSERT_EQ(offers[0].problem, "");
        CHexDoc back;
        ASSERT_TRUE(folder_.Load(offers[0], back).IsOk());
        // Either image is acceptable; what matters is that the copy matches its note.
        EXPECT_TRUE(back.Code().bytes[2] == 0x28 || back.Code().bytes[2] == 0x30);
        EXPECT_EQ(Files(), (std::vector<std::string>{offers[0].info.copyFile, key + ".info"}));
    }
}

// What is not a copy never stops the window: it is named, skipped and left as it is. A copy
// that cannot be read is reported as such.
TEST_F(RecoveryFolderTest, EntriesThatAreNoCopiesAreNamedAndSkipped) {
    ASSERT_TRUE(folder_.Write(folder_.KeyFor({}), EditedPic(), Untitled(), kNoon).IsOk());
    // The strays are a folder named x.info, a FIFO named pipe.info, and a symbolic link named
    // link.info. The link points to a file with no permissions that sits in the temporary root,
    // outside the recovery folder.
    fs::create_directory(folder_.Path() / "x.info");
    ASSERT_EQ(::mkfifo((folder_.Path() / "pipe.info").c_str(), 0600), 0);
    temp_.Write("unreadable.info", "Korvane recovery copy\n");
    ::chmod((temp_ / "unreadable.info").c_str(), 0);
    fs::create_symlink(temp_ / "unreadable.info", folder_.Path() / "link.info");
    // A note whose copy is a FIFO.
    RecoveryInfo info;
    info.original = "/projects/fifo.hex";
    const std::string fifoKey = folder_.KeyFor(info.original);
    ASSERT_TRUE(folder_.Write(fifoKey, EditedPic(), info, kNoon - 60).IsOk());
    const fs::path copy = folder_.Path() / folder_.Offers().at(1).info.copyFile;
    fs::remove(copy);
    ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);

    const auto offers = folder_.Offers();
    std::map<std::string, const RecoveryOffer*> byKey;
    for (const RecoveryOffer& offer : offers) byKey[offer.key] = &offer;
    // There are five offers: the untitled pair, the pair whose copy is a FIFO, and the three
    // strays, keyed by their names without .info.
    ASSERT_EQ(offers.size(), 5U);
    for (const char* stray : {"x", "pipe", "link"}) {
        SCOPED_TRACE(stray);
        ASSERT_TRUE(byKey.contains(stray));
        EXPECT_TRUE(byKey[stray]->stray);
        EXPECT_NE(byKey[stray]->problem.find("is not a recovery note"), std::string::npos) << byKey[stray]->problem;
    }
    EXPECT_NE(byKey["x"]->problem.find("it is a folder"), std::string::npos);
    EXPECT_NE(byKey["link"]->problem.find("it is a symbolic link"), std::string::npos);
    // A note whose copy is damaged is not a stray: it is a real pair with a problem that explains
    // it.
    EXPECT_FALSE(byKey[fifoKey]->stray);
    EXPECT_NE(byKey[fifoKey]->problem.find("cannot be read: it is not a regular file"), std::string::npos)
        << byKey[fifoKey]->problem;
    EXPECT_EQ(byKey[folder_.KeyFor({})]->problem, "");

    // Deleting the damaged copy takes its pair; the strays stay as they are.
    folder_.Remove(fifoKey);
    folder_.RemoveLeftovers();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::is_directory(folder_.Path() / "x.info"));
    EXPECT_TRUE(fs::is_symlink(folder_.Path() / "link.info"));
    // Remove took the FIFO pair away. The folder and the link stay and are still offered, which
    // leaves the untitled pair plus three strays.
    EXPECT_EQ(folder_.Offers().size(), 4U);
}

TEST(RecoveryKeyTest, OneNamePerImageAndAnUntitledOnePerWindow) {
    // An untitled key is the host, "-untitled-" and the window token. A key for a file does not
    // depend on the token, so w1 and w2 give the same key.
    EXPECT_EQ(RecoveryKey("bench-1", {}, "0a1b2c3d"), "bench-1-untitled-0a1b2c3d");
    EXPECT_NE(RecoveryKey("bench-1", {}, "0a1b2c3d"), RecoveryKey("bench-1", {}, "99999999"));
    EXPECT_EQ(RecoveryKey("bench-1", "/a/x.hex", "w1"), RecoveryKey("bench-1", "/a/x.hex", "w2"));
    EXPECT_NE(RecoveryKey("bench-1", "/a/x.hex", "w1"), RecoveryKey("bench-1", "/a/y.hex", "w1"));
    EXPECT_NE(RecoveryKey("bench-1", "/a/x.hex", "w1"), RecoveryKey("bench-1", {}, "w1"));
    // A machine's name never leads the file out of the folder.
    EXPECT_EQ(RecoveryKey("../evil/host", {}, "w/1"), ".._evil_host-untitled-w_1");
    EXPECT_NE(NewWindowToken(), NewWindowToken());
}

// A copy that cannot be recovered is said so and stays where it is for the user to look at.
TEST_F(RecoveryFolderTest, ACopyThatCannotBeReadIsReportedAndKept) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& note, const fs::path& copy)> damage;
        const char* said;
    };
    // Each case writes a fresh pair, damages it, and expects Offers and Load to report the same
    // text. It also checks that the note survives, then calls Remove so the next case starts from
    // an empty folder.
    const std::vector<Case> cases{
        {"cut short",
         [](const fs::path&, const fs::path& copy) { fs::resize_file(copy, fs::file_size(copy) / 2); },
         "is damaged"},
        {"gone", [](const fs::path&, const fs::path& copy) { fs::remove(copy); }, "cannot be read"},
        {"unknown device",
         [](const fs::path& note, const fs::path&) {
             std::string text = TempFolder::Read(note);
             // 15 is the length of the device line being replaced.
             text.replace(text.find("device=PIC16F84"), 15, "device=PIC99X99");
             std::ofstream(note, std::ios::binary | std::ios::trunc) << text;
         },
         "\"PIC99X99\", which this Korvane does not know"},
        {"note without its hash",
         [](const fs::path& note, const fs::path&) {
             std::string text = TempFolder::Read(note);
             // The note is cut from the hash line to its end, so any lines after the hash line are
             // lost too.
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
        const fs::path copy = folder_.Path() / folder_.Offers().at(0).info.copyFile;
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
    // The original path holds a percent sign and a newline, so the note's text form must carry
    // both and give them back unchanged.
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
    // A copy name that climbs out of the folder makes the note invalid.
    info.copyFile = "../../.bashrc";
    std::string error;
    EXPECT_FALSE(ParseRecoveryInfo(FormatRecoveryInfo(info), error));
    EXPECT_FALSE(ParseRecoveryInfo("Korvane recovery copy\ndevice=%4", error));
}

TEST(RecoveryQuestionTest, NamesTheFileOrTheUntitledImageAndTheLocalTime) {
    // With TZ set to UTC, local time equals the stored time, so the question shows 12:00.
    const ScopedEnv tz("TZ", "UTC");
    RecoveryInfo info;
    info.savedAt = kNoon;
    info.original = "/projects/blink.hex";
    EXPECT_EQ(RecoveryQuestion(info), "Recover unsaved changes to /projects/blink.hex from 2026-12-13 12:00?");
    // With no original path, the question names the image by its title.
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
    // An empty XDG_STATE_HOME and an unset one both fall back to HOME/.local/state.
    for (const std::optional<std::string>& unset : {std::optional<std::string>(""), std::optional<std::string>()}) {
        const ScopedEnv state("XDG_STATE_HOME", unset);
        EXPECT_EQ(DefaultRecoveryFolder(), fs::path("/home/ann/.local/state/Tovak/Korvane"));
    }
}

// ---- when the window writes and removes its copy ----

enum class Event { Change, Timer, EndQuietly, Settled };

// Each event comes with the image state at that moment. steps holds one expected step for each
// event.
struct PolicyCase {
    const char* name;
    std::vector<std::pair<Event, RecoveryState>> events;
    std::vector<RecoveryStep> steps;
};

// kNone is the only state whose first flag is false. The second flag tells the modified state from
// the saved one. The last field is the key; kRenamed has a different key.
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
        // Each case starts with a fresh policy, so no armed timer or written key carries over from
        // an earlier case.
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
    // No copy existed before the first write, so there is nothing old to give back.
    EXPECT_EQ(policy.Written(kModified.key), std::nullopt);
    ASSERT_EQ(policy.Changed(kRenamed), RecoveryStep::Arm);
    ASSERT_EQ(policy.TimerFired(kRenamed), RecoveryStep::Write);
    // Writing under the new key gives back the old key for the caller to remove, and WrittenKey
    // then names the new key.
    EXPECT_EQ(policy.Written(kRenamed.key), std::optional<std::string>(kModified.key));
    EXPECT_EQ(policy.WrittenKey(), std::optional<std::string>(kRenamed.key));
}

}  // namespace
}  // namespace korvane
