/*
 * Draws and measures outside text only after replacing it with its marked form, which
 * TOutsideTextForm chooses.
 */
#include "_shared_units/units/gui/uOutsideText.h"

#include "_shared_units/units/uPlainText.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

QString Shown(const QString &Text, TOutsideTextForm Form)
{
    return Form == TOutsideTextForm::RunningText ? VisibleMarksInLines(Text) : VisibleMarks(Text);
}

}  // namespace

void DrawOutsideText(QPainter &Painter, const QRect &Rect, int Flags, const QString &Text, TOutsideTextForm Form,
                     Qt::TextElideMode Elide)
{
    if (Rect.width() <= 0 || Rect.height() <= 0 || Text.isEmpty())
        return;
    QString shown = Shown(Text, Form);
    // Elided after marking, so the marks count toward the width; a text wrapped at words is left
    // whole, since wrapping already fits it to Rect.
    if (Elide != Qt::ElideNone && !(Flags & Qt::TextWordWrap))
        shown = Painter.fontMetrics().elidedText(shown, Elide, Rect.width());
    Painter.drawText(Rect, Flags, shown);
}

QRect OutsideTextBounds(const QFontMetrics &Metrics, const QRect &Rect, int Flags, const QString &Text,
                        TOutsideTextForm Form)
{
    // Marks the text exactly as DrawOutsideText does, so the size matches what is drawn, but it
    // does not elide.
    return Metrics.boundingRect(Rect, Flags, Shown(Text, Form));
}
