// The lost-partition search. A disk (or whole-disk image) is searched for FAT and NTFS boot
// sectors; each plausible one becomes a found partition (kinds 3 to 5) that can be analysed
// like any volume.
//
// A quick pass looks first where partitions usually lie: at the start of the range, around
// the sector after each partition it finds (partitions tend to follow one another), and at
// the start of the volumes already known on the disk. When it finds something the user may
// stop there; otherwise a full pass tests every sector of the range.
//
// Sectors are read in batches of 1 MiB and tested in memory. Only sectors that were read in
// full are tested: a failed read never yields a partition. Within one pass each sector is
// tested once, however the windows of the quick pass overlap.
//
// A disk may hold many copies of one boot sector (stray backups, a boot sector or an image
// saved into a file): copies whose volumes would overlap are one volume, reported once however
// many copies lie in it or beside it. The copy that stands for it is the one lying where the
// volume is: its FAT (or MFT) lies where it says, or its hidden-sectors field names its own
// place, and it lies inside no other volume the search found (a copy there is a file of that
// volume). A find in doubt is reported when its pass ends, so that a copy met first (a file
// early on the disk) never hides the volume met later.
//
// Stretches that hold no data are not read: no boot sector lies in what was never written.
// The source says where data may lie (holes of a sparse file, unallocated grains of a VMware
// image, blocks a cancelled save left empty), so a disk image of terabytes with a few GiB
// written is searched in the time of reading those GiB.
#include "engine/e_uDrives.h"
#include "core/uLanguage.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPump.h"
#include "engine/e_uDriveTexts.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uSectors.h"
#include "engine/ntfs/e_NtfsRecordHeader.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

using plendor::GetLE16;
using plendor::GetLE32;
using plendor::GetLE64;

