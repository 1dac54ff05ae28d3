/*
 * Previews an archive as a browsable file list read by the decoding helper. PreviewRecipe's
 * Prepare lists the archive off the pane, and Show takes that listing into a model shown by two
 * views sharing one selection. The tree serves style 1 and the list view every other style. A
 * locked or unreadable archive shows pnPassword instead. btnPasswordClick lists again with a
 * password on the thread pool; d->Attempt and the shown file's index decide whether its answer
 * still counts. ThumbnailRecipe draws a small picture of the listing, and eventFilter gives Enter,
 * Backspace and select-all to the views.
 */
#include "preview/frames/uPreviewArchive.h"

#include "_shared_units/units/uColors.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "preview/decode/protocol/ArchiveRows.h"
#include "preview/decode/protocol/OfficeKeys.h"
#include "preview/frames/uArchiveThumbnail.h"
#include "preview/uDecodeWait.h"
#include "preview/uDecoders.h"
#include "preview/uHelperSession.h"
#include "preview/uPasswordPrompt.h"
#include "preview/uPreviewLink.h"
#include "preview/uThumbnailStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QThreadPool>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace plendor::decode;

namespace {

// Listed has entries to browse; Locked needs a password; Unreadable covers every other failure, an
// empty archive and a missing source.
enum class TArchiveOutcome { Listed, Locked, Unreadable };

struct TArchiveListing {
    TArchiveOutcome Outcome = TArchiveOutcome::Unreadable;
    bool PasswordGiven = false;  // the listing is locked and a password was tried
    bool CanTryPassword = true;  // false: no password opens this lock here
    TArchiveEntries Entries;
    QString Message;
    QString StopReason;  // the helper stopped on the archive: what it said
};

// Kinds of the archive table that libarchive reads no listing of (disk images, help files,
// installers, split parts): their icon stands in.
bool IsIconOnlyKey(const QString &Key)
{
    static const QStringList keys = {
        QStringLiteral("001"),  QStringLiteral("arj"), QStringLiteral("chi"),  QStringLiteral("chm"),
        QStringLiteral("chq"),  QStringLiteral("chw"), QStringLiteral("dmg"),  QStringLiteral("fat"),
        QStringLiteral("hfs"),  QStringLiteral("hxi"), QStringLiteral("hxq"),  QStringLiteral("hxr"),
        QStringLiteral("hxs"),  QStringLiteral("hxw"), QStringLiteral("img"),  QStringLiteral("lit"),
        QStringLiteral("lzma86"), QStringLiteral("mbr"), QStringLiteral("nsis"), QStringLiteral("ntfs"),
        QStringLiteral("swm"),  QStringLiteral("vhd"), QStringLiteral("wim")};
    return keys.contains(Key);
}

// A lone compressed stream stores no name libarchive passes on: its entry takes the
// extension the archive's own name had under the compression suffix.
QString PackedExtensionFor(const QString &FileName, const QString &Key)
{
    static const QStringList lone = {QStringLiteral("gz"),   QStringLiteral("gzip"), QStringLiteral("bz2"),
                                     QStringLiteral("bzip2"), QStringLiteral("xz"),  QStringLiteral("lzma"),
                                     QStringLiteral("z"),    QStringLiteral("taz"),  QStringLiteral("tgz"),
                                     QStringLiteral("tbz"),  QStringLiteral("tbz2"), QStringLiteral("tpz")};
    return lone.contains(Key) ? PackedExtensionOf(FileName) : QString();
}

// Lists the archive in a session of the helper, which reads it through READ from Source.
TArchiveListing ListArchive(TDecodeHelper &Helper, std::shared_ptr<plendor::FoundFileSource> Source,
                            const QString &FileName, const QString &Key, const QString &Password,
                            const plendor::CancelToken &Token, double Budget)
{
    TArchiveListing out;
    // Without a source the listing stays Unreadable with no message.
    if (!Source)
        return out;
    THelperSession session(Helper, quint32(DecodeKind::Archive), std::move(Source), -1);
    // Set before the Details request so that the listing is read with it; an empty password sends
    // none.
    if (!Password.isEmpty())
        Helper.SetPassword(session.Id(), Password);
    TDecodeRequest request;
    request.Op = DecodeOp::Details;
    request.BudgetSeconds = Budget;
    const TDecodeResult r = session.Run(request, Token);
    out.Message = r.Message;
    out.StopReason = HelperStopReason(r);
    if (!r.ok()) {
        // Only these three codes make a lock. Only a wrong password counts as one that was given,
        // and a lock for good hides the password button. Every other failure stays Unreadable.
        if (r.Status == TDecodeStatus::Failed &&
            (r.Code == PasswordProtectedCode || r.Code == WrongPasswordCode || r.Code == LockedForGoodCode)) {
            out.Outcome = TArchiveOutcome::Locked;
            out.PasswordGiven = r.Code == WrongPasswordCode;
            out.CanTryPassword = r.Code != LockedForGoodCode;
        }
        return out;
    }
    // An archive without entries has nothing to browse: it is shown as one that cannot be read.
    if (r.Rows.empty())
        return out;
    // Entries are first built from the rows, then linked to their parent folders.
    out.Entries = BuildFileTable(r.Rows, PackedExtensionFor(FileName, Key));
    LinkParents(out.Entries);
    out.Outcome = TArchiveOutcome::Listed;
    return out;
}

// The Prepared value that Show casts back with static_pointer_cast, so Prepare must return exactly
// this type.
struct TArchivePrepared {
    TArchiveListing Listing;
};

}  // namespace

