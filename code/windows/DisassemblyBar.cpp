/*
 * Runs the Disassembly dock: a word-wrapped header label with the configuration word over a
 * CDisassemblyView of the Code memory. Attach ties it to a CFileView and its document:
 * imageChanged leads to ShowLater, and the Code caret goes straight to the view. ShowLater rereads
 * at once while the dock is visible and otherwise only sets stale_. The visibilityChanged handler
 * catches up when the dock is shown again. Lines activated in the view come back as wordActivated
 * and move the tabs' Code caret through GoToCodeWord.
 */
#include "code/windows/DisassemblyBar.h"

#include "code/CodeListing.h"
#include "code/ConfigWords.h"
#include "code/windows/DisassemblyView.h"
#include "editor/FileView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

CDisassemblyBar::CDisassemblyBar(QWidget* parent)
    : QDockWidget(tr("Disassembly"), parent), view_(new CDisassemblyView), header_(new QLabel) {
    setObjectName(QStringLiteral("DisassemblyBar"));
    setAccessibleName(tr("Disassembly"));
    header_->setWordWrap(true);
    header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header_->setAccessibleName(tr("Configuration word"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(header_);
    layout->addWidget(view_, 1);
    setWidget(content);
    // Focus given to the dock goes on to the view, so the keys reach the listing and not the
    // header.
    setFocusProxy(view_);
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && stale_) Reread();
    });
    connect(view_, &CDisassemblyView::wordActivated, this, [this](std::uint32_t word) {
        // tabs_ is a QPointer, so this check also covers tabs that were destroyed without a new
        // Attach.
        if (tabs_) tabs_->GoToCodeWord(word);
    });
    // With no document attached yet, this shows "No image open" over an empty listing.
    Reread();
}

void CDisassemblyBar::Attach(CFileView* tabs, CHexDoc* doc) {
    // Connections from the old tabs to this bar are dropped first, so imageChanged from tabs no
    // longer attached cannot trigger a reread.
    if (tabs_) disconnect(tabs_, nullptr, this, nullptr);
    tabs_ = tabs;
    // A document without tabs is ignored: doc_ is null whenever tabs is null.
    doc_ = tabs ? doc : nullptr;
    if (tabs_) {
        connect(tabs_, &CFileView::imageChanged, this, &CDisassemblyBar::ShowLater);
        connect(tabs_, &CFileView::codeCaretMoved, view_, &CDisassemblyView::FollowCaret);
    }
    Reread();
}

void CDisassemblyBar::ShowLater() {
    if (isVisible()) Reread();
    else stale_ = true;
}

void CDisassemblyBar::Reread() {
    // The flag is cleared before rereading, so a reread for any reason also settles a pending
    // catch-up.
    stale_ = false;
    if (!doc_) {
        view_->SetListing({});
        header_->setText(tr("No image open"));
        return;
    }
    code::CodeListing listing(*doc_);
    // A device with no program memory gives an empty listing, and this case is checked before the
    // configuration word is looked up.
    if (listing.IsEmpty()) header_->setText(tr("No program: the device has no PIC program memory"));
    else if (const std::optional<std::uint16_t> word = code::ConfigWordOf(*doc_)) {
        const QString words = QString::fromStdString(code::DescribeConfigWord(*doc_));
        // The word shows as 0x and four uppercase hex digits, for example 0x3FF1. An empty
        // description means the device has no editor, and the hex value is still shown.
        header_->setText(tr("Configuration word %1: %2")
                             .arg(QStringLiteral("0x") + QString::number(*word, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                             .arg(words.isEmpty() ? tr("no editor for this device") : words));
    } else {
        header_->setText(tr("No configuration word in the image"));
    }
    view_->SetListing(std::move(listing));
}

}  // namespace korvane
