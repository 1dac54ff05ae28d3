// Folders of a cut NTFS volume whose listing the image cannot give whole.
//
// A folder's entries are found from its children's own MFT records (each names its folder
// in its $FILE_NAME), not from the folder's index. So as long as every MFT record lies in
// the image, every folder is listed whole, wherever its index blocks lie. What the cut can
// take away is records: those that lie past the end, and the names a file keeps in extension
// records when its attribute list lies past the end. Which folders lose entries by that, the
// folders' indexes tell: each names its live children by record number and name. A folder
// is marked damaged when
//   - its index names a record that lies past the end, or a name that it does not show of a
//     file whose names could not all be read (the extension records still there say where
//     such a file's other names were);
//   - its index lies (partly) past the end, or one of its blocks in use cannot be read or
//     parsed, while a record in use, by the MFT's bitmap, lies past the end, so that it
//     cannot tell whether that file was its own;
//   - its own record lies past the end while entries found elsewhere name it (they are
//     shown under lost and found), or it is the root and its record is missing;
//   - it is a deleted folder in which no file was found while records that may hold
//     deleted files lie past the end: no index names deleted files, and "empty" would say
//     that its files never existed.
// A live folder whose index is whole is never marked for deleted files it may have lost.
#include "engine/ntfs/e_uNTFS.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPump.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/ntfs/e_NtfsRecordWalk.h"

#include <QStringList>
#include <algorithm>
#include <set>
#include <tuple>

using namespace ntfs;

namespace {

// A folder index larger than this is not read for the check (some 2 million entries).
constexpr Int64 kMaxIndexBytes = Int64(256) << 20;
// Index blocks are 4 KiB where Windows and mkntfs make them; larger ones come from damage.
constexpr Int64 kMaxBlockBytes = Int64(64) << 10;
constexpr Int64 kPieceBytes = Int64(1) << 20;

// Where a name of the root is listed: system files in the system-data folder.
Int64 rootCode(const QString &Name)
{
    return Name.startsWith(QLatin1Char('$')) && !Name.contains(QLatin1Char('.')) ? Int64(pcNTFSSystemData)
                                                                                 : Int64(pcDriveRoot);
}

}  // namespace

void TNTFS::NoteFolderIndex(const TDriveInfo &d, int aDriveNumber, Bytes Record, const TAttribute &a,
                            TFolderIndex &Index)
{
    if ((a.Type != atIndexRoot && a.Type != atIndexAllocation && a.Type != atBitmap) || a.NameLength != 4 ||
        a.Name(Record) != QLatin1String("$I30"))
        return;
    if (a.Type == atIndexRoot) {
        const Bytes v = a.Value(Record);
        Index.Root.assign(v.begin(), v.end());
    } else if (a.Type == atIndexAllocation) {
        if (a.FirstVCN == 0)
            Index.AllocationSize = a.RealSize;
        const std::vector<TRun> runs = TNTFSWalk::DecodeRuns(d, Record, a);
        Index.AllocationRuns.insert(Index.AllocationRuns.end(), runs.begin(), runs.end());
    } else if (!a.NonResident) {
        const Bytes v = a.Value(Record);
        Index.Bitmap.assign(v.begin(), v.end());
        Index.BitmapKnown = true;
    } else if (a.FirstVCN == 0) {
        // One bit per index block: a folder of a million entries needs some 4 KiB.
        const Int64 want = std::min<Int64>(a.RealSize, 1 << 20);
        Index.Bitmap = TNTFSWalk::ReadRuns(d, aDriveNumber, TNTFSWalk::DecodeRuns(d, Record, a), want);
        Index.BitmapKnown = Int64(Index.Bitmap.size()) == want;
    }
}

