// The hex view over in-memory and generated sources, driven by keys and the mouse.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/widgets/uATBinHex.h"
#include "_shared_units/units/widgets/uATBinHexLayout.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <cstring>
#include <thread>
#include <QTest>
#include <atomic>
#include <memory>

using plendor::test::WaitUntil;
using Int64 = std::int64_t;

namespace {

// Serves bytes from a generator; bytes in Holes are not delivered, and a read that starts in
// Fail reports failure.
struct FakeSource {
    std::function<unsigned char(Int64)> Byte = [](Int64 p) { return (unsigned char)(p * 7 + (p >> 8)); };
    std::function<bool(Int64)> Hole = [](Int64) { return false; };
    bool FailAll = false;

    TATBinHex::TReadBuffer Reader() const
    {
        const FakeSource s = *this;
        return [s](char *b, int n, THexDelivered &d, Int64 pos) {
            if (s.FailAll)
                return false;
            int from = -1;
            for (int i = 0; i <= n; ++i) {
                const bool ok = i < n && !s.Hole(pos + i);
                if (ok && i < n)
                    b[i] = char(s.Byte(pos + i));
                if (ok && from < 0)
                    from = i;
                if (!ok && from >= 0) {
                    d.Add(from, i - from);
                    from = -1;
                }
            }
            return !d.IsEmpty();
        };
    }
};

class HexView : public ::testing::Test {
protected:
    void SetUp() override
    {
        v = std::make_unique<TATBinHex>();
        v->resize(900, 500);
        v->show();
        v->lngByte = QStringLiteral("Byte: %s");
        v->lngSector = QStringLiteral("Sector: %s");
        v->lngFromStart = QStringLiteral("From start: %s");
    }
    void Open(const FakeSource &s, Int64 size, int bps = 512)
    {
        v->OnReadBuffer = s.Reader();
        v->SetBytesPerSector(bps);
        v->OpenBuf(size, true);
        Settle();
    }
    void OpenBytes(const QByteArray &bytes, int bps = 0)
    {
        FakeSource s;
        s.Byte = [bytes](Int64 p) { return (unsigned char)bytes[qsizetype(p)]; };
        Open(s, bytes.size(), bps);
    }
    void Settle()
    {
        ASSERT_TRUE(WaitUntil([&] { return !v->IsLoading(); }));
        QApplication::processEvents();
        v->viewport()->repaint();
    }
    int D() const { return QFontMetrics(v->font()).horizontalAdvance(u'0'); }
    int H() const { return QFontMetrics(v->font()).height() + 3; }
    // A point over the text column's character Column of the page's line Line, at its left
    // quarter; and over byte Column's hex digits.
    QPoint TextPoint(int Line, int Column) const
    {
        return {hexlayout::kMargin + (v->OffsetDigits() + 3 * 16 + 4) * D() + Column * D() + D() / 4, Line * H() + H() / 2};
    }
    QPoint HexPoint(int Line, int Column) const
    {
        return {hexlayout::kMargin + (v->OffsetDigits() + 2 + 3 * Column) * D() + (Column >= 8 ? D() : 0) + D() / 2,
                Line * H() + H() / 2};
    }
    QString CopyText()
    {
        QApplication::clipboard()->setText(QStringLiteral("<none>"));
        std::atomic<int> done{-1};
        auto c = QObject::connect(v.get(), &TATBinHex::CopyDone, [&](bool ok) { done = ok; });
        QTest::keyClick(v.get(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return done >= 0; }));
        QObject::disconnect(c);
        return done == 1 ? QApplication::clipboard()->text() : QString();
    }
    std::unique_ptr<TATBinHex> v;
};

}  // namespace

