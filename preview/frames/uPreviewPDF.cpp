/*
 * Shows PDF files in the preview pane through a document object that asks a decode helper for
 * layout, pages, thumbnails and details. The recipes run on workers: the preview one reads the
 * layout with the remembered password and hands the document to Show, which shows either the pages
 * or the password panel. Page pictures and a retried password are asked without waiting; their
 * answers are posted to the user-interface thread and dropped once the frame or document is gone
 * or another document is shown. Zoom follows a fit mode that is applied again on every resize and
 * reported to the host with the page navigation state.
 */
#include "preview/frames/uPreviewPDF.h"

#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "preview/details/uDetailsBuilder.h"
#include "preview/frames/uStripIcons.h"
#include "preview/frames/uPdfDocument.h"
#include "preview/frames/uPdfPageView.h"
#include "preview/uDecodeWait.h"
#include "preview/uDecoders.h"
#include "preview/uPasswordPrompt.h"
#include "preview/uThumbnailStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace plendor::decode;

// Percentages in ascending order; NextZoomIn and NextZoomOut rely on that order.
const int TfrPreviewPDF::ZoomSteps[15] = {10, 20, 30, 40, 50, 60, 75, 100, 125, 150, 200, 300, 400, 600, 800};

namespace {

constexpr int kPanelWidth = 244;
constexpr int kPanelHeight = 77;

// Runs f on the user-interface thread later.
void PostToUi(std::function<void()> f)
{
    // Queued on the application object, so f runs in its event loop; without an application f is
    // dropped.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

}  // namespace

// The first step above Zoom: 110 gives 125; 800 or more gives 800.
int TfrPreviewPDF::NextZoomIn(int Zoom)
{
    for (int z : ZoomSteps)
        if (z > Zoom)
            return z;
    return 800;
}

// The last step below Zoom: 110 gives 100; 10 or less gives 10.
int TfrPreviewPDF::NextZoomOut(int Zoom)
{
    int r = 10;
    for (int z : ZoomSteps)
        if (z < Zoom)
            r = z;
    return r;
}

TfrPreviewPDF::TfrPreviewPDF(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frPreviewPDF"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WPViewPDF = new TPdfPageView(this);
    layout->addWidget(WPViewPDF);

    // The panel is laid over the pane by hand, outside the layout, so PlacePassword sizes and
    // places it.
    pnPassword = new QWidget(this);
    pnPassword->setObjectName(QStringLiteral("pnPassword"));
    imgPassword = new QLabel(pnPassword);
    imgPassword->setObjectName(QStringLiteral("imgPassword"));
    imgPassword->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-password"),
                                            style()->standardIcon(QStyle::SP_MessageBoxWarning))
                               .pixmap(48, 48));
    lblPassword = new QLabel(QStringLiteral("The document is password protected"), pnPassword);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setWordWrap(true);
    btnPassword = new QPushButton(QStringLiteral("Enter password"), pnPassword);
    btnPassword->setObjectName(QStringLiteral("btnPassword"));
    PlacePassword();
    pnPassword->hide();
    connect(btnPassword, &QPushButton::clicked, this, &TfrPreviewPDF::btnPasswordClick);

    // Actions get only an icon here; ChangeLanguage sets their texts.
    auto action = [this](QAction *&a, const char *name, TStripIcon icon, void (TfrPreviewPDF::*slot)()) {
        a = new QAction(StripIcon(icon), {}, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
    };
    action(actPDFFirstPage, "actPDFFirstPage", TStripIcon::FirstPage, &TfrPreviewPDF::GoFirstPage);
    action(actPDFPrevPage, "actPDFPrevPage", TStripIcon::PreviousPage, &TfrPreviewPDF::GoPrevPage);
    action(actPDFNextPage, "actPDFNextPage", TStripIcon::NextPage, &TfrPreviewPDF::GoNextPage);
    action(actPDFLastPage, "actPDFLastPage", TStripIcon::LastPage, &TfrPreviewPDF::GoLastPage);
    action(actPDFZoomOut, "actPDFZoomOut", TStripIcon::ZoomOut, &TfrPreviewPDF::ZoomOut);
    action(actPDFZoomIn, "actPDFZoomIn", TStripIcon::ZoomIn, &TfrPreviewPDF::ZoomIn);
    action(actPDFZoomWidth, "actPDFZoomWidth", TStripIcon::FitWidth, &TfrPreviewPDF::ZoomFitWidth);
    action(actPDFZoomPage, "actPDFZoomPage", TStripIcon::FitPage, &TfrPreviewPDF::ZoomFitPage);
    pmPDF = new QMenu(this);
    pmPDF->setObjectName(QStringLiteral("pmPDF"));
    pmPDF->addActions({actPDFFirstPage, actPDFPrevPage, actPDFNextPage, actPDFLastPage});
    pmPDF->addSeparator();
    pmPDF->addActions({actPDFZoomOut, actPDFZoomIn, actPDFZoomWidth, actPDFZoomPage});

    WPViewPDF->OnRequestPage = [this](int Index, int Width) { RequestPage(Index, Width); };
    // Refits only for a shown, unlocked document.
    WPViewPDF->OnResized = [this] {
        if (FDoc && !FProtected)
            ApplyFit();
    };
    WPViewPDF->OnPageChanged = [this] { ReportNavigate(); };
    WPViewPDF->OnContextMenu = [this](QPoint At) {
        if (FDoc && !FProtected)
            pmPDF->popup(At);
    };
    ChangeLanguage();
}

