/*
 * Lists the drives of Drives in a tree for the user to pick one. Fill sorts the drive numbers with
 * CompareMasterDrives, then puts each drive under a bold, unselectable header row for the group
 * that MasterMainHooks.DriveGroupOf returns, with its caption, type and size. Each drive row keeps
 * its drive number in DriveRole on its first column, and header rows hold -1 there. GetIsSelected,
 * GetDriveNumber and the double-click handler use that -1 to tell headers from drives. The page
 * reaches the main window only through MasterMainHooks' function members, and each one is checked
 * for being set before use. Fill rebuilds the model from scratch, so PrepareInfo, OnDriveAdded and
 * OnDriveDeleted each refill and then select a drive or report the selection again.
 */
#include "recovery/uMasterChooseDrive.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

TMasterMainHooks MasterMainHooks;

namespace {

// The drive's kind as a sort key, smaller first: 1 mounted image, 2 found partition, 3 any other
// drive that is not a volume, 4 removable or floppy volume, 5 fixed volume.
int Rank(int d)
{
    if (!Drives.IsVolume(d)) {
        // Found is asked before mounted: a partition found on a mounted image is both.
        if (Drives.IsFound(d))
            return 2;
        if (Drives.IsMounted(d))
            return 1;
        return 3;
    }
    return (Drives.IsRemovable(d) || Drives.IsFloppy(d)) ? 4 : 5;
}

int CompareText(const QString &a, const QString &b)
{
    // The collator is built once, on the first call, for the default locale.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    // Folded first: letter case never decides, also in the C locale.
    return collator.compare(a.toCaseFolded(), b.toCaseFolded());
}

// A volume of this machine carries its mount point at the end of its caption, "Label (/mnt)".
QString MountPointOf(const TDriveInfo &d)
{
    // Only a caption ending in ")" that holds " (" yields a mount point. For "Data (/mnt/data)",
    // open is 4 and mid(6, 16 - 4 - 3 = 9) gives "/mnt/data".
    if (!d.Caption.endsWith(u')'))
        return {};
    const qsizetype open = d.Caption.lastIndexOf(QLatin1String(" ("));
    if (open < 0)
        return {};
    const QString mp = d.Caption.mid(open + 2, d.Caption.size() - open - 3);
    // A bracketed part that does not start with "/" is not a mount point, so "Disk (FAT32)" gives
    // an empty string.
    return mp.startsWith(u'/') ? mp : QString();
}

}  // namespace

int CompareMasterDrives(int D1, int D2)
{
    // Invalid numbers compare equal, so std::stable_sort leaves them where they stand.
    if (Drives.IsWrongNumber(D1) || Drives.IsWrongNumber(D2))
        return 0;
    // Ranks run from 1 to 5, so the difference is at most 4 either way and only its sign is used.
    if (const int r = Rank(D1) - Rank(D2))
        return r;
    const TDriveInfo &a = Drives.List[size_t(D1)], &b = Drives.List[size_t(D2)];
    if (Drives.IsVolume(D1) && Drives.IsVolume(D2)) {
        const QString ma = MountPointOf(a), mb = MountPointOf(b);
        // An empty mount point returns 1, placing that volume after the one that has a mount
        // point.
        if (ma.isEmpty() != mb.isEmpty())
            return ma.isEmpty() ? 1 : -1;
        // Two volumes without mount points compare equal here and go on to the drive letter.
        if (const int c = CompareText(ma, mb))
            return c;
        if (a.DriveLetter.isEmpty() != b.DriveLetter.isEmpty())
            return a.DriveLetter.isEmpty() ? 1 : -1;
        if (const int c = CompareText(a.DriveLetter, b.DriveLetter))
            return c;
    }
    // The caption decides last, for any two drives, including volumes whose mount points and
    // letters tie.
    return CompareText(a.Caption, b.Caption);
}

int MasterDefaultDrive(const TMasterDriveView &View)
{
    if (View.ShowsDrives) {
        if (View.SelectedDrives.size() == 1 && !Drives.IsWrongNumber(View.SelectedDrives.front()))
            return View.SelectedDrives.front();
        // Runs in drive-list order, not page order. Only floppies are skipped, so a removable
        // volume that is not a floppy can be chosen.
        for (int d = 0; d < int(Drives.List.size()); ++d)
            if (Drives.IsVolume(d) && !Drives.IsFloppy(d))
                return d;
    }
    return Drives.Current;
}