// Reads the in-use blocks of a folder's index allocation and appends the entries of those
// that are whole in the image; true when one of them lies past the end of the image.
// Unreadable is set when the index cannot be read whole for another reason: its root or an
// in-use block cannot be read or parsed (torn by a power cut, never written, in a hole), so
// that the names it held are unknown.
bool TNTFS::FolderIndexPastEnd(const TDriveInfo &d, int aDriveNumber, const TFolderIndex &f,
                               std::vector<TIndexEntry> &entries, bool &Unreadable)
{
    Unreadable = false;
    if (f.Root.empty())  // the root was in an extension record past the end, or is missing
        return f.PastEnd;
    TIndexRoot root;
    Unreadable = ParseIndexRoot(f.Root, root, entries) != TIndexResult::Ok;
    if (f.AllocationRuns.empty() || f.AllocationSize <= 0) {
        // A root pointing to sub-nodes whose allocation was in a record past the end, or is
        // gone.
        Unreadable = Unreadable || (root.HasSubNodes && !f.PastEnd);
        return f.PastEnd && root.HasSubNodes;
    }
    const Int64 bps = d.BytesPerSector;
    const Int64 spc = GetSectorsPerCluster(d);
    const Int64 cs = spc * bps;
    const Int64 block = root.BlockBytes;
    // Blocks of a size NTFS never writes, or an allocation too large to read for the check:
    // what the blocks name is not known.
    if (bps <= 0 || block < bps || block % bps != 0 || block > kMaxBlockBytes || f.AllocationSize > kMaxIndexBytes) {
        Unreadable = true;
        return false;
    }
    const Int64 total = f.AllocationSize / block * block;
    const auto inUse = [&](Int64 b) {
        if (!f.BitmapKnown)
            return true;
        const std::size_t byte = std::size_t(b / 8);
        return byte < f.Bitmap.size() && (f.Bitmap[byte] >> (b % 8)) & 1;
    };
    // The allocation is read in pieces of up to 1 MiB, each run's part of a piece in one
    // request; a block may lie in two runs.
    const Int64 piece = std::max(block, kPieceBytes / block * block);
    std::vector<Byte> buf;
    std::vector<Int64> readBytes;  // per block of the piece: bytes read
    std::vector<Byte> pastEnd;     // per block of the piece: some of it lies past the end
    bool anyPastEnd = false;
    for (Int64 from = 0; from < total; from += piece) {
        const Int64 to = std::min(total, from + piece);
        const Int64 firstBlock = from / block, endBlock = to / block;
        bool any = false;
        for (Int64 b = firstBlock; b < endBlock && !any; ++b)
            any = inUse(b);
        if (!any)
            continue;
        buf.assign(std::size_t(to - from), 0);
        readBytes.assign(std::size_t(endBlock - firstBlock), 0);
        pastEnd.assign(std::size_t(endBlock - firstBlock), 0);
        // Adds the bytes [s, e) of the allocation to the blocks they fall in.
        const auto account = [&](Int64 s, Int64 e, bool past) {
            for (Int64 b = s / block; b * block < e; ++b) {
                const Int64 overlap = std::min(e, (b + 1) * block) - std::max(s, b * block);
                if (past)
                    pastEnd[std::size_t(b - firstBlock)] = 1;
                else
                    readBytes[std::size_t(b - firstBlock)] += overlap;
            }
        };
        for (const TRun &r : f.AllocationRuns) {
            // Runs are decoded from the record: a first cluster beyond the allocation is damage.
            if (r.Sparse() || r.VCN < 0 || r.VCN > total / cs)
                continue;
            const Int64 s = std::max(from, r.VCN * cs);
            const Int64 e = std::min(to, (r.VCN + r.Length) * cs);
            if (e <= s)
                continue;
            const Int64 sector = r.LCN * spc + (s - r.VCN * cs) / bps;
            const Int64 got = TNTFSWalk::ReadVolumeInto(d, aDriveNumber, sector, (e - s) / bps, buf.data() + (s - from));
            account(s, s + got, false);
            if (s + got < e && TNTFSWalk::PastEnd(d, sector + got / bps, (e - s - got) / bps))
                account(s + got, e, true);
        }
        for (Int64 b = firstBlock; b < endBlock; ++b) {
            if (!inUse(b))
                continue;
            if (pastEnd[std::size_t(b - firstBlock)]) {
                anyPastEnd = true;
                continue;
            }
            if (readBytes[std::size_t(b - firstBlock)] != block) {
                Unreadable = true;
                continue;
            }
            const std::span<Byte> node(buf.data() + (b * block - from), std::size_t(block));
            // A damaged block still gives the entries before the damage; the rest are unknown.
            if (ParseIndexBlock(node, entries) != TIndexResult::Ok)
                Unreadable = true;
        }
    }
    return anyPastEnd;
}

