#include "editor/FileView.h"

#include "automation/Options.h"
#include "image/HexDoc.h"

namespace korvane {

CFileView::CFileView(CHexDoc& doc, COptions& options, QWidget* parent)
    : QTabWidget(parent), doc_(doc), options_(options) {}

CFileView::~CFileView() = default;

void CFileView::RebuildTabs() {}
void CFileView::RefreshViews() {}
void CFileView::SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
bool CFileView::IsEditCommandEnabled(int) const { return false; }
void CFileView::RunEditCommand(int) {}
void CFileView::FillRange(std::int64_t, std::int64_t, std::uint16_t, bool) {}
void CFileView::FillAll(std::uint16_t, bool) {}
void CFileView::FillSelection(std::uint16_t, bool) {}
void CFileView::CopyLocations(std::int64_t, std::int64_t, std::int64_t, std::int64_t) {}
void CFileView::GoToAddress(std::int64_t) {}
void CFileView::CopyToClipboard() {}
bool CFileView::HasSelection() const { return false; }
bool CFileView::GetSelection(std::int64_t&, std::int64_t&) const { return false; }
std::int64_t CFileView::GetLastAddress() const { return 0; }
CHexView* CFileView::ActiveView() const { return nullptr; }
MemoryType CFileView::ActiveMemory() const { return MemoryType::Code; }
CHexView* CFileView::ViewOf(MemoryType) const { return nullptr; }
void CFileView::RemoveTabs() {}
void CFileView::AddTab(MemoryType, const QString&, bool) {}
void CFileView::OnViewEdited() {}
void CFileView::RunFill() {}
void CFileView::RunCopyLocations() {}
void CFileView::RunGoToAddress() {}

}  // namespace korvane
