/*
 * Previews workbooks one sheet at a time through the decoding helper. Every recipe starts with
 * OpenBook, which opens a helper session on the bytes and reads the sheet list. The preview's
 * Prepare runs it with the last stored password. Show then either fills the lock panel, or builds
 * one tab per sheet and a TSheetModel for the chosen one over the shared session. The password
 * button reads the workbook again on a thread pool worker and hands the result to Show on the
 * application thread. The attempt counter in the private state, bumped by ClearPreview and by each
 * attempt, decides whether such a late answer still counts.
 */
#include "preview/frames/uPreviewSpreadsheet.h"

#include "core/uLanguage.h"
#include "preview/decode/protocol/OfficeKeys.h"
#include "preview/details/uDetailsBuilder.h"
#include "preview/frames/uSheetModel.h"
#include "preview/source/ByteArraySource.h"
#include "preview/uDecodeWait.h"
#include "preview/uDecoders.h"
#include "preview/uPasswordPrompt.h"
#include "preview/uThumbnailStore.h"
#include "engine/e_uFiles.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace plendor::decode;

namespace {

// The three ends of OpenBook: a sheet list was read, the workbook asks for a password, or anything
// else (unknown key, empty bytes, another decode failure, a malformed answer).
enum class TBookOutcome { Sheets, Password, Failed };

// Starts as Failed, so each early return of OpenBook reports a failure; Session is set as soon as
// the helper session exists, even when the read then fails.
struct TBookRead {
    TBookOutcome Outcome = TBookOutcome::Failed;
    bool PasswordGiven = false;  // a password was tried and did not open it
    // Shared with the frame state and with each sheet model built for this workbook.
    std::shared_ptr<TSheetSession> Session;
    // The 1-based active sheet as the helper reports it; FirstTab turns it into a tab index.
    int ActiveSheet = 1;
    std::vector<TSheetInfo> Sheets;
};

// Opens the workbook in a session of the helper and reads its sheet list; the session stays
// open for the requests that follow. A password, when given, is tried on a protected one.
TBookRead OpenBook(TDecodeHelper &Helper, const TPreviewInput &Input, const plendor::CancelToken &Token, double Budget,
                   const QString &Password = QString())
{
    TBookRead out;
    // A key outside WorkbookKeys gives 0, and that or empty data returns Failed before any session
    // is opened.
    const quint32 key = KeyNumber(WorkbookKeys, Input.Key);
    if (key == 0 || Input.Data.isEmpty())
        return out;
    const quint64 session =
        Helper.Open(quint32(DecodeKind::Spreadsheet), std::make_shared<plendor::ByteArraySource>(Input.Data), 0);
    // Wrapped at once, so out holds the session on every return path below, failures included.
    out.Session = std::make_shared<TSheetSession>(&Helper, session);
    // Set before the Sheets request so that request is the one that tries it; an empty password is
    // not sent at all.
    if (!Password.isEmpty())
        Helper.SetPassword(session, Password);
    TDecodeRequest request;
    request.Op = DecodeOp::Sheets;
    // Arg carries the key's number from WorkbookKeys.
    request.Arg = key;
    request.BudgetSeconds = Budget;
    const TDecodeResult r = WaitForDecode(Helper, session, request, Token);
    if (!r.ok()) {
        // Only a failure with one of the two password codes becomes Password, and PasswordGiven
        // tells a refused password from a first lock; any other status or code stays Failed.
        if (r.Status == TDecodeStatus::Failed && (r.Code == PasswordProtectedCode || r.Code == WrongPasswordCode)) {
            out.Outcome = TBookOutcome::Password;
            out.PasswordGiven = r.Code == WrongPasswordCode;
        }
        return out;
    }
    // The answer is caption and value rows: the first must be captioned "active" and holds the
    // active sheet number; each later row is one sheet, its name as caption and "rows<tab>columns"
    // as value, e.g. caption "Data" with "120\t8" gives a sheet of 120 rows and 8 columns.
    if (r.Rows.empty() || r.Rows.front().Caption != "active")
        return out;
    // A value that is not a number gives 0 here, which FirstTab later sends to the first tab.
    out.ActiveSheet = QString::fromStdString(r.Rows.front().Value).toInt();
    for (std::size_t i = 1; i < r.Rows.size(); ++i) {
        TSheetInfo s;
        s.Name = QString::fromStdString(r.Rows[i].Caption);
        const QStringList size = QString::fromStdString(r.Rows[i].Value).split(QLatin1Char('\t'));
        // One size row without exactly two fields fails the whole read, though Sheets keeps the
        // sheets read before it.
        if (size.size() != 2)
            return out;
        // Clamped into 0..1048576 rows and 0..16384 columns, so a negative or unparsable count
        // becomes 0 and a larger one the top of its range.
        s.RowCount = std::clamp(size[0].toInt(), 0, 1048576);
        s.ColCount = std::clamp(size[1].toInt(), 0, 16384);
        out.Sheets.push_back(s);
    }
    // Set even when the list is empty; every caller treats an empty list as a failure.
    out.Outcome = TBookOutcome::Sheets;
    return out;
}

// The application name for the details, by key: the listed keys, xls and xlt each get a name, any
// other key an empty string.
QString SpreadsheetAppName(const QString &Key)
{
    static const QStringList current = {QStringLiteral("xla"),  QStringLiteral("xlam"), QStringLiteral("xlsm"),
                                        QStringLiteral("xlsx"), QStringLiteral("xltm"), QStringLiteral("xltx")};
    if (current.contains(Key))
        return QStringLiteral("Microsoft Excel");
    if (Key == QLatin1String("xls") || Key == QLatin1String("xlt"))
        return QStringLiteral("Microsoft Excel 97-2003");
    return {};
}

}  // namespace

