/*
 * Shows and edits a memory buffer that is attached by pointer, as a scrolling hex and character
 * grid. HexViewModel holds the caret, selection, scroll position, layout and editing rules; this
 * view turns Qt input into model calls and paints the model's rows. Edits and caret moves go
 * through Apply, which beeps on refusal, resyncs the scroll bars, repaints, announces the caret
 * and emits edited. Painting gathers glyph indexes per colour and draws each colour as one
 * QRawFont glyph run at fixed column positions. Mark changes reported cell by cell are merged into
 * one queued repaint.
 */
#include "editor/HexView.h"

#include "editor/HexViewAccessible.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QtMath>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace korvane {
namespace {

using Key = HexViewModel::Key;

// Modifier keys alone map to Modifier, not Other, so keyPressEvent passes them to the model
// instead of ignoring them.
Key KeyOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Down: return Key::Down;
    case Qt::Key_PageUp: return Key::PageUp;
    case Qt::Key_PageDown: return Key::PageDown;
    case Qt::Key_Home: return Key::Home;
    case Qt::Key_End: return Key::End;
    case Qt::Key_Delete: return Key::Delete;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return Key::Modifier;
    default:
        return Key::Other;
    }
}

// The character a key types, or -1. Ctrl chords are commands, not typing.
int CharacterOf(const QKeyEvent& event) {
    // Backspace counts as typing even with Ctrl held; every other Ctrl chord returns -1.
    if (event.key() == Qt::Key_Backspace) return '\b';
    if (event.modifiers() & Qt::ControlModifier) return -1;
    if (event.key() == Qt::Key_Tab) return '\t';
    const QString text = event.text();
    // A cell holds one byte, so text of more than one character, or above 0xFF, types nothing.
    if (text.size() != 1 || text.at(0).unicode() > 0xFF) return -1;
    return text.at(0).unicode();
}

}  // namespace

CHexView::CHexView(const QString& label, QWidget* parent)
    : QAbstractScrollArea(parent), label_(label), font_(QStringLiteral("Courier New"), 10) {
    InstallHexViewAccessibility();
    setAccessibleName(label);
    font_.setStyleHint(QFont::TypeWriter);
    font_.setFixedPitch(true);
    viewport()->setFont(font_);
    // Whole pixels per character; the glyphs are placed by column, without text layout.
    const QFontMetricsF metrics(font_);
    // Width and height are rounded up to whole pixels, so every column starts at an integer x. For
    // example, an advance of 8.4 gives 9.
    model_.SetMetrics(qCeil(metrics.horizontalAdvance(QLatin1Char('0'))), qCeil(metrics.height()));
    ascent_ = metrics.ascent();
    rawFont_ = QRawFont::fromFont(font_);
    QString printable;
    for (char ch = 0x20; ch < 0x7F; ++ch) printable += QLatin1Char(ch);
    const QList<quint32> indexes = rawFont_.glyphIndexesForString(printable);
    // glyphOf_ is indexed by character code; only 0x20 to 0x7E are filled here.
    for (qsizetype i = 0; i < indexes.size(); ++i) glyphOf_[static_cast<std::size_t>(0x20 + i)] = indexes[i];

    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The rows usually fit; the bar would only take a row's room for nothing.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // Paint fills its whole rect with the Base colour itself, so Qt does not need to clear the
    // viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // A page of the horizontal bar moves one column, like a line.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        QScrollBar* bar = horizontalScrollBar();
        if (action == QAbstractSlider::SliderPageStepAdd) bar->setSliderPosition(bar->value() + 1);
        if (action == QAbstractSlider::SliderPageStepSub) bar->setSliderPosition(bar->value() - 1);
    });

    menu_ = new QMenu(this);
    auto* modes = new QActionGroup(menu_);
    wordAction_ = menu_->addAction(tr("WORD Mode"));
    byteAction_ = menu_->addAction(tr("BYTE Mode"));
    for (QAction* action : {wordAction_, byteAction_}) {
        action->setCheckable(true);
        modes->addAction(action);
    }
    // The menu starts in byte mode; SetWordMode and contextMenuEvent keep its check in step with
    // the model afterwards.
    byteAction_->setChecked(true);
    removeMarksAction_ = menu_->addAction(tr("Remove marks"));
    connect(wordAction_, &QAction::triggered, this, [this] { SetWordModeFromMenu(true); });
    connect(byteAction_, &QAction::triggered, this, [this] { SetWordModeFromMenu(false); });
    connect(removeMarksAction_, &QAction::triggered, this, &CHexView::RemoveMarks);
}