void TNTFS::MarkDamagedFolders(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return;
    TDriveInfo &d = Drives.List[aDriveNumber];
    std::set<Int64> &damaged = d.DamagedFolders;
    damaged.clear();
    if (d.MissingBytes <= 0 || d.BytesPerSector <= 0 || d.NTFSInfo.MFTRecordSize <= 0)
        return;
    const auto mark = [&damaged](Int64 Number) { damaged.insert(Number); };
    const std::vector<Int64> &s = d.NTFSInfo.MFTStructure;
    const Int64 perRecord = d.NTFSInfo.MFTRecordSize / d.BytesPerSector;
    // The MFT's own record past the end: nothing of the volume can be listed.
    if (s.empty()) {
        if (d.NTFSInfo.MFTFirstSector > 0 && TNTFSWalk::PastEnd(d, d.NTFSInfo.MFTFirstSector, perRecord))
            mark(pcDriveRoot);
        return;
    }
    enum : Byte { kWhole = 0, kRecordPastEnd = 1, kNamesPastEnd = 2 };
    std::vector<Byte> lost(s.size(), kWhole);
    const TMftMap &map = MftMap(aDriveNumber);
    // Whether a live file's record may be among those past the end: the MFT's bitmap says
    // which records are in use (all of them may be when the bitmap is not there).
    bool liveRecordPastEnd = false, freeRecordPastEnd = false;
    const std::vector<Byte> &usage = d.NTFSInfo.MFTUsage;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0 || !TNTFSWalk::MFTPastEnd(d, map, s[i], perRecord))
            continue;
        lost[i] = kRecordPastEnd;
        const bool known = i / 8 < usage.size();
        const bool inUse = known && (usage[i / 8] >> (i % 8)) & 1;
        liveRecordPastEnd = liveRecordPastEnd || !known || inUse;
        freeRecordPastEnd = freeRecordPastEnd || !known || !inUse;
    }
    for (Int64 r : m_pastEndRecords)
        if (r >= 0 && r < Int64(lost.size()) && lost[std::size_t(r)] == kWhole)
            lost[std::size_t(r)] = kNamesPastEnd;

    // The root's record past the end: neither its own entries nor the system files it
    // names can be told.
    if (s.size() > 5 && lost[5] == kRecordPastEnd) {
        mark(pcDriveRoot);
        mark(pcNTFSSystemData);
    }
    for (Int64 p : Drives.GetFoundPosParentClusters(aDriveNumber))
        if (p >= 0 && p < Int64(lost.size()) && lost[std::size_t(p)] == kRecordPastEnd)
            mark(p);
    // Whether the folder listed under Code shows Record under Name.
    const auto shows = [aDriveNumber](Int64 Code, Int64 Record, const QString &Name) {
        if (const std::vector<Int64> *children = Drives.FindParentClusters(aDriveNumber, Code))
            for (Int64 n : *children)
                if (!Files.IsWrongNumber(n) && Files.List[std::size_t(n)].FileInfo.FirstCluster == Record &&
                    Files.List[std::size_t(n)].FileInfo.strName == Name)
                    return true;
        return false;
    };
    const auto codeOf = [](Int64 Folder, const QString &Name) { return Folder == 5 ? rootCode(Name) : Folder; };
    // A file whose attribute list lies past the end shows only the names of its base record;
    // its other names are in extension records that are still there.
    for (const TExtensionName &n : m_extensionNames)
        if (n.Base >= 0 && n.Base < Int64(lost.size()) && lost[std::size_t(n.Base)] == kNamesPastEnd &&
            !shows(codeOf(n.Parent, n.Name), n.Base, n.Name))
            mark(codeOf(n.Parent, n.Name));
    // Which folders the missing records belonged to, their indexes tell. The index blocks
    // are read in the order they lie on the volume.
    const auto firstCluster = [](const TFolderIndex &f) {
        for (const TRun &r : f.AllocationRuns)
            if (!r.Sparse())
                return r.LCN;
        return Int64(-1);
    };
    std::stable_sort(m_folderIndexes.begin(), m_folderIndexes.end(),
                     [&](const TFolderIndex &x, const TFolderIndex &y) { return firstCluster(x) < firstCluster(y); });
    std::vector<TIndexEntry> entries;
    std::vector<std::pair<Int64, TIndexEntry>> named;  // by the folder listing them
    std::size_t done = 0;
    for (const TFolderIndex &f : m_folderIndexes) {
        if (++done % 256 == 0) {
            ProcessMessages();
            if (!blnAnalysing)
                return;
        }
        entries.clear();
        const bool isRoot = f.Record == 5;
        if (f.Deleted) {
            // A deleted folder holds deleted files only, which no index names. When records
            // that may hold deleted files lie past the end and none of its files was found,
            // they most likely lay there: "empty" would say they never existed.
            const std::vector<Int64> *children = Drives.FindParentClusters(aDriveNumber, f.Record);
            if (freeRecordPastEnd && (!children || children->empty()))
                mark(f.Record);
        }
        // An index not read whole cannot say whether a live file past the end was its own;
        // what its whole blocks say still counts. A deleted folder's blocks may hold anything
        // since it was deleted: only those past the end count for it.
        bool unreadable = false;
        const bool indexPastEnd = FolderIndexPastEnd(d, aDriveNumber, f, entries, unreadable);
        if ((indexPastEnd || (unreadable && !f.Deleted)) && (liveRecordPastEnd || f.PastEnd))
            mark(isRoot ? Int64(pcDriveRoot) : f.Record);
        for (const TIndexEntry &e : entries) {
            // The short name of a file listed under its long name adds nothing.
            if (e.NameSpace == 2 || e.Record < 0 || e.Record >= Int64(lost.size()))
                continue;
            const Byte l = lost[std::size_t(e.Record)];
            const Int64 code = isRoot ? rootCode(e.Name) : f.Record;
            if (l == kRecordPastEnd || (l == kNamesPastEnd && !shows(code, e.Record, e.Name)))
                mark(code);
            if (l == kRecordPastEnd && !f.Deleted)
                named.push_back({code, e});
        }
    }
    AddEntriesPastEnd(aDriveNumber, named);
}

