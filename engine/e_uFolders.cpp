/*
 * Keeps the folder tree in step with the found-file list: each TFolder in List pairs a file number
 * with the tree node that shows it, and the five system folders keep their own nodes and numbers.
 * Top-level groups and separators carry negative codes, while folder nodes carry file numbers and
 * are read lazily: a folder gets a single ncNil placeholder child so it shows an expand arrow, and
 * FillNodeChildren later swaps that placeholder for the folders whose parent is this one. The tree
 * reports each node it destroys through OnNodeRemoving into removedNodes, and ForgetNodes then
 * clears every TN that points at a node that went. After the found-file list drops entries,
 * ShiftFolderNumbers lowers the stored numbers to match. AssignTreeView must come first: most
 * methods do nothing while no tree is assigned.
 */
#include "engine/e_uFolders.h"
#include "core/uLanguage.h"

#include "_shared_units/units/uPaths.h"
#include "_shared_units/units/uPump.h"
#include "engine/e_uAnalysisFileSave.h"
#include "engine/e_uDriveEnum.h"
#include "engine/e_uDriveTexts.h"
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"

#include <QDir>
#include <algorithm>
#include <unordered_set>

// Set during a large fill; blnFillingFiles is read before the busy cursor is put back, so the
// cursor stays busy while the file list is still filling.
bool blnFillingFolders = false;
bool blnFillingFiles = false;

TFolders Folders;

namespace {

// Nodes that left the tree during the current operation; their folders lose the node.
std::unordered_set<const TTreeNode *> removedNodes;

// The found-file list reaches the tree through its link from the start.
struct TRegister {
    // Runs at static initialisation; AssignTreeView sets the same link again once a tree exists.
    TRegister() { SetFoldersLink(&Folders); }
} registerFolders;

// Null for any number the found-file list rejects; callers rely on this to skip nodes whose Data
// is not a usable file number.
const TFile *EntryOf(int n)
{
    return Files.IsWrongNumber(n) ? nullptr : &Files.List[size_t(n)];
}

const TFile *EntryOfNode(const TTreeNode *TN)
{
    return TN ? EntryOf(TN->Data) : nullptr;
}

// Fills a format that takes a single argument.
QString FormatOne(const QString &format, const QString &value)
{
    return FormatText(format, {value});
}

}  // namespace

// ---- tree order ------------------------------------------------------------------------

