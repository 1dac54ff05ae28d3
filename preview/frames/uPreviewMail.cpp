/*
 * Shows mail files in the preview pane: a list of the mails a file holds, the shown mail's From,
 * To and Subject, its attachments, and its body as plain text or as HTML with its named pictures.
 * PreviewRecipe opens a TMailSession off the interface thread, Show takes that session and selects
 * the first row, and each selection change calls ShowMail. ShowMail asks the session for the body,
 * BodyArrived asks for the pictures the body names, and ShowBody builds an HTML body on a worker
 * before handing it to the feeder. Every step that waits is stamped with FBodyRequest, which
 * ClearMailView raises, so a late answer for a mail no longer shown is dropped.
 */
#include "preview/frames/uPreviewMail.h"

#include "_shared_units/units/uFileChooser.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uBitmaps.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "core/uLanguage.h"
#include "preview/frames/uAttachmentName.h"
#include "preview/frames/uFrameKeys.h"
#include "preview/frames/uMailListModel.h"
#include "preview/frames/uMailSession.h"
#include "preview/decode/html/HtmlLimits.h"
#include "preview/text/uBoundedDocument.h"
#include "preview/text/uDocumentFeeder.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/uDecoders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSaveFile>
#include <QSplitter>
#include <QStackedWidget>
#include <QGuiApplication>
#include <QThreadPool>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace plendor;
using namespace plendor::decode;
using namespace plendor::mail;

namespace {

// Runs f on the user-interface thread.
void OnUiThread(std::function<void()> f)
{
    // The queued call runs f in a later event-loop pass on the thread that owns the application
    // object, even when the caller is already on that thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
}

// The texts a mail's HTML body may name one of its attachments by.
QStringList ReferencesOf(const TMailAttachName &a)
{
    // Content-ID and ID both get the "cid:" prefix, for example ContentId "a1" gives "cid:a1", and
    // Location is used as it is. Empty fields are skipped, so an attachment with none of them
    // gives an empty list and is never matched by a body.
    QStringList refs;
    if (!a.ContentId.isEmpty())
        refs << QStringLiteral("cid:") + a.ContentId;
    if (!a.ID.isEmpty())
        refs << QStringLiteral("cid:") + a.ID;
    if (!a.Location.isEmpty())
        refs << a.Location;
    return refs;
}

// Where the user last saved an attachment, in either pane; the next save dialog opens there.
QString &LastSaveFolder()
{
    // One function-local static is shared by every mail frame in the process. It stays empty until
    // the first save, and SaveAttachment then falls back to the home folder.
    static QString folder;
    return folder;
}

// Right-aligned so the three captions end against their edits. ApplyLanguage gives them all one
// width.
QLabel *HeaderLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Read-only, frameless edits still let the user select and copy header text that a plain label
// would not.
QLineEdit *HeaderEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setFrame(false);
    return e;
}

}  // namespace

// Trims the body, turns each CRLF into <br>, and replaces each run of three <br> with two in one
// left-to-right pass. For example, six in a row become four and five become four.
QString TfrPreviewMail::PreparedHtml(const QString &Body)
{
    QString s = Body.trimmed();
    s.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    s.replace(QStringLiteral("<br><br><br>"), QStringLiteral("<br><br>"));
    return s;
}

