/*
 * Builds a fixed-size dialog with a socket picture, the placement text under it and a centred OK
 * button. Widgets get absolute geometry, not a layout. The picture sits at fixed pixels. The text
 * and the button are placed in font-scaled dialog units, and each takes the larger of that size
 * and what its content needs. The dialog's size comes from the text's right edge and the button's
 * bottom edge, so these steps must run in this order.
 */
#include "operations/windows/Diagram.h"

#include "catalogue/SocketPlacement.h"
#include "operations/windows/Artwork.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace korvane {

namespace {

// Dialog units of the window's layout, scaled by the font as dialog templates are.
struct DialogUnits {
    // A horizontal unit is a quarter of the average character width and a vertical unit an eighth
    // of the line height, so with x = 8, X(4) = 8 pixels.
    explicit DialogUnits(const QFontMetrics& metrics) : x(metrics.averageCharWidth()), y(metrics.height()) {}
    // Multiplying before the integer division keeps precision; it still rounds down, so with x =
    // 7, X(7) = 49 / 4 = 12.
    int X(int units) const { return units * x / 4; }
    int Y(int units) const { return units * y / 8; }
    int x, y;
};

// These are pixels, not dialog units, so the picture's place does not change with the font.
constexpr int kPictureLeft = 50;
constexpr int kPictureTop = 10;
constexpr int kGap = 6;

}  // namespace

CDiagram::CDiagram(const SocketPlacement& placement, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromStdString(placement.title));
    const DialogUnits du(fontMetrics());

    auto* picture = new QLabel(this);
    picture->setPixmap(SocketPicture(placement.pictureId));
    picture->setGeometry(kPictureLeft, kPictureTop, kSocketPictureWidth, kSocketPictureHeight);
    picture->setAccessibleName(tr("Socket"));

    // The text and the button keep their places below the picture whatever the font.
    const int pictureBottom = kPictureTop + kSocketPictureHeight + kGap;
    // With y = 16, du.Y(154) = 308 beats pictureBottom = 10 + 227 + 6 = 243; with y = 8 it gives
    // 154, so the text starts at 243 instead.
    const int textTop = std::max(du.Y(154), pictureBottom);
    auto* text = new QTextEdit(this);
    text->setReadOnly(true);
    text->setPlainText(QString::fromStdString(placement.text));
    // Selecting everything makes the centring apply to every paragraph; moving to the start then
    // drops the selection.
    text->selectAll();
    text->setAlignment(Qt::AlignHCenter);
    text->moveCursor(QTextCursor::Start);
    // Room for the four lines of the longest text without a scroll bar.
    const int textHeight = 4 * fontMetrics().lineSpacing() + 2 * static_cast<int>(text->document()->documentMargin()) +
                           2 * text->frameWidth();
    // The width reaches at least the picture's right edge, 50 + 146 = 196 pixels.
    text->setGeometry(du.X(7), textTop, std::max(du.X(149), kPictureLeft + kSocketPictureWidth),
                      std::max(du.Y(36), textHeight));
    text->setAccessibleName(tr("Placement"));
    text->setTabChangesFocus(true);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setAccessibleName(ok->text());
    ok->setDefault(true);
    // bottom() is the last pixel row inside the widget, hence the + 1.
    const int okTop = text->geometry().bottom() + 1 + 2 * kGap;
    const int okWidth = std::max(du.X(50), ok->sizeHint().width());
    const int width = std::max(du.X(163), text->geometry().right() + 1 + du.X(7));
    // The button is centred in the dialog's final width.
    ok->setGeometry((width - okWidth) / 2, okTop, okWidth, std::max(du.Y(18), ok->sizeHint().height()));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Fixed size: the dialog cannot be resized, so the absolute placements stay valid.
    setFixedSize(width, ok->geometry().bottom() + 1 + 2 * kGap);
    // From OK, Tab reaches the text; since the text passes Tab on, focus cycles between the two.
    setTabOrder(ok, text);
    ok->setFocus();
}

}  // namespace korvane
