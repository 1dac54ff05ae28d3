/*
 * A remote file browser page over one FTP client. It connects, lists a folder into a flat view
 * with a fixed ".." row on top, and lets the user enter folders, download, make folders, rename
 * and delete, writing each step to a timestamped history list. Every server call blocks on this
 * thread while AddHistory pumps events, so FBusy marks a call in progress and FControlsEnabled
 * marks a batch download or delete; both gate the actions and UpdateControls. Each row carries the
 * index of its entry in FRetrievedFiles, which every listing replaces, and the order comes from
 * Sort rather than from the view's sorting. Renames go through an inline editor whose commit is
 * handled on a later turn of the event loop.
 */
#include "recovery/ftp/uFTPClient.h"

#include "_shared_units/units/uFileChooser.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uListViewColumns.h"
#include "recovery/ftp/uFtpDownload.h"
#include "recovery/ftp/uFtpNames.h"
#include "recovery/ftp/uFtpRemoteDelete.h"
#include "recovery/ftp/uFtpSession.h"
#include "recovery/ftp/uFtpTexts.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Rows keep the index of their entry in the list; the parent row has none.
constexpr int kIndexRole = Qt::UserRole + 1;
// The ".." row's index, which EntryOf maps to no entry, so that row never counts as a selected
// entry.
constexpr int kParentRow = -1;
// A row's name as the server listed it; the row shows it with its marks (VisibleMarks).
constexpr int kNameRole = Qt::UserRole + 2;

// The editor of a name starts from the name as it stands, not from the marks it is shown with.
class TRawNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // With no raw name stored (the ".." row), the editor falls back to the displayed text.
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        const QVariant raw = Index.data(kNameRole);
        if (auto *line = qobject_cast<QLineEdit *>(Editor); line && raw.isValid())
            line->setText(raw.toString());
        else
            QStyledItemDelegate::setEditorData(Editor, Index);
    }
};

// The order of two rows (nullptr: the parent row, first in both directions); folders before
// files, both turned round in descending order; equal sizes and times by name.
int compareRows(const TFtpEntry *a, const TFtpEntry *b, int SortIndex, int SortRevers)
{
    // A null entry sorts before any other in either direction, which keeps ".." first.
    if (!a)
        return -1;
    if (!b)
        return 1;
    // Folders come before files in ascending order; SortRevers -1 flips this as well, putting
    // files first.
    if (a->IsDirectory() != b->IsDirectory())
        return (a->IsDirectory() ? -1 : 1) * SortRevers;
    const int byName = QString::compare(a->FileName, b->FileName, Qt::CaseInsensitive);
    // Column 0, or equal values, keep the name order; by size, 10 against 20 bytes gives -1, which
    // SortRevers -1 turns to 1, putting the larger row first.
    int r = byName;
    if (SortIndex == 1 && a->Size != b->Size)
        r = a->Size < b->Size ? -1 : 1;
    else if (SortIndex == 2 && a->ModifiedDate != b->ModifiedDate)
        r = a->ModifiedDate < b->ModifiedDate ? -1 : 1;
    return r * SortRevers;
}
}  // namespace

