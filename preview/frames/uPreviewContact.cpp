/*
 * Shows contact files and vCards in the pane and draws their thumbnails in the file list.
 * PreviewRecipe's Prepare reads every contact off the file on the worker into a TContactPrepared;
 * Show copies them into arInfo, fills the contact list and shows the first card, and each later
 * change of the list's current row shows that contact. The card's text is built as escaped rich
 * text by CardOf, while the picture bytes go to the pane's decoding helper and come back later.
 * FRequest, raised by every clear and every change of contact, lets only the answer for the card
 * still shown reach SetPicture. Thumbnails read the file again and draw the first contact's card,
 * its picture decoded in the thumbnail helper while the worker waits.
 */
#include "preview/frames/uPreviewContact.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uBitmaps.h"
#include "core/uLanguage.h"
#include "preview/decode/protocol/PictureKeys.h"
#include "preview/frames/uContactCard.h"
#include "preview/frames/uFrameKeys.h"
#include "preview/frames/uMailSession.h"
#include "preview/decode/html/HtmlLimits.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/uDecoders.h"
#include "preview/uHelperSession.h"
#include "preview/uThumbnailStore.h"
#include "engine/e_uFiles.h"
#include "preview/source/ByteArraySource.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

#include <cstring>

using namespace plendor;
using namespace plendor::decode;

namespace {

// Side in pixels of the square picture, both the placeholder and the cropped photo; the label that
// holds it is 128 square, so the picture sits inside a margin.
constexpr int kPictureSide = 95;
// The helper answers a picture fitting a box and never enlarged; a box this many times the
// side keeps the short side of a picture up to this wide (or tall) at full size for the crop.
constexpr int kPictureRequestFactor = 8;

// Carries the whole list of contacts from the worker; Show copies it into arInfo.
struct TContactPrepared {
    TContactInfos Infos;
};

// The picture shown when a contact has none of its own: a head and shoulders.
QImage Placeholder()
{
    // Drawn in the 95-pixel square: the shoulders' ellipse starts at 56 and is 60 tall, so it runs
    // past the bottom edge at 95 and only its upper part shows.
    QImage image(kPictureSide, kPictureSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xE8, 0xE8, 0xE8));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB0, 0xB0, 0xB0));
    p.drawEllipse(QRectF(30, 14, 35, 35));
    p.drawEllipse(QRectF(14, 56, 67, 60));
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.setBrush(Qt::NoBrush);
    // Shrunk by one pixel on the right and bottom so the one-pixel frame falls inside the image,
    // from 0 to 94.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

// The value is cut before it is escaped, so an entity added by escaping is never split by the cut.
QString Line(const QString &text, const char *style)
{
    // One value of a card is one line: a name of 300,000 characters held the window for
    // seconds while it was laid out.
    return QStringLiteral("<div style=\"%1\">%2</div>").arg(QLatin1String(style), CutLongLine(text).toHtmlEscaped());
}

const char *const kTitle = "font-size:19pt";
const char *const kNormal = "font-size:9pt";
const char *const kGrey = "font-size:9pt; color:grey";
const char *const kLink = "font-size:9pt; color:#0066cc; text-decoration:underline";

// The card of a contact as rich text; every value escaped.
QString CardOf(const TContactInfo &c)
{
    QString html;
    auto add = [&](const QString &text, const char *style) {
        if (!text.isEmpty())
            html += Line(text, style);
    };
    // An empty list adds neither the spacer nor its heading; the heading is a string of
    // s_PreviewMain chosen by number, and empty lines within the list are skipped by add.
    auto section = [&](int heading, const QStringList &lines, const char *style) {
        if (lines.isEmpty())
            return;
        html += QStringLiteral("<div style=\"font-size:9pt\">&nbsp;</div>");
        add(s_PreviewMain[heading], kGrey);
        for (const QString &l : lines)
            add(l, style);
    };
    add(c.sFormattedName, kTitle);
    add(c.sNickName, kGrey);
    add(c.sCompany, kGrey);
    add(c.sJobTitle, kGrey);
    section(56, c.sEmails, kLink);
    section(57, c.sPhones, kNormal);
    section(58, c.sWorkAddress, kNormal);
    section(59, c.sHomeAddress, kNormal);
    section(60, c.sUrls, kLink);
    // Notes of whitespace only add no heading; empty lines inside the notes become a non-breaking
    // space so they keep their height instead of collapsing.
    if (!c.sNotes.trimmed().isEmpty()) {
        html += QStringLiteral("<div style=\"font-size:9pt\">&nbsp;</div>");
        add(s_PreviewMain[61], kGrey);
        // A paragraph per line, none longer than a long line.
        for (const QString &line : BreakLongLines(c.sNotes).split(QLatin1Char('\n')))
            html += QStringLiteral("<div style=\"%1\">%2</div>")
                        .arg(QLatin1String(kNormal), line.isEmpty() ? QStringLiteral("&nbsp;") : line.toHtmlEscaped());
    }
    return html;
}

}  // namespace

