/*
 * Draws a read-only listing of the Code memory in a scroll area, one fixed-pitch line per word,
 * and asks the DisassemblyViewModel only for the lines that meet the repaint rectangle. Keys and
 * mouse become model calls. After each move, AfterMove puts the scroll bars back on the model's
 * position, repaints, sends the spoken current line to assistive technology, and emits
 * wordActivated when a line was activated. The model owns the scroll position. syncingScrollBars_
 * keeps scroll bar updates made here from flowing back into it through scrollContentsBy.
 */
#include "code/windows/DisassemblyView.h"

#include "code/windows/DisassemblyViewAccessible.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace korvane {
namespace {

// Columns of the longest line: address, word, label, instruction with two operands.
constexpr int kLineColumns = 4 + 2 + 4 + 2 + 18 + 24;

}  // namespace

// A fixed-pitch font keeps every column one character wide, so one character width lays out every
// line.
CDisassemblyView::CDisassemblyView(QWidget* parent)
    : QAbstractScrollArea(parent), font_(QStringLiteral("Courier New"), 10) {
    InstallDisassemblyViewAccessibility();
    setAccessibleName(tr("Disassembly"));
    font_.setStyleHint(QFont::TypeWriter);
    font_.setFixedPitch(true);
    viewport()->setFont(font_);
    const QFontMetrics metrics(font_);
    // Line height and character width are kept at 1 or more because resizeEvent and Paint divide
    // by them.
    lineHeight_ = std::max(metrics.height(), 1);
    charWidth_ = std::max(metrics.horizontalAdvance(QLatin1Char('0')), 1);
    ascent_ = metrics.ascent();
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    // The viewport is not cleared by Qt, because Paint fills its whole rectangle with the Base
    // colour first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void CDisassemblyView::SetListing(code::CodeListing listing) {
    model_.SetListing(std::move(listing));
    SyncScrollBars();
    viewport()->update();
}

void CDisassemblyView::FollowCaret(std::uint32_t word) {
    // A caret move onto the current line does nothing, so it causes no repaint and no repeated
    // accessibility event.
    if (word == model_.Current()) return;
    model_.FollowCaret(word);
    AfterMove();
}

void CDisassemblyView::SyncScrollBars() {
    // setRange and setValue can call scrollContentsBy, and the flag makes those calls do nothing.
    // The model's first line therefore stays as the model set it.
    syncingScrollBars_ = true;
    QScrollBar* vertical = verticalScrollBar();
    // The range is computed in 64 bits so a listing shorter than the window gives 0 rather than
    // wrapping. For example, 1024 lines with 4 fitting gives 0 to 1020, and 3 lines with 4 fitting
    // gives 0.
    vertical->setRange(0, static_cast<int>(std::max<std::int64_t>(std::int64_t{model_.LineCount()} - model_.LinesThatFit(), 0)));
    vertical->setPageStep(model_.LinesThatFit());
    vertical->setValue(static_cast<int>(model_.FirstLine()));
    QScrollBar* horizontal = horizontalScrollBar();
    // The longest line's width in pixels minus the viewport width, or 0 when the whole line fits.
    horizontal->setRange(0, std::max(kLineColumns * charWidth_ - viewport()->width(), 0));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(charWidth_);
    syncingScrollBars_ = false;
}

void CDisassemblyView::scrollContentsBy(int, int) {
    if (syncingScrollBars_) return;
    // Only the vertical value reaches the model. The horizontal offset is read straight from its
    // scroll bar when painting.
    model_.ScrollTo(verticalScrollBar()->value());
    viewport()->update();
}

void CDisassemblyView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Only whole lines count: a 400-pixel viewport with 15-pixel lines fits 26.
    model_.SetLinesThatFit(viewport()->height() / lineHeight_);
    SyncScrollBars();
}

// Moves the scroll bars to the model, repaints, tells assistive technology, and sends the hex
// caret on when a line was activated.
void CDisassemblyView::AfterMove(std::optional<std::uint32_t> activated) {
    SyncScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        // The value sent is AccessibleValue, the spoken form of the current line.
        QAccessibleValueChangeEvent change(this, AccessibleValue());
        QAccessible::updateAccessibility(&change);
    }
    if (activated) emit wordActivated(*activated);
}

