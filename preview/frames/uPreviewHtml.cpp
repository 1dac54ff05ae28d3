#include "preview/frames/uPreviewHtml.h"

#include "core/uCodePages.h"
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "preview/decode/html/HtmlCharset.h"
#include "preview/details/uDetailsBuilder.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/text/uNoResourceDocument.h"
#include "preview/uDecoders.h"
#include "preview/uThumbnailStore.h"

#include <QCoreApplication>
#include <QFont>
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

struct THtmlPrepared {
    std::unique_ptr<QTextDocument> Document;
};

std::unique_ptr<QTextDocument> BuildDocument(const QString &Html)
{
    auto doc = std::make_unique<TNoResourceDocument>();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(11);
    doc->setDefaultFont(font);
    doc->setHtml(Html);
    return doc;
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
    layout->addWidget(hvMain);
    FFeed = new QTimer(this);
    FFeed->setInterval(0);
    connect(FFeed, &QTimer::timeout, this, &TfrPreviewHtml::FeedPart);
}

TPreviewRecipe TfrPreviewHtml::PreviewRecipe(TPreviewTable, const QString &)
{
    TPreviewRecipe r;
    r.Preload = 0;  // the whole page; its kind's limit (8 MiB) keeps larger files out
    r.Prepare = [](const TPreviewInput &Input, const plendor::CancelToken &Token) -> TPrepared {
        auto p = std::make_shared<THtmlPrepared>();
        const QString html = DecodePage(Input.Data);
        if (Token.Cancelled())
            return nullptr;
        p->Document = BuildDocument(html);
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
    const QString codePage = QString::fromLatin1(InterfaceCodePageName());
    r.Make = [helper, w, h, layoutWidth, codePage](const TPreviewInput &Input, const plendor::CancelToken &Token) {
        TThumbnailContent c;
        if (!Input.Source)
            return c;
        const quint64 session = helper->Open(quint32(DecodeKind::Html), Input.Source, -1);
        TDecodeRequest t;
        t.Op = DecodeOp::Thumbnail;
        // Drawn at 1.5 times the thumbnail's size, for a sharper picture once fitted.
        t.Width = int(std::lround(1.5 * w));
        t.Height = int(std::lround(1.5 * h));
        t.Arg = quint32(layoutWidth);
        t.Text = codePage;
        t.BudgetSeconds = ThumbnailBudgetSeconds;
        auto promise = std::make_shared<std::promise<TDecodeResult>>();
        std::future<TDecodeResult> answer = promise->get_future();
        helper->Request(session, t, [promise](TDecodeResult res) { promise->set_value(std::move(res)); });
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
        c.Ok = res.ok() && !c.Image.isNull();
        return c;
    };
    return r;
}

TDetailsRecipe TfrPreviewHtml::DetailsRecipe(TPreviewTable, const QString &)
{
    TDetailsRecipe r;
    r.Preload = kHeadBytes;
    r.Make = [](const TPreviewInput &Input, const plendor::CancelToken &) {
        const QByteArrayView head = QByteArrayView(Input.Data).first(std::min<qsizetype>(Input.Data.size(), kHeadBytes));
        const QString source = DecodePage(head, Input.FileSize > head.size());
        const std::unique_ptr<QTextDocument> doc = BuildDocument(source);
        return PreviewDetails.GetHTMLDetails(doc->metaInformation(QTextDocument::DocumentTitle), source);
    };
    return r;
}

bool TfrPreviewHtml::Show(const TPreviewInput &, const TPrepared &Prepared)
{
    auto p = std::static_pointer_cast<THtmlPrepared>(Prepared);
    if (!p || !p->Document)
        return false;
    StopFeed();
    QTextDocument *old = FDocument;
    QTextDocument *built = p->Document.release();
    built->setParent(this);
    if (built->characterCount() <= ChunkChars) {
        FDocument = built;
    } else {
        // A large page goes in by parts: handing the browser the whole document would lay it
        // out on this thread in steps of up to 200,000 characters, each a visible stall.
        FDocument = new TNoResourceDocument(this);
        FDocument->setDefaultFont(built->defaultFont());
        FDocument->setDocumentMargin(built->documentMargin());
        FDocument->rootFrame()->setFrameFormat(built->rootFrame()->frameFormat());
        FDocument->setMetaInformation(QTextDocument::DocumentTitle, built->metaInformation(QTextDocument::DocumentTitle));
        FSource = built;
        FNext = FSource->rootFrame()->begin();
    }
    hvMain->setDocument(FDocument);
    delete old;
    if (FSource) {
        FeedPart();
        if (FSource)
            FFeed->start();
    }
    // Right to left: a vertical scroll bar only, the page wraps to the width.
    hvMain->setHorizontalScrollBarPolicy(blnRightToLeft ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    hvMain->setLineWrapMode(QTextEdit::WidgetWidth);
    return true;
}

bool TfrPreviewHtml::IsFeeding() const
{
    return FSource != nullptr;
}

// Copies the next part of the page, whole top-level paragraphs and tables of about
// ChunkChars characters, to the end of the shown document. A part never starts with a
// table, so no empty paragraph is made between the parts.
void TfrPreviewHtml::FeedPart()
{
    if (!FSource)
        return;
    int start = -1, end = -1, chars = 0;
    while (!FNext.atEnd() && (chars < ChunkChars || FNext.currentFrame())) {
        int from = 0, to = 0;
        if (QTextFrame *frame = FNext.currentFrame()) {
            from = frame->firstPosition() - 1;
            to = frame->lastPosition() + 1;
        } else {
            const QTextBlock block = FNext.currentBlock();
            from = block.position();
            to = block.position() + block.length();
        }
        if (start < 0)
            start = from;
        end = to;
        chars += to - from;
        ++FNext;
    }
    if (start >= 0) {
        QTextCursor from(FSource);
        from.setPosition(start);
        from.setPosition(std::min(end, FSource->characterCount() - 1), QTextCursor::KeepAnchor);
        QTextCursor to(FDocument);
        to.movePosition(QTextCursor::End);
        to.insertFragment(QTextDocumentFragment(from));
    }
    if (FNext.atEnd())
        StopFeed();
}

void TfrPreviewHtml::StopFeed()
{
    FFeed->stop();
    delete FSource;
    FSource = nullptr;
}

void TfrPreviewHtml::ClearPreview()
{
    StopFeed();
    hvMain->setDocument(nullptr);
    delete FDocument;
    FDocument = nullptr;
    hvMain->clear();
}

QWidget *TfrPreviewHtml::FocusTarget()
{
    return hvMain;
}
