#include "recovery/uFileSelection.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "core/uLanguage.h"
#include "recovery/uDiscUsageBar.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
QString textOr(const QString &t, const char *english)
{
    return t.isEmpty() ? QString::fromUtf8(english) : t;
}
}  // namespace

TfrmFileSelection::TfrmFileSelection(const TRecoveryMasterLink &Link, QWidget *parent) : QWidget(parent), FLink(Link)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Tree = new TRecoveryFileTree(Link, this);
    Tree->Decoration = [](const TFileTreeRow &r) -> QVariant {
        TFileIcons &icons = FileIcons();
        return icons.Icon(icons.GetFileIconIndex(r.Name, r.Deleted, !r.IsFile, false, false));
    };
    Tree->Environment.Warn = [](const QString &m) { AskUser({m, {}, TMsgIcon::Warning, mbOK, mbOK}); };
    tvFiles = new QTreeView(this);
    tvFiles->setObjectName(QStringLiteral("tvFiles"));
    tvFiles->setModel(Tree);
    tvFiles->setHeaderHidden(true);
    tvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvFiles->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tvFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    lblInfo = new QLabel(this);
    frmFileProgress = new TfrmFileProgress(this);
    l->addWidget(tvFiles, 1);
    l->addWidget(lblInfo);
    l->addWidget(frmFileProgress);
    Tree->OnCountersChanged = [this] { UpdateCounters(); };

    pmTree = new QMenu(this);
    QAction *select = pmTree->addAction(QString(), this, [this] { ToggleSelected(); });
    pmTree->addSeparator();
    QAction *all = pmTree->addAction(textOr(e_Controls[27], "Select All"), this, [this] { Tree->SetAllChecked(true); });
    QAction *none = pmTree->addAction(textOr(e_Controls[28], "Clear Selection"), this, [this] { Tree->SetAllChecked(false); });
    pmTree->addSeparator();
    pmTree->addAction(textOr(e_Controls[29], "Expand All"), tvFiles, &QTreeView::expandAll);
    pmTree->addAction(textOr(e_Controls[30], "Collapse All"), this, [this] {
        tvFiles->collapseAll();
        tvFiles->expand(Tree->TopRow());  // the disc row stays open
    });
    pmTree->addSeparator();
    QAction *rename = pmTree->addAction(textOr(e_Controls[9], "Rename"), this, [this] { tvFiles->edit(tvFiles->currentIndex()); });
    connect(tvFiles, &QWidget::customContextMenuRequested, this, [=, this](const QPoint &p) {
        const QModelIndex at = tvFiles->currentIndex();
        const bool own = at.isValid() && at.data(Qt::CheckStateRole).isValid();
        rename->setEnabled(own);
        select->setEnabled(own);
        select->setText(own && at.data(Qt::CheckStateRole).toInt() == Qt::Checked
                            ? textOr(e_Controls[25], "Unselect")
                            : textOr(e_Controls[24], "Select"));
        all->setEnabled(Tree->ExistSelection() || Tree->rowCount(Tree->TopRow()) > 0);
        none->setEnabled(Tree->ExistSelection());
        pmTree->popup(tvFiles->viewport()->mapToGlobal(p));
    });
    connect(tvFiles, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (i == Tree->TopRow())
            tvFiles->expand(i);
    });
}

void TfrmFileSelection::ToggleSelected()
{
    QModelIndexList rows = tvFiles->selectionModel()->selectedRows();
    if (rows.isEmpty())
        rows << tvFiles->currentIndex();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const QModelIndex &i) { return !i.data(Qt::CheckStateRole).isValid(); }),
               rows.end());
    if (rows.isEmpty())
        return;
    const bool check = rows.first().data(Qt::CheckStateRole).toInt() != Qt::Checked;
    for (const QModelIndex &i : rows)
        Tree->SetChecked(i, check);
}

void TfrmFileSelection::PrepareInfo(const QString &TargetFileName, const QString &VolumeLabel)
{
    FTargetFileName = TargetFileName;
    FVolumeLabel = VolumeLabel;
    const QStorageInfo storage(QFileInfo(TargetFileName).absolutePath());
    FFreeSize = storage.isValid() ? storage.bytesAvailable() : -1;
    // An image being replaced gives its space back when the new one takes its name.
    const QFileInfo existing(TargetFileName);
    if (FFreeSize >= 0 && existing.isFile())
        FFreeSize += existing.size();
    frmFileProgress->SetMax(std::max<Int64>(FFreeSize, 0));
    Image.reset();
    Notes.clear();
}

void TfrmFileSelection::ClearTree()
{
    Image.reset();
    Tree->ClearTree(FVolumeLabel);
}

TSelectionWalkResult TfrmFileSelection::AddFilesToList()
{
    const TSelectionWalkResult r = Tree->AddFilesToList();
    tvFiles->expand(Tree->TopRow());
    tvFiles->setCurrentIndex(Tree->TopRow());
    return r;
}

void TfrmFileSelection::ShowInfo()
{
    UpdateCounters();
}

void TfrmFileSelection::UpdateCounters()
{
    frmFileProgress->SetPosition(Tree->TreeSize());
    const Int64 remaining = FFreeSize - Tree->TreeSize();
    const QString free = FFreeSize < 0 ? QString()
                         : remaining >= 0
                             ? textOr(MasterFileSelection[7], "Free space: %s").replace(QLatin1String("%s"), FormatSize(true, remaining))
                             : textOr(MasterFileSelection[8], "Total size: %s").replace(QLatin1String("%s"), FormatSize(true, -remaining));
    lblInfo->setText(QStringLiteral("%1 %2, %3 files, %4 folders            %5")
                         .arg(textOr(MasterFileSelection[9], "Selected:"), FormatSize(true, Tree->TreeSize()),
                              FormatNumber(Tree->FileCount()), FormatNumber(Tree->FolderCount()), free));
    lblInfo->setVisible(layoutDirection() == Qt::LeftToRight);
}

bool TfrmFileSelection::BuildImage(const TIsoImageOptions &Options, bool FatTarget)
{
    Notes.clear();
    Image.reset();
    auto refuse = [](const QString &text) {
        AskUser({text, {}, TMsgIcon::Warning, mbOK, mbOK});
        return false;
    };
    if (!Tree->ExistSelection())
        return refuse(textOr(MasterFileSelection[11], "Select the files to write."));
    auto image = std::make_unique<TIsoImage>();
    if (!image->Build(*Tree, FLink, Options)) {
        // Nothing is written with rows missing: the user sees which and why.
        QStringList lines = image->Failed.mid(0, 20);
        if (image->Failed.size() > 20)
            lines << QStringLiteral("... and %1 more").arg(image->Failed.size() - 20);
        return refuse(image->Error.isEmpty()
                          ? QStringLiteral("These files and folders cannot be put into the image:\n") + lines.join(u'\n')
                          : image->Error);
    }
    const Int64 size = image->ComputeSize();
    if (const QString why = IsoImageFitProblem(size, FFreeSize, FatTarget); !why.isEmpty())
        return refuse(size < 0 && !image->Error.isEmpty() ? image->Error : why);
    Notes = image->Notes;
    Notes << QStringLiteral("The image will take %1.").arg(FormatSize(true, size));
    Image = std::move(image);
    return true;
}
