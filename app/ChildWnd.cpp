/*
 * Builds the child window as one file view over the document, filling the whole widget with no
 * margins around it.
 */
#include "app/ChildWnd.h"

#include "editor/FileView.h"

#include <QVBoxLayout>

namespace korvane {

CChildWnd::CChildWnd(CHexDoc& doc, COptions& options, QWidget* parent)
    : QWidget(parent), doc_(doc), view_(new CFileView(doc, options, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

}  // namespace korvane
