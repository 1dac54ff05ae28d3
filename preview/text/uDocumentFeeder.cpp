#include "preview/text/uDocumentFeeder.h"

#include "preview/text/uNoLinkBrowser.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>

namespace {

// Where a browser stands in its document: how far it is scrolled and where its cursor and
// selection are. A part put in at the end moves a cursor that stands there (the browser's
// own, on the empty page the first part goes into), and the browser scrolls to its cursor:
// the reader would land at the end of the first part. The place is kept over each part, so
// the page opens at its top and a reader who scrolled stays where he scrolled to.
class TViewPlace {
public:
    explicit TViewPlace(QTextEdit *View)
        : FView(View), FVertical(View->verticalScrollBar()->value()), FHorizontal(View->horizontalScrollBar()->value()),
          FAnchor(View->textCursor().anchor()), FPosition(View->textCursor().position())
    {
    }
    void Restore() const
    {
        QTextCursor c = FView->textCursor();
        if (c.anchor() != FAnchor || c.position() != FPosition) {
            c.setPosition(FAnchor);
            c.setPosition(FPosition, QTextCursor::KeepAnchor);
            FView->setTextCursor(c);
        }
        FView->verticalScrollBar()->setValue(FVertical);
        FView->horizontalScrollBar()->setValue(FHorizontal);
    }

private:
    QTextEdit *FView;
    int FVertical, FHorizontal, FAnchor, FPosition;
};

}  // namespace

TDocumentFeeder::TDocumentFeeder(TNoLinkBrowser *Browser) : QObject(Browser), FBrowser(Browser)
{
    FFeed = new QTimer(this);
    FFeed->setInterval(0);
    connect(FFeed, &QTimer::timeout, this, &TDocumentFeeder::FeedPart);
}

TDocumentFeeder::~TDocumentFeeder()
{
    StopFeed();
}

void TDocumentFeeder::Show(TNoResourceDocument *Built, TResourceResolver Resolver)
{
    StopFeed();
    TNoResourceDocument *old = FDocument;
    Built->setParent(this);
    if (Built->characterCount() <= PartChars) {
        FDocument = Built;
    } else {
        FDocument = new TNoResourceDocument(this);
        FDocument->setDefaultFont(Built->defaultFont());
        FDocument->setDocumentMargin(Built->documentMargin());
        FDocument->rootFrame()->setFrameFormat(Built->rootFrame()->frameFormat());
        FDocument->setMetaInformation(QTextDocument::DocumentTitle, Built->metaInformation(QTextDocument::DocumentTitle));
        FSource = Built;
        FNext = FSource->rootFrame()->begin();
    }
    FDocument->SetResourceResolver(std::move(Resolver));
    FBrowser->setDocument(FDocument);
    delete old;
    if (FSource) {
        FeedPart();
        if (FSource)
            FFeed->start();
    }
}

// Copies the next part, whole top-level paragraphs and tables of about PartChars characters,
// to the end of the shown document. A part never starts with a table, so no empty paragraph
// is made between the parts.
void TDocumentFeeder::FeedPart()
{
    if (!FSource)
        return;
    int start = -1, end = -1, chars = 0;
    while (!FNext.atEnd() && (chars < PartChars || FNext.currentFrame())) {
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
        const TViewPlace place(FBrowser);
        QTextCursor to(FDocument);
        to.movePosition(QTextCursor::End);
        to.insertFragment(QTextDocumentFragment(from));
        place.Restore();
    }
    if (FNext.atEnd())
        StopFeed();
}

void TDocumentFeeder::StopFeed()
{
    FFeed->stop();
    delete FSource;
    FSource = nullptr;
}

void TDocumentFeeder::Clear()
{
    StopFeed();
    FBrowser->setDocument(nullptr);
    delete FDocument;
    FDocument = nullptr;
}
