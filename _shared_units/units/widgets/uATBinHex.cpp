/*
 * Shows a byte source as a scrolling hex and text view whose bytes come from the caller's
 * OnReadBuffer callback, run on detached threads. A window of bytes around the view's top is
 * loaded into FBuffer. Each load or copy carries a generation number, so a result that arrives
 * after a newer request, a reopen or a close is dropped. Workers hand results back through a
 * shared mailbox, which posts to the widget's thread only while the widget exists. Painting reads
 * the window through ByteAt, marks bytes that were never delivered, and records each text line's
 * character ends so that Scroll and ContentWidth can use them.
 */
#include "_shared_units/units/widgets/uATBinHex.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/widgets/uATBinHexLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>
#include <mutex>
#include <thread>

using namespace hexlayout;

namespace {
// Counted in characters: a load starts this far before the wanted top and reads three times this,
// and InWindow accepts tops within twice this of the window's start.
constexpr int kBufferMaxOffset = 300 * 200;  // the window starts this far before the page
}

// ---- THexDelivered --------------------------------------------------------------------------

void THexDelivered::Add(int From, int Count)
{
    // Negative starts and empty ranges are ignored, so a reader that reports none leaves the set
    // empty.
    if (From >= 0 && Count > 0)
        FRanges.append({From, Count});
}

int THexDelivered::BytesRead() const
{
    // Length of the run covered from byte 0 without a gap, found by merging ranges until none
    // extends the end. Ranges (10,5) and (0,10) give 15; a lone (5,5) gives 0.
    int end = 0;
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto &r : FRanges)
            if (r.first <= end && r.first + r.second > end) {
                end = r.first + r.second;
                grew = true;
            }
    }
    return end;
}

void THexDelivered::MarkInto(QBitArray &Bits) const
{
    for (const auto &r : FRanges) {
        // Ranges are clipped to the bit array, so a reader that reports past Count cannot mark
        // outside it.
        const int from = std::min(r.first, int(Bits.size()));
        const int to = std::min<qint64>(qint64(r.first) + r.second, Bits.size());
        if (to > from)
            Bits.fill(true, from, to);
    }
}

// ---- worker hand-back -------------------------------------------------------------------------

// What a worker read, handed back to the user-interface thread.
struct TATBinHex::TLoadResult {
    // Compared with FLoadGen or FCopyGen on arrival; a mismatch drops the result.
    std::uint64_t Gen = 0;
    Int64 Pos = 0;
    QByteArray Data;
    // One bit per byte of Data, set where the reader reported delivering that byte.
    QBitArray Delivered;
    bool Ok = false;
    // Set only when the worker was asked to detect the byte order; otherwise it stays unknown.
    TATUnicodeFormat ByteOrder = vbUnicodeFmtUnknown;
};

// The link from worker threads back to the view. The view clears Target when it goes; a
// worker posts only while holding the lock and only to a view still there.
struct TATBinHex::TMailbox {
    std::mutex Lock;
    TATBinHex *Target = nullptr;

    // Lock is held across the check and the queueing, so the destructor, which takes the same lock
    // to clear Target, cannot finish in between. The queued call then runs on the view's thread,
    // and Qt discards events posted to an object that is deleted before they run.
    void Post(std::shared_ptr<TLoadResult> R, bool Copy)
    {
        std::lock_guard<std::mutex> g(Lock);
        if (!Target)
            return;
        TATBinHex *t = Target;
        QMetaObject::invokeMethod(
            t, [t, R, Copy] { Copy ? t->CopyArrived(R) : t->LoadArrived(R); }, Qt::QueuedConnection);
    }
};

namespace {
// One read on the calling (worker) thread.
void RunRead(const TATBinHex::TReadBuffer &Read, std::int64_t Pos, int Count, QByteArray &Data, QBitArray &Bits,
             bool &Ok)
{
    // Buffers are sized to Count before the read. A throwing reader, a false return, a Count of 0,
    // or a reader that reports no range all give Ok false, while the bits still record whatever
    // was reported.
    Data = QByteArray(Count, '\0');
    Bits = QBitArray(Count, false);
    THexDelivered d;
    Ok = false;
    try {
        Ok = Count > 0 && Read(Data.data(), Count, d, Pos);
    } catch (...) {
        Ok = false;
    }
    d.MarkInto(Bits);
    if (d.IsEmpty())
        Ok = false;
}
}  // namespace

// ---- construction ---------------------------------------------------------------------------

