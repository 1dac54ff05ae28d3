/*
 * Draws the contact card. A 50-pixel band holds the picture, fitted into a 40-pixel box with
 * band-coloured corners and a darker outline, and the wrapped name. Below it come the nickname,
 * company and job title, then the e-mails, phones, work and home addresses and URLs under their
 * headings, then the notes. Each line is 11 pixels below the last, until the bottom margin. In a
 * right-to-left interface every rectangle is mirrored across the card's width, and text aligns
 * right.
 */
#include "preview/frames/uContactCard.h"

#include "_shared_units/units/gui/uOutsideText.h"
#include "_shared_units/units/uColors.h"
#include "_shared_units/units/widgets/uBitmaps.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"

#include <QPainter>
#include <array>

namespace {

constexpr int kBox = ContactCardPictureSide;
constexpr int kBand = 50;    // the band's height
constexpr int kMargin = 6;

QColor Shade(const QColor &Color, double Percent)
{
    return ToQColor(DarkenColor(FromQColor(Color), Percent));
}

}  // namespace

QImage ContactCardPicture(const QImage &Picture, const QColor &Band)
{
    if (Picture.isNull())
        return {};
    // The picture covers the box; what sticks out of a wide or tall one is cut evenly.
    QImage fitted;
    FitGraphicToBitmap(fitted, Picture, kBox, kBox);
    // On RGB32 the setPixel calls below take plain QRgb values.
    fitted.convertTo(QImage::Format_RGB32);
    // Sizes are read back from the result rather than taken as 40, so the corner and outline code
    // works on whatever FitGraphicToBitmap produced; an empty result gives null.
    const int w = fitted.width(), h = fitted.height();
    if (w < 1 || h < 1)
        return {};
    // In each corner the corner pixel and its two neighbours along the edges take the band's
    // colour.
    const QRgb band = Band.rgb();
    // Bounds-checked, so on a picture 1 pixel wide or high the neighbour pixels simply fall away
    // instead of being written outside.
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            fitted.setPixel(x, y, band);
    };
    // Each array is a corner and its inward direction. For w = h = 40 the bottom-right corner (39,
    // 39) moves by -1, -1 and paints (39, 39), (38, 39) and (39, 38).
    for (const auto &[x, y, dx, dy] : {std::array{0, 0, 1, 1}, std::array{w - 1, 0, -1, 1}, std::array{0, h - 1, 1, -1},
                                       std::array{w - 1, h - 1, -1, -1}}) {
        set(x, y);
        set(x + dx, y);
        set(x, y + dy);
    }
    // The outline: a rounded rectangle over the whole picture in the band colour darkened by
    // 15 percent.
    QPainter p(&fitted);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Shade(Band, 15), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel offset puts the 1-pixel pen on pixel centres, so the outline lies on the
    // outermost row and column instead of spreading over two.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 2.5, 2.5);
    p.end();
    return fitted;
}

