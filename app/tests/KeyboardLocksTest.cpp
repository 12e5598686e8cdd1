/*
 * Checks how keyboard lock state is read from a folder laid out like the Linux LED class: one
 * subfolder per LED, each with a brightness file. For every case, ReadKeyboardLocks,
 * HasKeyboardLockLeds and the LedKeyboardLocks reader are all pointed at a TempFolder built from
 * the case's LEDs and must give the same answers.
 */
#include "app/KeyboardLocksLinux.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

struct Led {
    const char* name;
    const char* brightness;
};

struct LocksCase {
    const char* what;
    std::vector<Led> leds;
    // Given in the order caps, num, scroll, as the cases below use it.
    KeyboardLocks expected;
    // True when any keyboard lock LED exists at all, lit or not.
    bool hasLeds;
};

void PrintTo(const LocksCase& c, std::ostream* os) { *os << c.what; }

class KeyboardLocksTest : public ::testing::TestWithParam<LocksCase> {};

TEST_P(KeyboardLocksTest, ReadsTheLitLockLedsOfEveryKeyboard) {
    const LocksCase& c = GetParam();
    TempFolder leds;
    for (const Led& led : c.leds) {
        fs::create_directories(leds / led.name);
        // An empty brightness leaves the folder without a brightness file, which is how the
        // unreadable case is built.
        if (*led.brightness != '\0') {
            leds.Write(std::string(led.name) + "/brightness", led.brightness);
        }
    }

    EXPECT_EQ(ReadKeyboardLocks(leds.Path()), c.expected);
    EXPECT_EQ(HasKeyboardLockLeds(leds.Path()), c.hasLeds);
    // The window asks through the reader, which must look in the same folder.
    const std::unique_ptr<KeyboardLockReader> reader = std::make_unique<LedKeyboardLocks>(leds.Path());
    EXPECT_EQ(reader->Read(), c.expected);
    EXPECT_EQ(reader->CanTell(), c.hasLeds);
}

INSTANTIATE_TEST_SUITE_P(
    Leds, KeyboardLocksTest,
    ::testing::Values(
        LocksCase{"none", {}, {}, false},
        LocksCase{"all off",
                  {{"input3::capslock", "0\n"}, {"input3::numlock", "0\n"}, {"input3::scrolllock", "0\n"}},
                  {},
                  true},
        LocksCase{"caps and scroll lit",
                  {{"input3::capslock", "1\n"}, {"input3::numlock", "0\n"}, {"input3::scrolllock", "255\n"}},
                  {true, false, true},
                  true},
        // A second keyboard lit is enough; its neighbour may lag behind.
        LocksCase{"any keyboard",
                  {{"input3::numlock", "0\n"}, {"input7::numlock", "1\n"}},
                  {false, true, false},
                  true},
        // LEDs of other kinds, and names that are only the suffix, are not keyboard locks.
        LocksCase{"other leds",
                  {{"phy0-led", "1\n"}, {"::capslock", "1\n"}, {"input3::kana", "1\n"}},
                  {},
                  false},
        // A LED whose brightness cannot be read counts as off.
        LocksCase{"unreadable", {{"input3::capslock", ""}}, {}, true}),
    [](const ::testing::TestParamInfo<LocksCase>& param) {
        // gtest names allow only letters, digits and underscores, so the spaces in each
        // description become underscores.
        std::string name = param.param.what;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

TEST(KeyboardLocksFolderTest, AMissingFolderReportsEverythingOff) {
    // A folder that does not exist means no LEDs, with every lock reported off.
    EXPECT_FALSE(HasKeyboardLockLeds("/nonexistent/leds"));
    EXPECT_EQ(ReadKeyboardLocks("/nonexistent/leds"), KeyboardLocks{});
}

}  // namespace
}  // namespace korvane
