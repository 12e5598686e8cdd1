/*
 * Draws the program's pictures in code with QPainter; only the program icon comes from a
 * compiled-in resource. Small shape helpers (pages, chips, badges, glyphs, boards) are combined
 * into the toolbar images, which ToolbarDrawing finds by command id. MakeIcon renders a drawing at
 * 1x and 2x into one QIcon. The public functions build icons for commands, run and select modes,
 * message levels and the exit button. They also build a run-mode picture and socket pictures that
 * mark the rows of a 24-pin socket a chip covers, or cross the socket out for the adapter.
 */
#include "operations/windows/Artwork.h"

#include "catalogue/SocketPlacement.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

// The program icon lives in the library's resources, which a static library must pull in.
static void InitArtworkResources() { Q_INIT_RESOURCE(artwork); }

namespace korvane {

namespace {

// One small palette for every picture.
namespace colour {
const QColor kInk(0x37, 0x47, 0x4f);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kPaperShade(0xe3, 0xe8, 0xec);
const QColor kBlue(0x1e, 0x88, 0xe5);
const QColor kGreen(0x43, 0xa0, 0x47);
const QColor kRed(0xe5, 0x39, 0x35);
const QColor kAmber(0xff, 0xa0, 0x00);
const QColor kPurple(0x8e, 0x24, 0xaa);
const QColor kGrey(0x90, 0xa4, 0xae);
const QColor kChip(0x45, 0x5a, 0x64);
const QColor kBoard(0x2e, 0x7d, 0x32);
const QColor kBoardDark(0x1b, 0x5e, 0x20);
const QColor kSocket(0xbd, 0xbd, 0xbd);
const QColor kSocketDark(0x75, 0x75, 0x75);
const QColor kSocketChip(0xd3, 0x2f, 0x2f);
}  // namespace colour

// Outlines are 1 unit wide; the symbols on badges are 2 units wide.
constexpr qreal kOutline = 1.0;
constexpr qreal kGlyph = 2.0;

using Drawing = std::function<void(QPainter&)>;

// The painter is scaled before drawing, so a drawing works in size units whatever the pixel
// density; size 21 at scale 2 gives a 42x42 pixmap. The transparent fill leaves everything but the
// drawn shapes clear.
QPixmap Render(int size, int scale, const Drawing& draw) {
    QPixmap pixmap(size * scale, size * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    draw(painter);
    return pixmap;
}

// Holding a 1x and a 2x pixmap lets QIcon pick by the pixel size it is asked for.
QIcon MakeIcon(int size, const Drawing& draw) {
    QIcon icon;
    icon.addPixmap(Render(size, 1, draw));
    icon.addPixmap(Render(size, 2, draw));
    return icon;
}

// Both pens use round caps and joins. Outline defaults to ink for edges; Glyph defaults to paper
// for symbols drawn on coloured badges.
QPen Outline(const QColor& c = colour::kInk) { return QPen(c, kOutline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }
QPen Glyph(const QColor& c = colour::kPaper) { return QPen(c, kGlyph, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// --- shapes shared by the toolbar images (a 21-unit square) ---

void Page(QPainter& p, QRectF r) {
    // The top-right corner is cut by 4 units, and the fold triangle is drawn in shade over the
    // cut.
    const qreal fold = 4;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Outline());
    p.setBrush(colour::kPaper);
    p.drawPath(path);
    p.setBrush(colour::kPaperShade);
    p.drawPolygon(
        QPolygonF{{r.right() - fold, r.top()}, {r.right() - fold, r.top() + fold}, {r.right(), r.top() + fold}});
}

void TextLines(QPainter& p, qreal left, qreal right, qreal top, int count) {
    p.setPen(Outline(colour::kGrey));
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(left, top + 3 * i), QPointF(right, top + 3 * i));
}

// A chip seen from above: body, pins on both long sides, the notch at pin 1.
void Chip(QPainter& p, QRectF body, int pinsPerSide) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kGrey);
    // Pins are spread evenly: the pitch is the body height over the pins per side, and each pin is
    // 1.5 tall, centred in its slot and 2 units outside the body. OperationChip's 14-unit body
    // with 4 pins gives a pitch of 3.5.
    const qreal pitch = body.height() / pinsPerSide;
    for (int i = 0; i < pinsPerSide; ++i) {
        const qreal y = body.top() + pitch * i + pitch / 2 - 0.75;
        p.drawRect(QRectF(body.left() - 2, y, 2, 1.5));
        p.drawRect(QRectF(body.right(), y, 2, 1.5));
    }
    p.setBrush(colour::kChip);
    p.drawRoundedRect(body, 1, 1);
    p.setBrush(colour::kPaperShade);
    // The notch is a shaded disc 1.8 below the top edge, at pin 1's end.
    p.drawEllipse(QPointF(body.center().x(), body.top() + 1.8), 1, 1);
}

// The chip shared by the chip-operation images, leaving the lower right free for a badge or tool.
void OperationChip(QPainter& p) { Chip(p, QRectF(4.5, 1.5, 9, 14), 4); }

// A coloured disc at the lower right that carries a symbol.
QRectF Badge(QPainter& p, const QColor& c, QPointF centre = {15, 15}, qreal radius = 5.5) {
    // Returns the disc's bounding square. The defaults fit the lower right of a 21-unit image:
    // centre 15 and radius 5.5 span 9.5 to 20.5.
    p.setPen(QPen(colour::kPaper, kOutline));
    p.setBrush(c);
    p.drawEllipse(centre, radius, radius);
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

void CheckMark(QPainter& p, QPointF c, qreal s, const QColor& ink = colour::kPaper) {
    p.setPen(Glyph(ink));
    p.setBrush(Qt::NoBrush);
    // The short stroke runs down to a third of s left of centre, and the long stroke rises to s on
    // the right.
    p.drawPolyline(QPolygonF{{c.x() - s, c.y()}, {c.x() - s / 3, c.y() + s * 2 / 3}, {c.x() + s, c.y() - s * 2 / 3}});
}

void Cross(QPainter& p, QPointF c, qreal s, const QColor& ink = colour::kPaper) {
    p.setPen(Glyph(ink));
    p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
    p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
}

void Plus(QPainter& p, QPointF c, qreal s, const QColor& ink = colour::kPaper) {
    p.setPen(Glyph(ink));
    p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s));
}

// A vertical arrow through the centre, pointing down or up.
void Arrow(QPainter& p, QPointF c, qreal s, bool down, const QColor& ink = colour::kPaper) {
    // dir flips both the stem and the head, so one routine points either way; the tip sits at c.y
    // + dir·s.
    const qreal dir = down ? 1 : -1;
    p.setPen(Glyph(ink));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(c.x(), c.y() - dir * s), QPointF(c.x(), c.y() + dir * s));
    p.drawPolyline(QPolygonF{{c.x() - s * 0.75, c.y() + dir * s * 0.25},
                             {c.x(), c.y() + dir * s},
                             {c.x() + s * 0.75, c.y() + dir * s * 0.25}});
}

