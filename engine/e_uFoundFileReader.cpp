// The found-file and drive readers.
//
// A file's data is kept as a list of extents that follow one another from byte 0: each
// either lies at a place on the drive, reads as zeros (a sparse run, a sparse compression
// unit), or is a compression unit whose packed clusters are read and decompressed as a
// whole. The list is made once, on the user-interface thread, from the file system's own
// queries (TFAT::GetFileRuns, TNTFS::GetStreamMap, TAllFS::GetFileOffset); reads then only
// look it up and read the drive through the reader's own source.
#include "engine/e_uFoundFileReader.h"

#include "engine/e_uDeepScan.h"
#include "engine/e_uDeletedData.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATBootSector.h"
#include "engine/ntfs/e_uNTFS.h"
#include "platform/lznt1.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The drive list and the found-file list belong to the thread of the application object.
bool OnOwnerThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

QString ErrorText(int Error)
{
    return QString::fromStdString(std::generic_category().message(Error));
}

TReadEnd Failure(int Error, const QString &Message)
{
    return {TReadStatus::Failed, Error, Message};
}

const QString kOffThread = QStringLiteral("the reader was made outside the user-interface thread");

// Why bytes of a compressed file read as zeros.
QString UndecodableUnitText(const TByteRange &Unit)
{
    return QStringLiteral("its compression unit at byte %1 (bytes %1 to %2) could not be decompressed")
        .arg(Unit.Start)
        .arg(Unit.End - 1);
}

// Room for Bytes bytes in r.Data; a failure when there is not that much memory.
bool MakeRoom(TReadBytes &r, Int64 Bytes)
{
    try {
        if (Bytes > Int64(std::numeric_limits<qsizetype>::max()))
            throw std::bad_alloc();
        r.Data.resize(qsizetype(Bytes));
        return true;
    } catch (const std::bad_alloc &) {
        r.Data.clear();
        r.End = Failure(ENOMEM, QStringLiteral("there is not enough memory to read %1 bytes at once").arg(Bytes));
        return false;
    }
}

}  // namespace

// ---- sources kept for a run -------------------------------------------------------------

struct TKeptSources::TShared {
    std::mutex Lock;
    bool Open = true;
    // The sources given back, the one given back last at the end.
    std::vector<std::pair<std::shared_ptr<const TDriveAccess>, std::unique_ptr<plendor::DataSource>>> Sources;

    std::unique_ptr<plendor::DataSource> Take(const std::shared_ptr<const TDriveAccess> &Access)
    {
        const std::lock_guard<std::mutex> lock(Lock);
        for (auto it = Sources.rbegin(); it != Sources.rend(); ++it) {
            if (it->first == Access) {
                std::unique_ptr<plendor::DataSource> source = std::move(it->second);
                Sources.erase(std::next(it).base());
                return source;
            }
        }
        return nullptr;
    }

    void Give(const std::shared_ptr<const TDriveAccess> &Access, std::unique_ptr<plendor::DataSource> Source)
    {
        std::unique_ptr<plendor::DataSource> closed;  // closed outside the lock
        const std::lock_guard<std::mutex> lock(Lock);
        if (!Open) {
            closed = std::move(Source);
            return;
        }
        if (Sources.size() >= kKeptSources) {
            closed = std::move(Sources.front().second);
            Sources.erase(Sources.begin());
        }
        Sources.emplace_back(Access, std::move(Source));
    }

    void Close()
    {
        decltype(Sources) closed;
        const std::lock_guard<std::mutex> lock(Lock);
        Open = false;
        closed.swap(Sources);
    }
};

namespace {
thread_local TKeptSources *tCurrentSources = nullptr;
}

TKeptSources::TKeptSources() : m_shared(std::make_shared<TShared>()), m_outer(tCurrentSources)
{
    tCurrentSources = this;
}

TKeptSources::~TKeptSources()
{
    m_shared->Close();
    tCurrentSources = m_outer;
}

std::shared_ptr<TKeptSources::TShared> TKeptSources::Current()
{
    return tCurrentSources ? tCurrentSources->m_shared : nullptr;
}

// ---- drives -----------------------------------------------------------------------------

struct TDriveReader::TSource {
    std::shared_ptr<const TDriveAccess> Access;
    Int64 Base = 0;      // byte of the drive's first sector on the source
    QString Name;        // of the disk or image, for messages
    TReadEnd Unusable;   // set when the reader cannot read at all
    std::shared_ptr<TKeptSources::TShared> Kept;  // the run the source comes from; null when none
    std::mutex Lock;
    std::unique_ptr<plendor::DataSource> Source;  // opened (or taken from the run) by the first read
    bool Opened = false;
    bool Failed = false;  // a read of Source failed: it is not given back to the run
    int OpenError = 0;

    // Closes Source, or gives it back to the run. Lock held.
    void Close()
    {
        if (Kept && Source && !Failed)
            Kept->Give(Access, std::move(Source));
        Source.reset();
        Opened = false;
        Failed = false;
        OpenError = 0;
    }

    // Reads n bytes at byte Offset of the drive. A source that ends before them fails
    // (ENODATA) when Whole is set: the drive or the file says the bytes are there.
    TReadEnd Read(Int64 Offset, void *Buffer, Int64 n, Int64 &Got, bool Whole)
    {
        Got = 0;
        if (Unusable.failed())
            return Unusable;
        const std::lock_guard<std::mutex> lock(Lock);
        if (!Opened) {
            Opened = true;
            if (Kept)
                Source = Kept->Take(Access);
            if (!Source)
                Source = OpenDriveAccess(Access, &OpenError);
        }
        if (!Source)
            return Failure(OpenError, QStringLiteral("%1 cannot be opened: %2").arg(Name, ErrorText(OpenError)));
        if (Offset > INT64_MAX - Base)
            return Failure(EINVAL, QStringLiteral("byte %1 of %2 lies beyond any disk").arg(Offset).arg(Name));
        const std::uint64_t at = std::uint64_t(Base + Offset);
        const plendor::ReadResult r = Source->ReadAt(at, Buffer, std::size_t(n));
        Got = Int64(r.Bytes);
        Failed = Failed || r.Error != 0;
        if (r.Error != 0)
            return Failure(r.Error, QStringLiteral("reading %1 at byte %2 failed: %3")
                                        .arg(Name)
                                        .arg(at + r.Bytes)
                                        .arg(ErrorText(r.Error)));
        if (Got < n && Whole)
            return Failure(ENODATA, QStringLiteral("%1 ends at byte %2, before the data that should lie there")
                                        .arg(Name)
                                        .arg(at + r.Bytes));
        return Got < n ? TReadEnd{TReadStatus::EndOfData, 0, {}} : TReadEnd{};
    }
};

