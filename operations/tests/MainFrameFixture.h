#pragma once

#include "operations/MainFrameOperations.h"

#include "FakeBoardQueue.h"
#include "FakeOperationsUi.h"
#include "tests/support/RecordingSink.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::testing {

// The main window's operations over a fake queue, a recording frame and a fake UI.
class MainFrameFixture : public ::testing::Test {
protected:
    std::vector<LogLine> LogLines() const { return {log_.Lines().begin(), log_.Lines().end()}; }

    FakeBoardQueue queue_;
    CancelFlag cancel_{0};
    RecordingSink frame_;
    COptions options_;
    FakeOperationsUi ui_;
    BoardContext context_{queue_, cancel_, frame_, ui_, options_};
    CMessageLog log_;
    CMainFrameOperations operations_{context_, ui_, log_};
};

}  // namespace korvane::testing