void Info(QPainter& p, QPointF c, qreal s, const QColor& ink = colour::kPaper) {
    p.setPen(Glyph(ink));
    // The stem runs from just above centre to s below it, with a dot of radius 1.2 (0.6 of the
    // glyph width) 0.75·s above centre.
    p.drawLine(QPointF(c.x(), c.y() - s * 0.1), QPointF(c.x(), c.y() + s));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(c.x(), c.y() - s * 0.75), kGlyph * 0.6, kGlyph * 0.6);
}

void PlayTriangle(QPainter& p, QPointF c, qreal s, const QColor& fill) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The triangle points right: its tip is s right of c and its base 0.6·s left of it.
    p.drawPolygon(QPolygonF{{c.x() - s * 0.6, c.y() - s}, {c.x() + s, c.y()}, {c.x() - s * 0.6, c.y() + s}});
}

void Board(QPainter& p, QRectF r) {
    // A green card with an amber trace near its bottom edge and a dark chip at its top left.
    p.setPen(Outline(colour::kBoardDark));
    p.setBrush(colour::kBoard);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(QPen(colour::kAmber, kOutline));
    p.drawLine(QPointF(r.left() + 2, r.bottom() - 2.5), QPointF(r.right() - 2, r.bottom() - 2.5));
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kChip);
    p.drawRect(QRectF(r.left() + 3, r.top() + 2.5, 6, 5));
}

// --- the toolbar images ---