namespace {

constexpr int cSectorSize = 512;
// Sectors per window of the quick pass: partitions start on such boundaries or close to them.
constexpr Int64 cWindow = 128;
// Sectors per read.
constexpr int cBatch = 2048;
// Smaller file systems are not worth offering: they are mostly stray copies or leftovers.
constexpr Int64 cMinFoundBytes = 10485760;
// The quick pass gives up after this many places; the full pass is there for the rest.
constexpr int cQuickIterations = 2049;

const Byte *SectorAt(const QByteArray &buf, Int64 Start)
{
    if (Start < 0 || Start > buf.size() - cSectorSize)
        return nullptr;
    return reinterpret_cast<const Byte *>(buf.constData()) + Start;
}

bool ReadOneSector(TDrives &D, int aDriveNumber, Int64 Sector, QByteArray &Buf)
{
    Buf.fill('\0', cSectorSize);
    return Sector >= 0 &&
           ReadSectors(D.List[aDriveNumber].Drive, Sector, 1, Buf.data(), cSectorSize, aDriveNumber) == cSectorSize;
}

// The first FAT sector begins with the media byte and two bytes of all ones.
bool IsFATStart(const QByteArray &Sector, Byte Media)
{
    const auto *b = reinterpret_cast<const Byte *>(Sector.constData());
    return Sector.size() >= 4 && b[0] == Media && b[1] == 0xFF && b[2] == 0xFF;
}

// Where the volume of an NTFS boot sector begins, when its MFT lies where the sector says:
// the sector itself for a boot sector, or the backup's place less the volume's sector count
// for the backup at the volume's last sector whose original is gone (overwritten, zeroed). A
// backup whose original is still in place is left to be refused as that one's copy.
Int64 NTFSVolumeStart(TDrives &D, int aDriveNumber, const Byte *b, Int64 SectorNumber)
{
    const quint64 mftCluster = GetLE64(b + 48);
    const Int64 sectorsPerCluster = b[13];
    if (sectorsPerCluster == 0 || mftCluster > quint64(INT64_MAX - SectorNumber) / quint64(sectorsPerCluster))
        return -1;
    const Int64 mftOffset = Int64(mftCluster) * sectorsPerCluster;
    QByteArray sector;
    const auto mftAt = [&](Int64 Start) {
        // "FILE", or "BAAD" for a record that failed its fix-ups: either way the MFT is there.
        return ReadOneSector(D, aDriveNumber, Start + mftOffset, sector) &&
               ntfs::IsMFT(ntfs::Bytes(reinterpret_cast<const Byte *>(sector.constData()), std::size_t(sector.size())), 0);
    };
    if (mftAt(SectorNumber))
        return SectorNumber;
    const quint64 total = GetLE64(b + 40);
    if (total == 0 || total > quint64(SectorNumber))
        return -1;
    const Int64 start = SectorNumber - Int64(total);
    if (ReadOneSector(D, aDriveNumber, start, sector) && TDrives::IsPartition(sector, 0))
        return -1;
    return mftAt(start) ? start : -1;
}

// Where the volume of a FAT32 boot sector begins: the sector itself, or for a backup whose
// original is gone, the place the backup-sector field (offset 50) puts before it. That the
// sector is a backup and not a boot sector of its own is told by the hidden-sectors field
// (offset 28, the volume's start on its disk as partitioners and Windows write it), or, where
// that field was written for another place, by the first FAT, which lies the reserved
// sectors after the volume's start and not after the copy's.
Int64 FAT32VolumeStart(TDrives &D, int aDriveNumber, const Byte *b, Int64 SectorNumber)
{
    const Int64 backupAt = GetLE16(b + 50);
    const Int64 reserved = GetLE16(b + 14);
    if (backupAt <= 0 || backupAt >= reserved || backupAt > SectorNumber)
        return SectorNumber;
    const quint64 hidden = GetLE32(b + 28);
    if (hidden == quint64(SectorNumber))
        return SectorNumber;
    const Int64 start = SectorNumber - backupAt;
    QByteArray sector;
    if (ReadOneSector(D, aDriveNumber, start, sector) && TDrives::IsPartition(sector, 0))
        return SectorNumber;
    if (hidden == quint64(start))
        return start;
    const Byte media = b[21];
    if (ReadOneSector(D, aDriveNumber, start + reserved, sector) && IsFATStart(sector, media) &&
        !(ReadOneSector(D, aDriveNumber, SectorNumber + reserved, sector) && IsFATStart(sector, media)))
        return start;
    return SectorNumber;
}

// The first sector of the volume whose boot sector, or backup boot sector, lies at offset
// Start of buf (sector SectorNumber of the drive); -1 when it is no plausible FAT or NTFS
// boot sector.
Int64 FoundVolumeStart(TDrives &D, int aDriveNumber, const QByteArray &buf, Int64 SectorNumber, Int64 Start)
{
    if (!TDrives::IsPartition(buf, Start) || D.IsWrongNumber(aDriveNumber))
        return -1;
    const Byte *b = SectorAt(buf, Start);
    if (!b)
        return -1;
    switch (TDrives::DetectFileSystem(buf, Start)) {
    case dsFAT12:
    case dsFAT16:
    case dsFAT32: {
        const bool oneTotal = (GetLE16(b + 19) == 0) != (GetLE32(b + 32) == 0);
        if (GetLE16(b + 14) == 0 || b[16] < 1 || b[16] > 3 || !oneTotal)
            return -1;
        return GetLE16(b + 22) == 0 ? FAT32VolumeStart(D, aDriveNumber, b, SectorNumber) : SectorNumber;
    }
    case dsNTFS:
        return NTFSVolumeStart(D, aDriveNumber, b, SectorNumber);
    default:
        return -1;
    }
}

// Where the first FAT of a FAT boot sector lies when its volume begins at First: whether that
// sector (or, failing it, the second FAT's first) begins as a FAT does.
bool FATLiesAt(TDrives &D, int aDriveNumber, const Byte *b, Int64 First)
{
    const Int64 reserved = GetLE16(b + 14);
    const Int64 fatSectors = GetLE16(b + 22) != 0 ? Int64(GetLE16(b + 22)) : Int64(GetLE32(b + 36));
    QByteArray sector;
    for (int k = 0; k < std::min<int>(b[16], 2); ++k)
        if (ReadOneSector(D, aDriveNumber, First + reserved + k * fatSectors, sector) && IsFATStart(sector, b[21]))
            return true;
    return false;
}

// Volumes holding a find are counted up to this many: deeper nesting tells nothing more.
constexpr int cMaxDepth = 8;

// How well a copy of a boot sector shows that its volume begins where the copy puts it.
struct TPlacement {
    int Depth = 0;            // found volumes of other boot sectors it lies inside
    bool HiddenHere = false;  // its hidden-sectors field names that start
    bool TableHere = false;   // its FAT (or MFT) lies where it says, counted from that start
    bool Placed() const { return HiddenHere || TableHere; }
    // A copy lying inside a volume is a file of that volume: the copy inside fewer volumes
    // ranks first (an old volume that spans the disk may hold the real one as well), then
    // the one whose fields name its place.
    std::tuple<int, bool, bool> Rank() const { return {-Depth, HiddenHere, TableHere}; }
};

// The boot sectors one search found or found again, with the sectors each volume spans, and
// the drive that stands for each. Copies of one boot sector whose volumes overlap are one
// volume: the copy that lies where its volume is stands for it. A find whose place is in doubt
// (nothing at its place shows it is the volume's, or it lies inside another volume) waits
// until its pass ends, so that a copy found later where the volume really lies takes its place.
class TFoundBootSectors {
public:
    struct TFind {
        int Key = 0;
        Int64 First = 0, Size = 0;  // the volume's sectors
        Int64 BootSector = 0;       // where the sector lies (after First for a backup)
        TDriveSystem System = dsUnknown;
        TPlacement Place;           // Depth as it was when found
        int Drive = -1;             // the drive standing for it; -1 while it waits
        bool Alive = true;
    };

