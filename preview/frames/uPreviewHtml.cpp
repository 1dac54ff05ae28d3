/*
 * Shows a web page in a read-only browser and makes its thumbnail and details. The preview
 * preparer decodes the whole preload and builds a document on the worker, then moves that document
 * to the application's thread. Show hands the document to a feeder that puts it into the browser.
 * Thumbnails come from the thumbnail helper in a session of their own, polled for a cancel.
 * Details decode only the head and build a throwaway document to read its title.
 */
#include "preview/frames/uPreviewHtml.h"

#include "core/uCodePages.h"
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "preview/decode/html/HtmlCharset.h"
#include "preview/details/uDetailsBuilder.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/text/uBoundedDocument.h"
#include "preview/text/uDocumentFeeder.h"
#include "preview/text/uNoResourceDocument.h"
#include "preview/uDecoders.h"
#include "preview/uThumbnailStore.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <future>

using namespace plendor::decode;

namespace {

// What a thumbnail and the details read of a page.
constexpr qint64 kHeadBytes = 8192;

// Carries the document built on the worker until Show takes it.
struct THtmlPrepared {
    std::unique_ptr<TNoResourceDocument> Document;
};

// The preview and the details both build their documents here, in 11-point Arial with the given
// palette.
std::unique_ptr<TNoResourceDocument> BuildDocument(const QString &Html, const QPalette &Own)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(11);
    return BoundedHtmlDocument(Html, font, Own);
}

}  // namespace

QString TfrPreviewHtml::DecodePage(QByteArrayView Bytes, bool Cut)
{
    return DecodeHtmlBytes(Bytes, InterfaceCodePageName(), Cut);
}

TfrPreviewHtml::TfrPreviewHtml(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frPreviewHtml"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    hvMain = new TNoLinkBrowser(this);
    hvMain->setObjectName(QStringLiteral("hvMain"));
    hvMain->setFrameShape(QFrame::NoFrame);
    hvMain->setReadOnly(true);
    hvMain->UsePageColours();
    layout->addWidget(hvMain);
    // One feeder serves the frame's whole life. Show and ClearPreview both go through it.
    FFeeder = new TDocumentFeeder(hvMain);
}

TPreviewRecipe TfrPreviewHtml::PreviewRecipe(TPreviewTable, const QString &)
{
    TPreviewRecipe r;
    r.Preload = 0;  // the whole page; its kind's limit (8 MiB) keeps larger files out
    // The program's colours, for the note over a page that was cut.
    r.Prepare = [own = QGuiApplication::palette()](const TPreviewInput &Input, const plendor::CancelToken &Token) -> TPrepared {
        auto p = std::make_shared<THtmlPrepared>();
        const QString html = DecodePage(Input.Data);
        // A cancel seen after decoding skips the build, and the null result makes Show answer
        // false.
        if (Token.Cancelled())
            return nullptr;
        p->Document = BuildDocument(html, own);
        // Made here; shown and destroyed by the window.
        if (QCoreApplication *app = QCoreApplication::instance())
            p->Document->moveToThread(app->thread());
        return p;
    };
    return r;
}

TThumbnailRecipe TfrPreviewHtml::ThumbnailRecipe(TPreviewTable, const QString &)
{
    TThumbnailRecipe r;
    r.Preload = kReadThroughSource;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Thumbnails);
    int w = 0, h = 0;
    Files.GetThumbnailSize(w, h);
    if (w <= 0 || h <= 0)
        w = h = DefaultThumbnailSide;
    // The page is laid out at the preview pane's width, as the pane would show it.
    const int layoutWidth = std::max(200, width());
    // The layout width and code page are read here, on the window's thread, and copied into the
    // maker, which runs elsewhere.
    const QString codePage = QString::fromLatin1(InterfaceCodePageName());
    r.Make = [helper, w, h, layoutWidth, codePage](const TPreviewInput &Input, const plendor::CancelToken &Token) {
        TThumbnailContent c;
        if (!Input.Source)
            return c;
        const quint64 session = helper->Open(quint32(DecodeKind::Html), Input.Source, -1);
        // Example: a 96 by 96 thumbnail size asks the helper for 144 by 144.
        TDecodeRequest t;
        t.Op = DecodeOp::Thumbnail;
        // Drawn at 1.5 times the thumbnail's size, for a sharper picture once fitted.
        t.Width = int(std::lround(1.5 * w));
        t.Height = int(std::lround(1.5 * h));
        t.Arg = quint32(layoutWidth);
        t.Text = codePage;
        t.BudgetSeconds = ThumbnailBudgetSeconds;
        // The helper answers through a callback. The promise turns that answer into a future that
        // this thread can wait on.
        auto promise = std::make_shared<std::promise<TDecodeResult>>();
        std::future<TDecodeResult> answer = promise->get_future();
        helper->Request(session, t, [promise](TDecodeResult res) { promise->set_value(std::move(res)); });
        // Polls every 20 ms so that a cancel is seen while the helper works. On a cancel, the
        // request is cancelled and the session closed before the untouched content is returned.
        while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            if (Token.Cancelled()) {
                helper->Cancel(session);
                helper->Close(session);
                return c;
            }
        }
        const TDecodeResult res = answer.get();
        helper->Close(session);
        c.Image = res.Image;
        // A thumbnail counts only when the answer is ok and also carries a picture.
        c.Ok = res.ok() && !c.Image.isNull();
        return c;
    };
    return r;
}

TDetailsRecipe TfrPreviewHtml::DetailsRecipe(TPreviewTable, const QString &)
{
    TDetailsRecipe r;
    r.Preload = kHeadBytes;
    r.Make = [own = QGuiApplication::palette()](const TPreviewInput &Input, const plendor::CancelToken &) {
        // Takes at most the first 8 KiB. Example: a 20000-byte file with 8192 bytes loaded is
        // decoded as cut.
        const QByteArrayView head = QByteArrayView(Input.Data).first(std::min<qsizetype>(Input.Data.size(), kHeadBytes));
        const QString source = DecodePage(head, Input.FileSize > head.size());
        // A whole document is built only to read its title, and it is freed when the maker
        // returns.
        const std::unique_ptr<TNoResourceDocument> doc = BuildDocument(source, own);
        return PreviewDetails.GetHTMLDetails(doc->metaInformation(QTextDocument::DocumentTitle), source);
    };
    return r;
}

bool TfrPreviewHtml::Show(const TPreviewInput &, const TPrepared &Prepared)
{
    auto p = std::static_pointer_cast<THtmlPrepared>(Prepared);
    if (!p || !p->Document)
        return false;
    // The feeder takes ownership. The prepared result is left without a document, so a second Show
    // of it answers false.
    FFeeder->Show(p->Document.release());
    // Right to left: a vertical scroll bar only, the page wraps to the width.
    hvMain->setHorizontalScrollBarPolicy(blnRightToLeft ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    hvMain->setLineWrapMode(QTextEdit::WidgetWidth);
    return true;
}

bool TfrPreviewHtml::IsFeeding() const
{
    return FFeeder->IsFeeding();
}

// The feeder is cleared before the browser is emptied.
void TfrPreviewHtml::ClearPreview()
{
    FFeeder->Clear();
    hvMain->clear();
}

QWidget *TfrPreviewHtml::FocusTarget()
{
    return hvMain;
}
// Compilation fails if these two part sizes ever differ.
static_assert(TfrPreviewHtml::ChunkChars == TDocumentFeeder::PartChars, "the page goes in by the feeder's parts");
