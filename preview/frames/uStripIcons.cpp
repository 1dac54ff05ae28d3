/*
 * Draws the icons of the preview strips as vector shapes instead of loading image files.
 * StripIcon() wraps a TStripIconEngine. The engine picks a colour from the application palette for
 * the icon's mode and passes Draw() a painter scaled to a 16-unit grid. Draw() covers every
 * TStripIcon value and builds its shapes from Triangle, TurnArrow, Speaker and Magnifier. pixmap()
 * renders through the same paint(), so icons painted directly and icons asked for as pixmaps look
 * alike.
 */
#include "preview/frames/uStripIcons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <numbers>

namespace {

// Every icon is drawn on a 16 x 16 grid, scaled to the size asked for.
void Triangle(QPainter &p, QPointF a, QPointF b, QPointF c)
{
    p.drawPolygon(QPolygonF{a, b, c});
}

// An arc of the circle about (8, 8.5) with radius 5 from Start degrees over Span degrees
// (counter-clockwise for a positive span, as Qt counts), ending in an arrowhead.
void TurnArrow(QPainter &p, double Start, double Span)
{
    // The square from 3 to 13 by 3.5 to 13.5 is the circle about (8, 8.5) with radius 5 that the
    // tip formula below also uses.
    const QRectF circle(3, 3.5, 10, 10);
    QPen pen = p.pen();
    pen.setWidthF(1.6);
    // FlatCap keeps the stroke's end from jutting past the base of the arrowhead.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    // arcMoveTo first places the path at the arc's start; without it, arcTo would add a straight
    // line from the path's origin.
    arc.arcMoveTo(circle, Start);
    arc.arcTo(circle, Start, Span);
    p.drawPath(arc);
    // The head points along the arc's direction at its end.
    const double end = (Start + Span) * std::numbers::pi / 180.0;
    // Qt measures angles with y pointing up, so the sine is subtracted from the screen y. For
    // RotateLeft the end is at 190 degrees, and the tip lands near (3.1, 9.4) on the circle's
    // left.
    const QPointF tip(8 + 5 * std::cos(end), 8.5 - 5 * std::sin(end));
    const double dir = Span > 0 ? 1 : -1;
    const QPointF along(-std::sin(end) * dir, -std::cos(end) * dir);  // tangent, on screen
    // across is the radius direction at the tip. The two base corners sit 2.8 units inside and
    // outside the circle, and the apex sits 3.2 units ahead along the turn.
    const QPointF across(std::cos(end), -std::sin(end));
    // The head is filled in the pen's colour with no outline, so its edges stay as sharp as the
    // polygon.
    p.setPen(Qt::NoPen);
    p.setBrush(pen.color());
    Triangle(p, tip + along * 3.2, tip + across * 2.8, tip - across * 2.8);
}

void Speaker(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{{1.5, 6}, {4.5, 6}, {8.5, 2.5}, {8.5, 13.5}, {4.5, 10}, {1.5, 10}});
}

void Magnifier(QPainter &p, const QColor &c, bool Plus)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 1.4));
    p.drawEllipse(QPointF(6.5, 6.5), 4.6, 4.6);
    p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    p.setPen(QPen(c, 1.4));
    p.drawLine(QPointF(4.2, 6.5), QPointF(8.8, 6.5));
    if (Plus)
        p.drawLine(QPointF(6.5, 4.2), QPointF(6.5, 8.8));
}