void CHexView::AttachMemory(std::uint8_t* bytes, CellMark* marks, std::uint32_t size) {
    model_.Attach(bytes, marks, size);
    // The scroll bar ranges depend on the new size, so they are reset before the repaint.
    SyncScrollBars();
    viewport()->update();
}

void CHexView::SetWordMode(bool wordMode) {
    model_.SetWordMode(wordMode);
    (wordMode ? wordAction_ : byteAction_)->setChecked(true);
    SyncScrollBars();
    viewport()->update();
}

void CHexView::SetWordModeFromMenu(bool wordMode) {
    // Only the menu path announces the caret; a SetWordMode call on its own does not emit
    // caretMoved.
    SetWordMode(wordMode);
    AfterCaretMove();
}

void CHexView::SetReadOnly(bool readOnly) {
    model_.SetReadOnly(readOnly);
    // The model gets the flag as well; the menu also stops offering Remove marks.
    removeMarksAction_->setEnabled(!readOnly);
}

void CHexView::FillRange(std::int64_t first, std::int64_t last, std::uint16_t value, bool byteFlag,
                         Prompter& prompter) {
    Apply(model_.FillRange(first, last, value, byteFlag, prompter));
}

void CHexView::FillAll(std::uint16_t value, bool byteFlag, Prompter& prompter) {
    Apply(model_.FillAll(value, byteFlag, prompter));
}

void CHexView::FillSelection(std::uint16_t value, bool byteFlag, Prompter& prompter) {
    Apply(model_.FillSelection(value, byteFlag, prompter));
}

void CHexView::CopyLocations(std::int64_t fromStart, std::int64_t fromEnd, std::int64_t toStart,
                             std::int64_t toEnd) {
    Apply(model_.CopyLocations(fromStart, fromEnd, toStart, toEnd));
}

void CHexView::GoToAddress(std::int64_t cell) {
    model_.GoToAddress(cell);
    // Moving the caret is never an edit, but Apply still scrolls, repaints and announces the
    // caret.
    Apply(HexViewModel::Outcome::Nothing);
}

void CHexView::Paste(std::string_view text) { Apply(model_.Paste(text)); }

void CHexView::RemoveMarks() {
    const HexViewModel::Outcome outcome = model_.RemoveMarks();
    Apply(outcome);
    // marksRemoved follows both Edited and Nothing, but not a refusal.
    if (outcome != HexViewModel::Outcome::Refused) emit marksRemoved();
}

// Scroll bars are synced before the repaint because the model may have scrolled. edited is emitted
// last, after the view is up to date.
void CHexView::Apply(HexViewModel::Outcome outcome) {
    if (outcome == HexViewModel::Outcome::Refused) QApplication::beep();
    SyncScrollBars();
    viewport()->update();
    AfterCaretMove();
    if (outcome == HexViewModel::Outcome::Edited) emit edited();
}

// Tells the followers and assistive technology where the caret is and what it is on.
void CHexView::AfterCaretMove() {
    emit caretMoved();
    // The accessibility event is only built while assistive technology is listening.
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(this, AccessibleValue());
    QAccessible::updateAccessibility(&event);
}

QString CHexView::AccessibleValue() const {
    // An empty memory is announced by its label alone.
    if (model_.Size() <= 0) return label_;
    return label_ + QLatin1Char(' ') + QString::fromStdString(model_.CaretDescription());
}

