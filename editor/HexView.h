#pragma once

#include "editor/HexViewModel.h"
#include "image/MemoryView.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

class QAction;
class QMenu;

namespace korvane {

class Prompter;

// One memory of the image as rows of hex cells and characters, edited in place. The model
// decides every rule; this widget turns Qt events into model calls and paints the rows
// that are visible. The buffer and marks belong to the document.
class CHexView : public QAbstractScrollArea, public MemoryView {
    Q_OBJECT
public:
    explicit CHexView(const QString& label, QWidget* parent = nullptr);

    void AttachMemory(std::uint8_t* bytes, CellMark* marks, std::uint32_t size);
    void SetWordMode(bool wordMode);
    void SetReadOnly(bool readOnly);
    QString Label() const { return label_; }
    const HexViewModel& Model() const { return model_; }
    // The width that shows a whole row in the current mode: the row, the vertical bar, the frame.
    int WholeRowWidth() const;

    // The Edit commands, on byte offsets (Fill, Go to) or the view's units (Copy locations).
    void FillRange(std::int64_t first, std::int64_t last, std::uint16_t value, bool byteFlag, Prompter& prompter);
    void FillAll(std::uint16_t value, bool byteFlag, Prompter& prompter);
    void FillSelection(std::uint16_t value, bool byteFlag, Prompter& prompter);
    void CopyLocations(std::int64_t fromStart, std::int64_t fromEnd, std::int64_t toStart, std::int64_t toEnd);
    void GoToAddress(std::int64_t cell);
    void RemoveMarks();
    void Paste(std::string_view text);

    // Paints the rows that meet the rectangle of the viewport; the benchmarks paint into images.
    void Paint(QPainter& painter, const QRect& rect) const;
    // What a screen reader reads: "Code 0x0010: 3FFF defined".
    QString AccessibleValue() const;

    // MemoryView: the document's change flag and the worker's marks.
    bool IsChanged() const override { return model_.IsChanged(); }
    void ClearChanged() override { model_.ClearChanged(); }
    void CellMarkChanged(std::uint32_t byteOffset) override;

signals:
    void edited();  // the user changed the memory; the document is modified
    void marksRemoved();  // "Remove marks": no change to the values, but one the user can undo
    void caretMoved();    // the caret may be on another cell

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void Apply(HexViewModel::Outcome outcome);
    void AfterCaretMove();
    void SyncScrollBars();
    void FlushMarkChanges();
    // Glyphs of one colour: normal, selected, red.
    struct RowGlyphs {
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    static constexpr std::size_t kStyleCount = 3;
    static constexpr std::uint8_t kStyleSelected = 1;
    static constexpr std::uint8_t kStyleMismatch = 2;
    void GatherRow(QPainter& painter, std::array<RowGlyphs, kStyleCount>& runs, std::int64_t row, int y) const;
    QRect CellRect(std::int64_t cell, bool hexArea) const;
    std::int64_t ContentY(int y) const;
    int ContentX(int x) const;
    void SetWordModeFromMenu(bool wordMode);

    HexViewModel model_;
    QString label_;
    QFont font_;
    QRawFont rawFont_;
    std::array<quint32, 128> glyphOf_{};  // glyph of each printable character
    qreal ascent_ = 0;
    QMenu* menu_ = nullptr;
    QAction* wordAction_ = nullptr;
    QAction* byteAction_ = nullptr;
    QAction* removeMarksAction_ = nullptr;
    bool syncingScrollBars_ = false;
    // Marks that arrived since the last repaint: one update covers them all.
    std::int64_t pendingFirst_ = -1;
    std::int64_t pendingLast_ = -1;
};

}  // namespace korvane
