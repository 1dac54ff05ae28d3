// The table's other copy: read a piece at a time where a chain breaks in the table, and what
// a file read through it says of it.
#include "engine/fat/e_uFATCopies.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundPaths.h"
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATChainIntoFree.h"
#include "engine/fat/e_uFATClaims.h"
#include "engine/fat/e_uFATLiveOwners.h"
#include "engine/fat/e_uFATReadFrom.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {

// Entries per piece of the other copy read at once (64 KiB of a FAT32 copy), and the pieces
// kept: a few megabytes, whatever the volume.
constexpr Int64 kPieceEntries = 16384;
constexpr size_t kPiecesKept = 64;
// Entries per read when the whole copy is looked through (1 MiB of a FAT32 copy).
constexpr Int64 kPassEntries = 262144;

Cardinal valueMask(const TDriveInfo &d)
{
    // FAT32 entries hold 28 bits; the top four are reserved.
    return d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
}

// The byte of a copy where the entry of Cluster begins.
Int64 entryByte(TDriveSystem System, Int64 Cluster)
{
    return System == dsFAT12 ? Cluster * 3 / 2 : Cluster * (System == dsFAT32 ? 4 : 2);
}

// Why an entry holding Value ends a chain, as its value alone says (a free entry: Free).
TChainEnd valueEnd(const TDriveInfo &d, Cardinal Value)
{
    const Cardinal v = Value & valueMask(d);
    const Cardinal bad = FATBadClusterMark(d.DriveSystem);
    if (v == 0)
        return TChainEnd::Free;
    if (v > bad)
        return TChainEnd::EndMark;
    if (v == bad)
        return TChainEnd::Bad;
    if (v == 1 || v >= bad - 7)
        return TChainEnd::Reserved;
    return FATIsDataCluster(d, v) ? TChainEnd::None : TChainEnd::PastEnd;
}

QString copyName(int Copy)
{
    return Copy == 0 ? QStringLiteral("first") : QStringLiteral("second");
}

// What the entry that ended a chain holds, as a noun ("a free entry").
QString endNoun(TChainEnd End)
{
    switch (End) {
    case TChainEnd::Free: return QStringLiteral("a free entry");
    case TChainEnd::Unread: return QStringLiteral("an entry that could not be read");
    case TChainEnd::Reserved: return QStringLiteral("a reserved value");
    case TChainEnd::Bad: return QStringLiteral("the bad-cluster mark");
    case TChainEnd::PastEnd: return QStringLiteral("a cluster past the end of the volume");
    case TChainEnd::EndMark: return QStringLiteral("an end of chain before its size");
    case TChainEnd::None: break;
    }
    return {};
}

// How a chain ends there, said of the file ("its chain ends at a free entry of the FAT").
QString endSentence(TChainEnd End)
{
    switch (End) {
    case TChainEnd::Free: return QStringLiteral("its chain ends at a free entry of the FAT");
    case TChainEnd::Unread: return QStringLiteral("its chain ends at an entry of the FAT that could not be read");
    case TChainEnd::Reserved: return QStringLiteral("its chain ends at a reserved value of the FAT");
    case TChainEnd::Bad: return QStringLiteral("its chain ends at a bad-cluster mark of the FAT");
    case TChainEnd::PastEnd: return QStringLiteral("its chain ends at a value of the FAT past the end of the volume");
    case TChainEnd::EndMark:  // ends the data: nothing is read on after it
    case TChainEnd::None: break;
    }
    return {};
}

// What the other copy holds where the table ended a chain for Why, said after it: ", in both
// copies" where it ends the chain the same way, else what it holds (", and an end of chain
// before its size in the other copy"); nothing where there is no other copy or its entry could
// not be read (Other None).
QString otherCopyHolds(TChainEnd Other, TChainEnd Why)
{
    if (Other == TChainEnd::None)
        return {};
    if (Other == Why)
        return QStringLiteral(", in both copies");
    return QStringLiteral(", and %1 in the other copy").arg(endNoun(Other));
}

}  // namespace

TChainEnd TFAT::OtherCopyEnd(const TDriveInfo &d, Int64 Cluster) const
{
    const std::optional<Cardinal> other = OtherCopyEntry(d, Cluster);
    if (!other)
        return TChainEnd::None;
    return valueEnd(d, *other);
}

void TFAT::SetUpOtherCopy(TDriveInfo &d, int Read, std::vector<Int64> Unread)
{
    d.FATInfo.OtherCopy.reset();
    const std::vector<Cardinal> &table = d.FATInfo.FATTable;
    if (d.FATInfo.FATCount < 2 || table.size() <= 2)
        return;
    auto other = std::make_shared<TFATOtherCopy>();
    other->Table = table.data();
    other->TableSize = Int64(table.size());
    other->TableCopy = Read;
    other->Copy = 1 - Read;
    std::sort(Unread.begin(), Unread.end());
    other->TableUnread = std::move(Unread);
    d.FATInfo.OtherCopy = std::move(other);
}

