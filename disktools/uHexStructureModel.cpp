/*
 * Builds the rows of the hex viewer's structure panel as a Qt item model, in one of four modes
 * chosen by Fill: a disk's volumes, a FAT volume's areas and entries, an NTFS volume's boot
 * sectors and MFT runs, or a found file's sector runs. Each Fill method resets the model, stores
 * only small maps or per-copy entry caches, and sets a title index. Rows carry no objects: an
 * index's internal id encodes its root row and group, Ref decodes it, and Text, data and
 * GoToTarget turn that back into captions, colours and sectors on demand. THexVolumeDelegate
 * paints a disk-mode row from the drive number that data hands out under DriveRole.
 */
#include "disktools/uHexStructureModel.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "disktools/uHexViewerText.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATBootSector.h"
#include "engine/ntfs/e_uNTFS.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <algorithm>

namespace {

// Looks up text Index of the HexViewer language section, with Fallback as the default text.
QString HV(int Index, const char *Fallback)
{
    return LanguageText(HexViewer, Index, Fallback);
}

QString SectorText(Int64 Sector)
{
    return FormatText(HV(73, "Sector %s"), {QString::number(Sector)});
}

QString Bracketed(const QString &S)
{
    return u'[' + S + u']';
}

bool IsFAT(TDriveSystem s)
{
    return s == dsFAT12 || s == dsFAT16 || s == dsFAT32;
}

}  // namespace

THexStructureModel::THexStructureModel(QObject *Parent) : QAbstractItemModel(Parent) {}

// Empties every mode's state and sets the mode. It never signals the view itself, so each caller
// wraps it in beginResetModel and endResetModel.
void THexStructureModel::Reset(TMode Mode)
{
    FMode = Mode;
    FTitle = -1;
    FDiskVolumes.clear();
    FBootSectors.clear();
    FFATCopies.clear();
    FMFTRuns.clear();
    FFileRuns.clear();
    FFATDataArea = FFATRootDir = 0;
    FFATSectorsPerCluster = 0;
    FDrive = -1;
    FMFTSectorsPerRecord = 1;
}

void THexStructureModel::Clear()
{
    beginResetModel();
    Reset(rimNone);
    endResetModel();
}

// Folders have no sector map, so a folder, like a bad drive number, empties the panel. A file is
// checked before the drive's kind because its runs are shown whatever volume it is on.
void THexStructureModel::Fill(const THexViewerInfo &Info, TDriveRead Read)
{
    const int drive = Info.DriveNumber;
    if (Drives.IsWrongNumber(drive) || (Info.HexViewerObject == hvoFile && Info.aFile.FileInfo.blnFolder)) {
        Clear();
        return;
    }
    const TDriveInfo &d = Drives.List[size_t(drive)];
    if (Info.HexViewerObject == hvoFile)
        FillFileStructure(Info.aFile, drive);
    else if (Drives.IsPhysical(drive))
        FillDiskVolumes(drive);
    else if (IsFAT(d.DriveSystem))
        FillFATStructure(drive, std::move(Read));
    else if (d.DriveSystem == dsNTFS)
        FillMFTStructure(drive);
    else
        Clear();
}

// Lists the volumes whose Drive string matches the disk's, leaving out the disk itself and
// sub-drives, sorted by first sector.
void THexStructureModel::FillDiskVolumes(int DiskDrive)
{
    beginResetModel();
    Reset(rimDisk);
    const QString disk = Drives.List[size_t(DiskDrive)].Drive;
    for (int i = 0; i < Drives.Count(); ++i) {
        const TDriveInfo &d = Drives.List[size_t(i)];
        if (d.Drive != disk || Drives.IsPhysical(i) || Drives.IsSubDrive(i))
            continue;
        // Ascending by first sector; equal first sectors keep the list's order.
        auto at = std::upper_bound(FDiskVolumes.begin(), FDiskVolumes.end(), d.FirstSector,
                                   [](Int64 s, int v) { return s < Drives.List[size_t(v)].FirstSector; });
        // upper_bound gives the place after any volume with an equal first sector. Two volumes at
        // sector 2048 therefore stay in drive-list order.
        FDiskVolumes.insert(at, i);
    }
    FTitle = FDiskVolumes.empty() ? 44 : 43;
    endResetModel();
}

