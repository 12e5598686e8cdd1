/*
 * Shows each memory of a CHexDoc as a tab holding a CHexView that works on the document's own byte
 * and mark arrays, and runs the Edit commands against the current tab. Each edit goes through
 * Recorded, which lets EditHistory diff the document and then emits modifiedChanged and
 * imageChanged. Undo and redo go through AfterHistoryMove, which sets the modified state and
 * repaints. views_ and labels_ are indexed by Slot, and a null view means that memory has no tab.
 * RebuildTabs recreates the views and restarts the history.
 */
#include "editor/FileView.h"

#include "automation/Options.h"
#include "editor/CopyLocationsDialog.h"
#include "editor/FillDialog.h"
#include "editor/FindBytes.h"
#include "editor/FindDialog.h"
#include "editor/GotoAddressDialog.h"
#include "editor/HexView.h"
#include "editor/MemoryTabs.h"
#include "image/HexDoc.h"
#include "operations/windows/QtPrompter.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace korvane {

CFileView::CFileView(CHexDoc& doc, COptions& options, QWidget* parent)
    : QTabWidget(parent),
      doc_(doc),
      options_(options),
      messageBoxes_(std::make_unique<QtPrompter>(this)),
      prompter_(messageBoxes_.get()) {
    RebuildTabs();
}

CFileView::~CFileView() {
    // Each view that still exists is detached from the document before this widget goes away.
    for (MemoryType type : kMemoryOrder)
        if (views_[Slot(type)]) doc_.DetachView(type);
}

std::size_t CFileView::Slot(MemoryType type) {
    switch (type) {
    case MemoryType::Code: return 0;
    case MemoryType::Data: return 1;
    case MemoryType::Special: return 2;
    }
    // Reached only for a value outside the three enumerators, which falls back to the Code slot.
    return 0;
}

void CFileView::RemoveTabs() {
    for (MemoryType type : {MemoryType::Special, MemoryType::Data, MemoryType::Code}) {
        CHexView*& view = views_[Slot(type)];
        if (!view) continue;
        doc_.DetachView(type);
        removeTab(indexOf(view));
        // deleteLater defers the deletion to the event loop, so a view whose signal led here is
        // not destroyed while it is still on the call stack. The slot is then nulled so later
        // loops skip it.
        view->deleteLater();
        view = nullptr;
    }
}

void CFileView::AddTab(MemoryType type, const QString& label, bool wordMode) {
    ImageMemory& memory = doc_.Memory(type);
    auto* view = new CHexView(label, this);
    view->SetWordMode(wordMode);
    // The view gets the document's arrays themselves, so its edits land in doc_ and Record finds
    // them by diffing.
    view->AttachMemory(memory.bytes.data(), memory.marks.data(), memory.Size());
    view->SetReadOnly(readOnly_);
    // Edits from the view count as typing only while typing_ is set; removing marks never joins a
    // typed step.
    connect(view, &CHexView::edited, this, [this] { Recorded(typing_); });
    connect(view, &CHexView::marksRemoved, this, [this] { Recorded(false); });
    if (type == MemoryType::Code)
        connect(view, &CHexView::caretMoved, this, [this, view] {
            // Code reports its caret cell halved, so cell 9 is sent as 4.
            emit codeCaretMoved(static_cast<std::uint32_t>(view->Model().CaretCell() / 2));
        });
    addTab(view, label);
    views_[Slot(type)] = view;
    labels_[Slot(type)] = label.toStdString();
    doc_.AttachView(type, view);
}

void CFileView::RebuildTabs() {
    RemoveTabs();
    for (const MemoryTab& tab : BuildMemoryTabs(doc_))
        AddTab(tab.memory, QString::fromStdString(tab.label), tab.wordMode);
    // An index of -1 leaves no tab current when the document has no memories.
    setCurrentIndex(count() > 0 ? 0 : -1);
    // A fresh history, which has a saved point only when the document is unmodified.
    history_.Reset(doc_, !doc_.IsModified());
    emit modifiedChanged(doc_.IsModified());  // fresh views carry no changes
    emit imageChanged();
}

void CFileView::RefreshViews() {
    for (CHexView* view : views_)
        if (view) view->viewport()->update();
    emit imageChanged();
}

void CFileView::GoToCodeWord(std::uint32_t word) {
    CHexView* view = ViewOf(MemoryType::Code);
    if (!view) return;
    setCurrentWidget(view);
    view->GoToAddress(GoToOffset(MemoryType::Code, word));
}

void CFileView::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    for (CHexView* view : views_)
        if (view) view->SetReadOnly(readOnly);
}

std::vector<MarkedMemory> CFileView::MarkedMemories() const {
    std::vector<MarkedMemory> memories;
    for (MemoryType type : kMemoryOrder) {
        if (!views_[Slot(type)]) continue;
        const ImageMemory& memory = doc_.Memory(type);
        // Only memories that have a tab are searched, in kMemoryOrder.
        memories.push_back({type, memory.marks.data(), memory.Size(), labels_[Slot(type)]});
    }
    return memories;
}

