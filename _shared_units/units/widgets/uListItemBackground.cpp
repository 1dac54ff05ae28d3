/*
 * Paints the background of one custom-drawn view item and derives its text colours from what was
 * painted. ItemDrawState turns the view's style option into a TItemDrawState.
 * DrawListViewItemBackground uses that state to fill a selection from the palette, let the style
 * draw hover and draw the focus mark. It returns a TItemTextMode, which the caller passes to
 * ItemCaptionColor, ItemDetailColor or ItemBackgroundColor. ReadableTextColor and ContrastRatio
 * adjust attribute colours against the actual background by relative luminance.
 */
#include "_shared_units/units/widgets/uListItemBackground.h"

#include "_shared_units/units/widgets/uSystemColors.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <cmath>

namespace {

// The background states of the list-item theme part.
enum TThemeState { tsNone = 0, tsHot = 2, tsSelected = 3, tsSelectedInactive = 5, tsSelectedHot = 6 };

// The light frame the themed look draws round the focused item on the standard colours.
constexpr TColor kFocusFrameColor = 0xCEA27D;

// The inactive selection: a paler highlight on the window colour (as the system colours
// have it, uSystemColors).
QColor inactiveCaption(const QPalette &Palette)
{
    return ToQColor(BlendColors(FromQColor(Palette.color(QPalette::Inactive, QPalette::Highlight)),
                                FromQColor(Palette.color(QPalette::Inactive, QPalette::Base)), 35));
}

// Converts an 8-bit sRGB channel to linear light: a straight segment up to 0.04045, the 2.4 power
// curve above it.
double linear(int Channel)
{
    const double c = Channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &C)
{
    // The result runs from 0 for black to 1 for white; green weighs most, blue least.
    return 0.2126 * linear(C.red()) + 0.7152 * linear(C.green()) + 0.0722 * linear(C.blue());
}

}  // namespace

TItemDrawState ItemDrawState(const QStyleOptionViewItem &Option)
{
    TItemDrawState s;
    s.Selected = Option.state & QStyle::State_Selected;
    s.Focused = Option.state & QStyle::State_HasFocus;
    s.Hot = Option.state & QStyle::State_MouseOver;
    // Grayed covers both an inactive window and focus held by another control in the window; a
    // null widget leaves only the window's active state.
    s.Grayed = !(Option.state & QStyle::State_Active) || (Option.widget && !Option.widget->hasFocus());
    return s;
}

TItemTextMode DrawListViewItemBackground(QPainter &Canvas, const QStyleOptionViewItem &Option, const QRect &Rect,
                                         const TItemDrawState &State)
{
    TThemeState theme = tsNone;
    // The order sets precedence: an unfocused list always shows the inactive selection, even when
    // the item is hovered or carries the focus mark, and hover alone counts only on unselected
    // items.
    if (State.Selected && State.Grayed)
        theme = tsSelectedInactive;
    else if (State.Selected && (State.Hot || State.Focused))
        theme = tsSelectedHot;
    else if (State.Selected)
        theme = tsSelected;
    else if (State.Hot)
        theme = tsHot;

    const QPalette &pal = Option.palette;
    QStyle *style = Option.widget ? Option.widget->style() : QApplication::style();
    // The selection is filled over the whole item from the palette: styles that fill it only
    // behind an item's text would leave the selection's text colour on the window colour.
    switch (theme) {
    case tsSelectedInactive: Canvas.fillRect(Rect, ItemBackgroundColor(pal, tmSelectedInactive)); break;
    case tsSelected:
    case tsSelectedHot: Canvas.fillRect(Rect, ItemBackgroundColor(pal, tmSelected)); break;
    case tsHot: {
        // Hover is drawn by the style from a copy with selection and focus removed, so the style
        // paints its hover panel and nothing more.
        QStyleOptionViewItem hot(Option);
        hot.rect = Rect;
        hot.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        hot.state |= QStyle::State_MouseOver;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &hot, &Canvas, Option.widget);
        break;
    }
    case tsNone: break;
    }

    if (State.Focused) {
        // In the themed look the rounded frame is drawn only on an item that is neither selected
        // nor hot; a selected or hot item gets no separate focus mark there.
        if (blnVistaLook && blnDefaultColors) {
            if (theme == tsNone) {
                Canvas.save();
                Canvas.setRenderHint(QPainter::Antialiasing);
                Canvas.setPen(ToQColor(kFocusFrameColor));
                Canvas.setBrush(Qt::NoBrush);
                // Inset by half a pixel so the one-pixel antialiased pen lands on whole pixels
                // inside Rect.
                Canvas.drawRoundedRect(QRectF(Rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
                Canvas.restore();
            }
        } else {
            QStyleOptionFocusRect focus;
            // Copies only the base QStyleOption part (state, palette, direction, widget data) of
            // the view-item option.
            focus.QStyleOption::operator=(Option);
            focus.rect = Rect;
            // Some styles draw a focus frame only after keyboard navigation; this flag asks for it
            // regardless of how the focus arrived.
            focus.state |= QStyle::State_KeyboardFocusChange;
            // Tells the style what lies under the frame so it can choose a contrasting frame
            // colour.
            focus.backgroundColor = theme == tsNone ? pal.color(QPalette::Base) : pal.color(QPalette::Highlight);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &Canvas, Option.widget);
        }
    }

    // Hover maps to tmNormal: the hover panel keeps the normal text colours.
    switch (theme) {
    case tsSelectedInactive: return tmSelectedInactive;
    case tsSelected:
    case tsSelectedHot: return tmSelected;
    default: return tmNormal;
    }
}