TfrmFTPClient::TfrmFTPClient(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFTPClient"));
    auto *l = new QVBoxLayout(this);
    tbMain = new QToolBar(this);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each action goes on the page as well as on the toolbar; WidgetWithChildrenShortcut limits
    // its key to this page and its children.
    auto action = [this](const char *name, QStyle::StandardPixmap icon, const QKeySequence &key) {
        auto *a = new QAction(style()->standardIcon(icon), QString(), this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        tbMain->addAction(a);
        addAction(a);  // the keys work wherever the focus is on the page
        return a;
    };
    actRefresh = action("actRefresh", QStyle::SP_BrowserReload, QKeySequence(Qt::Key_F5));
    actSave = action("actSave", QStyle::SP_DialogSaveButton, QKeySequence(Qt::CTRL | Qt::Key_S));
    actNewDir = action("actNewDir", QStyle::SP_FileDialogNewFolder, {});
    actDelete = action("actDelete", QStyle::SP_TrashIcon, {});
    actRename = action("actRename", QStyle::SP_FileDialogDetailedView, {});
    l->addWidget(tbMain);
    lvFiles = new QTreeWidget(this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    // The delegate makes the editor start from the kNameRole raw name.
    lvFiles->setItemDelegate(new TRawNameDelegate(lvFiles));
    lvFiles->setRootIsDecorated(false);
    lvFiles->setColumnCount(3);
    lvFiles->setColumnWidth(0, 300);
    lvFiles->setColumnWidth(1, 100);
    lvFiles->setColumnWidth(2, 130);
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No click or key opens the editor by itself; only StartRename does, and it records FEditItem
    // first.
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    lvFiles->header()->setSectionsClickable(true);
    lvFiles->header()->setSortIndicatorShown(true);
    lvFiles->installEventFilter(this);
    l->addWidget(lvFiles, 1);
    // The context menu holds the toolbar's own actions, so their enabled states apply there too.
    pmFiles = new QMenu(this);
    pmFiles->addActions({actRefresh, actSave, actNewDir, actDelete, actRename});
    auto *dest = new QHBoxLayout;
    dest->addWidget(new QLabel(FtpClientText(11), this));
    edDestPath = new QLineEdit(this);
    edDestPath->setReadOnly(true);
    edDestPath->setFrame(false);
    dest->addWidget(edDestPath, 1);
    l->addLayout(dest);
    lvHistory = new QListWidget(this);
    lvHistory->setMaximumHeight(90);
    lvHistory->setObjectName(QStringLiteral("lvHistory"));
    lvHistory->setWordWrap(true);
    l->addWidget(lvHistory);

    connect(actRefresh, &QAction::triggered, this, [this] { Refresh(); });
    connect(actSave, &QAction::triggered, this, [this] { SaveSelected(); });
    connect(actNewDir, &QAction::triggered, this, [this] { NewDir(); });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
    connect(actRename, &QAction::triggered, this, [this] { StartRename(); });
    connect(lvFiles, &QTreeWidget::itemDoubleClicked, this, [this] { OpenRow(); });
    connect(lvFiles, &QTreeWidget::itemSelectionChanged, this, [this] {
        UpdateDestPath();
        UpdateControls();
    });
    // itemChanged also fires when texts are set; only column 0 of the row being edited counts as a
    // rename.
    connect(lvFiles, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (column != 0 || item != FEditItem)
            return;
        FEditItem = nullptr;
        // Handled once the editor has handed over its text: the rename talks to the server
        // and pumps events, which must not happen inside the editor's commit.
        QTimer::singleShot(0, this, [this, item] {
            // Renamed runs only while the row is still an entry row of the list (an index above 0,
            // so not "..").
            if (lvFiles->indexOfTopLevelItem(item) > 0)
                Renamed(item);
        });
    });
    // closeEditor follows the commit, and comes alone when editing is cancelled; clearing
    // FEditItem there keeps later text changes from being taken as a rename and lets eventFilter
    // act on keys again.
    connect(lvFiles->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        FEditItem = nullptr;
    });
    connect(lvFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmFiles->popup(lvFiles->viewport()->mapToGlobal(at)); });
    connect(lvFiles->header(), &QHeaderView::sectionClicked, this, [this](int column) { ColumnClick(column); });
}

void TfrmFTPClient::SetConnection(const TFtpConnection &Connection, const QString &RemoteDir)
{
    // Nothing is sent here; the first Refresh finds no connection and calls Connect.
    FClient.SetConnection(Connection);
    FRemoteDir = RemoteDir;
}