namespace {

// Negative, zero or positive, ignoring case.
int CompareText(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// Gives -1, 0 or 1 using only <, so it works for any ordered type and never subtracts.
template <class T> int Sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Position of a top-level node in the fixed order of the groups; 6 for the rest.
int TopRank(const TTreeNode *n)
{
    // The desktop comes first; the check on >= 0 keeps a FileIndex of -1 (desktop never placed)
    // from matching a negative group code.
    if (n->Data >= 0 && n->Data == Folders.sfDesktop.FileIndex)
        return 0;
    // ncLibraries gets rank 1, the code one below it rank 2, and so on down to
    // ncMountedPartitions.
    if (n->Data <= ncLibraries && n->Data >= ncMountedPartitions)
        return 1 + (ncLibraries - n->Data);
    return 6;
}

}  // namespace

// Top-level nodes follow the fixed group order, then other group codes, then named nodes by text;
// nodes further down order lost-and-found folders by cluster and drive roots by drive letter, and
// fall back to their text.
int CompareFolderNodes(const TTreeNode *Node1, const TTreeNode *Node2)
{
    if (!Node1->Parent() && !Node2->Parent()) {
        const int r1 = TopRank(Node1), r2 = TopRank(Node2);
        if (r1 != r2)
            return r1 - r2;  // ranks are 0..6: no overflow
        // Two nodes of the same fixed rank compare equal.
        if (r1 < 6)
            return 0;
        // Among the remaining top-level nodes, those with a group code come before those with a
        // file number.
        if ((Node1->Data < 0) != (Node2->Data < 0))
            return Node1->Data < 0 ? -1 : 1;
        if (Node1->Data < 0)
            return Sign(Node2->Data, Node1->Data);  // -1 before -8
        return CompareText(Node1->Text, Node2->Text);
    }
    // Null for group codes and placeholders, which then go straight to the text comparison.
    const TFile *e1 = EntryOf(Node1->Data);
    const TFile *e2 = EntryOf(Node2->Data);
    if (Node1->Data >= 0 && Node2->Data >= 0 && e1 && e2) {
        // Numbered lost-and-found folders keep the order of their numbers. Compared, not
        // subtracted: a difference of two large numbers would overflow.
        if (e1->ParentCluster == pcLostAndFound && e2->ParentCluster == pcLostAndFound) {
            const int c = Sign(e1->FileInfo.FirstCluster, e2->FileInfo.FirstCluster);
            if (c != 0)
                return c;
        } else if (TFiles::IsRootDir(e1->FileInfo) && TFiles::IsRootDir(e2->FileInfo)
                   && Drives.IsVolume(e1->FileInfo.aDriveNumber) && Drives.IsVolume(e2->FileInfo.aDriveNumber)) {
            // Drive roots on listed volumes sort by letter: C before D, and a root that has a
            // letter comes before one that has none; equal or missing letters fall through to the
            // text.
            const QString l1 = Drives.List[size_t(e1->FileInfo.aDriveNumber)].DriveLetter;
            const QString l2 = Drives.List[size_t(e2->FileInfo.aDriveNumber)].DriveLetter;
            if (l1.isEmpty() != l2.isEmpty())
                return l1.isEmpty() ? 1 : -1;
            if (!l1.isEmpty()) {
                const int c = CompareText(l1, l2);
                if (c != 0)
                    return c;
            }
        }
    }
    return CompareText(Node1->Text, Node2->Text);
}

// Turns the three-way comparison into the strict less that the tree's sort needs; a null Node
// sorts the top level.
void TFolders::SortChildren(TTreeNode *Node)
{
    if (!FolderTreeView)
        return;
    FolderTreeView->SortChildren(Node, [](const TTreeNode *a, const TTreeNode *b) {
        return CompareFolderNodes(a, b) < 0;
    });
}

// ---- nodes -------------------------------------------------------------------------------

void TFolders::AssignTreeView(TFolderTree *aTreeView)
{
    // The old tree must stop feeding removedNodes once it is no longer the one in use.
    if (FolderTreeView)
        FolderTreeView->OnNodeRemoving = nullptr;
    // Assigning the same tree again keeps every stored node pointer.
    if (aTreeView != FolderTreeView) {
        // The nodes belong to the tree they were made in.
        for (TFolder &f : List)
            f.TN = nullptr;
        for (int i = 0; i < 5; ++i)
            SystemFolders(i)->TN = SystemFolders(i)->DriveTN = nullptr;
        removedNodes.clear();
    }
    FolderTreeView = aTreeView;
    SetFoldersLink(this);
    // Set here rather than at static initialisation, whose order between files is not fixed.
    DriveHooks::DeleteRootGroupNode = [this](int code) { DeleteRootGroupNode(code); };
    // Only nodes with a file number are recorded; the groups, placeholders and separators made
    // here carry negative codes.
    if (FolderTreeView)
        FolderTreeView->OnNodeRemoving = [](TTreeNode *n) {
            if (n->Data >= 0)
                removedNodes.insert(n);
        };
}

// Must run after nodes are deleted and before any stored TN is used again; it clears the pointers
// to nodes that went and then empties the set, so each deletion is forgotten only once.
void TFolders::ForgetNodes(TTreeNode *)
{
    if (removedNodes.empty())
        return;
    for (TFolder &f : List)
        if (f.TN && removedNodes.count(f.TN))
            f.TN = nullptr;
    for (int i = 0; i < 5; ++i)
        if (SystemFolders(i)->TN && removedNodes.count(SystemFolders(i)->TN))
            SystemFolders(i)->TN = nullptr;
    for (int i = 0; i < 5; ++i)
        if (SystemFolders(i)->DriveTN && removedNodes.count(SystemFolders(i)->DriveTN))
            SystemFolders(i)->DriveTN = nullptr;
    removedNodes.clear();
}

// Creates an entry in the found-file list for a folder that has no parent there (a drive root or a
// system folder), then its node, its List entry and a placeholder; returns null without a tree,
// when the entry cannot be added, or on an exception.
TTreeNode *TFolders::AddParent(const QString &aCaption, int aDriveNumber, int aFirstCluster, int ImageIndex,
                               TTreeNode *ParentNode)
{
    if (!FolderTreeView)
        return nullptr;
    try {
        TFile entry;
        // aFirstCluster may be a code such as pcDriveRoot rather than a real cluster; the lookups
        // that find drive roots match on it.
        TFiles::ClearInfo(entry.FileInfo, aDriveNumber);
        entry.ParentCluster = pcNoParent;
        entry.FileInfo.blnFolder = true;
        entry.FileInfo.FirstCluster = aFirstCluster;
        entry.FileInfo.strName = aCaption;
        const int number = Files.AddUnindexed(std::move(entry));
        if (number < 0)
            return nullptr;
        TTreeNode *node = FolderTreeView->AddChild(ParentNode, aCaption, number, ImageIndex);
        List.push_back(TFolder{number, node});
        // A drive root under a folder (a partition under its image) makes that folder read:
        // its placeholder goes, so opening it shows the partitions.
        if (ParentNode && ParentNode->Data >= 0 && aFirstCluster == pcDriveRoot)
            for (int i = ParentNode->Count() - 1; i >= 0; --i)
                if (ParentNode->Item(i)->Data == ncNil)
                    FolderTreeView->Delete(ParentNode->Item(i));
        if (ParentNode)
            SortChildren(ParentNode);
        // The new folder is unread, so it gets an expand arrow.
        AddNil(node);
        ProcessMessages();
        return node;
    } catch (...) {
        return nullptr;
    }
}

// Adds only the node and its List entry; callers add the placeholder and sort afterwards.
bool TFolders::Add(TTreeNode *ParentNode, int FileNumber)
{
    const TFile *e = EntryOf(FileNumber);
    if (!FolderTreeView || !e)
        return false;
    try {
        const int drive = e->FileInfo.aDriveNumber;
        int image = tiFolder;
        // The recycle-bin image wins over the deleted one; a folder under a folder shown as
        // deleted is shown as deleted too.
        if (Drives.IsRecycleBinFileNumber(drive, FileNumber))
            image = tiRecycleBin;
        else if (e->FileInfo.blnDeleted || (ParentNode && ParentNode->ImageIndex == tiDeletedFolder)
                 || Drives.IsDeleted(drive))
            image = tiDeletedFolder;
        TTreeNode *node = FolderTreeView->AddChild(ParentNode, e->FileInfo.strName, FileNumber, image);
        List.push_back(TFolder{FileNumber, node});
        return true;
    } catch (...) {
        return false;
    }
}

// The placeholder: empty text, code ncNil, no image.
void TFolders::AddNil(TTreeNode *ParentNode)
{
    if (FolderTreeView && ParentNode)
        FolderTreeView->AddChild(ParentNode, QString(), ncNil, -1);
}

// Removes the placeholder only while it is the sole child, so a node that already has folders is
// left alone.
void TFolders::DeleteNil(TTreeNode *Node)
{
    if (FolderTreeView && Node && Node->Count() == 1 && Node->GetFirstChild()->Data == ncNil)
        FolderTreeView->Delete(Node->GetFirstChild());
}

// True for an unread node, i.e. exactly one child and that child is the placeholder.
bool TFolders::NodeCanBeAnalysed(const TTreeNode *TN) const
{
    return FolderTreeView && TN && TN->Count() == 1 && TN->GetFirstChild()->Data == ncNil;
}

void TFolders::AddUnselectedNode()
{
    if (FolderTreeView)
        FolderTreeView->AddChild(nullptr, QString(), ncSeparator, -1);
}

// i must be 0 to 4; the order here is the one the caption and code arrays of UpdateLanguage and
// DetachSystemFolders follow.
TSystemFolder *TFolders::SystemFolders(int i)
{
    TSystemFolder *all[] = {&sfDesktop, &sfMyDocuments, &sfMyMusic, &sfMyPictures, &sfMyVideo};
    return all[i];
}

TSystemFolder *TFolders::SystemFolderOfNode(const TTreeNode *TN)
{
    if (!TN)
        return nullptr;
    for (int i = 0; i < 5; ++i)
        if (SystemFolders(i)->TN == TN)
            return SystemFolders(i);
    return nullptr;
}

void TFolders::AddSystemFolder(TSystemFolder &sf, int CSIDL, int CaptionIndex, int Code, int Icon,
                               TTreeNode *ParentNode)
{
    if (!FolderTreeView)
        return;
    // The path is mapped to a listed drive and a path on it; a drive number below zero means it is
    // on none.
    sf.Path = GetSystemFolderPath(CSIDL);
    const TPathOnDrive where = LocatePathOnDrives(Drives, sf.Path);
    sf.DriveNumber = where.DriveNumber;
    sf.DrivePath = where.RelativePath;
    sf.Caption = DriveText(TDriveTextSection::e_General, CaptionIndex);
    sf.IconNumber = Icon;
    ProcessMessages();
    // The group code goes in as the entry's first cluster, so the entry stays recognisable as this
    // system folder.
    sf.TN = AddParent(sf.Caption, sf.DriveNumber, Code, Icon, ParentNode);
    // -1 when no node could be made; IsLibrary and SystemFoldersOnDrive skip such folders.
    sf.FileIndex = sf.TN ? sf.TN->Data : -1;
    // A folder on no listed volume, or on one whose file system is not read here, leads
    // nowhere: it shows without an expand arrow.
    if (sf.TN && (sf.DriveNumber < 0 || !Drives.CanBeAnalysed(sf.DriveNumber)))
        DeleteNil(sf.TN);
}

void TFolders::AddDesktop()
{
    // The desktop and the separator below it are added as a pair.
    if (!FolderTreeView)
        return;
    AddSystemFolder(sfDesktop, CSIDL_DESKTOP, 9, pcDesktop, tiDesktop, nullptr);
    AddUnselectedNode();
}

TTreeNode *TFolders::AddLibrary()
{
    if (!FolderTreeView)
        return nullptr;
    // A group node with no entry in the found-file list; unlike AddGroup it does not look for an
    // existing node first.
    TTreeNode *node = FolderTreeView->AddChild(nullptr, DriveText(TDriveTextSection::e_General, 10), ncLibraries,
                                               GetFavoriteIconNumber());
    AddUnselectedNode();
    return node;
}

void TFolders::AddMyDocuments(TTreeNode *ParentNode)
{
    AddSystemFolder(sfMyDocuments, CSIDL_PERSONAL, 11, pcMyDocuments, tiDocuments, ParentNode);
}

void TFolders::AddMyMusic(TTreeNode *ParentNode)
{
    AddSystemFolder(sfMyMusic, CSIDL_MYMUSIC, 13, pcMyMusic, tiMusic, ParentNode);
}

void TFolders::AddMyPictures(TTreeNode *ParentNode)
{
    AddSystemFolder(sfMyPictures, CSIDL_MYPICTURES, 12, pcMyPictures, tiPictures, ParentNode);
}

void TFolders::AddMyVideo(TTreeNode *ParentNode)
{
    AddSystemFolder(sfMyVideo, CSIDL_MYVIDEO, 14, pcMyVideo, tiVideo, ParentNode);
}

int TFolders::GetFavoriteIconNumber() const
{
    return tiFavorites;
}

// Returns the existing node for a code already shown, so calling twice adds neither a second group
// nor a second separator.
TTreeNode *TFolders::AddGroup(int Code, const QString &Caption, int Icon)
{
    if (!FolderTreeView)
        return nullptr;
    if (TTreeNode *existing = GetRootGroupNode(Code))
        return existing;
    TTreeNode *node = FolderTreeView->AddChild(nullptr, Caption, Code, Icon);
    AddUnselectedNode();
    return node;
}

TTreeNode *TFolders::AddMyComputer()
{
    return AddGroup(ncMyComputer, DriveText(TDriveTextSection::e_General, 15), tiComputer);
}

TTreeNode *TFolders::AddPhysicalDrives()
{
    return AddGroup(ncPhysicalDrives, DriveText(TDriveTextSection::e_Drives, 1), tiDrive);
}

TTreeNode *TFolders::AddFoundPartitions()
{
    return AddGroup(ncFoundPartitions, DriveText(TDriveTextSection::e_Drives, 2), tiDrive);
}

TTreeNode *TFolders::AddMountedPartitions()
{
    return AddGroup(ncMountedPartitions, DriveText(TDriveTextSection::e_Drives, 3), tiMountedDrive);
}

// Linear search of the top-level nodes by their Data.
TTreeNode *TFolders::GetRootGroupNode(int iNodeData) const
{
    if (!FolderTreeView)
        return nullptr;
    for (int i = 0; i < FolderTreeView->TopCount(); ++i)
        if (FolderTreeView->TopItem(i)->Data == iNodeData)
            return FolderTreeView->TopItem(i);
    return nullptr;
}

// Only an empty group goes, together with the separator right after it; GetRootGroupNode returns
// null without a tree, so the tree is never used here when absent.
void TFolders::DeleteRootGroupNode(int iNodeData)
{
    TTreeNode *node = GetRootGroupNode(iNodeData);
    if (!node || node->HasChildren())
        return;
    const int row = node->Index();
    if (row + 1 < FolderTreeView->TopCount() && FolderTreeView->TopItem(row + 1)->Data == ncSeparator)
        FolderTreeView->Delete(FolderTreeView->TopItem(row + 1));
    FolderTreeView->Delete(node);
    // The deletions above were recorded by OnNodeRemoving and are forgotten here.
    ForgetNodes(nullptr);
}

// For a partition found on an image, returns the root node of the mounted physical drive that has
// the same Drive string; null for every other drive type.
TTreeNode *TFolders::GetImageNodeOf(int aDriveNumber) const
{
    if (Drives.IsWrongNumber(aDriveNumber) || Drives.List[size_t(aDriveNumber)].DriveType != dkFoundOnImage)
        return nullptr;
    const QString &drive = Drives.List[size_t(aDriveNumber)].Drive;
    for (int i = 0; i < Drives.Count(); ++i)
        if (i != aDriveNumber && Drives.IsMounted(i) && Drives.IsPhysical(i) && Drives.List[size_t(i)].Drive == drive)
            return GetDriveRootNode(i);
    return nullptr;
}

// The first shown folder of that drive whose entry carries pcDriveRoot.
TTreeNode *TFolders::GetDriveRootNode(int DriveNumber) const
{
    for (const TFolder &f : List) {
        const TFile *e = EntryOf(f.Id);
        if (f.TN && e && e->FileInfo.aDriveNumber == DriveNumber && e->FileInfo.FirstCluster == pcDriveRoot)
            return f.TN;
    }
    return nullptr;
}

// Returns the position in List, not a file number; -1 when no folder has that node.
int TFolders::FolderOfNode(const TTreeNode *TN) const
{
    if (!TN)
        return -1;
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].TN == TN)
            return int(i);
    return -1;
}

