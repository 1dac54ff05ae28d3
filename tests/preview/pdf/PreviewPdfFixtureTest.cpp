// The PDF documents and web pages of preview-pdf.img previewed the way the window previews
// them: the volume analysed, each found file shown in a preview pane whose PDF pages come
// from the real decoding helper, thumbnails and details through the pane's host. A TCP
// listener on the address every fixture names must never see a connection.
#include "_shared_units/units/gui/uInertText.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "preview/frames/uPdfPageView.h"
#include "preview/frames/uPreviewHtml.h"
#include "preview/frames/uPreviewPDF.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/host/uProtectedThumbnail.h"
#include "preview/pane/uNumberLabel.h"
#include "preview/pane/uPreview.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/uPasswordPrompt.h"
#include "preview/uPreviewLink.h"
#include "preview/uThumbnailStore.h"
#include "tests/preview/PreviewFixture.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <algorithm>
#include <array>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

const QString kImage = QStringLiteral("preview-pdf.img");
constexpr quint16 kListenerPort = 47631;


void Pump(int Ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Dark pixels of a picture (every other row and column): print. Thumbnails are small and
// smoothed, so their print is lighter.
int InkPixels(const QImage &Image, int Darker = 80)
{
    int ink = 0;
    const QImage img = Image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QRgb c = img.pixel(x, y);
            if (qGray(c) < Darker)
                ++ink;
        }
    return ink;
}

class PreviewPdfFixtureTest : public PreviewFixture {
protected:
    void SetUp() override
    {
        if (!haveFixture(kImage))
            GTEST_SKIP() << "preview-pdf.img fixture not built";
        // The tests of this suite run as processes of their own, side by side under CTest: each
        // waits until the one before it has let the port go.
        QElapsedTimer wait;
        wait.start();
        while (!Listener.listen(QHostAddress::LocalHost, kListenerPort) && wait.elapsed() < 120000)
            QThread::msleep(50);
        ASSERT_TRUE(Listener.isListening()) << "port 47631 is taken";
        ASSERT_TRUE(MountFixture(kImage));
        PreviewPasswords.Set(TPasswordKind::PDF, QString());
        // The lock panel's two texts, which the flows below must tell apart.
        s_PreviewMain.Set(34, QStringLiteral("The document is password protected"));
        s_PreviewMain.Set(38, QStringLiteral("The password is not correct"));
        OpenPane({500, 700});
    }

    void TearDown() override
    {
        if (Pane) {
            Pane->Controller()->WaitForWorkers();
            Pane.reset();
        }
        // Nothing a document or page names was ever fetched.
        Pump(200);
        EXPECT_FALSE(Listener.hasPendingConnections()) << "a fixture reached the network";
        Listener.close();
        PreviewFixture::TearDown();
    }

    // Previews the file and waits until the pane shows it.
    int Preview(const QString &name, bool deleted = false) { return PreviewShown(name, deleted); }

    TfrPreviewPDF *Pdf() const { return Pane->frPreview_main->frPreviewPDF; }
    TfrPreviewHtml *Html() const { return Pane->frPreview_main->frPreviewHtml; }

    // The page view's picture once the current page's picture has arrived (a page waiting for
    // its picture is blank paper with a dark outline, which is no print).
    QImage ShownPages()
    {
        QImage shot;
        TPdfPageView *view = Pdf()->WPViewPDF;
        WaitFor([&] {
            if (view->CurrentPage() == 0 || view->PageImage(view->CurrentPage() - 1).isNull())
                return false;
            shot = view->viewport()->grab().toImage();
            return InkPixels(shot) > 50;
        });
        return shot;
    }

    TThumbnail Thumbnail(const QString &name)
    {
        const int n = Find(name);
        bool byPreview = false;
        int done = -1;
        Pane->OnThumbnailFinished = [&](int f, bool, bool) { done = f; };
        EXPECT_TRUE(Pane->GetThumbnail(n, byPreview)) << name.toStdString();
        EXPECT_TRUE(WaitFor([&] { return done == n; })) << name.toStdString();
        Pane->OnThumbnailFinished = nullptr;
        return Files.List[size_t(n)].FileInfo.Thumbnail();
    }

