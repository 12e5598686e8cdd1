/*
 * Checks where FindHelpPage looks for index.html, starting from the executable's folder. The help
 * folder beside the executable wins, the installed share folder comes next, and otherwise nothing
 * is found. Each case builds a prefix with bin/ in a TempFolder and writes the page only where its
 * Layout asks.
 */
#include "app/HelpLocation.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A prefix with bin/ and, when asked, the help page beside the executable and/or installed.
struct Layout {
    bool besideExecutable;
    bool installed;
    const char* expected;  // "beside", "installed" or "" (not found)
};

void PrintTo(const Layout& c, std::ostream* os) { *os << (c.besideExecutable ? "beside" : "not beside") << ", " << (c.installed ? "installed" : "not installed"); }

class HelpLocationTest : public ::testing::TestWithParam<Layout> {};

TEST_P(HelpLocationTest, PrefersThePageBesideTheExecutableThenTheInstalledOne) {
    const Layout layout = GetParam();
    TempFolder prefix;
    const fs::path bin = prefix / "bin";
    fs::create_directories(bin);
    const fs::path beside = bin / "help" / "index.html";
    // Normalizing removes the '..' of the relative folder before the path is created, written and
    // compared.
    const fs::path installed = (bin / InstalledHelpFolderFromExecutable() / "index.html").lexically_normal();
    if (layout.besideExecutable) {
        fs::create_directories(beside.parent_path());
        prefix.Write("bin/help/index.html", "<html></html>");
    }
    if (layout.installed) {
        fs::create_directories(installed.parent_path());
        // Write takes a name relative to the prefix, so the installed path is made relative first.
        prefix.Write(fs::relative(installed, prefix.Path()).string(), "<html></html>");
    }

    const fs::path found = FindHelpPage(bin);
    const std::string expected = layout.expected;
    if (expected.empty()) {
        EXPECT_TRUE(found.empty()) << found;
    } else {
        ASSERT_FALSE(found.empty());
        // equivalent compares the files themselves, so the returned path may be spelled
        // differently but must name the expected page.
        EXPECT_TRUE(fs::equivalent(found, expected == "beside" ? beside : installed)) << found;
        EXPECT_EQ(found, found.lexically_normal()) << "the path handed to the browser has no ..";
    }
}

// One row for each combination of the two places the page can be.
INSTANTIATE_TEST_SUITE_P(Layouts, HelpLocationTest,
                         ::testing::Values(Layout{true, true, "beside"}, Layout{true, false, "beside"},
                                           Layout{false, true, "installed"}, Layout{false, false, ""}));

TEST(HelpLocation, InstalledPageLivesInTheShareFolderBesideBin) {
    EXPECT_EQ(InstalledHelpFolderFromExecutable(), fs::path("../share/korvane/help"));
}

TEST(HelpLocation, AFolderNamedLikeThePageIsNotThePage) {
    TempFolder prefix;
    fs::create_directories(prefix / "bin/help/index.html");
    EXPECT_TRUE(FindHelpPage(prefix / "bin").empty());
}

TEST(HelpLocation, AnUnknownExecutableFolderFindsNothing) {
    // An empty executable folder gives an empty result.
    EXPECT_TRUE(FindHelpPage({}).empty());
}

}  // namespace
}  // namespace korvane