// ---- filling -----------------------------------------------------------------------------

bool TFolders::IsDriveRootNode(const TTreeNode *TN) const
{
    const TFile *e = EntryOfNode(TN);
    return e && TN->Data >= 0 && TFiles::IsRootDir(e->FileInfo);
}

// True when the drive's deep-scan folder already has a node.
bool TFolders::IsDeepAnalyseDirShown(int aDriveNumber) const
{
    for (const TFolder &f : List) {
        const TFile *e = EntryOf(f.Id);
        if (f.TN && e && e->FileInfo.aDriveNumber == aDriveNumber && e->FileInfo.FirstCluster == pcDeepScanRoot)
            return true;
    }
    return false;
}

// Adds a node's child folders one level down: each child found for the folder's drive and first
// cluster gets a node and its own placeholder.
void TFolders::FillNodeChildren(TTreeNode *Node)
{
    const TFile *e = EntryOfNode(Node);
    if (!FolderTreeView || !e || Node->Data < 0)
        return;
    const int drive = e->FileInfo.aDriveNumber;
    const bool deepRoot = e->FileInfo.FirstCluster == pcDeepScanRoot;
    const std::vector<Int64> children = Drives.GetParentClusters(drive, e->FileInfo.FirstCluster);
    // A deep-scan root with nothing under it keeps its placeholder and so its expand arrow.
    if (!deepRoot || !children.empty()) {
        DeleteNil(Node);
        // The placeholder goes also when rows came beside it before the node was read (the
        // deep-scan folder of a drive added back from an analysis file): it would stay an
        // empty row.
        for (int i = Node->Count() - 1; i >= 0 && Node->Count() > 1; --i)
            if (Node->Item(i)->Data == ncNil)
                FolderTreeView->Delete(Node->Item(i));
    }

    bool unread = true;
    // The node counts as unread while every child is a placeholder, a separator, a deep-scan root
    // or a drive root, since those come from elsewhere; any other child means it was read, so
    // reading again would add duplicates.
    for (int i = 0; i < Node->Count() && unread; ++i) {
        const TTreeNode *c = Node->Item(i);
        const TFile *ce = EntryOfNode(c);
        const bool ok = c->Data == ncNil || c->Data == ncSeparator
                        || (ce && (ce->FileInfo.FirstCluster == pcDeepScanRoot || TFiles::IsRootDir(ce->FileInfo)));
        unread = ok;
    }
    if (!children.empty() && unread) {
        const bool deepShown = IsDeepAnalyseDirShown(drive);
        for (Int64 child : children) {
            const TFile *ce = EntryOf(int(child));
            if (!ce || !ce->FileInfo.blnFolder)
                continue;
            // A deep-scan folder already shown for this drive is not added a second time.
            if (ce->FileInfo.FirstCluster == pcDeepScanRoot && deepShown)
                continue;
            // A folder that names itself or one of the folders above it as its parent (a
            // damaged or reused entry) would make the tree endless: the walk stops there.
            bool loop = false;
            // Example: Node has Data 40 under a node with Data 12; a child numbered 12 or 40 is
            // skipped.
            for (const TTreeNode *p = Node; p && !loop; p = p->Parent())
                loop = p->Data == int(child);
            if (loop)
                continue;
            if (Add(Node, int(child)))
                AddNil(List.back().TN);
        }
    }
    // Sorts even when nothing was added, so rows that came earlier also take their places.
    SortChildren(Node);
}

