// What the user does with the hex view: keys, mouse, wheel, the middle-button scroll mode,
// word and line selection, the hint under the mouse and the encodings list and menu.
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uATBinHex.h"
#include "_shared_units/units/widgets/uATBinHexLayout.h"

#include <QApplication>
#include <QActionGroup>
#include <QComboBox>
#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QToolTip>
#include <cmath>

using namespace hexlayout;

namespace {
// A scan steps CharSize bytes at a time, so with a two-byte encoding 300 characters reach 600
// bytes each way.
constexpr int kMaxLength = 300;  // characters a word or line selection scans each way

// Space, DEL, CR, LF, tab and printable ASCII punctuation other than the underscore end a word;
// letters, digits, the underscore, other control characters such as NUL and anything above '~'
// count as word characters.
bool IsWordDelimiter(QChar C)
{
    const char16_t u = C.unicode();
    if (u == ' ' || u == 127 || u == 13 || u == 10 || u == 9)
        return true;
    return u >= '!' && u <= '~' && u != '_' && !(u >= '0' && u <= '9') && !(u >= 'A' && u <= 'Z') &&
           !(u >= 'a' && u <= 'z');
}
// Only CR and LF end a line, so a line selection runs across spaces and tabs.
bool IsLineDelimiter(QChar C) { return C.unicode() == 13 || C.unicode() == 10; }
}  // namespace

// ---- keys --------------------------------------------------------------------------------------------

void TATBinHex::keyPressEvent(QKeyEvent *e)
{
    // Any key first ends the middle-button scroll mode, whether or not this view handles the key.
    SetNiceScroll(false);
    // Only Shift, Ctrl and Alt are compared, so other modifier bits, such as the keypad flag, do
    // not stop a key from counting as unmodified.
    const Qt::KeyboardModifiers m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool none = m == Qt::NoModifier, ctrl = m == Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_PageDown: if (none) { PageDown(); return; } break;
    case Qt::Key_PageUp: if (none) { PageUp(); return; } break;
    case Qt::Key_Down: if (none) { LineDown(1); return; } break;
    case Qt::Key_Up: if (none) { LineUp(1); return; } break;
    // Ctrl+Home drops the selection and jumps to the first byte; Home alone only scrolls back to
    // the left edge.
    case Qt::Key_Home:
        if (ctrl) { SelectNone(); GoTop(); return; }
        if (none) { SetHViewPos(0); return; }
        break;
    case Qt::Key_End:
        if (ctrl) { SelectNone(); GoEnd(); return; }
        if (none) { SetHViewPos(INT_MAX); return; }
        break;
    // The horizontal offset is in pixels, since the column edges subtract it from x.
    case Qt::Key_Left: if (none) { SetHViewPos(FHViewPos - 200); return; } break;
    case Qt::Key_Right: if (none) { SetHViewPos(FHViewPos + 200); return; } break;
    case Qt::Key_A: if (ctrl) { SelectAll(); return; } break;
    case Qt::Key_C:
    // Ctrl+C and Ctrl+Insert both copy.
    case Qt::Key_Insert: if (ctrl) { CopyToClipboard(); return; } break;
    default: break;
    }
    // Keys and combinations not handled above, such as Shift+Down, go to the base class.
    QAbstractScrollArea::keyPressEvent(e);
}

// ---- positions under points ------------------------------------------------------------------------

TATBinHex::Int64 TATBinHex::PosAt(QPoint P) const
{
    if (FStrings.isEmpty())
        return -1;
    const int cs = CharSize();
    // A point above the first drawn line maps to that line's first position.
    if (P.y() < FStrings.first().Y)
        return FStrings.first().Pos;
    // Only the line whose band [Y, Y+FFontHeight) holds the point is used.
    for (const auto &l : FStrings) {
        if (P.y() < l.Y || P.y() >= l.Y + FFontHeight)
            continue;
        if (P.x() <= l.X)
            return l.Pos;
        int prevEnd = 0;
        // Each boundary is the middle of a character, so the result is an insertion point between
        // characters. With X 100 and Ends {8,16,24}, x 103 gives Pos, x 106 gives Pos+cs, and each
        // character spans cs bytes.
        for (int k = 0; k < l.Ends.size(); ++k) {
            if (P.x() < l.X + (prevEnd + l.Ends[k]) / 2)
                return l.Pos + Int64(k) * cs;
            prevEnd = l.Ends[k];
        }
        // Past the last character's middle, the result is the position just after the line.
        return l.Pos + Int64(l.Ends.size()) * cs;
    }
    // A point below every line maps to the end of the last line.
    const auto &last = FStrings.last();
    return last.Pos + Int64(last.Ends.size()) * cs;
}