// Each FAT copy gets its own TFATEntryCache, with the default 32 blocks. Entries are read only
// when rows are drawn.
void THexStructureModel::FillFATStructure(int aDriveNumber, TDriveRead Read)
{
    if (Drives.IsWrongNumber(aDriveNumber)) {
        Clear();
        return;
    }
    const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
    beginResetModel();
    Reset(rimFAT);
    FDrive = aDriveNumber;
    FTitle = 45;
    FBootSectors = FATBootSectors(d.DriveSystem);
    FFATDataArea = d.FATInfo.DataFirstSector;
    FFATRootDir = d.FATInfo.RootDirFirstSector;
    FFATSectorsPerCluster = d.FATInfo.SectorsPerCluster;
    const Int64 entries = FATCopyEntries(d);
    const Int64 copyBytes = Int64(d.FATInfo.FATSize) * d.BytesPerSector;
    for (int n = 0; n < d.FATInfo.FATCount; ++n) {
        // Byte offset of copy n within the drive. For example, FATFirstSector 32, FATSize 1000,
        // 512-byte sectors and n = 1 give (32 + 1000) × 512 = 528384.
        const Int64 first = (Int64(d.FATInfo.FATFirstSector) + Int64(n) * d.FATInfo.FATSize) * d.BytesPerSector;
        // Read and first are captured by value, so each cache keeps its own offset. An empty Read
        // makes every block read fail instead of being called.
        auto read = [Read, first](Int64 Offset, char *Buffer, int Size) { return Read && Read(first + Offset, Buffer, Size); };
        FFATCopies.push_back(std::make_unique<TFATEntryCache>(d.DriveSystem, entries, copyBytes, read));
    }
    endResetModel();
}

void THexStructureModel::FillMFTStructure(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber)) {
        Clear();
        return;
    }
    const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
    beginResetModel();
    Reset(rimNTFS);
    FTitle = 45;
    // NTFS boot sectors: sector 0 and the volume's last sector.
    FBootSectors = {0, d.SectorsCount - 1};
    // Record size over sector size, at least 1. For example, 1024-byte records on 512-byte sectors
    // give 2, and on 4096-byte sectors 1024 / 4096 is 0, which becomes 1. A zero sector size also
    // gives 1.
    FMFTSectorsPerRecord = d.BytesPerSector > 0 ? std::max(1, d.NTFSInfo.MFTRecordSize / d.BytesPerSector) : 1;
    FMFTRuns = MFTRuns(d.NTFSInfo.MFTStructure, FMFTSectorsPerRecord);
    endResetModel();
}