TDriveReader::TDriveReader(int aDriveNumber) : m_driveNumber(aDriveNumber), m_source(std::make_unique<TSource>())
{
    TSource &s = *m_source;
    if (!OnOwnerThread()) {
        s.Unusable = Failure(EPERM, kOffThread);
        return;
    }
    if (Drives.IsWrongNumber(aDriveNumber)) {
        s.Unusable = Failure(ENODEV, QStringLiteral("drive %1 is not in the drive list").arg(aDriveNumber));
        return;
    }
    const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
    m_bytesPerSector = d.BytesPerSector > 0 ? d.BytesPerSector : 512;
    if (d.FirstSector < 0 || d.FirstSector > INT64_MAX / m_bytesPerSector || d.SectorsCount > INT64_MAX / m_bytesPerSector) {
        s.Unusable = Failure(EINVAL, QStringLiteral("the drive's place on its disk (sector %1, %2 sectors) is impossible")
                                         .arg(d.FirstSector)
                                         .arg(d.SectorsCount));
        return;
    }
    s.Base = d.FirstSector * m_bytesPerSector;
    m_size = d.SectorsCount > 0 ? d.SectorsCount * m_bytesPerSector : -1;
    s.Access = GetDriveAccess(d.Drive, aDriveNumber);
    s.Name = s.Access->Path.empty() ? d.Drive : QString::fromStdString(s.Access->Path);
    s.Kept = TKeptSources::Current();
}

TDriveReader::TDriveReader(int aDriveNumber, Int64 Bytes) : TDriveReader(aDriveNumber)
{
    if (!m_source->Unusable.failed())
        m_size = std::max<Int64>(0, Bytes);
}

TDriveReader::~TDriveReader()
{
    Release();
}

void TDriveReader::Release() const
{
    TSource &s = *m_source;
    const std::lock_guard<std::mutex> lock(s.Lock);
    s.Close();
}

void TFoundFileReader::Release() const
{
    if (m_drive)
        m_drive->Release();
}

TReadEnd TDriveReader::ReadInto(Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) const
{
    Got = 0;
    if (m_source->Unusable.failed())
        return m_source->Unusable;
    if (Offset < 0 || Size < 0 || (Size > 0 && !Buffer))
        return Failure(EINVAL, QStringLiteral("bytes %1 to %2 are no range of a drive").arg(Offset).arg(Offset + Size));
    if (Size == 0)
        return {};
    Int64 want = Size;
    if (m_size >= 0) {
        if (Offset >= m_size)
            return {TReadStatus::EndOfData, 0, {}};
        want = std::min(Size, m_size - Offset);
    }
    TReadEnd end = m_source->Read(Offset, Buffer, want, Got, m_size >= 0);
    if (!end.failed() && want < Size)
        end.Status = TReadStatus::EndOfData;
    return end;
}

TReadBytes TDriveReader::Read(Int64 Offset, Int64 Size) const
{
    TReadBytes r;
    Int64 got = 0;
    if (Size <= 0 || Offset < 0) {
        r.End = ReadInto(Offset, nullptr, std::max<Int64>(Size, 0), got);
        return r;
    }
    // Never more room than the drive holds from Offset.
    const Int64 room = m_size >= 0 ? std::max<Int64>(0, std::min(Size, m_size - Offset)) : Size;
    if (!MakeRoom(r, room))
        return r;
    r.End = ReadInto(Offset, r.Data.data(), r.Data.size(), got);
    r.Data.truncate(qsizetype(got));
    if (!r.End.failed() && Int64(got) < Size)
        r.End.Status = TReadStatus::EndOfData;
    return r;
}

// ---- found files ------------------------------------------------------------------------

namespace {

struct TExtent {
    Int64 Start = 0;    // first data byte
    Int64 Length = 0;   // data bytes
    Int64 Source = -1;  // drive byte of the first data byte; -1 reads as zeros
    Int64 Unit = -1;    // >= 0: a compressed unit (index of TMap::Units); Source is then unused
};

struct TPacked {
    Int64 Source = 0;  // drive byte
    Int64 Length = 0;
};

struct TUnit {
    size_t First = 0;  // of TMap::Packed
    size_t Count = 0;
};

// What a reader depends on, to tell whether a reader made earlier still reads the same.
struct TKey {
    int Drive = -1;
    QString DriveString;
    Int64 FirstSector = 0, SectorsCount = 0;
    int BytesPerSector = 0;
    TDriveSystem System = dsUnknown;
    const void *Table = nullptr;  // FAT table or NTFS record map
    size_t TableSize = 0;
    unsigned Generation = 0;
    std::shared_ptr<const TDriveAccess> Access;
    Int64 FirstCluster = 0, RecordSector = 0, Size = 0;
    bool Deleted = false, Folder = false, Carved = false, CandidatesDone = false;
    std::vector<Int64> Candidates;
    QString Name;
    int ADS = -1;

