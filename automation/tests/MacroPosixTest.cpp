#include "automation/Macro.h"

#include "tests/support/Fifo.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// A FIFO that nothing writes to would hold the open for ever: it is refused unread.
TEST(ReadMacroFile, AFifoIsRefusedWithoutWaitingForAWriter) {
    const testing::TempFolder folder;
    const testing::Fifo fifo(folder / "macro.txt");
    ASSERT_TRUE(fifo.Made());
    std::string text = "left over";
    EXPECT_EQ(ReadMacroFile(fifo.Path(), text), MacroFileStatus::NotAFile);
    EXPECT_EQ(text, "");
    EXPECT_EQ(MacroFileMessage(MacroFileStatus::NotAFile, fifo.Path()),
              "The macro file " + fifo.Path().string() + " is a FIFO, not a regular file, and was not opened.");
}

}  // namespace
}  // namespace korvane