TATBinHex::TATBinHex(QWidget *Parent)
    : QAbstractScrollArea(Parent), FMailbox(std::make_shared<TMailbox>())
{
    // Workers hold their own shared reference to the mailbox, so it can outlive the view; clearing
    // Target in the destructor is what stops their posts.
    FMailbox->Target = this;
    // Offsets and bytes read left to right in every interface language.
    setLayoutDirection(Qt::LeftToRight);
    viewport()->setLayoutDirection(Qt::LeftToRight);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(10);
    setFont(f);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills the whole viewport itself, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    const QPalette pal = palette();
    TextColorHexBack = pal.color(QPalette::Base);
    ColorSelectedText = pal.color(QPalette::HighlightedText);
    ColorSelectedTextBack = pal.color(QPalette::Highlight);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TATBinHex::OnVScrollAction);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &TATBinHex::OnHScrollAction);
    FTimerAutoScroll = new QTimer(this);
    FTimerAutoScroll->setInterval(50);
    connect(FTimerAutoScroll, &QTimer::timeout, this, &TATBinHex::AutoScrollTick);
    FTimerNiceScroll = new QTimer(this);
    FTimerNiceScroll->setInterval(100);
    connect(FTimerNiceScroll, &QTimer::timeout, this, &TATBinHex::NiceScrollTick);
    MeasureFont();
    UpdateScrollBars();
}

TATBinHex::~TATBinHex()
{
    // Taking the lock waits for any worker that is in the middle of Post before Target is cleared.
    std::lock_guard<std::mutex> g(FMailbox->Lock);
    FMailbox->Target = nullptr;
}

// ---- source -----------------------------------------------------------------------------------

void TATBinHex::ResetState()
{
    // Returns the view, buffer, selection and mouse fields to closed defaults. FHexOffsetLen and
    // the sector size are left to the callers.
    FOpen = false;
    FFileSize = 0;
    FFileOK = true;
    FFileUnicodeFmt = vbUnicodeFmtUnknown;
    FBuffer.clear();
    FDelivered.clear();
    FBufferPos = 0;
    FBufferLoaded = false;
    FLoading = false;
    FLoadingPos = FWantedPos = -1;
    ++FLoadGen;  // a load still running is dropped when it arrives
    FCopying = false;
    // A copy still reading is likewise ignored when it returns.
    ++FCopyGen;
    FViewPos = 0;
    FHViewPos = 0;
    FSelStart = FSelLength = 0;
    FViewPageSize = 0;
    FViewAtEnd = false;
    FMouseDown = false;
    FMouseStart = FMouseStartShift = FMouseStartDbl = -1;
    FMouseDblClick = FMouseTriClick = false;
    FMouseTriTime = 0;
    FTimerAutoScroll->stop();
    SetNiceScroll(false);
}

bool TATBinHex::OpenBuf(Int64 ASize, bool ARedraw)
{
    ResetState();
    FHexOffsetLen = 0;
    // A non-empty source opens and starts loading from offset 0 at once, and an empty one opens
    // with nothing to show. Without a reader the view stays closed. The result is true in every
    // case.
    if (OnReadBuffer && ASize > 0) {
        FOpen = true;
        FFileSize = ASize;
        // The offset digits and sector marks depend on the size, so they are set before the first
        // load and the first paint.
        FLinesPerSector = hexlayout::LinesPerSector(FBytesPerSector, FFileSize);
        FHexOffsetLen = hexlayout::OffsetDigits(FFileSize);
        StartLoad(0);
    } else if (OnReadBuffer) {
        FOpen = true;
    }
    if (ARedraw)
        Redraw();
    return true;
}

bool TATBinHex::Close(bool ARedraw)
{
    ResetState();
    FHexOffsetLen = 0;
    // The view is already closed here, so SetBytesPerSector computes the marks with kNoMarksBelow.
    SetBytesPerSector(0);
    if (ARedraw)
        Redraw();
    return true;
}

void TATBinHex::SetBytesPerSector(int Value)
{
    FBytesPerSector = Value;
    FLinesPerSector = hexlayout::LinesPerSector(Value, FOpen ? FFileSize : kNoMarksBelow);
}

bool TATBinHex::InWindow(Int64 Pos) const
{
    // With one-byte characters and FBufferPos 0, tops from 0 to 119999 count as inside, while the
    // load holds up to 180000 bytes.
    return Pos >= FBufferPos && Pos < FBufferPos + 2 * Int64(kBufferMaxOffset) * CharSize();
}

void TATBinHex::LoadWindow(Int64 Pos)
{
    if (!FOpen || FFileSize <= 0)
        return;
    if (FBufferLoaded && InWindow(Pos))
        return;
    // With one-byte characters a top at 100000 gives a window starting at 40000; tops below 60000
    // give 0.
    const Int64 bufferPos = std::max<Int64>(0, Pos - Int64(kBufferMaxOffset) * CharSize());
    if (FLoading) {
        // The running load may already cover the page; otherwise the latest wish waits.
        const Int64 span = 2 * Int64(kBufferMaxOffset) * CharSize();
        if (Pos >= FLoadingPos && Pos < FLoadingPos + span)
            FWantedPos = -1;
        else
            FWantedPos = bufferPos;
        return;
    }
    StartLoad(bufferPos);
}