    bool operator==(const TKey &) const = default;
};

TKey KeyOf(const TFile &aFile, int ADSNumber)
{
    TKey k;
    const TFileInfo &f = aFile.FileInfo;
    k.Drive = f.aDriveNumber;
    k.FirstCluster = f.FirstCluster;
    k.RecordSector = f.FirstSector;
    k.Size = f.aSize;
    k.Deleted = f.blnDeleted;
    k.Folder = f.blnFolder;
    k.Carved = f.aDeepAnalyse;
    k.CandidatesDone = f.FirstClustersChanged;
    k.Candidates = f.FirstClusters();
    k.Name = f.strName;
    k.ADS = ADSNumber;
    if (Drives.IsWrongNumber(f.aDriveNumber))
        return k;
    const TDriveInfo &d = Drives.List[size_t(f.aDriveNumber)];
    k.DriveString = d.Drive;
    k.FirstSector = d.FirstSector;
    k.SectorsCount = d.SectorsCount;
    k.BytesPerSector = d.BytesPerSector;
    k.System = d.DriveSystem;
    if (d.DriveSystem == dsNTFS) {
        k.Table = d.NTFSInfo.MFTStructure.data();
        k.TableSize = d.NTFSInfo.MFTStructure.size();
        k.Generation = NTFS.MapGeneration();
    } else {
        k.Table = d.FATInfo.FATTable.data();
        k.TableSize = d.FATInfo.FATTable.size();
        k.Generation = FAT.TableGeneration();
    }
    k.Access = GetDriveAccess(d.Drive, f.aDriveNumber);
    return k;
}

// The run of an NTFS stream holding cluster vcn: the volume cluster there (-1: sparse or not
// mapped) and the first cluster after that run (or after the unmapped gap).
struct TClusterAt {
    Int64 Lcn = -1;
    Int64 End = 0;
};

TClusterAt ClusterAt(const std::vector<ntfs::TRun> &Runs, Int64 vcn)
{
    auto it = std::upper_bound(Runs.begin(), Runs.end(), vcn, [](Int64 v, const ntfs::TRun &r) { return v < r.VCN; });
    if (it != Runs.begin()) {
        const ntfs::TRun &r = *(it - 1);
        if (vcn < r.VCN + r.Length)
            return {r.Sparse() ? -1 : r.LCN + (vcn - r.VCN), r.VCN + r.Length};
    }
    return {-1, it == Runs.end() ? INT64_MAX : it->VCN};
}

// What checks and reads learned of entries' compression units (FoundFileUndecodedData), per
// entry id and under the key of what the entry read from then: a list's tip, the status bar
// and the properties ask again and again, and the answer takes reading the units.
struct TUndecodedNote {
    TKey Key;
    QString Reason;        // the first unit known not to decompress; empty for none
    bool Checked = false;  // FoundFileUndecodedData decoded the units it checks
};
// Plenty for the files a user points at; past it the notes start over (a check costs one read).
constexpr size_t kUndecodedNotes = 4096;
std::mutex UndecodedLock;
std::unordered_map<TFileId, TUndecodedNote> UndecodedNotes;

void NoteUndecoded(TFileId Id, const TKey &Key, const QString &Reason, bool Checked)
{
    const std::lock_guard<std::mutex> lock(UndecodedLock);
    if (UndecodedNotes.size() >= kUndecodedNotes && UndecodedNotes.find(Id) == UndecodedNotes.end())
        UndecodedNotes.clear();
    TUndecodedNote &n = UndecodedNotes[Id];
    if (!(n.Key == Key))
        n = {Key, {}, false};
    // The check goes from the file's start: what it names is the first damaged unit, where a
    // read names the first it met.
    if (!Reason.isEmpty() && (n.Reason.isEmpty() || Checked))
        n.Reason = Reason;
    n.Checked = n.Checked || Checked;
}

}  // namespace

struct TFoundFileReader::TMap {
    TKey Key;
    TReadEnd Unusable;  // set when the data cannot be read at all
    QString Damage;     // the record of where the data lies is damaged (Layout)
    bool Resident = false;
    std::vector<Byte> Value;  // resident bytes
    std::vector<TExtent> Extents;
    std::vector<TPacked> Packed;
    std::vector<TUnit> Units;
    Int64 UnitBytes = 0;
    // Bytes past the initialized size read as zeros whatever their clusters hold.
    Int64 ZeroFrom = 0, ZeroTo = 0;

    // The unit decoded last, so that reads in pieces smaller than a unit decode it once.
    std::mutex Lock;
    Int64 DecodedUnit = -1;
    bool DecodedBad = false;  // the unit decoded last does not decompress: Plain holds zeros
    std::vector<Byte> Plain, PackedBytes;

    // A FAT file's data, in place of Extents: its cluster runs in file order, each run's Count
    // turned into the file's clusters up to the run's end, so that a byte's run is a binary
    // search away. Eight bytes a run: a chain in as many pieces as clusters costs twice its
    // share of the table (an extent would cost eight times).
    std::vector<TFAT::TRun> Chain;
    Int64 ChainClusterBytes = 0;
    Int64 ChainDataStart = 0;  // drive byte of cluster 2
    Int64 ChainEnd = 0;        // bytes mapped: the runs' clusters, no more than the size

    Int64 MappedEnd() const
    {
        if (!Chain.empty())
            return ChainEnd;
        return Extents.empty() ? 0 : Extents.back().Start + Extents.back().Length;
    }
    // Drive byte of the first byte of Chain run i, and the file's byte at which it begins.
    Int64 ChainSource(size_t i) const { return ChainDataStart + (Int64(Chain[i].First) - 2) * ChainClusterBytes; }
    Int64 ChainStart(size_t i) const { return i == 0 ? 0 : Int64(Chain[i - 1].Count) * ChainClusterBytes; }