// Reads TN's children one level ahead, so their own expand arrows are right before they are
// opened.
void TFolders::FillNodes(TTreeNode *TN, bool CanChangeCursor)
{
    if (!FolderTreeView || !TN)
        return;
    // Only more than 48 children count as a long fill that shows the busy cursor.
    const bool busy = CanChangeCursor && TN->Count() > 48;
    if (busy) {
        if (OnSetBusyCursor)
            OnSetBusyCursor(true);
        blnFillingFolders = true;
        ProcessMessages();
    }
    // A drive root below TN (a partition under its image) is read by its analysis, never
    // ahead: reading it now would take away the placeholder that lets it be analysed.
    std::vector<TTreeNode *> children;
    for (auto &c : TN->Children)
        if (!(NodeCanBeAnalysed(c.get()) && IsDriveRootNode(c.get())))
            children.push_back(c.get());
    for (TTreeNode *c : children)
        FillNodeChildren(c);
    // The flag is cleared only by calls that may change the cursor, and the cursor goes back only
    // if this call set it.
    if (CanChangeCursor) {
        blnFillingFolders = false;
        if (!blnFillingFiles && busy && OnSetBusyCursor)
            OnSetBusyCursor(false);
    }
    ProcessMessages();
}

// Reads a drive's root two levels deep, then does the same for each system folder that lies on
// that drive, and last asks the found-file list for the drive's deep-analysis folder.
void TFolders::FillDriveNodes(TTreeNode *TN)
{
    const TFile *e = EntryOfNode(TN);
    if (!FolderTreeView || !e)
        return;
    const int drive = e->FileInfo.aDriveNumber;
    FillNodeChildren(TN);
    FillNodes(TN, false);
    for (int i = 0; i < 5; ++i) {
        TSystemFolder *sf = SystemFolders(i);
        if (sf->DriveNumber != drive || !sf->TN)
            continue;
        // Leaves each system folder with at least a placeholder, so the read below starts from an
        // unread state.
        DeleteNil(sf->TN);
        if (!sf->TN->HasChildren())
            AddNil(sf->TN);
        FillNodeChildren(sf->TN);
        FillNodes(sf->TN, false);
    }
    Files.AddDeepAnalyseDir(drive, true);
}

