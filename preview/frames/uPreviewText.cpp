/*
 * Shows plain text in a read-only plain text editor and RTF in a link-free browser, with a stacked
 * layout switching between them. Prepare decodes the bytes: plain text is decoded and its long
 * lines broken, RTF is read into a document moved to the application thread. Show then hands the
 * text to the editor or the document to the feeder. Thumbnails and details use the plain text of
 * either kind.
 */
#include "preview/frames/uPreviewText.h"

#include "preview/decode/html/HtmlLimits.h"
#include "preview/text/uBoundedDocument.h"
#include "preview/text/uDocumentFeeder.h"

#include "preview/details/uDetailsBuilder.h"
#include "preview/frames/uFrameKeys.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/text/uRtfReader.h"
#include "preview/text/uTextDecoding.h"
#include "preview/host/uPreviewController.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextDocument>
#include <QThread>

namespace {

// Exactly one of Text or Document is filled, chosen by the key.
struct TTextPrepared {
    QString Text;
    std::unique_ptr<TNoResourceDocument> Document;  // RTF, already on the user-interface thread
};

bool IsRtf(const QString &Key)
{
    return Key == QLatin1String("rtf");
}

// Plain text of the bytes as the frame shows them: RTF through its reader.
QString PlainText(const TPreviewInput &Input)
{
    // Plain text takes the byte decoding; RTF is parsed and flattened, and an unreadable one gives
    // an empty string.
    if (!IsRtf(Input.Key))
        return DecodeTextBytes(Input.Data);
    std::unique_ptr<TNoResourceDocument> doc = ReadRtfDocument(Input.Data);
    return doc ? doc->toPlainText() : QString();
}

}  // namespace

TfrPreviewText::TfrPreviewText(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frPreviewText"));
    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(2, 2, 2, 2);
    meMain = new QPlainTextEdit(this);
    meMain->setObjectName(QStringLiteral("meMain"));
    meMain->setReadOnly(true);
    meMain->setFrameShape(QFrame::NoFrame);
    meMain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    reMain = new TNoLinkBrowser(this);
    reMain->setObjectName(QStringLiteral("reMain"));
    reMain->setReadOnly(true);
    reMain->setFrameShape(QFrame::NoFrame);
    // The feeder puts RTF documents into reMain; Show and ClearPreview go through it.
    FFeeder = new TDocumentFeeder(reMain);
    KeepKeysInView(meMain, TFrameWheel::StillWhileSelecting);
    KeepKeysInView(reMain, TFrameWheel::StillWhileSelecting);
    FStack->addWidget(meMain);
    FStack->addWidget(reMain);
}

TPreviewRecipe TfrPreviewText::PreviewRecipe(TPreviewTable, const QString &Key)
{
    TPreviewRecipe r;
    r.Preload = 0;
    const bool rtf = IsRtf(Key);
    // The kind is chosen by key when the recipe is made; an unreadable RTF gives nullptr.
    r.Prepare = [rtf](const TPreviewInput &Input, const plendor::CancelToken &) -> TPrepared {
        auto p = std::make_shared<TTextPrepared>();
        if (rtf) {
            p->Document = ReadRtfDocument(Input.Data);
            if (!p->Document)
                return nullptr;
            // Long paragraphs are split before display, as plain text has its long lines broken.
            SplitLongParagraphs(*p->Document);
            // Made here; shown and destroyed by the window.
            if (QCoreApplication *app = QCoreApplication::instance())
                p->Document->moveToThread(app->thread());
        } else {
            // One line of a megabyte takes the layout half a minute.
            p->Text = BreakLongLines(DecodeTextBytes(Input.Data));
        }
        return p;
    };
    return r;
}

TThumbnailRecipe TfrPreviewText::ThumbnailRecipe(TPreviewTable, const QString &Key)
{
    TThumbnailRecipe r;
    const bool rtf = IsRtf(Key);
    // A plain text's thumbnail needs its first 4 KiB only; RTF cannot be cut safely.
    r.Preload = rtf ? 0 : 4096;
    r.Make = [rtf](const TPreviewInput &Input, const plendor::CancelToken &) {
        TThumbnailContent c;
        if (rtf) {
            // Data of more than 4 bytes not starting with "{\rtf" gives no thumbnail; shorter data
            // still goes to the reader.
            if (Input.Data.size() > 4 && !Input.Data.startsWith("{\\rtf"))
                return c;
            c.Text = PlainText(Input).left(TPreviewController::ThumbnailChars).trimmed();
        } else {
            // Only the first 4096 bytes are used, matching Preload.
            c.Text = TextThumbnailText(QByteArrayView(Input.Data).first(std::min<qsizetype>(Input.Data.size(), 4096)));
        }
        // Text of whitespace alone counts as no thumbnail.
        c.Ok = !c.Text.trimmed().isEmpty();
        return c;
    };
    return r;
}

TDetailsRecipe TfrPreviewText::DetailsRecipe(TPreviewTable, const QString &)
{
    TDetailsRecipe r;
    r.Make = [](const TPreviewInput &Input, const plendor::CancelToken &) {
        return PreviewDetails.GetTextDetails(Input.FileName, PlainText(Input));
    };
    return r;
}

bool TfrPreviewText::Show(const TPreviewInput &, const TPrepared &Prepared)
{
    auto p = std::static_pointer_cast<TTextPrepared>(Prepared);
    if (!p)
        return false;
    if (p->Document) {
        // Released from the prepared result, which no longer owns it.
        FFeeder->Show(p->Document.release());
        FStack->setCurrentWidget(reMain);
    } else {
        meMain->setPlainText(p->Text);
        FStack->setCurrentWidget(meMain);
    }
    return true;
}

void TfrPreviewText::ClearPreview()
{
    meMain->clear();
    FFeeder->Clear();
    reMain->clear();
}

QWidget *TfrPreviewText::FocusTarget()
{
    // Focus goes to whichever view the last Show chose.
    return FStack->currentWidget();
}
