// The folder tree, the navigation history, the address box and the drive events.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uDiskManager.h"
#include "ui/uMain.h"
#include "ui/uFileList.h"
#include "ui/uMainEvents.h"
#include "ui/uStatusBarClock.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>

TTreeNode *TfMain::SelectedNode() const
{
    return FolderModel->NodeOf(tvFolders->currentIndex());
}

void TfMain::SelectNode(TTreeNode *Node)
{
    const QModelIndex i = FolderModel->IndexOf(Node);
    if (i.isValid())
        tvFolders->setCurrentIndex(i);
}

bool TfMain::IsNodeExpanded(TTreeNode *Node) const
{
    return tvFolders->isExpanded(FolderModel->IndexOf(Node));
}

void TfMain::ExpandNode(TTreeNode *Node)
{
    const QModelIndex i = FolderModel->IndexOf(Node);
    if (!i.isValid())
        return;
    const bool was = FExpanding;
    FExpanding = true;  // an expansion the window asks for itself is not a user's request
    tvFolders->expand(i);
    FExpanding = was;
    // Group nodes and unread nodes are not read here: an unread node is read by its analysis.
    if (Node->Parent() && Node->Data >= 0 && !Folders.NodeCanBeAnalysed(Node))
        Folders.FillNodes(Node, true);
}

void TfMain::tvFoldersExpanded(const QModelIndex &index)
{
    if (FExpanding)
        return;
    TTreeNode *node = FolderModel->NodeOf(index);
    if (!node)
        return;
    QPersistentModelIndex keep(index);
    if (Folders.NodeCanBeAnalysed(node)) {
        // An unread node opens when its analysis has filled it.
        FExpanding = true;
        tvFolders->collapse(index);
        FExpanding = false;
        const int drive = Files.IsWrongNumber(node->Data) ? -1 : Files.List[size_t(node->Data)].FileInfo.aDriveNumber;
        if (blnAnalysing && drive >= 0 && drive != Drives.Current) {
            TMsgRequest q;
            q.Text = Message[2];
            q.Icon = TMsgIcon::Question;
            q.Buttons = mbOK | mbCancel;
            TClockPause pause;
            if (AskUser(q) != mbOK)
                return;
            ChangeAnalysingStatus(Drives.Current, false);
            ProcessMessages(true);
        }
        if (!keep.isValid())
            return;
        node = FolderModel->NodeOf(keep);
    }
    Analyse(node->Data, false, false, true, node);
}

void TfMain::tvFoldersCurrentChanged(const QModelIndex &current)
{
    TTreeNode *n = FolderModel->NodeOf(current);
    if (n && n->Data == ncSeparator && !n->Parent()) {
        tvFoldersChanging(current);
        return;
    }
    OntvFoldersChange(true);
    CheckDiskManagerVisible();
}

