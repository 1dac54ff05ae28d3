#pragma once
// Outside text on a painter. Text that comes from a disk, a file, a mail, an archive or a
// server (a found file's name, an archive entry, a card's field, a sheet's cell, a program's
// version texts) is drawn only through DrawOutsideText, never by QPainter::drawText itself:
// the helper draws it with its visible marks (uPlainText.h), so that no painter can forget
// them or mark a text twice. It takes the raw text: a caller never marks it first. The
// program's own texts (language texts, numbers, sizes) are drawn with drawText. A list view's
// item painters draw the model's display text, which the model has already marked
// (TFileListModel), and stay apart from this.
#include <QRect>
#include <QString>

class QFontMetrics;
class QPainter;

// How outside text is marked. A name (a file's, an entry's, a card's field of one line) shows
// a line break, a tab and every space but the plain one as its mark (VisibleMarks); running
// text (a text file's or a mail's lines, a note, a sheet's cell) keeps its line breaks, tabs
// and spaces (VisibleMarksInLines).
enum class TOutsideTextForm { Name, RunningText };

// Draws outside Text in Rect with Flags (alignment and Qt::TextFlag, as QPainter::drawText),
// marked in its Form. With an Elide mode other than Qt::ElideNone, a text not wrapped at words
// that is wider than Rect is cut at its width with an ellipsis, its marks counted.
void DrawOutsideText(QPainter &Painter, const QRect &Rect, int Flags, const QString &Text, TOutsideTextForm Form,
                     Qt::TextElideMode Elide = Qt::ElideNone);

// The rectangle DrawOutsideText would fill, for a caller that places the text by its size.
QRect OutsideTextBounds(const QFontMetrics &Metrics, const QRect &Rect, int Flags, const QString &Text,
                        TOutsideTextForm Form);