void THexStructureModel::FillFileStructure(const TFile &aFile, int aDriveNumber)
{
    beginResetModel();
    Reset(rimFile);
    const TFileInfo &i = aFile.FileInfo;
    if (i.aSize > 0 && !Drives.IsWrongNumber(aDriveNumber)) {
        const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
        if (i.aDeepAnalyse) {
            // For a carved file, FirstCluster is passed as the first sector of its single run.
            FFileRuns = DeepScanFileRuns(i.FirstCluster, i.aSize, d.BytesPerSector);
        } else if (IsFAT(d.DriveSystem)) {
            // The first cluster of a deleted FAT32 file is settled first, on a copy.
            TFileInfo settled = i;
            // The engine works on a copy, so the first-cluster change never reaches aFile.
            settled.aDriveNumber = aDriveNumber;
            FAT.ChangeFileFirstCluster(settled);
            TFATChainGeometry g;
            g.DataFirstSector = d.FATInfo.DataFirstSector;
            g.SectorsPerCluster = d.FATInfo.SectorsPerCluster;
            g.LastCluster = FATLastDataCluster(d);
            g.BytesPerSector = d.BytesPerSector;
            FFileRuns = FATFileRuns(g, settled.FirstCluster, i.aSize, [aDriveNumber](Int64 c) {
                // Where the chain goes on, it leads; where it ends early or is broken, the
                // engine's replacement is a guess.
                const Cardinal next = FAT.GetNextCluster(aDriveNumber, Cardinal(c));
                // A nonzero next cluster is taken from the chain as it stands. Zero means the
                // chain gave no next cluster, and the engine's recovery cluster is used with
                // Guessed set.
                if (next != 0)
                    return TNextCluster{Int64(next), false};
                return TNextCluster{Int64(FAT.GetNextRecoveryCluster(aDriveNumber, Cardinal(c))), true};
            });
        } else if (d.DriveSystem == dsNTFS && !i.Atributes.blnCompressed) {
            FFileRuns = SectorListRuns(NTFS.GetFileSectors(aFile));
        }
    }
    // Title choice: sector runs found give 46; none and compressed give 48; otherwise 47, which
    // covers empty files, resident data and file systems without a sector list.
    FTitle = !FFileRuns.empty() ? 46 : i.Atributes.blnCompressed ? 48 : 47;
    endResetModel();
}

QString THexStructureModel::Title() const
{
    // FTitle holds the HexViewer text index itself, and -1 gives an empty title.
    switch (FTitle) {
    case 43: return HV(43, "Volumes on this disk");
    case 44: return HV(44, "No volumes were found on this disk");
    case 45: return HV(45, "Volume structure");
    case 46: return HV(46, "Sectors of the file");
    case 47: return HV(47, "The file has no sectors of its own (it is empty or kept in its record)");
    case 48: return HV(48, "The file is compressed: its sectors cannot be shown");
    default: return {};
    }
}

QString THexStructureModel::ToggleHint(bool Shown) const
{
    switch (FMode) {
    case rimDisk: return Shown ? HV(33, "Hide the volumes panel") : HV(32, "Show the volumes panel");
    case rimFAT:
    case rimNTFS: return Shown ? HV(35, "Hide the structure panel") : HV(34, "Show the structure panel");
    case rimFile: return Shown ? HV(37, "Hide the file sectors panel") : HV(36, "Show the file sectors panel");
    default: return {};
    }
}

// Children of a root row, counted over the whole root before grouping. In FAT mode, root 0 is the
// boot sectors, roots 1 to the copy count are the copies, and the data area and root folder rows
// have none. In NTFS mode, root k holds MFT run k - 1.
Int64 THexStructureModel::ChildCount(int RootRow) const
{
    switch (FMode) {
    case rimFAT:
        if (RootRow == 0)
            return Int64(FBootSectors.size());
        if (RootRow >= 1 && RootRow <= int(FFATCopies.size())) {
            const Int64 e = FFATCopies[size_t(RootRow - 1)]->Entries();
            // Entries 0 and 1 describe no cluster, so a copy with more than two entries lists
            // clusters from 2 on. FATEntry, Text and GoToTarget add the same 2 back.
            return e > 2 ? e - 2 : e;
        }
        return 0;
    case rimNTFS:
        if (RootRow == 0)
            return Int64(FBootSectors.size());
        return RootRow - 1 < int(FMFTRuns.size()) ? FMFTRuns[size_t(RootRow - 1)].Count : 0;
    case rimFile: return RootRow < int(FFileRuns.size()) ? FFileRuns[size_t(RootRow)].Count : 0;
    default: return 0;
    }
}

// Internal ids: 0 for a root row; root + 1 for a row under root row `root` (an entry, or a
// group of entries when the root has more than kGroupRows); and for an entry under a group,
// the top bit with the root in bits 32-62 and the group in bits 0-31.
namespace {
constexpr quintptr kInGroup = quintptr(1) << 63;
}

