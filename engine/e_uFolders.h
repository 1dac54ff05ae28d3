#pragma once
// TFolders: the nodes of the main window's folder tree over the found-file list. It makes
// every node itself: the groups, the system folders, the drive roots (AddParent), the
// folders analyses find and the placeholder children that make an unread node expandable.
// The tree fills lazily, always one level ahead of what is shown, so that every visible
// node already knows whether it has sub-folders.
//
// Node data: a file number (0 and above) or one of the codes below. A folder's index in
// List is its folder number (the main window's history keeps nodes, not numbers).
#include "engine/e_uFolderTree.h"
#include "engine/e_uFoldersLink.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

enum TNodeCode : int {
    ncSeparator = -1,           // empty top-level row after each group
    ncNil = -2,                 // placeholder child of a folder not read yet
    ncLibraries = -3,
    ncMyComputer = -4,
    ncPhysicalDrives = -5,
    ncFoundPartitions = -6,
    ncMountedPartitions = -7,
};

// Image indexes of the tree's standard pictures; the user interface resolves them (and the
// drives' own DriveIcon values, which it hands out from tiFirstFree on) to icons.
enum TTreeIcon : int {
    tiFolder = 0,
    tiDeletedFolder,
    tiRecycleBin,
    tiDesktop,
    tiFavorites,
    tiComputer,
    tiDrive,
    tiMountedDrive,
    tiDocuments,
    tiMusic,
    tiPictures,
    tiVideo,
    tiRemovable,
    tiDeletedDrive,
    tiFirstFree,
};

struct TFolder {
    int Id = -1;               // file number of the folder's entry
    TTreeNode *TN = nullptr;   // its node
};

struct TSystemFolder {
    QString Path;              // the folder's path on this machine
    QString Caption;
    int DriveNumber = -1;      // the volume whose mount point holds the path; -1 when none
    QString DrivePath;         // the folder's path from that volume's root, "\"-separated
    int FileIndex = -1;        // file number of the folder's synthetic entry
    int IconNumber = -1;
    TTreeNode *TN = nullptr;
    TTreeNode *DriveTN = nullptr;  // root node of the drive that holds it (set by the main window)
};

using TFolderEvent = std::function<void(int FolderNumber)>;

// Set while the tree reads many nodes (the file list waits); set by the file list while it fills.
extern bool blnFillingFolders;
extern bool blnFillingFiles;

class TFolders : public TFoldersLink {
public:
    TFolderTree *FolderTreeView = nullptr;
    std::vector<TFolder> List;
    bool DeepAnalyseDirAdded = false;
    TSystemFolder sfDesktop, sfMyDocuments, sfMyMusic, sfMyPictures, sfMyVideo;

    TFolderEvent OnBeforeDeleted;
    std::function<void(int aDriveNumber, bool DeleteDrive)> OnBeforeCleared;
    std::function<bool()> OnGetIsAnalyseProgressShowing;
    std::function<void(int aDriveNumber)> OnShowAnalyseProgress;
    // Changes the screen cursor to the hourglass (true) and back (false); the UI sets it.
    std::function<void(bool Busy)> OnSetBusyCursor;

    void AssignTreeView(TFolderTree *aTreeView);

    TTreeNode *AddParent(const QString &aCaption, int aDriveNumber, int aFirstCluster, int ImageIndex,
                         TTreeNode *ParentNode);
    bool Add(TTreeNode *ParentNode, int FileNumber);
    void AddNil(TTreeNode *ParentNode);
    void DeleteNil(TTreeNode *Node);
    bool NodeCanBeAnalysed(const TTreeNode *TN) const;
    void AddUnselectedNode();
    void AddDesktop();
    TTreeNode *AddLibrary();
    void AddMyDocuments(TTreeNode *ParentNode);
    void AddMyMusic(TTreeNode *ParentNode);
    void AddMyPictures(TTreeNode *ParentNode);
    void AddMyVideo(TTreeNode *ParentNode);
    TTreeNode *AddMyComputer();
    TTreeNode *AddPhysicalDrives();
    TTreeNode *AddFoundPartitions();
    TTreeNode *AddMountedPartitions();
    TTreeNode *GetRootGroupNode(int iNodeData) const;
    void DeleteRootGroupNode(int iNodeData);
    TTreeNode *GetDriveRootNode(int DriveNumber) const;
    // A partition read from a mounted whole-disk image's table (or found on it): the image's
    // root node, under which the partition's root goes; nullptr for every other drive and
    // while the image has no node.
    TTreeNode *GetImageNodeOf(int aDriveNumber) const;
    // The node stands for a drive's root folder (code -8).
    bool IsDriveRootNode(const TTreeNode *TN) const;
    int GetFavoriteIconNumber() const;

    void FillNodes(TTreeNode *TN, bool CanChangeCursor);
    void FillDriveNodes(TTreeNode *TN);
    bool AnalyseNode(TTreeNode *TN, bool CanShowProgress);
    void GetFilesInside(int aFileNumber, bool ShowExisting, bool ShowDeleted, QStringList &slFiles,
                        QStringList &slFolders) const;
    void UpdateLanguage();
    void PartRecChangeDriveCaption(int aDriveNumber, const QString &NewName);

    void ClearDriveFolders(int aDriveNumber, bool DeleteDrive) override;
    void ClearDeepFolders(int aDriveNumber) override;
    void ShiftFolderNumbers(int Count, Int64 FirstIndex);
    void DeleteRange(int Count, int FirstIndex);

    // The folder whose node is TN; -1 when none.
    int FolderOfNode(const TTreeNode *TN) const;
    // The node's place among its siblings follows the tree's order.
    void SortChildren(TTreeNode *Node);
    // The system folder whose node is TN, or nullptr.
    TSystemFolder *SystemFolderOfNode(const TTreeNode *TN);
    TSystemFolder *SystemFolders(int i);  // 0 .. 4, desktop first

    // TFoldersLink, called by the found-file list.
    void AddDeep(int aFileNumber) override;
    void MoveFileNumbers(Int64 FirstIndex, int Count) override { ShiftFolderNumbers(Count, FirstIndex); }
    bool IsLibrary(int aFileNumber) const override;
    std::vector<TSystemFolderOnDrive> SystemFoldersOnDrive(int aDriveNumber) const override;
    bool ShowExistingDeepRoot(int aDriveNumber, bool CanSelect, bool CanAddNil) override;
    void AfterDeepRootAdded(int FileIndex, bool CanSelect, bool CanAddNil) override;

private:
    void FillNodeChildren(TTreeNode *Node);
    void AddSystemFolder(TSystemFolder &sf, int CSIDL, int CaptionIndex, int Code, int Icon, TTreeNode *ParentNode);
    TTreeNode *AddGroup(int Code, const QString &Caption, int Icon);
    bool IsDeepAnalyseDirShown(int aDriveNumber) const;
    void ForgetNodes(TTreeNode *Node);
    void DetachSystemFolders(int aDriveNumber);
};

// The tree's order of two sibling nodes: negative when Node1 goes first. A strict weak
// ordering, so sorting with it is well defined.
int CompareFolderNodes(const TTreeNode *Node1, const TTreeNode *Node2);

// The process-wide folder tree (registered as the found-file list's folder link).
extern TFolders Folders;