// Builds a vertical splitter with the mail list on top and the text panel below. The text panel
// holds the header grid above a splitter of attachments and a stack of body views. A status label
// sits under everything.
TfrPreviewMail::TfrPreviewMail(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frPreviewMail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    spText = new QSplitter(Qt::Vertical, this);
    spText->setObjectName(QStringLiteral("spText"));
    lvHeaders = new QTreeView(spText);
    lvHeaders->setObjectName(QStringLiteral("lvHeaders"));
    lvHeaders->setRootIsDecorated(false);
    lvHeaders->setUniformRowHeights(true);
    lvHeaders->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHeaders->setSelectionMode(QAbstractItemView::SingleSelection);
    lvHeaders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHeaders->header()->setSectionsClickable(false);
    FModel = new TMailListModel(this);
    lvHeaders->setModel(FModel);
    lvHeaders->setColumnWidth(0, 26);
    lvHeaders->setColumnWidth(1, 150);
    lvHeaders->setColumnWidth(2, 150);
    lvHeaders->setColumnWidth(3, 300);
    // Rows and mail indices are mapped through the model both ways: MailOfRow here and RowOfMail
    // in ShowMail. An empty selection clears the shown mail.
    connect(lvHeaders->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = lvHeaders->selectionModel()->selectedRows();
        if (rows.isEmpty()) {
            ClearMailView();
            return;
        }
        ShowMail(FModel->MailOfRow(rows.front().row()));
    });

    auto *pnText = new QWidget(spText);
    pnText->setObjectName(QStringLiteral("pnText"));
    pnText->setAutoFillBackground(true);
    pnText->setBackgroundRole(QPalette::Base);
    auto *textLayout = new QVBoxLayout(pnText);
    textLayout->setContentsMargins(0, 0, 0, 0);

    pnTextHeaders = new QWidget(pnText);
    pnTextHeaders->setObjectName(QStringLiteral("pnTextHeaders"));
    auto *grid = new QGridLayout(pnTextHeaders);
    grid->setContentsMargins(4, 4, 4, 4);
    lblFrom = HeaderLabel(pnTextHeaders, "lblFrom");
    lblTo = HeaderLabel(pnTextHeaders, "lblTo");
    lblSubject = HeaderLabel(pnTextHeaders, "lblSubject");
    edFrom = HeaderEdit(pnTextHeaders, "edFrom");
    edTo = HeaderEdit(pnTextHeaders, "edTo");
    edSubject = HeaderEdit(pnTextHeaders, "edSubject");
    sbtnAttach = new QToolButton(pnTextHeaders);
    sbtnAttach->setObjectName(QStringLiteral("sbtnAttach"));
    sbtnAttach->setAutoRaise(true);
    sbtnAttach->setIcon(style()->standardIcon(QStyle::SP_FileLinkIcon));
    sbtnAttach->setPopupMode(QToolButton::InstantPopup);
    grid->addWidget(lblFrom, 0, 0);
    grid->addWidget(edFrom, 0, 1, 1, 2);
    grid->addWidget(lblTo, 1, 0);
    grid->addWidget(edTo, 1, 1, 1, 2);
    grid->addWidget(lblSubject, 2, 0);
    grid->addWidget(edSubject, 2, 1);
    grid->addWidget(sbtnAttach, 2, 2);
    grid->setColumnStretch(1, 1);
    textLayout->addWidget(pnTextHeaders);

    auto *spAttach = new QSplitter(Qt::Horizontal, pnText);
    spAttach->setObjectName(QStringLiteral("spAttach"));
    lvAttach = new QListWidget(spAttach);
    lvAttach->setObjectName(QStringLiteral("lvAttach"));
    lvAttach->setViewMode(QListView::IconMode);
    lvAttach->setIconSize(QSize(32, 32));
    lvAttach->setResizeMode(QListView::Adjust);
    lvAttach->setMovement(QListView::Static);
    lvAttach->setWordWrap(true);
    lvAttach->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *bodies = new QStackedWidget(spAttach);
    reMain = new QPlainTextEdit(bodies);
    reMain->setObjectName(QStringLiteral("reMain"));
    reMain->setReadOnly(true);
    reMain->setFrameShape(QFrame::NoFrame);
    hvMain = new TNoLinkBrowser(bodies);
    hvMain->setObjectName(QStringLiteral("hvMain"));
    hvMain->setFrameShape(QFrame::NoFrame);
    hvMain->UsePageColours();
    // Pictures that the HTML body refers to are looked up through Resource, which only answers
    // from FPictures.
    hvMain->SetResourceResolver([this](int type, const QUrl &name) { return Resource(type, name); });
    // The feeder, parented to the browser, is what ShowBody hands each finished HTML document to.
    FFeeder = new TDocumentFeeder(hvMain);
    lblNoText = new QLabel(bodies);
    lblNoText->setObjectName(QStringLiteral("lblNoText"));
    lblNoText->setWordWrap(true);
    lblNoText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNoText->setMargin(12);
    lblNoText->setStyleSheet(QStringLiteral("color: grey"));
    for (QAbstractScrollArea *view : {static_cast<QAbstractScrollArea *>(lvHeaders), static_cast<QAbstractScrollArea *>(lvAttach),
                                      static_cast<QAbstractScrollArea *>(reMain), static_cast<QAbstractScrollArea *>(hvMain)})
        KeepKeysInView(view);
    // The stack is switched by widget pointer, never by index. ShowMail and ShowBody reach the
    // stack through reMain->parentWidget().
    bodies->addWidget(reMain);
    bodies->addWidget(hvMain);
    bodies->addWidget(lblNoText);
    spAttach->setStretchFactor(1, 1);
    // The body gets the stretch, so widening the pane grows the body while the attachment column
    // keeps its 96 pixels.
    spAttach->setSizes({96, 600});
    textLayout->addWidget(spAttach, 1);
    spText->setStretchFactor(1, 1);
    spText->setSizes({150, 400});
    layout->addWidget(spText, 1);

    sbMain = new QLabel(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sbMain->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(sbMain);

    // The pane's mail menu (AddPopup) serves the list and the attachment button alike.
    connect(lvAttach, &QListWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (FPopupMenu)
            FPopupMenu->popup(lvAttach->viewport()->mapToGlobal(p));
    });
    connect(lvAttach, &QListWidget::itemSelectionChanged, this, [this] {
        if (OnMailSaveAttachEnabled)
            OnMailSaveAttachEnabled(!lvAttach->selectedItems().isEmpty());
    });
    // Activating an attachment (double click or Enter) saves that one attachment.
    connect(lvAttach, &QListWidget::itemActivated, this, [this] { SaveAttach(); });

    // Starts with headers, attachments and the no-text label hidden, and with the status showing
    // only the total.
    ClearMailView();
}

