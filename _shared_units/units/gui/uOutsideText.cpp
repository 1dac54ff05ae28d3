#include "_shared_units/units/gui/uOutsideText.h"

#include "_shared_units/units/uPlainText.h"

#include <QFontMetrics>
#include <QPainter>

QString OutsideTextShown(int Flags, const QString &Text)
{
    return (Flags & Qt::TextWordWrap) ? VisibleMarksInLines(Text) : VisibleMarks(Text);
}

void DrawOutsideText(QPainter &Painter, const QRect &Rect, int Flags, const QString &Text, Qt::TextElideMode Elide)
{
    if (Rect.width() <= 0 || Rect.height() <= 0 || Text.isEmpty())
        return;
    QString shown = OutsideTextShown(Flags, Text);
    if (Elide != Qt::ElideNone && !(Flags & Qt::TextWordWrap))
        shown = Painter.fontMetrics().elidedText(shown, Elide, Rect.width());
    Painter.drawText(Rect, Flags, shown);
}

QRect OutsideTextBounds(const QFontMetrics &Metrics, const QRect &Rect, int Flags, const QString &Text)
{
    return Metrics.boundingRect(Rect, Flags, OutsideTextShown(Flags, Text));
}