// Per-frame state behind d; ClearPreview resets all of it.
struct TfrPreviewSpreadsheet::TState {
    TPreviewInput Locked;  // the protected workbook shown, kept for its password
    // Bumped by every password attempt and by ClearPreview, so a worker's answer carrying an older
    // number is dropped.
    quint64 Attempt = 0;   // the password attempt whose answer counts
    // Kept so sheet switches can build models over the same session after Show.
    std::shared_ptr<TSheetSession> Session;
    std::vector<TSheetInfo> Sheets;
    // The model shown; hvMain is its parent, and it is swapped or dropped with the view's model.
    TSheetModel *Model = nullptr;
};

// What Prepare hands to Show through TPrepared; Show casts it back with static_pointer_cast, so
// both must use this type.
struct TSpreadsheetPrepared {
    TBookRead Book;
    // A protected workbook's bytes, for the password the user enters later: the caller lets
    // go of its input once the workbook has been read.
    QByteArray Locked;
};

// Excel 97-2003 workbooks are protected in a way freexl cannot undo: their lock has no button.
bool CanTryPassword(const QString &Key)
{
    // True only for a known workbook key that IsBiffWorkbookKey rejects; Show hides the password
    // button otherwise.
    const quint32 n = KeyNumber(WorkbookKeys, Key);
    return n != 0 && !IsBiffWorkbookKey(n);
}