QColor ItemBackgroundColor(const QPalette &Palette, TItemTextMode Mode)
{
    switch (Mode) {
    case tmSelected: return Palette.color(QPalette::Active, QPalette::Highlight);
    case tmSelectedInactive: return inactiveCaption(Palette);
    case tmNormal: break;
    }
    // tmNormal and any other value fall through to the window's base colour.
    return Palette.color(QPalette::Base);
}

QColor GrayTextColor(const QPalette &Palette)
{
    return ToQColor(BlendColors(FromQColor(Palette.color(QPalette::Text)), FromQColor(Palette.color(QPalette::Base)), 55));
}

QColor ItemCaptionColor(const QPalette &Palette, TItemTextMode Mode)
{
    switch (Mode) {
    case tmSelected: return Palette.color(QPalette::Active, QPalette::HighlightedText);
    case tmSelectedInactive: return Palette.color(QPalette::Inactive, QPalette::Text);
    case tmNormal: break;
    }
    return Palette.color(QPalette::Text);
}

QColor ItemDetailColor(const QPalette &Palette, TItemTextMode Mode)
{
    // Only normal items get grey detail text; on a selection the details use the caption colour.
    return Mode == tmNormal ? GrayTextColor(Palette) : ItemCaptionColor(Palette, Mode);
}

TAttributeColor AttributeColorOf(bool ColorByAttributes, bool Compressed, bool Encrypted)
{
    // Compressed wins when an entry is both compressed and encrypted.
    if (!ColorByAttributes)
        return TAttributeColor::None;
    if (Compressed)
        return TAttributeColor::Compressed;
    if (Encrypted)
        return TAttributeColor::Encrypted;
    return TAttributeColor::None;
}

double ContrastRatio(const QColor &A, const QColor &B)
{
    const double a = luminance(A) + 0.05, b = luminance(B) + 0.05;
    // Always 1 or more; black on white gives (1 + 0.05) / (0 + 0.05) = 21.
    return a > b ? a / b : b / a;
}

QColor AttributeTextColor(TAttributeColor Which, const QColor &Background)
{
    if (Which == TAttributeColor::None)
        return {};
    // Both colours have the contrast text needs on white.
    return ReadableTextColor(ToQColor(Which == TAttributeColor::Compressed ? 0xFF0000 : 0x008000), Background);
}

QColor ReadableTextColor(const QColor &Wanted, const QColor &Background)
{
    // Text needs a contrast of 4.5 : 1 to be read comfortably.
    constexpr double kReadable = 4.5;
    // Packs Wanted into a TColor with red in the low byte and blue in the third.
    const TColor base = TColor(Wanted.red()) | TColor(Wanted.green()) << 8 | TColor(Wanted.blue()) << 16;
    // A luminance below 0.18 counts as dark and picks the direction of the steps.
    const bool darkBackground = luminance(Background) < 0.18;
    QColor best = ToQColor(base);
    // Eleven tries with amounts 0, 10, ... 100, negative on a dark background; step 0 is Wanted
    // itself, so a colour that already reads is returned unchanged, and when no try reaches 4.5
    // the one with the highest ratio is returned.
    for (int step = 0; step <= 10; ++step) {
        const QColor c = ToQColor(DarkenColor(base, darkBackground ? -10.0 * step : 10.0 * step));
        if (ContrastRatio(c, Background) >= kReadable)
            return c;
        if (ContrastRatio(c, Background) > ContrastRatio(best, Background))
            best = c;
    }
    return best;
}