void TfrmFTPClient::ChangeLanguage()
{
    QAction *const actions[] = {actRefresh, actSave, actNewDir, actDelete, actRename};
    // The actions take texts 2 to 6 in toolbar order, and the columns take 7 to 9.
    for (int i = 0; i < 5; ++i) {
        actions[i]->setText(FtpClientText(2 + i));
        actions[i]->setToolTip(FtpClientText(2 + i));
    }
    lvFiles->setHeaderLabels({FtpClientText(7), FtpClientText(8), FtpClientText(9)});
    lvFiles->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

void TfrmFTPClient::PrepareInfo()
{
    ChangeLanguage();
    FControlsEnabled = true;
    FEditItem = nullptr;
    FSortIndex = 0;
    FSortRevers = 1;
    lvFiles->clear();
    lvHistory->clear();
    FRetrievedFiles.clear();
    FCurrentDir.clear();
    UpdateDestPath();
    // Disconnect acts only on an open connection; the lists were already emptied above.
    Disconnect();
    SetListViewSortArrow(lvFiles->header(), FSortIndex, FSortRevers > 0);
    UpdateControls();
}

void TfrmFTPClient::AddHistory(const QString &Text)
{
    // The lines hold names and replies of the server.
    const QString shown = VisibleMarks(Text);
    auto *item = new QListWidgetItem(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + shown,
                                     lvHistory);
    // A line wider than the list wraps; its hint holds it whole as well.
    item->setToolTip(PlainToolTip(shown));
    lvHistory->scrollToBottom();
    // Events are pumped here, so clicks can arrive while a server call is pending; FBusy and
    // FControlsEnabled keep them from starting another call.
    ProcessMessages();
}

void TfrmFTPClient::Connect()
{
    // Refused while a call is running, because the history lines below pump events.
    if (FBusy)
        return;
    FBusy = true;
    AddHistory(FtpClientText(13, {FClient.Connection().Host}));
    if (FClient.Connection().Security == TFtpSecurity::Plain)
        AddHistory(FtpPlainWarning());
    AddHistory(FtpClientText(17));
    const TFtpResult r = OpenTrusted(FClient);
    FBusy = false;
    // On failure the page stays unconnected, and only the history shows why.
    if (!r.ok()) {
        AddHistory(FtpErrorLine(FtpClientText(15), r));
        UpdateDestPath();
        UpdateControls();
        return;
    }
    AddHistory(FtpClientText(14));
    // The server's starting folder is the base; a non-blank RemoteDir is resolved against it
    // before the first listing, otherwise the starting folder is listed.
    FCurrentDir = FClient.EntryPath();
    if (!FRemoteDir.trimmed().isEmpty())
        ChangeDir(RemoteResolve(FClient.EntryPath(), FRemoteDir));
    else
        RefreshList();
}

void TfrmFTPClient::Disconnect()
{
    if (FClient.IsConnected()) {
        AddHistory(FtpClientText(57));
        FClient.Abort();
        FClient.Close();
        AddHistory(FtpClientText(58));
        // Rows and entries are cleared together, so no row keeps an index into an emptied
        // FRetrievedFiles.
        FCurrentDir.clear();
        lvFiles->clear();
        FRetrievedFiles.clear();
        UpdateDestPath();
        UpdateControls();
    }
}

bool TfrmFTPClient::NextClick()
{
    // Next opens the current row while the list has focus and reports that it took the click;
    // otherwise the wizard handles Next itself.
    if (!lvFiles->hasFocus())
        return false;
    OpenRow();
    return true;
}

void TfrmFTPClient::ChangeDir(const QString &Path, const QString &Select)
{
    FBusy = true;
    AddHistory(FtpClientText(18));
    // FCurrentDir moves only on success, but the listing is refreshed either way, so a failed
    // change lists the old folder again.
    const TFtpResult r = FClient.ChangeDir(Path);
    FBusy = false;
    if (r.ok()) {
        FCurrentDir = Path;
        AddHistory(FtpClientText(20));
    } else {
        AddHistory(FtpErrorLine(FtpClientText(19), r));
    }
    RefreshList(Select);
}

const TFtpEntry *TfrmFTPClient::EntryOf(const QTreeWidgetItem *Item) const
{
    if (!Item)
        return nullptr;
    // The ".." row's -1, and any index past the entries, give null.
    const int index = Item->data(0, kIndexRole).toInt();
    if (index < 0 || size_t(index) >= FRetrievedFiles.size())
        return nullptr;
    return &FRetrievedFiles[size_t(index)];
}

std::vector<QTreeWidgetItem *> TfrmFTPClient::SelectedRows() const
{
    std::vector<QTreeWidgetItem *> rows;
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *item = lvFiles->topLevelItem(i); item->isSelected() && EntryOf(item))
            rows.push_back(item);
    return rows;
}