    // Appends Length bytes at Source (-1: zeros), joined to the extent before when they follow it.
    void Add(Int64 Length, Int64 Source)
    {
        if (Length <= 0)
            return;
        const Int64 start = MappedEnd();
        if (!Extents.empty()) {
            TExtent &last = Extents.back();
            const bool bothZero = last.Unit < 0 && last.Source < 0 && Source < 0;
            const bool follows = last.Unit < 0 && last.Source >= 0 && Source >= 0 && last.Source + last.Length == Source;
            if (bothZero || follows) {
                last.Length += Length;
                return;
            }
        }
        Extents.push_back({start, Length, Source, -1});
    }
};

TFoundFileReader::TFoundFileReader(int aFileNumber, int ADSNumber) : m_ads(ADSNumber)
{
    m_map = std::make_unique<TMap>();
    if (!OnOwnerThread()) {
        m_map->Unusable = Failure(EPERM, kOffThread);
        return;
    }
    if (Files.IsWrongNumber(aFileNumber)) {
        m_map->Unusable = Failure(ENOENT, QStringLiteral("file %1 is not in the found-file list").arg(aFileNumber));
        return;
    }
    m_file = Files.List[size_t(aFileNumber)];
    m_id = m_file.Id;
    Prepare();
    NoteSizeBeyondVolume();
    NoteDataPastEnd();
}

TFoundFileReader::TFoundFileReader(const TFile &aFile, int ADSNumber, TFileId Id)
    : m_file(aFile), m_ads(ADSNumber), m_id(Id)
{
    m_map = std::make_unique<TMap>();
    if (!OnOwnerThread()) {
        m_map->Unusable = Failure(EPERM, kOffThread);
        return;
    }
    Prepare();
    NoteSizeBeyondVolume();
    NoteDataPastEnd();
}

void TFoundFileReader::NoteSizeBeyondVolume()
{
    TMap &m = *m_map;
    const TFileInfo &f = m_file.FileInfo;
    if (!m.Damage.isEmpty() || f.aDeepAnalyse || Drives.IsWrongNumber(f.aDriveNumber))
        return;
    const TDriveInfo &d = Drives.List[size_t(f.aDriveNumber)];
    const Int64 room = VolumeDataBytes(d);
    if (room <= 0 || m_size <= room)
        return;
    // The bytes that must lie on the volume: all of the size but its sparse ranges, and of a
    // compression unit no more than its packed clusters.
    Int64 stored = m_size;
    if (!m.Resident) {
        for (const TExtent &e : m.Extents) {
            const Int64 out = std::max<Int64>(0, std::min(e.Start + e.Length, m_size) - e.Start);
            if (e.Unit < 0 && e.Source < 0) {
                stored -= out;
            } else if (e.Unit >= 0) {
                const TUnit &u = m.Units[size_t(e.Unit)];
                Int64 packed = 0;
                for (size_t p = u.First; p < u.First + u.Count; ++p)
                    packed += m.Packed[p].Length;
                stored -= out - std::min(out, packed);
            }
        }
    }
    m.Damage = SizeBeyondVolumeProblem(d, m_size, stored);
}

void TFoundFileReader::NoteDataPastEnd()
{
    TMap &m = *m_map;
    const int drive = m_file.FileInfo.aDriveNumber;
    if (!m.Damage.isEmpty() || Drives.IsWrongNumber(drive))
        return;
    const TDriveInfo &d = Drives.List[size_t(drive)];
    if (d.MissingBytes <= 0 || !m_drive || m_drive->Size() <= 0)
        return;
    // The reads would fail there: the file is known to be cut before a byte is written.
    const Int64 present = m_drive->Size() - d.MissingBytes;
    bool past = false;
    for (const TExtent &e : m.Extents)
        past = past || (e.Unit < 0 && e.Source >= 0 && e.Source + e.Length > present);
    for (const TPacked &p : m.Packed)
        past = past || p.Source + p.Length > present;
    for (size_t i = 0; i < m.Chain.size() && !past; ++i) {
        const Int64 length = std::min(Int64(m.Chain[i].Count) * m.ChainClusterBytes, m.ChainEnd) - m.ChainStart(i);
        past = m.ChainSource(i) + length > present;
    }
    if (past)
        m.Damage = PastEndReason(QStringLiteral("its data"), present, m_drive->Size());
}

QString FoundFileDataProblem(int aFileNumber)
{
    if (Files.IsWrongNumber(aFileNumber) || Files.List[size_t(aFileNumber)].FileInfo.blnFolder)
        return {};
    return TFoundFileReader(aFileNumber).Damage();
}

namespace {

// What a FAT folder says of its own listing: where the table has clusters of it free
// (FolderRestDoubt), and a long name not read whole, said first.
TFileDoubt FolderDoubt(const TFile &f, const TDriveInfo &d)
{
    QString why = FAT.FolderRestDoubt(f);
    const TFAT::TFolderRest *rest = FAT.FolderRestOf(f.FileInfo.aDriveNumber, f.FileInfo.FirstCluster);
    // A long name read only in pieces is said of the folder first.
    const QString name = FAT.LongNameDoubt(f);
    if (why.isEmpty() || !rest)
        return name.isEmpty() ? TFileDoubt{} : TFileDoubt{TFileDoubtKind::LongName, name};
    if (!name.isEmpty())
        why = name + QLatin1String("; ") + why;
    // Read on where its listing was read from more clusters than the chain gave before
    // the break.
    Int64 read = 0;
    for (const TFAT::TRun &r : rest->Runs)
        read += Int64(r.Count);
    const Int64 cb = FATClusterBytes(d);
    const bool readOn = cb <= 0 || read > rest->Byte / cb;
    // A folder whose chain did not break before its listing ended says only the files read
    // over its clusters: it is grouped with the files whose clusters others claim.
    // One whose walk along its own chain ended before its listing showed its end is read in
    // part.
    if (rest->At < 0 && rest->Fault != TFAT::TListingFault::None)
        return {TFileDoubtKind::FolderInPart, std::move(why)};
    if (rest->At < 0)
        return {TFileDoubtKind::Claimed, std::move(why)};
    return {rest->InPart && !readOn ? TFileDoubtKind::FolderInPart : TFileDoubtKind::FolderListing, std::move(why)};
}

}  // namespace