TFATOtherCopy *TFAT::OtherCopyOf(const TDriveInfo &d) const
{
    const std::vector<Cardinal> &table = d.FATInfo.FATTable;
    if (d.FATInfo.FATCount < 2 || table.size() <= 2 || d.BytesPerSector <= 0)
        return nullptr;
    std::shared_ptr<TFATOtherCopy> &kept = d.FATInfo.OtherCopy;
    if (kept && kept->IsOf(table))
        return kept.get();
    // A table read in another session (an analysis file): the boot sector says which copy
    // the file system keeps, and so which one it was.
    int read = 0;
    const QByteArray boot = ReadVolumeSectors(d, 0, 1);
    TFATBootFields fields;
    if (boot.size() >= 512
        && DecodeFATBootFields(std::span<const Byte>(reinterpret_cast<const Byte *>(boot.constData()), 512), fields))
        read = FATKeptCopy(d.DriveSystem, fields, d.FATInfo.FATCount);
    auto other = std::make_shared<TFATOtherCopy>();
    other->Table = table.data();
    other->TableSize = Int64(table.size());
    other->TableCopy = read;
    other->Copy = 1 - read;
    kept = std::move(other);
    return kept.get();
}

bool TFAT::ReadOtherCopyEntries(const TDriveInfo &d, const TFATOtherCopy &Other, Int64 FirstEntry, Int64 Count,
                                std::vector<Cardinal> &Values) const
{
    Values.clear();
    const Int64 bps = d.BytesPerSector;
    const TDriveSystem system = d.DriveSystem;
    if (bps <= 0 || Count <= 0)
        return false;
    const Int64 copyFirst = Int64(d.FATInfo.FATFirstSector) + Int64(Other.Copy) * d.FATInfo.FATSize;
    const Int64 from = entryByte(system, FirstEntry) / bps;
    // FAT12 entries straddle bytes: one more byte than the last entry's first.
    const Int64 lastByte = entryByte(system, FirstEntry + Count - 1) + (system == dsFAT32 ? 3 : 1);
    const Int64 to = std::min<Int64>(d.FATInfo.FATSize, lastByte / bps + 1);
    if (to <= from)
        return false;
    const QByteArray bytes = ReadTableSectors(d, copyFirst + from, to - from, 0, nullptr);
    if (bytes.isEmpty())
        return false;
    const Byte *p = reinterpret_cast<const Byte *>(bytes.constData());
    const Int64 base = from * bps, size = Int64(bytes.size());
    Values.assign(size_t(Count), 0);
    for (Int64 i = 0; i < Count; ++i) {
        const Int64 c = FirstEntry + i;
        const Int64 o = entryByte(system, c) - base;
        if (c < 2)
            continue;
        if (o + (system == dsFAT16 || system == dsFAT12 ? 2 : 4) > size)
            break;
        if (system == dsFAT32)
            Values[size_t(i)] = plendor::GetLE32(p + o);
        else if (system == dsFAT16)
            Values[size_t(i)] = plendor::GetLE16(p + o);
        else
            Values[size_t(i)] = c % 2 == 0 ? Cardinal((p[o + 1] * 256 + p[o]) & 0xFFF) : Cardinal((p[o + 1] * 16 + p[o] / 16) & 0xFFF);
    }
    return true;
}

std::optional<Cardinal> TFAT::OtherCopyEntry(const TDriveInfo &d, Int64 Cluster) const
{
    TFATOtherCopy *other = OtherCopyOf(d);
    if (!other || Cluster < 2 || Cluster >= other->TableSize)
        return std::nullopt;
    const Int64 piece = Cluster / kPieceEntries;
    auto it = other->Pieces.find(piece);
    if (it == other->Pieces.end()) {
        if (other->Pieces.size() >= kPiecesKept)
            other->Pieces.clear();
        std::vector<Cardinal> values;
        const Int64 first = piece * kPieceEntries;
        ReadOtherCopyEntries(d, *other, first, std::min(kPieceEntries, other->TableSize - first), values);
        it = other->Pieces.emplace(piece, std::move(values)).first;
    }
    const size_t i = size_t(Cluster - piece * kPieceEntries);
    if (i >= it->second.size())
        return std::nullopt;
    return it->second[i];
}

