// Every program prints the one version the build was made with.

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#include "KorvaneVersion.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

// Each program is started with --version and given up to 30 s. It must print exactly its name, a
// space, kKorvaneVersion and a line end, and write nothing to stderr.
TEST(VersionEndToEnd, EveryProgramPrintsTheBuildsVersion) {
    const testing::TempFolder folder;
    const struct {
        const char* name;
        const char* executable;
    } programs[] = {{"korvane", KORVANE_EXE}, {"korvanectl", KORVANECTL}, {"korvane-board", KORVANE_BOARD}};
    // No display, settings or recovery copies of the user's: asking for the version needs none.
    const auto environment = testing::EnvironmentWith({{"DISPLAY", std::nullopt},
                                                       {"WAYLAND_DISPLAY", std::nullopt},
                                                       {"XDG_CONFIG_HOME", (folder / "config").string()},
                                                       {"XDG_STATE_HOME", (folder / "state").string()}});
    // The same out.txt and err.txt are truncated by every Spawn, so each check sees only that
    // program's output.
    for (const auto& program : programs) {
        const pid_t pid = testing::Spawn({program.executable, "--version"}, environment, folder / "out.txt",
                                         folder / "err.txt");
        // ASSERT ends the test at the first program that cannot be started.
        ASSERT_GT(pid, 0) << program.name;
        // WaitForExit gives nothing on a timeout or a signal, which fails this comparison with 0.
        EXPECT_EQ(testing::WaitForExit(pid, std::chrono::seconds(30)), 0) << program.name;
        EXPECT_EQ(testing::TempFolder::Read(folder / "out.txt"), std::string(program.name) + " " + kKorvaneVersion + "\n");
        EXPECT_EQ(testing::TempFolder::Read(folder / "err.txt"), "") << program.name;
    }
    // No program may create its settings folder just to print its version.
    EXPECT_FALSE(std::filesystem::exists(folder / "config"));
}

}  // namespace
}  // namespace korvane