// Decodes an index into root, group and child. Whether an id of root + 1 is a group or an entry
// depends on whether the root has more than kGroupRows children.
THexStructureModel::TRowRef THexStructureModel::Ref(const QModelIndex &Index) const
{
    TRowRef r;
    if (!Index.isValid())
        return r;
    const quintptr id = Index.internalId();
    if (id == 0) {
        r.Root = Index.row();
    } else if (id & kInGroup) {
        r.Root = int((id >> 32) & 0x7FFFFFFF);
        r.Group = Int64(id & 0xFFFFFFFF);
        // Entries in a group are counted over the whole root. For example, group 3, row 5 is child
        // 3 × 65536 + 5 = 196613.
        r.Child = r.Group * kGroupRows + Index.row();
    } else {
        r.Root = int(id - 1);
        if (ChildCount(r.Root) > kGroupRows) {
            r.IsGroup = true;
            r.Group = Index.row();
        } else {
            r.Child = Index.row();
        }
    }
    return r;
}

// Rows and columns outside rowCount and columnCount give an invalid index, so a leaf row, which
// has no rows, never becomes a parent.
QModelIndex THexStructureModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    if (Row < 0 || Column < 0 || Column >= columnCount(Parent) || Row >= rowCount(Parent))
        return {};
    if (!Parent.isValid())
        return createIndex(Row, Column, quintptr(0));
    const TRowRef p = Ref(Parent);
    // The child of a group row packs the root and the group number into its id. Ref and parent
    // unpack them.
    if (p.IsGroup)
        return createIndex(Row, Column, kInGroup | (quintptr(p.Root) << 32) | quintptr(p.Group));
    return createIndex(Row, Column, quintptr(p.Root) + 1);
}

QModelIndex THexStructureModel::parent(const QModelIndex &Child) const
{
    if (!Child.isValid() || Child.internalId() == 0)
        return {};
    const quintptr id = Child.internalId();
    if (id & kInGroup) {
        const int root = int((id >> 32) & 0x7FFFFFFF);
        // The parent of an entry in a group is that group row: row Group under root Root, column
        // 0.
        return createIndex(int(id & 0xFFFFFFFF), 0, quintptr(root) + 1);
    }
    // An id of root + 1 hangs directly under root row Root, which has id 0.
    return createIndex(int(id - 1), 0, quintptr(0));
}

int THexStructureModel::rowCount(const QModelIndex &Parent) const
{
    if (Parent.column() > 0)
        return 0;
    if (!Parent.isValid()) {
        switch (FMode) {
        case rimDisk: return int(FDiskVolumes.size());
        // FAT root rows: boot sectors, one row per copy, data area and root folder.
        case rimFAT: return int(FFATCopies.size()) + 3;
        case rimNTFS: return int(FMFTRuns.size()) + 1;
        case rimFile: return int(FFileRuns.size());
        default: return 0;
        }
    }
    const TRowRef p = Ref(Parent);
    const Int64 n = ChildCount(p.Root);
    if (Parent.internalId() == 0)
        return int(n > kGroupRows ? (n + kGroupRows - 1) / kGroupRows : n);
    if (p.IsGroup)
        return int(std::min<Int64>(kGroupRows, n - p.Group * kGroupRows));
    return 0;
}

int THexStructureModel::columnCount(const QModelIndex &) const
{
    // Disk mode has one column because THexVolumeDelegate paints the whole row.
    return FMode == rimDisk ? 1 : 2;
}

bool THexStructureModel::FATEntry(int Copy, Int64 Child, Int64 &Cluster, std::uint32_t &Value) const
{
    // The method is const, yet the cache it points to is not, so reading an entry may load and
    // evict blocks.
    TFATEntryCache &c = *FFATCopies[size_t(Copy)];
    Cluster = c.Entries() > 2 ? Child + 2 : Child;
    return c.Entry(Cluster, Value);
}