TfrPreviewPDF::~TfrPreviewPDF() = default;

void TfrPreviewPDF::ChangeLanguage()
{
    // Also run once by the constructor, so the table's texts replace the English defaults set
    // above.
    actPDFFirstPage->setText(s_PreviewMain[10]);
    actPDFPrevPage->setText(s_PreviewMain[12]);
    actPDFNextPage->setText(s_PreviewMain[13]);
    actPDFLastPage->setText(s_PreviewMain[11]);
    actPDFZoomIn->setText(s_PreviewMain[14]);
    actPDFZoomOut->setText(s_PreviewMain[15]);
    actPDFZoomWidth->setText(s_PreviewMain[16]);
    actPDFZoomPage->setText(s_PreviewMain[17]);
    btnPassword->setText(s_PreviewMain[37]);
}

// ---- recipes (asked on the user-interface thread, run on workers) ------------------------

TPreviewRecipe TfrPreviewPDF::PreviewRecipe(TPreviewTable, const QString &)
{
    TPreviewRecipe r;
    // The document reads the file through Input.Source, so a null Source gives no preview.
    r.Preload = kReadThroughSource;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Pane);
    // The password is read when the recipe is asked for and captured, since the lambda runs on a
    // worker.
    const QString password = PreviewPasswords.Get(TPasswordKind::PDF);
    r.Prepare = [helper, password](const TPreviewInput &Input, const plendor::CancelToken &Token) -> TPrepared {
        if (!Input.Source)
            return nullptr;
        auto doc = std::make_shared<TPdfDocument>(*helper, Input.Source);
        // AskAndWait returns the answer itself, so the worker waits for the layout unless the
        // token cancels it.
        doc->Layout = ParsePdfLayout(doc->AskAndWait(doc->LayoutRequest(password, PreviewBudgetSeconds), &Token));
        // Show uses this to tell a first lock from a kept password that failed.
        doc->PasswordTried = password;
        // A file poppler cannot read at all (not a PDF, or damaged past repair) gets the icon.
        if (!doc->Layout.Ok || (!doc->Layout.Locked && doc->Layout.Sizes.empty()))
            return nullptr;
        return doc;
    };
    return r;
}