// Builds two overlapping children: pnDocument, a column of the sheet table over the tab bar, and
// the lock panel; resizeEvent places both and ShowPassword switches between them.
TfrPreviewSpreadsheet::TfrPreviewSpreadsheet(QWidget *parent) : QWidget(parent), d(std::make_unique<TState>())
{
    setObjectName(QStringLiteral("frPreviewSpreadsheet"));
    pnDocument = new QWidget(this);
    pnDocument->setObjectName(QStringLiteral("pnDocument"));
    auto *column = new QVBoxLayout(pnDocument);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    hvMain = new QTableView(pnDocument);
    hvMain->setObjectName(QStringLiteral("hvMain"));
    hvMain->setFrameShape(QFrame::NoFrame);
    hvMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    hvMain->setWordWrap(false);
    // Every row is the font height plus 4 pixels, e.g. 20 pixels for a 16-pixel font height.
    hvMain->verticalHeader()->setDefaultSectionSize(hvMain->fontMetrics().height() + 4);
    hvMain->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    hvMain->horizontalHeader()->setDefaultSectionSize(90);
    hvMain->hide();
    tsMain = new QTabBar(pnDocument);
    tsMain->setObjectName(QStringLiteral("tsMain"));
    tsMain->setShape(QTabBar::RoundedSouth);
    tsMain->setExpanding(false);
    tsMain->setDrawBase(false);
    tsMain->hide();
    column->addWidget(hvMain, 1);
    column->addWidget(tsMain);
    // Each change of tab that is not under a signal blocker builds a new model for that sheet.
    QObject::connect(tsMain, &QTabBar::currentChanged, this, [this](int i) { tsMainClick(i); });

    pnPassword = new QWidget(this);
    pnPassword->setObjectName(QStringLiteral("pnPassword"));
    // Fixed size, so resizeEvent can place it from the frame's width and height alone.
    pnPassword->setFixedSize(244, 77);
    auto *row = new QHBoxLayout(pnPassword);
    imgPassword = new QLabel(pnPassword);
    imgPassword->setObjectName(QStringLiteral("imgPassword"));
    imgPassword->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    imgPassword->setFixedSize(48, 48);
    lblPassword = new QLabel(QStringLiteral("The document is password protected"), pnPassword);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setWordWrap(true);
    auto *texts = new QVBoxLayout;
    texts->addWidget(lblPassword, 1);
    btnPassword = new QPushButton(QStringLiteral("Enter password"), pnPassword);
    btnPassword->setObjectName(QStringLiteral("btnPassword"));
    texts->addWidget(btnPassword, 0, Qt::AlignLeft);
    row->addWidget(imgPassword);
    row->addLayout(texts, 1);
    pnPassword->hide();
    QObject::connect(btnPassword, &QPushButton::clicked, this, [this] { btnPasswordClick(); });
}

TfrPreviewSpreadsheet::~TfrPreviewSpreadsheet() = default;

int TfrPreviewSpreadsheet::FirstTab(int ActiveSheet, int TabCount)
{
    // With 3 tabs, an active sheet of 2 gives tab 1, while 0, 4 or a negative number give 0.
    return ActiveSheet >= 1 && ActiveSheet <= TabCount ? ActiveSheet - 1 : 0;
}

void TfrPreviewSpreadsheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The frame has no layout, so pnDocument is sized by hand; for a 400 by 300 frame the 244 by
    // 77 lock panel then goes to (78, 74).
    pnDocument->setGeometry(rect());
    // Centred, a third down; in a pane narrower than the panel it keeps its left edge in view.
    pnPassword->move(std::max(0, (width() - pnPassword->width()) / 2), std::max(0, (height() - pnPassword->height()) / 3));
}

TPreviewRecipe TfrPreviewSpreadsheet::PreviewRecipe(TPreviewTable, const QString &)
{
    TPreviewRecipe r;
    r.Preload = 0;
    // The pane helper: the session opened by Prepare is the one the sheet models read from later.
    TDecodeHelper *helper = &Decoder(TDecoderUse::Pane);
    // The last password entered is tried first on every protected workbook.
    const QString password = PreviewPasswords.Get(TPasswordKind::Spreadsheet);
    // The password is read when the recipe is made, not when Prepare runs; a failed book, or one
    // with no sheets, gives nullptr.
    r.Prepare = [helper, password](const TPreviewInput &Input, const plendor::CancelToken &Token) -> TPrepared {
        TBookRead book = OpenBook(*helper, Input, Token, PreviewBudgetSeconds, password);
        if (book.Outcome == TBookOutcome::Failed || (book.Outcome == TBookOutcome::Sheets && book.Sheets.empty()))
            return nullptr;
        auto p = std::make_shared<TSpreadsheetPrepared>();
        p->Book = std::move(book);
        if (p->Book.Outcome == TBookOutcome::Password)
            p->Locked = Input.Data;
        return p;
    };
    return r;
}

