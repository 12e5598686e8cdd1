#include "editor/FileView.h"

#include "automation/Options.h"
#include "editor/CopyLocationsDialog.h"
#include "editor/FillDialog.h"
#include "editor/GotoAddressDialog.h"
#include "editor/HexView.h"
#include "editor/MemoryTabs.h"
#include "operations/windows/QtPrompter.h"
#include "image/HexDoc.h"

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
    for (MemoryType type : kMemoryOrder)
        if (views_[Slot(type)]) doc_.DetachView(type);
}

std::size_t CFileView::Slot(MemoryType type) {
    switch (type) {
    case MemoryType::Code: return 0;
    case MemoryType::Data: return 1;
    case MemoryType::Special: return 2;
    }
    return 0;
}

void CFileView::RemoveTabs() {
    for (MemoryType type : {MemoryType::Special, MemoryType::Data, MemoryType::Code}) {
        CHexView*& view = views_[Slot(type)];
        if (!view) continue;
        doc_.DetachView(type);
        removeTab(indexOf(view));
        view->deleteLater();
        view = nullptr;
    }
}

void CFileView::AddTab(MemoryType type, const QString& label, bool wordMode) {
    ImageMemory& memory = doc_.Memory(type);
    auto* view = new CHexView(label, this);
    view->SetWordMode(wordMode);
    view->AttachMemory(memory.bytes.data(), memory.marks.data(), memory.Size());
    view->SetReadOnly(readOnly_);
    connect(view, &CHexView::edited, this, [this] { emit modifiedChanged(doc_.IsModified()); });
    addTab(view, label);
    views_[Slot(type)] = view;
    doc_.AttachView(type, view);
}

void CFileView::RebuildTabs() {
    RemoveTabs();
    for (const MemoryTab& tab : BuildMemoryTabs(doc_, options_.chipName))
        AddTab(tab.memory, QString::fromStdString(tab.label), tab.wordMode);
    setCurrentIndex(count() > 0 ? 0 : -1);
    emit modifiedChanged(doc_.IsModified());  // fresh views carry no changes
}

void CFileView::RefreshViews() {
    for (CHexView* view : views_)
        if (view) view->viewport()->update();
}

void CFileView::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    for (CHexView* view : views_)
        if (view) view->SetReadOnly(readOnly);
}

CHexView* CFileView::ViewOf(MemoryType type) const { return views_[Slot(type)]; }

CHexView* CFileView::ActiveView() const { return ViewOf(ActiveMemory()); }

MemoryType CFileView::ActiveMemory() const {
    for (MemoryType type : kMemoryOrder)
        if (views_[Slot(type)] && views_[Slot(type)] == currentWidget()) return type;
    return MemoryType::Code;
}

bool CFileView::IsEditCommandEnabled(int commandId) const {
    switch (commandId) {
    case kEditFill:
    case kEditGoToAddress:
    case kEditCopyLocations:
    case kEditCopy:
        return !readOnly_ && ActiveView() != nullptr;
    default:
        return false;
    }
}

void CFileView::RunEditCommand(int commandId) {
    if (!IsEditCommandEnabled(commandId)) return;
    switch (commandId) {
    case kEditFill: RunFill(); break;
    case kEditGoToAddress: RunGoToAddress(); break;
    case kEditCopyLocations: RunCopyLocations(); break;
    case kEditCopy: CopyToClipboard(); break;
    default: break;
    }
    if (CHexView* view = ActiveView()) view->setFocus();
}

void CFileView::RunFill() {
    std::optional<CFillDlg::Range> selection;
    std::int64_t first = 0;
    std::int64_t last = 0;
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
    CCopyDialog dialog(GetLastAddress(), *prompter_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const auto& v = dialog.Values();
    CopyLocations(v[0], v[1], v[2], v[3]);
}

void CFileView::RunGoToAddress() {
    CGotoAddressDlg dialog(options_.gotoAddress, this);
    if (dialog.exec() != QDialog::Accepted) return;
    options_.gotoAddress = static_cast<std::int32_t>(dialog.Address());
    GoToAddress(dialog.Address());
}

void CFileView::FillRange(std::int64_t first, std::int64_t last, std::uint16_t value, bool byteFlag) {
    if (CHexView* view = ActiveView()) {
        const OffsetRange offsets = FillRangeOffsets(ActiveMemory(), first, last);
        view->FillRange(offsets.first, offsets.last, value, byteFlag, *prompter_);
    }
}

void CFileView::FillAll(std::uint16_t value, bool byteFlag) {
    if (CHexView* view = ActiveView()) view->FillAll(value, byteFlag, *prompter_);
}

void CFileView::FillSelection(std::uint16_t value, bool byteFlag) {
    if (CHexView* view = ActiveView()) view->FillSelection(value, byteFlag, *prompter_);
}

void CFileView::CopyLocations(std::int64_t fromStart, std::int64_t fromEnd, std::int64_t toStart, std::int64_t toEnd) {
    if (CHexView* view = ActiveView()) view->CopyLocations(fromStart, fromEnd, toStart, toEnd);
}

void CFileView::GoToAddress(std::int64_t address) {
    if (CHexView* view = ActiveView()) view->GoToAddress(GoToOffset(ActiveMemory(), address));
}

void CFileView::CopyToClipboard() {
    const CHexView* view = ActiveView();
    if (!view || !view->Model().HasSelection()) return;
    const std::string text = view->Model().SelectedText();
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

bool CFileView::HasSelection() const {
    const CHexView* view = ActiveView();
    return view && view->Model().HasSelection();
}

bool CFileView::GetSelection(std::int64_t& first, std::int64_t& last) const {
    if (!HasSelection()) return false;
    const HexViewModel& model = ActiveView()->Model();
    const OffsetRange addresses = SelectionAddresses(ActiveMemory(), model.SelFirst(), model.SelLast());
    first = addresses.first;
    last = addresses.last;
    return true;
}

std::int64_t CFileView::GetLastAddress() const {
    const CHexView* view = ActiveView();
    return view ? view->Model().LastAddress() : 0;
}

}  // namespace korvane