    TDetails Details(const QString &name)
    {
        const int n = Find(name);
        TDetails got;
        bool done = false;
        Pane->OnDetailsReady = [&](TFileId, const TDetails &d) {
            got = d;
            done = true;
        };
        Pane->GetDetails(n, Files.List[size_t(n)].Id);
        EXPECT_TRUE(WaitFor([&] { return done; })) << name.toStdString();
        Pane->OnDetailsReady = nullptr;
        return got;
    }

    static QString Value(const TDetails &d, const QString &caption)
    {
        for (const TDetail &r : d)
            if (!r.IsGroup && r.Caption == caption)
                return r.Value;
        return {};
    }

    QTcpServer Listener;
};

TEST_F(PreviewPdfFixtureTest, ThreePagesShowAtFitWidthAndNavigate)
{
    Preview(QStringLiteral("three.pdf"));
    ASSERT_EQ(Pane->Controller()->PreviewType(), ptPDF);
    EXPECT_EQ(Pane->frPreview_main->currentWidget(), Pdf());
    EXPECT_EQ(Pdf()->GetPageCount(), 3);
    EXPECT_EQ(Pdf()->GetCurrentPage(), 1);
    EXPECT_TRUE(Pane->tbPDF->isVisibleTo(Pane.get()));
    EXPECT_FALSE(Pdf()->pnPassword->isVisibleTo(Pdf()));
    // Fit width: the page fills the view's width less the margins.
    TPdfPageView *view = Pdf()->WPViewPDF;
    EXPECT_NEAR(view->PageWidthPixels(0), view->viewport()->width() - 2 * TPdfPageView::Gap, 8);
    EXPECT_EQ(Pane->lblPDFZoom->Label->text(), QStringLiteral("%1%").arg(Pdf()->GetCurrentZoom()));
    EXPECT_GT(InkPixels(ShownPages()), 50) << "page 1 was not drawn";

    // The pane's own buttons turn the pages.
    auto *next = qobject_cast<QToolButton *>(Pane->tbPDF->widgetForAction(Pdf()->actPDFNextPage));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(Pdf()->GetCurrentPage(), 2);
    EXPECT_EQ(Pane->lblPDFPages->Label->text(), QStringLiteral("2 / 3"));

    // Scrolling by hand moves the current page and the label with it.
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_GT(Pdf()->GetCurrentPage(), 1);
    EXPECT_EQ(Pane->lblPDFPages->Label->text(), QStringLiteral("%1 / 3").arg(Pdf()->GetCurrentPage()));
    bar->setValue(0);
    EXPECT_EQ(Pdf()->GetCurrentPage(), 1);
    EXPECT_EQ(Pane->lblPDFPages->Label->text(), QStringLiteral("1 / 3"));
    // Pages scrolled into sight are drawn too.
    Pdf()->GoPage(3);
    EXPECT_TRUE(WaitFor([&] { return InkPixels(view->viewport()->grab().toImage()) > 50; }));
    // The right button offers the page and zoom commands.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(Pdf()->pmPDF->isVisible());
        EXPECT_TRUE(Pdf()->pmPDF->actions().contains(Pdf()->actPDFZoomWidth));
        EXPECT_EQ(Pdf()->pmPDF->actions().value(0), Pane->actChangeFirstCluster);
        Pdf()->pmPDF->close();
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 20), view->viewport()->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(view->viewport(), &menu);
    Pump(100);
    Pdf()->GoPage(2);

    struct TCase {
        int Go;
        int Page;
        bool First, Prev, Next, Last;
    } cases[] = {
        {2, 2, true, true, true, true},
        {3, 3, true, true, false, false},
        {0, 1, false, false, true, true},   // GoPage(0) is page 1
        {99, 3, true, true, false, false},  // past the end: the last page
        {1, 1, false, false, true, true},
    };
    for (const TCase &c : cases) {
        bool first = false, prev = false, next = false, last = false;
        int page = -1, count = -1;
        Pdf()->OnPDFSetNavigate = [&](bool f, bool p, bool n, bool l, int pg, int pc) {
            first = f, prev = p, next = n, last = l, page = pg, count = pc;
        };
        Pdf()->GoPage(c.Go);
        EXPECT_EQ(page, c.Page) << c.Go;
        EXPECT_EQ(count, 3) << c.Go;
        EXPECT_EQ(Pdf()->GetCurrentPage(), c.Page) << c.Go;
        EXPECT_EQ((std::array{first, prev, next, last}), (std::array{c.First, c.Prev, c.Next, c.Last})) << c.Go;
        EXPECT_EQ(Pdf()->actPDFNextPage->isEnabled(), c.Next) << c.Go;
    }
}