void TfrmFTPClient::SelectRow(QTreeWidgetItem *Item)
{
    if (!Item)
        return;
    // The selection is replaced, not extended: exactly this row ends up selected and current.
    lvFiles->clearSelection();
    lvFiles->setCurrentItem(Item);
    Item->setSelected(true);
    lvFiles->scrollToItem(Item);
}

bool TfrmFTPClient::RefreshList(const QString &Select)
{
    FBusy = true;
    TFtpListing listing;
    // The listing is read before the view is touched; even on failure the view gets "..", so the
    // user can leave the folder.
    const TFtpResult r = FClient.List(FCurrentDir, listing);
    FBusy = false;
    FEditItem = nullptr;
    lvFiles->clear();
    // Replaced before any row is built; each row below stores its position in this vector.
    FRetrievedFiles = listing.Entries;
    auto *up = new QTreeWidgetItem(lvFiles, {QStringLiteral("..")});
    up->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogToParent));
    up->setData(0, kIndexRole, kParentRow);
    if (!r.ok()) {
        AddHistory(FtpErrorLine(FtpClientText(19), r));
        UpdateDestPath();
        UpdateControls();
        return false;
    }
    {
        // Signals are off while rows are built, so itemChanged and the selection handlers do not
        // run for each new row.
        const QSignalBlocker block(lvFiles);
        for (size_t i = 0; i < FRetrievedFiles.size(); ++i) {
            const TFtpEntry &e = FRetrievedFiles[i];
            auto *item = new QTreeWidgetItem(lvFiles);
            item->setText(0, VisibleMarks(e.FileName));  // the server's names are outside text
            item->setData(0, kNameRole, e.FileName);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            item->setIcon(0, style()->standardIcon(e.IsDirectory()                 ? QStyle::SP_DirIcon
                                                   : e.Kind == TFtpEntryKind::Link ? QStyle::SP_FileLinkIcon
                                                                                   : QStyle::SP_FileIcon));
            // Folders show no size, and neither do files whose size is negative.
            if (!e.IsDirectory() && e.Size >= 0)
                item->setText(1, FormatSize(true, e.Size));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            if (e.ModifiedDate.isValid())
                item->setText(2, QLocale().toString(e.ModifiedDate.toLocalTime(), QLocale::ShortFormat));
            item->setData(0, kIndexRole, int(i));
        }
    }
    // Sort keeps ".." first and orders the entries by the current column before a row is picked.
    Sort();
    QTreeWidgetItem *selected = up;
    // Select names a folder to land on, such as the one just left or just made; with no match ".."
    // stays chosen.
    if (!Select.isEmpty())
        for (int i = 1; i < lvFiles->topLevelItemCount(); ++i)
            if (const TFtpEntry *e = EntryOf(lvFiles->topLevelItem(i)); e && e->IsDirectory() && e->FileName == Select) {
                selected = lvFiles->topLevelItem(i);
                break;
            }
    SelectRow(selected);
    // Focus goes to the list so that Enter and Backspace reach eventFilter, and so that NextClick
    // sees the list holding focus.
    lvFiles->setFocus();
    UpdateDestPath();
    UpdateControls();
    return true;
}