void TATBinHex::StartLoad(Int64 BufferPos)
{
    FLoading = true;
    FLoadingPos = BufferPos;
    FWantedPos = -1;
    auto r = std::make_shared<TLoadResult>();
    // Bumping the generation here makes any earlier load that is still running stale.
    r->Gen = ++FLoadGen;
    r->Pos = BufferPos;
    // Three spans, cut at the end of the source: a 100000-byte source loaded from 40000 reads
    // 60000 bytes. The count always fits an int.
    const int count = int(std::min<Int64>(3 * Int64(kBufferMaxOffset) * CharSize(), FFileSize - BufferPos));
    // The byte order is detected only while it is still unknown. It travels back in the result,
    // because the worker touches only its own copies.
    const bool wantOrder = FFileUnicodeFmt == vbUnicodeFmtUnknown;
    const Int64 size = FFileSize;
    // The thread captures copies of the reader, the mailbox and the result, never the view itself,
    // so it may outlive the view.
    std::thread([read = OnReadBuffer, mailbox = FMailbox, r, count, wantOrder, size] {
        RunRead(read, r->Pos, count, r->Data, r->Delivered, r->Ok);
        if (r->Ok && wantOrder) {
            // The byte order of the UTF-16 entries comes from the source's first two bytes.
            r->ByteOrder = vbUnicodeFmtLE;
            if (size >= 2) {
                QByteArray two;
                QBitArray bits;
                bool ok = false;
                // A load from offset 0 already holds the first two bytes; any other load reads
                // them separately. FE FF means big-endian, and anything else, a failed read
                // included, stays little-endian.
                if (r->Pos == 0 && r->Data.size() >= 2) {
                    two = r->Data.left(2);
                    ok = r->Delivered.testBit(0) && r->Delivered.testBit(1);
                } else {
                    RunRead(read, 0, 2, two, bits, ok);
                    ok = ok && bits.testBit(0) && bits.testBit(1);
                }
                if (ok && uchar(two[0]) == 0xFE && uchar(two[1]) == 0xFF)
                    r->ByteOrder = vbUnicodeFmtBE;
            }
        }
        mailbox->Post(r, false);
    }).detach();
}

void TATBinHex::LoadArrived(const std::shared_ptr<TLoadResult> &R)
{
    // Results from a superseded load, or ones arriving after the view closed, are dropped.
    if (R->Gen != FLoadGen || !FOpen)
        return;
    FLoading = false;
    FLoadingPos = -1;
    FBuffer = R->Data;
    FDelivered = R->Delivered;
    FBufferPos = R->Pos;
    FBufferLoaded = true;
    // A failed read still installs its buffer; FFileOK false then makes paintEvent show the read
    // error for this window.
    FFileOK = R->Ok;
    if (R->Ok && FFileUnicodeFmt == vbUnicodeFmtUnknown && R->ByteOrder != vbUnicodeFmtUnknown)
        FFileUnicodeFmt = R->ByteOrder;
    // A wish recorded during this load starts the next load. Otherwise, if the view has moved out
    // of this window in the meantime, LoadWindow fetches around the current top.
    const Int64 wanted = FWantedPos;
    FWantedPos = -1;
    if (wanted >= 0 && wanted != FBufferPos)
        StartLoad(wanted);
    else if (!InWindow(FViewPos))
        LoadWindow(FViewPos);
    Redraw();
}

bool TATBinHex::ByteAt(Int64 Pos, unsigned char &B) const
{
    if (!FBufferLoaded || Pos < FBufferPos || Pos >= FBufferPos + FBuffer.size())
        return false;
    const int i = int(Pos - FBufferPos);
    if (!FDelivered.testBit(i))
        return false;
    B = uchar(FBuffer[i]);
    return true;
}

// ---- characters ---------------------------------------------------------------------------------

namespace {
// Tabs, control characters and anything the font cannot place in a column show as ".".
QChar Shown(char16_t C)
{
    const QChar q(C);
    if (C < 32 || q.category() == QChar::Other_Control || q.isSurrogate() || q.category() == QChar::Other_NotAssigned ||
        q.category() == QChar::Mark_NonSpacing || q.category() == QChar::Mark_Enclosing ||
        q.category() == QChar::Other_Format)
        return u'.';
    return q;
}
}  // namespace