void Draw(QPainter &p, TStripIcon Which, const QColor &c)
{
    // Filled shapes are the default; cases that stroke outlines set their own pen and clear the
    // brush.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    switch (Which) {
    case TStripIcon::ChangeFirstCluster:
        // A chain of clusters whose first one is chosen.
        p.drawRect(QRectF(1, 5.5, 5, 5));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 1));
        p.drawRect(QRectF(6.5, 6, 4, 4));
        p.drawRect(QRectF(11.5, 6, 4, 4));
        p.drawLine(QPointF(3.5, 3), QPointF(3.5, 1));
        p.drawLine(QPointF(3.5, 13), QPointF(3.5, 15));
        break;
    case TStripIcon::RotateLeft:
        p.setPen(QPen(c));
        // Starting at -60 and turning 250 degrees counter-clockwise ends at 190 degrees, with the
        // head on the left pointing down.
        TurnArrow(p, -60, 250);
        break;
    case TStripIcon::RotateRight:
        p.setPen(QPen(c));
        // The mirror image: from 240 degrees, turning 250 clockwise ends at -10, with the head on
        // the right pointing down.
        TurnArrow(p, 240, -250);
        break;
    case TStripIcon::Rotate180:
        // Half a turn under the middle, the head pointing back up.
        p.setPen(QPen(c));
        TurnArrow(p, 180, 180);
        break;
    case TStripIcon::Rewind:
        Triangle(p, {8, 3}, {1.5, 8}, {8, 13});
        Triangle(p, {14.5, 3}, {8, 8}, {14.5, 13});
        break;
    case TStripIcon::Forward:
        Triangle(p, {1.5, 3}, {8, 8}, {1.5, 13});
        Triangle(p, {8, 3}, {14.5, 8}, {8, 13});
        break;
    case TStripIcon::Play:
        Triangle(p, {4, 2}, {13.5, 8}, {4, 14});
        break;
    case TStripIcon::Pause:
        p.drawRect(QRectF(3.5, 2.5, 3.5, 11));
        p.drawRect(QRectF(9, 2.5, 3.5, 11));
        break;
    case TStripIcon::Stop:
        p.drawRect(QRectF(3, 3, 10, 10));
        break;
    case TStripIcon::Volume:
        Speaker(p, c);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 1.3));
        // drawArc counts in sixteenths of a degree. Both arcs run from -60 to +60 degrees, so
        // their open side faces the speaker.
        p.drawArc(QRectF(6.5, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(6, 2.5, 9, 11), -60 * 16, 120 * 16);
        break;
    case TStripIcon::VolumeMuted:
        Speaker(p, c);
        p.setPen(QPen(c, 1.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(15, 10.5));
        p.drawLine(QPointF(15, 5.5), QPointF(10.5, 10.5));
        break;
    case TStripIcon::FirstPage:
        p.drawRect(QRectF(2.5, 3, 2, 10));
        Triangle(p, {13, 3}, {5.5, 8}, {13, 13});
        break;
    case TStripIcon::PreviousPage:
        Triangle(p, {11.5, 3}, {4, 8}, {11.5, 13});
        break;
    case TStripIcon::NextPage:
        Triangle(p, {4.5, 3}, {12, 8}, {4.5, 13});
        break;
    case TStripIcon::LastPage:
        p.drawRect(QRectF(11.5, 3, 2, 10));
        Triangle(p, {3, 3}, {10.5, 8}, {3, 13});
        break;
    case TStripIcon::ZoomOut:
        Magnifier(p, c, false);
        break;
    case TStripIcon::ZoomIn:
        Magnifier(p, c, true);
        break;
    case TStripIcon::FitWidth:
        // A page with an arrow from edge to edge.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 1));
        p.drawRect(QRectF(0.5, 2.5, 15, 11));
        p.setPen(QPen(c, 1.4));
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        Triangle(p, {2, 8}, {5, 5.5}, {5, 10.5});
        Triangle(p, {14, 8}, {11, 5.5}, {11, 10.5});
        break;
    case TStripIcon::FitPage:
        // A whole page inside the view's corners.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 1.2));
        // Each row is a corner plus the signs that point its two 3.5-unit strokes inward, so the
        // four L shapes frame the page.
        for (const auto &[x, y, dx, dy] : {std::array{1.0, 1.0, 1.0, 1.0}, std::array{15.0, 1.0, -1.0, 1.0},
                                           std::array{1.0, 15.0, 1.0, -1.0}, std::array{15.0, 15.0, -1.0, -1.0}}) {
            p.drawLine(QPointF(x, y), QPointF(x + 3.5 * dx, y));
            p.drawLine(QPointF(x, y), QPointF(x, y + 3.5 * dy));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(5, 4, 6, 8));
        break;
    case TStripIcon::LargeIcons:
        for (const QPointF &at : {QPointF(1.5, 1.5), QPointF(9, 1.5), QPointF(1.5, 9), QPointF(9, 9)})
            p.drawRect(QRectF(at, QSizeF(5.5, 5.5)));
        break;
    case TStripIcon::Icons:
        // A 3 by 3 grid on a 5-unit pitch; the last square ends at 15.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                p.drawRect(QRectF(1.5 + 5 * x, 1.5 + 5 * y, 3.5, 3.5));
        break;
    case TStripIcon::List:
        for (int col = 0; col < 2; ++col)
            for (int y = 0; y < 3; ++y) {
                // A 2.5-unit bullet with a 1-unit bar centred on it, in two columns 8 units apart.
                p.drawRect(QRectF(1 + 8 * col, 2 + 5 * y, 2.5, 2.5));
                p.drawRect(QRectF(4.5 + 8 * col, 2.75 + 5 * y, 3, 1));
            }
        break;
    case TStripIcon::Details:
        // A header bar, then three rows 3.5 units apart, each a small cell and two line stubs.
        p.drawRect(QRectF(1, 1.5, 14, 2));
        for (int y = 0; y < 3; ++y) {
            p.drawRect(QRectF(1, 6 + 3.5 * y, 2.5, 2));
            p.drawRect(QRectF(4.5, 6.5 + 3.5 * y, 6, 1));
            p.drawRect(QRectF(12, 6.5 + 3.5 * y, 3, 1));
        }
        break;
    }
}

