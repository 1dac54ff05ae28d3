#pragma once
// TATBinHex: the scrolling hex view in which the user inspects raw bytes of a drive, a found
// file or a data stream. It never holds the whole source: the host gives the size and a read
// callback, and the view keeps a window of 180,000 bytes around the page it shows.
//
// Reads never run on the user-interface thread: a disk that hangs on a bad sector must not
// freeze the window. Each window load and each copy runs the callback on a worker thread of
// its own; while a load runs, lines outside the window already loaded wait as placeholders,
// and closing or reopening drops a load still running (its thread ends on its own once the
// read returns). The callback therefore reads through a reader that is safe on any thread
// and that it owns (captured by value), never through widgets or the engine's globals.
//
// The callback says which bytes it delivered. Bytes it did not deliver are not zeros: they
// are drawn as "??" in the error colour, and a copy that would take them is refused.
#include "_shared_units/units/uCodePages.h"

#include <QAbstractScrollArea>
#include <QBitArray>
#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QMenu;
class QTimer;

// The byte ranges a read delivered, as offsets into the read's buffer.
class THexDelivered {
public:
    void Add(int From, int Count);
    // Bytes delivered from the start of the buffer without a gap.
    int BytesRead() const;
    bool IsEmpty() const { return FRanges.isEmpty(); }
    // Marks the delivered bytes in Bits (sized to the buffer).
    void MarkInto(QBitArray &Bits) const;
    const QVector<QPair<int, int>> &Ranges() const { return FRanges; }

private:
    QVector<QPair<int, int>> FRanges;  // (from, count), as added
};

enum TATUnicodeFormat { vbUnicodeFmtUnknown, vbUnicodeFmtLE, vbUnicodeFmtBE };

class TATBinHex : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Int64 = std::int64_t;
    // Reads up to ACount bytes at source position APos into ABuffer (zero-filled before) and
    // records in ADelivered which of them it delivered; false when it delivered none. Runs on
    // a worker thread, also while the user-interface thread goes on.
    using TReadBuffer = std::function<bool(char *ABuffer, int ACount, THexDelivered &ADelivered, Int64 APos)>;

    explicit TATBinHex(QWidget *Parent = nullptr);
    ~TATBinHex() override;

    TReadBuffer OnReadBuffer;

    // Opens the callback source of ASize bytes (closing what was open) and starts loading its
    // first window. Without OnReadBuffer nothing is opened.
    bool OpenBuf(Int64 ASize, bool ARedraw);
    bool Close(bool ARedraw);
    void Redraw();

    Int64 FileSize() const { return FFileSize; }
    bool FileReadOK() const { return FFileOK; }
    // A window load or a copy is running.
    bool IsLoading() const { return FLoading; }

    int BytesPerSector() const { return FBytesPerSector; }
    void SetBytesPerSector(int Value);
    int LinesPerSector() const { return FLinesPerSector; }

    Int64 PosOffset() const { return FViewPos; }
    void SetPosOffset(Int64 Value);
    Int64 SelStart() const { return FSelStart; }
    Int64 SelLength() const { return FSelLength; }
    TATEncoding TextEncoding() const { return FTextEncoding; }
    void SetTextEncoding(TATEncoding Value);
    TATUnicodeFormat FileUnicodeFormat() const { return FFileUnicodeFmt; }
    void SetFileUnicodeFormat(TATUnicodeFormat Value);
    int LinesPerPage() const { return FLinesPerPage; }
    int OffsetDigits() const { return FHexOffsetLen; }

    // Colours; they take effect at the next drawing.
    QColor TextColorBackOffset{0xEC, 0xEC, 0xEC};
    QColor TextColorHex{0x00, 0x00, 0x80};
    QColor TextColorHex2{0x00, 0x00, 0xFF};
    QColor TextColorHexBack;
    QColor TextColorLines{0x80, 0x80, 0x80};
    QColor TextColorError{Qt::red};
    QColor ColorSelectedText, ColorSelectedTextBack;
    int TextSearchIndentVert = 5, TextSearchIndentHorz = 5;
    int MaxClipboardDataSizeMb = 16;
    // Hint formats, each with one "%s": byte in sector, sector, byte from the start.
    QString lngByte, lngSector, lngFromStart;

    // Moving the view.
    void LineUp(Int64 N);
    void LineDown(Int64 N);
    void PageUp();
    void PageDown();
    void GoTop();
    void GoEnd();
    void SetHViewPos(int X, bool ARedraw = true);
    void GoToByte(Int64 aByte, bool ARedraw = true);
    void GoToLine(Int64 aLine, bool ARedraw = true);
    void GoToSector(Int64 aSector, bool ARedraw = true);

    // Selection.
    void SetSelection(Int64 AStart, Int64 ALength, bool AScroll, bool AFireEvent, bool ARedraw);
    void SelectAll();
    void SelectNone();
    void Scroll(Int64 APos, int AIndentVert, int AIndentHorz, bool ARedraw);
    // Copies the selection (at most MaxClipboardDataSizeMb MiB) as text in the current
    // encoding; the read runs off the user-interface thread and the clipboard is filled when
    // it is done.
    void CopyToClipboard();

    // The sector of the line at page height Y; false with sectors off.
    bool GetCurrentSector(int Y, Int64 &ASector) const;
    bool GetByteFromStart(int X, int Y, Int64 &AByte) const;
    bool GetByteInSector(int X, int Y, Int64 &AByte) const;
    // The hint for a point of the page: sector, byte in sector and byte from the start.
    QString HintAt(QPoint P) const;
    // Source position under a point of the page, -1 when nothing is drawn.
    Int64 PosAt(QPoint P) const;

    // The encodings list: fills the combo box with the installed entries and takes over its
    // choice; the menu pops up at a screen point.
    void FillEncodingsList(QComboBox *AComboBox, const QString &Separator);
    void TextEncodingsMenu(QPoint AScreen);

    // Character shown for the byte (or UTF-16 unit) at Pos of the loaded window.
    QChar GetChar(Int64 Pos) const;
    // The byte at Pos when the loaded window holds it and it was delivered.
    bool ByteAt(Int64 Pos, unsigned char &B) const;
    // Characters shown for the bytes in the current encoding (for copying and the tests).
    QString BytesToText(const QByteArray &Bytes) const;

