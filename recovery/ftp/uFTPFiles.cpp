#include "recovery/ftp/uFTPFiles.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "core/uLanguage.h"
#include "recovery/ftp/uFtpTexts.h"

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
        return icons.Icon(icons.GetFileIconIndex(r.Name, r.Deleted, !r.IsFile, false, false));
    };
    Tree->Environment.Warn = [](const QString &m) { AskUser({m, {}, TMsgIcon::Warning, mbOK, mbOK}); };
    Tree->OnCountersChanged = [this] { ValidateCounters(); };
    vstFiles = new QTreeView(this);
    vstFiles->setObjectName(QStringLiteral("vstFiles"));
    vstFiles->setModel(Tree);
    vstFiles->setHeaderHidden(true);
    vstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstFiles->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    vstFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    lblInfo = new QLabel(this);
    l->addWidget(vstFiles, 1);
    l->addWidget(lblInfo);

    pmTree = new QMenu(this);
    QAction *select = pmTree->addAction(QString(), this, [this] { ToggleSelected(); });
    pmTree->addSeparator();
    QAction *all = pmTree->addAction(TextOr(e_Controls[27], "Select All"), this, [this] { Tree->SetAllChecked(true); });
    QAction *none =
        pmTree->addAction(TextOr(e_Controls[28], "Clear Selection"), this, [this] { Tree->SetAllChecked(false); });
    pmTree->addSeparator();
    pmTree->addAction(TextOr(e_Controls[29], "Expand All"), vstFiles, &QTreeView::expandAll);
    pmTree->addAction(TextOr(e_Controls[30], "Collapse All"), this, [this] {
        vstFiles->collapseAll();
        vstFiles->expand(Tree->TopRow());
    });
    pmTree->addSeparator();
    QAction *rename =
        pmTree->addAction(TextOr(e_Controls[9], "Rename"), this, [this] { vstFiles->edit(vstFiles->currentIndex()); });
    connect(vstFiles, &QWidget::customContextMenuRequested, this, [=, this](const QPoint &p) {
        const QModelIndex at = vstFiles->currentIndex();
        const bool own = at.isValid() && at.data(Qt::CheckStateRole).isValid();
        rename->setEnabled(own);
        select->setEnabled(own);
        select->setText(own && at.data(Qt::CheckStateRole).toInt() == Qt::Checked ? TextOr(e_Controls[25], "Unselect")
                                                                                   : TextOr(e_Controls[24], "Select"));
        all->setEnabled(Tree->rowCount(Tree->TopRow()) > 0);
        none->setEnabled(Tree->ExistSelection());
        pmTree->popup(vstFiles->viewport()->mapToGlobal(p));
    });
    connect(vstFiles, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (i == Tree->TopRow())
            vstFiles->expand(i);
    });
}

void TfrmFTPFiles::ToggleSelected()
{
    QModelIndexList rows = vstFiles->selectionModel()->selectedRows();
    if (rows.isEmpty())
        rows << vstFiles->currentIndex();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const QModelIndex &i) { return !i.data(Qt::CheckStateRole).isValid(); }),
               rows.end());
    if (rows.isEmpty())
        return;
    const bool check = rows.first().data(Qt::CheckStateRole).toInt() != Qt::Checked;
    for (const QModelIndex &i : rows)
        Tree->SetChecked(i, check);
}

void TfrmFTPFiles::PrepareInfo()
{
    Tree->ClearTree(QStringLiteral("/"));
    ValidateCounters();
}

TSelectionWalkResult TfrmFTPFiles::AddFiles()
{
    const TSelectionWalkResult r = Tree->AddFilesToList();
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