void TfMain::OntvFoldersChange(bool CanShowErrorMessage)
{
    if (FLoading || Drives.IsUpdating || IsAnalyseProgressShowing()) {
        IsFunctionWorking = false;
        return;
    }
    if (IsFunctionWorking) {
        // The running refill stops at its next check; the timer starts one for the newest node.
        CanBeTerminated = true;
        FRetryTicks = 0;
        tmrtvFoldersChanged->start();
        return;
    }
    IsFunctionWorking = true;
    CanBeTerminated = false;
    // Every way out ends the refill, so a newer selection's retry can start its own.
    struct TWorking {
        bool &Flag;
        ~TWorking() { Flag = false; }
    } working{IsFunctionWorking};
    TTreeNode *node = SelectedNode();
    if (!node) {
        CheckActionsEnabled();
        UpdateStatusIcon();
        return;
    }
    const int fileIndex = node->Data;
    const bool group = fileIndex < 0;
    const int drive = group || Files.IsWrongNumber(fileIndex) ? -1 : Files.List[size_t(fileIndex)].FileInfo.aDriveNumber;
    if (CanShowErrorMessage && blnAnalysing && (group || drive != Drives.Current)) {
        TMsgRequest q;
        q.Text = Message[2];
        q.Icon = TMsgIcon::Question;
        q.Buttons = mbOK | mbCancel;
        TClockPause pause;
        if (AskUser(q) != mbOK) {
            IsFunctionWorking = false;
            if (SelectedFolder.isValid())
                tvFolders->setCurrentIndex(SelectedFolder);
            return;
        }
        ChangeAnalysingStatus(Drives.Current, false);
        ProcessMessages(true);
    }
    // The list is refilled: a search filling it stops.
    if (blnSearching) {
        ChangeSearchingStatus(false);
        ProcessMessages();
    }
    if (!group && drive >= 0)
        Drives.Current = drive;
    node = SelectedNode();
    if (node) {
        UpdatePathCombo();
        ProcessMessages();
        // A newer selection came meanwhile: the retry timer fills the list for that one.
        if (CanBeTerminated)
            return;
        node = SelectedNode();
    }
    if (node) {
        const QPersistentModelIndex current(FolderModel->IndexOf(node));
        // Going to another folder selects, in the list, the one we came from (after Up, the
        // folder just left); a refresh of the same folder selects nothing.
        int canSelect = -1;
        if (current != SelectedFolder)
            if (TTreeNode *previous = FolderModel->NodeOf(SelectedFolder))
                canSelect = previous->Data;
        SelectedFolder = current;
        // History: cut after the current entry, append, keep the last 10.
        if (Navigate.CanSaveToHistory && Folders.List.size() > 1) {
            auto &h = Navigate.aHistory;
            const bool same = !h.empty() && Navigate.aCurrentNumber >= 0 && Navigate.aCurrentNumber < int(h.size())
                              && h[size_t(Navigate.aCurrentNumber)] == SelectedFolder;
            const bool beyond = !h.empty() && Navigate.aCurrentNumber >= int(h.size());
            if (!same && !beyond) {
                h.resize(size_t(Navigate.aCurrentNumber + 1));
                h.push_back(SelectedFolder);
                Navigate.aCurrentNumber = int(h.size()) - 1;
                if (h.size() > 10) {
                    h.erase(h.begin());
                    --Navigate.aCurrentNumber;
                }
            }
        }
        UpdateNavigationControls();
        // The folder left behind no longer gets the deep scan's delayed refresh.
        if (MainEvents)
            MainEvents->tmrContentAnalyseRefresh->stop();
        ShowNodeInFileList(*static_cast<TfrFileList *>(frFileList), node->Data, canSelect, ShowExisting, ShowDeleted);
        ProcessMessages();
        if (CanBeTerminated)
            return;
    } else {
        cbPath->setCurrentIndex(-1);
        cbPath->setEditText(GetNodePath(nullptr));
    }
    CheckActionsEnabled();
    if (!blnAnalysing && !blnRecovering && !blnSearching)
        ChangeHint();
    UpdateStatusIcon();
    // The pane follows the list: in a folder where nothing is selected it shows nothing.
    ChangePreview();
}

// ---- navigation ---------------------------------------------------------------------------

void TfMain::ClearNavigationHistory()
{
    Navigate = TNavigate{};
    cbPath->clear();
    UpdatePathCombo();
    UpdateNavigationControls();
}