bool TFAT::OtherCopyNames(const TDriveInfo &d, Int64 Cluster) const
{
    TFATOtherCopy *other = OtherCopyOf(d);
    if (!other || Cluster < 0 || Cluster >= other->TableSize)
        return false;
    if (!other->NamedMade) {
        // One pass over the whole copy, in large reads; a part that cannot be read names nothing.
        other->NamedMade = true;
        other->Named.assign(size_t((other->TableSize + 63) / 64), 0);
        const Cardinal mask = valueMask(d);
        std::vector<Cardinal> values;
        for (Int64 first = 0; first < other->TableSize; first += kPassEntries) {
            if (!ReadOtherCopyEntries(d, *other, first, std::min(kPassEntries, other->TableSize - first), values))
                continue;
            for (const Cardinal raw : values) {
                const Cardinal v = raw & mask;
                if (FATIsDataCluster(d, v) && Int64(v) < other->TableSize)
                    other->Named[v >> 6] |= std::uint64_t(1) << (v & 63);
            }
        }
    }
    return (other->Named[size_t(Cluster >> 6)] >> (Cluster & 63)) & 1;
}

TChainEnd TFAT::ChainEndAt(const TDriveInfo &d, Int64 Cluster, Cardinal Value) const
{
    const TChainEnd end = valueEnd(d, Value);
    if (end == TChainEnd::Free) {
        // A free entry of a sector of the table that could not be read is no free entry.
        const TFATOtherCopy *other = OtherCopyOf(d);
        const Int64 sector = d.BytesPerSector > 0 ? entryByte(d.DriveSystem, Cluster) / d.BytesPerSector : -1;
        if (other && std::binary_search(other->TableUnread.begin(), other->TableUnread.end(), sector))
            return TChainEnd::Unread;
    }
    return end;
}

Int64 TFAT::LiveNext(const TDriveInfo &d, Int64 Cluster, TChainWant Want, TChainEnd &End, bool &FromOther,
                     const std::function<TOtherLead(Int64)> &Lead, TOtherLead *Led) const
{
    End = TChainEnd::None;
    FromOther = false;
    if (Led)
        *Led = TOtherLead::On;
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    if (Cluster < 0 || Cluster >= Int64(t.size())) {
        End = TChainEnd::PastEnd;
        return 0;
    }
    const Cardinal v = t[size_t(Cluster)] & valueMask(d);
    if (FATIsDataCluster(d, v))
        return v;
    End = ChainEndAt(d, Cluster, v);
    // An end mark ends a folder's chain, and anything ends a file's once it has its size.
    if (Want == TChainWant::Enough || (Want == TChainWant::Folder && End == TChainEnd::EndMark))
        return 0;
    if (const std::optional<Cardinal> other = OtherCopyEntry(d, Cluster)) {
        const Cardinal w = *other & valueMask(d);
        if (FATIsDataCluster(d, w)) {
            // Into a chain the table holds, or back into this one: it breaks there too.
            const TOtherLead lead = Lead ? Lead(w) : TOtherLead::On;
            if (Led)
                *Led = lead;
            if (lead != TOtherLead::On)
                return 0;
            FromOther = true;
            return w;
        }
    }
    return 0;
}

bool TFAT::HeldWhileFree(const TDriveInfo &d, int aDriveNumber, Int64 First, Int64 Count, bool OtherHeld) const
{
    // A live chain holds clusters the table has free where it broke at a free entry (the
    // cluster whose entry it is), with one copy too, and where it went on in the other copy;
    // while the analysis runs the map would be made anew at every question.
    if (Count <= 0 || WalkingDrive() == aDriveNumber)
        return false;
    const TFATLiveOwners &owners = FATLiveOwnersOf(d, aDriveNumber);
    return owners.FreeHeldIn(First, Count) || (OtherHeld && owners.OtherHeldIn(First, Count));
}

Int64 TFAT::OtherChainLength(const TDriveInfo &d, Int64 First, Int64 Bound) const
{
    const Cardinal mask = valueMask(d);
    TFATClusterSet seen(FATLastDataCluster(d) + 1);
    Int64 n = 0;
    for (Int64 c = First; n < Bound && FATIsDataCluster(d, c) && seen.insert(c); ++n) {
        const std::optional<Cardinal> next = OtherCopyEntry(d, c);
        if (!next) {
            ++n;
            break;
        }
        c = *next & mask;
    }
    return n;
}