void DrawNew(QPainter& p) {
    Page(p, QRectF(3.5, 1.5, 12, 17));
    Badge(p, colour::kGreen, {15.5, 15.5}, 5);
    Plus(p, {15.5, 15.5}, 2.5);
}

void DrawOpen(QPainter& p) {
    // The back of the folder is an open path, and the front flap polygon is drawn over its lower
    // part.
    p.setPen(Outline(QColor(0xc7, 0x7c, 0x00)));
    p.setBrush(QColor(0xff, 0xca, 0x28));
    QPainterPath back;
    back.moveTo(1.5, 17.5);
    back.lineTo(1.5, 3.5);
    back.lineTo(7.5, 3.5);
    back.lineTo(9.5, 5.5);
    back.lineTo(17.5, 5.5);
    back.lineTo(17.5, 8.5);
    p.drawPath(back);
    p.setBrush(colour::kAmber);
    p.drawPolygon(QPolygonF{{1.5, 17.5}, {4.5, 8.5}, {19.5, 8.5}, {16.5, 17.5}});
}

void DrawSave(QPainter& p) {
    p.setPen(Outline(QColor(0x15, 0x65, 0xc0)));
    p.setBrush(colour::kBlue);
    QPainterPath body;
    body.moveTo(2.5, 2.5);
    body.lineTo(15.5, 2.5);
    body.lineTo(18.5, 5.5);
    body.lineTo(18.5, 18.5);
    body.lineTo(2.5, 18.5);
    body.closeSubpath();
    // A body with one clipped corner, then a label with text lines and a shutter with a slot, both
    // drawn without outlines.
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kPaper);
    p.drawRect(QRectF(5, 11, 11, 7));
    p.setBrush(colour::kPaperShade);
    p.drawRect(QRectF(6, 3, 8, 5));
    p.setBrush(colour::kChip);
    p.drawRect(QRectF(11, 3.5, 2, 4));
    TextLines(p, 6.5, 14.5, 13.5, 2);
}

void DrawRunMacro(QPainter& p) {
    Page(p, QRectF(3.5, 1.5, 12, 17));
    TextLines(p, 6, 12, 6.5, 3);
    Badge(p, colour::kGreen, {15.5, 15.5}, 5);
    PlayTriangle(p, {16, 15.5}, 2.6, colour::kPaper);
}

void DrawAbout(QPainter& p) {
    Badge(p, colour::kBlue, {10.5, 10.5}, 8.5);
    Info(p, {10.5, 10.5}, 4.5);
}

// Memory cells, every one filled.
void DrawFill(QPainter& p) {
    p.setPen(Outline());
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // row + col < 3 fills the upper-left triangle of the 3x3 grid, which is 6 of the 9
            // cells.
            p.setBrush(row + col < 3 ? colour::kBlue : colour::kPaper);
            p.drawRect(QRectF(2.5 + 5 * col, 5.5 + 5 * row, 5, 5));
        }
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kBlue);
    QPainterPath drop;
    // Two curves leave the tip and meet a half-circle arc; an arcTo sweep of −180 from 0° runs
    // clockwise along the bottom.
    drop.moveTo(17.5, 1.5);
    drop.cubicTo(17.5, 1.5, 20.5, 5.5, 20.5, 6.8);
    drop.arcTo(QRectF(14.5, 3.8, 6, 6), 0, -180);
    drop.cubicTo(14.5, 5.5, 17.5, 1.5, 17.5, 1.5);
    p.drawPath(drop);
}

void DrawCopy(QPainter& p) {
    Page(p, QRectF(2.5, 1.5, 10, 13));
    // The second page is drawn after the first, so it overlaps it.
    Page(p, QRectF(7.5, 6.5, 11, 13));
    TextLines(p, 9.5, 15.5, 11.5, 3);
}

// An arrow that lands on one line of a listing.
void DrawGoTo(QPainter& p) {
    Page(p, QRectF(5.5, 1.5, 13, 18));
    TextLines(p, 8, 15.5, 5.5, 1);
    TextLines(p, 8, 15.5, 14.5, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kBlue);
    // The highlighted bar between the two groups of text lines is where the arrow lands.
    p.drawRect(QRectF(8, 9.5, 8.5, 2.5));
    p.setPen(Glyph(colour::kBlue));
    p.drawLine(QPointF(1, 10.75), QPointF(5, 10.75));
    p.drawPolyline(QPolygonF{{3.2, 8.5}, {5.5, 10.75}, {3.2, 13}});
}