int CHexView::WholeRowWidth() const {
    // In byte mode RowWidth is 4*16+6 = 70 columns; at 9 pixels a column that is 630 pixels, plus
    // the vertical bar and the frame on both sides.
    return model_.Layout().RowWidth() * model_.CharWidth() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}

void CHexView::SyncScrollBars() {
    // setRange and setValue can make QAbstractScrollArea call scrollContentsBy. The flag keeps
    // those half-updated bar values from being fed back into the model.
    syncingScrollBars_ = true;
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(model_.LastFirstRow()));
    // A page step of at least one keeps paging working in a viewport too small for a whole row.
    vertical->setPageStep(std::max(model_.RowsThatFit(), 1));
    vertical->setSingleStep(1);
    vertical->setValue(static_cast<int>(model_.FirstRow()));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, model_.LastFirstColumn());
    horizontal->setPageStep(std::max(model_.ColumnsThatFit(), 1));
    horizontal->setSingleStep(1);
    horizontal->setValue(model_.FirstColumn());
    syncingScrollBars_ = false;
}

void CHexView::scrollContentsBy(int, int) {
    if (syncingScrollBars_) return;
    // The offsets Qt passes are not used; both bars' values go to the model and the whole viewport
    // is repainted.
    model_.ScrollToRow(verticalScrollBar()->value());
    model_.ScrollToColumn(horizontalScrollBar()->value());
    viewport()->update();
}

void CHexView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The model needs the viewport's pixel size to work out how many rows and columns fit.
    model_.SetViewportSize(viewport()->width(), viewport()->height());
    SyncScrollBars();
}

bool CHexView::event(QEvent* event) {
    // Tab switches between the hex and the character area instead of leaving the view;
    // Shift+Tab still moves the focus on.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain or Shift-held Tab is taken here; Ctrl+Tab and Alt+Tab go on to the base
        // class.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CHexView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const Key key = KeyOf(event->key());
    // Only keys that map to Other can type; named keys such as the arrows never produce a
    // character.
    const int character = key == Key::Other ? CharacterOf(*event) : -1;
    if (key == Key::Other && character < 0) {
        event->ignore();  // the tab widget's Ctrl+Tab, the window's shortcuts
        return;
    }
    // KeyDown runs for a typing key too, but when a character follows, the outcome of Character
    // replaces KeyDown's.
    HexViewModel::Outcome outcome = model_.KeyDown(key, shift, ctrl);
    if (character >= 0) outcome = model_.Character(static_cast<std::uint8_t>(character));
    Apply(outcome);
    event->accept();
}

// Turns viewport pixels into content pixels by adding the scrolled-off columns. For example,
// FirstColumn 3 at 9 pixels adds 27.
int CHexView::ContentX(int x) const { return x + model_.FirstColumn() * model_.CharWidth(); }

// Kept as 64-bit, since row times line height can exceed int in a large memory.
std::int64_t CHexView::ContentY(int y) const { return y + model_.FirstRow() * model_.LineHeight(); }

void CHexView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    // Apply follows with Nothing only to repaint and announce the caret.
    model_.MouseDown(ContentX(event->position().toPoint().x()), ContentY(event->position().toPoint().y()));
    Apply(HexViewModel::Outcome::Nothing);
}

void CHexView::mouseMoveEvent(QMouseEvent* event) {
    // Drags count only while the left button is held. There is no Apply here, so moves repaint
    // without announcing the caret.
    if (!(event->buttons() & Qt::LeftButton)) return;
    model_.MouseMove(ContentX(event->position().toPoint().x()), ContentY(event->position().toPoint().y()));
    viewport()->update();
}

void CHexView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    model_.MouseUp(ContentX(event->position().toPoint().x()), ContentY(event->position().toPoint().y()));
    Apply(HexViewModel::Outcome::Nothing);
}

