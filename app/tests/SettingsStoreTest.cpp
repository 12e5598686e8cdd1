/*
 * Checks the store that keeps the program's options, window layout, recent files and default macro
 * path in an INI-style file under the config folder. Each test gets its own fixture, whose
 * TempFolder is set as XDG_CONFIG_HOME through ScopedEnv, so DefaultSettingsPath and the stores in
 * the test point inside it. The tests either write a file by hand or save one through a store,
 * then load it back through the same store or a new one and read the raw text. They cover
 * defaults, round trips, values and sections that must survive a save, clamped numbers, a junk
 * file set aside as .bad, paths that cannot be read, and a save that cannot make its folder.
 */
#include "app/SettingsStore.h"

#include "platform/Settings.h"
#include "tests/support/Fifo.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane {
namespace {

using testing::TempFolder;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into old_ before anything changes, because the string that getenv
    // points to may not stay valid once setenv or unsetenv alter the environment.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        // An empty optional removes the variable, which is not the same as setting it to an empty
        // string; the path test relies on both.
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // A variable that did not exist before is removed again rather than left set, so one test's
    // change cannot reach the next.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is barred so that only one object restores a given variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; every use here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

class SettingsStoreTest : public ::testing::Test {
protected:
    // Where the store is expected to keep its file when XDG_CONFIG_HOME is the temp folder.
    std::filesystem::path File() const { return folder_ / "Tovak" / "Korvane.conf"; }
    // Sets up a file by hand for the store to load; the Tovak folder is made first so the file has
    // a place to go.
    void WriteFile(const std::string& text) const {
        std::filesystem::create_directories(File().parent_path());
        folder_.Write("Tovak/Korvane.conf", text);
    }

