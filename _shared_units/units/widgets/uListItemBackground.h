#pragma once
// The background of one owner-drawn list item and the colours of the texts on it. Lists
// that draw their own items (tiles, thumbnails) paint the selection, hover and focus the way
// the style and its palette do, then pick their text colours by what they painted, so a
// caption never sits in the selection's text colour on the window's background or the other
// way round.
#include <QColor>
#include <QPalette>
#include <QRect>

class QPainter;
class QStyleOptionViewItem;

// The custom-draw state of one item.
struct TItemDrawState {
    bool Selected = false;
    bool Grayed = false;   // the list does not have the keyboard focus
    bool Focused = false;  // the item carries the focus mark
    bool Hot = false;      // the mouse is over the item
};

// The state as the view hands it to its delegate: the list counts as not focused when its
// window is not active or another control has the keyboard.
TItemDrawState ItemDrawState(const QStyleOptionViewItem &Option);

// What the background asks of the texts drawn on it.
enum TItemTextMode : int {
    tmNormal = 0,            // window background: normal text
    tmSelected = 1,          // selection: its text colour
    tmSelectedInactive = 2,  // selection of a list without the focus: the paler one's text
};

// Paints Rect's background for State: a selection in the palette's highlight (the paler
// inactive-caption shade when the list is not focused), hover as the style shows it, and the
// focus mark (with the themed look on the standard colours a round frame in $CEA27D, else
// the style's focus frame). Returns the text mode for what was painted.
TItemTextMode DrawListViewItemBackground(QPainter &Canvas, const QStyleOptionViewItem &Option, const QRect &Rect,
                                         const TItemDrawState &State);

// The colour the background of each mode is filled with (the window colour when normal).
QColor ItemBackgroundColor(const QPalette &Palette, TItemTextMode Mode);

// Colour of a caption and of the further lines (type, size, usage) in each mode: the
// further lines are grey text on the window background.
QColor ItemCaptionColor(const QPalette &Palette, TItemTextMode Mode);
QColor ItemDetailColor(const QPalette &Palette, TItemTextMode Mode);

// The grey of secondary texts, between the palette's text and window colours.
QColor GrayTextColor(const QPalette &Palette);

// Entries coloured by their attributes: compressed blue ($FF0000), else encrypted green
// ($008000). On a background where that colour would be hard to read (a dark palette) it is
// lightened step by step until it reaches the contrast of 4.5 : 1 that text needs; on the
// window colours of a light palette both colours are used exactly.
enum class TAttributeColor { None, Compressed, Encrypted };
TAttributeColor AttributeColorOf(bool ColorByAttributes, bool Compressed, bool Encrypted);
QColor AttributeTextColor(TAttributeColor Which, const QColor &Background);

// Wanted when it reads on Background with a contrast of 4.5 : 1; else Wanted lightened (on a
// dark background) or darkened step by step until it does, or the best of the steps.
QColor ReadableTextColor(const QColor &Wanted, const QColor &Background);

// The contrast ratio of two colours (1 .. 21) by their relative luminance.
double ContrastRatio(const QColor &A, const QColor &B);
