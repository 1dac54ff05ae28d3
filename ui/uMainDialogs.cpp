// The main window's small dialogs as its commands show them: settings, about, community and
// where are my files. The status bar's clock pauses while one shows. After the where dialog
// the window shows its where bar as the settings say and does what the user chose there.
#include "ui/uMainDialogs.h"

#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "ui/uAbout.h"
#include "ui/uCommunity.h"
#include "ui/uFileList.h"
#include "ui/uMain.h"
#include "ui/uSettingsDialog.h"
#include "ui/uStatusBarClock.h"
#include "ui/uWhere.h"

#include <QAbstractItemView>
#include <QAction>

namespace {

// The child of the drive's root node whose entry passes Is.
TTreeNode *SpecialChild(int DriveNumber, bool (*Is)(const TFileInfo &))
{
    const TTreeNode *root = Drives.IsWrongNumber(DriveNumber) ? nullptr : Folders.GetDriveRootNode(DriveNumber);
    if (!root)
        return nullptr;
    for (int i = 0; i < root->Count(); ++i) {
        TTreeNode *child = root->Item(i);
        if (!Files.IsWrongNumber(child->Data) && Is(Files.List[size_t(child->Data)].FileInfo))
            return child;
    }
    return nullptr;
}

// The current drive's folder; when it has none and had no normal analysis (a whole disk, a
// drive not opened yet, the tree's groups), the first other drive's that Leads somewhere.
TTreeNode *FindSpecialFolderNode(bool (*Is)(const TFileInfo &), bool (*Leads)(const TTreeNode *))
{
    const int current = Drives.Current;
    if (TTreeNode *node = SpecialChild(current, Is))
        return node;
    if (!Drives.IsWrongNumber(current) && Drives.List[size_t(current)].Analysed != aiNone)
        return nullptr;
    for (int d = 0; d < Drives.Count(); ++d) {
        if (d == current)
            continue;
        TTreeNode *node = SpecialChild(d, Is);
        if (node && Leads(node))
            return node;
    }
    return nullptr;
}

bool AnyFolder(const TTreeNode *)
{
    return true;
}

// Every analysed drive has a deep-analysis folder; only one that a scan has read holds
// results to lead to.
bool ReadFolder(const TTreeNode *Node)
{
    return !Folders.NodeCanBeAnalysed(Node);
}

// Shows a dialog modally with the clock paused; the clock runs on also after a failure.
void ShowPausedDialog(QDialog *Dialog)
{
    if (!Dialog || Dialog->isVisible())
        return;
    TClockPause pause;
    try {
        Dialog->exec();
    } catch (...) {
    }
}

void SelectFound(TfMain &w, TTreeNode *Node)
{
    if (Node)
        w.SelectNode(Node);
}

void actWhereExecute(TfMain &w)
{
    if (!fWhere || fWhere->isVisible())
        return;
    TWhereAction action = waNone;
    {
        TClockPause pause;
        try {
            fWhere->OnGetLostAndFound = HasLostAndFound;
            fWhere->OnGetDeepAnalyse = HasDeepScanResults;
            fWhere->exec();
            action = fWhere->WhereAction();
        } catch (...) {
        }
    }
    try {
        // Checked the other way and run: the bar ends as stored, whatever the dialog did.
        w.actWhereBar->setChecked(!Main_WhereBar);
        w.actWhereBar->trigger();
        // The folders are looked for again: the tree may have changed while the dialog showed.
        switch (action) {
        case waSelectLostAndFound: SelectFound(w, FindLostAndFoundNode()); break;
        case waSelectDeepAnalyse: SelectFound(w, FindDeepScanNode()); break;
        case waShowFindFile: w.actFindFile->trigger(); break;
        case waNone: break;
        }
    } catch (...) {
    }
}

}  // namespace

TTreeNode *FindLostAndFoundNode()
{
    return FindSpecialFolderNode(&TFiles::IsLostAndFound, AnyFolder);
}

TTreeNode *FindDeepScanNode()
{
    return FindSpecialFolderNode(&TFiles::IsDeepAnalyse, ReadFolder);
}

bool HasLostAndFound()
{
    return FindLostAndFoundNode() != nullptr;
}

bool HasDeepScanResults()
{
    const TTreeNode *node = FindDeepScanNode();
    return node && !Folders.NodeCanBeAnalysed(node);
}

void TfMain::ConnectDialogCommands()
{
    fSettings = new TfSettings(this);
    fSettings->OnChangePreview = [this] { ChangePreview(); };
    fSettings->OnRepaintFileList = [this] {
        if (auto *list = qobject_cast<TfrFileList *>(frFileList))
            if (QAbstractItemView *view = list->CurrentView())
                view->viewport()->update();
    };
    fAbout = new TfAbout(this);
    fCommunity = new TfCommunity(this);
    fWhere = new TfWhere(this);
    connect(actSettings, &QAction::triggered, this, [] { ShowPausedDialog(fSettings); });
    connect(actAbout, &QAction::triggered, this, [] { ShowPausedDialog(fAbout); });
    connect(actCommunity, &QAction::triggered, this, [] { ShowPausedDialog(fCommunity); });
    connect(actWhere, &QAction::triggered, this, [this] { actWhereExecute(*this); });
}