void CHexView::contextMenuEvent(QContextMenuEvent* event) {
    (model_.WordMode() ? wordAction_ : byteAction_)->setChecked(true);
    menu_->exec(event->globalPos());
}

void CHexView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    // The caret is painted only while the view has focus, hence the repaint; the caret is also
    // announced to assistive technology.
    AfterCaretMove();
}

void CHexView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void CHexView::CellMarkChanged(std::uint32_t byteOffset) {
    // Offsets outside the attached memory are ignored.
    if (byteOffset >= model_.Size()) return;
    const bool queued = pendingFirst_ >= 0;
    // The queued span only widens: it keeps the lowest and highest offsets reported since the last
    // flush.
    pendingFirst_ = queued ? std::min<std::int64_t>(pendingFirst_, byteOffset) : byteOffset;
    pendingLast_ = queued ? std::max<std::int64_t>(pendingLast_, byteOffset) : byteOffset;
    // A verify reports every cell: collect them and repaint once, when the burst is over.
    if (!queued) QMetaObject::invokeMethod(this, &CHexView::FlushMarkChanges, Qt::QueuedConnection);
}

void CHexView::FlushMarkChanges() {
    const std::int64_t first = pendingFirst_;
    const std::int64_t last = pendingLast_;
    // The span is cleared first, so reports arriving after this flush start a new queued flush.
    pendingFirst_ = pendingLast_ = -1;
    if (first < 0) return;
    // A single cell repaints just its two digits and its character.
    if (first == last) {
        viewport()->update(CellRect(first, true));
        viewport()->update(CellRect(first, false));
        return;
    }
    const std::int64_t perRow = model_.Layout().BytesPerRow();
    // The span is clipped to the rows on screen. For example, in byte mode cells 40 to 70 are rows
    // 2 to 4.
    const std::int64_t firstRow = std::max(first / perRow, model_.FirstRow());
    const std::int64_t lastRow = std::min(last / perRow, model_.LastPaintedRow());
    if (firstRow > lastRow) return;
    const int lineHeight = model_.LineHeight();
    viewport()->update(QRect(0, static_cast<int>((firstRow - model_.FirstRow()) * lineHeight), viewport()->width(),
                             static_cast<int>((lastRow - firstRow + 1) * lineHeight)));
}

QRect CHexView::CellRect(std::int64_t cell, bool hexArea) const {
    const HexLayout& layout = model_.Layout();
    const int inRow = static_cast<int>(cell % layout.BytesPerRow());
    // For example, byte-mode cell 35 is in row 2, at position 3, with its hex digits at column 5+9
    // = 14.
    const int column = hexArea ? layout.HexColumn(inRow) : layout.CharColumn(inRow);
    const int charWidth = model_.CharWidth();
    const std::int64_t row = cell / layout.BytesPerRow() - model_.FirstRow();
    return QRect((column - model_.FirstColumn()) * charWidth, static_cast<int>(row * model_.LineHeight()),
                 (hexArea ? 2 : 1) * charWidth, model_.LineHeight());
}

void CHexView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    Paint(painter, event->rect());
}