TThumbnailRecipe TfrPreviewSpreadsheet::ThumbnailRecipe(TPreviewTable, const QString &)
{
    TThumbnailRecipe r;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Thumbnails);
    // Read once here, outside the worker lambda.
    const bool rightToLeft = blnRightToLeft;
    r.Make = [helper, rightToLeft](const TPreviewInput &Input, const plendor::CancelToken &Token) {
        TThumbnailContent c;
        // No password is passed, so a workbook reported as protected ends as the lock placeholder
        // rather than an image.
        const TBookRead book = OpenBook(*helper, Input, Token, ThumbnailBudgetSeconds);
        if (book.Outcome == TBookOutcome::Password) {
            c.Ok = true;
            c.IsPasswordProtected = true;
            return c;
        }
        if (book.Outcome != TBookOutcome::Sheets || book.Sheets.empty())
            return c;
        TDecodeRequest request;
        request.Op = DecodeOp::Thumbnail;
        // Drawn at twice the list's thumbnail, which scales it down to its tile.
        int w = 0, h = 0;
        Files.GetThumbnailSize(w, h);
        // A missing or zero size falls back to DefaultThumbnailSide; with w = 120 and h = 90 the
        // request asks for 240 by 180.
        if (w <= 0 || h <= 0)
            w = h = DefaultThumbnailSide;
        request.Width = quint32(2 * w);
        request.Height = quint32(2 * h);
        // Passes the interface direction to the helper: 1 for right-to-left, 0 otherwise.
        request.Arg = rightToLeft ? 1 : 0;
        request.BudgetSeconds = ThumbnailBudgetSeconds;
        // Drawn in the session OpenBook opened, which book holds until this lambda returns.
        const TDecodeResult picture = WaitForDecode(*helper, book.Session->Session(), request, Token);
        // A failed or null image leaves Ok false, so no thumbnail is made.
        if (picture.ok() && !picture.Image.isNull()) {
            c.Image = picture.Image;
            c.Ok = true;
        }
        return c;
    };
    return r;
}

TDetailsRecipe TfrPreviewSpreadsheet::DetailsRecipe(TPreviewTable, const QString &)
{
    TDetailsRecipe r;
    // Opened without a password, so a protected workbook gives empty details.
    TDecodeHelper *helper = &Decoder(TDecoderUse::Thumbnails);
    r.Make = [helper](const TPreviewInput &Input, const plendor::CancelToken &Token) {
        const TBookRead book = OpenBook(*helper, Input, Token, ThumbnailBudgetSeconds);
        if (book.Outcome != TBookOutcome::Sheets || book.Sheets.empty())
            return TDetails{};
        // Describes the sheet the workbook opens on, picked by the same FirstTab rule as Show.
        const TSheetInfo &active =
            book.Sheets[std::size_t(FirstTab(book.ActiveSheet, int(book.Sheets.size())))];
        return PreviewDetails.GetSpreadsheetDetails(SpreadsheetAppName(Input.Key), int(book.Sheets.size()),
                                                    active.Name, active.RowCount, active.ColCount);
    };
    return r;
}

void TfrPreviewSpreadsheet::ShowPassword(bool Value)
{
    pnPassword->setVisible(Value);
    pnDocument->setVisible(!Value);
}

