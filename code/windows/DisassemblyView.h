#pragma once

#include "code/DisassemblyViewModel.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QString>

#include <cstdint>

namespace korvane {

// The Code memory as instructions, one line per word, painted for the visible lines only.
// The model decides every rule; this widget turns Qt events into model calls.
class CDisassemblyView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CDisassemblyView(QWidget* parent = nullptr);

    void SetListing(code::CodeListing listing);
    void FollowCaret(std::uint32_t word);
    const code::DisassemblyViewModel& Model() const { return model_; }
    int CharWidth() const { return charWidth_; }

    // Paints the lines that meet the rectangle of the viewport; the benchmarks paint into images.
    void Paint(QPainter& painter, const QRect& rect) const;
    // What a screen reader reads: the current line ("0005: L_0005, 1683, bsf     0x03, 0x5").
    QString AccessibleValue() const;
    // Wide enough for a whole line: address, word, label and instruction.
    QSize sizeHint() const override;

signals:
    void wordActivated(std::uint32_t word);  // the hex caret goes to this Code word

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void AfterMove(std::optional<std::uint32_t> activated = std::nullopt);
    void SyncScrollBars();

    code::DisassemblyViewModel model_;
    QFont font_;
    int lineHeight_ = 1;
    int charWidth_ = 1;
    int ascent_ = 0;
    bool syncingScrollBars_ = false;
};

}  // namespace korvane