// The entries a live folder's index names whose records lie past the end: listed from the
// index's copy of their names, sizes and times, with a bad prognosis; reading them says
// that their record lies past the end. A folder among them is damaged: nothing of its
// listing is there.
void TNTFS::AddEntriesPastEnd(int aDriveNumber, const std::vector<std::pair<Int64, TIndexEntry>> &Named)
{
    std::set<std::tuple<Int64, Int64, QString>> added;
    for (const auto &[code, e] : Named) {
        if (!added.insert({code, e.Record, e.Name}).second)
            continue;
        TFileInfo info;
        TFiles::ClearInfo(info, aDriveNumber);
        info.blnFolder = e.Flags & 0x10000000;
        info.FirstCluster = e.Record;
        info.strName = e.Name;
        info.aSize = info.blnFolder ? 0 : e.Size;
        info.DefaultSize = info.aSize;
        info.intPrognosis = prBad;
        info.Atributes.blnReadOnly = e.Flags & 0x01;
        info.Atributes.blnHidden = e.Flags & 0x02;
        info.Atributes.blnSystem = e.Flags & 0x04;
        info.Atributes.blnArchive = e.Flags & 0x20;
        info.TimeStamp.dtCreated = NtfsFileTimeToDateTime(e.Created);
        info.TimeStamp.dtModified = NtfsFileTimeToDateTime(e.Modified);
        info.TimeStamp.dtAccessed = NtfsFileTimeToDateTime(e.Accessed);
        if (code == pcNTFSSystemData)
            AddSystemDataFolder(aDriveNumber);
        if (Files.Add(info, code, true) >= 0 && info.blnFolder)
            Drives.List[aDriveNumber].DamagedFolders.insert(e.Record);
    }
}

bool TNTFS::MayNameUserFile(const TDriveInfo &d, Int64 Record)
{
    // A record the MFT's bitmap calls free held nothing an index may still name. Records 0 to
    // 15 are the volume's own files and its reserved records, which NTFS marks in use without
    // a name: they are no user's files.
    const std::vector<Byte> &usage = d.NTFSInfo.MFTUsage;
    const bool known = Record >= 0 && std::size_t(Record / 8) < usage.size();
    return Record >= 16 && (!known || (usage[std::size_t(Record / 8)] >> (Record % 8)) & 1);
}