void TfrmFTPClient::Sort()
{
    // The rows are put in order by hand: the view's own sorting would move the parent row.
    std::vector<QTreeWidgetItem *> selected = SelectedRows();
    // The selection and the current row are saved because taking the rows out drops them; ".." is
    // not in SelectedRows, so its selection is read separately.
    QTreeWidgetItem *current = lvFiles->currentItem();
    const bool parentSelected = lvFiles->topLevelItemCount() > 0 && lvFiles->topLevelItem(0)->isSelected();
    QList<QTreeWidgetItem *> items;
    const QSignalBlocker block(lvFiles);
    while (lvFiles->topLevelItemCount() > 0)
        items << lvFiles->takeTopLevelItem(0);
    // stable_sort keeps equal rows in their earlier order.
    std::stable_sort(items.begin(), items.end(), [this](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return compareRows(EntryOf(a), EntryOf(b), FSortIndex, FSortRevers) < 0;
    });
    lvFiles->addTopLevelItems(items);
    for (QTreeWidgetItem *item : selected)
        item->setSelected(true);
    // After sorting ".." is the front row, because compareRows puts the null entry ahead of all
    // others.
    if (parentSelected && !items.isEmpty())
        items.front()->setSelected(true);
    // NoUpdate restores the current row without touching the selection just rebuilt.
    if (current)
        lvFiles->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

void TfrmFTPClient::ColumnClick(int Column)
{
    // Clicking the same column flips the direction; a new column starts ascending.
    if (Column == FSortIndex) {
        FSortRevers = -FSortRevers;
    } else {
        FSortIndex = Column;
        FSortRevers = 1;
    }
    Sort();
    SetListViewSortArrow(lvFiles->header(), FSortIndex, FSortRevers > 0);
}

void TfrmFTPClient::OpenRow()
{
    QTreeWidgetItem *item = lvFiles->currentItem();
    // Only a current row that is also selected counts, so a focus frame on an unselected row does
    // nothing.
    if (!item || FBusy || !FControlsEnabled || !item->isSelected())
        return;
    if (item->data(0, kIndexRole).toInt() == kParentRow) {
        // Going up selects, in the parent's listing, the folder just left.
        ChangeDir(RemoteParent(FCurrentDir), RemoteLastSegment(FCurrentDir));
        return;
    }
    const TFtpEntry *e = EntryOf(item);
    if (!e)
        return;
    // Links and other kinds open nothing; a file is downloaded only when Save is enabled.
    if (e->IsDirectory())
        ChangeDir(RemoteJoin(FCurrentDir, e->FileName));
    else if (e->Kind == TFtpEntryKind::File && actSave->isEnabled())
        SaveSelected();
}

void TfrmFTPClient::GoUp()
{
    if (FBusy || !FClient.IsConnected())
        return;
    AddHistory(FtpClientText(21));
    // Taken before FCurrentDir changes, so the folder just left can be selected.
    const QString from = RemoteLastSegment(FCurrentDir);
    FBusy = true;
    const TFtpResult r = FClient.ChangeDir(RemoteParent(FCurrentDir));
    FBusy = false;
    if (!r.ok()) {
        AddHistory(FtpErrorLine(FtpClientText(22), r));
        return;
    }
    // FCurrentDir moves only once the server has accepted the change; unlike ChangeDir, a failure
    // lists nothing again.
    FCurrentDir = RemoteParent(FCurrentDir);
    if (RefreshList(from))
        AddHistory(FtpClientText(20));
}

void TfrmFTPClient::Refresh()
{
    if (FBusy || !FControlsEnabled)
        return;
    // The row position is taken first, so after the refresh the same position is chosen, even if
    // another entry now sits there.
    const int position = lvFiles->currentItem() ? lvFiles->indexOfTopLevelItem(lvFiles->currentItem()) : 0;
    // Refresh doubles as Connect when the page has no connection.
    if (!FClient.IsConnected()) {
        Connect();
        return;
    }
    AddHistory(FtpClientText(18));
    if (!RefreshList())
        return;
    // Position 0 is "..", which RefreshList has already chosen.
    if (position > 0 && position < lvFiles->topLevelItemCount())
        SelectRow(lvFiles->topLevelItem(position));
    AddHistory(FtpClientText(20));
}

void TfrmFTPClient::NewDir()
{
    if (!FClient.IsConnected() || FBusy || !FControlsEnabled)
        return;
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, FtpClientText(42), FtpClientText(43), QLineEdit::Normal, FtpClientText(42), &ok)
            .trimmed();
    if (!ok)
        return;
    // The name is checked before anything is sent, and CheckRemoteName's reason goes to the
    // history.
    const QString refused = CheckRemoteName(name);
    if (!refused.isEmpty()) {
        AddHistory(FtpClientText(25) + QLatin1Char(' ') + refused);
        return;
    }
    AddHistory(FtpClientText(23, {name}));
    FBusy = true;
    const TFtpResult r = FClient.MakeDir(RemoteJoin(FCurrentDir, name));
    FBusy = false;
    AddHistory(r.ok() ? FtpClientText(24) : FtpErrorLine(FtpClientText(25), r));
    // The folder is listed with the new name, so the new folder is selected if it exists, whether
    // or not MakeDir reported success.
    RefreshList(name);
}