void CFileView::ShowCell(const CellPosition& position) {
    CHexView* view = ViewOf(position.memory);
    if (!view) return;
    setCurrentWidget(view);
    view->GoToAddress(position.offset);
    view->setFocus();
}

void CFileView::GoToMismatch(bool forward) {
    const CHexView* view = ActiveView();
    if (!view) return;
    const auto step = FindMismatch(MarkedMemories(), {ActiveMemory(), view->Model().CaretCell()}, forward);
    // Beeps when there is no mismatch or when the search wrapped; a wrapped result still moves the
    // caret.
    if (!step || step->wrapped) QApplication::beep();
    if (step) ShowCell(step->to);
}

bool CFileView::GoToFirstMismatch() {
    const auto first = FirstMismatch(MarkedMemories());
    if (first) ShowCell(*first);
    return first.has_value();
}

void CFileView::RunFind() {
    CFindDlg dialog(findText_, findHex_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    findText_ = dialog.Text();
    findHex_ = dialog.Hex();
    Find(dialog.Bytes());
}

void CFileView::Find(const std::vector<std::uint8_t>& bytes) {
    findBytes_ = bytes;
    if (const CHexView* view = ActiveView()) FindFrom(view->Model().CaretCell(), true);
}

void CFileView::FindAgain(bool forward) {
    const CHexView* view = ActiveView();
    if (!view) return;
    // With no pattern yet, Find Next and Find Previous open the Find dialog instead.
    if (findBytes_.empty()) {
        RunFind();
        return;
    }
    // The search starts one cell past the caret in its direction, so a match under the caret is
    // skipped: caret 100 gives 101 forward and 99 backward.
    FindFrom(view->Model().CaretCell() + (forward ? 1 : -1), forward);
}

void CFileView::FindFrom(std::int64_t start, bool forward) {
    // Requires an active view; Find and FindAgain check for one before calling.
    CHexView* view = ActiveView();
    const ImageMemory& memory = doc_.Memory(ActiveMemory());
    const auto found = FindBytes(memory.bytes, memory.marks, findBytes_, start, forward);
    if (!found) {
        prompter_->ShowMessage(tr("Cannot find \"%1\".").arg(findText_).toStdString(), MessageIcon::Information);
        return;
    }
    if (found->wrapped) QApplication::beep();
    view->GoToAddress(found->offset);
}

void CFileView::PasteText(std::string_view text) {
    if (CHexView* view = ActiveView(); view && !readOnly_) AsOneStep([&] { view->Paste(text); });
}

void CFileView::Recorded(bool typed) {
    // Both signals are emitted even when Record returns false, as it does when nothing changed or
    // the layout is new.
    history_.Record(doc_, typed);
    emit modifiedChanged(doc_.IsModified());
    emit imageChanged();
}

void CFileView::RecordEdit() { Recorded(false); }

void CFileView::Undo() {
    // Neither undo nor redo runs while the views are read-only.
    if (!readOnly_) AfterHistoryMove(history_.Undo(doc_));
}

void CFileView::Redo() {
    if (!readOnly_) AfterHistoryMove(history_.Redo(doc_));
}

// The modified mark follows the history: back at the saved values it clears; marks are not saved.
void CFileView::AfterHistoryMove(std::optional<MemoryType> memory) {
    // Nothing changed if the history had no step to move over.
    if (!memory) return;
    if (history_.ValuesAtSaved()) doc_.ClearViewChanges();
    else doc_.SetModified();
    // Brings up the tab of the memory that the step touched first.
    if (CHexView* view = ViewOf(*memory)) setCurrentWidget(view);
    RefreshViews();
    emit modifiedChanged(doc_.IsModified());
}

CHexView* CFileView::ViewOf(MemoryType type) const { return views_[Slot(type)]; }

void CFileView::FocusActiveView() {
    if (CHexView* view = ActiveView()) view->setFocus();
}

CHexView* CFileView::ActiveView() const { return ViewOf(ActiveMemory()); }

int CFileView::WholeRowWidth() const {
    int widest = 0;
    for (const CHexView* view : views_)
        if (view) widest = std::max(widest, view->WholeRowWidth());
    const QWidget* page = currentWidget();
    // Adds the tab widget's own overhead, its width minus the page's width, to the widest view
    // row.
    return widest + (page ? width() - page->width() : 0);
}

MemoryType CFileView::ActiveMemory() const {
    for (MemoryType type : kMemoryOrder)
        if (views_[Slot(type)] && views_[Slot(type)] == currentWidget()) return type;
    // Falls back to Code when no tab is current; callers still check the view for null.
    return MemoryType::Code;
}

bool CFileView::IsEditCommandEnabled(int commandId) const {
    // Read-only turns off every Edit command, Find and Copy included.
    if (readOnly_ || !IsEditCommand(commandId)) return false;
    switch (commandId) {
    case kEditUndo: return history_.CanUndo();
    case kEditRedo: return history_.CanRedo();
    // All other commands need a current tab.
    default: return ActiveView() != nullptr;
    }
}

void CFileView::RunEditCommand(int commandId) {
    if (!IsEditCommandEnabled(commandId)) return;
    switch (commandId) {
    case kEditFill: RunFill(); break;
    case kEditGoToAddress: RunGoToAddress(); break;
    case kEditCopyLocations: RunCopyLocations(); break;
    case kEditCopy: CopyToClipboard(); break;
    case kEditNextMismatch: GoToMismatch(true); break;
    case kEditPreviousMismatch: GoToMismatch(false); break;
    case kEditUndo: Undo(); break;
    case kEditFind: RunFind(); break;
    case kEditFindNext: FindAgain(true); break;
    case kEditFindPrevious: FindAgain(false); break;
    // Clipboard text is narrowed to Latin-1, matching the Latin-1 conversion in CopyToClipboard.
    case kEditPaste: PasteText(QGuiApplication::clipboard()->text().toLatin1().toStdString()); break;
    case kEditRedo: Redo(); break;
    default: break;
    }
    // The focus returns to the current view after every command, including those that open
    // dialogs.
    FocusActiveView();
}

void CFileView::RunFill() {
    std::optional<CFillDlg::Range> selection;
    std::int64_t first = 0;
    std::int64_t last = 0;
    // The dialog is given the lower address first, whichever end the selection was started from.
    if (GetSelection(first, last)) selection = CFillDlg::Range{std::min(first, last), std::max(first, last)};
    CFillDlg dialog(selection, this);
    if (dialog.exec() != QDialog::Accepted) return;
    switch (dialog.FillMode()) {
    case CFillDlg::Mode::All: FillAll(dialog.Value(), dialog.ByteFlag()); break;
    case CFillDlg::Mode::Selection: FillSelection(dialog.Value(), dialog.ByteFlag()); break;
    case CFillDlg::Mode::Range: FillRange(dialog.First(), dialog.Last(), dialog.Value(), dialog.ByteFlag()); break;
    }
}

void CFileView::RunCopyLocations() {
    // The current view's last address bounds both ranges.
    CCopyDialog dialog(GetLastAddress(), *prompter_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const auto& v = dialog.Values();
    CopyLocations(v[0], v[1], v[2], v[3]);
}

void CFileView::RunGoToAddress() {
    CGotoAddressDlg dialog(options_.gotoAddress, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The address is kept in the options as the next starting value of the Go to address dialog.
    options_.gotoAddress = static_cast<std::int32_t>(dialog.Address());
    GoToAddress(dialog.Address());
}

void CFileView::FillRange(std::int64_t first, std::int64_t last, std::uint16_t value, bool byteFlag) {
    if (CHexView* view = ActiveView()) {
        // Dialog addresses are turned into cell offsets of the active memory before filling.
        const OffsetRange offsets = FillRangeOffsets(ActiveMemory(), first, last);
        AsOneStep([&] { view->FillRange(offsets.first, offsets.last, value, byteFlag, *prompter_); });
    }
}

void CFileView::FillAll(std::uint16_t value, bool byteFlag) {
    if (CHexView* view = ActiveView()) AsOneStep([&] { view->FillAll(value, byteFlag, *prompter_); });
}

void CFileView::FillSelection(std::uint16_t value, bool byteFlag) {
    if (CHexView* view = ActiveView()) AsOneStep([&] { view->FillSelection(value, byteFlag, *prompter_); });
}

void CFileView::CopyLocations(std::int64_t fromStart, std::int64_t fromEnd, std::int64_t toStart, std::int64_t toEnd) {
    if (CHexView* view = ActiveView()) AsOneStep([&] { view->CopyLocations(fromStart, fromEnd, toStart, toEnd); });
}

void CFileView::GoToAddress(std::int64_t address) {
    if (CHexView* view = ActiveView()) view->GoToAddress(GoToOffset(ActiveMemory(), address));
}

void CFileView::CopyToClipboard() {
    const CHexView* view = ActiveView();
    if (!view || !view->Model().HasSelection()) return;
    const std::string text = view->Model().SelectedText();
    // fromLatin1 maps each byte of the selected text to one character.
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

bool CFileView::HasSelection() const {
    const CHexView* view = ActiveView();
    return view && view->Model().HasSelection();
}

bool CFileView::GetSelection(std::int64_t& first, std::int64_t& last) const {
    // first and last are left untouched when there is no selection.
    if (!HasSelection()) return false;
    const HexViewModel& model = ActiveView()->Model();
    const OffsetRange addresses = SelectionAddresses(ActiveMemory(), model.SelFirst(), model.SelLast());
    first = addresses.first;
    last = addresses.last;
    return true;
}

std::int64_t CFileView::GetLastAddress() const {
    const CHexView* view = ActiveView();
    // Returns 0 when no tab is current.
    return view ? view->Model().LastAddress() : 0;
}

}  // namespace korvane