QImage DrawContactCard(const TContactInfo &Contact, const QImage &Picture, int Width, int Height,
                       const QColor &Background)
{
    if (Width <= 0 || Height <= 0)
        return {};
    QImage card(Width, Height, QImage::Format_RGB32);
    card.fill(Background);
    QPainter p(&card);
    const QColor band = ToQColor(ShadeWindowColor());
    p.fillRect(0, 0, Width, kBand, band);
    const QColor text = ToQColor(SystemColor(TSystemColor::WindowText));
    const QColor light = Shade(text, -30), lighter = Shade(text, -50);
    const QColor link = Shade(ToQColor(SystemColor(TSystemColor::HotLight)), -20);
    // Mirrors a rectangle across the card. With Width 200, a rectangle from x 6 to 45 becomes one
    // from x 154 to 193.
    auto mirrored = [&](QRect r) {
        return blnRightToLeft ? QRect(Width - r.right() - 1, r.top(), r.width(), r.height()) : r;
    };

    const QImage picture = ContactCardPicture(Picture, band);
    if (!picture.isNull()) {
        // A picture smaller than the box is centred in it; one that fills the box lands at (6, 6).
        const QRect at((kBox - picture.width()) / 2 + kMargin, (kBox - picture.height()) / 2 + kMargin, picture.width(),
                       picture.height());
        p.drawImage(mirrored(at).topLeft(), picture);
    }

    QFont font = p.font();
    font.setPixelSize(11);  // 8 points
    p.setFont(font);
    p.setPen(light);
    const int side = blnRightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // The name's area starts at x 52, past the 6-pixel margin and the 40-pixel box, and ends at y
    // 45, inside the 50-pixel band.
    const QRect name = mirrored(QRect(QPoint(52, kMargin), QPoint(Width - kMargin - 1, 45)));
    // Every field comes from the card's file; the headings are the program's own.
    if (name.width() > 0) {
        // A name longer than the band's lines shows its start, cut at the band.
        const QRect needed = OutsideTextBounds(p.fontMetrics(), name, Qt::TextWordWrap, Contact.sFormattedName,
                                              TOutsideTextForm::Name);
        // The clip applies to the name alone and is lifted by restore, so the field lines below
        // are not cut to it.
        p.save();
        p.setClipRect(name);
        DrawOutsideText(p, name, side | (needed.height() > name.height() ? Qt::AlignTop : Qt::AlignVCenter) | Qt::TextWordWrap,
                        Contact.sFormattedName, TOutsideTextForm::Name);
        p.restore();
    }

    font.setPixelSize(9);  // 7 points
    p.setFont(font);
    // Field lines start at y 52, just under the band.
    int y = 52;
    const int bottom = Height - kMargin;
    // Texts from the card go through DrawOutsideText with eliding; headings are elided with
    // drawText, and an empty rectangle is skipped. The underline is set on the painter's font on
    // every call, so each non-link line turns it off again. Example: Height 100 gives bottom 94,
    // so a line at y 93 still gets a 1-pixel-high rectangle, while at y 96 nothing is drawn and y
    // stops growing.
    auto line = [&](const QString &s, const QColor &colour, bool underline, bool outside) {
        if (y > bottom)
            return;
        QFont f = p.font();
        f.setUnderline(underline);
        p.setFont(f);
        p.setPen(colour);
        const QRect r = mirrored(QRect(QPoint(kMargin, y), QPoint(Width - kMargin - 1, bottom - 1)));
        const int flags = side | Qt::AlignTop | Qt::TextSingleLine;
        if (outside)
            DrawOutsideText(p, r, flags, s, TOutsideTextForm::Name, Qt::ElideRight);
        else if (r.width() > 0 && r.height() > 0)
            p.drawText(r, flags, p.fontMetrics().elidedText(s, Qt::ElideRight, r.width()));
        y += 11;
    };
    bool any = false;
    for (const QString &s : {Contact.sNickName, Contact.sCompany, Contact.sJobTitle})
        if (!s.trimmed().isEmpty()) {
            line(s, light, false, true);
            any = true;
        }
    // Four extra pixels separate the nickname group, and each list, from what follows, but only
    // when the group drew something; empty lists are skipped without a gap.
    if (any)
        y += 4;
    // Each entry gives a list from Contact, its heading's index into s_PreviewMain, and whether
    // its lines are drawn as underlined links.
    const struct {
        int Heading;
        const QStringList &Lines;
        bool Link;
    } lists[] = {
        {56, Contact.sEmails, true},       {57, Contact.sPhones, false}, {58, Contact.sWorkAddress, false},
        {59, Contact.sHomeAddress, false}, {60, Contact.sUrls, true},
    };
    for (const auto &l : lists) {
        if (l.Lines.isEmpty())
            continue;
        line(s_PreviewMain[l.Heading], lighter, false, false);
        for (const QString &s : l.Lines)
            line(s, l.Link ? link : light, l.Link, true);
        y += 4;
    }
    if (!Contact.sNotes.trimmed().isEmpty()) {
        line(s_PreviewMain[61], lighter, false, false);
        // The notes wrap over all the height that is left instead of taking one line, so they are
        // drawn directly rather than through line().
        if (y <= bottom) {
            p.setPen(light);
            const QRect r = mirrored(QRect(QPoint(kMargin, y), QPoint(Width - kMargin - 1, bottom - 1)));
            DrawOutsideText(p, r, side | Qt::AlignTop | Qt::TextWordWrap, Contact.sNotes.trimmed(),
                            TOutsideTextForm::RunningText);
        }
    }
    p.end();
    return card;
}
