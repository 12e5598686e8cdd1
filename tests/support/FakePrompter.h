#pragma once

#include "image/Prompter.h"

#include <string>
#include <utility>
#include <vector>

namespace korvane {

// Records what the code shows and asks; answers questions with a fixed answer.
class FakePrompter : public Prompter {
public:
    explicit FakePrompter(bool answer = true) : answer_(answer) {}

    void ShowMessage(std::string_view text, MessageIcon icon) override {
        messages.emplace_back(std::string(text), icon);
    }
    bool AskYesNo(std::string_view text, MessageIcon) override {
        questions.emplace_back(text);
        return answer_;
    }
    Answer AskYesNoCancel(std::string_view text, MessageIcon) override {
        questions.emplace_back(text);
        return threeWay;
    }

    std::vector<std::pair<std::string, MessageIcon>> messages;
    std::vector<std::string> questions;
    Answer threeWay = Answer::Cancel;  // the answer to Yes/No/Cancel questions

private:
    bool answer_;
};

}  // namespace korvane