std::int64_t TFAT::DeletedChainAt(const TDriveInfo &d, const TFATLiveOwners &Owners, Int64 Cluster) const
{
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    const Int64 cb = FATClusterBytes(d);
    if (cb <= 0 || Owners.DeletedStarts.empty() || Cluster < 0 || Cluster >= Int64(t.size()) || t[size_t(Cluster)] != 0)
        return -1;
    const Int64 low = Cluster & 0xFFFF;
    // The deleted files that may begin there, with the clusters their size takes: a chain of
    // one cluster tells nothing; an entry that kept only the low half of its first cluster
    // (FAT32, deleted as Windows deletes) may begin at any cluster with it.
    std::vector<std::pair<Int64, std::int64_t>> sized;
    Int64 most = 0;
    for (auto it = std::lower_bound(Owners.DeletedStarts.begin(), Owners.DeletedStarts.end(),
                                    TFATLiveOwners::TDeletedStart{low, std::numeric_limits<std::int64_t>::min()});
         it != Owners.DeletedStarts.end() && it->Low == low; ++it) {
        const int n = Files.IndexOfId(it->Id);
        if (n < 0)
            continue;
        const TFileInfo &f = Files.List[size_t(n)].FileInfo;
        if (f.blnFolder || f.aSize <= cb || (f.FirstCluster != Cluster && !(d.DriveSystem == dsFAT32 && f.FirstCluster <= 0xFFFF)))
            continue;
        sized.push_back({(f.aSize + cb - 1) / cb, it->Id});
        most = std::max(most, sized.back().first);
    }
    if (sized.empty())
        return -1;
    // Walked once, one cluster past the longest: a length at most that is where the chain ends.
    const Int64 length = OtherChainLength(d, Cluster, most + 1);
    for (const auto &[need, id] : sized)
        if (need == length)
            return id;
    return -1;
}

bool TFAT::OwnChainInOtherCopy(const TDriveInfo &d, int aDriveNumber, Int64 First, Int64 Size) const
{
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    const Int64 cb = FATClusterBytes(d);
    if (cb <= 0 || Size <= cb || !FATIsDataCluster(d, First) || First >= Int64(t.size()) || t[size_t(First)] != 0)
        return false;
    const std::optional<Cardinal> other = OtherCopyEntry(d, First);
    if (!other)
        return false;
    // The start of a chain of more than one cluster: it names a cluster, and no entry names it.
    const Cardinal v = *other & valueMask(d);
    return FATIsDataCluster(d, v) && !OtherCopyNames(d, First) && !HeldWhileFree(d, aDriveNumber, First, 1);
}

Int64 TFAT::RestNext(const TDriveInfo &d, int aDriveNumber, Int64 Cluster, const TFATClusterSet &Taken) const
{
    // Without the map (while the analysis runs) nothing is known to be held.
    TFATLiveOwners *owners = WalkingDrive() == aDriveNumber ? nullptr : &FATLiveOwnersOf(d, aDriveNumber);
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    if (Cluster >= 0 && Cluster < Int64(t.size())) {
        const Cardinal v = t[size_t(Cluster)] & valueMask(d);
        if (FATIsDataCluster(d, v) && !Taken.contains(v) && !(owners && owners->Owners.Holds(v)))
            return v;
    }
    // The first cluster of [From, To) that no live chain holds and the walk has not taken; a
    // stretch live chains hold is passed in one step (the map knows where it ends), and what
    // the walk took lies within the file's size.
    const auto firstIn = [&](Int64 From, Int64 To) -> Int64 {
        for (Int64 c = From; c < To; ++c) {
            if (owners)
                c = owners->Owners.FreeFrom(c);
            else  // (the walk of the folders reads a folder's rest: a used cluster stands for a chain's)
                while (c < To && c < Int64(t.size()) && t[size_t(c)] != 0)
                    ++c;
            if (c >= To)
                break;
            if (!Taken.contains(c))
                return c;
        }
        return 0;
    };
    // After Cluster to the end of the data area, then round from its start.
    const Int64 end = FATLastDataCluster(d) + 1;
    if (const Int64 c = firstIn(std::max<Int64>(2, Cluster + 1), end))
        return c;
    return firstIn(2, std::min(Cluster, end));
}