TfrPreviewMail::~TfrPreviewMail() = default;

// The same menu is the attachment button's drop-down, which opens on a click because of
// InstantPopup, and the attachment list's context menu.
void TfrPreviewMail::AddPopup(QMenu *PopupMenu)
{
    FPopupMenu = PopupMenu;
    sbtnAttach->setMenu(PopupMenu);
}

// A key of unknown type gets an empty recipe. Otherwise Prepare opens the file as a TMailSession
// with the pane's decoder and the cancel token, and its result reaches Show as Prepared. The
// lambda keeps a pointer to the decoder, not a copy.
TPreviewRecipe TfrPreviewMail::PreviewRecipe(TPreviewTable, const QString &Key)
{
    const TPreviewFileType type = FileTypeOfKey(Key);
    if (type == ftUnknown)
        return {};
    TDecodeHelper *decoder = &Decoder(TDecoderUse::Pane);
    TPreviewRecipe r;
    r.Preload = 0;
    r.Prepare = [decoder, type](const TPreviewInput &Input, const CancelToken &Token) -> TPrepared {
        return TMailSession::Open(*decoder, Input.Data, type, Token);
    };
    return r;
}

TThumbnailRecipe TfrPreviewMail::ThumbnailRecipe(TPreviewTable, const QString &Key)
{
    const TPreviewFileType type = FileTypeOfKey(Key);
    if (type == ftUnknown)
        return {};
    TDecodeHelper *decoder = &Decoder(TDecoderUse::Thumbnails);
    // The captions and note are read once, when the recipe is made, and copied into Make.
    const QStringList captions{s_PreviewMain[46], s_PreviewMain[47], s_PreviewMain[48]};
    const QString tbnNote = s_PreviewMain[53];
    TThumbnailRecipe r;
    r.Preload = 0;
    // The text is laid out as "<From caption> sender", then "<To caption> recipients", then
    // "<Subject caption> subject", then a blank line and the body. A TheBat index uses the same
    // note as the no-text label instead of a body. On failure the content is returned as it was
    // built.
    r.Make = [decoder, type, captions, tbnNote](const TPreviewInput &Input, const CancelToken &Token) {
        TThumbnailContent content;
        // Only the last mail is read, and only as text: nothing of its HTML runs or loads.
        TMailSession::TThumbnail t;
        if (!TMailSession::ThumbnailOf(*decoder, Input.Data, type, Token, t))
            return content;
        const QString body = type == ftTheBatTBN ? tbnNote : t.Text;
        content.Text = captions[0] + QLatin1Char(' ') + t.Mail.Header.sFrom + QLatin1Char('\n') + captions[1]
            + QLatin1Char(' ') + TMailListModel::JoinList(t.Mail.Header.ToList) + QLatin1Char('\n') + captions[2]
            + QLatin1Char(' ') + t.Mail.Header.sTheme + QStringLiteral("\n\n") + body;
        content.Ok = true;
        return content;
    };
    return r;
}