// A row of DIP switches: the configuration word.
void DrawConfig(QPainter& p) {
    p.setPen(Outline(QColor(0xb7, 0x1c, 0x1c)));
    p.setBrush(colour::kRed);
    p.drawRoundedRect(QRectF(1.5, 5.5, 18, 10), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const qreal x = 3.5 + 4 * i;
        p.setBrush(colour::kPaper);
        p.drawRect(QRectF(x, 7.5, 2.5, 6));
        p.setBrush(colour::kChip);
        // i % 3 == 0 is true for switches 0 and 3, so those show their knob up and the middle two
        // show it down.
        p.drawRect(QRectF(x, i % 3 == 0 ? 7.5 : 10.5, 2.5, 3));
    }
}

void DrawChecksum(QPainter& p) {
    p.setPen(Glyph(colour::kBlue));
    p.setBrush(Qt::NoBrush);
    // One polyline traces a sigma shape, with short ticks at both ends.
    p.drawPolyline(QPolygonF{{15.5, 5}, {15.5, 3}, {4.5, 3}, {10.5, 10.5}, {4.5, 18}, {15.5, 18}, {15.5, 16}});
}

void DrawBoardInfo(QPainter& p) {
    Board(p, QRectF(1.5, 3.5, 15, 11));
    Badge(p, colour::kBlue, {15, 15}, 5.5);
    Info(p, {15, 15}, 3);
}

void DrawClearMessages(QPainter& p) {
    p.setPen(Outline());
    p.setBrush(colour::kPaper);
    p.drawRect(QRectF(1.5, 2.5, 15, 14));
    TextLines(p, 4, 14, 5.5, 3);
    Badge(p, colour::kRed, {15.5, 15.5}, 5);
    Cross(p, {15.5, 15.5}, 2);
}

// A serial connector with a check.
void DrawCheckConnection(QPainter& p) {
    p.setPen(Outline());
    p.setBrush(colour::kSocket);
    // A trapezoid shell with 5 holes above and 4 below, the lower row offset by half the 2.5
    // spacing.
    p.drawPolygon(QPolygonF{{1.5, 4.5}, {17.5, 4.5}, {15.5, 12.5}, {3.5, 12.5}});
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kInk);
    for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(4.5 + 2.5 * i, 7), 0.8, 0.8);
    for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(5.75 + 2.5 * i, 10), 0.8, 0.8);
    Badge(p, colour::kGreen, {15.5, 15.5}, 5);
    CheckMark(p, {15.5, 15.5}, 2.5);
}

void DrawErase(QPainter& p) {
    OperationChip(p);
    p.save();
    // The eraser is drawn in its own frame, moved to the lower right and turned 40 degrees. save
    // and restore keep that transform from affecting anything drawn later.
    p.translate(15, 15);
    p.rotate(-40);
    p.setPen(Outline(QColor(0xad, 0x14, 0x57)));
    p.setBrush(QColor(0xf4, 0x8f, 0xb1));
    p.drawRoundedRect(QRectF(-6, -3, 12, 6), 1, 1);
    p.setBrush(colour::kPaper);
    p.drawRoundedRect(QRectF(-6, -3, 4.5, 6), 1, 1);
    p.restore();
}

void DrawBlankCheck(QPainter& p) {
    OperationChip(p);
    p.setPen(QPen(colour::kInk, kGlyph, Qt::SolidLine, Qt::RoundCap));
    // The handle is drawn first so the lens, filled on top, covers its inner end.
    p.drawLine(QPointF(17, 17), QPointF(20, 20));
    p.setPen(Outline());
    p.setBrush(QColor(0xe3, 0xf2, 0xfd));
    p.drawEllipse(QPointF(14, 14), 4.5, 4.5);
}

void DrawRead(QPainter& p) {
    OperationChip(p);
    Badge(p, colour::kBlue);
    Arrow(p, {15, 15}, 3, true);
}

void DrawWrite(QPainter& p) {
    OperationChip(p);
    Badge(p, colour::kAmber);
    Arrow(p, {15, 15}, 3, false);
}

void DrawVerify(QPainter& p) {
    OperationChip(p);
    Badge(p, colour::kGreen);
    CheckMark(p, {15, 15}, 2.8);
}