    // The key of a boot sector: its bytes without its hidden-sectors field (offset 28), which
    // names where the copy's volume begins and so differs between copies of one boot sector.
    int KeyOf(const Byte *Sector)
    {
        std::string k(reinterpret_cast<const char *>(Sector), cSectorSize);
        std::fill(k.begin() + 28, k.begin() + 32, '\0');
        return FKeys.try_emplace(std::move(k), int(FKeys.size())).first->second;
    }
    // The finds of the same boot sector whose volumes overlap [First, First + Size).
    std::vector<std::size_t> Overlapping(int Key, Int64 First, Int64 Size) const
    {
        std::vector<std::size_t> out;
        const auto it = FByKey.find(Key);
        if (it != FByKey.end())
            for (const std::size_t i : it->second) {
                const TFind &f = FFinds[i];
                // Without sums, which a size read from a boot sector could carry past the range.
                if (f.Alive && (First >= f.First ? First - f.First < f.Size : f.First - First < Size))
                    out.push_back(i);
            }
        return out;
    }
    // How many volumes of finds of other boot sectors First lies inside (up to cMaxDepth).
    int Depth(int Key, Int64 First) const
    {
        int depth = 0;
        const Int64 from = First - FLongest < 0 ? 0 : First - FLongest;
        for (auto it = FByFirst.lower_bound(from); it != FByFirst.end() && it->first < First && depth < cMaxDepth; ++it) {
            const TFind &f = FFinds[it->second];
            if (f.Alive && f.Key != Key && First - f.First < f.Size)
                ++depth;
        }
        return depth;
    }
    // The find's placement with Depth as it is now: a volume holding it may have been found
    // after it.
    TPlacement PlacementOf(std::size_t i) const
    {
        TPlacement p = FFinds[i].Place;
        p.Depth = Depth(FFinds[i].Key, FFinds[i].First);
        return p;
    }
    void Add(const TFind &f)
    {
        FByKey[f.Key].push_back(FFinds.size());
        FByFirst.emplace(f.First, FFinds.size());
        FLongest = std::max(FLongest, f.Size);
        FFinds.push_back(f);
    }
    void Drop(std::size_t i) { FFinds[i].Alive = false; }
    TFind &operator[](std::size_t i) { return FFinds[i]; }
    // Whether another find of the same boot sector lies inside fewer found volumes than find
    // i does: i is then a copy kept as a file of the volume holding it (an image of the
    // other's start, a backup), while the other is where that volume is.
    bool HasShallowerCopy(std::size_t i) const
    {
        const auto it = FByKey.find(FFinds[i].Key);
        if (it == FByKey.end())
            return false;
        const int depth = Depth(FFinds[i].Key, FFinds[i].First);
        if (depth == 0)
            return false;
        for (const std::size_t j : it->second)
            if (j != i && FFinds[j].Alive && Depth(FFinds[j].Key, FFinds[j].First) < depth)
                return true;
        return false;
    }
    // The finds that wait, by their volumes' first sectors.
    std::vector<std::size_t> Waiting() const
    {
        std::vector<std::size_t> out;
        for (const auto &[first, i] : FByFirst)
            if (FFinds[i].Alive && FFinds[i].Drive < 0)
                out.push_back(i);
        return out;
    }

private:
    std::vector<TFind> FFinds;
    std::unordered_map<std::string, int> FKeys;
    std::unordered_map<int, std::vector<std::size_t>> FByKey;
    std::multimap<Int64, std::size_t> FByFirst;
    Int64 FLongest = 0;  // the largest volume found, which bounds how far back a holder begins
};

// Adds a found partition of the searched drive and gives its drive number.
int AddFoundDrive(TDrives &D, int aDriveNumber, TDriveSystem System, Int64 SectorNumber, Int64 Size, Int64 BootSector)
{
    const TDriveInfo &searched = D.List[aDriveNumber];
    TDriveInfo d;
    TDrives::ClearInfo(d);
    d.Caption = FormatText(DriveText(TDriveTextSection::e_Drives, 24),
                           {QString::number(D.FoundCount + 1), FormatSize(false, SectorNumber * cSectorSize),
                            FormatSize(false, Size * cSectorSize)});
    d.Drive = searched.Drive;
    d.DriveLetter = QStringLiteral("$") + QString::number(D.FoundCount);
    switch (searched.DriveType) {
    case dkFixedDisk: d.DriveType = dkFoundOnFixed; break;
    case dkRemovableDisk: d.DriveType = dkFoundOnRemovable; break;
    default: d.DriveType = dkFoundOnImage; break;
    }
    d.DriveSystem = System;
    d.DefaultSystem = System;
    d.DriveIcon = DriveHooks::IconIndex(d.DriveType == dkFoundOnRemovable ? DriveHooks::diDeletedRemovable
                                                                          : DriveHooks::diDeletedDrive);
    d.FirstSector = SectorNumber;
    d.DefaultFirstSector = SectorNumber;
    // The NTFS reader finds the backup at the volume's last sector by the sector count,
    // which it otherwise takes from the (lost) boot sector.
    if (System == dsNTFS && BootSector > SectorNumber) {
        d.SectorsCount = BootSector - SectorNumber + 1;
        d.DefaultSectorsCount = d.SectorsCount;
    }
    const int n = D.Add(d, true);
    ++D.FoundCount;
    return n;
}

// Decides whether an accepted boot sector counts as a found partition and adds it (or finds
// the drive that already stands for it). Size receives the partition's size in sectors.
// SectorNumber is where the partition begins; BootSector where the sector lies, which is
// later for a backup boot sector standing for its lost original. A find whose place is in
// doubt counts, but is added and reported only when its pass ends (ReportWaiting).
bool ValidateFoundBootSector(TDrives &D, const QByteArray &buf, Int64 Start, Int64 &Size,
                             const TDriveSystems &Systems, Int64 SectorNumber, int aDriveNumber, Int64 BootSector,
                             TFoundBootSectors &Found)
{
    Size = 0;
    const Byte *b = SectorAt(buf, Start);
    if (!b || D.IsWrongNumber(aDriveNumber))
        return false;
    const TDriveInfo &searched = D.List[aDriveNumber];

    TDriveSystem system;
    Int64 total;
    if (std::all_of(b + 14, b + 21, [](Byte x) { return x == 0; })) {
        system = dsNTFS;
        const quint64 t = GetLE64(b + 40);  // total sectors
        total = t > quint64(INT64_MAX) ? INT64_MAX : Int64(t);
    } else {
        total = Int64(GetLE16(b + 19)) + Int64(GetLE32(b + 32));
        if (GetLE16(b + 22) == 0)
            system = dsFAT32;
        else if (b[13] == 0)
            return false;
        else
            system = TDrives::DetectFileSystem(buf, Start);
    }
    if (system == dsUnknown)
        return false;

    Size = total;
    if (searched.SectorsCount > 0 && SectorNumber < searched.SectorsCount && Size > searched.SectorsCount - SectorNumber)
        Size = searched.SectorsCount - SectorNumber;
    if (Size < cMinFoundBytes / cSectorSize || Systems.count(system) == 0)
        return false;

    int known = -1;
    for (int i = 0; i < D.Count(); ++i) {
        const TDriveInfo &d = D.List[i];
        if (d.Drive != searched.Drive)
            continue;
        if (d.FirstSector == SectorNumber) {
            // A disk whose own first sector is a boot sector is that volume already; one whose
            // volume lost that sector (a card without a partition table) holds it only as a
            // partition found through the copy.
            if (D.IsPhysical(i) && BootSector != SectorNumber)
                continue;
            if (D.IsPhysical(i) || D.IsMounted(i))
                return false;
            known = i;
            break;
        }
        // The backup boot sector of a FAT32 volume lies 6 sectors after the first.
        if (system != dsNTFS && d.FirstSector == SectorNumber - 6)
            return false;
        // The backup boot sector of an NTFS volume lies at its last sector, which is the
        // volume's sector count after its start (the count leaves the backup out). A drive
        // found by this search has no sector count yet, so the copy's own count tells where
        // its original is.
        if (system == dsNTFS && !D.IsPhysical(i) &&
            ((d.SectorsCount > 0 && d.FirstSector + d.SectorsCount - 1 == SectorNumber) ||
             d.FirstSector == SectorNumber - total))
            return false;
    }

    // Whether the volume lies where this copy puts it. The MFT of an NTFS copy was found there
    // before it was accepted; the FAT is looked for only where the hidden sectors tell nothing.
    const int key = Found.KeyOf(b);
    TPlacement place;
    place.HiddenHere = quint64(GetLE32(b + 28)) == quint64(SectorNumber);
    place.TableHere = system == dsNTFS || (!place.HiddenHere && FATLiesAt(D, aDriveNumber, b, SectorNumber));
    place.Depth = Found.Depth(key, SectorNumber);

    // A copy of a boot sector found before whose volume overlaps this one: this one is that
    // volume's copy, unless the earlier one waits and this one lies better where the volume is.
    bool copy = false;
    std::vector<std::size_t> worse;
    for (const std::size_t i : Found.Overlapping(key, SectorNumber, Size)) {
        const TFoundBootSectors::TFind &f = Found[i];
        if (f.Drive >= 0 || (system != dsNTFS && BootSector == f.First + 6) ||
            !(place.Rank() > Found.PlacementOf(i).Rank()))
            copy = true;
        else
            worse.push_back(i);
    }
    if (copy) {
        if (known < 0)
            return false;
    } else {
        for (const std::size_t i : worse)
            Found.Drop(i);
        TFoundBootSectors::TFind f;
        f.Key = key;
        f.First = SectorNumber;
        f.Size = Size;
        f.BootSector = BootSector;
        f.System = system;
        f.Place = place;
        if (known < 0 && place.Placed() && place.Depth == 0)
            known = AddFoundDrive(D, aDriveNumber, system, SectorNumber, Size, BootSector);
        f.Drive = known;
        Found.Add(f);
        if (known < 0)
            return true;
    }
    if (D.OnFound)
        D.OnFound(known);
    return true;
}

// Adds and reports the finds that waited for their pass to end and that no better copy took
// the place of, in the order of their volumes' starts. A copy lying inside a found volume
// whose boot sector is that of a volume found outside it is a file (a kept start of that
// volume, whose own volume would not reach the original): it is no partition of its own.
void ReportWaiting(TDrives &D, int aDriveNumber, TFoundBootSectors &Found)
{
    if (D.IsWrongNumber(aDriveNumber))
        return;
    const std::vector<std::size_t> waiting = Found.Waiting();
    std::vector<std::size_t> copies;
    for (const std::size_t i : waiting)
        if (Found.HasShallowerCopy(i))
            copies.push_back(i);
    // Dropped only after all were looked at, so that the depth of each is counted against
    // the same volumes.
    for (const std::size_t i : copies)
        Found.Drop(i);
    for (const std::size_t i : waiting) {
        TFoundBootSectors::TFind &f = Found[i];
        if (!f.Alive)
            continue;
        f.Drive = AddFoundDrive(D, aDriveNumber, f.System, f.First, f.Size, f.BootSector);
        if (D.OnFound)
            D.OnFound(f.Drive);
    }
}

// One search over one drive: reads sector ranges in batches and tests each sector once.
// Errors of opening the drive rather than of reading one of its sectors.
bool IsOpenError(int Error)
{
    return Error == EACCES || Error == EPERM || Error == ENOENT || Error == ENODEV || Error == ENXIO;
}

class TSearch {
public:
    TSearch(TDrives &D, int aDriveNumber, Int64 First, Int64 Count, const TDriveSystems &Systems,
            TFoundBootSectors &Found)
        : D(D), DriveNumber(aDriveNumber), DriveString(D.List[aDriveNumber].Drive), First(First),
          End(Count > INT64_MAX - First ? INT64_MAX : First + Count), Systems(Systems), Found(Found),
          LastTested(First - 1)
    {
    }

