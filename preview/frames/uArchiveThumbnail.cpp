/*
 * Paints the archive thumbnail into a new RGB image. The top level's entries come in
 * SortedChildren's order, one 18-pixel row each inside a 6-pixel margin, until a row would start
 * below the inner height.
 */
#include "preview/frames/uArchiveThumbnail.h"

#include "_shared_units/units/gui/uOutsideText.h"

#include <QFont>
#include <QPainter>

QImage DrawArchiveThumbnail(const TArchiveEntries &Entries, int Width, int Height, QColor Background, QColor Text,
                            const QImage &FolderIcon, const QImage &FileIcon, bool RightToLeft)
{
    // At 6 pixels or less there is no room inside the margin, so the result is null, as for an
    // archive with no entries.
    const std::vector<int> top = SortedChildren(Entries, -1);
    if (top.empty() || Width <= 6 || Height <= 6)
        return {};
    constexpr int kRow = 18;
    constexpr int kMargin = 6;
    QImage out(Width, Height, QImage::Format_RGB32);
    out.fill(Background);
    QPainter p(&out);
    const int innerW = Width - kMargin;
    const int innerH = Height - kMargin;
    p.setClipRect(kMargin, kMargin, innerW, innerH);
    p.translate(kMargin, kMargin);
    p.setPen(Text);
    // Rows start at 0, 18, 36 and so on. With Height 50 the inner height is 44, so rows starting
    // at 0, 18 and 36 are drawn, and the third is cut by the clip.
    for (std::size_t i = 0; i < top.size() && int(i) * kRow < innerH; ++i) {
        const TArchiveEntry &e = Entries[std::size_t(top[i])];
        const int y = int(i) * kRow;
        const QImage &icon = e.IsFolder ? FolderIcon : FileIcon;
        const int iconX = RightToLeft ? innerW - 16 : 0;
        if (!icon.isNull())
            p.drawImage(QRect(iconX, y, 16, 16), icon);
        // Right to left, the icon sits at the right edge and the text ends 19 pixels short of it;
        // otherwise the text starts 19 pixels in, past the 16-pixel icon.
        const QRect textRect = RightToLeft ? QRect(0, y + 2, innerW - 19, kRow - 2) : QRect(19, y + 2, innerW - 19, kRow - 2);
        // An entry's name comes from the archive.
        DrawOutsideText(p, textRect, (RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine,
                        e.strName, TOutsideTextForm::Name, Qt::ElideRight);
    }
    return out;
}