// A linear search of a small static table; an id with no image returns null. The pointer it
// returns stays valid because the table is static.
const Drawing* ToolbarDrawing(int commandId) {
    struct Entry {
        int id;
        Drawing draw;
    };
    static const Entry kImages[] = {
        {57600, DrawNew},
        {57601, DrawOpen},
        {57603, DrawSave},
        {32837, DrawRunMacro},
        {57664, DrawAbout},
        {32801, DrawFill},
        {57634, DrawCopy},
        {32802, DrawGoTo},
        {32791, DrawConfig},
        {32826, DrawChecksum},
        {32794, DrawBoardInfo},
        {32795, DrawClearMessages},
        {32789, DrawCheckConnection},
        {32790, DrawErase},
        {32787, DrawBlankCheck},
        {32785, DrawRead},
        {32783, DrawWrite},
        {32797, DrawVerify},
    };
    for (const Entry& entry : kImages)
        if (entry.id == commandId) return &entry.draw;
    return nullptr;
}

// Toolbar images are 21 units square and message-level icons 13.
constexpr int kToolbarSize = 21;
constexpr int kLevelSize = 13;

// --- the socket pictures ---

constexpr int kSocketRows = 12;
// Socket geometry in picture pixels: 12 rows of pins 14 apart, the first at y 42, with columns at
// x 48 and x 98. Row 11 therefore sits at 42 + 14·11 = 196.
constexpr qreal kPinPitch = 14;
constexpr qreal kFirstPinY = 42;
constexpr qreal kLeftPinX = 48;
constexpr qreal kRightPinX = 98;

qreal PinY(int row) { return kFirstPinY + kPinPitch * row; }

// The red chip over socket rows first..last (0 is the row of pins 1 and 24).
void SocketChip(QPainter& p, int first, int last) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kSocketDark);
    for (int row = first; row <= last; ++row) {
        // Each covered row gets a dark contact on each side, running 10 units inward from its pin.
        p.drawRect(QRectF(kLeftPinX - 2, PinY(row) - 2, 10, 4));
        p.drawRect(QRectF(kRightPinX - 8, PinY(row) - 2, 10, 4));
    }
    // The body fills the gap between the columns, 7 in from each, and runs from 7 above the first
    // row to 7 below the last. For rows 0 to 3 that is x 55, width 36, top 35 and height 42 + 14 =
    // 56.
    const QRectF body(kLeftPinX + 7, PinY(first) - 7, kRightPinX - kLeftPinX - 14, PinY(last) - PinY(first) + 14);
    p.setPen(QPen(QColor(0x8e, 0x1b, 0x1b), 1));
    p.setBrush(colour::kSocketChip);
    p.drawRect(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8e, 0x1b, 0x1b));
    // drawPie angles are in sixteenths of a degree: starting at 180° with a span of 180° gives the
    // lower half-disc, a notch hanging from the body's top edge.
    p.drawPie(QRectF(body.center().x() - 5, body.top() - 5, 10, 10), 180 * 16, 180 * 16);
    p.setBrush(colour::kPaper);
    // The white dot marks pin 1 at the body's top left.
    p.drawEllipse(QPointF(body.left() + 5, body.top() + 6), 2, 2);
}

void Socket(QPainter& p) {
    // The board fills the whole picture, then a 2-wide dark border is drawn 1 unit in from the
    // edge.
    p.fillRect(QRectF(0, 0, kSocketPictureWidth, kSocketPictureHeight), colour::kBoard);
    p.setPen(QPen(colour::kBoardDark, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, kSocketPictureWidth - 2, kSocketPictureHeight - 2));

    // The socket body and its lever, raised at the top left.
    p.setPen(QPen(colour::kSocketDark, 1));
    p.setBrush(colour::kSocket);
    p.drawRect(QRectF(36.5, 22.5, 74, 190));
    p.setBrush(colour::kSocketDark);
    p.drawRect(QRectF(36.5, 22.5, 74, 8));
    p.setBrush(colour::kSocket);
    p.drawRect(QRectF(29.5, 8.5, 6, 36));
    p.setBrush(colour::kSocketDark);
    p.drawRoundedRect(QRectF(27.5, 4.5, 10, 8), 2, 2);

    p.setPen(Qt::NoPen);
    p.setBrush(colour::kInk);
    // All 24 holes are drawn; SocketChip later paints contacts over the rows a chip covers.
    for (int row = 0; row < kSocketRows; ++row) {
        p.drawEllipse(QPointF(kLeftPinX, PinY(row)), 2.5, 2.5);
        p.drawEllipse(QPointF(kRightPinX, PinY(row)), 2.5, 2.5);
    }

    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour::kPaper);
    // Each label is a 24x14 box centred on its row. The corner numbers show the pin order: 1 to 12
    // down the left and 13 to 24 up the right.
    const auto label = [&p](qreal x, int row, const char* text, Qt::Alignment align) {
        p.drawText(QRectF(x, PinY(row) - 7, 24, 14), static_cast<int>(align | Qt::AlignVCenter),
                   QString::fromLatin1(text));
    };
    label(2, 0, "1", Qt::AlignRight);
    label(2, kSocketRows - 1, "12", Qt::AlignRight);
    label(kSocketPictureWidth - 32, 0, "24", Qt::AlignLeft);
    label(kSocketPictureWidth - 32, kSocketRows - 1, "13", Qt::AlignLeft);
}

