#pragma once

#include <QWidget>

namespace korvane {

class CFileView;
class CHexDoc;
struct COptions;

// The child window of the open image: its memory tabs, and the document it was made for.
class CChildWnd final : public QWidget {
    Q_OBJECT
public:
    CChildWnd(CHexDoc& doc, COptions& options, QWidget* parent);

    CHexDoc& Document() const { return doc_; }
    CFileView* View() const { return view_; }

private:
    CHexDoc& doc_;
    CFileView* view_;
};

}  // namespace korvane