TfrmMasterChooseDrive::TfrmMasterChooseDrive(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMasterChooseDrive"));
    auto *l = new QVBoxLayout(this);
    lvMain = new QTreeView(this);
    // Three columns: name, type and size.
    Model = new QStandardItemModel(0, 3, this);
    lvMain->setModel(Model);
    lvMain->setRootIsDecorated(false);
    lvMain->setItemsExpandable(false);
    lvMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMain->setSelectionMode(QAbstractItemView::SingleSelection);
    lvMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMain->setUniformRowHeights(true);
    lvMain->header()->setSectionsClickable(false);
    lvMain->setIndentation(8);
    l->addWidget(lvMain, 1);
    auto *b = new QHBoxLayout;
    btnMountImage = new QPushButton(this);
    btnFindPartition = new QPushButton(this);
    b->addWidget(btnMountImage);
    b->addWidget(btnFindPartition);
    b->addStretch(1);
    l->addLayout(b);
    // Connected after setModel, because setModel gives the view the selection model that this
    // connection must watch.
    connect(lvMain->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (OnSelectionChanged)
            OnSelectionChanged();
    });
    connect(lvMain, &QTreeView::doubleClicked, this, [this](const QModelIndex &i) {
        // A header row's -1 in DriveRole makes a double-click on it do nothing.
        if (i.siblingAtColumn(0).data(DriveRole).toInt() >= 0 && GetIsSelected() && OnDoubleClick)
            OnDoubleClick();
    });
    connect(btnMountImage, &QPushButton::clicked, this, [this] { btnMountImageClick(); });
    connect(btnFindPartition, &QPushButton::clicked, this, [this] { btnFindPartitionClick(); });
}

void TfrmMasterChooseDrive::Fill()
{
    // Removing the top-level rows also drops the header items' child drive rows.
    Model->removeRows(0, Model->rowCount());
    Model->setHorizontalHeaderLabels({TextOr(e_Files[11], "Name"), TextOr(e_Files[12], "Type"),
                                      TextOr(e_Files[13], "Size")});
    std::vector<int> drives(Drives.List.size());
    for (size_t d = 0; d < drives.size(); ++d)
        drives[d] = int(d);
    // Drive numbers 0 to n-1 in page order; the stable sort keeps drive-list order among drives
    // that compare equal.
    std::stable_sort(drives.begin(), drives.end(), [](int a, int b) { return CompareMasterDrives(a, b) < 0; });
    // Without the hook every header text is empty.
    const std::array<QString, 6> headers =
        MasterMainHooks.DriveGroupHeaders ? MasterMainHooks.DriveGroupHeaders() : std::array<QString, 6>{};
    // Groups 1 to 5 in their order, each under its header; a group without drives is left out.
    TStandardIconIndexes icons = FileIcons().StandardIconIndexes();
    // Groups run from 1 to 5, and group g takes headers[g - 1]. Without DriveGroupOf every drive
    // falls into group 3, so the list shows a single group.
    for (int g = 1; g <= 5; ++g) {
        QStandardItem *header = nullptr;
        for (const int d : drives) {
            const int group = MasterMainHooks.DriveGroupOf ? MasterMainHooks.DriveGroupOf(d) : 3;
            if (group != g)
                continue;
            // The header is made only when the group's first drive turns up, so a group without
            // drives leaves no row.
            if (!header) {
                header = new QStandardItem(headers[size_t(g - 1)]);
                QFont f = header->font();
                f.setBold(true);
                header->setFont(f);
                // The header is enabled but not selectable, and its -1 marks it for GetIsSelected
                // and the double-click handler.
                header->setData(-1, DriveRole);
                header->setFlags(Qt::ItemIsEnabled);
                Model->appendRow({header, new QStandardItem, new QStandardItem});
                // The header's type and size cells are also made unselectable, so no part of a
                // header row can be selected.
                for (int c = 1; c < 3; ++c)
                    Model->item(Model->rowCount() - 1, c)->setFlags(Qt::ItemIsEnabled);
            }
            const TDriveInfo &info = Drives.List[size_t(d)];
            auto *name = new QStandardItem(VisibleMarks(info.Caption));
            name->setData(d, DriveRole);
            // Mounted is tested first, so a mounted image that is also removable gets the mounted
            // icon.
            const int icon = Drives.IsMounted(d)                           ? icons.Mounted
                             : (Drives.IsRemovable(d) || Drives.IsFloppy(d)) ? icons.Removable
                                                                             : icons.Drive;
            name->setIcon(FileIcons().Icon(icon));
            const Int64 size = Drives.GetSize(d, false);
            // A size of zero or less leaves the size cell empty.
            auto *sizeItem = new QStandardItem(size > 0 ? FormatSize(false, size) : QString());
            sizeItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            header->appendRow({name, new QStandardItem(Drives.GetDriveTypeCaption(d)), sizeItem});
        }
        if (header)
            lvMain->setFirstColumnSpanned(header->row(), {}, true);
    }
    // The user cannot open or close groups (items are not expandable), so every group is opened
    // here after each fill.
    lvMain->expandAll();
    lvMain->header()->resizeSection(0, 200);
    lvMain->header()->resizeSection(1, 140);
}