// The chip rows of each picture: pins 1..n on the left and their partners on the right.
struct SocketLayout {
    std::uint32_t id;
    int firstRow;
    int lastRow;
};
// Each row holds two pins, so rows first to last give 2·(last − first + 1) pins; rows 0 to 6 give
// 14.
constexpr SocketLayout kSocketLayouts[] = {
    {168, 0, 3},   // 8 pins: 1-4 and 21-24
    {166, 0, 6},   // 14 pins: 1-7 and 18-24
    {169, 0, 8},   // 18 pins: 1-9 and 16-24
    {170, 8, 11},  // 8 pins: 9-12 and 13-16
};

}  // namespace

QIcon CommandIcon(int commandId) {
    const Drawing* draw = ToolbarDrawing(commandId);
    // An id with no image gives a null icon.
    if (!draw) return {};
    return MakeIcon(kToolbarSize, *draw);
}

QIcon RunModeIcon(bool on) {
    // The flag is captured by value and read only while MakeIcon renders. On draws a green badge
    // with a play triangle; off draws a grey badge with a stop square.
    return MakeIcon(kToolbarSize, [on](QPainter& p) {
        Board(p, QRectF(1.5, 3.5, 15, 11));
        if (on) {
            Badge(p, colour::kGreen);
            PlayTriangle(p, {15.6, 15}, 3, colour::kPaper);
        } else {
            Badge(p, colour::kGrey);
            p.setPen(Qt::NoPen);
            p.setBrush(colour::kPaper);
            p.drawRect(QRectF(12.5, 12.5, 5, 5));
        }
    });
}

QIcon SelectModeIcon(bool upgrade) {
    // Upgrade mode draws an amber badge with an up arrow; the other mode draws a small chip with
    // pins.
    return MakeIcon(kToolbarSize, [upgrade](QPainter& p) {
        Board(p, QRectF(1.5, 3.5, 15, 11));
        if (upgrade) {
            Badge(p, colour::kAmber);
            Arrow(p, {15, 15}, 3, false);
        } else {
            // The main mode programs chips: a small chip on the badge.
            Badge(p, colour::kBlue);
            p.setPen(Glyph());
            for (qreal y : {13.0, 17.0}) {
                p.drawLine(QPointF(11.8, y), QPointF(18.2, y));
            }
            p.setPen(Qt::NoPen);
            p.setBrush(colour::kPaper);
            p.drawRoundedRect(QRectF(13, 11.5, 4, 7), 0.8, 0.8);
        }
    });
}

