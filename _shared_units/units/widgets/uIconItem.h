#pragma once
// One item of the icon layouts (large icons, icons): the picture with the name below it. A
// name runs over up to two lines, broken between words where it can and anywhere where it
// must, so names that share a long beginning ("IMG_20230614_1015...") still tell apart; only
// what does not fit the second line is cut with an ellipsis.
#include <QSize>
#include <QStringList>

class QFont;
class QPainter;
class QStyleOptionViewItem;

// The lines the name is shown in within Width pixels: at most MaxLines, the last elided when
// the rest does not fit. Put together (without the ellipsis) they give the name's beginning.
QStringList IconItemNameLines(const QString &Name, const QFont &Font, int Width, int MaxLines = 2);

// The size of an item with a picture of IconSide pixels and two lines of the font.
QSize IconItemSize(int IconSide, const QFont &Font);

// Paints one item into Option.rect: the background of its state, the picture centred at the
// top and the name's lines centred below it. The name is the model's display text, marked
// there, and is drawn as it stands.
void DrawListViewIconItem(QPainter &Canvas, const QStyleOptionViewItem &Option, int IconSide);