signals:
    void OnScroll();
    void OnSelectionChange();
    void OnOptionsChange();
    // A copy ended: Ok false when the selection held bytes that could not be read.
    void CopyDone(bool Ok);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    bool viewportEvent(QEvent *) override;
    void scrollContentsBy(int, int) override {}
    void changeEvent(QEvent *) override;

private:
    struct TLoadResult;
    struct TMailbox;

    int CharSize() const { return IsUnicodeEncoding(FTextEncoding) ? 2 : 1; }
    Int64 LastPos() const { return FFileSize > 0 ? FFileSize - 1 : 0; }
    void ResetState();
    void LoadWindow(Int64 Pos);
    void StartLoad(Int64 BufferPos);
    void LoadArrived(const std::shared_ptr<TLoadResult> &R);
    void CopyArrived(const std::shared_ptr<TLoadResult> &R);
    void SetViewPos(Int64 P, bool ARedraw = true);
    void MeasureFont();
    void UpdateScrollBars();
    void OnVScrollAction(int Action);
    void OnHScrollAction(int Action);
    int ContentWidth() const;
    bool InWindow(Int64 Pos) const;
    bool IsSelected(Int64 Pos) const;
    void ExtendSelectionTo(QPoint P);
    void SelectAround(Int64 P, bool Line);
    void AutoScrollTick();
    void NiceScrollTick();
    void SetNiceScroll(bool On);
    void EncodingListChange(QComboBox *Box, int Index);
    QString FormatHintNumber(Int64 N) const;

    std::shared_ptr<TMailbox> FMailbox;

    // Source and window.
    bool FOpen = false;
    Int64 FFileSize = 0;
    bool FFileOK = true;
    QByteArray FBuffer;    // the loaded window
    QBitArray FDelivered;  // which bytes of it were delivered
    Int64 FBufferPos = 0;
    bool FBufferLoaded = false;
    bool FLoading = false;
    Int64 FLoadingPos = -1;  // window position of the running load
    Int64 FWantedPos = -1;   // window position to load once the running load ends
    std::uint64_t FLoadGen = 0;
    bool FCopying = false;
    std::uint64_t FCopyGen = 0;
    TATUnicodeFormat FFileUnicodeFmt = vbUnicodeFmtUnknown;

    // View.
    Int64 FViewPos = 0;
    int FHViewPos = 0;
    bool FViewAtEnd = false;
    Int64 FViewPageSize = 0;
    Int64 FSelStart = 0, FSelLength = 0;
    int FClientHeight = 0;
    int FLinesPerPage = 0;
    struct TLinePos {
        QString Str;
        QVector<int> Ends;  // right edge of each character, from the line's x
        int X = 0, Y = 0;
        Int64 Pos = 0;
    };
    QVector<TLinePos> FStrings;

    // Font measures.
    int FFontHeight = 16, FFontWidthDigits = 8;
    int FHexOffsetLen = 8;

    int FBytesPerSector = 0;
    int FLinesPerSector = 0;
    TATEncoding FTextEncoding = vEncANSI;

    // Mouse.
    bool FMouseDown = false;
    Int64 FMouseStart = -1, FMouseStartShift = -1, FMouseStartDbl = -1;
    bool FMouseDblClick = false, FMouseTriClick = false;
    qint64 FMouseTriTime = 0;
    enum { vmPosInner, vmPosUpper, vmPosLower, vmPosLefter, vmPosRighter } FMouseRelativePos = vmPosInner;
    QPoint FMouseLast;
    bool FMouseNiceScroll = false;
    QPoint FMouseNiceScrollPos;
    QTimer *FTimerAutoScroll = nullptr, *FTimerNiceScroll = nullptr;

    int FCurrentItemIndex = -1;
    QMenu *FMenuCodepages = nullptr, *FMenuCodepagesUn = nullptr;
};
