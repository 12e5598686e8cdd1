#pragma once

#include "image/Prompter.h"

class QWidget;

namespace korvane {

// Messages and questions as message boxes over a window, with the program's title.
class MessageBoxPrompter final : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent) : parent_(parent) {}
    void ShowMessage(std::string_view text, MessageIcon icon) override;
    bool AskYesNo(std::string_view text, MessageIcon icon) override;

private:
    QWidget* parent_;
};

}  // namespace korvane