QChar TATBinHex::GetChar(Int64 Pos) const
{
    unsigned char a = 0, b = 0;
    // In a two-byte encoding Pos is the first byte of a UTF-16 unit: bytes 41 00 read as 'A'
    // little-endian and as U+4100 big-endian.
    if (IsUnicodeEncoding(FTextEncoding)) {
        if (!ByteAt(Pos, a) || !ByteAt(Pos + 1, b))
            return u'?';
        const char16_t u = FFileUnicodeFmt == vbUnicodeFmtBE ? char16_t((a << 8) | b) : char16_t(a | (b << 8));
        return Shown(u);
    }
    if (!ByteAt(Pos, a))
        return u'?';
    const TCodePageTable *t = CodePageTable(FTextEncoding);
    // Without a table only ASCII bytes map to themselves; other bytes become 0, which Shown turns
    // into ".".
    return Shown(t ? (*t)[a] : char16_t(a < 128 ? a : 0));
}

QString TATBinHex::BytesToText(const QByteArray &Bytes) const
{
    QString s;
    if (IsUnicodeEncoding(FTextEncoding)) {
        // A trailing odd byte is dropped, and zero units become blanks, as single bytes do below.
        s.reserve(Bytes.size() / 2);
        for (int i = 0; i + 1 < Bytes.size(); i += 2) {
            const uchar a = uchar(Bytes[i]), b = uchar(Bytes[i + 1]);
            char16_t u = FFileUnicodeFmt == vbUnicodeFmtBE ? char16_t((a << 8) | b) : char16_t(a | (b << 8));
            s.append(QChar(u == 0 ? u' ' : u));
        }
        return s;
    }
    const TCodePageTable *t = CodePageTable(FTextEncoding);
    s.reserve(Bytes.size());
    for (const char c : Bytes) {
        const uchar b = uchar(c);
        char16_t u = t ? (*t)[b] : char16_t(b < 128 ? b : 0);
        // Zero bytes become blanks so that the text does not end at the first one; a byte the
        // page has no character for shows as the replacement character.
        if (b == 0)
            u = u' ';
        else if (u == 0)
            u = 0xFFFD;
        s.append(QChar(u));
    }
    return s;
}

void TATBinHex::SetTextEncoding(TATEncoding Value)
{
    if (Value == FTextEncoding)
        return;
    const bool wasUnicode = IsUnicodeEncoding(FTextEncoding);
    FTextEncoding = Value;
    // Switching into a two-byte encoding rounds an odd selection length up to even, 5 to 6, so
    // that the selection ends on a whole unit.
    if (wasUnicode != IsUnicodeEncoding(Value) && FSelLength > 0 && IsUnicodeEncoding(Value))
        FSelLength += FSelLength % 2;
    Redraw();
}

void TATBinHex::SetFileUnicodeFormat(TATUnicodeFormat Value)
{
    FFileUnicodeFmt = Value;
    Redraw();
}

// ---- drawing -------------------------------------------------------------------------------------

void TATBinHex::MeasureFont()
{
    const QFontMetrics fm(font());
    // Lines are the font height plus 3 pixels. The width of '0' is the column unit for every
    // offset, hex and text position.
    FFontHeight = fm.height() + 3;
    FFontWidthDigits = std::max(1, fm.horizontalAdvance(u'0'));
}

void TATBinHex::Redraw()
{
    MeasureFont();
    const int h = viewport()->height();
    // A 402-pixel viewport with 20-pixel lines holds (402-2)/20 = 20 lines, capped at kMaxLines;
    // the page is then 20 lines of kBytesPerLine bytes.
    FLinesPerPage = std::clamp((h - 2) / FFontHeight, 0, kMaxLines);
    FViewPageSize = Int64(FLinesPerPage) * kBytesPerLine;
    UpdateScrollBars();
    viewport()->update();
}

bool TATBinHex::IsSelected(Int64 Pos) const
{
    // The last selected unit starts CharSize bytes before the end: with start 10, length 4 and
    // two-byte characters, positions 10 to 12 test as selected.
    return FSelLength > 0 && Pos >= FSelStart && Pos <= FSelStart + FSelLength - CharSize();
}

