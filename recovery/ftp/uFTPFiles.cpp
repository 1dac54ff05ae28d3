/*
 * Builds the upload-list page around the shared recovery file tree, with a summary label under the
 * tree view. The constructor wires the tree's icons, its warning dialog and its counter callback
 * before the view is created. PrepareInfo resets the tree to the root "/", AddFiles fills it from
 * the selection, and UploadItems turns the checked rows into upload items. The label is rewritten
 * each time the tree reports that its counters changed.
 */
#include "recovery/ftp/uFTPFiles.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "core/uLanguage.h"
#include "recovery/ftp/uFtpTexts.h"
#include "recovery/uFileTreeView.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>


TfrmFTPFiles::TfrmFTPFiles(const TRecoveryMasterLink &Link, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFTPFiles"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Tree = new TRecoveryFileTree(Link, this);
    Tree->Decoration = [](const TFileTreeRow &r) -> QVariant {
        TFileIcons &icons = FileIcons();
        // The icon is picked from the row's name, its deleted state and whether it is a folder
        // rather than a file.
        return icons.Icon(icons.GetFileIconIndex(r.Name, r.Deleted, !r.IsFile, false, false));
    };
    Tree->Environment.Warn = [](const QString &m) { AskUser({m, {}, TMsgIcon::Warning, mbOK, mbOK}); };
    // Checking or unchecking rows changes the counters, so the label follows every change without
    // the page polling the tree.
    Tree->OnCountersChanged = [this] { ValidateCounters(); };
    vstFiles = NewFileTreeView(Tree, QStringLiteral("vstFiles"), this, &pmTree);
    lblInfo = new QLabel(this);
    l->addWidget(vstFiles, 1);
    l->addWidget(lblInfo);
}

void TfrmFTPFiles::PrepareInfo()
{
    Tree->ClearTree(QStringLiteral("/"));
    ValidateCounters();
}

TSelectionWalkResult TfrmFTPFiles::AddFiles()
{
    const TSelectionWalkResult r = Tree->AddFilesToList();
    // The top row is expanded and made current so the rows just added are visible and the keyboard
    // starts there.
    vstFiles->expand(Tree->TopRow());
    vstFiles->setCurrentIndex(Tree->TopRow());
    ValidateCounters();
    return r;
}

void TfrmFTPFiles::ValidateCounters()
{
    lblInfo->setText(FtpFill(TextOr(MasterFTPFiles[4], "Selected: %s in %s files and %s folders"),
                             {FormatSize(false, Tree->TreeSize()), FormatNumber(Tree->FileCount()),
                              FormatNumber(Tree->FolderCount())}));
    lblInfo->setVisible(layoutDirection() == Qt::LeftToRight);
}

std::vector<TFtpUploadItem> TfrmFTPFiles::UploadItems() const
{
    return FtpUploadItems(*Tree);
}
