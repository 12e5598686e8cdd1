/*
 * Tests where the user settings file is found on POSIX systems and how reading a settings file
 * reports failure. ScopedEnv sets or removes one environment variable for a scope and puts back
 * the earlier state when destroyed, so the XDG_CONFIG_HOME and HOME cases cannot leak into each
 * other or into later tests. The reading tests build files in a temporary folder. They check that
 * a file that cannot be read yields no values and a Problem text made of the path followed by the
 * reason.
 */
#include "platform/Settings.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {
namespace {

class ScopedEnv {
public:
    // The old value is copied into old_ before setenv or unsetenv can replace the storage getenv
    // pointed at; an empty optional means the variable is to be unset, not set to an empty string.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is deleted so one object alone restores each variable; a copy would restore it a
    // second time.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the caller's pointer is kept, so the name must outlive the object; the string literals
    // used here do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserSettings, FileUnderXdgConfigHome) {
    const testing::TempFolder folder;
    const ScopedEnv config("XDG_CONFIG_HOME", folder.Path().string());
    EXPECT_EQ(UserSettingsFile(), folder.Path() / "Tovak" / "Korvane.conf");
}

TEST(UserSettings, EmptyOrUnsetXdgConfigHomeMeansHomeConfig) {
    const testing::TempFolder folder;
    const ScopedEnv home("HOME", folder.Path().string());
    // Both an empty value and an unset variable are checked; the inner ScopedEnv restores
    // XDG_CONFIG_HOME at the end of each pass, while HOME stays set for both.
    for (const std::optional<std::string>& config : {std::optional<std::string>(""), std::optional<std::string>()}) {
        const ScopedEnv xdg("XDG_CONFIG_HOME", config);
        EXPECT_EQ(UserSettingsFile(), folder.Path() / ".config" / "Tovak" / "Korvane.conf");
    }
}

TEST(UserSettings, ReadsTheUsersFile) {
    const testing::TempFolder folder;
    const ScopedEnv config("XDG_CONFIG_HOME", folder.Path().string());
    std::filesystem::create_directories(folder / "Tovak");
    folder.Write("Tovak/Korvane.conf", "[Ports]\nCOM3=/dev/ttyUSB0\n");
    const SettingsValues values = ReadUserSettings();
    EXPECT_EQ(values.Value("Ports/COM3"), "/dev/ttyUSB0");
    EXPECT_EQ(values.Location(), (folder.Path() / "Tovak" / "Korvane.conf").string());
}

TEST(IniFile, UnreadableFileHoldsNothingAndSaysWhy) {
    // Removing every permission does not stop root from reading, so the test would not see the
    // failure and is skipped.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const testing::TempFolder folder;
    const auto file = folder.Write("Korvane.conf", "[Ports]\nCOM3=/dev/ttyUSB0\n");
    std::filesystem::permissions(file, std::filesystem::perms::none);
    const SettingsValues values = ReadIniSettings(file);
    EXPECT_EQ(values.Value("Ports/COM3"), std::nullopt);
    EXPECT_EQ(values.Problem(), file.string() + ": Permission denied");
}

// Each is refused at once, without waiting for a writer or reading without end, and never
// throws: the file is named with the reason.
TEST(IniFile, AFileThatCannotBeReadHoldsNothingAndSaysWhy) {
    const testing::TempFolder folder;
    std::filesystem::create_directory(folder / "dir");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("loop", folder / "loop");
    // A regular file whose read fails: the start of this process's memory is never mapped.
    std::filesystem::create_symlink("/proc/self/mem", folder / "failing");
    // kMaxSettingsFileSize semicolons after a valid section push the file over the limit while its
    // first lines still parse, so an empty Ports section shows the whole file was refused.
    folder.Write("large", "[Ports]\nCOM3=/dev/ttyUSB0\n" + std::string(kMaxSettingsFileSize, ';'));
    const struct {
        const char* name;
        std::string problem;
    } cases[] = {
        {"dir", " is a folder, not a regular file"},
        {"fifo", " is a FIFO, not a regular file"},
        {"loop", ": Too many levels of symbolic links"},
        {"failing", ": Input/output error"},
        {"large", " is larger than " + std::to_string(kMaxSettingsFileSize) + " bytes"},
    };
    for (const auto& c : cases) {
        const SettingsValues values = ReadIniSettings(folder / c.name);
        EXPECT_EQ(values.Problem(), (folder / c.name).string() + c.problem) << c.name;
        // The section must be empty in every case, including the large file whose first lines are
        // a valid Ports section.
        EXPECT_TRUE(values.Section("Ports").empty()) << c.name;
    }
}

}  // namespace
}  // namespace korvane::platform
