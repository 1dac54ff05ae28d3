#pragma once
// The structure panel's rows: the volumes of a disk, the areas of a FAT volume (boot sectors,
// each FAT copy's entries, data area, root folder), the boot sectors and MFT runs of an NTFS
// volume, or the sector runs of a found file.
//
// Rows are not objects: root rows and child counts come from the maps of uHexStructure.h and
// each text is made when the view asks for it, so a FAT32 copy of 2^28 entries costs its row
// count and the FAT blocks in view. A tree view, though, keeps a small record for every row
// of an expanded item: a root with more than kGroupRows children (a large FAT32 copy, a long
// MFT run, a file of millions of sectors) shows them in groups of kGroupRows, which expand
// one by one.
#include "disktools/uHexStructure.h"
#include "engine/e_uWindowRequests.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QStyledItemDelegate>

class THexStructureModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // RightInfoMode: 0 none, 1 physical disk, 2 FAT volume, 3 NTFS volume, 4 found file.
    enum TMode { rimNone = 0, rimDisk = 1, rimFAT = 2, rimNTFS = 3, rimFile = 4 };
    // Reads Size bytes at byte Offset of the drive (from its first sector); true when all came.
    using TDriveRead = std::function<bool(Int64 Offset, char *Buffer, int Size)>;
    static constexpr int DriveRole = Qt::UserRole + 1;  // mode 1: the row's drive number
    static constexpr Int64 kGroupRows = 65536;

    explicit THexStructureModel(QObject *Parent = nullptr);

    TMode Mode() const { return FMode; }
    // Empties the model (mode 0).
    void Clear();
    // Chooses the mode for what the window shows and fills it; a FAT volume's copies are read
    // through Read as rows are shown.
    void Fill(const THexViewerInfo &Info, TDriveRead Read);
    // The modes one by one, for a drive of the drive list.
    void FillDiskVolumes(int DiskDrive);
    void FillFATStructure(int aDriveNumber, TDriveRead Read);
    void FillMFTStructure(int aDriveNumber);
    void FillFileStructure(const TFile &aFile, int aDriveNumber);

    // The title above the tree (a text of the HexViewer section).
    QString Title() const;
    // Hints of the panel's toggle: shown and hidden.
    QString ToggleHint(bool Shown) const;
    // The sector the row's go-to command moves to; false when the command is off for it.
    bool GoToTarget(const QModelIndex &Index, Int64 &Sector) const;
    // The go-to command's caption for the row.
    QString GoToCaption(const QModelIndex &Index) const;
    // Mode 1: the row's drive, -1 for none. Mode 3: whether the row is an MFT record, and which.
    int VolumeAt(const QModelIndex &Index) const;
    bool RecordAt(const QModelIndex &Index, Int64 &MFTNumber, Int64 &SectorNumber) const;
    // Mode 1: the row of a drive.
    QModelIndex VolumeIndex(int Drive) const;
    bool IsGuessedRun(const QModelIndex &Index) const;

    const std::vector<int> &DiskVolumes() const { return FDiskVolumes; }
    const std::vector<THexFileRun> &FileStructures() const { return FFileRuns; }
    const std::vector<THexMFTRun> &MFTStructure() const { return FMFTRuns; }
    // Mode 2: the copies' entry caches (for the memory bound).
    Int64 FATCachedBytes() const;
    int FATCopies() const { return int(FFATCopies.size()); }

    // Colours of the two columns (value and caption colours of the information panels).
    QColor NameColor, ValueColor;

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = {}) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;

private:
    // Where a row stands: its root row; a group of the root's children (IsGroup, Group); or
    // one of them (Child, counted over the whole root). Root rows have Child -1.
    struct TRowRef {
        int Root = -1;
        Int64 Child = -1;
        Int64 Group = -1;
        bool IsGroup = false;
    };
    TRowRef Ref(const QModelIndex &Index) const;
    void Reset(TMode Mode);
    Int64 ChildCount(int RootRow) const;
    QString Text(const QModelIndex &Index) const;
    // A FAT copy row's entry: the cluster it describes and its value.
    bool FATEntry(int Copy, Int64 Child, Int64 &Cluster, std::uint32_t &Value) const;
    enum class TEntryKind { Free, Bad, EndOfChain, Next };
    TEntryKind EntryKind(std::uint32_t Value) const;

    TMode FMode = rimNone;
    int FTitle = -1;
    // 1
    std::vector<int> FDiskVolumes;
    // 2 and 3
    std::vector<Int64> FBootSectors;
    // 2
    std::vector<std::unique_ptr<TFATEntryCache>> FFATCopies;
    Int64 FFATDataArea = 0, FFATRootDir = 0;
    int FFATSectorsPerCluster = 0;
    int FDrive = -1;
    // 3
    std::vector<THexMFTRun> FMFTRuns;
    Int64 FMFTSectorsPerRecord = 1;
    // 4
    std::vector<THexFileRun> FFileRuns;
};

// Draws a volume row of mode 1: icon, caption, size and file system, type, first sector.
class THexVolumeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
};