    // Tests the sectors From .. To - 1 of the range that were not tested yet. OnAccepted
    // receives each accepted sector with its partition size. With EverySector (the full pass)
    // CanSearch is looked at after every sector, and the first sector is tested even when it
    // was cleared before; otherwise it is looked at before every read.
    bool Scan(Int64 From, Int64 To, const std::function<void(Int64 Sector, Int64 Size)> &OnAccepted, bool EverySector)
    {
        From = std::max({From, First, LastTested + 1});
        To = std::min(To, End);
        bool found = false;
        QByteArray buf(qsizetype(cBatch) * cSectorSize, '\0');
        Int64 s = From;
        while (s < To && (D.CanSearch || (EverySector && s == From))) {
            if (s >= DataEnd && !SkipToData(s, To, false))
                break;
            const int want = int(std::min<Int64>(cBatch, To - s));
            const Int64 got = ReadSectors(DriveString, s, want, buf.data(), cSectorSize, DriveNumber);
            const int whole = int(std::max<Int64>(0, got) / cSectorSize);
            for (int i = 0; i < whole; ++i) {
                const Int64 sector = s + i;
                LastTested = sector;
                Int64 size = 0;
                // A backup boot sector whose original is gone stands for its volume at the
                // volume's start.
                const Int64 start = FoundVolumeStart(D, DriveNumber, buf, sector, Int64(i) * cSectorSize);
                if (start >= 0 &&
                    ValidateFoundBootSector(D, buf, Int64(i) * cSectorSize, size, Systems, start, DriveNumber, sector,
                                            Found)) {
                    found = true;
                    if (OnAccepted)
                        OnAccepted(start, size);
                }
                if (EverySector && !D.CanSearch)
                    return found;
            }
            if (whole < want) {
                // The source ended, or a sector could not be read.
                const int error = ReadSectorsLastError();
                if (error == 0) {
                    LastTested = To - 1;
                    break;
                }
                // A drive that cannot be opened at all (no right to it, gone) fails every read
                // the same way: the search ends instead of trying each sector of the disk.
                if (whole == 0 && IsOpenError(error)) {
                    Unreadable = error;
                    D.CanSearch = false;
                    break;
                }
                // A sector that fails in a stretch without data (a block a cancelled save
                // left empty) is skipped with its stretch; a bad sector among data alone.
                const Int64 failed = s + whole;
                LastTested = failed;
                Int64 at = failed;
                if (!SkipToData(at, To, true))
                    break;
                s = std::max(at, failed + 1);
            } else {
                s += whole;
            }
            Progress(s);
            ProcessMessages();
        }
        return found;
    }

