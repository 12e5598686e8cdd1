#pragma once

#include <QDockWidget>
#include <QPointer>

class QLabel;

namespace korvane {

class CDisassemblyView;
class CFileView;
class CHexDoc;

// The Disassembly dock beside the hex view: the configuration word in words over the Code
// memory's instructions. It follows the memory tabs it is attached to: their Code caret, their
// edits, reads and device changes; activating a line moves their Code caret. While hidden it
// reads nothing and catches up when shown.
class CDisassemblyBar final : public QDockWidget {
    Q_OBJECT
public:
    explicit CDisassemblyBar(QWidget* parent = nullptr);

    // The open document's tabs, or none when it is closed.
    void Attach(CFileView* tabs, CHexDoc* doc);

    CDisassemblyView* View() const { return view_; }
    QLabel* Header() const { return header_; }

private:
    void Reread();
    void ShowLater();

    CDisassemblyView* view_;
    QLabel* header_;
    QPointer<CFileView> tabs_;
    CHexDoc* doc_ = nullptr;
    bool stale_ = false;  // the image changed while the dock was hidden
};

}  // namespace korvane