struct TfrPreviewArchive::TState {
    TPreviewInput Shown;   // the archive shown, kept for its password
    quint64 Attempt = 0;   // the password attempt whose answer counts
};

TfrPreviewArchive::TfrPreviewArchive(QWidget *parent) : QWidget(parent), d(std::make_unique<TState>())
{
    setObjectName(QStringLiteral("frPreviewArchive"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // One model serves both views, so a style change keeps the folder shown.
    Model = new TArchiveModel(this);

    lvMain = new QTreeView(this);
    lvMain->setObjectName(QStringLiteral("lvMain"));
    lvMain->setFrameShape(QFrame::NoFrame);
    lvMain->setRootIsDecorated(false);
    lvMain->setUniformRowHeights(true);
    lvMain->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMain->setModel(Model);
    lvMain->header()->setSectionsClickable(false);
    lvMain->setColumnWidth(0, 200);
    lvMain->setColumnWidth(1, 160);
    lvMain->setColumnWidth(2, 90);
    lvMain->setIconSize(QSize(16, 16));

    lvIcons = new QListView(this);
    lvIcons->setObjectName(QStringLiteral("lvIcons"));
    lvIcons->setFrameShape(QFrame::NoFrame);
    lvIcons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvIcons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvIcons->setResizeMode(QListView::Adjust);
    lvIcons->setUniformItemSizes(true);
    lvIcons->setMovement(QListView::Static);
    lvIcons->setModel(Model);
    // One selection for both views, so a style change keeps it.
    lvIcons->setSelectionModel(lvMain->selectionModel());

    column->addWidget(lvMain, 1);
    column->addWidget(lvIcons, 1);

    // Both views get the key filter, open a row on double click, and pop up the menu given to
    // AddPopup, if any, at the click.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(lvMain), static_cast<QAbstractItemView *>(lvIcons)}) {
        view->installEventFilter(this);
        QObject::connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) { OpenRow(i.row()); });
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &p) {
            if (FPopupMenu)
                FPopupMenu->popup(view->viewport()->mapToGlobal(p));
        });
    }
    // Both a selection change and a new folder or listing report the selection anew.
    QObject::connect(lvMain->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ReportSelection(); });
    QObject::connect(Model, &QAbstractItemModel::modelReset, this, [this] { ReportSelection(); });

    pnPassword = new QWidget(this);
    pnPassword->setObjectName(QStringLiteral("pnPassword"));
    // Fixed size; resizeEvent places it in the pane.
    pnPassword->setFixedSize(244, 77);
    auto *row = new QHBoxLayout(pnPassword);
    imgPassword = new QLabel(pnPassword);
    imgPassword->setObjectName(QStringLiteral("imgPassword"));
    imgPassword->setFixedSize(48, 48);
    lblPassword = new QLabel(pnPassword);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setWordWrap(true);
    lblPassword->setTextFormat(Qt::PlainText);  // may quote a decoder's reason
    auto *texts = new QVBoxLayout;
    texts->addWidget(lblPassword, 1);
    btnPassword = new QPushButton(pnPassword);
    btnPassword->setObjectName(QStringLiteral("btnPassword"));
    texts->addWidget(btnPassword, 0, Qt::AlignLeft);
    row->addWidget(imgPassword);
    row->addLayout(texts, 1);
    pnPassword->hide();
    QObject::connect(btnPassword, &QPushButton::clicked, this, [this] { btnPasswordClick(); });
    ChangeViewStyle(2);
    FViewStyle = -1;  // the first preview applies style 2; the user's choice stays after it
}