    Int64 LastTestedSector() const { return LastTested; }
    // The errno of a drive that could not be opened for reading; 0 while it reads.
    int Unreadable = 0;

    std::function<void(double)> OnProgress;

private:
    void Progress(Int64 s)
    {
        if (OnProgress)
            OnProgress(double(std::min(s, End) - First) / double(End - First));
    }

    // Asks where data lies from sector At on and moves s past a stretch without data: always
    // after a failed read (Always), else only when the stretch is at least one read long, so
    // that small holes are read through rather than cutting the reads small. False when
    // nothing from there to To holds data (everything up to To then counts as tested).
    bool SkipToData(Int64 &s, Int64 To, bool Always)
    {
        const TDataSectors d = NextDataSectors(DriveString, std::max(s, Int64(0)), cSectorSize, DriveNumber);
        if (d.empty() || d.First >= To) {
            LastTested = std::max(LastTested, To - 1);
            Progress(To);
            return false;
        }
        if (d.First > s && (Always || d.First - s >= cBatch)) {
            LastTested = std::max(LastTested, d.First - 1);
            s = d.First;
            Progress(s);
        }
        DataEnd = d.End;
        return true;
    }

    TDrives &D;
    int DriveNumber;
    QString DriveString;
    Int64 First, End;
    const TDriveSystems &Systems;
    TFoundBootSectors &Found;
    Int64 LastTested;
    Int64 DataEnd = 0;  // where the stretch of data the source last reported ends
};

}  // namespace