void TfrmMasterChooseDrive::PrepareInfo()
{
    btnMountImage->setText(TextOr(Main[16], "Mount Image..."));
    btnFindPartition->setText(TextOr(Main[17], "Find Partition..."));
    Fill();
    // Without the hook the default view decides, which gives the current drive unless its
    // ShowsDrives is set.
    SetDriveNumber(MasterDefaultDrive(MasterMainHooks.MainDriveView ? MasterMainHooks.MainDriveView()
                                                                      : TMasterDriveView{}));
}

bool TfrmMasterChooseDrive::GetIsSelected() const
{
    const QModelIndexList rows = lvMain->selectionModel()->selectedRows();
    // With single selection and whole-row selection, the first selected row is the only one.
    return !rows.isEmpty() && rows.front().data(DriveRole).toInt() >= 0;
}

int TfrmMasterChooseDrive::GetDriveNumber() const
{
    const QModelIndexList rows = lvMain->selectionModel()->selectedRows();
    // 0 stands for "nothing selected" as well as for the first drive; GetIsSelected tells the two
    // apart.
    if (rows.isEmpty())
        return 0;
    const int d = rows.front().data(DriveRole).toInt();
    return Drives.IsWrongNumber(d) ? 0 : d;
}

void TfrmMasterChooseDrive::SetDriveNumber(int Value)
{
    // Searches the two levels Fill builds; a number found nowhere leaves the selection unchanged.
    for (int g = 0; g < Model->rowCount(); ++g) {
        QStandardItem *header = Model->item(g);
        for (int r = 0; r < header->rowCount(); ++r) {
            if (header->child(r)->data(DriveRole).toInt() != Value)
                continue;
            const QModelIndex i = header->child(r)->index();
            // Selects the whole row so selectedRows sees it, and makes it the current item so the
            // keyboard starts from there.
            lvMain->selectionModel()->setCurrentIndex(
                i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            lvMain->scrollTo(i);
            return;
        }
    }
}

void TfrmMasterChooseDrive::OnDriveAdded(int)
{
    Fill();
    // The model has just been rebuilt, so the listener reads the selection again even though no
    // click changed it.
    if (OnSelectionChanged)
        OnSelectionChanged();
}

void TfrmMasterChooseDrive::OnDriveDeleted(int)
{
    Fill();
    if (OnSelectionChanged)
        OnSelectionChanged();
}

void TfrmMasterChooseDrive::btnMountImageClick()
{
    if (!MasterMainHooks.MountImage)
        return;
    const int before = Drives.Count();
    MasterMainHooks.MountImage();
    // When the count changed, the new image is taken to be the last drive of the list.
    if (Drives.Count() != before && Drives.Count() > 0) {
        SetDriveNumber(Drives.Count() - 1);
        lvMain->setFocus();
    }
}

void TfrmMasterChooseDrive::btnFindPartitionClick()
{
    // Works only from a selected drive row, never from a header.
    if (!MasterMainHooks.FindPartitions || !GetIsSelected())
        return;
    const int found = MasterMainHooks.FindPartitions(GetDriveNumber());
    // An invalid number from the hook leaves the selection and focus as they were.
    if (!Drives.IsWrongNumber(found)) {
        SetDriveNumber(found);
        lvMain->setFocus();
    }
}
