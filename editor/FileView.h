#pragma once

#include "catalogue/MemoryTypes.h"
#include "editor/EditHistory.h"
#include "editor/MismatchNavigator.h"

#include <QTabWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class CHexDoc;
class CHexView;
class Prompter;
struct COptions;

// The Edit menu's command ids, as the main window's actions carry them.
enum EditCommandId : int {
    kEditFill = 32801,
    kEditGoToAddress = 32802,
    kEditCopyLocations = 32830,
    kEditCopy = 57634,
    kEditNextMismatch = 32850,
    kEditPreviousMismatch = 32851,
    kEditPaste = 57637,
    kEditUndo = 57643,
    kEditFind = 32860,
    kEditFindNext = 32861,
    kEditFindPrevious = 32862,
    kEditRedo = 57644,
};

// The commands the memory tabs answer (RunEditCommand), as opposed to the frame's own.
constexpr bool IsEditCommand(int commandId) {
    switch (commandId) {
    case kEditFill:
    case kEditGoToAddress:
    case kEditCopyLocations:
    case kEditCopy:
    case kEditNextMismatch:
    case kEditPreviousMismatch:
    case kEditPaste:
    case kEditUndo:
    case kEditFind:
    case kEditFindNext:
    case kEditFindPrevious:
    case kEditRedo: return true;
    default: return false;
    }
}

// The document's memories as tabs, Code, Data, Special, each a hex view attached to its
// buffer. Answers the Edit commands for the memory of the selected tab.
class CFileView : public QTabWidget {
    Q_OBJECT
public:
    CFileView(CHexDoc& doc, COptions& options, QWidget* parent = nullptr);
    ~CFileView() override;

    void RebuildTabs();          // after the document's device or memories changed (ChangeDevice, load)
    void RefreshViews();         // repaint every memory's view (after a read, a verify)
    void SetReadOnly(bool readOnly);   // a board run is active: edits refused, Edit commands off
    bool IsReadOnly() const { return readOnly_; }
    bool IsEditCommandEnabled(int commandId) const;
    void RunEditCommand(int commandId);              // shows the command's dialog / does it

    // The document's editor operations for the memory of the selected tab; addresses are in
    // that memory's own units (words for Code and Special, bytes for Data).
    void FillRange(std::int64_t first, std::int64_t last, std::uint16_t value, bool byteFlag);
    void FillAll(std::uint16_t value, bool byteFlag);
    void FillSelection(std::uint16_t value, bool byteFlag);
    void CopyLocations(std::int64_t fromStart, std::int64_t fromEnd, std::int64_t toStart, std::int64_t toEnd);
    void GoToAddress(std::int64_t address);
    void CopyToClipboard();
    bool HasSelection() const;
    bool GetSelection(std::int64_t& first, std::int64_t& last) const;
    std::int64_t GetLastAddress() const;

    // The mismatched (red) cells: the memories in tab order, the walk from the caret of the
    // active view (it beeps when it wraps or finds none), the first one of all.
    std::vector<MarkedMemory> MarkedMemories() const;
    void GoToMismatch(bool forward);
    bool GoToFirstMismatch();

    // Undo and redo of the user's edits: each Edit command, typing run and "Remove marks" is one
    // step. RecordEdit takes in an edit made outside the views (the configuration dialog);
    // AbsorbChanges the marks of a board run, which are not undone (a run that modified the image,
    // a read, leaves undo no way back to the saved one); MarkSaved the saved image.
    void Undo();
    void Redo();
    // Find: the bytes are kept for Find next and previous; the search starts at the caret
    // (next: after it, previous: before it) and wraps with a beep.
    void Find(const std::vector<std::uint8_t>& bytes);
    void FindAgain(bool forward);
    void PasteText(std::string_view text);
    void RecordEdit();
    void AbsorbChanges(bool modifiedImage = false) {
        history_.Absorb(doc_, modifiedImage);
        if (modifiedImage) emit modifiedChanged(true);
    }
    void MarkSaved() { history_.MarkSaved(); }

    // Shows the Code tab with its caret on the word, leaving the focus where it is.
    void GoToCodeWord(std::uint32_t word);

    CHexView* ActiveView() const;
    // The keyboard goes to the shown memory's cells, not to the tabs: typing edits at once.
    void FocusActiveView();
    MemoryType ActiveMemory() const;
    CHexView* ViewOf(MemoryType type) const;
    // The width that shows every tab's rows whole (the widest tab's, with the tabs' frame).
    int WholeRowWidth() const;

    // Where the views' and dialogs' messages go; message boxes unless replaced (tests).
    void SetPrompter(Prompter& prompter) { prompter_ = &prompter; }

signals:
    void modifiedChanged(bool modified);  // the document's modified state may have changed
    void imageChanged();                  // values, marks or layout may differ: edits, reads, device
    void codeCaretMoved(std::uint32_t word);  // the Code view's caret is on this word

private:
    static std::size_t Slot(MemoryType type);
    void RemoveTabs();
    void AddTab(MemoryType type, const QString& label, bool wordMode);
    void RunFill();
    void RunCopyLocations();
    void RunGoToAddress();
    void RunFind();
    void FindFrom(std::int64_t start, bool forward);
    void ShowCell(const CellPosition& position);
    void Recorded(bool typed);
    void AfterHistoryMove(std::optional<MemoryType> memory);
    // Runs an Edit command: what it changes is one step, never joined to typing.
    template <typename Command>
    void AsOneStep(Command command) {
        typing_ = false;
        command();
        typing_ = true;
    }

    CHexDoc& doc_;
    COptions& options_;
    std::array<CHexView*, 3> views_{};  // Code, Data, Special; owned by the tab widget
    std::array<std::string, 3> labels_;
    std::unique_ptr<Prompter> messageBoxes_;
    Prompter* prompter_;
    bool readOnly_ = false;
    EditHistory history_;
    bool typing_ = true;
    QString findText_;
    bool findHex_ = true;
    std::vector<std::uint8_t> findBytes_;
};

}  // namespace korvane