QIcon LevelIcon(int level) {
    // Only levels 0 to 5 have icons, and any other level gives a null icon; level 5 takes the
    // default branch.
    if (level < 0 || level > 5) return {};
    return MakeIcon(kLevelSize, [level](QPainter& p) {
        const QPointF c(6.5, 6.5);
        switch (level) {
        case 0:
            p.setPen(Qt::NoPen);
            p.setBrush(colour::kGrey);
            p.drawEllipse(c, 2, 2);
            break;
        case 1:
            Badge(p, colour::kBlue, c, 6);
            Info(p, c, 3);
            break;
        case 2:
            Badge(p, colour::kGreen, c, 6);
            CheckMark(p, c, 2.8);
            break;
        case 3:
            // Level 3 is an amber triangle whose exclamation mark is a stroke and a point in the
            // glyph pen.
            p.setPen(QPen(colour::kAmber, kOutline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(colour::kAmber);
            p.drawPolygon(QPolygonF{{6.5, 1}, {12.5, 12}, {0.5, 12}});
            p.setPen(Glyph(colour::kPaper));
            p.drawLine(QPointF(6.5, 5), QPointF(6.5, 8));
            p.drawPoint(QPointF(6.5, 10.4));
            break;
        case 4:
            Badge(p, colour::kRed, c, 6);
            Cross(p, c, 2.3);
            break;
        default:
            // The mode changed: two arrows, one each way.
            Badge(p, colour::kPurple, c, 6);
            p.setPen(QPen(colour::kPaper, kOutline * 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(3.5, 4.8), QPointF(9.5, 4.8));
            p.drawPolyline(QPolygonF{{7.6, 3}, {9.5, 4.8}, {7.6, 6.6}});
            p.drawLine(QPointF(9.5, 8.4), QPointF(3.5, 8.4));
            p.drawPolyline(QPolygonF{{5.4, 6.6}, {3.5, 8.4}, {5.4, 10.2}});
            break;
        }
    });
}

QIcon ProgramIcon() {
    // Registration runs on every call, before the resource path is read.
    InitArtworkResources();
    return QIcon(QStringLiteral(":/korvane/icons/korvane.svg"));
}

QPixmap SocketPicture(std::uint32_t bitmapId) {
    const SocketLayout* layout = nullptr;
    for (const SocketLayout& candidate : kSocketLayouts)
        if (candidate.id == bitmapId) layout = &candidate;
    // An id with no layout gives a null pixmap, except the adapter id, which draws the crossed-out
    // socket.
    if (!layout && bitmapId != kAdapterPicture) return {};

    // The pixmap is not filled first, because Socket paints its whole area.
    QPixmap pixmap(kSocketPictureWidth, kSocketPictureHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    Socket(p);
    if (layout) {
        SocketChip(p, layout->firstRow, layout->lastRow);
    } else {
        // No chip fits: the socket is crossed out.
        p.setPen(QPen(colour::kSocketChip, 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(30, 30), QPointF(116, 205));
        p.drawLine(QPointF(116, 30), QPointF(30, 205));
    }
    return pixmap;
}

QPixmap RunModePicture() {
    constexpr int kWidth = 160;
    constexpr int kHeight = 96;
    QPixmap pixmap(kWidth, kHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour::kBoardDark, 2));
    p.setBrush(colour::kBoard);
    p.drawRoundedRect(QRectF(4, 8, 110, 80), 6, 6);
    p.setPen(QPen(colour::kAmber, 2));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(14, 70 + 6 * i), QPointF(104, 70 + 6 * i));
    // At triple scale the chip's 10x14 body covers x 27 to 57 and y 15 to 57 in pixels.
    // resetTransform returns to pixel units for the badge.
    p.scale(3, 3);
    Chip(p, QRectF(9, 5, 10, 14), 4);
    p.resetTransform();
    // The badge's right edge reaches 128 + 26 = 154, inside the 160-wide picture.
    Badge(p, colour::kGreen, {128, 48}, 26);
    PlayTriangle(p, {131, 48}, 13, colour::kPaper);
    return pixmap;
}

QIcon ExitIcon(bool pressed) {
    return MakeIcon(32, [pressed](QPainter& p) {
        // Pressed shifts everything one unit down and right and uses darker fills, giving the
        // button's two states.
        if (pressed) p.translate(1, 1);
        p.setPen(QPen(colour::kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(pressed ? colour::kPaperShade : colour::kPaper);
        p.drawRect(QRectF(5, 4, 14, 24));
        p.setBrush(pressed ? QColor(0xb7, 0x1c, 0x1c) : colour::kRed);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(16, 16), 1.5, 1.5);
        p.setPen(
            QPen(pressed ? QColor(0xb7, 0x1c, 0x1c) : colour::kRed, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The arrow starts at the knob and leaves the door to the right along y 16.
        p.drawLine(QPointF(15, 16), QPointF(28, 16));
        p.drawPolyline(QPolygonF{{23, 11}, {28, 16}, {23, 21}});
    });
}

}  // namespace korvane