// Recomputes the page from the viewport, rebuilds FStrings for Scroll and ContentWidth, and draws
// up to one line past the page so that a partly visible last line still shows.
void TATBinHex::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QRect r = viewport()->rect();
    const QPalette pal = palette();
    p.fillRect(r, pal.color(QPalette::Base));
    MeasureFont();
    FStrings.clear();
    const int W = kBytesPerLine, L = FHexOffsetLen, D = FFontWidthDigits, H = FFontHeight, M = kMargin,
              HS = FHViewPos;
    FLinesPerPage = std::clamp((r.height() - 2) / H, 0, kMaxLines);
    FViewPageSize = Int64(FLinesPerPage) * W;
    if (!FOpen || FFileSize < CharSize())
        return;
    const bool enabled = isEnabled();
    const QColor grey = pal.color(QPalette::Disabled, QPalette::Text);
    const QColor fontColor = enabled ? pal.color(QPalette::Text) : grey;
    const QColor hex1 = enabled ? TextColorHex : grey, hex2 = enabled ? TextColorHex2 : grey;
    const QColor lines = enabled ? TextColorLines : grey, error = enabled ? TextColorError : grey;
    QFont normal = font(), bold = font();
    bold.setBold(true);
    const QFontMetrics fm(normal);
    const int ascent = fm.ascent() + 1;

    // A failed read in the current window replaces the whole page with one message naming the top
    // offset.
    if (!FFileOK && FBufferLoaded && InWindow(FViewPos)) {
        const QString text = QStringLiteral("Read error at offset %1")
                                 .arg(QString::number(quint64(FViewPos), 16).toUpper().rightJustified(L, u'0'));
        p.setFont(normal);
        p.setPen(error);
        const int x = std::max(M, (r.width() - fm.horizontalAdvance(text)) / 2);
        const int y = std::max(0, (r.height() - H) / 2);
        p.drawText(x, y + ascent, text);
        // FViewAtEnd is refreshed here as well, since resizing and thumb dragging consult it.
        FViewAtEnd = FViewPos >= FFileSize - FViewPageSize;
        return;
    }

    const int lineCount = std::min(FLinesPerPage + 1, kMaxLines);
    const int cs = CharSize();
    for (int k = 0; k < lineCount; ++k) {
        const Int64 start = FViewPos + Int64(k) * W;
        if (start >= FFileSize)
            break;
        const int y = k * H;
        // Offset column.
        const QString off = QString::number(quint64(start), 16).toUpper().rightJustified(L, u'0');
        p.fillRect(QRect(0, y, (off.size() + 1) * D, H), TextColorBackOffset);
        p.setFont(normal);
        p.setPen(fontColor);
        p.drawText(M - HS, y + ascent, off);
        const int x0 = M + (off.size() + 1) * D;
        p.fillRect(QRect(x0 - HS, y, (3 * W + 2) * D, H), TextColorHexBack);
        // A line outside the loaded window shows ".." for each byte until its load arrives, and
        // gets no text column.
        const bool loaded = FBufferLoaded && start >= FBufferPos && start < FBufferPos + FBuffer.size();
        // Bytes.
        p.setFont(bold);
        for (int j = 0; j < W && start + j < FFileSize; ++j) {
            // Each byte takes three digit widths after the offset column and its two gaps, plus
            // one extra width after the first half of the line.
            const int xj = M + (L + 2 + 3 * j) * D + (j >= W / 2 ? D : 0);
            const Int64 pos = start + j;
            // With two-byte characters a byte counts as selected when its unit's first byte is, so
            // both halves highlight together.
            const bool sel = IsSelected(cs == 2 ? pos - (pos - start) % 2 : pos);
            if (sel) {
                // The highlight reaches half a gap to each side, except at the start and end of
                // each half line, so neighbouring selected bytes join into one band.
                const int left = (j % (W / 2) == 0) ? xj - HS : xj - HS - D / 2;
                const int right = (j % (W / 2) == W / 2 - 1) ? xj - HS + 2 * D : xj - HS + (5 * D) / 2;
                p.fillRect(QRect(left, y, right - left, H), ColorSelectedTextBack);
            }
            unsigned char b = 0;
            QString text;
            QColor c;
            if (!loaded) {
                text = QStringLiteral("..");  // waiting for its window
                c = lines;
            } else if (ByteAt(pos, b)) {
                text = QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
                // Byte pairs alternate colours: columns 0 and 1 use TextColorHex, columns 2 and 3
                // use TextColorHex2, and so on.
                c = (j % 4 < 2) ? hex1 : hex2;
            } else {
                text = QStringLiteral("??");
                c = error;
            }
            p.setPen(sel && loaded && c != error ? ColorSelectedText : c);
            p.drawText(xj - HS, y + ascent, text);
        }
        // Text column.
        p.setFont(normal);
        const int tx = M + (L + 3 * W + 4) * D;
        int x = tx;
        TLinePos line;
        line.X = tx - HS;
        line.Y = y;
        line.Pos = start;
        if (loaded) {
            for (int j = 0; j < W; j += cs) {
                const Int64 pos = start + j;
                // A unit whose last byte lies past the end of the source is not drawn.
                if (pos + cs - 1 >= FFileSize)
                    break;
                unsigned char b;
                // For a two-byte unit both bytes must be known for the character to be drawn in
                // the normal colour.
                const bool ok = ByteAt(pos, b) && (cs == 1 || ByteAt(pos + 1, b));
                const QChar ch = GetChar(pos);
                const int w = fm.horizontalAdvance(ch);
                if (IsSelected(pos)) {
                    p.fillRect(QRect(x - HS, y, w, H), ColorSelectedTextBack);
                    p.setPen(ColorSelectedText);
                } else {
                    p.setPen(ok ? fontColor : error);
                }
                p.drawText(x - HS, y + ascent, QString(ch));
                x += w;
                line.Str.append(ch);
                // Ends holds each character's right edge measured from the text column's start, so
                // Scroll finds the x of character k as Ends[k-1].
                line.Ends.append(x - tx);
            }
        }
        FStrings.append(line);
        // Column separator.
        p.setPen(lines);
        const int sx = M + (L + 3 * W + 3) * D - HS;
        p.drawLine(sx, y, sx, y + H - 1);
        if (IsSectorEndLine(FViewPos, k, FLinesPerSector))
            p.drawLine(0, y + H - 1, M + (L + 4 * W + 4) * D, y + H - 1);
    }
    // True when the top lies within one page of the end; resizeEvent uses it to keep the view at
    // the end.
    FViewAtEnd = FViewPos >= FFileSize - FViewPageSize;
    // While nice scrolling is on, a circle with a cross marks its anchor point.
    if (FMouseNiceScroll) {
        p.setPen(QPen(fontColor, 2));
        const QPoint c = FMouseNiceScrollPos;
        p.drawEllipse(c, 12, 12);
        p.drawLine(c + QPoint(-6, 0), c + QPoint(6, 0));
        p.drawLine(c + QPoint(0, -6), c + QPoint(0, 6));
    }
}