void TfrmFTPClient::StartRename()
{
    const std::vector<QTreeWidgetItem *> rows = SelectedRows();
    // Needs exactly one entry row, with ".." not selected along with it.
    if (!FControlsEnabled || FBusy || rows.size() != 1 || lvFiles->topLevelItem(0)->isSelected())
        return;
    const TFtpEntry *e = EntryOf(rows.front());
    if (!e)
        return;
    FEditItem = rows.front();
    // The old name is kept apart because Renamed reads the row's text after the editor has
    // overwritten it.
    FEditOld = e->FileName;
    lvFiles->editItem(FEditItem, 0);
}

void TfrmFTPClient::Renamed(QTreeWidgetItem *Item)
{
    FEditItem = nullptr;
    const TFtpEntry *e = EntryOf(Item);
    if (!e)
        return;
    const bool folder = e->IsDirectory();
    // The editor has written its text into column 0; trimmed, that text is the new name.
    const QString now = Item->text(0).trimmed();
    const QString old = FEditOld;
    // The old name is shown again with signals blocked, so setting the text does not come back as
    // another itemChanged.
    auto restore = [&] {
        const QSignalBlocker block(lvFiles);
        Item->setText(0, VisibleMarks(old));
    };
    if (now == old)
        return restore();
    // An empty or refused name puts the old name back and logs a failure, with the refusal
    // appended when there is one.
    QString refused = now.isEmpty() ? QString() : CheckRemoteName(now);
    if (now.isEmpty() || !refused.isEmpty()) {
        restore();
        AddHistory(FtpClientText(folder ? 31 : 30) + (refused.isEmpty() ? QString() : QLatin1Char(' ') + refused));
        return;
    }
    AddHistory(FtpClientText(folder ? 27 : 26, {old}));
    FBusy = true;
    const TFtpResult r = FClient.Rename(RemoteJoin(FCurrentDir, old), RemoteJoin(FCurrentDir, now));
    FBusy = false;
    AddHistory(r.ok() ? FtpClientText(folder ? 29 : 28) : FtpErrorLine(FtpClientText(folder ? 31 : 30), r));
    // The list is read again once the editor has closed.
    QTimer::singleShot(0, this, [this, now, folder] {
        if (!RefreshList())
            return;
        // After the refresh the row is looked up by its new name and kind; if no entry matches,
        // ".." stays chosen.
        for (int i = 1; i < lvFiles->topLevelItemCount(); ++i)
            if (const TFtpEntry *x = EntryOf(lvFiles->topLevelItem(i));
                x && x->FileName == now && x->IsDirectory() == folder) {
                SelectRow(lvFiles->topLevelItem(i));
                break;
            }
    });
}