TThumbnailRecipe TfrPreviewPDF::ThumbnailRecipe(TPreviewTable, const QString &)
{
    TThumbnailRecipe r;
    r.Preload = kReadThroughSource;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Thumbnails);
    int w = 0, h = 0;
    // The thumbnail size from the settings, or the default side when none is set.
    Files.GetThumbnailSize(w, h);
    if (w <= 0 || h <= 0)
        w = h = DefaultThumbnailSide;
    r.Make = [helper, w, h](const TPreviewInput &Input, const plendor::CancelToken &Token) {
        TThumbnailContent c;
        if (!Input.Source)
            return c;
        TPdfDocument doc(*helper, Input.Source);
        // The thumbnail is tried without a password: a protected file shows the lock.
        const TPdfLayout layout =
            ParsePdfLayout(doc.AskAndWait(doc.LayoutRequest({}, ThumbnailBudgetSeconds), &Token));
        if (!layout.Ok)
            return c;
        // A locked file counts as a thumbnail without a picture, flagged as password protected.
        if (layout.Locked) {
            c.Ok = true;
            c.IsPasswordProtected = true;
            return c;
        }
        TDecodeRequest t;
        t.Op = DecodeOp::Thumbnail;
        t.Width = w;
        t.Height = h;
        t.BudgetSeconds = ThumbnailBudgetSeconds;
        const TDecodeResult page = doc.AskAndWait(t, &Token);
        c.Image = page.Image;
        // Success needs both a good answer and a non-null image.
        c.Ok = page.ok() && !c.Image.isNull();
        return c;
    };
    return r;
}

TDetailsRecipe TfrPreviewPDF::DetailsRecipe(TPreviewTable, const QString &)
{
    TDetailsRecipe r;
    r.Preload = kReadThroughSource;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Thumbnails);
    r.Make = [helper](const TPreviewInput &Input, const plendor::CancelToken &Token) -> TDetails {
        if (!Input.Source)
            return {};
        TPdfDocument doc(*helper, Input.Source);
        TDecodeRequest d;
        d.Op = DecodeOp::Details;
        d.BudgetSeconds = ThumbnailBudgetSeconds;
        // The details answer is turned into info lines and then into the details shown.
        return PreviewDetails.GetPDFDetails(PdfInfoLines(doc.AskAndWait(d, &Token)));
    };
    return r;
}

// ---- showing -------------------------------------------------------------------------------

bool TfrPreviewPDF::Show(const TPreviewInput &, const TPrepared &Prepared)
{
    auto doc = std::static_pointer_cast<TPdfDocument>(Prepared);
    if (!doc)
        return false;
    // A new document abandons the previous one; the same document shown again is kept.
    if (FDoc && FDoc != doc)
        FDoc->Abandon();
    FDoc = doc;
    // Each shown document starts fitted to width.
    FFit = TFit::Width;
    if (doc->Layout.Locked) {
        FProtected = true;
        WPViewPDF->Clear();
        // A password kept from an earlier PDF was tried: it is not this one's.
        lblPassword->setText(doc->PasswordTried.isEmpty() ? s_PreviewMain[34] : s_PreviewMain[38]);
        ShowPassword(true);
    } else {
        FProtected = false;
        ShowPassword(false);
        ShowPages();
    }
    if (OnMenuButtonsChanged)
        OnMenuButtonsChanged();
    return true;
}

void TfrPreviewPDF::ShowPages()
{
    // Laid out and asked for at the fitted zoom at once: pages asked for at the last zoom
    // first would be drawn by the helper for nothing before the fitted ones.
    const std::vector<QSizeF> &sizes = FDoc->Layout.Sizes;
    // The last reported zoom, or 100 before any; a fit mode measures the first page instead.
    int zoom = FZoom > 0 ? FZoom : 100;
    if (!sizes.empty() && FFit == TFit::Width)
        zoom = WPViewPDF->FitWidthZoom(sizes.front());
    else if (!sizes.empty() && FFit == TFit::Page)
        zoom = WPViewPDF->FitPageZoom(sizes.front());
    WPViewPDF->SetPages(sizes, zoom);
    // ApplyFit then fits with the view's own measure and reports the zoom to the host.
    ApplyFit();
    ReportNavigate();
}