// The first page is drawn once, at the width it is shown at: a page asked at a zoom the view
// leaves again before it arrives costs the helper a whole page for nothing.
TEST_F(PreviewPdfFixtureTest, TheFirstPageIsAskedOnceAtTheWidthShown)
{
    TPdfPageView *view = Pdf()->WPViewPDF;
    std::vector<std::pair<int, int>> asked;
    const auto ask = view->OnRequestPage;
    view->OnRequestPage = [&asked, ask](int Index, int Width) {
        asked.emplace_back(Index, Width);
        ask(Index, Width);
    };
    Preview(QStringLiteral("three.pdf"));
    EXPECT_GT(InkPixels(ShownPages()), 50) << "page 1 was not drawn";
    const auto first = std::count_if(asked.begin(), asked.end(), [](auto a) { return a.first == 0; });
    EXPECT_EQ(first, 1) << "page 1 was asked for more than once";
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), std::make_pair(0, view->PageWidthPixels(0)));
    view->OnRequestPage = ask;
}

TEST_F(PreviewPdfFixtureTest, ZoomStepsAndLimits)
{
    struct TCase {
        int From, In, Out;
    } steps[] = {{90, 100, 75}, {800, 800, 600}, {10, 20, 10}, {100, 125, 75}, {5, 10, 10}, {1000, 800, 800}};
    for (const TCase &c : steps) {
        EXPECT_EQ(TfrPreviewPDF::NextZoomIn(c.From), c.In) << c.From;
        EXPECT_EQ(TfrPreviewPDF::NextZoomOut(c.From), c.Out) << c.From;
    }

    Preview(QStringLiteral("three.pdf"));
    int reported = 0;
    Pdf()->OnPDFSetZoom = [&](int z) { reported = z; };
    struct TSet {
        int Ask, Is;
    } sets[] = {{90, 90}, {3, 10}, {5000, 800}, {150, 150}};
    for (const TSet &s : sets) {
        Pdf()->SetZoom(s.Ask);
        EXPECT_EQ(Pdf()->GetCurrentZoom(), s.Is) << s.Ask;
        EXPECT_EQ(reported, s.Is) << s.Ask;
    }
    Pdf()->SetZoom(90);
    Pdf()->ZoomIn();
    EXPECT_EQ(Pdf()->GetCurrentZoom(), 100);
    Pdf()->SetZoom(90);
    Pdf()->ZoomOut();
    EXPECT_EQ(Pdf()->GetCurrentZoom(), 75);
    Pdf()->ZoomFitPage();
    const QSize v = Pdf()->WPViewPDF->viewport()->size();
    const int fitPage = Pdf()->GetCurrentZoom();
    Pdf()->ZoomFitWidth();
    // An A4 page is taller than wide: in a tall view fitting the page gives the smaller zoom.
    EXPECT_LT(fitPage, Pdf()->GetCurrentZoom()) << v.width() << "x" << v.height();
    // The page label takes a typed number.
    Pane->lblPDFPages->OnApply(3);
    EXPECT_EQ(Pdf()->GetCurrentPage(), 3);
    EXPECT_EQ(Pane->lblPDFPages->Label->text(), QStringLiteral("3 / 3"));
}