// Draws the glyph on demand at whatever size and mode is asked. It keeps no pixmaps of its own,
// and it reads the palette at each paint.
class TStripIconEngine final : public QIconEngine {
public:
    explicit TStripIconEngine(TStripIcon Which) : FWhich(Which) {}

    void paint(QPainter *Painter, const QRect &Rect, QIcon::Mode Mode, QIcon::State) override
    {
        const QPalette palette = QGuiApplication::palette();
        // Disabled icons take the disabled text colour, and selected ones take the highlighted
        // text colour so they stay readable on the selection.
        QColor c = palette.color(Mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                 Mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::WindowText);
        // Disabled icons are also made 45% opaque, on top of the disabled colour.
        if (Mode == QIcon::Disabled)
            c.setAlphaF(0.45);
        // save and restore keep the caller's painter state, since the drawing changes the pen, the
        // brush and the transform.
        Painter->save();
        Painter->setRenderHint(QPainter::Antialiasing);
        // The 16-unit grid is scaled into the largest centred square. A 24 x 16 rect gives a side
        // of 16, a shift of 4 to the right and a scale of 1.
        const int side = std::min(Rect.width(), Rect.height());
        Painter->translate(Rect.x() + (Rect.width() - side) / 2.0, Rect.y() + (Rect.height() - side) / 2.0);
        Painter->scale(side / 16.0, side / 16.0);
        Draw(*Painter, FWhich, c);
        Painter->restore();
    }

    QPixmap pixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override
    {
        // The pixmap starts transparent, so only the glyph is opaque.
        QPixmap out(Size);
        out.fill(Qt::transparent);
        QPainter p(&out);
        paint(&p, QRect(QPoint(0, 0), Size), Mode, State);
        return out;
    }

    // QIcon copies its engine through clone, so each copy draws the same glyph.
    QIconEngine *clone() const override { return new TStripIconEngine(FWhich); }

private:
    TStripIcon FWhich;
};

}  // namespace

QIcon StripIcon(TStripIcon Which)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TStripIconEngine(Which));
}