// Records in use that the walk could not make an entry of: their signature or header is
// damaged, or no name of theirs can be read, or they lie where the MFT's damaged run list does
// not say. The indexes of the live folders found still name such a file, with the size and
// times they keep of it: it is listed from there, Bad, as a record past the end of a cut image
// is (AddEntriesPastEnd), and reading it says that its record cannot be read. The indexes are
// read only when there is such a record.
void TNTFS::ListUnreadRecords(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return;
    const TDriveInfo &d = Drives.List[aDriveNumber];
    std::set<Int64> unread;
    for (Int64 r : m_unreadRecords)
        if (MayNameUserFile(d, r))
            unread.insert(r);
    const auto volume = m_volumes.find(aDriveNumber);
    const bool unplaced = volume != m_volumes.end() && !volume->second.Unplaced.empty();
    if (unread.empty() && !unplaced)
        return;
    const auto sought = [&](Int64 r) {
        return unread.count(r) || (unplaced && RecordUnplaced(aDriveNumber, r) && MayNameUserFile(d, r));
    };
    std::set<Int64> folders{5};
    for (const TFile &f : Files.List)
        if (f.FileInfo.aDriveNumber == aDriveNumber && f.FileInfo.blnFolder && !f.FileInfo.blnDeleted &&
            !f.FileInfo.aDeepAnalyse && f.FileInfo.FirstCluster >= 0)
            folders.insert(f.FileInfo.FirstCluster);
    std::vector<TIndexEntry> entries;
    std::vector<std::pair<Int64, TIndexEntry>> named;
    std::size_t done = 0;
    for (Int64 folder : folders) {
        if (++done % 256 == 0) {
            ProcessMessages();
            if (!blnAnalysing)
                return;
        }
        Int64 sector = 0;
        if (!RecordSector(d, aDriveNumber, sector, folder == 0, folder))
            continue;
        TFolderIndex index;
        index.Record = folder;
        TNTFSWalk::Walk(*this, d, aDriveNumber, folder, sector, {}, [&](Bytes rec, const TAttribute &a) {
            NoteFolderIndex(d, aDriveNumber, rec, a, index);
            return TNTFSWalk::TVisit::Next;
        });
        std::sort(index.AllocationRuns.begin(), index.AllocationRuns.end(),
                  [](const TRun &x, const TRun &y) { return x.VCN < y.VCN; });
        entries.clear();
        bool unreadable = false;
        FolderIndexPastEnd(d, aDriveNumber, index, entries, unreadable);
        for (const TIndexEntry &e : entries)
            if (e.NameSpace != 2 && sought(e.Record))
                named.push_back({folder == 5 ? rootCode(e.Name) : folder, e});
    }
    AddEntriesPastEnd(aDriveNumber, named);
}

void TNTFS::SayUnplacedRecords(int aDriveNumber)
{
    const auto volume = m_volumes.find(aDriveNumber);
    if (Drives.IsWrongNumber(aDriveNumber) || volume == m_volumes.end() ||
        (volume->second.Unplaced.empty() && volume->second.Relocated.empty()))
        return;
    const TVolumeState &v = volume->second;
    // The records not where the runs put them: those unplaced and those found elsewhere.
    std::vector<std::pair<Int64, Int64>> u;
    {
        std::vector<std::pair<Int64, Int64>> all = v.Unplaced;
        for (const TVolumeState::TRelocated &r : v.Relocated)
            all.push_back({r.Number, r.Number + 1});
        std::sort(all.begin(), all.end());
        for (const auto &[from, end] : all) {
            if (!u.empty() && u.back().second >= from)
                u.back().second = std::max(u.back().second, end);
            else
                u.push_back({from, end});
        }
    }
    Int64 lost = 0;
    for (const auto &[first, end] : u)
        lost += end - first;
    // The first few stretches by number; a run list damaged all through has many.
    constexpr std::size_t kNamed = 4;
    QStringList named;
    for (std::size_t i = 0; i < u.size() && i < kNamed; ++i)
        named << (u[i].second - u[i].first == 1
                      ? QStringLiteral("record %1").arg(FormatNumber(u[i].first))
                      : QStringLiteral("records %1 to %2").arg(FormatNumber(u[i].first), FormatNumber(u[i].second - 1)));
    if (u.size() > kNamed)
        named << QStringLiteral("%1 more stretches").arg(u.size() - kNamed);
    TDriveInfo &d = Drives.List[aDriveNumber];
    const Int64 moved = Int64(v.Relocated.size());
    // Records the runs put where another record, or none, lies may be the damaged ones, not the list.
    const bool misplaced = !v.Misplaced.empty() || !v.AtBoot.empty() || moved > 0;
    const QString others = QStringLiteral("the files and folders they held are listed only where a folder still names them");
    QString rest = others;
    if (moved == lost)
        rest = QStringLiteral("each was found at another place of the MFT, in a record whose header names it, and read "
                              "from there");
    else if (moved > 0)
        rest = QStringLiteral("%1 of them were found at other places of the MFT, in records whose headers name them, "
                              "and read from there; the files and folders the others held are listed only where a "
                              "folder still names them")
                   .arg(FormatNumber(moved));
    d.ReadProblem = (misplaced ? QStringLiteral("the run list of its MFT does not place %1 of its %2 records where they "
                                                "lie (%3): the list or those records are damaged; %4")
                                     .arg(FormatNumber(lost), FormatNumber(v.Records), named.join(QStringLiteral(", ")),
                                          rest)
                               : QStringLiteral("the run list of its MFT is damaged and does not say where %1 of its %2 "
                                                "records lie (%3): %4")
                                     .arg(FormatNumber(lost), FormatNumber(v.Records), named.join(QStringLiteral(", ")),
                                          others));
    d.ReadInPart = true;
    if (moved < lost)
        d.DamagedFolders.insert(pcDriveRoot);
}