void TfrPreviewPDF::ClearPreview()
{
    if (FDoc)
        FDoc->Abandon();
    FDoc.reset();
    FProtected = false;
    WPViewPDF->Clear();
    ShowPassword(false);
}

QWidget *TfrPreviewPDF::FocusTarget()
{
    // While locked the password button takes focus, so the keyboard reaches it.
    return FProtected ? static_cast<QWidget *>(btnPassword) : static_cast<QWidget *>(WPViewPDF);
}

bool TfrPreviewPDF::CanShowMenuButtons() const
{
    return FDoc && !FProtected;
}

void TfrPreviewPDF::ShowPassword(bool Show)
{
    pnPassword->setVisible(Show);
    WPViewPDF->setVisible(!Show);
    if (Show) {
        PlacePassword();
        pnPassword->raise();
    }
}

// The panel centred a third of the way down; in a pane narrower than the panel it takes the
// pane's width, so its text wraps rather than being cut off.
void TfrPreviewPDF::PlacePassword()
{
    // Width from 120 to 244: a 600-pixel pane gives 244, 180 gives 180, 90 gives 120. In a 600x400
    // pane the panel sits at x = (600 - 244) / 2 = 178, y = (400 - 77) / 3 = 107.
    const int w = std::max(120, std::min(kPanelWidth, width()));
    pnPassword->setFixedSize(w, kPanelHeight);
    imgPassword->setGeometry(0, 0, 48, 48);
    // Label and button sit right of the 48-pixel icon with an 8-pixel gap.
    lblPassword->setGeometry(56, 0, w - 56, 44);
    btnPassword->setGeometry(56, 48, w - 56, 27);
    pnPassword->move(std::max(0, (width() - w) / 2), std::max(0, (height() - kPanelHeight) / 3));
}

void TfrPreviewPDF::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    PlacePassword();
}

void TfrPreviewPDF::btnPasswordClick()
{
    // Nothing happens without a document or when the prompt is cancelled.
    if (!FDoc || !AskPreviewPassword(this, TPasswordKind::PDF))
        return;
    const QString password = PreviewPasswords.Get(TPasswordKind::PDF);
    // Answers hold the document weakly: the frame owns it, and a late answer (or one still
    // queued when the program ends) must not be the one that closes its session.
    const std::weak_ptr<TPdfDocument> weak = FDoc;
    QPointer<TfrPreviewPDF> self(this);
    FDoc->Ask(FDoc->LayoutRequest(password, PreviewBudgetSeconds), [self, weak, password](TDecodeResult r) {
        PostToUi([self, weak, password, r = std::move(r)] {
            const std::shared_ptr<TPdfDocument> doc = weak.lock();
            // Dropped when the frame was deleted, the document released, or another document shown
            // meanwhile.
            if (!self || !doc || self->FDoc != doc)
                return;
            const TPdfLayout layout = ParsePdfLayout(r);
            doc->PasswordTried = password;
            // A wrong password keeps the panel and shows the same text Show uses after a kept
            // password failed.
            if (!layout.Ok || layout.Locked) {
                self->lblPassword->setText(s_PreviewMain[38]);
                return;
            }
            doc->Layout = layout;
            self->FProtected = false;
            self->ShowPassword(false);
            self->ShowPages();
            if (self->OnMenuButtonsChanged)
                self->OnMenuButtonsChanged();
        });
    });
}

