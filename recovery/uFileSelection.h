#pragma once
// The wizard's file-selection page of the disc and image outputs: the files about to be
// written as a tree whose top row is the disc, with check boxes, renaming in place, the
// counters and the disc usage bar against the space of the disc or the target volume.
#include "recovery/uIsoImage.h"
#include "recovery/uRecoveryFileTree.h"

#include <QWidget>
#include <memory>

class QLabel;
class QMenu;
class QTreeView;
class TfrmFileProgress;

class TfrmFileSelection : public QWidget {
public:
    TfrmFileSelection(const TRecoveryMasterLink &Link, QWidget *parent = nullptr);

    // Image mode: the target file's volume gives the free space; its label names the disc.
    void PrepareInfo(const QString &TargetFileName, const QString &VolumeLabel);
    // Burn mode: the disc's free space from its next writable address. Imported: the tree
    // holds an earlier session of the disc, which the new session carries on.
    void PrepareBurnInfo(Int64 DiscFree, const QString &VolumeLabel, bool Imported);
    void ClearTree();
    // Fills the tree from the selection; the wizard runs it inside the busy dialog.
    TSelectionWalkResult AddFilesToList(const QModelIndex &Parent = {});
    void ShowInfo();
    void UpdateCounters();

    // Builds the image of the checked rows for Next. Shows what refuses it (failed rows,
    // a volume too small or FAT for its size) and answers false; the image then is null.
    // In burn mode the rows go into Base, the image the drive's new session is made of.
    bool BuildImage(const TIsoImageOptions &Options, bool FatTarget, Iso_Image *Base = nullptr);

    TRecoveryFileTree *Tree = nullptr;
    QTreeView *tvFiles = nullptr;
    QLabel *lblInfo = nullptr;
    TfrmFileProgress *frmFileProgress = nullptr;
    QMenu *pmTree = nullptr;
    Int64 FFreeSize = -1;
    bool IsBurn = false, FImported = false;
    QString FTargetFileName, FVolumeLabel;
    std::unique_ptr<TIsoImage> Image;
    QStringList Notes;  // for the write page's log

private:
    const TRecoveryMasterLink &FLink;
};
