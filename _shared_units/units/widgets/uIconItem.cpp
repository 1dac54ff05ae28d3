/*
 * Lays out and paints one icon-view item. QTextLayout breaks the name into lines, with any
 * remaining text elided on the last allowed line. IconItemSize reserves height for two font lines,
 * which matches the default MaxLines. DrawListViewIconItem paints the state background, chooses
 * the text colour from the mode that the background returns, centres the icon near the top and
 * then draws the name lines below it.
 */
#include "_shared_units/units/widgets/uIconItem.h"

#include "_shared_units/units/widgets/uListItemBackground.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {
constexpr int kIconTop = 3;   // above the picture
constexpr int kTextGap = 4;   // between the picture and the name
constexpr int kSideRoom = 56;  // the item is this much wider than the picture
}  // namespace

QStringList IconItemNameLines(const QString &Name, const QFont &Font, int Width, int MaxLines)
{
    const QFontMetrics Metrics(Font);
    QStringList lines;
    if (Name.isEmpty() || Width <= 0 || MaxLines < 1)
        return lines;
    QTextLayout layout(Name);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(Font);
    layout.beginLayout();
    int start = 0;
    while (start < Name.size()) {
        // The last allowed line takes all the remaining text, elided to Width, instead of another
        // layout line.
        if (lines.size() == MaxLines - 1) {
            lines << Metrics.elidedText(Name.mid(start), Qt::ElideRight, Width);
            break;
        }
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(Width);
        // At least one character is taken, so the loop always advances.
        const int length = std::max(1, line.textLength());
        // Trimming drops the space on which the line broke.
        lines << Name.mid(start, length).trimmed();
        start += length;
    }
    layout.endLayout();
    return lines;
}

QSize IconItemSize(int IconSide, const QFont &Font)
{
    const QFontMetrics fm(Font);
    // With IconSide 32 and a font 15 pixels high, the item is 88 wide and 3 + 32 + 4 + 30 + 3 = 72
    // high.
    return {IconSide + kSideRoom, kIconTop + IconSide + kTextGap + 2 * fm.height() + 3};
}

void DrawListViewIconItem(QPainter &Canvas, const QStyleOptionViewItem &Option, int IconSide)
{
    const QRect bounds = Option.rect;
    Canvas.save();
    Canvas.setFont(Option.font);
    const TItemTextMode mode = DrawListViewItemBackground(Canvas, Option, bounds, ItemDrawState(Option));
    // The picture shrinks to the item's width when the item is narrower than IconSide.
    const int side = std::min(IconSide, bounds.width());
    const QRect iconRect(bounds.left() + (bounds.width() - side) / 2, bounds.top() + kIconTop, side, side);
    Option.icon.paint(&Canvas, iconRect, Qt::AlignCenter,
                      (Option.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled);

    const QFontMetrics fm(Option.font);
    const int width = bounds.width() - 4;
    QColor text = ItemCaptionColor(Option.palette, mode);
    // In the normal state, the palette's text colour replaces the caption colour.
    if (mode == tmNormal)
        text = Option.palette.color(QPalette::Text);
    Canvas.setPen(text);
    int top = iconRect.bottom() + 1 + kTextGap;
    for (const QString &line : IconItemNameLines(Option.text, Option.font, width)) {
        Canvas.drawText(QRect(bounds.left() + 2, top, width, fm.height()), Qt::AlignHCenter | Qt::AlignTop, line);
        top += fm.height();
    }
    Canvas.restore();
}