// Runs the analysis of the node's drive and then fills the tree from it; returns false without an
// entry, while a progress window is already showing, if the node went during the analysis, or on
// an exception.
bool TFolders::AnalyseNode(TTreeNode *TN, bool CanShowProgress)
{
    const TFile *e = EntryOfNode(TN);
    if (!FolderTreeView || !e)
        return false;
    try {
        const int drive = e->FileInfo.aDriveNumber;
        DeepAnalyseDirAdded = false;
        // Looked up before the analysis; afterwards it is only compared with the node found again.
        TSystemFolder *sf = SystemFolderOfNode(TN);
        // The analysis pumps messages: the node may go meanwhile (its drive removed).
        QPersistentModelIndex keep(FolderTreeView->IndexOf(TN));
        if (CanShowProgress) {
            if (OnGetIsAnalyseProgressShowing && OnGetIsAnalyseProgressShowing())
                return false;
            if (OnShowAnalyseProgress)
                OnShowAnalyseProgress(drive);
            else
                AnalyseDrive(drive);
        } else {
            AnalyseDrive(drive);
        }
        if (!keep.isValid())
            return false;
        // The node is looked up again through the persistent index, since the tree may have
        // changed during the analysis.
        TN = FolderTreeView->NodeOf(keep);
        // A system folder sits outside its drive's branch, so the drive's root node is filled
        // instead; FillDriveNodes returns at once when that root is null.
        if (sf && sf->TN == TN)
            FillDriveNodes(sf->DriveTN ? sf->DriveTN : GetDriveRootNode(drive));
        else
            FillDriveNodes(TN);
        return true;
    } catch (...) {
        return false;
    }
}

