#pragma once
// Page 19 of the recovery wizard: the files and folders about to be uploaded, as the shared
// file tree with check boxes, renaming in place and the counters. The checked rows become
// the rows of the upload run, parents before their children.
#include "recovery/ftp/uFtpUpload.h"
#include "recovery/uRecoveryFileTree.h"

#include <QWidget>
#include <vector>

class QLabel;
class QMenu;
class QTreeView;

class TfrmFTPFiles : public QWidget {
public:
    TfrmFTPFiles(const TRecoveryMasterLink &Link, QWidget *parent = nullptr);

    void PrepareInfo();
    // Fills the tree from the selection; the wizard runs it inside the busy dialog.
    TSelectionWalkResult AddFiles();
    void ValidateCounters();

    bool ExistSelection() const { return Tree->ExistSelection(); }
    Int64 TreeSize() const { return Tree->TreeSize(); }
    // The checked rows, each after its parent; the top row (the destination) is not one.
    std::vector<TFtpUploadItem> UploadItems() const;

    TRecoveryFileTree *Tree = nullptr;
    QTreeView *vstFiles = nullptr;
    QLabel *lblInfo = nullptr;
    QMenu *pmTree = nullptr;

private:
};