TfrPreviewArchive::~TfrPreviewArchive() = default;

TPreviewRecipe TfrPreviewArchive::PreviewRecipe(TPreviewTable, const QString &Key)
{
    TPreviewRecipe r;
    // An icon-only kind gets an empty recipe.
    if (IsIconOnlyKey(Key))
        return r;
    r.Preload = kReadThroughSource;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Pane);
    // The last password entered is tried first on every later archive.
    const QString password = PreviewPasswords.Get(TPasswordKind::Archive);
    r.Prepare = [helper, password](const TPreviewInput &Input, const plendor::CancelToken &Token) -> TPrepared {
        auto p = std::make_shared<TArchivePrepared>();
        p->Listing = ListArchive(*helper, Input.Source, Input.FileName, Input.Key, password, Token, PreviewBudgetSeconds);
        // A cancelled preview returns nothing; Show returns false for a null Prepared.
        if (Token.Cancelled())
            return nullptr;
        return p;
    };
    return r;
}

TThumbnailRecipe TfrPreviewArchive::ThumbnailRecipe(TPreviewTable, const QString &Key)
{
    TThumbnailRecipe r;
    if (IsIconOnlyKey(Key))
        return r;
    r.Preload = kReadThroughSource;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Thumbnails);
    // The icon theme is the user-interface thread's: the two images are taken here.
    const TStandardIconIndexes standard = FileIcons().StandardIconIndexes();
    const QImage folder = FileIcons().Icon(standard.Folder).pixmap(16, 16).toImage();
    const QImage file = FileIcons().Icon(standard.File).pixmap(16, 16).toImage();
    const QColor background = QApplication::palette().color(QPalette::Base);
    const QColor plain = QApplication::palette().color(QPalette::Text);
    const TColor light = DarkenColor(RGBToColor(plain.red(), plain.green(), plain.blue()), -30);
    const QColor text(ColorRed(light), ColorGreen(light), ColorBlue(light));
    const bool rightToLeft = blnRightToLeft;
    int w = 0, h = 0;
    Files.GetThumbnailSize(w, h);
    // Falls back to DefaultThumbnailSide when no thumbnail size is set.
    if (w <= 0 || h <= 0)
        w = h = DefaultThumbnailSide;
    // Everything is captured by value, so Make needs nothing from the pane.
    r.Make = [=](const TPreviewInput &Input, const plendor::CancelToken &Token) {
        TThumbnailContent c;
        const TArchiveListing listing =
            ListArchive(*helper, Input.Source, Input.FileName, Input.Key, QString(), Token, ThumbnailBudgetSeconds);
        if (listing.Outcome == TArchiveOutcome::Locked) {
            c.Ok = true;
            c.IsPasswordProtected = true;
            return c;
        }
        if (listing.Outcome != TArchiveOutcome::Listed)
            return c;  // a broken thumbnail
        // Succeeds only when a picture came out.
        c.Image = DrawArchiveThumbnail(listing.Entries, w, h, background, text, folder, file, rightToLeft);
        c.Ok = !c.Image.isNull();
        return c;
    };
    return r;
}

bool TfrPreviewArchive::Show(const TPreviewInput &Input, const TPrepared &Prepared)
{
    auto p = std::static_pointer_cast<TArchivePrepared>(Prepared);
    if (!p)
        return false;
    ClearPreview();
    if (FViewStyle == -1)
        ChangeViewStyle(2);
    // Kept without its data and source: the password retry opens a new reader by FileIndex and
    // needs only the file's index, name and key.
    d->Shown = Input;
    d->Shown.Data = QByteArray();
    d->Shown.Source.reset();
    if (p->Listing.Outcome != TArchiveOutcome::Listed) {
        ShowPanel(p->Listing.Outcome == TArchiveOutcome::Locked, p->Listing.PasswordGiven, p->Listing.CanTryPassword,
                  p->Listing.StopReason);
        return true;
    }
    // Hidden before ChangeViewStyle, which shows a view only while the panel is hidden.
    pnPassword->hide();
    Model->SetEntries(std::move(p->Listing.Entries));
    ChangeViewStyle(FViewStyle);
    SetLocked(false);
    return true;
}