// Adds a folder found by the deep analysis under the first shown folder of the same drive whose
// first cluster is the entry's parent cluster; nothing happens if there is none.
void TFolders::AddDeep(int aFileNumber)
{
    const TFile *e = EntryOf(aFileNumber);
    if (!FolderTreeView || !e)
        return;
    try {
        TTreeNode *parent = nullptr;
        for (const TFolder &f : List) {
            const TFile *pe = EntryOf(f.Id);
            if (f.TN && pe && pe->FileInfo.aDriveNumber == e->FileInfo.aDriveNumber
                && pe->FileInfo.FirstCluster == e->ParentCluster) {
                parent = f.TN;
                break;
            }
        }
        if (!parent)
            return;
        Add(parent, aFileNumber);
        SortChildren(parent);
        // The parent is expanded only for its first child, and not while an analysis is being
        // loaded or while the master window is showing.
        if (!blnLoadingAnalysis && Files.OnGetIsMasterShowing && !Files.OnGetIsMasterShowing()
            && parent->Count() == 1)
            FolderTreeView->Expand(parent);
    } catch (...) {
    }
}

// True when the drive's deep-scan folder already has a node; that node may get a placeholder and
// be selected.
bool TFolders::ShowExistingDeepRoot(int aDriveNumber, bool CanSelect, bool CanAddNil)
{
    if (!FolderTreeView)
        return false;
    for (const TFolder &f : List) {
        const TFile *e = EntryOf(f.Id);
        if (!f.TN || !e || e->FileInfo.aDriveNumber != aDriveNumber || e->FileInfo.FirstCluster != pcDeepScanRoot)
            continue;
        if (CanAddNil && !f.TN->HasChildren())
            AddNil(f.TN);
        if (CanSelect)
            FolderTreeView->Select(f.TN);
        return true;
    }
    return false;
}

void TFolders::AfterDeepRootAdded(int FileIndex, bool CanSelect, bool CanAddNil)
{
    if (!FolderTreeView)
        return;
    for (const TFolder &f : List) {
        if (f.Id != FileIndex || !f.TN)
            continue;
        // For a top-level folder Parent() is null, which sorts the top level.
        SortChildren(f.TN->Parent());
        if (CanAddNil && !f.TN->HasChildren())
            AddNil(f.TN);
        if (CanSelect)
            FolderTreeView->Select(f.TN);
        return;
    }
}

// ---- queries and texts ------------------------------------------------------------------

void TFolders::GetFilesInside(int aFileNumber, bool ShowExisting, bool ShowDeleted, QStringList &slFiles,
                              QStringList &slFolders) const
{
    // Both lists are cleared first, so they come back empty for a number without an entry.
    slFiles.clear();
    slFolders.clear();
    const TFile *e = EntryOf(aFileNumber);
    if (!e)
        return;
    const std::vector<Int64> children = Drives.GetParentClusters(e->FileInfo.aDriveNumber, e->FileInfo.FirstCluster);
    for (Int64 c : children) {
        const TFile *ce = EntryOf(int(c));
        // The filter is also given whether the folder itself is deleted.
        if (!ce || !Files.IsFiltered(c, e->FileInfo.blnDeleted, ShowExisting, ShowDeleted))
            continue;
        (ce->FileInfo.blnFolder ? slFolders : slFiles).push_back(ce->FileInfo.strName);
    }
    if (!children.empty()) {
        // QStringList::sort compares with case by default.
        slFiles.sort();
        slFolders.sort();
    }
}