QString TFAT::CopiesDifferDoubt(const TFile &aFile) const
{
    try {
        const TFileInfo &FileInfo = aFile.FileInfo;
        if (FileInfo.blnFolder || FileInfo.aDeepAnalyse || FileInfo.aSize <= 0 || Drives.IsWrongNumber(FileInfo.aDriveNumber))
            return {};
        const TDriveInfo &d = Drives.List[size_t(FileInfo.aDriveNumber)];
        const TFATOtherCopy *other = OtherCopyOf(d);
        if (!other)
            return {};
        TChainNote note;
        if (FileInfo.blnDeleted) {
            TFileInfo settled = FileInfo;
            ChangeFileFirstCluster(settled);
            if (!OwnChainInOtherCopy(d, settled.aDriveNumber, settled.FirstCluster, settled.aSize))
                return {};
            RunsFrom(settled.aDriveNumber, settled.FirstCluster, settled.aSize, true, &note);
            if (!note.Own)
                return {};
            const QString said = QStringLiteral("the %1 copy of the FAT still holds its chain (the %2 has it free): it is "
                                                "written from that chain")
                                     .arg(copyName(other->Copy), copyName(other->TableCopy));
            return note.OwnReaches ? said + QStringLiteral(", which reaches its size")
                                   : said + QStringLiteral(" up to cluster 0x%1, and the rest as contiguous")
                                                .arg(QString::number(note.OwnEndsAt, 16));
        }
        if (d.FATInfo.FATTable.empty() || WalkingDrive() == FileInfo.aDriveNumber)
            return {};
        // The map's walk of every live chain noted the few this may be said of.
        const std::vector<std::int64_t> &noted = FATLiveOwnersOf(d, FileInfo.aDriveNumber).Noted;
        if (!std::binary_search(noted.begin(), noted.end(), aFile.Id))
            return {};
        const int drive = FileInfo.aDriveNumber;
        const std::vector<TRun> runs = RunsFrom(drive, FileInfo.FirstCluster, FileInfo.aSize, false, &note);
        // A chain both copies break is named for that (BrokenChainDoubt).
        if (note.OtherAt < 0 || note.RestAt >= 0)
            return {};
        QString line = QStringLiteral("the two copies of the FAT differ on its chain (at cluster 0x%1, %2 in the %3): it "
                                      "is written from the %4 copy's chain, which reaches its size")
                           .arg(QString::number(note.OtherAt, 16), endNoun(note.OtherWhy), copyName(other->TableCopy),
                                copyName(other->Copy));
        // The other copy's chain is no proof: the files read from its clusters too.
        TMoreParts more;
        std::vector<TClusterClaim> crossed = FATReadFromClaims(d, drive, aFile.Id, runs, FileInfo.aSize, more);
        if (!crossed.empty() || more.Any())
            line += QLatin1String("; ")
                    + ClaimedClustersParts(
                        std::move(crossed), [&](TClusterClaim &c) { return FoundPathsOf(drive).PathOf(int(c.Key)); }, more);
        return line;
    } catch (...) {
        return {};
    }
}