QString THexStructureModel::Text(const QModelIndex &Index) const
{
    const int col = Index.column();
    const TRowRef ref = Ref(Index);
    if (ref.IsGroup) {
        // A group of entries: the first and the last of them, as their rows name them.
        if (col != 0)
            return {};
        const Int64 first = ref.Group * kGroupRows;
        // last is clipped to the root's child count, so the final group names only the entries it
        // has.
        const Int64 last = std::min(ChildCount(ref.Root), first + kGroupRows) - 1;
        // Group captions show cluster numbers for FAT copies. For example, group 1 of a copy shows
        // 65536 - 131071 shifted by 2 to 65538 - 131073.
        const Int64 shift = FMode == rimFAT && ref.Root >= 1 && ref.Root <= int(FFATCopies.size()) &&
                                    FFATCopies[size_t(ref.Root - 1)]->Entries() > 2
                                ? 2
                                : 0;
        return QString::number(first + shift) + QStringLiteral(" - ") + QString::number(last + shift);
    }
    const bool child = ref.Child >= 0;
    const int root = ref.Root;
    // A root row has Child -1, so its own row number is used instead.
    const Int64 row = child ? ref.Child : Index.row();
    switch (FMode) {
    case rimDisk: {
        const int drive = FDiskVolumes[size_t(row)];
        return Drives.IsWrongNumber(drive) ? QString() : VisibleMarks(Drives.List[size_t(drive)].Caption);
    }
    case rimFAT:
    case rimNTFS:
        if (root == 0) {
            if (!child)
                return col == 0 ? HV(52, "Boot sectors") : QString();
            if (col == 0)
                return row == 0 ? HV(53, "Boot sector") : HV(54, "Copy of the boot sector");
            // The row is an index into FBootSectors, which holds two sectors in NTFS mode and what
            // FATBootSectors returns in FAT mode.
            return SectorText(FBootSectors[size_t(row)]);
        }
        if (FMode == rimFAT) {
            const int copies = int(FFATCopies.size());
            // FAT root rows after the copies: copies + 1 is the data area, and any later row is
            // the root folder.
            if (!child) {
                if (root <= copies)
                    return col == 0 ? FormatText(HV(58, "FAT %s"), {QString::number(root)})
                                    : Bracketed(FormatText(HV(61, "%s clusters"), {FormatNumber(ChildCount(root))}));
                if (root == copies + 1)
                    return col == 0 ? HV(55, "Data area") : SectorText(FFATDataArea);
                return col == 0 ? HV(56, "Root folder") : SectorText(FFATRootDir);
            }
            Int64 cluster = 0;
            std::uint32_t v = 0;
            const bool ok = FATEntry(root - 1, row, cluster, v);
            if (col == 0)
                return QString::number(cluster);
            if (!ok)
                return QStringLiteral("??");
            switch (EntryKind(v)) {
            case TEntryKind::Free: return Bracketed(HV(62, "free"));
            case TEntryKind::Bad: return Bracketed(HV(63, "bad cluster"));
            case TEntryKind::EndOfChain: return Bracketed(HV(64, "end of chain"));
            case TEntryKind::Next: break;
            }
            return QString::number(v);
        }
        if (!child) {
            if (col == 0)
                return HV(57, "MFT");
            // The run number appears only when the MFT is split into more than one run.
            return FMFTRuns.size() > 1 ? Bracketed(FormatText(HV(59, "Run %s"), {QString::number(root - 1)})) : QString();
        }
        // The first column shows the record's place within its run, not FirstRecord + row.
        if (col == 0)
            return QString::number(row);
        // For example, with 2 sectors per record, row 10 of a run shows FirstSector + 20.
        return SectorText(FMFTRuns[size_t(root - 1)].FirstSector + row * FMFTSectorsPerRecord);
    case rimFile: {
        const THexFileRun &r = FFileRuns[size_t(root)];
        if (!child) {
            if (col == 0)
                return FormatText(HV(59, "Run %s"), {QString::number(root)});
            QString v = Bracketed(FormatText(HV(60, "%s sectors"), {FormatNumber(r.Count)}));
            if (r.Guessed)
                v += u' ' + HV(78, "(guessed)");
            return v;
        }
        if (col == 0)
            return QString::number(row);
        // Sparse runs have no sector of their own, so every row shows sector -1.
        return SectorText(r.Sparse ? -1 : r.SectorInDrive + row);
    }
    default: return {};
    }
}