TFileDoubt FoundFileDoubt(int aFileNumber, Int64 FirstCluster)
{
    if (!OnOwnerThread() || Files.IsWrongNumber(aFileNumber))
        return {};
    const TFile &listed = Files.List[size_t(aFileNumber)];
    if (listed.FileInfo.aDeepAnalyse || listed.FileInfo.FirstCluster < 0 || Drives.IsWrongNumber(listed.FileInfo.aDriveNumber))
        return {};
    // A deleted FAT32 file read from another of its possible first clusters than the one its
    // entry and its search give (a start picked in the first-cluster question, a copy per
    // candidate): what is said is what speaks against that start.
    TFile other;
    bool elsewhere = false;
    if (FirstCluster >= 0 && FirstCluster != listed.FileInfo.FirstCluster && listed.FileInfo.blnDeleted
        && !listed.FileInfo.blnFolder && Drives.List[size_t(listed.FileInfo.aDriveNumber)].DriveSystem == dsFAT32) {
        other = listed;
        FAT.ChangeFileFirstCluster(other.FileInfo);  // an entry not searched yet: as its search puts it
        elsewhere = other.FileInfo.FirstCluster != FirstCluster;
        other.FileInfo.FirstCluster = FirstCluster;
    }
    const TFile &f = elsewhere ? other : listed;
    // A folder is said of only where the table has clusters of its listing free, its long name
    // was not read whole, or another live folder entry names its listing too (FAT); the last
    // is said first, and the folder grouped under it, whatever else is said of it.
    if (f.FileInfo.blnFolder) {
        const TDriveInfo &d = Drives.List[size_t(f.FileInfo.aDriveNumber)];
        if (d.DriveSystem != dsFAT12 && d.DriveSystem != dsFAT16 && d.DriveSystem != dsFAT32)
            return {};
        const TFileDoubt own = FolderDoubt(f, d);
        const QString shared = FAT.SharedListingDoubt(f);
        if (shared.isEmpty())
            return own;
        return {TFileDoubtKind::SharedListing, own.Reason.isEmpty() ? shared : shared + QLatin1String("; ") + own.Reason};
    }
    // A bad prognosis says the start is not of its type only where the file is written at all
    // (no output writes a file whose data is known to be wrong) and its start decodes (a
    // compression unit that does not reads as zeros, and says so itself). Another of a file's
    // starts begins as its type does: the search takes no other.
    const auto notItsType = [&] {
        return !elsewhere && StartNotOfItsType(aFileNumber) && FoundFileDataProblem(aFileNumber).isEmpty() &&
                       FoundFileUndecodedData(aFileNumber).isEmpty()
                   ? NotItsTypeDoubt(f.FileInfo.strName)
                   : QString();
    };
    // Every doubt that applies, one after another in this order; the first names the kind
    // the outputs group the file under.
    TFileDoubt doubt;
    const auto add = [&](TFileDoubtKind Kind, const QString &Why) {
        if (Why.isEmpty())
            return;
        if (doubt.Kind == TFileDoubtKind::None)
            doubt = {Kind, Why};
        else
            doubt.Reason += QLatin1String("; ") + Why;
    };
    switch (Drives.List[size_t(f.FileInfo.aDriveNumber)].DriveSystem) {
    case dsNTFS:
        add(TFileDoubtKind::Record, NTFS.TornRecordReason(f));
        add(TFileDoubtKind::Claimed, NTFS.ClaimedDataDoubt(f));
        add(TFileDoubtKind::NotItsType, notItsType());
        add(TFileDoubtKind::MarkedOnly, NTFS.DeletedDataDoubt(f));
        break;
    case dsFAT12:
    case dsFAT16:
    case dsFAT32:
        add(TFileDoubtKind::Claimed, FAT.ClaimedDataDoubt(f));
        add(TFileDoubtKind::NotItsType, notItsType());
        add(TFileDoubtKind::MarkedOnly, FAT.DeletedDataDoubt(f.FileInfo));
        add(TFileDoubtKind::BrokenChain, FAT.BrokenChainDoubt(f));
        add(TFileDoubtKind::CopiesDiffer, FAT.CopiesDifferDoubt(f));
        add(TFileDoubtKind::LongName, FAT.LongNameDoubt(f));
        break;
    default:
        break;
    }
    return doubt;
}

TFileDoubt FoundRootDoubt(int aDriveNumber)
{
    if (!OnOwnerThread() || Drives.IsWrongNumber(aDriveNumber))
        return {};
    const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
    if (d.DriveSystem != dsFAT12 && d.DriveSystem != dsFAT16 && d.DriveSystem != dsFAT32)
        return {};
    // A root read in part is said with its volume (UnreadVolumeText), the run failed for it.
    if (d.DamagedFolders.count(pcDriveRoot))
        return {};
    QString why = FAT.RootRestDoubt(aDriveNumber);
    if (why.isEmpty())
        return {};
    return {TFileDoubtKind::FolderListing, std::move(why)};
}

QString FoundFileRecordProblem(int aFileNumber)
{
    return FoundFileDoubt(aFileNumber).Reason;
}

QString FoundFileUndecodedData(int aFileNumber)
{
    if (!OnOwnerThread() || Files.IsWrongNumber(aFileNumber))
        return {};
    const TFile &f = Files.List[size_t(aFileNumber)];
    // Only NTFS keeps files in compression units.
    if (f.FileInfo.blnFolder || f.FileInfo.aDeepAnalyse || Drives.IsWrongNumber(f.FileInfo.aDriveNumber)
        || Drives.List[size_t(f.FileInfo.aDriveNumber)].DriveSystem != dsNTFS)
        return {};
    const TKey key = KeyOf(f, -1);
    {
        const std::lock_guard<std::mutex> lock(UndecodedLock);
        const auto it = UndecodedNotes.find(f.Id);
        if (it != UndecodedNotes.end() && it->second.Key == key && (it->second.Checked || !it->second.Reason.isEmpty()))
            return it->second.Reason;
    }
    const TFoundFileReader reader(aFileNumber);
    QString reason;
    if (reader.Damage().isEmpty()) {
        bool complete = false;
        reason = reader.UndecodedUnit(kUndecodedCheckBytes, complete);
    }
    NoteUndecoded(f.Id, key, reason, true);
    return reason;
}