void TfrmFTPClient::DeleteSelected()
{
    std::vector<QTreeWidgetItem *> rows = SelectedRows();
    if (!FControlsEnabled || FBusy || rows.empty() || lvFiles->topLevelItem(0)->isSelected())
        return;
    QString question;
    int failureText = 37;
    // A single row gets a question with its name and a failure text for its kind; several rows
    // keep the general texts 36 and 37.
    if (rows.size() == 1) {
        const TFtpEntry *e = EntryOf(rows.front());
        question = FtpClientText(e->IsDirectory() ? 38 : 32, {VisibleMarks(e->FileName)});
        failureText = e->IsDirectory() ? 41 : 35;
    } else {
        question = FtpClientText(36);
    }
    if (AskUser({question, {}, TMsgIcon::Question, mbOK | mbCancel, mbCancel}) != mbOK)
        return;
    const int position = lvFiles->currentItem() ? lvFiles->indexOfTopLevelItem(lvFiles->currentItem()) : 0;
    // Both flags stay up for the whole batch, so the events pumped by each history line cannot
    // start another action.
    FControlsEnabled = false;
    FBusy = true;
    UpdateControls();
    // From the last row up, as the rows were listed; each entry copied before anything is sent.
    std::vector<TFtpEntry> entries;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        entries.push_back(*EntryOf(*it));
    for (const TFtpEntry &e : entries) {
        const QString path = RemoteJoin(FCurrentDir, e.FileName);
        TFtpResult r;
        if (e.IsDirectory()) {
            AddHistory(FtpClientText(39, {e.FileName}));
            // Folders go through TFtpRemoteDelete with the entry's Unique value; files and links
            // take a single Delete.
            r = TFtpRemoteDelete(FClient).DeleteFolder(path, e.Unique);
            if (r.ok())
                AddHistory(FtpClientText(40));
        } else {
            // A link is deleted as itself, whatever it points to.
            AddHistory(FtpClientText(33, {e.FileName}));
            r = FClient.Delete(path);
            if (r.ok())
                AddHistory(FtpClientText(34));
        }
        // The first failure ends the batch, and the entries after it stay on the server.
        if (!r.ok()) {
            AddHistory(FtpErrorLine(FtpClientText(failureText), r));
            break;
        }
    }
    FBusy = false;
    FControlsEnabled = true;
    // The position is restored only when the list came back and still reaches that far.
    if (RefreshList() && position > 0 && position < lvFiles->topLevelItemCount())
        SelectRow(lvFiles->topLevelItem(position));
}

void TfrmFTPClient::SaveSelected()
{
    const std::vector<QTreeWidgetItem *> rows = SelectedRows();
    if (!FControlsEnabled || FBusy || rows.empty() || lvFiles->topLevelItem(0)->isSelected())
        return;
    TFtpDownloadEnvironment env = SystemFtpDownloadEnvironment(RecoveryMasterLink);
    // The download's own log lines go to this page's history.
    env.Log = [this](const QString &Text) { AddHistory(Text); };
    TFtpDownload download(FClient, env);
    std::vector<TFtpEntry> entries;
    for (QTreeWidgetItem *row : rows)
        entries.push_back(*EntryOf(row));
    QString folder, singleName;
    // One plain file gets a save dialog, which may also rename it; anything else, several files
    // included, gets a folder choice that keeps the server names, with Answer set to rrSkip.
    if (entries.size() == 1 && entries.front().Kind == TFtpEntryKind::File) {
        TFileChooseRequest request;
        request.FileName = entries.front().FileName;
        request.DefaultSuffix = QFileInfo(request.FileName).suffix();
        request.Filters = {{FtpClientText(10), {QStringLiteral("*")}}};
        const QString chosen = ChooseFileToSave(request);
        if (chosen.isEmpty())
            return;
        folder = QFileInfo(chosen).absolutePath();
        singleName = QFileInfo(chosen).fileName();
        // The save dialog asked before it let a file be replaced.
        download.Answer = rrReplaceAll;
    } else {
        TFileChooseRequest request;
        request.Caption = FtpClientText(45);
        folder = ChooseFolder(request);
        if (folder.isEmpty())
            return;
        download.Answer = rrSkip;
    }
    // Begin checks the chosen folder before any transfer; a non-empty answer is the refusal.
    const QString refused = download.Begin(folder);
    if (!refused.isEmpty()) {
        AddHistory(FtpClientText(51) + QLatin1Char(' ') + refused);
        return;
    }
    FControlsEnabled = false;
    FBusy = true;
    UpdateControls();
    for (const TFtpEntry &e : entries) {
        // IsAborted is checked between entries, so the loop ends before the next one starts.
        if (FClient.IsAborted())
            break;
        const QString path = RemoteJoin(FCurrentDir, e.FileName);
        // singleName is set only in the one-file case; otherwise each file keeps its server name.
        if (e.IsDirectory())
            download.DownloadFolder(path, folder, e.Unique);
        else if (e.Kind == TFtpEntryKind::File)
            download.DownloadFile(path, singleName.isEmpty() ? e.FileName : singleName, folder, e.Size);
        else
            AddHistory(FtpClientText(51) + QStringLiteral(" %1: not a file or folder (a link, for example): not followed").arg(path));
    }
    FBusy = false;
    FControlsEnabled = true;
    AddHistory(FtpClientText(50));
    UpdateDestPath();
    UpdateControls();
}

