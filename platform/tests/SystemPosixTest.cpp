/*
 * Tests the POSIX refusals in ReadRegularFile and how UserStateFolder follows the environment.
 * ScopedEnv sets or clears one variable for a scope and puts the previous state back afterwards.
 */
#include "platform/System.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {
namespace {

using testing::TempFolder;

// Records whether the variable was set and to what, then sets it to value, or unsets it when value
// is nullopt; the destructor restores the old state. The name is held only as a pointer, so it
// must outlive the object, as a string literal does.
class ScopedEnv {
public:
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
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A FIFO without a writer would block a plain open for ever; a link is never followed, even to a
// readable file.
TEST(ReadRegularFilePosix, AFifoOrALinkIsRefusedAtOnce) {
    const TempFolder folder;
    // The FIFO has no writer, so this test would hang if ReadRegularFile opened it in blocking
    // mode.
    ASSERT_EQ(::mkfifo((folder / "pipe.info").c_str(), 0600), 0);
    const FileContent fifo = ReadRegularFile(folder / "pipe.info", 100);
    EXPECT_FALSE(fifo.ok);
    EXPECT_EQ(fifo.error, "it is not a regular file");

    const auto target = folder.Write("target.hex", "data");
    // The link points to a readable file, so the refusal comes from not following links, not from
    // the target.
    std::filesystem::create_symlink(target, folder / "link.hex");
    const FileContent link = ReadRegularFile(folder / "link.hex", 100);
    EXPECT_FALSE(link.ok);
    EXPECT_EQ(link.error, "it is a symbolic link");

    std::filesystem::create_directory(folder / "x.info");
    EXPECT_EQ(ReadRegularFile(folder / "x.info", 100).error, "it is a folder");
}

TEST(UserStateFolderPosix, FollowsXdgStateHome) {
    const ScopedEnv home("HOME", "/home/ann");
    {
        const ScopedEnv state("XDG_STATE_HOME", "/var/state/ann");
        EXPECT_EQ(UserStateFolder(), std::filesystem::path("/var/state/ann"));
    }
    // Both an empty XDG_STATE_HOME and an unset one fall back to $HOME/.local/state. HOME is fixed
    // above, so the expected path is known.
    for (const std::optional<std::string>& unset : {std::optional<std::string>(""), std::optional<std::string>()}) {
        const ScopedEnv state("XDG_STATE_HOME", unset);
        EXPECT_EQ(UserStateFolder(), std::filesystem::path("/home/ann/.local/state"));
    }
}

}  // namespace
}  // namespace korvane::platform