TFoundFileReader::~TFoundFileReader() = default;

void TFoundFileReader::Prepare()
{
    TMap &m = *m_map;
    // The thumbnail is the preview's business, and may be large.
    if (m_file.FileInfo.Rare.get() && !m_file.FileInfo.Thumbnail().Image.isEmpty())
        m_file.FileInfo.EditThumbnail() = TThumbnail();
    m.Key = KeyOf(m_file, m_ads);
    TFileInfo &f = m_file.FileInfo;
    const int drive = f.aDriveNumber;
    if (Drives.IsWrongNumber(drive)) {
        m.Unusable = Failure(ENODEV, QStringLiteral("the drive of %1 is no longer in the drive list").arg(f.strName));
        return;
    }
    m_drive = std::make_unique<TDriveReader>(drive);
    const TDriveInfo &d = Drives.List[size_t(drive)];
    try {
        if (f.aDeepAnalyse) {
            // The scan read what the disk or image holds, whatever the boot sector claims.
            const TDriveExtent held = Drives.HeldExtent(drive);
            if (!held.Problem.isEmpty()) {
                m.Unusable = Failure(EIO, held.Problem);
                return;
            }
            Int64 offset = 0;
            if (!TAllFS::GetFileOffset(f, held.BytesPerSector, offset)) {
                m.Unusable = Failure(EINVAL, QStringLiteral("carved files cannot be read from a drive with sectors of %1 bytes")
                                                 .arg(held.BytesPerSector));
                return;
            }
            m_size = std::max<Int64>(0, f.aSize);
            // Never past what the scan read: there it found nothing.
            m.Add(std::min(m_size, std::max<Int64>(0, held.Bytes - offset)), offset);
            return;
        }
        if (f.blnFolder && m_ads < 0)
            return;  // a folder's own entry has no data
        if (d.DriveSystem == dsFAT12 || d.DriveSystem == dsFAT16 || d.DriveSystem == dsFAT32) {
            // An entry whose size no data area holds is damaged and shows nothing: mapping it
            // would follow a deleted file's free clusters over the whole volume.
            if (f.aSize > VolumeDataBytes(d)) {
                m.Damage = SizeBeyondVolumeProblem(d, f.aSize);
                if (!m.Damage.isEmpty())
                    return;
            }
            // A deleted FAT32 file lost the high half of its first cluster: its candidates are
            // worked out once (the entry in the list may have them already).
            FAT.ChangeFileFirstCluster(f);
            // A deleted file whose start another file holds now, or whose guessed start holds
            // nothing, shows what is there but is not written out as the file.
            m.Damage = FAT.DeletedDataProblem(f);
            m_size = std::max<Int64>(0, f.aSize);
            const Int64 cb = FATClusterBytes(d);
            const Int64 dataStart = Int64(d.FATInfo.DataFirstSector) * m_drive->BytesPerSector();
            std::vector<TFAT::TRun> runs = FAT.GetFileRuns(f, m_file.Id);
            Int64 clusters = 0;
            for (TFAT::TRun &r : runs) {
                clusters += r.Count;
                r.Count = Cardinal(clusters);
            }
            m.Chain = std::move(runs);
            m.ChainClusterBytes = cb;
            m.ChainDataStart = dataStart;
            m.ChainEnd = std::min(clusters * cb, m_size);
            return;
        }
        if (d.DriveSystem == dsNTFS) {
            TStreamMap s;
            QString why;
            switch (NTFS.GetStreamMap(m_file, m_ads, s, &why)) {
            case TNTFS::TStreamFind::Unreadable:
                m.Unusable = Failure(EIO, QStringLiteral("where the data of %1 lies cannot be read: %2").arg(f.strName, why));
                return;
            case TNTFS::TStreamFind::NoStream:
                return;
            case TNTFS::TStreamFind::Found:
                break;
            }
            // The main data ends at the entry's size (which the user may have raised to take
            // in slack); a stream at its own size.
            m_size = std::max<Int64>(0, m_ads < 0 ? f.aSize : s.RealSize);
            if (!s.Damage.isEmpty()) {
                m.Damage = s.Damage;
                m.Unusable = Failure(EUCLEAN, QStringLiteral("the data of %1 cannot be read: %2").arg(f.strName, s.Damage));
                return;
            }
            // A deleted file whose first data cluster a live file's runs hold now shows what
            // is there but is not written out as the file (the rule of e_uDeletedData.h).
            if (f.blnDeleted && !s.Resident) {
                const auto first = std::find_if(s.Runs.begin(), s.Runs.end(), [](const ntfs::TRun &r) { return !r.Sparse(); });
                if (first != s.Runs.end())
                    m.Damage = NTFS.DeletedDataProblem(drive, first->LCN);
            }
            if (s.Resident) {
                m.Resident = true;
                m.Value = std::move(s.Value);
                return;
            }
            if (s.InitializedSize < s.RealSize) {
                m.ZeroFrom = std::max<Int64>(0, s.InitializedSize);
                m.ZeroTo = s.RealSize;
            }
            const Int64 cs = Int64(TNTFS::GetSectorsPerCluster(d)) * m_drive->BytesPerSector();
            if (s.Runs.empty() || cs <= 0)
                return;
            const Int64 endVCN = s.Runs.back().VCN + s.Runs.back().Length;
            if (s.CompressionUnit <= 0) {
                // Runs from cluster 0 on; an unmapped gap ends the data.
                for (const ntfs::TRun &r : s.Runs) {
                    if (r.VCN * cs != m.MappedEnd())
                        break;
                    m.Add(r.Length * cs, r.Sparse() ? -1 : r.LCN * cs);
                }
                return;
            }
            // Compression units: one whose first cluster is sparse reads as zeros; one whose
            // last cluster is sparse holds packed data in the clusters before; any other is
            // stored as it is.
            const Int64 unit = s.CompressionUnit;
            m.UnitBytes = unit * cs;
            for (Int64 first = 0; first < endVCN;) {
                const Int64 clusters = std::min(unit, endVCN - first);
                const TClusterAt head = ClusterAt(s.Runs, first);
                if (head.Lcn < 0) {
                    // Every unit starting in this sparse stretch reads as zeros.
                    const Int64 stretchEnd = std::min(head.End, endVCN);
                    const Int64 next = std::min(endVCN, ((stretchEnd + unit - 1) / unit) * unit);
                    m.Add((next - first) * cs, -1);
                    first = next;
                    continue;
                }
                const bool packed = ClusterAt(s.Runs, first + unit - 1).Lcn < 0 || clusters < unit;
                if (packed) {
                    TUnit u{m.Packed.size(), 0};
                    for (Int64 c = first; c < first + clusters;) {
                        const TClusterAt at = ClusterAt(s.Runs, c);
                        if (at.Lcn < 0)
                            break;
                        const Int64 n = std::min(at.End, first + clusters) - c;
                        if (u.Count > 0 && m.Packed.back().Source + m.Packed.back().Length == at.Lcn * cs) {
                            m.Packed.back().Length += n * cs;
                        } else {
                            m.Packed.push_back({at.Lcn * cs, n * cs});
                            ++u.Count;
                        }
                        c += n;
                    }
                    m.Extents.push_back({m.MappedEnd(), clusters * cs, -1, Int64(m.Units.size())});
                    m.Units.push_back(u);
                } else {
                    for (Int64 c = first; c < first + clusters;) {
                        const TClusterAt at = ClusterAt(s.Runs, c);
                        const Int64 n = std::min(at.End, first + clusters) - c;
                        m.Add(n * cs, at.Lcn < 0 ? -1 : at.Lcn * cs);
                        c += n;
                    }
                }
                first += clusters;
            }
            return;
        }
        m.Unusable = Failure(ENOTSUP, QStringLiteral("%1 lies on a drive whose file system cannot be read").arg(f.strName));
    } catch (...) {
        m.Extents.clear();
        m.Chain.clear();
        m.Unusable = Failure(ENOMEM, QStringLiteral("where the data of %1 lies could not be worked out").arg(f.strName));
    }
}