void CDisassemblyView::keyPressEvent(QKeyEvent* event) {
    using Key = code::DisassemblyViewModel::Key;
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Up: model_.Move(Key::Up); break;
    case Qt::Key_Down: model_.Move(Key::Down); break;
    case Qt::Key_PageUp: model_.Move(Key::PageUp); break;
    case Qt::Key_PageDown: model_.Move(Key::PageDown); break;
    case Qt::Key_Home: model_.Move(Key::Home); break;
    case Qt::Key_End: model_.Move(Key::End); break;
    case Qt::Key_Return:
    // Enter yields a branch target or the line itself, and AfterMove sends it on to the hex caret.
    case Qt::Key_Enter: AfterMove(model_.Enter()); return;
    case Qt::Key_Left:
        // Left without Alt is passed to the scroll area, and Alt+Left goes back through the branch
        // history.
        if (!alt) return QAbstractScrollArea::keyPressEvent(event);
        AfterMove(model_.Back());
        return;
    default: return QAbstractScrollArea::keyPressEvent(event);
    }
    AfterMove();
}

void CDisassemblyView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    // A single click moves the current line, but the Activate result is dropped, so the hex caret
    // stays. Only a double click sends it on.
    model_.Activate(model_.LineAt(event->position().toPoint().y(), lineHeight_));
    AfterMove();
}

void CDisassemblyView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    AfterMove(model_.Activate(model_.LineAt(event->position().toPoint().y(), lineHeight_)));
}

void CDisassemblyView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Regaining focus repaints the current line in the Highlight colour and reads it out again.
    AfterMove();
}

void CDisassemblyView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    Paint(painter, event->rect());
}

void CDisassemblyView::Paint(QPainter& painter, const QRect& rect) const {
    const QPalette& colours = palette();
    painter.fillRect(rect, colours.color(QPalette::Base));
    if (model_.LineCount() == 0) return;
    painter.setFont(font_);
    const std::uint32_t top = model_.FirstLine();
    // The rectangle's pixel rows become lines under the first visible one. For example, top 97
    // with a rectangle from y = 30 and 15-pixel lines starts at 97 + 2 = 99.
    const std::uint32_t first = top + static_cast<std::uint32_t>(std::max(rect.top(), 0) / lineHeight_);
    const std::uint32_t last =
        std::min(top + static_cast<std::uint32_t>(std::max(rect.bottom(), 0) / lineHeight_), model_.LastPaintedLine());
    // Text starts half a character in and moves left by the horizontal scroll offset.
    const int x = -horizontalScrollBar()->value() + charWidth_ / 2;
    const QColor text = colours.color(QPalette::Text);
    const QColor red(255, 0, 0);
    for (std::uint32_t line = first; line <= last; ++line) {
        const int y = static_cast<int>(line - top) * lineHeight_;
        const bool current = line == model_.Current();
        if (current)
            painter.fillRect(QRect(0, y, rect.right() + 1, lineHeight_),
                             colours.color(hasFocus() ? QPalette::Highlight : QPalette::AlternateBase));
        const code::ListingLine& shown = model_.Listing().Line(line);
        // Mismatch red wins over the highlighted text colour, so a mismatched current line stays
        // red.
        painter.setPen(shown.mismatch ? red : current && hasFocus() ? colours.color(QPalette::HighlightedText) : text);
        painter.drawText(x, y + ascent_, QString::fromStdString(model_.LineText(line)));
    }
}

QSize CDisassemblyView::sizeHint() const {
    // The longest line whole, with the half character the lines start from on either side.
    return {charWidth_ * (kLineColumns + 1) + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
            QAbstractScrollArea::sizeHint().height()};
}

QString CDisassemblyView::AccessibleValue() const {
    // An empty listing has no current line to read, so a fixed phrase stands in its place.
    if (model_.LineCount() == 0) return tr("No program");
    return QString::fromStdString(model_.SpokenText(model_.Current()));
}

}  // namespace korvane