TEST_F(HexView, SelectAllAndCopyInTwoEncodings)
{
    OpenBytes(QByteArray("Hi\0\xC0\xE9", 5));
    QTest::keyClick(v.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(v->SelStart(), 0);
    EXPECT_EQ(v->SelLength(), 5);
    v->SetTextEncoding(vEncANSI);
    EXPECT_EQ(CopyText(), QStringLiteral("Hi \u00C0\u00E9"));  // the zero byte becomes a blank
    v->SetTextEncoding(vEncCyrWin);
    EXPECT_EQ(CopyText(), QStringLiteral("Hi \u0410\u0439"));
}

TEST_F(HexView, CharactersOfTheTextColumn)
{
    OpenBytes(QByteArray("\x41\x00\x42\x00\x09\x01\x7F\xB0", 8));
    v->SetTextEncoding(vEncUnicodeLE);
    EXPECT_EQ(v->GetChar(0), QChar(u'A'));
    EXPECT_EQ(v->GetChar(2), QChar(u'B'));
    v->SetFileUnicodeFormat(vbUnicodeFmtBE);
    EXPECT_EQ(v->GetChar(0), QChar(char16_t(0x4100)));
    v->SetTextEncoding(vEncUSOEM);
    EXPECT_EQ(v->GetChar(7), QChar(u'░'));
    // Tab and control characters show as full stops in every page.
    for (TATEncoding e : {vEncANSI, vEncOEM, vEncUSOEM, vEncKOI8})
        for (Int64 p : {4, 5, 6}) {
            v->SetTextEncoding(e);
            EXPECT_EQ(v->GetChar(p), QChar(u'.')) << EncodingDisplayName(e).toStdString() << " " << p;
        }
    // A source that starts with FE FF reads big-endian from the open on.
    OpenBytes(QByteArray("\xFE\xFF\x00\x41", 4));
    EXPECT_EQ(v->FileUnicodeFormat(), vbUnicodeFmtBE);
    v->SetTextEncoding(vEncUnicodeLE);
    EXPECT_EQ(v->GetChar(2), QChar(u'A'));
}

TEST_F(HexView, ClickAndDragRules)
{
    FakeSource s;
    s.Byte = [](Int64 p) { return (unsigned char)('a' + p % 26); };
    Open(s, 4096);
    // A click on the hex digits selects nothing; a drag from the text column of line 3 to the
    // hex area of line 5 selects from the clicked character to the start of line 5.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, HexPoint(2, 5));
    EXPECT_EQ(v->SelLength(), 0);
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, TextPoint(3, 5));
    QTest::mouseMove(v->viewport(), HexPoint(5, 9));
    QMouseEvent move(QEvent::MouseMove, HexPoint(5, 9), v->viewport()->mapToGlobal(HexPoint(5, 9)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v->viewport(), &move);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, HexPoint(5, 9));
    EXPECT_EQ(v->SelStart(), 3 * 16 + 5);
    EXPECT_EQ(v->SelLength(), 5 * 16 - (3 * 16 + 5));
    // Shift+click before the anchor selects from the clicked position up to the anchor.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, TextPoint(4, 0));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ShiftModifier, TextPoint(2, 0));
    EXPECT_EQ(v->SelStart(), 32);
    EXPECT_EQ(v->SelLength(), 32);
}

TEST_F(HexView, ShiftClickRightAfterOpenSelectsFromTheStart)
{
    Open(FakeSource(), 4096);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ShiftModifier, TextPoint(1, 3));
    EXPECT_EQ(v->SelStart(), 0);
    EXPECT_EQ(v->SelLength(), 16 + 3 + 1);
}

TEST_F(HexView, DoubleClickSelectsAWordAndTripleClickTheLine)
{
    OpenBytes(QByteArray("foo bar bazz qux\r\nnext line here!!"));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, TextPoint(0, 5));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, TextPoint(0, 5));
    EXPECT_EQ(v->SelStart(), 4);
    EXPECT_EQ(v->SelLength(), 3);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, TextPoint(0, 5));
    // The line reaches the edge of the source: the carriage return shows as ".", not as an
    // end of line.
    EXPECT_EQ(v->SelStart(), 0);
    EXPECT_EQ(v->SelLength(), 34);
}

TEST_F(HexView, HintNamesByteSectorAndOffset)
{
    Open(FakeSource(), 1 << 20, 512);
    v->GoToByte(992);
    Settle();
    ASSERT_EQ(v->PosOffset(), 992);
    EXPECT_EQ(v->HintAt(HexPoint(0, 8)),
              QStringLiteral("Byte: 488 (0x1E8)\nSector: 1 (0x1)\nFrom start: 1,000 (0x3E8)"));
    v->lngFromStart.clear();
    EXPECT_EQ(v->HintAt(HexPoint(0, 8)), QStringLiteral("Byte: 488 (0x1E8)\nSector: 1 (0x1)"));
    // Over the offsets: the sector alone; over the text column: nothing.
    EXPECT_EQ(v->HintAt(QPoint(3, H() / 2)), QStringLiteral("Sector: 1 (0x1)"));
    EXPECT_EQ(v->HintAt(TextPoint(0, 3)), QString());
    // Without sectors the byte counts from the start.
    v->SetBytesPerSector(0);
    EXPECT_EQ(v->HintAt(HexPoint(0, 8)), QStringLiteral("Byte: 1,000 (0x3E8)"));
}