bool TFoundFileReader::IsCurrentFor(const TFile &aFile, int ADSNumber) const
{
    return OnOwnerThread() && m_map->Key == KeyOf(aFile, ADSNumber);
}

QString TFoundFileReader::Damage() const
{
    return m_map->Damage;
}

QString TFoundFileReader::UndecodedUnit(Int64 MaxPackedBytes, bool &Complete) const
{
    Complete = true;
    const TMap &m = *m_map;
    if (m.Unusable.failed() || m.Resident || m.Units.empty())
        return {};
    std::vector<Byte> plain;
    Int64 packed = 0;
    for (const TExtent &e : m.Extents) {
        if (e.Start >= m_size)
            break;
        if (e.Unit < 0)
            continue;
        const TUnit &u = m.Units[size_t(e.Unit)];
        for (size_t p = u.First; p < u.First + u.Count; ++p)
            packed += m.Packed[p].Length;
        if (packed > MaxPackedBytes) {
            Complete = false;
            return {};
        }
        const Int64 n = std::min(e.Length, m_size - e.Start);
        plain.resize(size_t(n));
        Int64 got = 0;
        const TReadEnd end = ReadInto(e.Start, plain.data(), n, got);
        if (end.damaged())
            return end.Message;
        // A unit that cannot be read is a failure of the drive, not of the unit's bytes: the
        // reads that meet it say so themselves.
        if (end.failed()) {
            Complete = false;
            return {};
        }
    }
    return {};
}

TDataLayout TFoundFileReader::Layout() const
{
    const TMap &m = *m_map;
    TDataLayout layout;
    layout.Damage = m.Damage;
    if (!layout.Damage.isEmpty() || m.Resident)
        return layout;
    const Int64 limit = std::min(m_size, m.MappedEnd());
    std::vector<TByteRange> ranges;
    auto add = [&](Int64 from, Int64 to) {
        to = std::min(to, limit);
        if (from < to)
            ranges.push_back({from, to});
    };
    for (const TExtent &e : m.Extents)
        if (e.Unit < 0 && e.Source < 0)
            add(e.Start, e.Start + e.Length);
    add(m.ZeroFrom, m.ZeroTo);
    std::sort(ranges.begin(), ranges.end(), [](const TByteRange &a, const TByteRange &b) { return a.Start < b.Start; });
    for (const TByteRange &r : ranges) {
        if (!layout.Holes.empty() && r.Start <= layout.Holes.back().End)
            layout.Holes.back().End = std::max(layout.Holes.back().End, r.End);
        else
            layout.Holes.push_back(r);
    }
    return layout;
}

Int64 TFoundFileReader::StoredBytes() const
{
    Int64 stored = std::max<Int64>(0, m_size);
    for (const TByteRange &h : Layout().Holes)
        stored -= std::max<Int64>(0, std::min(h.End, m_size) - h.Start);
    return std::max<Int64>(0, stored);
}

Int64 FoundFileStoredBytes(int aFileNumber)
{
    if (Files.IsWrongNumber(aFileNumber) || Files.List[size_t(aFileNumber)].FileInfo.blnFolder)
        return 0;
    return TFoundFileReader(aFileNumber).StoredBytes();
}