void TfrPreviewPDF::RequestPage(int Index, int Width)
{
    if (!FDoc)
        return;
    const std::weak_ptr<TPdfDocument> weak = FDoc;
    QPointer<TfrPreviewPDF> self(this);
    // Index and Width travel with the answer, so the picture lands on the page and width it was
    // drawn for.
    FDoc->Ask(TPdfDocument::PageRequest(Index, Width), [self, weak, Index, Width](TDecodeResult r) {
        PostToUi([self, weak, Index, Width, r = std::move(r)] {
            const std::shared_ptr<TPdfDocument> doc = weak.lock();
            if (!self || !doc || self->FDoc != doc)
                return;
            if (r.ok())
                self->WPViewPDF->SetPageImage(Index, Width, r.Image);
            else
                self->WPViewPDF->SetPageFailed(Index, Width, HelperStopReason(r).isEmpty()
                                                                 ? QString()
                                                                 : HelperStopNote(HelperStopReason(r)));
        });
    });
}

// ---- pages and zoom ------------------------------------------------------------------------

int TfrPreviewPDF::GetCurrentPage() const
{
    return WPViewPDF->CurrentPage();
}

int TfrPreviewPDF::GetPageCount() const
{
    return WPViewPDF->PageCount();
}

void TfrPreviewPDF::GoPage(int PageNumber)
{
    // Pages are numbered from 1; only the lower end is clamped here.
    WPViewPDF->GoPage(std::max(1, PageNumber));
    ReportNavigate();
}

void TfrPreviewPDF::GoFirstPage()
{
    GoPage(1);
}

void TfrPreviewPDF::GoPrevPage()
{
    GoPage(GetCurrentPage() - 1);
}

void TfrPreviewPDF::GoNextPage()
{
    GoPage(GetCurrentPage() + 1);
}

void TfrPreviewPDF::GoLastPage()
{
    GoPage(GetPageCount());
}

void TfrPreviewPDF::ReportNavigate()
{
    const int page = GetCurrentPage(), count = GetPageCount();
    // With one page, page 1 of 1 disables all four actions.
    actPDFFirstPage->setEnabled(page != 1);
    actPDFPrevPage->setEnabled(page > 1);
    actPDFNextPage->setEnabled(page < count);
    actPDFLastPage->setEnabled(page != count);
    if (OnPDFSetNavigate)
        OnPDFSetNavigate(page != 1, page > 1, page < count, page != count, page, count);
}

int TfrPreviewPDF::GetCurrentZoom() const
{
    return WPViewPDF->Zoom();
}

void TfrPreviewPDF::ReportZoom(int Zoom)
{
    // -1 means read the view's current zoom; a zoom of 0 or less is not reported. FZoom is kept as
    // the starting zoom of the next document shown without a fit.
    if (Zoom < 0)
        Zoom = GetCurrentZoom();
    if (Zoom <= 0)
        return;
    FZoom = Zoom;
    if (OnPDFSetZoom)
        OnPDFSetZoom(Zoom);
}

void TfrPreviewPDF::SetZoom(int NewZoom)
{
    // An explicit zoom ends the fit mode, so later resizes leave it alone; it is clamped to 10-800
    // %.
    FFit = TFit::None;
    NewZoom = std::clamp(NewZoom, 10, 800);
    WPViewPDF->SetZoom(NewZoom);
    ReportZoom(NewZoom);
}

void TfrPreviewPDF::ZoomIn()
{
    // A fitted zoom of 137 steps in to 150.
    SetZoom(NextZoomIn(GetCurrentZoom()));
}

void TfrPreviewPDF::ZoomOut()
{
    SetZoom(NextZoomOut(GetCurrentZoom()));
}

void TfrPreviewPDF::ApplyFit()
{
    // With no fit mode the zoom stays as it is but is still reported.
    if (FFit == TFit::Width)
        WPViewPDF->SetZoom(WPViewPDF->FitWidthZoom());
    else if (FFit == TFit::Page)
        WPViewPDF->SetZoom(WPViewPDF->FitPageZoom());
    ReportZoom(-1);
}

void TfrPreviewPDF::ZoomFitWidth()
{
    FFit = TFit::Width;
    ApplyFit();
}

void TfrPreviewPDF::ZoomFitPage()
{
    FFit = TFit::Page;
    ApplyFit();
}
