#pragma once

#include <string>
#include <string_view>

namespace korvane {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class Answer { Yes, No, Cancel };

// Where the core shows a message or asks a Yes/No question. The GUI shows message boxes,
// the command-line tools print or answer from their flags, silent runs show nothing.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void ShowMessage(std::string_view text, MessageIcon icon) = 0;  // OK button only
    virtual bool AskYesNo(std::string_view text, MessageIcon icon) = 0;     // true for Yes
    // Yes, No and Cancel, as "Save changes to NAME?" asks. Where nobody can answer, Cancel:
    // nothing is dropped on an answer nobody gave.
    virtual Answer AskYesNoCancel(std::string_view, MessageIcon) { return Answer::Cancel; }
};

// Shows nothing and answers every question with No.
class SilentPrompter final : public Prompter {
public:
    void ShowMessage(std::string_view, MessageIcon) override {}
    bool AskYesNo(std::string_view, MessageIcon) override { return false; }
};

// printf-style formatting for the program's message texts, which carry %d and %s.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace korvane
