#pragma once

#include "image/Prompter.h"

#include <string>
#include <string_view>

namespace korvane::tools {

// Answers the file readers' and writers' questions from --yes, remembering what was asked.
class FlagPrompter final : public Prompter {
public:
    explicit FlagPrompter(bool assumeYes) : assumeYes_(assumeYes) {}
    void ShowMessage(std::string_view, MessageIcon) override {}
    bool AskYesNo(std::string_view text, MessageIcon) override {
        lastQuestion = text;
        return assumeYes_;
    }
    std::string lastQuestion;

private:
    bool assumeYes_;
};

}  // namespace korvane::tools