TEST_F(PreviewPdfFixtureTest, PasswordsLockRightWrongAndRemembered)
{
    Preview(QStringLiteral("secret-alpha.pdf"));
    ASSERT_EQ(Pane->Controller()->PreviewType(), ptPDF);
    EXPECT_TRUE(Pdf()->pnPassword->isVisibleTo(Pdf()));
    EXPECT_EQ(Pdf()->lblPassword->text(), s_PreviewMain[34]);
    EXPECT_FALSE(Pane->tbPDF->isVisibleTo(Pane.get())) << "the toolbar shows while the document is locked";
    // The panel lies centred, a third of the way down.
    const QRect p = Pdf()->pnPassword->geometry();
    EXPECT_EQ(p.left(), (Pdf()->width() - p.width()) / 2);
    EXPECT_EQ(p.top(), (Pdf()->height() - p.height()) / 3);

    // Cancel keeps everything as it was.
    AnswerPasswordDialog(QString());
    Pdf()->btnPassword->click();
    EXPECT_TRUE(Pdf()->pnPassword->isVisibleTo(Pdf()));
    EXPECT_EQ(PreviewPasswords.Get(TPasswordKind::PDF), QString());

    AnswerPasswordDialog(QStringLiteral("wrong"));
    Pdf()->btnPassword->click();
    ASSERT_TRUE(WaitFor([&] { return Pdf()->lblPassword->text() == s_PreviewMain[38]; }));
    EXPECT_TRUE(Pdf()->pnPassword->isVisibleTo(Pdf()));

    AnswerPasswordDialog(QStringLiteral("alpha"));
    Pdf()->btnPassword->click();
    ASSERT_TRUE(WaitFor([&] { return !Pdf()->pnPassword->isVisibleTo(Pdf()); }));
    EXPECT_EQ(Pdf()->GetPageCount(), 3);
    EXPECT_TRUE(Pane->tbPDF->isVisibleTo(Pane.get()));
    EXPECT_GT(InkPixels(ShownPages()), 50);

    // Another file with the same password opens at once.
    Preview(QStringLiteral("secret-alpha2.pdf"));
    EXPECT_FALSE(Pdf()->pnPassword->isVisibleTo(Pdf()));
    EXPECT_EQ(Pdf()->GetPageCount(), 100);

    // One with another password says at once that the kept one is wrong.
    Preview(QStringLiteral("secret-bravo.pdf"));
    EXPECT_TRUE(Pdf()->pnPassword->isVisibleTo(Pdf()));
    EXPECT_EQ(Pdf()->lblPassword->text(), s_PreviewMain[38]);
    EXPECT_FALSE(Pane->tbPDF->isVisibleTo(Pane.get()));
}

TEST_F(PreviewPdfFixtureTest, ThumbnailsAndDetails)
{
    const TThumbnail page = Thumbnail(QStringLiteral("three.pdf"));
    EXPECT_TRUE(page.Received);
    EXPECT_FALSE(page.Broken);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(page.Image, "JPEG"));
    EXPECT_GT(InkPixels(picture), 10);

    // A protected file gets the lock placeholder, even when its password is kept.
    PreviewPasswords.Set(TPasswordKind::PDF, QStringLiteral("bravo"));
    const TThumbnail locked = Thumbnail(QStringLiteral("secret-bravo.pdf"));
    int w = 0, h = 0;
    Files.GetThumbnailSize(w, h);
    if (w <= 0 || h <= 0)
        w = h = DefaultThumbnailSide;
    EXPECT_EQ(locked.Image,
              SaveThumbnailJPEG(DrawProtectedThumbnail(QStringLiteral("secret-bravo.pdf"), w, h), w, h,
                                TPreviewController::HighQuality));

    const TDetails d = Details(QStringLiteral("three.pdf"));
    EXPECT_EQ(Value(d, QStringLiteral("Title")), QStringLiteral("Three pages"));
    EXPECT_EQ(Value(d, QStringLiteral("Author")), QStringLiteral("Plendor fixture"));
    // The creation date is a date, not the raw "D:" text.
    const QString created = Value(d, QStringLiteral("CreationDate"));
    EXPECT_FALSE(created.isEmpty());
    EXPECT_FALSE(created.startsWith(QStringLiteral("D:"))) << created.toStdString();
    EXPECT_TRUE(created.contains(QStringLiteral("2009"))) << created.toStdString();
}

