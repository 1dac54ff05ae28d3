#include "preview/frames/uPreviewDocument.h"

#include "core/uLanguage.h"
#include "preview/decode/protocol/OfficeKeys.h"
#include "preview/details/uDetailsBuilder.h"
#include "preview/decode/html/HtmlLimits.h"
#include "preview/frames/uDocumentText.h"
#include "preview/frames/uFrameKeys.h"
#include "preview/host/uPreviewController.h"
#include "preview/source/ByteArraySource.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/uDecodeWait.h"
#include "preview/uDecoders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace plendor::decode;

namespace {

// The page: white paper with a soft edge 8 pixels wide and rounded 40-pixel corners, drawn
// around the text.
class TDocumentPage : public QWidget {
public:
    explicit TDocumentPage(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        for (int i = 0; i < 8; ++i) {
            // The edge darkens towards the outside, as a page's shadow does.
            QColor c(0x80, 0x80, 0x80, 10 + i * 6);
            p.setPen(QPen(c, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(7 - i, 7 - i, i - 7, i - 7), 20, 20);
        }
        p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(r.adjusted(8, 8, -8, -8), 12, 12);
    }
};

enum class TDocOutcome { Text, Password, Failed };

struct TDocumentRead {
    TDocOutcome Outcome = TDocOutcome::Failed;
    QStringList Lines;
    std::optional<TDocumentSummary> Summary;
};

TDateTime DateOf(const QString &Value)
{
    QDateTime d = QDateTime::fromString(Value, Qt::ISODate);
    if (!d.isValid())
        d = QDateTime::fromString(Value.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return d.isValid() ? DateTimeFromQDateTime(d) : TDateTime(0);
}

// The summary rows the helper answers, by field name.
std::optional<TDocumentSummary> SummaryOf(const std::vector<Row> &Rows)
{
    TDocumentSummary s;
    bool has = false;
    for (const Row &r : Rows) {
        const QString v = QString::fromStdString(r.Value);
        const std::string &c = r.Caption;
        if (c == "HasSummary") has = v == QLatin1String("1");
        else if (c == "Title") s.Title = v;
        else if (c == "Author") s.Author = v;
        else if (c == "AppName") s.AppName = v;
        else if (c == "Template") s.Template = v;
        else if (c == "Company") s.Company = v;
        else if (c == "Manager") s.Manager = v;
        else if (c == "LastAuthor") s.LastAuthor = v;
        else if (c == "Pages") s.PageCount = v.toInt();
        else if (c == "Created") s.Created = DateOf(v);
        else if (c == "LastSaved") s.LastSaved = DateOf(v);
        else if (c == "LastPrinted") s.LastPrinted = DateOf(v);
    }
    if (!has)
        return std::nullopt;
    return s;
}

// Reads the document in the helper of the use: its text, and its summary when asked.
TDocumentRead ReadInHelper(TDecodeHelper &Helper, const TPreviewInput &Input, const plendor::CancelToken &Token,
                           double Budget, bool WithSummary)
{
    TDocumentRead out;
    const quint32 key = KeyNumber(DocumentKeys, Input.Key);
    if (key == 0 || Input.Data.isEmpty())
        return out;
    const quint64 session =
        Helper.Open(quint32(DecodeKind::Document), std::make_shared<plendor::ByteArraySource>(Input.Data), 0);
    TDecodeRequest request;
    request.Op = DecodeOp::Text;
    request.Arg = key;
    request.BudgetSeconds = Budget;
    const TDecodeResult text = WaitForDecode(Helper, session, request, Token);
    if (text.ok()) {
        out.Outcome = TDocOutcome::Text;
        out.Lines = text.Text.split(QLatin1Char('\n'));
        if (WithSummary && !Token.Cancelled()) {
            request.Op = DecodeOp::Details;
            const TDecodeResult rows = WaitForDecode(Helper, session, request, Token);
            if (rows.ok())
                out.Summary = SummaryOf(rows.Rows);
        }
    } else if (text.Status == TDecodeStatus::Failed && text.Code == PasswordProtectedCode) {
        out.Outcome = TDocOutcome::Password;
    }
    Helper.Close(session);
    return out;
}

struct TDocumentPrepared {
    bool Password = false;
    std::unique_ptr<TNoResourceDocument> Document;
    QString Rest;  // the whole text when Document holds only its start
};

// A long text is shown first by its start, laid out at once; the whole follows from a worker.
constexpr qsizetype kFirstChars = 64 * 1024;

// The text laid out as the page shows it: 100 twips before each paragraph, 120 twips of
// indent left and right (a twip is 1/1440 inch; the document counts in 96-dpi pixels).
std::unique_ptr<TNoResourceDocument> LayOut(const QString &Text)
{
    auto doc = std::make_unique<TNoResourceDocument>();
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(10);
    doc->setDefaultFont(font);
    QTextBlockFormat format;
    format.setTopMargin(100 * 96.0 / 1440);
    format.setLeftMargin(120 * 96.0 / 1440);
    format.setRightMargin(120 * 96.0 / 1440);
    QTextCursor cursor(doc.get());
    cursor.setBlockFormat(format);
    cursor.insertText(Text);
    return doc;
}

}  // namespace

TfrPreviewDocument::TfrPreviewDocument(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frPreviewDocument"));
    pnDocument = new TDocumentPage(this);
    pnDocument->setObjectName(QStringLiteral("pnDocument"));
    auto *page = new QVBoxLayout(pnDocument);
    // The edge strips are 8 pixels wide and the text sits 8 pixels inside them.
    page->setContentsMargins(16, 16, 16, 16);
    reMain = new TNoLinkBrowser(pnDocument);
    reMain->setObjectName(QStringLiteral("reMain"));
    reMain->setReadOnly(true);
    reMain->setFrameShape(QFrame::NoFrame);
    reMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    KeepKeysInView(reMain, TFrameWheel::StillWhileSelecting);
    page->addWidget(reMain);

    pnPassword = new QWidget(this);
    pnPassword->setObjectName(QStringLiteral("pnPassword"));
    pnPassword->setFixedSize(244, 77);
    auto *row = new QHBoxLayout(pnPassword);
    imgPassword = new QLabel(pnPassword);
    imgPassword->setObjectName(QStringLiteral("imgPassword"));
    imgPassword->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    imgPassword->setFixedSize(48, 48);
    lblPassword = new QLabel(QStringLiteral("The document is password protected"), pnPassword);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setWordWrap(true);
    row->addWidget(imgPassword);
    row->addWidget(lblPassword, 1);
    pnPassword->hide();
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void TfrPreviewDocument::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    pnDocument->setGeometry(rect());
    // Centred, a third down; in a pane narrower than the panel it keeps its left edge in view.
    pnPassword->move(std::max(0, (width() - pnPassword->width()) / 2), std::max(0, (height() - pnPassword->height()) / 3));
}

TPreviewRecipe TfrPreviewDocument::PreviewRecipe(TPreviewTable, const QString &)
{
    TPreviewRecipe r;
    r.Preload = 0;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Pane);
    r.Prepare = [helper](const TPreviewInput &Input, const plendor::CancelToken &Token) -> TPrepared {
        const TDocumentRead read = ReadInHelper(*helper, Input, Token, PreviewBudgetSeconds, false);
        auto p = std::make_shared<TDocumentPrepared>();
        if (read.Outcome == TDocOutcome::Password) {
            p->Password = true;
            return p;
        }
        if (read.Outcome != TDocOutcome::Text || read.Lines.join(QString()).trimmed().isEmpty() || Token.Cancelled())
            return nullptr;
        // One line of a megabyte takes the layout half a minute.
        QString text = BreakLongLines(CleanDocumentText(read.Lines));
        if (text.size() > kFirstChars) {
            const qsizetype cut = text.lastIndexOf(QLatin1Char('\n'), kFirstChars);
            p->Document = LayOut(text.left(cut > 0 ? cut : kFirstChars));
            p->Rest = std::move(text);
        } else {
            p->Document = LayOut(text);
        }
        // Made here; shown and destroyed by the window.
        if (QCoreApplication *app = QCoreApplication::instance())
            p->Document->moveToThread(app->thread());
        return p;
    };
    return r;
}

TThumbnailRecipe TfrPreviewDocument::ThumbnailRecipe(TPreviewTable, const QString &)
{
    TThumbnailRecipe r;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Thumbnails);
    r.Make = [helper](const TPreviewInput &Input, const plendor::CancelToken &Token) {
        TThumbnailContent c;
        const TDocumentRead read = ReadInHelper(*helper, Input, Token, ThumbnailBudgetSeconds, false);
        if (read.Outcome == TDocOutcome::Password) {
            c.Ok = true;
            c.IsPasswordProtected = true;
        } else if (read.Outcome == TDocOutcome::Text) {
            c.Text = DocumentThumbnailText(read.Lines, TPreviewController::ThumbnailChars);
            c.Ok = !c.Text.isEmpty();
        }
        return c;
    };
    return r;
}