TfrPreviewContact::TfrPreviewContact(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frPreviewContact"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *spText = new QSplitter(Qt::Vertical, this);
    spText->setObjectName(QStringLiteral("spText"));
    lvHeaders = new QListWidget(spText);
    lvHeaders->setObjectName(QStringLiteral("lvHeaders"));
    auto *card = new QWidget(spText);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(6, 6, 6, 0);
    imgPicture = new QLabel(card);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    imgPicture->setFixedSize(128, 128);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setFrameShape(QFrame::StyledPanel);
    cardLayout->addWidget(imgPicture, 0, Qt::AlignHCenter);
    reMain = new TNoLinkBrowser(card);
    reMain->setObjectName(QStringLiteral("reMain"));
    reMain->setFrameShape(QFrame::NoFrame);
    cardLayout->addWidget(reMain, 1);
    KeepKeysInView(lvHeaders);
    KeepKeysInView(reMain);
    spText->setStretchFactor(1, 1);
    spText->setSizes({73, 500});
    layout->addWidget(spText, 1);
    sbMain = new QLabel(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sbMain->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(sbMain);
    // FUpdating is set while the list is filled or cleared, so the row changes those cause do not
    // show a card of a half-built list.
    connect(lvHeaders, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FUpdating)
            ShowContact(row);
    });
}

TPreviewRecipe TfrPreviewContact::PreviewRecipe(TPreviewTable, const QString &Key)
{
    // IsVCardFile takes a file name, so the key is made into one, such as "x.vcf".
    const TFileType type = IsVCardFile(QStringLiteral("x.") + Key) ? ftVCard : ftContact;
    // Kept for ShowContact; until a recipe has been asked for it is null and every card shows the
    // placeholder.
    FDecoder = &Decoder(TDecoderUse::Pane);
    TPreviewRecipe r;
    r.Preload = 0;
    r.Prepare = [type](const TPreviewInput &Input, const CancelToken &) -> TPrepared {
        auto p = std::make_shared<TContactPrepared>();
        // A file the readers cannot read gives no prepared result, and Show then returns false.
        if (!ReadContacts(Input.Data, p->Infos, type))
            return nullptr;
        return p;
    };
    return r;
}

TThumbnailRecipe TfrPreviewContact::ThumbnailRecipe(TPreviewTable, const QString &Key)
{
    const TFileType type = IsVCardFile(QStringLiteral("x.") + Key) ? ftVCard : ftContact;
    int w = 0, h = 0;
    Files.GetThumbnailSize(w, h);
    // A size of zero or less falls back to the default side on both axes.
    if (w <= 0 || h <= 0)
        w = h = DefaultThumbnailSide;
    const QColor background = ThumbnailTileColor();
    TDecodeHelper *helper = &Decoder(TDecoderUse::Thumbnails);
    TThumbnailRecipe r;
    r.Preload = 0;
    r.Make = [type, w, h, background, helper](const TPreviewInput &Input, const CancelToken &Token) {
        TThumbnailContent content;
        TContactInfos infos;
        if (!ReadContacts(Input.Data, infos, type))
            return content;
        const TContactInfo &c = infos.front();
        // The contact's own picture is decoded in the helper; an address is never read.
        QImage picture;
        if (!c.sPictureValue.trimmed().isEmpty()) {
            THelperSession session(*helper, quint32(DecodeKind::Picture),
                                   std::make_shared<plendor::ByteArraySource>(c.sPictureValue), 0);
            TDecodeRequest request;
            request.Op = DecodeOp::Thumbnail;
            // The same factor of eight over the card's picture side, so a small photo keeps its
            // full resolution for the crop.
            request.Width = request.Height = ContactCardPictureSide * kPictureRequestFactor;
            request.Arg = quint32(PictureKey::Other);
            request.BudgetSeconds = ThumbnailBudgetSeconds;
            const TDecodeResult decoded = session.Run(request, Token);
            // A cancelled tile returns its content unchanged, with no card drawn.
            if (Token.Cancelled())
                return content;
            if (decoded.ok())
                picture = decoded.Image;
        }
        // A failed decode or an empty image still gets a card, with the placeholder.
        if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
            picture = Placeholder();
        content.Image = DrawContactCard(c, picture, w, h, background);
        content.Ok = !content.Image.isNull();
        return content;
    };
    return r;
}

