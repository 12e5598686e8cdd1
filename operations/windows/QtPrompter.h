#pragma once

#include "image/Prompter.h"

class QWidget;

namespace korvane {

// The core's message boxes and Yes/No questions as Qt message boxes titled "Korvane".
class QtPrompter final : public Prompter {
public:
    explicit QtPrompter(QWidget* parent) : parent_(parent) {}

    void ShowMessage(std::string_view text, MessageIcon icon) override;
    bool AskYesNo(std::string_view text, MessageIcon icon) override;
    Answer AskYesNoCancel(std::string_view text, MessageIcon icon) override;

private:
    QWidget* parent_;
};

}  // namespace korvane