QString TFAT::BrokenChainDoubt(const TFile &aFile) const
{
    try {
        const TFileInfo &f = aFile.FileInfo;
        if (f.blnFolder && !f.blnDeleted && !f.aDeepAnalyse && !Drives.IsWrongNumber(f.aDriveNumber))
            return FolderRestDoubt(aFile);
        if (f.blnFolder || f.aDeepAnalyse || f.aSize <= 0 || Drives.IsWrongNumber(f.aDriveNumber))
            return {};
        const int drive = f.aDriveNumber;
        const TDriveInfo &d = Drives.List[size_t(drive)];
        if (f.blnDeleted) {
            // A live entry whose chain breaks at its first cluster: listed as deleted, read as
            // a rest is from there. The files read from its clusters too are said after it
            // (FATClaimedDataDoubt).
            if (!FFreeStarts.count(aFile.Id))
                return {};
            QString line = QStringLiteral("its entry is not deleted, but its chain ends at a free entry of the FAT at its "
                                          "first cluster 0x%1%2: it is read as contiguous from there, as the rest of a broken "
                                          "chain is")
                               .arg(QString::number(f.FirstCluster, 16), otherCopyHolds(OtherCopyEnd(d, f.FirstCluster), TChainEnd::Free));
            if (const QString parts = FATClaimedDataDoubt(aFile, true); !parts.isEmpty())
                line += QLatin1String("; ") + parts;
            return line;
        }
        if (d.FATInfo.FATTable.empty() || WalkingDrive() == drive)
            return {};
        TFATLiveOwners &owners = FATLiveOwnersOf(d, drive);
        // The map's walk of every live chain noted the few this may be said of.
        if (!std::binary_search(owners.Noted.begin(), owners.Noted.end(), aFile.Id))
            return {};
        TChainNote note;
        const std::vector<TRun> runs = RunsFrom(drive, f.FirstCluster, f.aSize, false, &note);
        if (note.RestAt >= 0) {
            // Where the other copy's value there led, when it named a cluster.
            QString led;
            if (note.RestLead == TOtherLead::LiveChain)
                led = QStringLiteral(", and the other copy's value there leads into the chain of %1 at cluster 0x%2")
                          .arg(FATOwnerPath(drive, owners.Owners.Owner(note.RestLeadTo)), QString::number(note.RestLeadTo, 16));
            else if (note.RestLead == TOtherLead::OwnChain)
                led = QStringLiteral(", and the other copy's value there leads back into its own chain at cluster 0x%1")
                          .arg(QString::number(note.RestLeadTo, 16));
            else if (note.RestLead == TOtherLead::DeletedChain)
                led = QStringLiteral(", and the other copy's value there leads into the chain it holds for the deleted %1 "
                                     "at cluster 0x%2")
                          .arg(FoundPathsOf(drive).PathOf(Files.IndexOfId(DeletedChainAt(d, owners, note.RestLeadTo))),
                               QString::number(note.RestLeadTo, 16));
            QString line = QStringLiteral("%1 (cluster 0x%2%3)%4: the rest, from byte %5 on, is read as contiguous")
                               .arg(endSentence(note.RestWhy), QString::number(note.RestAt, 16),
                                    led.isEmpty() ? otherCopyHolds(note.RestOtherWhy, note.RestWhy) : QString(), led)
                               .arg(note.RestByte);
            // The files read from the clusters its rest is read from, and those its rest is
            // read over that another file is read from as no chain of the table says.
            TMoreParts more;
            std::vector<TClusterClaim> crossed = FATReadFromClaims(d, drive, aFile.Id, runs, f.aSize, more);
            if (!crossed.empty() || more.Any())
                line += QLatin1String("; ")
                        + ClaimedClustersParts(
                            std::move(crossed),
                            [&](TClusterClaim &c) { return FoundPathsOf(drive).PathOf(int(c.Key)); }, more);
            return line;
        }
        const Int64 cb = FATClusterBytes(d);
        // The byte of the file that cluster c holds; -1 where it holds none.
        const auto byteOf = [&](Int64 c) {
            Int64 at = 0;
            for (const TRun &r : runs) {
                if (c >= Int64(r.First) && c < Int64(r.First) + r.Count)
                    return at + (c - r.First) * cb;
                at += Int64(r.Count) * cb;
            }
            return Int64(-1);
        };
        // Its chain reached its size in a cluster the table has free (a value of it led there,
        // or that cluster's entry was lost): written from it, as a chain that breaks there
        // before its size is, and named for it.
        QString intoFree;
        Int64 taken = 0;
        for (const TRun &r : runs)
            taken += Int64(r.Count);
        if (cb > 0 && taken > 1 && taken == (f.aSize + cb - 1) / cb) {
            const Int64 last = Int64(runs.back().First) + runs.back().Count - 1;
            if (FATChainEndsInFree(d, last))
                intoFree = QStringLiteral("its chain leads into cluster 0x%1, its last, which the FAT has free%2: from "
                                          "byte %3 on it may hold other data")
                               .arg(QString::number(last, 16), otherCopyHolds(OtherCopyEnd(d, last), TChainEnd::Free))
                               .arg((taken - 1) * cb);
        }
        const auto with = [&](const QString &Line) {
            return intoFree.isEmpty() ? Line : intoFree + QLatin1String("; ") + Line;
        };
        // Its chain runs into another live chain: the first of its clusters another holds.
        for (const TRun &r : runs)
            for (const TClusterOwners::TPart &p : owners.Owners.PartsIn(r.First, r.Count))
                if (p.Owner != aFile.Id)
                    return with(QStringLiteral("its chain runs into that of %1 at cluster 0x%2: from byte %3 on it is "
                                               "written from the clusters that file holds")
                                    .arg(FATOwnerPath(drive, p.Owner), QString::number(p.First, 16))
                                    .arg(byteOf(p.First)));
        // Its chain runs into the cluster a folder's chain leads into as well, which stays that
        // folder's (FATLiveOwnersOf).
        for (const TFATLiveOwners::TJoin &j : owners.Joins)
            if (j.Joiner == aFile.Id && owners.Owners.Owner(j.Cluster) == aFile.Id && byteOf(j.Cluster) >= 0)
                return with(QStringLiteral("its chain runs into that of %1 at cluster 0x%2: from byte %3 on it is "
                                           "written from the clusters that folder holds")
                                .arg(FATOwnerPath(drive, j.Owner), QString::number(j.Cluster, 16))
                                .arg(byteOf(j.Cluster)));
        // Another live chain runs into its own.
        for (const TFATLiveOwners::TJoin &j : owners.Joins)
            if (j.Owner == aFile.Id && byteOf(j.Cluster) >= 0)
                return with(QStringLiteral("the chain of %1 runs into its own at cluster 0x%2: from byte %3 on that file "
                                           "is written from the same clusters")
                                .arg(FATOwnerPath(drive, j.Joiner), QString::number(j.Cluster, 16))
                                .arg(byteOf(j.Cluster)));
        return intoFree;
    } catch (...) {
    }
    return {};
}