bool TFolders::IsLibrary(int aFileNumber) const
{
    // Without this a system folder that was never placed (FileIndex -1) would match -1.
    if (aFileNumber < 0)
        return false;
    for (const TSystemFolder *sf : {&sfDesktop, &sfMyDocuments, &sfMyMusic, &sfMyPictures, &sfMyVideo})
        if (sf->FileIndex == aFileNumber)
            return true;
    return false;
}

std::vector<TSystemFolderOnDrive> TFolders::SystemFoldersOnDrive(int aDriveNumber) const
{
    std::vector<TSystemFolderOnDrive> result;
    // Only system folders that have an entry and lie on a listed drive are returned.
    for (const TSystemFolder *sf : {&sfDesktop, &sfMyDocuments, &sfMyMusic, &sfMyPictures, &sfMyVideo})
        if (sf->DriveNumber == aDriveNumber && sf->FileIndex >= 0 && !Drives.IsWrongNumber(aDriveNumber))
            result.push_back(TSystemFolderOnDrive{sf->FileIndex, sf->DrivePath});
    return result;
}

void TFolders::UpdateLanguage()
{
    if (!FolderTreeView)
        return;
    Files.NoteChanged();  // entries are renamed where they stand
    // Caption indexes in the order of SystemFolders: desktop, documents, music, pictures, video.
    const int captions[] = {9, 11, 13, 12, 14};
    for (int i = 0; i < 5; ++i) {
        TSystemFolder *sf = SystemFolders(i);
        sf->Caption = DriveText(TDriveTextSection::e_General, captions[i]);
        if (!sf->TN)
            continue;
        if (!Files.IsWrongNumber(sf->FileIndex))
            Files.List[size_t(sf->FileIndex)].FileInfo.strName = sf->Caption;
        FolderTreeView->SetText(sf->TN, sf->Caption);
        // A new caption can change the order; for a top-level folder this sorts the top level.
        SortChildren(sf->TN->Parent());
    }
    // System folders are in List too, but their entry holds a group code and no lost-and-found
    // parent, so their text stays empty and they are skipped here.
    for (const TFolder &f : List) {
        if (!f.TN || Files.IsWrongNumber(f.Id))
            continue;
        TFile &e = Files.List[size_t(f.Id)];
        QString text;
        switch (e.FileInfo.FirstCluster) {
        case pcNTFSSystemData: text = SpecialFolderName(e_GeneralText(19)); break;
        case pcLostAndFound: text = SpecialFolderName(e_GeneralText(17)); break;
        case pcDeepScanRoot: text = SpecialFolderName(e_GeneralText(18)); break;
        default:
            // Numbered lost-and-found folders are renamed with their first cluster as the number.
            if (e.ParentCluster == pcLostAndFound)
                text = FormatOne(e_GeneralText(8), QString::number(e.FileInfo.FirstCluster));
        }
        if (text.isEmpty())
            continue;
        e.FileInfo.strName = text;
        FolderTreeView->SetText(f.TN, text);
        if (f.TN->Parent())
            SortChildren(f.TN->Parent());
    }
}

void TFolders::PartRecChangeDriveCaption(int aDriveNumber, const QString &NewName)
{
    // Renames only the first drive-root entry of that drive, in both the found-file list and the
    // tree.
    for (const TFolder &f : List) {
        const TFile *e = EntryOf(f.Id);
        if (e && e->FileInfo.aDriveNumber == aDriveNumber && e->FileInfo.FirstCluster == pcDriveRoot) {
            Files.List[size_t(f.Id)].FileInfo.strName = NewName;
            if (FolderTreeView && f.TN)
                FolderTreeView->SetText(f.TN, NewName);
            return;
        }
    }
}

// ---- clearing and renumbering -------------------------------------------------------------

void TFolders::DeleteRange(int Count, int FirstIndex)
{
    // The sum is taken in Int64 so a huge Count cannot overflow the bound check.
    if (Count < 1 || FirstIndex < 0 || Int64(FirstIndex) + Count - 1 >= Int64(List.size()))
        return;
    try {
        // Goes from the last folder down; OnBeforeDeleted gets each List index before it goes.
        for (int i = FirstIndex + Count - 1; i >= FirstIndex; --i) {
            if (OnBeforeDeleted)
                OnBeforeDeleted(i);
            TTreeNode *tn = List[size_t(i)].TN;
            // A node that went with an ancestor earlier in this run is not deleted twice.
            if (FolderTreeView && tn && !removedNodes.count(tn))
                FolderTreeView->Delete(tn);
        }
        // The List entries go in one step after their nodes.
        List.erase(List.begin() + FirstIndex, List.begin() + FirstIndex + Count);
    } catch (...) {
    }
    ForgetNodes(nullptr);
    ProcessMessages();
}

