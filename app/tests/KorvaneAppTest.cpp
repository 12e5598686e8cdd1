// The start-up's reading of a file named alone on the command line.

#include "app/KorvaneApp.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvane {
namespace {

namespace fs = std::filesystem;

class KorvaneAppStart : public ::testing::Test {
protected:
    // InitInstance with the program's name and these arguments; stderr is kept in error_.
    bool Start(std::vector<std::string> args) {
        // argv[0] is the program's name, as a real start would pass it.
        args.insert(args.begin(), "korvane");
        std::vector<const char*> argv;
        // The pointers point into args, which lives until InitInstance returns.
        for (const std::string& a : args) argv.push_back(a.c_str());
        ::testing::internal::CaptureStderr();
        // The result says whether a window should open; everything printed to stderr during the
        // call is captured in error_.
        const bool window = app_.InitInstance(static_cast<int>(argv.size()), argv.data());
        error_ = ::testing::internal::GetCapturedStderr();
        return window;
    }

    testing::TempFolder folder_;
    // Settings go to a file in the temp folder, so the tests never read or write the user's own.
    CKorvaneApp app_{CSettingsStore(folder_ / "Korvane.conf")};
    std::string error_;
};

TEST_F(KorvaneAppStart, AFileWhoseNameIsNotValidTextKeepsItsBytes) {
    // The folder is made first because its name holds a byte that is not valid UTF-8; FileToOpen
    // must return the file's path with the same bytes.
    fs::create_directories(folder_ / "dir \xff");
    const fs::path file = folder_.Write("dir \xff/f \xe9.hex", ":00000001FF\r\n");
    ASSERT_TRUE(Start({file.string()})) << error_;
    EXPECT_EQ(app_.FileToOpen().string(), file.string());
    EXPECT_EQ(app_.StoredExitCode(), 0);
}

TEST_F(KorvaneAppStart, ARelativeNameIsMadeAbsoluteForTheWindowItIsHandedTo) {
    folder_.Write("image.hex", ":00000001FF\r\n");
    const fs::path before = fs::current_path();
    // The working directory is changed only around Start and restored before any assertion can
    // return early.
    fs::current_path(folder_.Path());
    const bool window = Start({"image.hex"});
    fs::current_path(before);
    ASSERT_TRUE(window) << error_;
    EXPECT_EQ(app_.FileToOpen(), fs::path(folder_ / "image.hex"));
}

TEST_F(KorvaneAppStart, AFileThatCannotBeOpenedIsSaidSoAndEndsWith3) {
    fs::create_directories(folder_ / "folder");
    const struct {
        std::string argument;
        std::string why;
    } cases[] = {
        {(folder_ / "missing \xe9.hex").string(), "No such file or directory"},
        {(folder_ / "folder").string(), "Is a directory"},
        {"/dev/null", "not a regular file"},
    };
    for (const auto& c : cases) {
        // Each refusal is expected to end start-up with exit code 3 and a single stderr line
        // naming the argument and the reason, with no file left to open.
        EXPECT_FALSE(Start({c.argument})) << c.argument;
        EXPECT_EQ(app_.StoredExitCode(), 3) << c.argument;
        EXPECT_EQ(error_, "korvane: cannot open " + c.argument + ": " + c.why + "\n");
        EXPECT_TRUE(app_.FileToOpen().empty());
    }
}

TEST_F(KorvaneAppStart, AWrongCommandLineIsStillSaidToBeOne) {
    // A SILENT command line with an operation the parser does not know is expected to give exit
    // code 1.
    EXPECT_FALSE(Start({"SILENT", "cmd=READ"}));
    EXPECT_EQ(app_.StoredExitCode(), 1);
    EXPECT_NE(error_.find("unknown operation"), std::string::npos) << error_;
}

}  // namespace
}  // namespace korvane