void TfrPreviewArchive::ShowPanel(bool Locked, bool PasswordGiven, bool CanTryPassword, const QString &StopReason)
{
    // The views are emptied and hidden, and SetLocked(true) tells the pane to hide its menu
    // buttons.
    Model->SetEntries({});
    lvMain->hide();
    lvIcons->hide();
    SetLocked(true);
    if (Locked) {
        imgPassword->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
        // One text when a password was given and refused, another when none was given.
        lblPassword->setText(s_PreviewMain[PasswordGiven ? 33 : 32]);
        btnPassword->setText(s_PreviewMain[37]);
        btnPassword->setVisible(CanTryPassword);
    } else {
        // Damaged, cut, empty of entries or of no format read here: no password helps.
        imgPassword->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
        // The helper's stop reason, when it gave one, replaces the generic text.
        lblPassword->setText(StopReason.isEmpty() ? s_PreviewMain[62] : HelperStopNote(StopReason));
        btnPassword->hide();
    }
    pnPassword->show();
    pnPassword->raise();
}

void TfrPreviewArchive::btnPasswordClick()
{
    // FileIndex is negative after ClearPreview; nothing is done when the prompt is cancelled.
    if (d->Shown.FileIndex < 0 || !AskPreviewPassword(this, TPasswordKind::Archive))
        return;
    // Listed again with the password on a worker; its answer is shown unless another file
    // or attempt came meanwhile.
    const TPreviewInput input = d->Shown;
    const QString password = PreviewPasswords.Get(TPasswordKind::Archive);
    std::shared_ptr<plendor::FoundFileSource> source = PreviewLink.OpenReader(input.FileIndex);
    if (!source)
        return;
    // A newer attempt, or ClearPreview, raises Attempt, so this answer would no longer count.
    const quint64 attempt = ++d->Attempt;
    TDecodeHelper *helper = &Decoder(TDecoderUse::Pane);
    // Disabled until an answer that counts arrives or ClearPreview enables it again.
    btnPassword->setEnabled(false);
    QPointer<TfrPreviewArchive> self(this);
    // QPointer finds out whether the pane was destroyed meanwhile. The answer is queued to the
    // application object, so it is checked and shown on that object's thread.
    QThreadPool::globalInstance()->start([self, helper, input, password, attempt, source] {
        auto p = std::make_shared<TArchivePrepared>();
        p->Listing = ListArchive(*helper, source, input.FileName, input.Key, password, *source->Token(),
                                 PreviewBudgetSeconds);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, input, p, attempt] {
            // Dropped when the pane is gone, a later attempt started, or another file is shown.
            if (!self || attempt != self->d->Attempt || self->d->Shown.FileIndex != input.FileIndex)
                return;
            self->btnPassword->setEnabled(true);
            self->Show(input, p);
        });
    });
}

void TfrPreviewArchive::ClearPreview()
{
    Model->SetEntries({});
    pnPassword->hide();
    d->Shown = TPreviewInput{};
    // Any password listing still running is dropped when it answers.
    ++d->Attempt;
    btnPassword->setEnabled(true);
}

QAbstractItemView *TfrPreviewArchive::ShownView() const
{
    return FViewStyle == 1 ? static_cast<QAbstractItemView *>(lvMain) : static_cast<QAbstractItemView *>(lvIcons);
}

QWidget *TfrPreviewArchive::FocusTarget()
{
    return ShownView();
}