QVariant THexStructureModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || FMode == rimNone)
        return {};
    // Everything below runs inside try, so an exception from the engine or a cache read gives an
    // empty value instead of leaving the view's call.
    try {
        switch (Role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The tooltip is given only for guessed runs; every other row has none.
            if (Role == Qt::ToolTipRole && !IsGuessedRun(Index))
                return {};
            if (Role == Qt::ToolTipRole)
                return HV(79, "The file system's chain ends before these sectors: they are where the data most "
                              "probably lies");
            return Text(Index);
        case DriveRole:
            // Only disk-mode root rows carry a drive number, which the delegate reads back.
            return FMode == rimDisk && Index.internalId() == 0 ? QVariant(FDiskVolumes[size_t(Index.row())]) : QVariant();
        case Qt::FontRole:
            // A guessed run's root row, its groups and its entries are all drawn in italics.
            if (IsGuessedRun(Index)) {
                QFont f = QApplication::font();
                f.setItalic(true);
                return f;
            }
            return {};
        case Qt::ForegroundRole: {
            if (FMode == rimDisk)
                return {};
            if (Index.column() == 0)
                return NameColor.isValid() ? QVariant(NameColor) : QVariant();
            QColor c = ValueColor;
            const TRowRef ref = Ref(Index);
            // FAT entry rows read their entry again here through the cache, so colour and text
            // agree. An unreadable entry keeps the plain value colour.
            if (FMode == rimFAT && ref.Child >= 0 && ref.Root >= 1 && ref.Root <= int(FFATCopies.size())) {
                Int64 cluster = 0;
                std::uint32_t v = 0;
                if (FATEntry(ref.Root - 1, ref.Child, cluster, v)) {
                    const TEntryKind kind = EntryKind(v);
                    if (kind == TEntryKind::Bad)
                        return QColor(Qt::red);
                    // Free and end-of-chain entries are drawn darker than entries that point to a
                    // next cluster, starting from black when ValueColor is unset.
                    if (kind != TEntryKind::Next)
                        return ToQColor(DarkenColor(FromQColor(c.isValid() ? c : QColor(Qt::black)), -30));
                }
            }
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case Qt::SizeHintRole:
            if (FMode == rimDisk)
                return QSize(200, 80);
            return {};
        default: return {};
        }
    } catch (...) {
        return {};
    }
}

// Zero is always free. Bad is tested before end of chain, and both tests go to the engine for
// FDrive, which is -1 outside FAT mode.
THexStructureModel::TEntryKind THexStructureModel::EntryKind(std::uint32_t Value) const
{
    if (Value == 0)
        return TEntryKind::Free;
    if (FAT.IsClusterBad(FDrive, Value))
        return TEntryKind::Bad;
    if (FAT.IsClusterEOF(FDrive, Value))
        return TEntryKind::EndOfChain;
    return TEntryKind::Next;
}

bool THexStructureModel::IsGuessedRun(const QModelIndex &Index) const
{
    if (FMode != rimFile || !Index.isValid())
        return false;
    const int root = Ref(Index).Root;
    // The guess is a property of the run, so it holds for every row under that root.
    return root >= 0 && root < int(FFileRuns.size()) && FFileRuns[size_t(root)].Guessed;
}

