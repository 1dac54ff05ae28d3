#pragma once
// Outside text on a painter. Text that comes from a disk, a file, a mail, an archive or a
// server (a found file's name, an archive entry, a card's field, a sheet's cell, a program's
// version texts) is drawn only through DrawOutsideText, never by QPainter::drawText itself:
// the helper draws it with its visible marks (uPlainText.h), one line as a name is marked,
// text wrapped over lines as running text, so that no painter can forget the marks or mark a
// text twice. It takes the raw text: a caller never marks it first. The program's own texts
// (language texts, numbers, sizes) are drawn with drawText. A list view's item painters draw
// the model's display text, which the model has already marked (TFileListModel), and stay
// apart from this.
#include <QRect>
#include <QString>

class QFontMetrics;
class QPainter;

// The text as DrawOutsideText shows it with Flags: VisibleMarksInLines when Flags wrap at
// words (Qt::TextWordWrap), else VisibleMarks (a line break shows as its mark).
QString OutsideTextShown(int Flags, const QString &Text);

// Draws outside Text in Rect with Flags (alignment and Qt::TextFlag, as QPainter::drawText),
// marked as OutsideTextShown says. With an Elide mode other than Qt::ElideNone, a text on one
// line wider than Rect is cut at its width with an ellipsis (the marks counted).
void DrawOutsideText(QPainter &Painter, const QRect &Rect, int Flags, const QString &Text,
                     Qt::TextElideMode Elide = Qt::ElideNone);

// The rectangle DrawOutsideText would fill, for a caller that places the text by its size.
QRect OutsideTextBounds(const QFontMetrics &Metrics, const QRect &Rect, int Flags, const QString &Text);