void TfrPreviewArchive::ChangeViewStyle(int Style)
{
    // Any style outside 0 to 3 becomes 2.
    if (Style < 0 || Style > 3)
        Style = 2;
    FViewStyle = Style;
    // While the panel shows, both views stay hidden; Show calls this again once the panel is gone.
    const bool showing = !pnPassword->isVisible();
    lvMain->setVisible(showing && Style == 1);
    lvIcons->setVisible(showing && Style != 1);
    switch (Style) {
    case 0:
    case 2: {
        // Style 0 has 48-pixel icons, style 2 has 32. The grid leaves room for two lines of text:
        // side 32 and a font 16 high give cells of 88 by 72.
        const int side = Style == 0 ? 48 : 32;
        lvIcons->setViewMode(QListView::IconMode);
        lvIcons->setFlow(QListView::LeftToRight);
        lvIcons->setWrapping(true);
        lvIcons->setIconSize(QSize(side, side));
        lvIcons->setGridSize(QSize(side + 56, side + 2 * fontMetrics().height() + 8));
        lvIcons->setWordWrap(true);
        break;
    }
    // Style 3 lists small icons in columns that wrap. Style 1 shows the tree and leaves the list
    // view unchanged.
    case 3:
        lvIcons->setViewMode(QListView::ListMode);
        lvIcons->setFlow(QListView::TopToBottom);
        lvIcons->setWrapping(true);
        lvIcons->setIconSize(QSize(16, 16));
        lvIcons->setGridSize(QSize());
        lvIcons->setWordWrap(false);
        break;
    default:
        break;
    }
    lvIcons->setLayoutDirection(blnRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Reported on every call, the constructor's included.
    if (OnArchiveViewStyleChanged)
        OnArchiveViewStyleChanged(Style);
}

void TfrPreviewArchive::AddPopup(QMenu *PopupMenu)
{
    FPopupMenu = PopupMenu;
}

bool TfrPreviewArchive::CanShowMenuButtons() const
{
    return !FLocked;
}

void TfrPreviewArchive::SetLocked(bool Locked)
{
    if (FLocked == Locked)
        return;
    FLocked = Locked;
    if (OnMenuButtonsChanged)
        OnMenuButtonsChanged();
}

void TfrPreviewArchive::SetNextViewStyle()
{
    static const int next[4] = {2, 0, 3, 1};  // 0 -> 2 -> 3 -> 1 -> 0
    // Focus moves to the newly shown view when the old one had it.
    const bool hadFocus = ShownView()->hasFocus();
    // FViewStyle is -1 before the first preview; that is taken as style 0, so the next style is 2.
    ChangeViewStyle(next[FViewStyle < 0 ? 0 : FViewStyle]);
    if (hadFocus)
        ShownView()->setFocus();
}

void TfrPreviewArchive::OpenRow(int Row)
{
    if (Row < 0 || Row >= Model->rowCount())
        return;
    const int entry = Model->EntryOfRow(Row);
    // A row with no entry is the one leading to the parent folder.
    if (entry < 0) {
        GoUp();
        return;
    }
    // Only folders open; a file row does nothing.
    if (Model->Entries()[std::size_t(entry)].IsFolder) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Model->ShowFolder(entry);
        QApplication::restoreOverrideCursor();
    }
}

void TfrPreviewArchive::GoUp()
{
    const int dir = Model->ShownDir();
    // A negative ShownDir means the archive's root is shown, with nothing above it.
    if (dir < 0)
        return;
    const int parent = Model->Entries()[std::size_t(dir)].ParentIndex;
    Model->ShowFolder(parent);
    // The folder left is the current row again, so Enter goes back into it.
    for (int r = 0; r < Model->rowCount(); ++r)
        if (Model->EntryOfRow(r) == dir) {
            ShownView()->setCurrentIndex(Model->index(r, 0));
            break;
        }
}

bool TfrPreviewArchive::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != lvMain && watched != lvIcons)
        return QWidget::eventFilter(watched, event);
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool back = key->key() == Qt::Key_Backspace;
    const bool all = key->matches(QKeySequence::SelectAll);
    if (!enter && !back && !all)
        return QWidget::eventFilter(watched, event);
    // The window's own Backspace and Ctrl+A give way while the archive has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override stops the window's shortcut, and the key then arrives as a
        // KeyPress handled below.
        event->accept();
        return true;
    }
    if (enter)
        OpenRow(ShownView()->currentIndex().row());
    else if (back)
        GoUp();
    else
        ShownView()->selectAll();
    return true;
}

void TfrPreviewArchive::ReportSelection()
{
    std::vector<int> rows;
    // lvMain's selection model is the one lvIcons shares, so this reads the selection of whichever
    // view shows.
    for (const QModelIndex &i : lvMain->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // The rows are passed with the shown items and whether the parent row is present, so that row
    // can be told apart from entries.
    const TArchiveInfo info = ArchiveSelectionInfo(Model->Entries(), Model->ShownItems(), Model->HasDotDot(), rows);
    if (OnArchiveInfoChanged)
        OnArchiveInfoChanged(info.Count, info.HasFiles, info.Size);
}

void TfrPreviewArchive::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A pane narrower than the panel shows its start, where the lock and the text begin.
    pnPassword->move(std::max(0, (width() - pnPassword->width()) / 2), std::max(0, (height() - pnPassword->height()) / 3));
}