void TfMain::UpdateNavigationControls()
{
    // Entries whose nodes went are dropped, the current one moving with them.
    auto &h = Navigate.aHistory;
    for (int i = int(h.size()) - 1; i >= 0; --i)
        if (!h[size_t(i)].isValid()) {
            h.erase(h.begin() + i);
            if (Navigate.aCurrentNumber >= i)
                --Navigate.aCurrentNumber;
        }
    const int current = Navigate.aCurrentNumber;
    actNavigateBack->setEnabled(current > 0);
    actNavigateForward->setEnabled(current < int(h.size()) - 1);
    TTreeNode *n = SelectedNode();
    actNavigateUp->setEnabled(n && n->Parent());
    actNavigateDown->setEnabled(h.size() > 1);
    auto pathOf = [&](int i) { return VisibleMarks(GetNodePath(FolderModel->NodeOf(h[size_t(i)]))); };
    auto fmt = [](QString text, const QString &arg) {
        const int at = text.indexOf(QLatin1String("%s"));
        return at < 0 ? text : text.replace(at, 2, arg);
    };
    // The paths are folder names off the disk.
    actNavigateBack->setToolTip(PlainToolTip(current < 1 ? Menu[41] : fmt(Menu[42], pathOf(current - 1))));
    actNavigateForward->setToolTip(PlainToolTip(
        current >= 0 && current < int(h.size()) - 1 ? fmt(Menu[44], pathOf(current + 1)) : Menu[43]));

    // The history menus: pmNavigate newest first, the tail of miNavigate oldest first.
    pmNavigate->clear();
    const QList<QAction *> items = miNavigate->actions();
    for (int i = int(items.size()) - 1; i >= 0 && !items[i]->isSeparator(); --i) {
        miNavigate->removeAction(items[i]);
        items[i]->deleteLater();
    }
    for (int i = 0; i < int(h.size()); ++i) {
        TTreeNode *node = FolderModel->NodeOf(h[size_t(i)]);
        if (!node)
            continue;
        const QIcon icon = FolderModel->data(h[size_t(i)], Qt::DecorationRole).value<QIcon>();
        for (QMenu *menu : {pmNavigate, miNavigate}) {
            auto *item = new QAction(icon, PlainMenuText(node->Text), menu);
            item->setData(i);
            item->setCheckable(true);
            item->setChecked(i == current);
            connect(item, &QAction::triggered, this, [this, i] { NavigateToHistory(i); });
            if (menu == pmNavigate) {
                const QList<QAction *> before = pmNavigate->actions();
                pmNavigate->insertAction(before.isEmpty() ? nullptr : before.first(), item);
                if (i == current)
                    pmNavigate->setDefaultAction(item);
            } else {
                miNavigate->addAction(item);
            }
        }
    }
}

void TfMain::NavigateToHistory(int Index)
{
    if (Index < 0 || Index >= int(Navigate.aHistory.size()) || !Navigate.CanSaveToHistory)
        return;
    Navigate.CanSaveToHistory = false;
    Navigate.aCurrentNumber = Index;
    if (Navigate.aHistory[size_t(Index)].isValid())
        tvFolders->setCurrentIndex(Navigate.aHistory[size_t(Index)]);
    UpdateNavigationControls();
    Navigate.CanSaveToHistory = true;
}

void TfMain::actNavigateDownExecute()
{
    if (FNavigateShowing || pmNavigate->isEmpty())
        return;
    FNavigateShowing = true;
    pmNavigate->exec(FMainSplitter->mapToGlobal(QPoint(0, -1)));
    // A click on the arrow that closed the menu must not reopen it at once.
    QTimer::singleShot(50, this, [this] { FNavigateShowing = false; });
}

void TfMain::tmrtvFoldersChangedTimer()
{
    ++FRetryTicks;
    // A refill that has not ended after about a second is taken as gone.
    if (FRetryTicks > 20)
        IsFunctionWorking = false;
    if (IsFunctionWorking)
        return;
    tmrtvFoldersChanged->stop();
    OntvFoldersChange(true);
}

void TfMain::actNavigateBackExecute()
{
    UpdateNavigationControls();
    if (Navigate.aCurrentNumber > 0)
        NavigateToHistory(Navigate.aCurrentNumber - 1);
}

void TfMain::actNavigateForwardExecute()
{
    UpdateNavigationControls();
    if (Navigate.aCurrentNumber < int(Navigate.aHistory.size()) - 1)
        NavigateToHistory(Navigate.aCurrentNumber + 1);
}