bool TfrPreviewContact::Show(const TPreviewInput &, const TPrepared &Prepared)
{
    auto p = std::static_pointer_cast<TContactPrepared>(Prepared);
    // The shown contact stays on screen when nothing usable came, since ClearPreview comes only
    // after this check.
    if (!p || p->Infos.isEmpty())
        return false;
    ClearPreview();
    arInfo = p->Infos;
    FUpdating = true;
    for (const TContactInfo &c : arInfo)
        lvHeaders->addItem(CutLongLine(c.sFormattedName));
    FUpdating = false;
    lvHeaders->setVisible(arInfo.size() > 1);
    sbMain->setVisible(arInfo.size() > 1);
    // After the clear the current row is -1, so this change normally shows contact 0 through the
    // signal; the check below shows it directly when the signal did not.
    lvHeaders->setCurrentRow(0);
    if (FShown != 0)
        ShowContact(0);
    return true;
}

void TfrPreviewContact::ClearPreview()
{
    // Raising the request number drops any picture answer still on its way for the old card.
    ++FRequest;
    FUpdating = true;
    lvHeaders->clear();
    FUpdating = false;
    reMain->clear();
    imgPicture->clear();
    arInfo.clear();
    FShown = -1;
    FPictureComplete = false;
    FPlaceholder = true;
    UpdateStatus(0);
}

QWidget *TfrPreviewContact::FocusTarget()
{
    return reMain;
}

QString TfrPreviewContact::CardHtml() const
{
    // With nothing shown (FShown -1 or past the end) the card is an empty string.
    return FShown >= 0 && FShown < arInfo.size() ? CardOf(arInfo[FShown]) : QString();
}

void TfrPreviewContact::UpdateStatus(int Current)
{
    const QString total = FormatText(s_PreviewMain[55], {FormatNumber(arInfo.size())});
    // With Current 0 only the total shows; for the second of five contacts it reads the position
    // text for 2, four spaces, then the total for 5; the trailing spaces keep the right-aligned
    // text off the edge.
    sbMain->setText(Current >= 1 ? FormatText(s_PreviewMain[54], {FormatNumber(Current)}) + QStringLiteral("    ")
                            + total + QStringLiteral("  ")
                                 : total + QStringLiteral("  "));
}

void TfrPreviewContact::SetPicture(const QImage &Image)
{
    // A null image stands for no picture of the contact's own; the picture counts as complete
    // either way, so a wait on IsPictureComplete ends for the placeholder too.
    FPlaceholder = Image.isNull();
    // The photo covers the picture's square; a wide one shows its middle.
    QImage shown = Placeholder();
    if (!FPlaceholder)
        FitGraphicToBitmap(shown, Image, kPictureSide, kPictureSide);
    imgPicture->setPixmap(QPixmap::fromImage(shown));
    FPictureComplete = true;
}

void TfrPreviewContact::ShowContact(int Index)
{
    // Raised before anything else, so an answer for the contact shown before can no longer land on
    // this card.
    ++FRequest;
    reMain->clear();
    FPictureComplete = false;
    // Covers row -1, which the list reports when it is cleared.
    if (Index < 0 || Index >= arInfo.size()) {
        FShown = -1;
        imgPicture->clear();
        UpdateStatus(0);
        return;
    }
    FShown = Index;
    UpdateStatus(Index + 1);
    const TContactInfo &c = arInfo[Index];
    reMain->setHtml(CardOf(c));
    // Puts the card's start in view, whatever was scrolled before.
    reMain->moveCursor(QTextCursor::Start);
    // Only the contact's own bytes are decoded; an address (a local path, a URL) is not read,
    // only named.
    imgPicture->setToolTip(PlainToolTip(c.sPictureUrl.trimmed()));
    // No bytes or no decoder: the placeholder shows at once and the picture counts as complete.
    if (c.sPictureValue.trimmed().isEmpty() || !FDecoder) {
        SetPicture({});
        return;
    }
    const quint64 session = FDecoder->Open(quint32(DecodeKind::Picture), std::make_shared<plendor::ByteArraySource>(c.sPictureValue), 0);
    TDecodeRequest request;
    request.Op = DecodeOp::Thumbnail;
    request.Width = request.Height = kPictureSide * kPictureRequestFactor;
    request.Arg = quint32(PictureKey::Other);
    request.BudgetSeconds = PreviewBudgetSeconds;
    // The request number at this moment; the answer is applied only if no clear or other contact
    // has raised it since.
    const quint64 mine = FRequest;
    QPointer<TfrPreviewContact> self(this);
    // The answer is posted to the application object's thread; the QPointer drops it when the
    // frame has been destroyed meanwhile.
    FDecoder->Request(session, request, [self, mine](TDecodeResult r) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, mine, r = std::move(r)] {
            if (self && self->FRequest == mine)
                self->SetPicture(r.ok() ? r.Image : QImage());
        }, Qt::QueuedConnection);
    });
    FDecoder->Close(session);
}