bool THexStructureModel::GoToTarget(const QModelIndex &Index, Int64 &Sector) const
{
    if (!Index.isValid())
        return false;
    const TRowRef ref = Ref(Index);
    // Group rows cover up to 65536 entries and have no single target.
    if (ref.IsGroup)
        return false;
    const bool child = ref.Child >= 0;
    const int root = ref.Root;
    const Int64 row = child ? ref.Child : Index.row();
    switch (FMode) {
    case rimDisk: {
        const int drive = VolumeAt(Index);
        if (drive < 0)
            return false;
        Sector = Drives.List[size_t(drive)].FirstSector;
        return true;
    }
    case rimFAT: {
        const int copies = int(FFATCopies.size());
        if (!child) {
            if (root == copies + 1)
                Sector = FFATDataArea;
            else if (root == copies + 2)
                Sector = FFATRootDir;
            else
                return false;
            return true;
        }
        if (root == 0) {
            Sector = FBootSectors[size_t(row)];
            return true;
        }
        const Int64 cluster = FFATCopies[size_t(root - 1)]->Entries() > 2 ? row + 2 : row;
        // The first sector of the cluster. For example, cluster 5 with 8 sectors per cluster is
        // DataArea + 24. The max keeps clusters below 2, which copies of two or fewer entries
        // list, at the data area's start.
        Sector = FFATDataArea + std::max<Int64>(0, cluster - 2) * FFATSectorsPerCluster;
        return true;
    }
    case rimNTFS:
        if (!child)
            return false;
        Sector = root == 0 ? FBootSectors[size_t(row)] : FMFTRuns[size_t(root - 1)].FirstSector + row * FMFTSectorsPerRecord;
        return true;
    case rimFile:
        if (!child)
            return false;
        // The target is counted within the file from SectorInFile, not on the drive, and sparse
        // rows get one too.
        Sector = FFileRuns[size_t(root)].SectorInFile + row;
        return true;
    default: return false;
    }
}

// Captions follow GoToTarget's cases: entries under a copy or MFT run go to a cluster or a record,
// and everything else goes to a sector.
QString THexStructureModel::GoToCaption(const QModelIndex &Index) const
{
    const TRowRef ref = Ref(Index);
    const bool child = ref.Child >= 0;
    const int root = ref.Root;
    switch (FMode) {
    case rimDisk: return HV(38, "Go to the volume");
    case rimFAT:
        if (child && root >= 1)
            return HV(40, "Go to the cluster");
        return HV(39, "Go to the sector");
    case rimNTFS:
        if (child && root >= 1)
            return HV(41, "Go to the MFT record");
        return HV(39, "Go to the sector");
    default: return HV(39, "Go to the sector");
    }
}

int THexStructureModel::VolumeAt(const QModelIndex &Index) const
{
    // Only root rows in disk mode are volumes. A drive number that has since gone out of the list
    // gives -1.
    if (FMode != rimDisk || !Index.isValid() || Index.internalId() != 0 || Index.row() >= int(FDiskVolumes.size()))
        return -1;
    const int drive = FDiskVolumes[size_t(Index.row())];
    return Drives.IsWrongNumber(drive) ? -1 : drive;
}

bool THexStructureModel::RecordAt(const QModelIndex &Index, Int64 &MFTNumber, Int64 &SectorNumber) const
{
    const TRowRef ref = Ref(Index);
    if (FMode != rimNTFS || ref.Child < 0 || ref.Root < 1 || ref.Root > int(FMFTRuns.size()))
        return false;
    const THexMFTRun &r = FMFTRuns[size_t(ref.Root - 1)];
    // Record number and sector follow the run's layout. For example, FirstRecord 100, child 7 and
    // 2 sectors per record give record 107 at FirstSector + 14.
    MFTNumber = r.FirstRecord + ref.Child;
    SectorNumber = r.FirstSector + ref.Child * FMFTSectorsPerRecord;
    return true;
}

QModelIndex THexStructureModel::VolumeIndex(int Drive) const
{
    // Linear search over the volume rows. It returns an invalid index when Drive is not on this
    // disk or the mode is not disk mode.
    for (size_t i = 0; i < FDiskVolumes.size(); ++i)
        if (FDiskVolumes[i] == Drive)
            return index(int(i), 0);
    return {};
}

