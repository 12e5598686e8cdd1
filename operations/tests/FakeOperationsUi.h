/*
 * Gives the operations a scripted window: each question or chooser returns the answer field the
 * test set, and each message, question, memory request, placement, progress and mode shown is
 * appended to its record. Images live in documents, and active points at one of them or is null;
 * NewDocument, CloseDocument and CloseAllDocuments move that pointer.
 */
#pragma once

#include "operations/LogLine.h"
#include "operations/OperationsUi.h"
#include "tests/support/Chips.h"

#include <list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// Lets googletest print a LogLine as its text and level when an expectation on log lines fails.
inline void PrintTo(const LogLine& line, std::ostream* os) { *os << "{\"" << line.text << "\", " << line.level << "}"; }

namespace testing {

// The window as the operations see it: answers are set by the test, everything asked and
// shown is recorded.
class FakeOperationsUi final : public OperationsUi {
public:
    // Prompter
    void ShowMessage(std::string_view text, MessageIcon icon) override { messages.emplace_back(std::string(text), icon); }
    bool AskYesNo(std::string_view text, MessageIcon) override {
        questions.emplace_back(text);
        return answerYes;
    }
    // MemoryChooser
    std::optional<MemoryChoice> ChooseMemories(const MemoryRequest& request) override {
        memoryRequests.push_back(request);
        return choice;
    }
    std::string DeviceBarDevice() const override { return deviceBar; }
    bool ConfirmPlacement(const SocketPlacement& placement) override {
        placements.push_back(placement);
        return placementOk;
    }
    CHexDoc* ActiveDocument() override { return active; }
    // Every document gets this one name, which the refusal texts in the tests quote.
    std::string DocumentName(const CHexDoc&) override { return "/tmp/image.hex"; }
    bool SaveModifiedDocuments() override { return saveModifiedOk; }
    // Only counts the call and drops the active pointer; the documents stay in the list.
    void CloseAllDocuments() override {
        ++closeAllCount;
        active = nullptr;
    }
    // The new image is laid out for the device bar's chip.
    CHexDoc* NewDocument() override {
        documents.emplace_back();
        documents.back().NewImage(testing::Chip(deviceBar));
        active = &documents.back();
        return active;
    }
    void CloseDocument(CHexDoc& doc) override {
        closed.push_back(&doc);
        if (active == &doc) active = nullptr;
    }
    void RefreshViews() override { ++refreshCount; }
    void ShowProgress(const ProgressModel& progress) override { progressShown.push_back(progress); }
    void ShowRunMode(bool on) override { runModeShown.push_back(on); }
    void ShowMode(bool upgrade) override { modeShown.push_back(upgrade); }

    // Answers.
    bool answerYes = true;
    bool placementOk = true;
    bool saveModifiedOk = true;
    std::optional<MemoryChoice> choice;
    std::string deviceBar;
    CHexDoc* active = nullptr;

    // Records.
    std::vector<std::pair<std::string, MessageIcon>> messages;
    std::vector<std::string> questions;
    std::vector<MemoryRequest> memoryRequests;
    std::vector<SocketPlacement> placements;
    // A list, so pointers to earlier documents stay valid when more are added.
    std::list<CHexDoc> documents;
    std::vector<CHexDoc*> closed;
    int closeAllCount = 0;
    int refreshCount = 0;
    std::vector<ProgressModel> progressShown;
    std::vector<bool> runModeShown;
    std::vector<bool> modeShown;
};

}  // namespace testing
}  // namespace korvane