void TfrPreviewMail::ApplyLanguage()
{
    lblFrom->setText(s_PreviewMain[46]);
    lblTo->setText(s_PreviewMain[47]);
    lblSubject->setText(s_PreviewMain[48]);
    // All three captions get the width of the widest, measured in the list's font, plus 16, so the
    // edits start at one x. For example, widths 40, 30 and 55 all become 71.
    const QFontMetrics fm(lvHeaders->font());
    int w = 0;
    for (const QLabel *l : {lblFrom, lblTo, lblSubject})
        w = std::max(w, fm.horizontalAdvance(l->text()));
    for (QLabel *l : {lblFrom, lblTo, lblSubject})
        l->setFixedWidth(w + 16);
    lblNoText->setText(s_PreviewMain[53]);
}

bool TfrPreviewMail::Show(const TPreviewInput &, const TPrepared &Prepared)
{
    // The cast assumes Prepared came from this frame's PreviewRecipe. A null session or one
    // without mails returns false and leaves the current view as it was.
    auto session = std::static_pointer_cast<TMailSession>(Prepared);
    if (!session || session->Mails().isEmpty())
        return false;
    ClearPreview();
    FSession = session;
    FMails = session->Mails();
    ApplyLanguage();
    // The model keeps a pointer to FMails, so FMails must outlive the model's use of it.
    // ClearPreview detaches the model before clearing FMails.
    FModel->SetMails(&FMails);
    // A file with a single mail hides the list and the status line, leaving only the header grid
    // and body.
    const bool single = session->Type() == ftSingleMail;
    lvHeaders->setVisible(!single);
    sbMain->setVisible(!single);
    lvHeaders->setCurrentIndex(FModel->index(0, 0));
    // Selecting row 0 fires selectionChanged, which is what calls ShowMail for the first mail.
    lvHeaders->selectionModel()->select(FModel->index(0, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void TfrPreviewMail::ClearMailView()
{
    // Raised first, so every body, picture or document answer still in flight for the previous
    // mail finds a different number and drops itself.
    ++FBodyRequest;
    edFrom->clear();
    edTo->clear();
    edSubject->clear();
    pnTextHeaders->hide();
    sbtnAttach->hide();
    lblNoText->hide();
    lvAttach->hide();
    lvAttach->clear();
    if (OnMailSaveAttachEnabled)
        OnMailSaveAttachEnabled(false);
    reMain->clear();
    FFeeder->Clear();
    FBody = TMail{};
    FPictures.clear();
    FPicturesPending = 0;
    FBodyComplete = false;
    // Reset to -1 so ShowMail's same-mail check never skips the next mail shown.
    FShownMail = -1;
    UpdateStatus(0);
}

void TfrPreviewMail::ClearPreview()
{
    ClearMailView();
    // The model is detached before FMails is cleared, since it points into FMails.
    FModel->SetMails(nullptr);
    FMails.clear();
    FSession.reset();
}

QWidget *TfrPreviewMail::FocusTarget()
{
    // Before a body arrives FBody is empty, so focus goes to the plain-text view.
    return FBody.Text.IsHtml ? static_cast<QWidget *>(hvMain) : static_cast<QWidget *>(reMain);
}

void TfrPreviewMail::UpdateStatus(int Current)
{
    const QString total = FormatText(s_PreviewMain[55], {FormatNumber(FMails.size())});
    // Current is a 1-based row. Zero or less shows only the total; otherwise the position, four
    // spaces and the total are shown, each ending in two spaces.
    sbMain->setText(Current >= 1 ? FormatText(s_PreviewMain[49], {FormatNumber(Current)}) + QStringLiteral("    ")
                            + total + QStringLiteral("  ")
                                 : total + QStringLiteral("  "));
}

void TfrPreviewMail::ShowMail(int Mail)
{
    // Reselecting the mail already shown keeps its view and any pending requests.
    if (Mail == FShownMail)
        return;
    ClearMailView();
    // An out-of-range index or a missing session leaves the view cleared.
    if (Mail < 0 || Mail >= FMails.size() || !FSession)
        return;
    FShownMail = Mail;
    UpdateStatus(FModel->RowOfMail(Mail) + 1);
    const TMail &m = FMails[Mail];
    edFrom->setText(VisibleMarks(CutLongLine(m.Header.sFrom)));
    // An empty ToList falls back to the single sTo field.
    edTo->setText(VisibleMarks(TMailListModel::JoinList(m.Header.ToList.isEmpty() ? QStringList{m.Header.sTo} : m.Header.ToList)));
    edSubject->setText(VisibleMarks(CutLongLine(m.Header.sTheme)));
    // Cursor at 0 so long header texts show their beginning rather than their end.
    edFrom->setCursorPosition(0);
    edTo->setCursorPosition(0);
    edSubject->setCursorPosition(0);
    pnTextHeaders->show();
    auto *bodies = static_cast<QStackedWidget *>(reMain->parentWidget());
    // No attachment items are added for an index. The view is marked complete at once because
    // nothing is pending.
    if (FSession->Type() == ftTheBatTBN) {
        // An index holds headers and attachment names, never a body or an attachment.
        bodies->setCurrentWidget(lblNoText);
        lblNoText->show();
        FBodyComplete = true;
        return;
    }
    TFileIcons &icons = FileIcons();
    for (const TMailAttachName &a : m.Attach.Names) {
        // Items are added in Names order, so a list row equals the attachment's index, which
        // SaveAttach relies on.
        auto *item = new QListWidgetItem(icons.Icon(icons.GetFileIconIndex(a.Text, false, false, false, false)), VisibleMarks(a.Text));
        item->setToolTip(PlainToolTip(VisibleMarks(a.Text)));
        lvAttach->addItem(item);
    }
    lvAttach->setVisible(!m.Attach.Names.isEmpty());
    sbtnAttach->setVisible(!m.Attach.Names.isEmpty());
    bodies->setCurrentWidget(reMain);
    // The stamp and the QPointer go with the request. The answer is moved to the interface thread
    // and ignored if the frame is gone or another mail was shown since.
    const quint64 request = FBodyRequest;
    QPointer<TfrPreviewMail> self(this);
    FSession->Body(Mail, [self, request, Mail](bool Ok, TMail Full) {
        OnUiThread([self, request, Mail, Ok, Full = std::move(Full)] {
            if (!self || self->FBodyRequest != request)
                return;
            if (Ok) {
                self->BodyArrived(Mail, Full);
            } else {
                // The helper could not give the body: the headers stay, the body is empty.
                self->FBody = TMail{};
                // A cleared FBody makes ShowBody take the plain-text branch with empty text.
                self->ShowBody();
            }
        });
    });
}

void TfrPreviewMail::BodyArrived(int Mail, const TMail &Full)
{
    FBody = Full;
    if (!FBody.Text.IsHtml) {
        // A plain-text body needs no pictures and is shown at once.
        ShowBody();
        return;
    }
    // Only pictures the body names by cid: or by Content-Location are asked for.
    const quint64 request = FBodyRequest;
    QPointer<TfrPreviewMail> self(this);
    // An attachment is asked for when any of its references occurs anywhere in the body text. Each
    // answer is queued to the interface thread and cannot run before this loop ends, so the count
    // cannot reach zero while the loop is still adding to it.
    for (int k = 0; k < FBody.Attach.Names.size(); ++k) {
        bool named = false;
        for (const QString &ref : ReferencesOf(FBody.Attach.Names[k]))
            named = named || FBody.Text.Body.contains(ref);
        if (!named)
            continue;
        ++FPicturesPending;
        // A right-to-left interface mirrors the body, and with it its photographs and bitmaps.
        const QString name = FBody.Attach.Names[k].Text.toLower();
        const bool jpeg = blnRightToLeft && (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg")));
        const bool bitmap = blnRightToLeft && name.endsWith(QLatin1String(".bmp"));
        FSession->Picture(Mail, k, [self, request, k, jpeg, bitmap](QImage image) {
            OnUiThread([self, request, k, jpeg, bitmap, image = std::move(image)]() mutable {
                if (!self || self->FBodyRequest != request)
                    return;
                if (jpeg)
                    FlipJpeg(image, true);
                else if (bitmap)
                    FlipBitmap(image, true);
                // A null picture is not stored, so Resource gives nothing for it, but it still
                // counts down so the body is shown.
                if (!image.isNull())
                    self->FPictures.insert(k, image);
                if (--self->FPicturesPending == 0)
                    self->ShowBody();
            });
        });
    }
    // With no named pictures the body is shown at once. Otherwise the last picture answer shows
    // it.
    if (FPicturesPending == 0)
        ShowBody();
}

void TfrPreviewMail::ShowBody()
{
    auto *bodies = static_cast<QStackedWidget *>(reMain->parentWidget());
    if (FBody.Text.IsHtml) {
        // Built on a worker within the layout bounds, shown by parts: a body of deep tags or
        // long lines held the window while it was parsed and laid out here.
        const quint64 request = FBodyRequest;
        QPointer<TfrPreviewMail> self(this);
        // The font and palette are taken on the interface thread when the task is queued, so the
        // worker reads no widget.
        QThreadPool::globalInstance()->start([self, request, html = PreparedHtml(FBody.Text.Body), font = hvMain->font(),
                                              own = QGuiApplication::palette()] {
            // The document is released from its owner and moved to the application's thread, so
            // the interface thread may use it once the call below delivers it.
            TNoResourceDocument *doc = BoundedHtmlDocument(html, font, own).release();
            if (QCoreApplication *app = QCoreApplication::instance())
                doc->moveToThread(app->thread());
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, request, doc] {
                // A stale document, one for a mail no longer shown, is deleted here because
                // nothing else holds it.
                if (!self || self->FBodyRequest != request) {
                    delete doc;
                    return;
                }
                TfrPreviewMail *frame = self.data();
                // The feeder shows the document by parts and resolves its pictures through
                // Resource, as the browser's own resolver does.
                frame->FFeeder->Show(doc, [frame](int type, const QUrl &name) { return frame->Resource(type, name); });
                static_cast<QStackedWidget *>(frame->reMain->parentWidget())->setCurrentWidget(frame->hvMain);
                frame->FBodyComplete = true;
            });
        });
        return;
    }
    // Long lines are broken before the text is set, and the view is marked complete at once.
    reMain->setPlainText(BreakLongLines(FBody.Text.Body));
    bodies->setCurrentWidget(reMain);
    FBodyComplete = true;
}

QVariant TfrPreviewMail::Resource(int Type, const QUrl &Name) const
{
    // Only image resources are answered; anything else gets a null QVariant.
    if (Type != QTextDocument::ImageResource)
        return {};
    const QString ref = Name.toString();
    // The first attachment whose references equal the URL text exactly decides the answer: its
    // picture if one arrived, else null. Later attachments with the same reference are never used.
    for (int k = 0; k < FBody.Attach.Names.size(); ++k) {
        if (!ReferencesOf(FBody.Attach.Names[k]).contains(ref))
            continue;
        const auto it = FPictures.constFind(k);
        return it == FPictures.constEnd() ? QVariant() : QVariant(*it);
    }
    return {};
}

bool TfrPreviewMail::SaveAttach()
{
    // Only the first selected item is saved. With nothing selected the method returns false.
    const QList<QListWidgetItem *> selected = lvAttach->selectedItems();
    if (selected.isEmpty())
        return false;
    return SaveAttachment(lvAttach->row(selected.front()));
}

bool TfrPreviewMail::SaveAllAttach()
{
    // Stops at the first false, which SaveAttachment gives only when the user cancels the dialog.
    // Read and write errors return true, so the remaining attachments are still offered.
    for (int n = 0; n < lvAttach->count(); ++n)
        if (!SaveAttachment(n))
            return false;
    return true;
}

bool TfrPreviewMail::SaveAttachment(int Number)
{
    // With no session, no mail shown, or an index file, there is nothing to save. True is returned
    // so SaveAllAttach carries on.
    if (!FSession || FShownMail < 0 || FSession->Type() == ftTheBatTBN)
        return true;
    const TMail &m = FMails[FShownMail];
    if (Number < 0 || Number >= m.Attach.Names.size())
        return true;
    TFileChooseRequest request;
    request.Caption = s_PreviewMain[51];
    request.Save = true;
    request.FileName = AttachmentFileName(m.Attach.Names[Number].Text);
    const QString last = LastSaveFolder();
    // The last folder is used only while it still exists as a directory; otherwise the dialog
    // opens in the home folder.
    request.Folder = !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
    const QString path = ChooseFileToSave(request);
    if (path.isEmpty())
        return false;
    // The folder is recorded before the attachment is read, so even a failed read moves the next
    // dialog there.
    LastSaveFolder() = QFileInfo(path).absolutePath();
    QByteArray bytes;
    if (!FSession->Attachment(FShownMail, Number, bytes)) {
        ShowError(FormatText(s_PreviewMain[63], {VisibleMarks(request.FileName)}));
        return true;
    }
    // An empty attachment writes no file and reports no error.
    if (bytes.isEmpty())
        return true;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file at that path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        ShowError(FormatText(s_PreviewMain[64], {VisibleMarks(path), file.errorString()}));
    return true;
}
