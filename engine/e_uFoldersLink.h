#pragma once
// What the found-file list needs from the folder tree. The tree (TFolders) derives from
// TFoldersLink and registers itself with SetFoldersLink; until then, and in programs
// without a tree (plendor-bench, tests), a no-op link answers.
#include "engine/e_uTypes.h"

#include <QString>
#include <vector>

// A system folder (Desktop, My Documents ...) that lies on a drive: its entry and its
// path from the drive's root, backslash-separated.
struct TSystemFolderOnDrive {
    int FileIndex = -1;
    QString strPath;
};

class TFoldersLink {
public:
    virtual ~TFoldersLink() = default;

    // Folders counted by TFiles::Add (reset with TFiles::FoundCount by the main window).
    int FoundCount = 0;

    // A deep-scan folder entry was appended: put it into the tree at once.
    virtual void AddDeep(int /*FileIndex*/) {}
    // Forget the folders and nodes of a drive (all of them / only the deep-scan ones);
    // DeleteDrive: the drive leaves, its root folder too.
    virtual void ClearDriveFolders(int /*aDriveNumber*/, bool /*DeleteDrive*/) {}
    virtual void ClearDeepFolders(int /*aDriveNumber*/) {}
    // Count entries starting at FirstIndex left the list: lower every held file number
    // above FirstIndex + Count - 1 by Count.
    virtual void MoveFileNumbers(Int64 /*FirstIndex*/, int /*Count*/) {}
    // The number is the entry of one of the system folders.
    virtual bool IsLibrary(int /*aFileNumber*/) const { return false; }
    // The system folders that lie on the drive.
    virtual std::vector<TSystemFolderOnDrive> SystemFoldersOnDrive(int /*aDriveNumber*/) const { return {}; }
    // The deep-scan root of the drive is already in the tree: select it or give it a
    // placeholder child as TFiles::AddDeepAnalyseDir asks. Answers False when the tree has
    // no such folder (the caller then adds the entry).
    virtual bool ShowExistingDeepRoot(int /*aDriveNumber*/, bool /*CanSelect*/, bool /*CanAddNil*/) { return false; }
    // The deep-scan root entry FileIndex was just added: sort its parent node, then add a
    // placeholder child (CanAddNil) or select it (CanSelect).
    virtual void AfterDeepRootAdded(int /*FileIndex*/, bool /*CanSelect*/, bool /*CanAddNil*/) {}
};

// The link in force (never null).
TFoldersLink &FoldersLink();
// Installs the tree's link; nullptr restores the no-op link.
void SetFoldersLink(TFoldersLink *link);