TEST_F(PreviewPdfFixtureTest, DamagedAndActiveDocumentsDoNothingHarmful)
{
    // A document cut in half: poppler's reconstruction shows pages, or the icon stands in.
    Preview(QStringLiteral("cut.pdf"));
    const TPreviewType cut = Pane->Controller()->PreviewType();
    EXPECT_TRUE(cut == ptPDF || cut == ptClear);
    if (cut == ptPDF) {
        EXPECT_GE(Pdf()->GetPageCount(), 1);
    }
    (void)Thumbnail(QStringLiteral("cut.pdf"));
    (void)Details(QStringLiteral("cut.pdf"));

    // JavaScript on opening and a link: the pages show, a click on the link does nothing.
    Preview(QStringLiteral("actions.pdf"));
    ASSERT_EQ(Pane->Controller()->PreviewType(), ptPDF);
    const QImage shot = ShownPages();
    EXPECT_GT(InkPixels(shot), 50);
    QTest::mouseClick(Pdf()->WPViewPDF->viewport(), Qt::LeftButton, {}, QPoint(60, 40));
    Pump(300);
    EXPECT_EQ(Pdf()->GetPageCount(), 3);

    // The deleted copy reads like the live one.
    Preview(QStringLiteral("deleted three.pdf"), true);
    EXPECT_EQ(Pane->Controller()->PreviewType(), ptPDF);
    EXPECT_EQ(Pdf()->GetPageCount(), 3);

    // Another kind shown: the PDF frame lets its document go.
    Preview(QStringLiteral("cp1251.html"));
    EXPECT_EQ(Pane->Controller()->PreviewType(), ptHtml);
    EXPECT_EQ(Pdf()->GetPageCount(), 0);
    EXPECT_FALSE(Pdf()->CanShowMenuButtons());
}

TEST_F(PreviewPdfFixtureTest, WebPagesLoadNothingAndFollowNoLink)
{
    Preview(QStringLiteral("resources.html"));
    ASSERT_EQ(Pane->Controller()->PreviewType(), ptHtml);
    TNoLinkBrowser *browser = Html()->hvMain;
    QTextDocument *doc = browser->document();
    EXPECT_EQ(doc->metaInformation(QTextDocument::DocumentTitle), QStringLiteral("Resources page"));
    EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("A found web page")));
    EXPECT_FALSE(doc->toPlainText().contains(QStringLiteral("script ran")));
    // Every resource the page names is answered without reading it, the local file too: a
    // picture by a blank one (an empty answer would make Qt load the name as a file), a style
    // sheet by nothing.
    for (const char *url : {"http://127.0.0.1:47631/picture.png", "file:///etc/hostname", "hostname",
                            "http://127.0.0.1:47631/style.css", "style.css"}) {
        EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(url))).value<QImage>(),
                  BlankPicture())
            << url;
        EXPECT_FALSE(doc->resource(QTextDocument::StyleSheetResource, QUrl(QString::fromLatin1(url))).isValid()) << url;
    }
    // A click on the link stays on the page.
    const QTextCursor link = doc->find(QStringLiteral("never followed"));
    ASSERT_FALSE(link.isNull());
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(link).center());
    Pump(300);
    EXPECT_TRUE(browser->source().isEmpty());
    EXPECT_EQ(browser->document(), doc);
    // Right to left is the only mode without a horizontal bar.
    EXPECT_EQ(browser->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    Preview(QStringLiteral("cp1251.html"));
    EXPECT_EQ(Html()->hvMain->document()->metaInformation(QTextDocument::DocumentTitle),
              QString::fromUtf8("Русская страница"));
    EXPECT_TRUE(Html()->hvMain->toPlainText().contains(QString::fromUtf8("Съешь же ещё")));

    // The whole page is shown; details and thumbnail read its first 8 KiB only.
    Preview(QStringLiteral("late-title.html"));
    EXPECT_EQ(Html()->hvMain->document()->metaInformation(QTextDocument::DocumentTitle),
              QStringLiteral("Title after 8 KiB"));
    auto hasValue = [](const TDetails &d, const QString &value) {
        return std::any_of(d.begin(), d.end(), [&](const TDetail &r) { return !r.IsGroup && r.Value == value; });
    };
    EXPECT_FALSE(hasValue(Details(QStringLiteral("late-title.html")), QStringLiteral("Title after 8 KiB")));
    const TDetails russian = Details(QStringLiteral("cp1251.html"));
    EXPECT_TRUE(hasValue(russian, QString::fromUtf8("Русская страница")));
    EXPECT_TRUE(hasValue(russian, QStringLiteral("windows-1251")));  // the charset row

    // Right to left: the page wraps, with a vertical bar only.
    blnRightToLeft = true;
    Preview(QStringLiteral("resources.html"));
    blnRightToLeft = false;
    EXPECT_EQ(Html()->hvMain->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    const TThumbnail thumb = Thumbnail(QStringLiteral("resources.html"));
    EXPECT_FALSE(thumb.Broken);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(thumb.Image, "JPEG"));
    EXPECT_GT(InkPixels(picture, 200), 10) << "the page's heading was not drawn";
}

}  // namespace