bool TfrPreviewSpreadsheet::Show(const TPreviewInput &Input, const TPrepared &Prepared)
{
    // Prepare and the password worker only ever pass TSpreadsheetPrepared or nullptr; nullptr
    // means nothing to show.
    auto p = std::static_pointer_cast<TSpreadsheetPrepared>(Prepared);
    if (!p)
        return false;
    // Drops the previous session and model and bumps Attempt, so a pending password answer for an
    // earlier file no longer counts.
    ClearPreview();
    if (p->Book.Outcome == TBookOutcome::Password) {
        // The label text depends on whether a password was tried and refused.
        lblPassword->setText(s_PreviewMain[p->Book.PasswordGiven ? 38 : 34]);
        btnPassword->setText(s_PreviewMain[37]);
        btnPassword->setVisible(CanTryPassword(Input.Key));
        // Keeps the input for the button with the bytes saved by Prepare; Source is reset so only
        // those bytes remain.
        d->Locked = Input;
        d->Locked.Data = p->Locked;
        d->Locked.Source.reset();
        ShowPassword(true);
        return true;
    }
    ShowPassword(false);
    d->Session = p->Book.Session;
    d->Sheets = p->Book.Sheets;
    // Blocked so adding tabs and setting the current one build no model per change; tsMainClick is
    // called once, by hand, below.
    const QSignalBlocker quiet(tsMain);
    while (tsMain->count())
        tsMain->removeTab(0);
    for (const TSheetInfo &s : d->Sheets)
        tsMain->addTab(blnRightToLeft ? QStringLiteral("      ") : s.Name);
    hvMain->setHorizontalScrollBarPolicy(blnRightToLeft ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    const int tab = FirstTab(p->Book.ActiveSheet, tsMain->count());
    tsMain->setCurrentIndex(tab);
    tsMainClick(tab);
    tsMain->show();
    return true;
}

void TfrPreviewSpreadsheet::tsMainClick(int Index)
{
    // An index outside the sheet list, such as -1 from an emptied tab bar, does nothing.
    if (Index < 0 || std::size_t(Index) >= d->Sheets.size())
        return;
    // A fresh model for the sheet over the shared session, parented to hvMain.
    auto *model = new TSheetModel(d->Session, Index, d->Sheets[std::size_t(Index)], hvMain);
    QAbstractItemModel *old = hvMain->model();
    hvMain->setModel(model);
    // The old model is deleted through the event loop, and only if hvMain is its parent.
    if (old && old->parent() == hvMain)
        old->deleteLater();
    d->Model = model;
    hvMain->scrollToTop();
    hvMain->show();
}

void TfrPreviewSpreadsheet::btnPasswordClick()
{
    // Nothing happens without saved bytes or when the prompt is not accepted; the password is then
    // read back from PreviewPasswords.
    if (d->Locked.Data.isEmpty() || !AskPreviewPassword(this, TPasswordKind::Spreadsheet))
        return;
    // The workbook is read again with the password on a worker; its answer is shown unless
    // another file or attempt came meanwhile.
    const TPreviewInput input = d->Locked;
    const QString password = PreviewPasswords.Get(TPasswordKind::Spreadsheet);
    // This attempt's number; a later attempt or ClearPreview makes it stale.
    const quint64 attempt = ++d->Attempt;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Pane);
    // Disabled until the answer arrives or the frame is cleared.
    btnPassword->setEnabled(false);
    // Lets the answer notice a frame destroyed meanwhile.
    QPointer<TfrPreviewSpreadsheet> self(this);
    QThreadPool::globalInstance()->start([self, helper, input, password, attempt] {
        plendor::CancelToken token;
        auto p = std::make_shared<TSpreadsheetPrepared>();
        p->Book = OpenBook(*helper, input, token, PreviewBudgetSeconds, password);
        if (p->Book.Outcome == TBookOutcome::Password)
            p->Locked = input.Data;
        // Posted to the application object, so the checks and Show run on its thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, input, p, attempt] {
            // Dropped when the frame is gone, a newer attempt or clear has come, or a different
            // file is locked now.
            if (!self || attempt != self->d->Attempt || self->d->Locked.FileIndex != input.FileIndex)
                return;
            self->btnPassword->setEnabled(true);
            // A Failed read leaves the lock as it is with the button enabled again; a refused
            // password shows the lock with its other text.
            if (p->Book.Outcome != TBookOutcome::Failed)
                self->Show(input, p);
        });
    });
}

void TfrPreviewSpreadsheet::ClearPreview()
{
    // Drops the model as tsMainClick does, then all per-file state.
    QAbstractItemModel *old = hvMain->model();
    hvMain->setModel(nullptr);
    if (old && old->parent() == hvMain)
        old->deleteLater();
    d->Model = nullptr;
    d->Session.reset();
    d->Sheets.clear();
    d->Locked = TPreviewInput{};
    // Makes any password answer still on its way stale.
    ++d->Attempt;
    // Re-enabled in case an attempt was pending.
    btnPassword->setEnabled(true);
    {
        // Blocked so removing tabs builds no models.
        const QSignalBlocker quiet(tsMain);
        while (tsMain->count())
            tsMain->removeTab(0);
    }
    tsMain->hide();
    hvMain->hide();
}

QWidget *TfrPreviewSpreadsheet::FocusTarget()
{
    return hvMain;
}