Int64 THexStructureModel::FATCachedBytes() const
{
    Int64 n = 0;
    // Sums the bytes held by the caches of all FAT copies. This total is zero outside FAT mode,
    // where there are no copies.
    for (const auto &c : FFATCopies)
        n += c->CachedBytes();
    return n;
}

// ---- volume rows ------------------------------------------------------------------------------------

QSize THexVolumeDelegate::sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &) const
{
    // Keeps the view's width and a fixed 80-pixel height, which holds the four text lines drawn at
    // y offsets 6, 24, 40 and 56.
    return QSize(Option.rect.width(), 80);
}

void THexVolumeDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QStyleOptionViewItem o = Option;
    initStyleOption(&o, Index);
    // The style draws the background, selection and focus with the text cleared, so the model's
    // caption is not drawn under the delegate's own lines.
    o.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, Painter, o.widget);
    const int drive = Index.data(THexStructureModel::DriveRole).toInt();
    if (Drives.IsWrongNumber(drive))
        return;
    try {
        const TDriveInfo &d = Drives.List[size_t(drive)];
        const QRect r = Option.rect;
        // On a selected row, all lines use the highlighted text colour so they stay readable on
        // the selection.
        const bool selected = Option.state & QStyle::State_Selected;
        const QColor grey = selected ? Option.palette.color(QPalette::HighlightedText)
                                     : Option.palette.color(QPalette::Disabled, QPalette::Text);
        const QColor value = selected ? Option.palette.color(QPalette::HighlightedText) : ToQColor(ValueTextColor);
        Painter->save();
        const TStandardIconIndexes &si = FileIcons().StandardIconIndexes();
        // Mounted and removable drives get their own icons; every other volume gets the plain
        // drive icon.
        const int icon = d.DriveIcon == tiMountedDrive ? si.Mounted : d.DriveIcon == tiRemovable ? si.Removable : si.Drive;
        FileIcons().Icon(icon).paint(Painter, QRect(r.left() + 10, r.top() + 6, 16, 16));
        const QFontMetrics fm(Option.font);
        // Lines are cut at the row's width without an ellipsis.
        auto cut = [&fm](const QString &s, int w) {
            QString t = s;
            // Characters are dropped from the end one at a time until the text fits in w pixels.
            // Text that cannot fit even one character becomes empty.
            while (!t.isEmpty() && fm.horizontalAdvance(t) > w)
                t.chop(1);
            return t;
        };
        auto line = [&](int x, int y, const QString &s, int w, const QColor &c) {
            Painter->setPen(c);
            Painter->drawText(QPoint(r.left() + x, r.top() + y + fm.ascent()), cut(s, w));
        };
        // The caption starts at x 30, to the right of the 16-pixel icon drawn at x 10. The lines
        // below start at x 10.
        line(30, 6, VisibleMarks(d.Caption), r.width() - 40, value);
        const QString system = Drives.GetSystemName(drive, false);
        const QString size = FormatSize(false, Drives.GetSize(drive, false));
        // Size alone when the file system has no name, otherwise size followed by the system in
        // brackets.
        line(10, 24, system.isEmpty() ? size : QStringLiteral("%1 [%2]").arg(size, system), r.width() - 20, grey);
        QString type = Drives.GetDriveTypeCaption(drive);
        if (d.IsSystem)
            type += QStringLiteral(", ") + HV(50, "system volume");
        if (d.IsBoot)
            type += QStringLiteral(", ") + HV(51, "boot volume");
        line(10, 40, type, r.width() - 20, grey);
        line(10, 56, FormatText(LanguageText(s_Goto, 8, "Sector: %s"), {FormatNumber(d.FirstSector)}), r.width() - 20, grey);
        Painter->restore();
    } catch (...) {
    }
}
