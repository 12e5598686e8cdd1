#pragma once

#include "app/MainFrame.h"
#include "app/SettingsStore.h"
#include "tests/support/FakePrompter.h"

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <utility>

namespace korvane::testing {

// A main window over settings of its own in a temporary folder, its message boxes recorded by a
// fake; the "Save changes" question is a real message box the tests answer.
struct FrameFixture {
    explicit FrameFixture(COptions initial = {}) : options(std::move(initial)) {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    std::unique_ptr<CMainFrame> Start(bool upgrade = false, bool checksum = false) {
        auto frame = std::make_unique<CMainFrame>(options, store, cancel, &prompter);
        frame->StartUp(upgrade, checksum);
        return frame;
    }
    QTemporaryDir config;
    COptions options;
    CSettingsStore store{std::filesystem::path(config.path().toStdString()) / "Tovak" / "Korvane.conf"};
    CancelFlag cancel{0};
    FakePrompter prompter;
};

}  // namespace korvane::testing