TReadEnd TFoundFileReader::ReadInto(Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) const
{
    Got = 0;
    TMap &m = *m_map;
    if (m.Unusable.failed())
        return m.Unusable;
    if (Offset < 0 || Size < 0 || (Size > 0 && !Buffer))
        return Failure(EINVAL, QStringLiteral("bytes %1 to %2 are no range of a file").arg(Offset).arg(Offset + Size));
    if (Size == 0)
        return {};
    if (Offset >= m_size)
        return {TReadStatus::EndOfData, 0, {}};
    const Int64 want = std::min(Size, m_size - Offset);
    auto *out = static_cast<Byte *>(Buffer);
    TReadEnd end;
    TByteRange undecoded{-1, -1};  // the first unit of the read that does not decompress
    const std::lock_guard<std::mutex> lock(m.Lock);
    if (m.Resident) {
        if (Offset < Int64(m.Value.size())) {
            Got = std::min(want, Int64(m.Value.size()) - Offset);
            std::memcpy(out, m.Value.data() + Offset, size_t(Got));
        }
    } else if (!m.Chain.empty()) {
        // The run holding Offset, then the runs after it.
        const Int64 cb = m.ChainClusterBytes;
        size_t i = size_t(std::upper_bound(m.Chain.begin(), m.Chain.end(), Offset / cb,
                                           [](Int64 k, const TFAT::TRun &r) { return k < Int64(r.Count); })
                          - m.Chain.begin());
        for (; i < m.Chain.size() && Got < want; ++i) {
            const Int64 pos = Offset + Got;
            const Int64 in = pos - m.ChainStart(i);
            const Int64 n = std::min({want - Got, Int64(m.Chain[i].Count) * cb - pos, m.ChainEnd - pos});
            if (in < 0 || n <= 0)
                break;  // past the mapped data
            Int64 read = 0;
            end = m_drive->m_source->Read(m.ChainSource(i) + in, out + Got, n, read, true);
            Got += read;
            if (end.failed() || read < n)
                break;
        }
    } else {
        auto it = std::upper_bound(m.Extents.begin(), m.Extents.end(), Offset,
                                   [](Int64 v, const TExtent &e) { return v < e.Start; });
        if (it != m.Extents.begin())
            --it;
        for (; it != m.Extents.end() && Got < want; ++it) {
            const Int64 pos = Offset + Got;
            const Int64 in = pos - it->Start;
            if (in < 0 || in >= it->Length)
                break;  // past the mapped data
            const Int64 n = std::min(want - Got, it->Length - in);
            if (it->Unit >= 0) {
                if (m.DecodedUnit != it->Unit) {
                    m.DecodedUnit = -1;
                    const TUnit &u = m.Units[size_t(it->Unit)];
                    m.PackedBytes.clear();
                    for (size_t p = u.First; p < u.First + u.Count; ++p) {
                        const TPacked &piece = m.Packed[p];
                        const size_t at = m.PackedBytes.size();
                        m.PackedBytes.resize(at + size_t(piece.Length));
                        Int64 read = 0;
                        end = m_drive->m_source->Read(piece.Source, m.PackedBytes.data() + at, piece.Length, read, true);
                        if (end.failed())
                            break;
                    }
                    if (end.failed())
                        break;
                    // A unit whose packed bytes do not decode is damage: what decoded before
                    // the fault cannot be told from bytes the fault made up, so the whole unit
                    // reads as zeros and the read says so. The units around it stay readable.
                    m.Plain.assign(size_t(m.UnitBytes), 0);
                    // NTFS stores every chunk it does not compress whole: a shorter one is damage.
                    const auto decoded = plendor::Lznt1Decompress(m.PackedBytes, m.Plain, plendor::Lznt1Stored::Whole);
                    m.DecodedBad = decoded.status != plendor::Lznt1Status::Ok;
                    if (m.DecodedBad)
                        std::fill(m.Plain.begin(), m.Plain.end(), Byte(0));
                    m.DecodedUnit = it->Unit;
                }
                if (m.DecodedBad && undecoded.Start < 0)
                    undecoded = {it->Start, std::min(it->Start + it->Length, m_size)};
                std::memcpy(out + Got, m.Plain.data() + in, size_t(n));
                Got += n;
            } else if (it->Source < 0) {
                std::memset(out + Got, 0, size_t(n));
                Got += n;
            } else {
                Int64 read = 0;
                end = m_drive->m_source->Read(it->Source + in, out + Got, n, read, true);
                Got += read;
                if (end.failed())
                    break;
            }
        }
    }
    // Past the initialized size: zeros.
    const Int64 zeroFrom = std::max(m.ZeroFrom, Offset), zeroTo = std::min(m.ZeroTo, Offset + Got);
    if (zeroTo > zeroFrom)
        std::memset(out + (zeroFrom - Offset), 0, size_t(zeroTo - zeroFrom));
    if (end.failed())
        return end;
    if (undecoded.Start >= 0) {
        const QString why = UndecodableUnitText(undecoded);
        if (m_ads == -1 && m_id != 0)
            NoteUndecoded(m_id, m.Key, why, false);
        return {TReadStatus::Damaged, EUCLEAN, why};
    }
    return Got < Size ? TReadEnd{TReadStatus::EndOfData, 0, {}} : TReadEnd{};
}

TReadBytes TFoundFileReader::Read(Int64 Offset, Int64 Size) const
{
    TReadBytes r;
    r.Id = m_id;
    Int64 got = 0;
    if (Offset < 0 || Size <= 0) {
        r.End = ReadInto(Offset, nullptr, std::max<Int64>(Size, 0), got);
        return r;
    }
    // Never more room than the data holds from Offset.
    if (!MakeRoom(r, std::max<Int64>(0, std::min(Size, m_size - Offset))))
        return r;
    r.End = ReadInto(Offset, r.Data.data(), r.Data.size(), got);
    r.Data.truncate(qsizetype(got));
    if (!r.End.failed() && got < Size)
        r.End.Status = TReadStatus::EndOfData;
    return r;
}