void TfMain::actNavigateUpExecute()
{
    TTreeNode *n = SelectedNode();
    if (n && n->Parent())
        SelectNode(n->Parent());
}

void TfMain::actRefreshExecute()
{
    if (IsRefreshing)
        return;
    IsRefreshing = true;
    auto *list = static_cast<TfrFileList *>(frFileList);
    try {
        // On the machine's drives (My Computer, Physical Drives) a refresh (not a path typed
        // into the address box and gone to) looks at the machine again: new devices join, gone ones leave, the others keep what their analyses found.
        // Not while an analysis or another look runs: a new-device look waits the same way.
        const TTreeNode *node = SelectedNode();
        if (node && (node->Data == ncMyComputer || node->Data == ncPhysicalDrives)
            && VisibleMarks(GetNodePath(node)) == cbPath->currentText().trimmed() && !blnAnalysing
            && WorkDepth() == 0 && !FDeviceInserting) {
            FDeviceInserting = true;
            Drives.Refresh();
            FDeviceInserting = false;
            const TTreeNode *group = SelectedNode();
            if (!group || group->Data >= 0)
                SelectMyComputerNode(0);
        }
        // The list's item stays selected and takes the focus again when it is still listed
        // (taken after the look at the machine, which may renumber the entries).
        const int selected = list->GetSelected();
        // Search results go back to the folder they were searched in.
        GoToPath(CurrentViewCategory == vcSearchResults ? GetNodePath(SelectedNode()) : cbPath->currentText().trimmed());
        if (!Files.IsWrongNumber(selected))
            list->SelectItem(selected);
        list->CurrentView()->setFocus();
    } catch (...) {
        FDeviceInserting = false;
    }
    IsRefreshing = false;
}

void TfMain::UpdatePathCombo()
{
    TTreeNode *n = SelectedNode();
    if (!n)
        return;
    const QModelIndex index = FolderModel->IndexOf(n);
    // Items carry their nodes; those whose nodes went are dropped.
    int match = -1;
    for (int i = cbPath->count() - 1; i >= 0; --i) {
        const QPersistentModelIndex item = cbPath->itemData(i).value<QPersistentModelIndex>();
        if (!item.isValid())
            cbPath->removeItem(i);
        else if (item == index)
            match = i;
    }
    if (match >= 0) {
        for (int i = 0; i < cbPath->count(); ++i)
            if (cbPath->itemData(i).value<QPersistentModelIndex>() == index)
                match = i;
        cbPath->setCurrentIndex(match);
        return;
    }
    cbPath->insertItem(0, FolderModel->data(index, Qt::DecorationRole).value<QIcon>(), VisibleMarks(GetNodePath(n)),
                       QVariant::fromValue(QPersistentModelIndex(index)));
    cbPath->setCurrentIndex(-1);
    cbPath->setCurrentIndex(0);
}

void TfMain::cbPathActivated(int Index)
{
    const QPersistentModelIndex item = cbPath->itemData(Index).value<QPersistentModelIndex>();
    if (item.isValid()) {
        tvFolders->setCurrentIndex(item);
        if (tvFolders->currentIndex() != QModelIndex(item))
            UpdatePathCombo();
    }
}

// ---- drive events -----------------------------------------------------------------------------

