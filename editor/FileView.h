#pragma once

#include "catalogue/MemoryTypes.h"

#include <QTabWidget>

#include <array>
#include <cstdint>
#include <memory>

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
};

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

    CHexView* ActiveView() const;
    MemoryType ActiveMemory() const;
    CHexView* ViewOf(MemoryType type) const;

    // Where the views' and dialogs' messages go; message boxes unless replaced (tests).
    void SetPrompter(Prompter& prompter) { prompter_ = &prompter; }

signals:
    void modifiedChanged(bool modified);  // the document's modified state may have changed

private:
    static std::size_t Slot(MemoryType type);
    void RemoveTabs();
    void AddTab(MemoryType type, const QString& label, bool wordMode);
    void RunFill();
    void RunCopyLocations();
    void RunGoToAddress();

    CHexDoc& doc_;
    COptions& options_;
    std::array<CHexView*, 3> views_{};  // Code, Data, Special; owned by the tab widget
    std::unique_ptr<Prompter> messageBoxes_;
    Prompter* prompter_;
    bool readOnly_ = false;
};

}  // namespace korvane