QString TFAT::FolderRestDoubt(const TFile &aFile) const
{
    const TFileInfo &f = aFile.FileInfo;
    const int drive = f.aDriveNumber;
    const TFolderRest *rest = FolderRestOf(drive, f.FirstCluster);
    if (!rest || Drives.IsWrongNumber(drive))
        return {};
    const TDriveInfo &d = Drives.List[size_t(drive)];
    const Int64 cb = FATClusterBytes(d);
    if (cb <= 0)
        return {};
    Int64 all = 0;
    for (const TRun &r : rest->Runs)
        all += r.Count;
    // The files read from the clusters its listing is read from that no chain of the table
    // holds (e_uFATReadFrom.h); where its chain did not break before its listing ended, they
    // are all it says.
    TMoreParts more;
    std::vector<TClusterClaim> crossed = FATReadFromClaims(d, drive, aFile.Id, rest->Runs, all * cb, more);
    const QString parts =
        crossed.empty() && !more.Any()
            ? QString()
            : ClaimedClustersParts(std::move(crossed),
                                   [&](TClusterClaim &c) { return FoundPathsOf(drive).PathOf(int(c.Key)); }, more);
    // Where its walk along its own chain ended before its listing showed its end.
    QString fault;
    const QString step = QStringLiteral("its chain leads at cluster 0x%1 into cluster 0x%2")
                             .arg(QString::number(rest->FaultAt, 16), QString::number(rest->FaultTo, 16));
    const QString inPart = QStringLiteral(": its listing is read up to there only, and files of it may be missing");
    switch (rest->Fault) {
    case TListingFault::None:
        break;
    case TListingFault::Crossed:
        fault = step + QStringLiteral(", which another chain leads into too or another folder's listing holds") + inPart;
        break;
    case TListingFault::Loops:
        fault = QStringLiteral("its chain leads at cluster 0x%1 back into its own listing at cluster 0x%2")
                    .arg(QString::number(rest->FaultAt, 16), QString::number(rest->FaultTo, 16))
            + inPart;
        break;
    case TListingFault::LeadsFree:
        fault = step + QStringLiteral(", which the FAT has free") + inPart;
        break;
    case TListingFault::NoEntries:
        fault = step + QStringLiteral(", which holds no folder entries") + inPart;
        break;
    case TListingFault::NotItsStart:
        fault = QStringLiteral("its first cluster 0x%1 holds no \".\" and \"..\" entries, and another chain leads into it "
                               "or another folder's listing holds it: what lies there is not shown its own, and nothing "
                               "of its listing is read, so files of it may be missing")
                    .arg(QString::number(rest->FaultAt, 16));
        break;
    case TListingFault::ZerosStretch:
        fault = QStringLiteral("entries follow a stretch of zeros in its listing (in cluster 0x%1): they are listed, but "
                               "files whose entries the zeros took are missing")
                    .arg(QString::number(rest->FaultAt, 16));
        break;
    }
    const auto withFault = [&](QString line) {
        if (fault.isEmpty())
            return line;
        return line.isEmpty() ? fault : fault + QLatin1String("; ") + line;
    };
    if (rest->At < 0)
        return withFault(parts);
    // The clusters read on past the break, the first of them, and the pieces they lie in (the
    // read-on passes clusters other folders and files hold, and follows a cut-off tail's chain).
    Int64 first = -1, before = 0, pieces = 0;
    for (const TRun &r : rest->Runs) {
        const Int64 from = std::max<Int64>(0, rest->Byte / cb - before);
        if (first < 0 && from < Int64(r.Count))
            first = Int64(r.First) + from;
        if (from < Int64(r.Count))
            ++pieces;
        before += r.Count;
    }
    const Int64 on = all - rest->Byte / cb;
    const QString where = rest->Why == TChainEnd::EndMark
        ? QStringLiteral("its chain ends at an end mark of the FAT (cluster 0x%1) with its listing full to that cluster's end")
              .arg(QString::number(rest->At, 16))
        : QStringLiteral("%1 (cluster 0x%2%3)")
              .arg(endSentence(rest->Why), QString::number(rest->At, 16), otherCopyHolds(rest->OtherWhy, rest->Why));
    // The cluster the read-on stopped at, as the line names it: the one after the last read,
    // or the next one no other folder or file holds.
    const Int64 lastRead = rest->Runs.empty() ? rest->At : Int64(rest->Runs.back().First) + rest->Runs.back().Count - 1;
    const QString them = on <= 1 ? QStringLiteral("it") : QStringLiteral("them");
    const QString next = rest->StopAt == lastRead + 1
        ? QStringLiteral("the cluster after %1").arg(them)
        : QStringLiteral("cluster 0x%1, the next after %2 that no other folder or file holds,")
              .arg(QString::number(rest->StopAt, 16), them);
    QString stop;
    switch (rest->Stop) {
    case TListingStop::Ended:
        break;
    case TListingStop::NoEntries:
        stop = next + QStringLiteral(" holds no folder entries");
        break;
    case TListingStop::Zeros:
        stop = next + QStringLiteral(" begins with an entry of zeros, which does not show that the listing ended");
        break;
    case TListingStop::Contested:
        stop = QStringLiteral("the listing of another folder whose chain breaks may go on in %1 as well").arg(next);
        break;
    case TListingStop::Unread:
        stop = next + QStringLiteral(" could not be read");
        break;
    case TListingStop::Nothing:
        stop = rest->Why == TChainEnd::EndMark
            ? QStringLiteral("chains the FAT holds that no entry names may hold the rest of it")
            : QStringLiteral("no cluster after %1 is left that no other folder or file holds").arg(them);
        break;
    case TListingStop::Passed:
        stop = QStringLiteral("the read-on stopped after passing %1 clusters other folders and files hold after %2")
                   .arg(rest->Passed)
                   .arg(them);
        break;
    }
    QString line;
    if (on <= 0 && !rest->InPart)
        line = where + QStringLiteral(": its listing is taken to end there");
    else if (on <= 0)
        line = where + QStringLiteral(", and ") + stop + QStringLiteral(": its listing is read only in part, and files of it may be missing");
    else
        line = where + QStringLiteral(": its listing is read on %1, as the rest of a broken chain is, over %2 "
                                      "from cluster 0x%3, which %4 folder entries%5")
                           .arg(pieces > 1 ? QStringLiteral("past clusters other folders and files hold")
                                           : QStringLiteral("as contiguous"))
                           .arg(on == 1 ? QStringLiteral("1 cluster")
                                        : pieces > 1 ? QStringLiteral("%1 clusters in %2 pieces").arg(on).arg(pieces)
                                                     : QStringLiteral("%1 clusters").arg(on))
                           .arg(QString::number(first, 16))
                           .arg(on == 1 ? QStringLiteral("holds") : QStringLiteral("hold"))
                           .arg(rest->InPart ? QStringLiteral("; ") + stop
                                                   + QStringLiteral(", and the listing had not ended: it is read only in part, "
                                                                    "and files of it may be missing")
                                             : QString());
    if (!parts.isEmpty())
        line += QLatin1String("; ") + parts;
    return withFault(line);
}