void TfMain::SelectMyComputerNode(int FileNumber)
{
    auto *list = static_cast<TfrFileList *>(frFileList);
    // Without a number the item selected before stays selected.
    const int item = FileNumber > 0 ? FileNumber : list->GetSelected();
    TTreeNode *group = Folders.GetRootGroupNode(ncMyComputer);
    if (!group && !Files.IsWrongNumber(FileNumber)) {
        // A machine without volumes has no My Computer: the drive's own group lists it.
        group = Folders.GetDriveRootNode(Files.List[size_t(FileNumber)].FileInfo.aDriveNumber);
        while (group && group->Parent())
            group = group->Parent();
    }
    // Nor is a drive named (the node shown went with its drive): the first group of drives
    // the tree still holds, so that the window never goes on showing what went.
    for (const int other : {int(ncPhysicalDrives), int(ncMountedPartitions), int(ncFoundPartitions)})
        if (!group)
            group = Folders.GetRootGroupNode(other);
    if (!group)
        return;
    if (SelectedNode() != group) {
        SelectNode(group);  // the tree's change fills the list
        if (SelectedNode() == group && item >= 0)
            list->SelectItem(item);
    } else if (list->Host.RefreshFileListKeepSelection) {
        list->Host.RefreshFileListKeepSelection(item < 0 ? 0 : item);
    }
}

void TfMain::OnDriveAdded(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return;
    if (!FLoading && !Drives.IsUpdating)
        static_cast<TfrDiskManager *>(frDiskManager)->UpdateDrives(-1);
    if (FolderModel->TopCount() == 0) {
        Folders.AddDesktop();
        TTreeNode *libraries = Folders.AddLibrary();
        Folders.AddMyDocuments(libraries);
        Folders.AddMyMusic(libraries);
        Folders.AddMyPictures(libraries);
        Folders.AddMyVideo(libraries);
        ExpandNode(libraries);
    }
    TTreeNode *group = nullptr;
    // A partition of a mounted whole-disk image goes under the image, in the image's group.
    TTreeNode *image = Folders.GetImageNodeOf(aDriveNumber);
    if (image)
        group = image->Parent();
    else if (Drives.IsMounted(aDriveNumber))
        group = Folders.AddMountedPartitions();
    else if (Drives.IsFound(aDriveNumber))
        group = Folders.AddFoundPartitions();
    else if (Drives.IsPhysical(aDriveNumber))
        group = Folders.AddPhysicalDrives();
    else
        group = Folders.AddMyComputer();
    const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
    TTreeNode *root = Folders.AddParent(d.Caption, aDriveNumber, pcDriveRoot, d.DriveIcon, image ? image : group);
    for (int i = 0; i < 5; ++i)
        if (Folders.SystemFolders(i)->DriveNumber == aDriveNumber)
            Folders.SystemFolders(i)->DriveTN = root;
    ExpandNode(group);
    if (image) {
        // A partition listed from a mounted image's table: the image stays what is selected,
        // and a list showing the image or its group shows the new partition too.
        auto *list = static_cast<TfrFileList *>(frFileList);
        if (!blnAnalysing && !IsMasterShowing() && !FLoading) {
            if (SelectedNode() == group || SelectedNode() == image)
                OntvFoldersChange(false);
            else if (CurrentViewCategory == vcDrives && list->Host.RefreshFileListKeepSelection)
                list->Host.RefreshFileListKeepSelection(list->GetSelected() < 0 ? 0 : list->GetSelected());
        }
        TMainEvents::NotifyMasterDriveAdded(aDriveNumber);
    } else if (MainEvents) {
        MainEvents->OnDriveAdded(aDriveNumber, root ? root->Data : -1);
    }
}

void TfMain::OnBeforeDriveDeleted(int aDriveNumber)
{
    if (blnAnalysing && aDriveNumber == Drives.Current)
        ChangeAnalysingStatus(Drives.Current, false);
    TMainEvents::NotifyMasterDriveDeleted(aDriveNumber);
}

void TfMain::OnShowMounted(int aDriveNumber)
{
    if (MainEvents)
        MainEvents->OnShowMounted(aDriveNumber);
}

// ---- title ----------------------------------------------------------------------------

void UpdateMainCaption(int Percent)
{
    QString title = ProductCaption();
    if (Percent > 0 && !blnRightToLeft)
        title = QStringLiteral("%1 - %2 %3%").arg(title, Main[6]).arg(Percent);
    QApplication::setApplicationDisplayName(QString());
    if (fMain)
        fMain->setWindowTitle(title);
}