bool TATBinHex::GetCurrentSector(int Y, Int64 &ASector) const
{
    if (FLinesPerSector <= 0)
        return false;
    const Int64 line = FViewPos / kBytesPerLine + Y / FFontHeight;
    ASector = line / FLinesPerSector;
    return line * kBytesPerLine <= LastPos();
}

bool TATBinHex::GetByteFromStart(int X, int Y, Int64 &AByte) const
{
    AByte = 0;
    const int L = FHexOffsetLen, D = FFontWidthDigits, W = kBytesPerLine;
    // x0 is the left edge of the hex column: margin, then L offset digits and 1.5 digit widths,
    // minus the horizontal scroll.
    const int x0 = kMargin + int(std::trunc((L + 1.5) * D)) - FHViewPos;
    const int xEnd = kMargin + (L + 3 * W + 3) * D - FHViewPos;
    int c;
    if (X < x0)
        c = 0;
    else if (X > xEnd)
        c = W - 1;
    else {
        // Each byte takes three digit widths ("XX "). From the middle byte on, the hex block
        // starts one digit width further right, so k is worked out again with D taken off.
        const int k = (X - x0) / (3 * D);
        c = k < W / 2 ? k : std::min((X - x0 - D) / (3 * D), W - 1);
    }
    // Points left or right of the hex block are clamped to its first or last column. AByte is set
    // even when it lies past the source's end, and then false comes back.
    const Int64 line = FViewPos / W + Y / FFontHeight;
    AByte = line * W + c;
    return AByte <= LastPos();
}

bool TATBinHex::GetByteInSector(int X, int Y, Int64 &AByte) const
{
    if (!GetByteFromStart(X, Y, AByte))
        return false;
    // This reduces the byte to its offset in its sector; for example, with 512-byte sectors, byte
    // 1300 becomes 276. With sectors off, the byte from the start is kept.
    if (FLinesPerSector > 0)
        AByte %= Int64(FLinesPerSector) * kBytesPerLine;
    return true;
}

QString TATBinHex::FormatHintNumber(Int64 N) const
{
    // The hex part is uppercase, so 255 ends in "(0xFF)".
    return FormatNumber(N) + QStringLiteral(" (0x") + QString::number(quint64(N), 16).toUpper() + u')';
}

QString TATBinHex::HintAt(QPoint P) const
{
    if (!FOpen || FFileSize <= 0 || FStrings.isEmpty())
        return {};
    const int X = P.x(), Y = P.y();
    const int L = FHexOffsetLen, D = FFontWidthDigits, W = kBytesPerLine;
    QString sector;
    Int64 n = 0;
    // The sector line appears only when sectors are on and a sector format is given.
    if (GetCurrentSector(Y, n) && !lngSector.isEmpty())
        sector = QString(lngSector).replace(QStringLiteral("%s"), FormatHintNumber(n));
    const int xOff = kMargin + (L + 1) * D - FHViewPos;
    const int xEnd = kMargin + (L + 3 * W + 3) * D - FHViewPos;
    // Over the offset column, only the sector shows; right of the hex block, in the text column,
    // nothing shows.
    if (X < xOff)
        return sector;
    if (X > xEnd)
        return {};
    if (!GetByteInSector(X, Y, n) || lngByte.isEmpty())
        return {};
    const QString byte = QString(lngByte).replace(QStringLiteral("%s"), FormatHintNumber(n));
    // With sectors off, GetByteInSector gave the byte from the start, so lngByte then shows that
    // value.
    if (sector.isEmpty())
        return byte;
    if (GetByteFromStart(X, Y, n) && !lngFromStart.isEmpty())
        return byte + u'\n' + sector + u'\n' + QString(lngFromStart).replace(QStringLiteral("%s"), FormatHintNumber(n));
    return byte + u'\n' + sector;
}