TEST_F(HexView, GoToOperations)
{
    Open(FakeSource(), 1 << 20, 512);
    v->GoToSector(3);
    EXPECT_EQ(v->PosOffset(), 1536);
    v->GoToLine(-5);
    EXPECT_EQ(v->PosOffset(), 0);
    v->GoToByte(1000);
    EXPECT_EQ(v->PosOffset(), 992);
    v->GoToByte(Int64(1) << 62);
    EXPECT_EQ(v->PosOffset(), hexlayout::MaxTop(1 << 20, v->LinesPerPage()));
    v->GoToLine(Int64(1) << 61);  // would overflow as bytes
    EXPECT_EQ(v->PosOffset(), hexlayout::MaxTop(1 << 20, v->LinesPerPage()));
    v->SetBytesPerSector(0);
    v->GoToSector(3);
    EXPECT_EQ(v->PosOffset(), 0);
    // A mark under every 256th line with 4096-byte sectors, none for 520.
    v->SetBytesPerSector(4096);
    EXPECT_EQ(v->LinesPerSector(), 256);
    v->SetBytesPerSector(520);
    EXPECT_EQ(v->LinesPerSector(), 0);
}

TEST_F(HexView, GeneratedSourcesReachTheirLastLine)
{
    for (Int64 size : {Int64(5) << 30, Int64(8) << 40}) {
        FakeSource s;
        Open(s, size);
        QTest::keyClick(v.get(), Qt::Key_End, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(v->PosOffset(), hexlayout::MaxTop(size, v->LinesPerPage())) << size;
        unsigned char b = 0;
        ASSERT_TRUE(v->ByteAt(size - 1, b)) << size;
        EXPECT_EQ(b, s.Byte(size - 1));
        EXPECT_EQ(v->verticalScrollBar()->value(), v->verticalScrollBar()->maximum());
        // And back through the scroll bar's top.
        v->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        EXPECT_EQ(v->PosOffset(), 0);
    }
    EXPECT_EQ(v->OffsetDigits(), 12);
}

TEST_F(HexView, UnreadableBytesAreNotZeros)
{
    FakeSource s;
    s.Hole = [](Int64 p) { return p >= 0x100 && p < 0x200; };
    Open(s, 4096);
    EXPECT_TRUE(v->FileReadOK());
    unsigned char b = 0;
    EXPECT_TRUE(v->ByteAt(0xFF, b));
    EXPECT_FALSE(v->ByteAt(0x100, b));
    EXPECT_EQ(v->GetChar(0x150), QChar(u'?'));
    EXPECT_TRUE(v->ByteAt(0x200, b));
    // A copy over the hole says so and leaves the clipboard alone.
    TMsgRequest asked;
    TMsgHandler old = SetMessageHandler([&](const TMsgRequest &r) {
        asked = r;
        return mbOK;
    });
    v->SetSelection(0xF0, 0x20, false, true, true);
    EXPECT_EQ(CopyText(), QString());
    EXPECT_TRUE(asked.Text.contains(QStringLiteral("cannot be read")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<none>"));
    v->SetSelection(0x200, 4, false, true, true);
    EXPECT_EQ(CopyText().size(), 4);
    SetMessageHandler(old);
}

TEST_F(HexView, FailingSourceShowsTheErrorWithoutScrollBars)
{
    FakeSource s;
    s.FailAll = true;
    Open(s, 1 << 20);
    EXPECT_FALSE(v->FileReadOK());
    EXPECT_EQ(v->verticalScrollBar()->maximum(), 0);
    // Keys still move the view, and a page beyond the failed window reads again.
    v->GoToByte(500000);
    Settle();
    EXPECT_FALSE(v->FileReadOK());
}

TEST_F(HexView, ClosingAbandonsAHangingLoad)
{
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto calls = std::make_shared<std::atomic<int>>(0);
    v->OnReadBuffer = [release, calls](char *b, int n, THexDelivered &d, Int64) {
        ++*calls;
        while (!*release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::memset(b, 0x55, size_t(n));
        d.Add(0, n);
        return true;
    };
    v->OpenBuf(1 << 20, true);
    ASSERT_TRUE(WaitUntil([&] { return *calls == 1; }));
    EXPECT_TRUE(v->IsLoading());
    QApplication::processEvents();  // the window stays responsive meanwhile
    v->Close(true);
    FakeSource s;
    Open(s, 4096);
    *release = true;
    // The late result of the first source is dropped: the second source's bytes stay.
    WaitUntil([] { return false; }, 100);
    unsigned char b = 0;
    ASSERT_TRUE(v->ByteAt(5, b));
    EXPECT_EQ(b, s.Byte(5));
}