// Uses the text widths recorded by the last paint, so it can lag one paint behind a change of font
// or data.
int TATBinHex::ContentWidth() const
{
    if (!FOpen || FFileSize <= 0)
        return 0;
    // The widest text column drawn; lines still waiting for their bytes count as sixteen
    // digit widths.
    int text = kBytesPerLine / CharSize() * FFontWidthDigits;
    for (const auto &l : FStrings)
        if (!l.Ends.isEmpty())
            text = std::max(text, l.Ends.last());
    return kMargin + (FHexOffsetLen + 3 * kBytesPerLine + 4) * FFontWidthDigits + text;
}

void TATBinHex::UpdateScrollBars()
{
    QScrollBar *v = verticalScrollBar(), *h = horizontalScrollBar();
    // Blocking keeps the programmatic range and value changes below from emitting the bars'
    // signals.
    const QSignalBlocker bv(v), bh(h);
    // When the view is closed, the source is too small for one character, or a read error is
    // shown, both bars are reduced to nothing.
    if (!FOpen || FFileSize < CharSize() || (!FFileOK && FBufferLoaded && InWindow(FViewPos))) {
        v->setRange(0, 0);
        h->setRange(0, 0);
        return;
    }
    const TVScroll s = VScroll(FFileSize, FViewPos, FViewPageSize);
    // The range leaves room for a page at the end: Max - Page + 1 positions, never negative.
    v->setRange(0, std::max(0, s.Max - s.Page + 1));
    v->setPageStep(s.Page);
    v->setSingleStep(1);
    // At the last page the thumb sits at the bottom, whatever the scaling rounds to.
    v->setValue(FViewPos >= MaxTop(FFileSize, FLinesPerPage) ? v->maximum() : s.Position);
    const int client = viewport()->width();
    const int content = ContentWidth();
    // Horizontal scrolling counts pixels: the range is how much wider the content is than the
    // viewport.
    h->setRange(0, std::max(0, content - client));
    h->setPageStep(client);
    h->setSingleStep(200);
    h->setValue(FHViewPos);
}

void TATBinHex::OnVScrollAction(int Action)
{
    QScrollBar *v = verticalScrollBar();
    switch (Action) {
    case QAbstractSlider::SliderSingleStepSub: LineUp(1); break;
    case QAbstractSlider::SliderSingleStepAdd: LineDown(1); break;
    case QAbstractSlider::SliderPageStepSub: PageUp(); break;
    case QAbstractSlider::SliderPageStepAdd: PageDown(); break;
    case QAbstractSlider::SliderToMinimum: GoTop(); break;
    case QAbstractSlider::SliderToMaximum: GoEnd(); break;
    case QAbstractSlider::SliderMove: {
        // While dragging, a position at or past the top of a page that already reaches the end is
        // ignored, so the thumb cannot push the view beyond its last top.
        const Int64 pos = ThumbToPos(FFileSize, v->sliderPosition());
        if (!(FViewAtEnd && pos >= FViewPos))
            SetPosOffset(pos);
        break;
    }
    default: break;
    }
    // The bar shows where the view went, not where the step alone would put it.
    const TVScroll s = VScroll(FFileSize, FViewPos, FViewPageSize);
    // During a drag the thumb is left where the mouse put it.
    if (Action != QAbstractSlider::SliderMove)
        v->setSliderPosition(std::min(s.Position, v->maximum()));
    emit OnScroll();
}