namespace {
// Removes the folders that match, in runs of neighbouring folder numbers, last run first.
template <class Pred> void DeleteFoldersWhere(TFolders &f, Pred pred)
{
    // The loop runs down to -1 so the run that reaches index 0 is still closed. Example: six
    // folders with 5, 4 and 1 matching: at i=3 DeleteRange(2, 4) removes 4 and 5; at i=0
    // DeleteRange(1, 1) removes 1.
    int runEnd = -1;
    for (int i = int(f.List.size()) - 1; i >= -1; --i) {
        // The size check guards i against a List that shrank during an earlier run.
        const bool take = i >= 0 && i < int(f.List.size()) && pred(f.List[size_t(i)]);
        if (take) {
            if (runEnd < 0)
                runEnd = i;
        } else if (runEnd >= 0) {
            f.DeleteRange(runEnd - i, i + 1);
            runEnd = -1;
        }
    }
}
}  // namespace

void TFolders::DetachSystemFolders(int aDriveNumber)
{
    // The drive leaves the list: the system folders on it stay in the tree, leading nowhere
    // now, and those on later drives follow the drives' new numbers (the found-file list
    // lowers their entries' drive numbers as it lowers every other).
    for (int i = 0; i < 5; ++i) {
        TSystemFolder *sf = SystemFolders(i);
        if (sf->DriveNumber > aDriveNumber) {
            --sf->DriveNumber;
            continue;
        }
        if (sf->DriveNumber != aDriveNumber)
            continue;
        sf->DriveNumber = -1;
        sf->DrivePath.clear();
        sf->DriveTN = nullptr;
        if (Files.IsWrongNumber(sf->FileIndex))
            continue;
        TFileInfo &e = Files.List[size_t(sf->FileIndex)].FileInfo;
        // Codes in the order of SystemFolders; the entry gets back the code AddSystemFolder gave
        // it as its first cluster.
        const Int64 codes[] = {pcDesktop, pcMyDocuments, pcMyMusic, pcMyPictures, pcMyVideo};
        e.aDriveNumber = -1;
        e.FirstCluster = codes[i];
        // The folder now leads nowhere, so it loses its expand arrow.
        if (sf->TN)
            DeleteNil(sf->TN);
    }
}

void TFolders::ClearDriveFolders(int aDriveNumber, bool DeleteDrive)
{
    // Runs first: the system folders' entries then hold drive -1 and are not matched by the
    // removal below.
    if (DeleteDrive)
        DetachSystemFolders(aDriveNumber);
    if (List.empty())
        return;
    try {
        if (OnBeforeCleared)
            OnBeforeCleared(aDriveNumber, DeleteDrive);
        if (FolderTreeView) {
            // Deleting the drive root takes its whole subtree with it.
            if (TTreeNode *root = GetDriveRootNode(aDriveNumber)) {
                if (DeleteDrive) {
                    FolderTreeView->Delete(root);
                } else {
                    // Roots of other drives below it (an image's partitions) stay.
                    for (int i = root->Count() - 1; i >= 0; --i) {
                        TTreeNode *child = root->Item(i);
                        const TFile *e = EntryOfNode(child);
                        if (!(e && TFiles::IsRootDir(e->FileInfo) && e->FileInfo.aDriveNumber != aDriveNumber))
                            FolderTreeView->Delete(child);
                    }
                }
            }
        }
        // The removed nodes stay known until the runs below are done, so that a folder whose
        // node already went is only taken off the list.
        DeleteFoldersWhere(*this, [&](const TFolder &f) {
            const TFile *e = EntryOf(f.Id);
            // When only clearing, folders without a parent (the drive root made by AddParent) stay
            // listed.
            return e && e->FileInfo.aDriveNumber == aDriveNumber && (DeleteDrive || e->ParentCluster != pcNoParent);
        });
        ForgetNodes(nullptr);
    } catch (...) {
    }
}

// Takes every deep-analysis folder of the drive off the list; the deep-scan root itself stays,
// only losing a sole placeholder, a side effect of the predicate.
void TFolders::ClearDeepFolders(int aDriveNumber)
{
    try {
        DeleteFoldersWhere(*this, [&](const TFolder &f) {
            const TFile *e = EntryOf(f.Id);
            if (!e || e->FileInfo.aDriveNumber != aDriveNumber || !e->FileInfo.aDeepAnalyse)
                return false;
            if (e->FileInfo.FirstCluster == pcDeepScanRoot) {
                DeleteNil(f.TN);
                return false;
            }
            return true;
        });
    } catch (...) {
    }
}

// After Count entries from FirstIndex left the found-file list, each higher number drops by Count.
// Example: Count 3, FirstIndex 10, so last is 12; 15 becomes 12, 13 becomes 10.
void TFolders::ShiftFolderNumbers(int Count, Int64 FirstIndex)
{
    const Int64 last = FirstIndex + Count - 1;
    for (TFolder &f : List)
        if (f.Id > last)
            f.Id -= Count;
    for (int i = 0; i < 5; ++i)
        if (SystemFolders(i)->FileIndex > last)
            SystemFolders(i)->FileIndex -= Count;
    // Negative codes in node Data never exceed last when FirstIndex is not negative, so groups and
    // placeholders keep their codes.
    if (FolderTreeView)
        FolderTreeView->ForEach([&](TTreeNode *n) {
            if (n->Data > last)
                n->Data -= Count;
        });
}