TDetailsRecipe TfrPreviewDocument::DetailsRecipe(TPreviewTable, const QString &)
{
    TDetailsRecipe r;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Thumbnails);
    r.Make = [helper](const TPreviewInput &Input, const plendor::CancelToken &Token) {
        const TDocumentRead read = ReadInHelper(*helper, Input, Token, ThumbnailBudgetSeconds, true);
        if (read.Outcome != TDocOutcome::Text)
            return TDetails{};
        return PreviewDetails.GetDocumentDetails(read.Summary, read.Lines, DocumentAppName(Input.Key));
    };
    return r;
}

void TfrPreviewDocument::ShowPassword(bool Value)
{
    pnPassword->setVisible(Value);
    pnDocument->setVisible(!Value);
}

bool TfrPreviewDocument::Show(const TPreviewInput &, const TPrepared &Prepared)
{
    auto p = std::static_pointer_cast<TDocumentPrepared>(Prepared);
    if (!p)
        return false;
    if (p->Password) {
        lblPassword->setText(s_PreviewMain[34]);
        reMain->clear();
        ShowPassword(true);
        return true;
    }
    ShowPassword(false);
    // A new document comes with its cursor at its start. Moving the cursor there again asks
    // the view to show it before the text is laid out, which scrolls the view off the top.
    SetDocument(p->Document.release());
    reMain->verticalScrollBar()->setValue(0);
    reMain->horizontalScrollBar()->setValue(0);
    const quint64 generation = ++FGeneration;
    if (!p->Rest.isEmpty()) {
        QPointer<TfrPreviewDocument> self(this);
        QThreadPool::globalInstance()->start([self, generation, text = std::move(p->Rest)] {
            TNoResourceDocument *whole = LayOut(text).release();
            if (QCoreApplication *app = QCoreApplication::instance())
                whole->moveToThread(app->thread());
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, generation, whole] {
                if (!self || generation != self->FGeneration) {
                    delete whole;
                    return;
                }
                // The start is the same text: the reader keeps the place it scrolled to.
                const int at = self->reMain->verticalScrollBar()->value();
                self->SetDocument(whole);
                self->reMain->verticalScrollBar()->setValue(at);
            });
        });
    }
    return true;
}

void TfrPreviewDocument::SetDocument(TNoResourceDocument *Document)
{
    // The document shown before goes once it is replaced; the view keeps its own.
    TNoResourceDocument *old = FShown;
    FShown = Document;
    Document->setParent(reMain);
    reMain->setDocument(Document);
    if (old)
        old->deleteLater();
}

void TfrPreviewDocument::ClearPreview()
{
    ++FGeneration;
    reMain->clear();
}

QWidget *TfrPreviewDocument::FocusTarget()
{
    return reMain;
}