void TATBinHex::OnHScrollAction(int Action)
{
    QScrollBar *h = horizontalScrollBar();
    switch (Action) {
    case QAbstractSlider::SliderSingleStepSub: SetHViewPos(FHViewPos - 200); break;
    case QAbstractSlider::SliderSingleStepAdd: SetHViewPos(FHViewPos + 200); break;
    case QAbstractSlider::SliderPageStepSub: SetHViewPos(FHViewPos - viewport()->width()); break;
    case QAbstractSlider::SliderPageStepAdd: SetHViewPos(FHViewPos + viewport()->width()); break;
    case QAbstractSlider::SliderToMinimum: SetHViewPos(0); break;
    // SetHViewPos clamps INT_MAX to the widest scroll.
    case QAbstractSlider::SliderToMaximum: SetHViewPos(INT_MAX); break;
    case QAbstractSlider::SliderMove: SetHViewPos(h->sliderPosition()); break;
    default: break;
    }
    h->setSliderPosition(FHViewPos);
    emit OnScroll();
}

void TATBinHex::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    const int h = viewport()->height();
    // When the viewport grows while the last page is shown, GoEnd runs again so that the view
    // stays at the end.
    const bool grew = h > FClientHeight;
    FClientHeight = h;
    Redraw();
    if (grew && FViewAtEnd)
        GoEnd();
}

void TATBinHex::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange)
        Redraw();
}

// ---- moving the view --------------------------------------------------------------------------

void TATBinHex::SetViewPos(Int64 P, bool ARedraw)
{
    // Clamped to LastPos, then rounded down to the start of its line. An unchanged top does
    // nothing, not even emitting OnScroll.
    if (P < 0 || !FOpen)
        return;
    P = std::min(P, LastPos());
    P -= P % kBytesPerLine;
    if (P == FViewPos)
        return;
    FViewPos = P;
    LoadWindow(P);
    if (ARedraw)
        Redraw();
    emit OnScroll();
}

void TATBinHex::SetPosOffset(Int64 Value)
{
    // Both ends go through GoTop and GoEnd, which also reset the horizontal scroll.
    if (Value <= 0)
        GoTop();
    else if (Value >= LastPos())
        GoEnd();
    else
        SetViewPos(Value);
}

void TATBinHex::LineUp(Int64 N)
{
    // Moving up past offset 0 stops at the top instead of going negative.
    if (FViewPos < N * kBytesPerLine)
        GoTop();
    else
        SetViewPos(FViewPos - N * kBytesPerLine);
}

void TATBinHex::LineDown(Int64 N)
{
    SetViewPos(LineDownPos(FViewPos, N, FFileSize, FLinesPerPage));
}

// At least one line, so even a viewport too short to hold a line still moves.
void TATBinHex::PageUp() { LineUp(std::max(1, FLinesPerPage)); }
void TATBinHex::PageDown() { LineDown(std::max(1, FLinesPerPage)); }

void TATBinHex::GoTop()
{
    // GoTop and GoEnd always redraw, even when SetViewPos found the top unchanged, because the
    // horizontal position was reset.
    FHViewPos = 0;
    SetViewPos(0);
    Redraw();
}

void TATBinHex::GoEnd()
{
    FHViewPos = 0;
    SetViewPos(MaxTop(FFileSize, FLinesPerPage));
    Redraw();
}

void TATBinHex::SetHViewPos(int X, bool ARedraw)
{
    const int max = std::max(0, ContentWidth() - viewport()->width());
    X = std::clamp(X, 0, max);
    if (X == FHViewPos)
        return;
    FHViewPos = X;
    if (ARedraw)
        Redraw();
    emit OnScroll();
}

void TATBinHex::GoToByte(Int64 aByte, bool ARedraw)
{
    if (!FOpen)
        return;
    // The top from GoToBytePos is assigned directly, so the window is checked and OnScroll is
    // emitted even when the view does not move.
    FViewPos = GoToBytePos(aByte, FFileSize, FLinesPerPage);
    LoadWindow(FViewPos);
    if (ARedraw)
        Redraw();
    emit OnScroll();
}

void TATBinHex::GoToLine(Int64 aLine, bool ARedraw)
{
    aLine = std::max<Int64>(aLine, 0);
    // A line past the last one goes to the last page rather than overflowing.
    GoToByte(aLine > LastPos() / kBytesPerLine ? LastPos() : aLine * kBytesPerLine, ARedraw);
}