    // Declared before config_, so the folder exists when config_ reads its path; members are
    // destroyed in reverse order, so config_ restores the variable before the folder is torn down.
    TempFolder folder_;
    ScopedEnv config_{"XDG_CONFIG_HOME", folder_.Path().string()};
};

TEST_F(SettingsStoreTest, TheFileLivesUnderTheConfigFolderOrHome) {
    EXPECT_EQ(DefaultSettingsPath(), File());
    // HOME is fixed so that the expected fallback path is the same on any machine.
    const ScopedEnv home("HOME", "/home/someone");
    {
        // An empty XDG_CONFIG_HOME counts as absent, so the path falls back to HOME/.config.
        const ScopedEnv empty("XDG_CONFIG_HOME", "");
        EXPECT_EQ(DefaultSettingsPath(), std::filesystem::path("/home/someone/.config/Tovak/Korvane.conf"));
    }
    // By here the inner scope has put the fixture's value back; this removes the variable
    // outright.
    const ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(DefaultSettingsPath(), std::filesystem::path("/home/someone/.config/Tovak/Korvane.conf"));
}

// With no file, Load returns the built-in defaults and leaves the disk untouched.
TEST_F(SettingsStoreTest, AMissingFileGivesEveryDefault) {
    const COptions options = CSettingsStore().Load();
    EXPECT_EQ(options.bpr, 16);
    EXPECT_EQ(options.alphaMode, 1);
    EXPECT_EQ(options.commPort, "COM1");
    EXPECT_EQ(options.chipName, "");
    EXPECT_EQ(options.manufact, "");
    EXPECT_EQ(options.lastDir, "");
    EXPECT_EQ(options.filterIndex, 0);
    EXPECT_EQ(options.gotoAddress, 0);
    EXPECT_TRUE(options.portPaths.empty());
    // The status bar is shown by default.
    EXPECT_TRUE(CSettingsStore().LoadWindowLayout().statusBar);
    EXPECT_FALSE(std::filesystem::exists(File()));  // loading writes nothing
}

TEST_F(SettingsStoreTest, SavedValuesLoadBackAndReadAsPlainIni) {
    COptions saved;
    saved.bpr = 8;
    saved.alphaMode = 0;
    // A device path with a comma and spaces must come back whole through the written form.
    saved.commPort = "/dev/serial/by-id/usb-Board, rev 2";
    saved.chipName = "PIC16F84";
    saved.manufact = "Microchip";
    saved.lastDir = "/home/me/my files/";
    saved.filterIndex = 2;
    // A negative number must survive the round trip.
    saved.gotoAddress = -5;
    std::string error;
    ASSERT_TRUE(CSettingsStore().Save(saved, error)) << error;

    const COptions loaded = CSettingsStore().Load();
    EXPECT_EQ(loaded.bpr, 8);
    EXPECT_EQ(loaded.alphaMode, 0);
    EXPECT_EQ(loaded.commPort, saved.commPort);
    EXPECT_EQ(loaded.chipName, "PIC16F84");
    EXPECT_EQ(loaded.manufact, "Microchip");
    EXPECT_EQ(loaded.lastDir, "/home/me/my files/");
    EXPECT_EQ(loaded.filterIndex, 2);
    EXPECT_EQ(loaded.gotoAddress, -5);

    // The file on disk is read as plain text and checked for the section header and for key=value
    // lines.
    const std::string text = TempFolder::Read(File());
    EXPECT_NE(text.find("[Settings]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ChipName=PIC16F84\n"), std::string::npos) << text;
    EXPECT_NE(text.find("BPR=8\n"), std::string::npos) << text;
}

// A key the store has no option for (Placement) and sections it does not own must be kept when one
// option changes; after the save only CommPort differs from the file.
TEST_F(SettingsStoreTest, ValuesSetByHandAndOtherSectionsSurviveASave) {
    WriteFile("[Settings]\nBPR=32\nAlphaMode=0\nCommPort=COM2\nPlacement=kept\n\n"
              "[Ports]\nCOM3=/dev/ttyUSB0\n\n[DefMacro]\nPath=/home/me/m.mac\n");
    CSettingsStore store;
    COptions options = store.Load();
    EXPECT_EQ(options.bpr, 32);
    EXPECT_EQ(options.alphaMode, 0);
    EXPECT_EQ(options.commPort, "COM2");
    options.commPort = "COM3";
    std::string error;
    ASSERT_TRUE(store.Save(options, error)) << error;

    const std::string text = TempFolder::Read(File());
    for (const char* line : {"BPR=32\n", "AlphaMode=0\n", "CommPort=COM3\n", "Placement=kept\n", "[Ports]\n",
                             "COM3=/dev/ttyUSB0\n", "[DefMacro]\n", "Path=/home/me/m.mac\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing from:\n" << text;
    // The same store reloads the file it has just saved.
    const COptions again = store.Load();
    EXPECT_EQ(again.bpr, 32);
    EXPECT_EQ(again.commPort, "COM3");
}

// The macro path is written only by SaveDefaultMacroPath, into its own [DefMacro] section; Save
// leaves it as it is on disk even when the options carry another value.
TEST_F(SettingsStoreTest, TheDefaultMacroPathIsItsOwnValue) {
    CSettingsStore store;
    EXPECT_EQ(store.Load().defMacroPath, "");
    std::string error;
    ASSERT_TRUE(store.SaveDefaultMacroPath("/home/me/production.txt", error)) << error;
    COptions options = store.Load();
    EXPECT_EQ(options.defMacroPath, "/home/me/production.txt");
    options.defMacroPath = "ignored by Save";
    ASSERT_TRUE(store.Save(options, error)) << error;
    EXPECT_EQ(store.Load().defMacroPath, "/home/me/production.txt");
    EXPECT_NE(TempFolder::Read(File()).find("[DefMacro]\nPath=/home/me/production.txt\n"), std::string::npos);
}

TEST_F(SettingsStoreTest, WindowLayoutAndRecentFilesKeepTheirBytesAndOrder) {
    CSettingsStore store;
    std::string error;
    // Built with an explicit length of 12 so the embedded zero byte stays in the string instead of
    // ending it.
    const std::string geometry("\x01\xd9\xd0\xcb\x00\x03[x]=y\n\0", 12);  // any bytes, a zero too
    COptions options = store.Load();
    options.gotoAddress = 0x40;
    // SaveAtExit writes the options together with the layout.
    ASSERT_TRUE(store.SaveAtExit(options, WindowLayout{geometry, "bars"}, error)) << error;
    EXPECT_EQ(store.Load().gotoAddress, 0x40);  // the eight values go in the same write
    const std::vector<std::string> files{"/a/one.hex", "/b/two words.bin", "/c/3.hex"};
    ASSERT_TRUE(store.SaveRecentFiles(files, error)) << error;
    ASSERT_TRUE(store.Save(store.Load(), error)) << error;  // the eight values leave them alone

    // The layout bytes, zero included, come back exactly, and the recent files keep their order.
    EXPECT_EQ(store.LoadWindowLayout().placement, geometry);
    EXPECT_EQ(store.LoadWindowLayout().barState, "bars");
    EXPECT_TRUE(store.LoadWindowLayout().statusBar);
    EXPECT_EQ(store.LoadRecentFiles(), files);
    // The third layout field turns the status bar off, and that is stored too.
    ASSERT_TRUE(store.SaveAtExit(options, WindowLayout{geometry, "bars", false}, error)) << error;
    EXPECT_FALSE(store.LoadWindowLayout().statusBar);
    ASSERT_TRUE(store.SaveRecentFiles({"/only.hex"}, error)) << error;
    EXPECT_EQ(store.LoadRecentFiles(), std::vector<std::string>{"/only.hex"});  // older slots are gone
    // A window closed on a busy run leaves the layout saved before as it was.
    ASSERT_TRUE(store.SaveAtExit(options, std::nullopt, error)) << error;
    EXPECT_EQ(store.LoadWindowLayout().barState, "bars");
    // A missing layout leaves the recent files alone as well.
    EXPECT_EQ(store.LoadRecentFiles(), std::vector<std::string>{"/only.hex"});
}

// The tools' settings are set by hand and read, never written back.
TEST_F(SettingsStoreTest, ToolsSectionIsReadAndLeftAsItIs) {
    // Without a file the reload option is off.
    EXPECT_FALSE(CSettingsStore().Load().reloadChangedFile);
    WriteFile("[Tools]\nReloadChangedFile=true\nMessageLogFile=/var/log/bench.log\n");
    CSettingsStore store;
    COptions options = store.Load();
    EXPECT_TRUE(options.reloadChangedFile);
    EXPECT_EQ(options.messageLogFile, "/var/log/bench.log");
    // Save drops changes to the two tool values; a later Load still reads what the file holds.
    options.reloadChangedFile = false;
    options.messageLogFile.clear();
    std::string error;
    ASSERT_TRUE(store.Save(options, error)) << error;
    EXPECT_TRUE(store.Load().reloadChangedFile);
    EXPECT_EQ(store.Load().messageLogFile, "/var/log/bench.log");
}

// Each key=value line in [Ports] becomes one name-to-device entry.
TEST_F(SettingsStoreTest, PortsMapNamesToDevicePaths) {
    WriteFile("[Ports]\nCOM3=/dev/ttyUSB0\nCOM12=/dev/pts/7\n");
    const COptions options = CSettingsStore().Load();
    EXPECT_EQ(options.portPaths,
              (std::map<std::string, std::string>{{"COM3", "/dev/ttyUSB0"}, {"COM12", "/dev/pts/7"}}));
    EXPECT_EQ(options.ResolvePort("COM3"), "/dev/ttyUSB0");
    // COM2 is not in the map, so ResolvePort gives /dev/ttyS1 without using the file.
    EXPECT_EQ(options.ResolvePort("COM2"), "/dev/ttyS1");
}

// Each bad value falls back on its own: BPR (not a number) and FilterIndex (empty) take their
// defaults, while GotoAddress, a good number in the same load, is kept.
TEST_F(SettingsStoreTest, UnusableValuesTakeTheirDefaults) {
    WriteFile("[Settings]\nBPR=sixteen\nFilterIndex=\nGotoAddress=12\nLastDir=/a,b\n");
    const COptions options = CSettingsStore().Load();
    EXPECT_EQ(options.bpr, 16);
    EXPECT_EQ(options.filterIndex, 0);
    EXPECT_EQ(options.gotoAddress, 12);
    EXPECT_EQ(options.lastDir, "/a,b");  // an unquoted comma written by hand
}

// 2147483648 is one above the 32-bit maximum and becomes that maximum; -99999999999999 becomes the
// minimum; -2147483648 is the minimum itself and stays as it is.
TEST_F(SettingsStoreTest, NumbersOutOfRangeAreHeldAtTheEndsNotWrapped) {
    WriteFile("[Settings]\nGotoAddress=-99999999999999\nBPR=2147483648\nFilterIndex=-2147483648\n"
              "AlphaMode=99999999999999999999999\n");
    CSettingsStore store;
    const COptions options = store.Load();
    EXPECT_EQ(options.gotoAddress, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(options.bpr, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(options.filterIndex, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(options.alphaMode, 1);  // not a number the machine holds: the default
    // Clamping is not reported as a load problem.
    EXPECT_EQ(store.LoadProblem(), "");
    std::string error;
    ASSERT_TRUE(store.Save(options, error)) << error;
    // The clamped value is what gets saved, not the text that was read.
    EXPECT_NE(TempFolder::Read(File()).find("GotoAddress=-2147483648\n"), std::string::npos) << TempFolder::Read(File());
}

TEST_F(SettingsStoreTest, AFileOfJunkIsSaidOnceKeptAsideAndNeverWrittenBack) {
    // The explicit length of 17 keeps the zero bytes; the loop then adds 256 bytes, and since 37
    // is odd, (i * 37) & 0xff takes each byte value from 0 to 255 once.
    std::string junk("\x00\x01\xfe[\x80\x81\n\x7f\x02=\x90\xff\n\x1b[Se\x00\n", 17);
    for (int i = 0; i < 256; ++i) junk += static_cast<char>((i * 37) & 0xff);
    const std::string ports = "[Ports]\nCOM3=/dev/ttyUSB0\n";
    WriteFile(ports + junk);
    CSettingsStore store;
    COptions options = store.Load();
    // The junk makes the Settings values unreadable, so CommPort takes its default, while the
    // [Ports] section written before the junk is still read.
    EXPECT_EQ(options.commPort, "COM1");
    EXPECT_EQ(options.ResolvePort("COM3"), "/dev/ttyUSB0");  // what could be read is kept
    EXPECT_EQ(store.LoadProblem(), "The settings in " + File().string() +
                                       " could not be read; what could not be read was reset to its defaults, and "
                                       "the file as it was is kept as " + File().string() +
                                       ".bad when the settings are saved.");
    EXPECT_EQ(TempFolder::Read(File()), ports + junk);  // loading writes nothing

    options.commPort = "COM3";
    std::string error;
    // Save moves the old bytes aside to .bad unchanged, then writes a new file of only printable
    // ASCII and newlines that keeps the port mapping.
    ASSERT_TRUE(store.Save(options, error)) << error;
    EXPECT_EQ(TempFolder::Read(File().string() + ".bad"), ports + junk);
    const std::string text = TempFolder::Read(File());
    for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 0x7f)) << int(c) << " in:\n" << text;
    EXPECT_NE(text.find("COM3=/dev/ttyUSB0\n"), std::string::npos) << text;

    // A new store finds the rewritten file clean and reports no problem.
    CSettingsStore again;
    EXPECT_EQ(again.Load().commPort, "COM3");
    EXPECT_EQ(again.LoadProblem(), "");
}

// A settings file that is there but cannot be read is never waited for, read as empty or
// replaced: the defaults serve, the start says why, and the file stays as it is.
TEST_F(SettingsStoreTest, AFileThatCannotBeReadGivesDefaultsSaysWhyAndIsLeftAsItIs) {
    std::filesystem::create_directories(File().parent_path());
    const std::string text = "[Settings]\nCommPort=COM3\n";
    // Kept outside the cases so the FIFO lives until the test ends; a Load that opened it for
    // reading and waited would hang, since nothing writes to it.
    std::unique_ptr<testing::Fifo> fifo;  // no program writes to it
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string problem;
    };
    std::vector<Case> cases = {
        {"a folder", [&] { std::filesystem::create_directory(File()); },
         File().string() + " is a folder, not a regular file"},
        {"a FIFO", [&] { fifo = std::make_unique<testing::Fifo>(File()); },
         File().string() + " is a FIFO, not a regular file"},
        {"a looping link", [&] { std::filesystem::create_symlink(File().filename(), File()); },
         File().string() + ": Too many levels of symbolic links"},
        // A regular file whose read fails: the start of this process's memory is never mapped.
        {"a read error", [&] { std::filesystem::create_symlink("/proc/self/mem", File()); },
         File().string() + ": Input/output error"},
        {"too large", [&] { WriteFile(text + std::string(platform::kMaxSettingsFileSize, ';')); },
         File().string() + " is larger than " + std::to_string(platform::kMaxSettingsFileSize) + " bytes"},
    };
    if (::geteuid() != 0)  // root reads every file
        cases.push_back({"unreadable", [&] {
                             WriteFile(text);
                             std::filesystem::permissions(File(), std::filesystem::perms::none);
                         },
                         File().string() + ": Permission denied"});
    // remove_all clears whatever the last case left at the path (a folder, link, FIFO or file),
    // and its error is ignored when nothing is there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        std::filesystem::remove_all(File(), ignored);
        c.make();
        // symlink_status looks at the path itself, not at a link's target, so a link still reads
        // as a link in the later comparison.
        const auto before = std::filesystem::symlink_status(File()).type();

        CSettingsStore store;
        COptions options = store.Load();
        EXPECT_EQ(options.commPort, "COM1");
        EXPECT_EQ(store.UnreadableReason(), c.problem);
        EXPECT_EQ(store.LoadProblem(), "The settings cannot be read: " + c.problem +
                                           ". The defaults are used, and the file is left as it is: settings changed "
                                           "now are not saved.");
        EXPECT_TRUE(store.LoadRecentFiles().empty());
        EXPECT_TRUE(store.LoadWindowLayout().placement.empty());
        options.commPort = "COM4";
        std::string error;
        // Save and SaveRecentFiles report success yet write nothing: the path keeps its type, and
        // a regular file keeps its start.
        EXPECT_TRUE(store.Save(options, error)) << error;
        EXPECT_TRUE(store.SaveRecentFiles({"/x.hex"}, error)) << error;
        EXPECT_EQ(std::filesystem::symlink_status(File()).type(), before);
        if (before == std::filesystem::file_type::regular) {
            // Permissions are given back, with errors ignored, so the unreadable file can be read
            // for the check; the too-large file also begins with the same text.
            std::filesystem::permissions(File(), std::filesystem::perms::owner_all, ignored);
            EXPECT_EQ(TempFolder::Read(File()).substr(0, text.size()), text);
        }
        // Unlike a junk file, nothing here is set aside.
        EXPECT_FALSE(std::filesystem::exists(File().string() + ".bad"));
    }
}

TEST_F(SettingsStoreTest, ASaveIntoAnUnusableFolderFailsWithOneLine) {
    // A regular file named Tovak stands where the store needs its folder.
    folder_.Write("Tovak", "a file where the folder should be");
    std::string error;
    EXPECT_FALSE(CSettingsStore().Save(COptions(), error));
    // The error is one line naming the blocking path and the system's reason, and the blocking
    // file is left as it was.
    EXPECT_EQ(error, "cannot save the settings: " + (folder_ / "Tovak").string() + ": Not a directory");
    EXPECT_EQ(TempFolder::Read(folder_ / "Tovak"), "a file where the folder should be");
}

}  // namespace
}  // namespace korvane