QString TFAT::RootRestDoubt(int aDriveNumber) const
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return {};
    if (const auto it = FRootLines.find(aDriveNumber); it != FRootLines.end())
        return it->second;
    const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
    if (d.DriveSystem != dsFAT32)
        return {};
    // Said as of a folder whose listing begins at the root's first cluster, the live-owner
    // map's root as its owner.
    TFile root;
    root.Id = TFATLiveOwners::kRoot;
    root.FileInfo.aDriveNumber = aDriveNumber;
    root.FileInfo.blnFolder = true;
    root.FileInfo.FirstCluster = Int64(d.FATInfo.RootDirFirstCluster);
    return FolderRestDoubt(root);
}

QString TFAT::LongNameDoubt(const TFile &aFile) const
{
    const auto it = FCutNames.find(aFile.Id);
    if (it == FCutNames.end())
        return {};
    switch (it->second) {
    case TCutName::ReadOn:
        return QStringLiteral("its long name may not have been read whole (it begins a piece of its listing read on past a "
                              "broken chain, and its short name looks made from a long one): it is listed under its short "
                              "name");
    case TCutName::AfterZeros:
        return QStringLiteral("its long name may not have been read whole (it follows a stretch of zeros in its listing, "
                              "where its parts may have lain, and its short name looks made from a long one): it is "
                              "listed under its short name");
    case TCutName::DeletedParts:
        return QStringLiteral("its long name could not be read whole (the parts of it before its entry are marked deleted): "
                              "it is listed under its short name");
    case TCutName::Pieces:
        break;
    }
    return QStringLiteral("its long name could not be read whole (its listing was read in pieces): it is listed under its "
                          "short name");
}

QString TFAT::SharedListingDoubt(const TFile &aFile) const
{
    const TFileInfo &f = aFile.FileInfo;
    if (!f.blnFolder || f.FirstCluster < 0)
        return {};
    const auto it = FSharedListings.find({f.aDriveNumber, f.FirstCluster});
    if (it == FSharedListings.end() || std::find(it->second.begin(), it->second.end(), aFile.Id) == it->second.end())
        return {};
    // A name that lies inside the listing it names (a folder that holds itself, or one above
    // it) is a loop, which no output follows: it is no second name of the folder.
    const TFoundPaths &paths = FoundPathsOf(f.aDriveNumber);
    const auto inside = [&](int n) {
        std::unordered_set<Int64> seen;
        for (Int64 c = Files.List[size_t(n)].ParentCluster; c >= 0 && seen.insert(c).second;) {
            if (c == f.FirstCluster)
                return true;
            const int up = paths.EntryOf(c);
            if (up < 0)
                break;
            c = Files.List[size_t(up)].ParentCluster;
        }
        return false;
    };
    const int own = Files.IndexOfId(aFile.Id);
    if (own < 0 || inside(own))
        return {};
    QStringList others;
    for (const std::int64_t id : it->second) {
        if (id == aFile.Id)
            continue;
        const int n = Files.IndexOfId(id);
        if (n >= 0 && !inside(n))
            others << paths.PathOf(n);
    }
    if (others.isEmpty())
        return {};
    const QString list = others.size() == 1
        ? others.front()
        : others.mid(0, others.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + others.back();
    return QStringLiteral("its listing (cluster 0x%1) is named by the live folder %2 of %3 too: nothing shows which name "
                          "is its own, so the files in it are written under each")
        .arg(QString::number(f.FirstCluster, 16), others.size() == 1 ? QStringLiteral("entry") : QStringLiteral("entries"),
             list);
}