void TATBinHex::GoToSector(Int64 aSector, bool)
{
    // With no sectors, or a sector at or below 0, the view goes to the top. A sector past the last
    // goes to the last line. Both paths always redraw, whatever the second argument.
    if (FLinesPerSector <= 0 || aSector <= 0) {
        GoToLine(0, true);
        return;
    }
    const Int64 lines = hexlayout::LinesCount(FFileSize);
    GoToLine(aSector > lines / FLinesPerSector ? lines : aSector * FLinesPerSector, true);
}

// ---- selection -------------------------------------------------------------------------------------

void TATBinHex::SetSelection(Int64 AStart, Int64 ALength, bool AScroll, bool, bool ARedraw)
{
    // Negative starts, starts past LastPos and negative lengths are ignored. The length is cut at
    // the end of the data: with LastPos 99 and one-byte characters, start 90 with length 50 gives
    // 10.
    if (AStart < 0 || AStart > LastPos() || ALength < 0)
        return;
    const bool changed = AStart != FSelStart || ALength != FSelLength;
    if (changed) {
        FSelStart = AStart;
        FSelLength = std::min(ALength, LastPos() + CharSize() - AStart);
    }
    // Scrolling happens even when the selection is unchanged, putting its line
    // TextSearchIndentVert lines below the top.
    if (AScroll)
        Scroll(AStart, TextSearchIndentVert, TextSearchIndentHorz, false);
    if (ARedraw)
        Redraw();
    if (changed)
        emit OnSelectionChange();
}

void TATBinHex::SelectAll() { SetSelection(0, FFileSize, false, true, true); }
void TATBinHex::SelectNone() { SetSelection(0, 0, false, true, true); }

void TATBinHex::Scroll(Int64 APos, int AIndentVert, int AIndentHorz, bool ARedraw)
{
    const Int64 top = std::max<Int64>(0, (APos / kBytesPerLine) * kBytesPerLine - Int64(AIndentVert) * kBytesPerLine);
    SetViewPos(top);
    // The immediate repaint rebuilds FStrings for the new top before the horizontal position is
    // looked up in it.
    viewport()->repaint();
    for (const auto &l : FStrings) {
        if (APos < l.Pos || APos >= l.Pos + kBytesPerLine)
            continue;
        const int k = int((APos - l.Pos) / CharSize());
        const int x = l.X + (k > 0 && k <= l.Ends.size() ? l.Ends[k - 1] : 0);
        if (x < kMargin || x >= viewport()->width() - 8)
            SetHViewPos(x + FHViewPos - kMargin - AIndentHorz * FFontWidthDigits, ARedraw);
        break;
    }
}

// ---- copying ---------------------------------------------------------------------------------------

void TATBinHex::CopyToClipboard()
{
    // Only one copy runs at a time; a request made while a copy is still reading is ignored.
    if (!FOpen || FSelLength <= 0 || !OnReadBuffer || FCopying)
        return;
    // The copy is capped at MaxClipboardDataSizeMb mebibytes, so a larger selection copies only
    // its start.
    const Int64 count = std::min<Int64>(FSelLength, Int64(MaxClipboardDataSizeMb) * 1048576);
    auto r = std::make_shared<TLoadResult>();
    r->Gen = ++FCopyGen;
    r->Pos = FSelStart;
    FCopying = true;
    // As with loads, the worker holds only copies and reports through the mailbox, with Copy set.
    std::thread([read = OnReadBuffer, mailbox = FMailbox, r, count] {
        RunRead(read, r->Pos, int(count), r->Data, r->Delivered, r->Ok);
        mailbox->Post(r, true);
    }).detach();
}

void TATBinHex::CopyArrived(const std::shared_ptr<TLoadResult> &R)
{
    // A copy from before a reopen or close, both of which bump FCopyGen, is dropped.
    if (R->Gen != FCopyGen || !FCopying)
        return;
    FCopying = false;
    // Bytes that could not be read are not zeros: a copy that would hold them is refused.
    if (!R->Ok || R->Delivered.count(true) != R->Delivered.size()) {
        AskUser({QStringLiteral("The selection holds bytes that cannot be read from the disk; nothing was copied."),
                 QStringLiteral("Viewer"), TMsgIcon::Error, mbOK, mbOK});
        emit CopyDone(false);
        return;
    }
    QClipboard *cb = QApplication::clipboard();
    if (!cb) {
        AskUser({QStringLiteral("Cannot copy data to Clipboard"), QStringLiteral("Viewer"), TMsgIcon::Error, mbOK, mbOK});
        emit CopyDone(false);
        return;
    }
    // BytesToText decodes the bytes with the current encoding and byte order, turning zero bytes
    // into blanks.
    cb->setText(BytesToText(R->Data));
    emit CopyDone(true);
}
