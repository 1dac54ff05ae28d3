#include "_shared_units/units/widgets/uThumbnailItem.h"

#include "_shared_units/units/gui/uOutsideText.h"
#include "_shared_units/units/widgets/uBitmaps.h"
#include "_shared_units/units/widgets/uSystemColors.h"

#include <QCache>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr int kMarkSide = 48;   // the deleted mark is an image of the 48-pixel list
constexpr int kBoxTop = 2;      // room above the picture box
constexpr int kLabelGap = 4;    // between the box and the caption
constexpr int kCaptionLines = 2;
constexpr int kSideMargin = 6;  // each side of the box
constexpr int kCardMargin = 6;  // round the text of a text thumbnail

// The corner shadow of a picture of Size on Background, with what is not shadow left
// transparent, so it goes onto any background the style painted. Made once per size and
// background: a screen of thumbnails shares a few.
const QImage &cornerShadow(const QSize &Size, const QColor &Background)
{
    static QCache<quint64, QImage> shadows(64);
    const quint64 key = (quint64(Size.width() & 0xFFFF) << 48) | (quint64(Size.height() & 0xFFFF) << 32)
                        | quint64(Background.rgb() & 0xFFFFFF);
    if (const QImage *found = shadows.object(key))
        return *found;
    // Origin at (x - 2, y - 2) of a picture at (x, y): the shadow covers (x - 1, y - 1) to
    // (x + w + 3, y + h + 3) and is shaded from the pixel above and left of that.
    auto *image = new QImage(Size.width() + 6, Size.height() + 6, QImage::Format_ARGB32);
    image->fill(Background.rgb());
    DrawCornerShadow(*image, QRect(1, 1, Size.width() + 4, Size.height() + 4));
    const QRgb back = Background.rgb() | 0xFF000000u;
    for (int y = 0; y < image->height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image->scanLine(y));
        for (int x = 0; x < image->width(); ++x)
            if ((row[x] | 0xFF000000u) == back)
                row[x] = 0;
    }
    shadows.insert(key, image);
    return *image;
}

// The caption centred under the box, wrapped at words, the last line that fits ending in an
// ellipsis when the text goes on.
void drawCaption(QPainter &Canvas, const QRect &Rect, const QString &Text, const QFont &Font)
{
    const QFontMetrics fm(Font);
    const int lineHeight = fm.height();
    const int maxLines = std::max(1, std::min(kCaptionLines, Rect.height() / std::max(1, lineHeight)));
    QTextLayout layout(Text, Font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = Rect.top();
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(Rect.width());
        const int start = line.textStart();
        QString part = Text.mid(start, line.textLength());
        if (i == maxLines - 1 && start + line.textLength() < Text.size())
            part = fm.elidedText(Text.mid(start), Qt::ElideRight, Rect.width());
        Canvas.drawText(QRect(Rect.left(), y, Rect.width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                        part.trimmed());
        y += lineHeight;
    }
    layout.endLayout();
}

}  // namespace

QSize ThumbnailItemSize(int Side, const QFont &Font)
{
    return {Side + 2 * kSideMargin, kBoxTop + Side + kLabelGap + kCaptionLines * QFontMetrics(Font).height() + 4};
}

void DrawFileThumbnail(QPainter &Canvas, const QRect &IconRect, const TThumbnailItem &Item, const QColor &Background,
                       Qt::LayoutDirection Direction)
{
    if (Item.Picture.isNull()) {
        const int side = std::min({kMarkSide, IconRect.width(), IconRect.height()});
        Item.Icon.paint(&Canvas, QRect(IconRect.center().x() - side / 2 + 1, IconRect.center().y() - side / 2 + 1, side, side));
        return;
    }
    const QSize size = Item.Picture.deviceIndependentSize().toSize();
    const int x = IconRect.left() + (IconRect.width() - size.width()) / 2;
    const int y = IconRect.top() + (IconRect.height() - size.height()) / 2;
    Canvas.drawImage(QPoint(x - 2, y - 2), cornerShadow(size, Background));
    Canvas.drawPixmap(x, y, Item.Picture);
    if (Item.Deleted && !Item.DeletedMark.isNull()) {
        const int markY = y + size.height() - kMarkSide - 2;
        if (Direction == Qt::RightToLeft) {
            // The mark's corner follows the picture's: mirrored, at the right.
            const QImage mark = Item.DeletedMark.pixmap(kMarkSide, kMarkSide).toImage().mirrored(true, false);
            Canvas.drawImage(QRect(x + size.width() - kMarkSide + 8, markY, kMarkSide, kMarkSide), mark);
        } else {
            Item.DeletedMark.paint(&Canvas, QRect(x - 8, markY, kMarkSide, kMarkSide));
        }
    }
}

void DrawListViewThumbnailItem(QPainter &Canvas, const QStyleOptionViewItem &Option, const TThumbnailItem &Item, int Side)
{
    const QRect bounds = Option.rect;
    const TItemDrawState state = ItemDrawState(Option);
    Canvas.save();
    Canvas.setLayoutDirection(Option.direction);
    Canvas.setFont(Option.font);
    const TItemTextMode mode = DrawListViewItemBackground(Canvas, Option, bounds, state);

    const QRect iconRect(bounds.left() + (bounds.width() - Side) / 2, bounds.top() + kBoxTop, Side, Side);
    Canvas.save();
    Canvas.setClipRect(bounds, Qt::IntersectClip);
    DrawFileThumbnail(Canvas, iconRect, Item, ItemBackgroundColor(Option.palette, mode), Option.direction);
    Canvas.restore();

    QColor caption = ItemCaptionColor(Option.palette, mode);
    if (mode == tmNormal && Item.Attribute != TAttributeColor::None)
        caption = AttributeTextColor(Item.Attribute, Option.palette.color(QPalette::Base));
    Canvas.setPen(caption);
    const QRect label(bounds.left() + 2, iconRect.bottom() + 1 + kLabelGap, bounds.width() - 4,
                      bounds.bottom() - iconRect.bottom() - kLabelGap);
    if (label.height() > 0)
        drawCaption(Canvas, label, Item.Caption.trimmed(), Option.font);
    Canvas.restore();
}

QImage TextThumbnail(const QString &Text, const QSize &Size, const QPalette &Palette, const QFont &Font,
                     Qt::LayoutDirection Direction)
{
    if (Size.isEmpty())
        return {};
    QImage card(Size, QImage::Format_RGB32);
    card.fill(ToQColor(DarkenColor(FromQColor(Palette.color(QPalette::Base)), 2.5)));
    QPainter p(&card);
    p.setLayoutDirection(Direction);
    p.setFont(Font);
    p.setPen(ToQColor(DarkenColor(FromQColor(Palette.color(QPalette::Text)), -30)));
    const QRect text(kCardMargin, kCardMargin, Size.width() - 2 * kCardMargin, Size.height() - 2 * kCardMargin);
    // A text file's or a mail's first lines: outside text, kept on its lines.
    DrawOutsideText(p, text, Qt::TextWordWrap | Qt::AlignTop | QStyle::visualAlignment(Direction, Qt::AlignLeft), Text,
                    TOutsideTextForm::RunningText);
    return card;
}