bool TDrives::IsPartitionWithMFTFile(int aDriveNumber, const QByteArray &buf, Int64 SectorNumber, Int64 Start)
{
    return FoundVolumeStart(*this, aDriveNumber, buf, SectorNumber, Start) >= 0;
}

void TDrives::Find(int aDriveNumber, Int64 aFirstSector, Int64 SectorsCount, const TDriveSystems &Systems)
{
    if (SectorsCount <= 0 || aFirstSector < 0 || IsWrongNumber(aDriveNumber))
        return;
    CanSearch = true;
    TFoundBootSectors found;
    TSearch search(*this, aDriveNumber, aFirstSector, SectorsCount, Systems, found);
    const Int64 end = SectorsCount > INT64_MAX - aFirstSector ? INT64_MAX : aFirstSector + SectorsCount;
    const QString drive = List[aDriveNumber].Drive;

    // Quick pass. The queue holds places to look at, no two within 2 windows of each other.
    bool quickFound = false;
    std::set<Int64> queue{aFirstSector};
    const auto enqueue = [&](Int64 Sector, Int64 Size) {
        quickFound = true;
        if (Size <= 0 || Sector > end - Size)
            return;
        const Int64 next = Sector + Size;
        const auto near = queue.lower_bound(next - 2 * cWindow);
        if (near != queue.end() && *near <= next + 2 * cWindow)
            return;
        queue.insert(next);
    };
    // Windows at the start of the volumes already known on this disk, from After to Before.
    const auto scanKnownVolumes = [&](Int64 Before) {
        std::vector<Int64> starts;
        for (int i = 0; i < Count(); ++i)
            if (i != aDriveNumber && List[i].Drive == drive && IsVolume(i) &&
                List[i].FirstSector > search.LastTestedSector() && List[i].FirstSector < Before)
                starts.push_back(List[i].FirstSector);
        std::sort(starts.begin(), starts.end());
        for (const Int64 s : starts)
            if (CanSearch)
                search.Scan(s, s + cWindow, enqueue, false);
    };
    for (int iteration = 0; iteration < cQuickIterations && !queue.empty() && CanSearch; ++iteration) {
        const Int64 q = *queue.begin();
        queue.erase(queue.begin());
        if (iteration > 0)
            scanKnownVolumes(q - 2 * cWindow < 0 ? end : q - 2 * cWindow);
        const Int64 from = iteration == 0 ? q : q - 2 * cWindow;
        const Int64 to = q > INT64_MAX - 3 * cWindow ? INT64_MAX : q + 2 * cWindow + cWindow;
        search.Scan(from, to, enqueue, false);
        if (to >= end)
            break;
    }
    if (CanSearch)
        scanKnownVolumes(end);
    ReportWaiting(*this, aDriveNumber, found);

    bool fullPass = search.Unreadable == 0;
    if (fullPass && quickFound) {
        ProcessMessages();
        if (!CanSearch) {
            fullPass = false;
        } else {
            TMsgRequest ask;
            ask.Text = DriveText(TDriveTextSection::e_Message, 5) + QStringLiteral("\r\n\r\n") +
                       DriveText(TDriveTextSection::e_Message, 6);
            ask.Icon = TMsgIcon::Question;
            ask.Buttons = mbYes | mbNo;
            ask.Default = mbNo;
            fullPass = AskUser(ask) == mbYes;
        }
    }

    if (fullPass) {
        TSearch full(*this, aDriveNumber, aFirstSector, SectorsCount, Systems, found);
        full.OnProgress = [this](double f) {
            if (OnFindProgressChanged)
                OnFindProgressChanged(f);
        };
        full.Scan(aFirstSector, end, {}, true);
        ReportWaiting(*this, aDriveNumber, found);
        if (full.Unreadable)
            search.Unreadable = full.Unreadable;
    }
    if (search.Unreadable)
        ShowError(QStringLiteral("%1 cannot be read: %2.")
                      .arg(List[aDriveNumber].Caption, QString::fromLocal8Bit(std::strerror(search.Unreadable))));

    if (OnFindProgressChanged)
        OnFindProgressChanged(0);
    CanSearch = false;
}