bool TfrmFTPClient::eventFilter(QObject *Watched, QEvent *Event)
{
    // While a download, delete or rename is under way, these keys go to the view without being
    // handled here.
    if (Watched == lvFiles && Event->type() == QEvent::KeyPress && FControlsEnabled && !FEditItem) {
        auto *k = static_cast<QKeyEvent *>(Event);
        switch (k->key()) {
        // Each handled key returns true, so the view does not act on it as well.
        case Qt::Key_Backspace: GoUp(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: OpenRow(); return true;
        case Qt::Key_Delete: DeleteSelected(); return true;
        case Qt::Key_F2: StartRename(); return true;
        case Qt::Key_A:
            if (k->modifiers() & Qt::ControlModifier) {
                // Ctrl+A selects every entry but never ".."; with only ".." listed it does
                // nothing, yet the key is still taken.
                if (lvFiles->topLevelItemCount() >= 2) {
                    lvFiles->selectAll();
                    lvFiles->topLevelItem(0)->setSelected(false);
                }
                return true;
            }
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TfrmFTPClient::UpdateDestPath()
{
    QString path = FCurrentDir;
    // The first selected row in list order decides.
    QTreeWidgetItem *first = nullptr;
    for (int i = 0; i < lvFiles->topLevelItemCount() && !first; ++i)
        if (lvFiles->topLevelItem(i)->isSelected())
            first = lvFiles->topLevelItem(i);
    // A selected folder becomes the target, joined under "/" when no current folder is known; a
    // selected file keeps the current folder.
    if (const TFtpEntry *e = EntryOf(first); e && e->IsDirectory())
        path = RemoteJoin(path.isEmpty() ? QStringLiteral("/") : path, e->FileName);
    // Empty without a connection, which hides the field and turns Next off.
    FDestPath = FClient.IsConnected() ? path : QString();
    edDestPath->setText(VisibleMarks(FDestPath));
    edDestPath->setVisible(!FDestPath.isEmpty());
}

void TfrmFTPClient::UpdateControls()
{
    const std::vector<QTreeWidgetItem *> rows = SelectedRows();
    const bool parentSelected = lvFiles->topLevelItemCount() > 0 && lvFiles->topLevelItem(0)->isSelected();
    const bool on = FControlsEnabled && !FBusy;
    actRefresh->setEnabled(on);
    // Save and Delete need entry rows with no ".." among the selection; Rename needs exactly one
    // entry row.
    actSave->setEnabled(on && !rows.empty() && !parentSelected);
    actDelete->setEnabled(on && !rows.empty() && !parentSelected);
    actNewDir->setEnabled(on && FClient.IsConnected());
    actRename->setEnabled(on && rows.size() == 1 && !parentSelected);
    // The list itself is disabled only during a batch, not during a single call.
    lvFiles->setEnabled(FControlsEnabled);
    if (OnSetButtonNextEnabled)
        OnSetButtonNextEnabled(FControlsEnabled && !FDestPath.isEmpty());
}