void CHexView::Paint(QPainter& painter, const QRect& rect) const {
    const QPalette& colours = palette();
    painter.fillRect(rect, colours.color(QPalette::Base));
    if (model_.Size() <= 0) return;
    const int lineHeight = model_.LineHeight();
    const int charWidth = model_.CharWidth();
    const std::int64_t top = model_.FirstRow();
    // Turns the dirty rect's pixel rows into model rows counted from the first row shown.
    const std::int64_t firstRow = top + std::max(rect.top(), 0) / lineHeight;
    const std::int64_t lastRow = std::min(top + rect.bottom() / lineHeight, model_.LastPaintedRow());

    // The glyphs of every visible row, gathered by colour and drawn in one run each:
    // no text layout per row, and no object per red cell.
    std::array<RowGlyphs, kStyleCount> runs;
    for (std::int64_t row = firstRow; row <= lastRow; ++row)
        GatherRow(painter, runs, row, static_cast<int>((row - top) * lineHeight));
    // The three pens must stay in the order of the style numbers that GatherRow stores.
    const std::array<QColor, kStyleCount> pens = {colours.color(QPalette::Text),
                                                  colours.color(QPalette::HighlightedText), QColor(255, 0, 0)};
    for (std::size_t style = 0; style < runs.size(); ++style) {
        if (runs[style].indexes.isEmpty()) continue;
        QGlyphRun run;
        run.setRawFont(rawFont_);
        run.setGlyphIndexes(runs[style].indexes);
        run.setPositions(runs[style].positions);
        painter.setPen(pens[style]);
        // The glyph positions are already absolute, so the run is drawn at the origin.
        painter.drawGlyphRun(QPointF(0, 0), run);
    }

    // Blue lines before the hex area and before the characters, half a character early.
    const int left = -model_.FirstColumn() * charWidth;
    const int bottom = static_cast<int>((model_.LastPaintedRow() - top + 1) * lineHeight);
    painter.setPen(Qt::blue);
    for (int column : {HexLayout::kAddressColumns, model_.Layout().CharAreaColumn()}) {
        const int x = left + column * charWidth - charWidth / 2;
        painter.drawLine(x, 0, x, bottom - 1);
    }

    if (hasFocus()) {
        const std::int64_t caretRow = model_.CaretCell() / model_.Layout().BytesPerRow();
        const QRect caret((model_.CaretColumn() - model_.FirstColumn()) * charWidth,
                          static_cast<int>((caretRow - top) * lineHeight), charWidth, lineHeight);
        // Difference blending with white inverts whatever is under the caret, glyphs and highlight
        // included.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(caret, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void CHexView::GatherRow(QPainter& painter, std::array<RowGlyphs, kStyleCount>& runs, std::int64_t row,
                         int y) const {
    const HexLayout& layout = model_.Layout();
    const int charWidth = model_.CharWidth();
    const int left = -model_.FirstColumn() * charWidth;
    const std::string text = model_.RowText(row);

    // Selected and red cells take their colours; the highlight goes under them now.
    std::array<std::uint8_t, 128> styles{};
    const int perRow = layout.BytesPerRow();
    for (int k = 0; k < perRow; ++k) {
        const std::int64_t cell = row * perRow + k;
        // The last row of the memory may be partly filled.
        if (cell >= model_.Size()) break;
        const bool selected = model_.IsSelected(cell);
        const bool mismatch = model_.MarkAt(cell) == CellMark::MarkMismatch;
        if (!selected && !mismatch) continue;
        // A red cell keeps its red text even when it is selected; the highlight is still drawn
        // under it.
        const std::uint8_t style = mismatch ? kStyleMismatch : kStyleSelected;
        const int hex = layout.HexColumn(k);
        const int chr = layout.CharColumn(k);
        styles[static_cast<std::size_t>(hex)] = styles[static_cast<std::size_t>(hex + 1)] = style;
        styles[static_cast<std::size_t>(chr)] = style;
        if (selected) {
            const QColor highlight = palette().color(QPalette::Highlight);
            painter.fillRect(left + hex * charWidth, y, 2 * charWidth, model_.LineHeight(), highlight);
            painter.fillRect(left + chr * charWidth, y, charWidth, model_.LineHeight(), highlight);
        }
    }
    const qreal baseline = y + ascent_;
    for (std::size_t column = 0; column < text.size(); ++column) {
        const auto ch = static_cast<unsigned char>(text[column]);
        // Blanks draw nothing, and neither does any code at or past the end of the glyph table.
        if (ch == ' ' || ch >= glyphOf_.size()) continue;
        RowGlyphs& run = runs[styles[column]];
        run.indexes.append(glyphOf_[ch]);
        run.positions.append(QPointF(left + static_cast<int>(column) * charWidth, baseline));
    }
}

}  // namespace korvane
