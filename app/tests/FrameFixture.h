#pragma once

#include "app/MainFrame.h"
#include "app/SettingsStore.h"
#include "operations/windows/QtPrompter.h"
#include "tests/support/FakePrompter.h"

#include <QApplication>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <utility>

namespace korvane::testing {

// Message boxes and Yes/No questions recorded and answered by the fake; a Yes/No/Cancel question
// ("Save changes to NAME?") is a real message box the tests answer, unless they set the answer.
struct FramePrompter final : FakePrompter {
    Answer AskYesNoCancel(std::string_view text, MessageIcon icon) override {
        if (fixedThreeWay) return FakePrompter::AskYesNoCancel(text, icon);
        return QtPrompter(QApplication::activeWindow()).AskYesNoCancel(text, icon);
    }
    bool fixedThreeWay = false;  // answer with threeWay, without a box
};

// A main window over settings of its own in a temporary folder, its message boxes recorded by a
// FramePrompter.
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
    FramePrompter prompter;
};

}  // namespace korvane::testing