bool TATBinHex::viewportEvent(QEvent *e)
{
    // Tooltip events are consumed here. An empty hint hides any shown tip. The one-pixel rect
    // makes the tip close as soon as the mouse leaves that point, so the next hover asks HintAt
    // again.
    if (e->type() == QEvent::ToolTip) {
        auto *h = static_cast<QHelpEvent *>(e);
        const QString text = HintAt(h->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(h->globalPos(), text, viewport(), QRect(h->pos(), QSize(1, 1)));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

// ---- mouse -------------------------------------------------------------------------------------------

void TATBinHex::mousePressEvent(QMouseEvent *e)
{
    // Focus is taken first so that later keys reach this view.
    setFocus(Qt::MouseFocusReason);
    // A press while the scroll mode is on only ends that mode and does nothing else.
    if (FMouseNiceScroll) {
        SetNiceScroll(false);
        return;
    }
    if (e->button() == Qt::MiddleButton) {
        // NiceScrollTick measures the cursor's distance from this point.
        FMouseNiceScrollPos = e->position().toPoint();
        SetNiceScroll(true);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    const Int64 p = PosAt(e->position().toPoint());
    const Qt::KeyboardModifiers m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Shift+click selects from the last plain press, which stays the anchor; it starts no drag.
    if (m == Qt::ShiftModifier) {
        if (p >= 0) {
            const Int64 anchor = FMouseStartShift;
            SetSelection(std::max<Int64>(0, std::min(anchor, p)), std::abs(p - anchor), false, true, true);
        }
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A third press within the system double-click interval after a double click selects the whole
    // line around the double-clicked character.
    if (FMouseTriClick && now - FMouseTriTime <= QApplication::styleHints()->mouseDoubleClickInterval()) {
        FMouseTriClick = FMouseDblClick = false;
        FMouseTriTime = 0;
        SelectAround(FMouseStartDbl, true);
    } else if (FMouseDblClick) {
        FMouseDblClick = false;
        FMouseTriClick = true;
        FMouseTriTime = now;
    } else {
        FMouseTriClick = false;
        // A plain single press drops the selection.
        SelectNone();
    }
    FMouseDown = true;
    // FMouseStart anchors a drag and is cleared on release; FMouseStartShift lasts for later
    // Shift+clicks.
    FMouseStart = p;
    FMouseStartShift = p;
    // This is the character just before the insertion point p, which the word and line selections
    // start from.
    FMouseStartDbl = p - CharSize();
    FMouseDblClick = false;
}

void TATBinHex::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt delivers the second press of a double click as this event: it is a press like the
    // first, then selects the word and arms the triple click.
    mousePressEvent(e);
    if (e->button() != Qt::LeftButton || FMouseNiceScroll)
        return;
    // A negative position, such as one from a press where nothing is drawn, selects no word.
    if (FMouseStartDbl >= 0)
        SelectAround(FMouseStartDbl, false);
    FMouseDblClick = false;
    // Arming the triple click with a time lets mousePressEvent recognise the third press.
    FMouseTriClick = true;
    FMouseTriTime = QDateTime::currentMSecsSinceEpoch();
}

void TATBinHex::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    FMouseLast = p;
    // The scroll mode sets its own direction cursors in NiceScrollTick.
    if (!FMouseNiceScroll)
        viewport()->setCursor(Qt::IBeamCursor);
    if (!FMouseDown) {
        FTimerAutoScroll->stop();
        return;
    }
    const int w = viewport()->width(), h = viewport()->height();
    // During a drag, a point on or past the top or bottom edge, or left of the margin or at the
    // right edge, hands scrolling to the auto-scroll timer. A point inside extends the selection
    // at once.
    if (p.y() <= 0)
        FMouseRelativePos = vmPosUpper;
    else if (p.y() >= h - 1)
        FMouseRelativePos = vmPosLower;
    else if (p.x() > kMargin && p.x() < w - 1) {
        FMouseRelativePos = vmPosInner;
        FTimerAutoScroll->stop();
        ExtendSelectionTo(p);
        return;
    } else
        FMouseRelativePos = p.x() <= kMargin ? vmPosLefter : vmPosRighter;
    if (!FTimerAutoScroll->isActive())
        FTimerAutoScroll->start();
}

void TATBinHex::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Clearing FMouseStart makes later ExtendSelectionTo calls do nothing. OnSelectionChange is
    // emitted on every left release, even after a plain click.
    FMouseDown = false;
    FMouseStart = -1;
    FTimerAutoScroll->stop();
    emit OnSelectionChange();
}

void TATBinHex::ExtendSelectionTo(QPoint P)
{
    if (FMouseStart < 0)
        return;
    const Int64 p = PosAt(P);
    if (p < 0)
        return;
    // The selection runs either way from the anchor: anchor 100 and point 40 give start 40, length
    // 60.
    SetSelection(std::min(FMouseStart, p), std::abs(p - FMouseStart), false, true, true);
}

void TATBinHex::AutoScrollTick()
{
    const int w = viewport()->width(), h = viewport()->height();
    switch (FMouseRelativePos) {
    // Each tick scrolls one line or 20 pixels, then extends to a point just outside the page.
    // PosAt maps that point to the first line's start, the last line's end, or the start or end of
    // the mouse's line. repaint draws at once, before the selection is extended.
    case vmPosUpper: LineUp(1); viewport()->repaint(); ExtendSelectionTo(QPoint(0, -1)); break;
    case vmPosLower: LineDown(1); viewport()->repaint(); ExtendSelectionTo(QPoint(0, h + 1)); break;
    case vmPosLefter: SetHViewPos(FHViewPos - 20); ExtendSelectionTo(QPoint(-1, FMouseLast.y())); break;
    case vmPosRighter: SetHViewPos(FHViewPos + 20); ExtendSelectionTo(QPoint(w + 1, FMouseLast.y())); break;
    default: break;
    }
}

void TATBinHex::SetNiceScroll(bool On)
{
    // Setting the same state again does nothing, so repeated calls from keys and focus changes
    // cost nothing.
    if (On == FMouseNiceScroll)
        return;
    FMouseNiceScroll = On;
    if (On)
        FTimerNiceScroll->start();
    else
        FTimerNiceScroll->stop();
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->update();
}

void TATBinHex::NiceScrollTick()
{
    const QPoint d = viewport()->mapFromGlobal(QCursor::pos()) - FMouseNiceScrollPos;
    const int dx = std::abs(d.x()), dy = std::abs(d.y());
    // Within 16 pixels of the start point, nothing scrolls and the move cursor shows.
    if (std::sqrt(double(dx) * dx + double(dy) * dy) <= 16) {
        viewport()->setCursor(Qt::SizeAllCursor);
        return;
    }
    // The axis with the larger distance wins, and speed grows with distance: 50 pixels down
    // scrolls 3 lines per tick, and 40 pixels right scrolls 16 pixels.
    if (dy >= dx) {
        viewport()->setCursor(Qt::SizeVerCursor);
        if (d.y() <= 0)
            LineUp(dy / 16);
        else
            LineDown(dy / 16);
    } else {
        viewport()->setCursor(Qt::SizeHorCursor);
        SetHViewPos(FHViewPos + (d.x() >= 0 ? 1 : -1) * (dx / 16) * 8);
    }
}

void TATBinHex::focusOutEvent(QFocusEvent *e)
{
    // Losing focus ends the scroll mode, so its timer does not keep scrolling.
    SetNiceScroll(false);
    QAbstractScrollArea::focusOutEvent(e);
}

void TATBinHex::wheelEvent(QWheelEvent *e)
{
    const Qt::KeyboardModifiers m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The horizontal delta is used when the vertical one is zero.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    // 120 units make one notch, and any nonzero delta counts as at least one. For example, 360
    // with 3 lines per notch scrolls 9 lines.
    const int steps = std::max(1, std::abs(delta) / 120);
    if (m == Qt::NoModifier) {
        const int lines = QApplication::wheelScrollLines() * steps;
        if (delta > 0)
            LineUp(lines);
        else if (delta < 0)
            LineDown(lines);
    } else if (m == Qt::ShiftModifier) {
        // Shift+wheel scrolls 200 pixels per event, whatever the delta's size. Ctrl and Alt are
        // accepted but scroll nothing.
        SetHViewPos(FHViewPos + (delta > 0 ? -200 : 200));
    }
    e->accept();
    // OnScroll is emitted even when nothing moved.
    emit OnScroll();
}

// Word or line around P, scanning only the loaded window and at most 300 characters each way,
// so that a click never waits for a read.
void TATBinHex::SelectAround(Int64 P, bool Line)
{
    if (P < 0 || !FBufferLoaded)
        return;
    const int cs = CharSize();
    // A scan stops outside the source, at a byte the loaded window lacks or that was not
    // delivered, or at a delimiter.
    auto stop = [&](Int64 q) {
        unsigned char b;
        if (q < 0 || q > LastPos() || !ByteAt(q, b))
            return true;
        const QChar c = GetChar(q);
        return Line ? IsLineDelimiter(c) : IsWordDelimiter(c);
    };
    // Double-clicking a delimiter selects nothing.
    if (stop(P))
        return;
    Int64 start = P, end = P;
    for (int i = 0; i < kMaxLength && !stop(start - cs); ++i)
        start -= cs;
    for (int i = 0; i < kMaxLength && !stop(end + cs); ++i)
        end += cs;
    // end is the last character's first byte, so cs is added. For example, with one-byte
    // characters and a word from 7 to 12, the length is 6.
    SetSelection(start, end + cs - start, false, true, true);
}

// ---- encodings -----------------------------------------------------------------------------------------

void TATBinHex::FillEncodingsList(QComboBox *AComboBox, const QString &Separator)
{
    if (!AComboBox)
        return;
    // Signals are blocked while the box is refilled, so clear and addItem do not reach
    // EncodingListChange.
    const QSignalBlocker block(AComboBox);
    AComboBox->clear();
    FCurrentItemIndex = -1;
    for (int i = 0; i < kEncodingsCount; ++i) {
        const auto e = TATEncoding(i);
        // Unicode entries are always listed; other entries only when installed.
        if (!IsUnicodeEncoding(e) && !IsEncodingInstalled(e))
            continue;
        const TATEncodingFamily fam = EncodingFamily(e);
        // A separator item, with data -1, goes between families, but not before the US or EBCDIC
        // family.
        if (i > 0 && fam != EncodingFamily(TATEncoding(i - 1)) && fam != EncFamUS && fam != EncFamEBCDIC)
            AComboBox->addItem(Separator, -1);
        AComboBox->addItem(EncodingDisplayName(e), i);
    }
    // When the current encoding is not listed, the box shows no choice and the index stays -1.
    const int current = AComboBox->findData(int(FTextEncoding));
    AComboBox->setCurrentIndex(current);
    FCurrentItemIndex = current;
    // Earlier links from this box to this view are dropped, so filling again does not run the
    // handler twice.
    disconnect(AComboBox, nullptr, this, nullptr);
    connect(AComboBox, &QComboBox::currentIndexChanged, this,
            [this, AComboBox](int Index) { EncodingListChange(AComboBox, Index); });
}

void TATBinHex::EncodingListChange(QComboBox *Box, int Index)
{
    const int e = Box->itemData(Index).toInt();
    // A separator or an empty choice restores the last real item, with signals blocked, and leaves
    // the encoding as it was.
    if (Index < 0 || e < 0) {
        if (FCurrentItemIndex >= 0 && FCurrentItemIndex < Box->count()) {
            const QSignalBlocker block(Box);
            Box->setCurrentIndex(FCurrentItemIndex);
        }
        return;
    }
    FCurrentItemIndex = Index;
    const auto enc = TATEncoding(e);
    // A Unicode entry also sets the byte order: big-endian only for vEncUnicodeBE.
    if (IsUnicodeEncoding(enc))
        FFileUnicodeFmt = enc == vEncUnicodeBE ? vbUnicodeFmtBE : vbUnicodeFmtLE;
    SetTextEncoding(enc);
    Redraw();
    emit OnOptionsChange();
}

void TATBinHex::TextEncodingsMenu(QPoint AScreen)
{
    QMenu *menu;
    // Both menus are built on first use and kept. In a Unicode encoding, only the byte order can
    // be chosen.
    if (IsUnicodeEncoding(FTextEncoding)) {
        if (!FMenuCodepagesUn) {
            FMenuCodepagesUn = new QMenu(this);
            auto *group = new QActionGroup(FMenuCodepagesUn);
            for (TATEncoding e : {vEncUnicodeLE, vEncUnicodeBE}) {
                QAction *a = FMenuCodepagesUn->addAction(EncodingDisplayName(e));
                a->setCheckable(true);
                a->setData(int(e));
                group->addAction(a);
                connect(a, &QAction::triggered, this, [this, e] {
                    // This changes only the byte order, not the encoding.
                    SetFileUnicodeFormat(e == vEncUnicodeBE ? vbUnicodeFmtBE : vbUnicodeFmtLE);
                    emit OnOptionsChange();
                });
            }
        }
        menu = FMenuCodepagesUn;
        // The check marks are set again each time, to match the current byte order.
        for (QAction *a : menu->actions())
            a->setChecked((a->data().toInt() == vEncUnicodeBE) == (FFileUnicodeFmt == vbUnicodeFmtBE));
    } else {
        if (!FMenuCodepages) {
            FMenuCodepages = new QMenu(this);
            auto *group = new QActionGroup(FMenuCodepages);
            // One submenu per family: seventy entries in one column do not fit a screen.
            QMenu *sub = FMenuCodepages;
            // Only the encodings before vEncUnicodeLE are listed here. A new submenu starts
            // wherever the family changes, and EncFamNone entries go at the top level.
            for (int i = 0; i < vEncUnicodeLE; ++i) {
                const auto e = TATEncoding(i);
                const TATEncodingFamily fam = EncodingFamily(e);
                if (i == 0 || fam != EncodingFamily(TATEncoding(i - 1))) {
                    if (fam == EncFamNone)
                        sub = FMenuCodepages;
                    else {
                        const QString name = EncodingDisplayName(e);
                        // The submenu takes the display name up to " (", and each item the text
                        // inside the parentheses, so "Family (Name)" becomes "Name" under
                        // "Family".
                        sub = FMenuCodepages->addMenu(name.left(name.indexOf(QStringLiteral(" ("))));
                    }
                }
                QAction *a = sub->addAction(fam == EncFamNone ? EncodingDisplayName(e)
                                                              : EncodingDisplayName(e).section(u'(', 1).chopped(1));
                a->setCheckable(true);
                a->setData(i);
                // Encodings that are not installed are shown but disabled.
                a->setEnabled(IsEncodingInstalled(e));
                group->addAction(a);
                connect(a, &QAction::triggered, this, [this, e] {
                    SetTextEncoding(e);
                    emit OnOptionsChange();
                });
            }
        }
        menu = FMenuCodepages;
        // std::function lets the lambda call itself on submenus, checking only the current
        // encoding's item.
        const std::function<void(QMenu *)> check = [&](QMenu *m) {
            for (QAction *a : m->actions()) {
                if (a->menu())
                    check(a->menu());
                else if (a->isCheckable())
                    a->setChecked(a->data().toInt() == int(FTextEncoding));
            }
        };
        check(menu);
    }
    // The menu is centred on the given screen point.
    menu->popup(AScreen - QPoint(menu->sizeHint().width() / 2, menu->sizeHint().height() / 2));
}
