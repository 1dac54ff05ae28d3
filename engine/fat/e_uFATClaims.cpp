#include "engine/fat/e_uFATClaims.h"

#include "engine/e_uDeletedData.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSignatures.h"
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATBootSector.h"
#include "engine/fat/e_uFATIndexStamp.h"
#include "engine/fat/e_uFATReadFrom.h"
#include "platform/StopSignals.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Where an entry's start comes from. The order is the order of what is said: claims through
// the first two are said on any entry that begins there, through the last one only on the
// entry itself.
enum class TStartKind : std::uint8_t {
    Whole,    // kept whole in the entry (not searched)
    Found,    // searched, and the one start found (or none: its low start)
    Guessed,  // searched, and one of several starts found
};

struct TBegin {
    Int64 Cluster;
    TStartKind Kind;
    int Number;  // file number
    bool operator<(const TBegin &o) const { return std::tie(Cluster, Kind, Number) < std::tie(o.Cluster, o.Kind, o.Number); }
};

// An entry whose start is not searched yet: known by its low half only.
struct TPending {
    Int64 Low;
    int Number;
    bool operator<(const TPending &o) const { return std::tie(Low, Number) < std::tie(o.Low, o.Number); }
};

// The deleted entries of one drive by the start their data is read from. Made for one
// generation of the found-file list and one reading of the table; pending entries move to
// Begins a low half at a time, as they are searched (a search changes no generation).
struct TStarts {
    TFATIndexStamp Stamp;
    std::vector<TBegin> Begins;
    std::vector<TPending> Pending;
};

TStartKind kindOf(const TFileInfo &f)
{
    if (!f.FirstClustersChanged)
        return TStartKind::Whole;
    return f.FirstClusters().size() > 1 ? TStartKind::Guessed : TStartKind::Found;
}

// A deleted FAT32 file whose start is still to be searched (TFAT::StartCandidateSearch).
bool unsearched(const TDriveInfo &d, const TFileInfo &f)
{
    return d.DriveSystem == dsFAT32 && !f.blnFolder && !f.FirstClustersChanged && f.aSize > 0 && f.FirstCluster >= 0
           && f.FirstCluster <= 0xFFFF;
}

// Sorts v unless it is sorted already (entries come in list order, often sorted).
template <class T>
void sortOnce(std::vector<T> &v)
{
    if (!std::is_sorted(v.begin(), v.end()))
        std::sort(v.begin(), v.end());
}

TStarts &startsOf(int aDriveNumber, const TDriveInfo &d)
{
    static std::map<int, TStarts> kept;
    const TFATIndexStamp now = FATIndexStampOf(d);
    TStarts &s = kept[aDriveNumber];
    if (s.Stamp == now)
        return s;
    s = TStarts{};
    s.Stamp = now;
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber != aDriveNumber || f.aDeepAnalyse || !f.blnDeleted || (!f.blnFolder && f.aSize <= 0))
            continue;
        if (unsearched(d, f))
            s.Pending.push_back({f.FirstCluster, int(i)});
        else if (FATIsDataCluster(d, f.FirstCluster))
            s.Begins.push_back({f.FirstCluster, kindOf(f), int(i)});
    }
    sortOnce(s.Begins);
    sortOnce(s.Pending);
    return s;
}

// Moves the pending entries whose low half is Low to Begins, searching those not searched yet.
// The search knows an entry by its low half, its type's row and its size alone
// (TFAT::StartCandidateSearch): of entries alike in these, one is searched (and keeps what it
// found, as any searched entry does), and the others are placed here by what it found, their
// own entries left as they are (a search of one of them finds the same), so that thousands of
// entries of one photo cost one search.
void settleLow(TStarts &s, const TDriveInfo &d, Int64 Low)
{
    const auto from = std::lower_bound(s.Pending.begin(), s.Pending.end(), TPending{Low, -1});
    auto to = from;
    while (to != s.Pending.end() && to->Low == Low)
        ++to;
    if (from == to)
        return;
    std::vector<TBegin> searched;
    std::vector<TPending> left;
    std::map<std::pair<int, Int64>, std::vector<int>> alike;
    QString lastExt;  // the row of the extension met last, as the entries of a folder share theirs
    int lastRow = -2;
    for (auto p = from; p != to; ++p) {
        const TFileInfo &f = Files.List[size_t(p->Number)].FileInfo;
        if (f.FirstClustersChanged) {  // searched since, by another road
            if (FATIsDataCluster(d, f.FirstCluster))
                searched.push_back({f.FirstCluster, kindOf(f), p->Number});
            continue;
        }
        const qsizetype dot = f.strName.lastIndexOf(u'.');
        const QStringView ext = dot < 0 ? QStringView() : QStringView(f.strName).mid(dot);
        if (lastRow == -2 || ext != lastExt) {
            const int row = GetSignatureRowOfFileName(f.strName);
            lastRow = row >= 0 && row < int(Signatures.size()) ? row : -1;
            lastExt = ext.toString();
        }
        alike[{lastRow, f.aSize}].push_back(p->Number);
    }
    if (!alike.empty()) {
        std::vector<int> first;
        for (const auto &[key, numbers] : alike)
            first.push_back(numbers.front());
        // Asked inside a run that writes files, what stops the run ends the search too; in
        // the window only the stop signal does.
        const bool inRun = blnRecovering;
        FAT.SearchFirstClusters(first, [inRun] { return inRun ? RecoveryStopped() : plendor::TStopSignals::Received(); });
        for (const auto &[key, numbers] : alike) {
            const TFileInfo &found = Files.List[size_t(numbers.front())].FileInfo;
            if (!found.FirstClustersChanged) {
                // A stopped search: what is not known is not said.
                for (const int n : numbers)
                    left.push_back({Low, n});
                continue;
            }
            if (!FATIsDataCluster(d, found.FirstCluster))
                continue;
            const TStartKind kind = kindOf(found);
            for (const int n : numbers)
                searched.push_back({found.FirstCluster, kind, n});
        }
    }
    const auto at = s.Pending.erase(from, to);
    sortOnce(left);
    s.Pending.insert(at, left.begin(), left.end());
    sortOnce(searched);
    const size_t mid = s.Begins.size();
    s.Begins.insert(s.Begins.end(), searched.begin(), searched.end());
    std::inplace_merge(s.Begins.begin(), s.Begins.begin() + std::ptrdiff_t(mid), s.Begins.end());
}

}  // namespace

QString FATClaimedDataDoubt(const TFile &aFile, bool PartsOnly)
{
    try {
        const TFileInfo &entry = aFile.FileInfo;
        const int drive = entry.aDriveNumber;
        if (entry.blnFolder || !entry.blnDeleted || entry.aDeepAnalyse || entry.aSize <= 0 || Drives.IsWrongNumber(drive))
            return {};
        const TDriveInfo &d = Drives.List[drive];
        if ((d.DriveSystem != dsFAT12 && d.DriveSystem != dsFAT16 && d.DriveSystem != dsFAT32) || d.FATInfo.FATTable.empty())
            return {};
        TStarts &s = startsOf(drive, d);
        // Every entry that may begin where this one does has the same low half: those not
        // searched yet are searched now (this one too, when it is in the list unsearched).
        settleLow(s, d, entry.FirstCluster & 0xFFFF);
        TFileInfo mine = aFile.FileInfo;
        FAT.ChangeFileFirstCluster(mine);  // a copy of an entry not searched
        const Int64 c = mine.FirstCluster;
        if (!FATIsDataCluster(d, c))
            return {};
        if ((c & 0xFFFF) != (entry.FirstCluster & 0xFFFF))
            settleLow(s, d, c & 0xFFFF);
        const int self = Files.IndexOfId(aFile.Id);
        const TStartKind kind = kindOf(mine);
        // The entries that begin at c whose claim is said here: all of them where this start
        // is one of several, else those whose own start is not.
        const auto from = std::lower_bound(s.Begins.begin(), s.Begins.end(), TBegin{c, TStartKind::Whole, -1});
        const auto to = std::lower_bound(s.Begins.begin(), s.Begins.end(),
                                         kind == TStartKind::Guessed ? TBegin{c + 1, TStartKind::Whole, -1}
                                                                     : TBegin{c, TStartKind::Guessed, -1});
        const Int64 cb = FATClusterBytes(d);
        // Where the other copy's chain from c is read for some of the entries that begin there
        // and not for others, they read different clusters after c: what they share is said
        // as the clusters each is read from (FATReadFromClaims), not as a shared start.
        const bool ownStart = FAT.OwnChainInOtherCopy(d, drive, c, std::max(mine.aSize, 2 * cb));
        const auto readsOwnChain = [&](const TFileInfo &f) {
            return ownStart && !f.blnFolder && f.aSize > cb
                   && FATReadFromOf(d, drive).ChainIsFor(c, (f.aSize + cb - 1) / cb);
        };
        const bool mineOwn = readsOwnChain(mine);
        std::vector<TClusterClaim> claims;
        auto it = from;
        for (; it != to && claims.size() < kClaimsNamed; ++it) {
            if (it->Number == self)
                continue;
            const TFileInfo &other = Files.List[size_t(it->Number)].FileInfo;
            if (ownStart && !other.blnFolder && readsOwnChain(other) != mineOwn)
                continue;
            // Both read from c on over the same free clusters: as far as the shorter reaches
            // (a folder's entries fill its first cluster at least).
            const Int64 theirs = other.blnFolder ? std::max<Int64>(other.aSize, cb) : other.aSize;
            TClusterClaim claim;
            claim.FirstByte = 0;
            claim.LastByte = std::min(mine.aSize, theirs) - 1;
            claim.Key = it->Number;
            claim.Guessed = it->Kind == TStartKind::Guessed;
            // A live entry listed as deleted for its free first cluster: no deleted file.
            if (FAT.FreeStartOf(Files.List[size_t(it->Number)].Id))
                claim.Read = FAT.OtherCopyOf(d) ? TClaimRead::FreeStart : TClaimRead::FreeStartOneCopy;
            if (kind == TStartKind::Whole && it->Kind == TStartKind::Whole)
                claim.Age = ClaimAge(mine.TimeStamp, other.TimeStamp);
            claims.push_back(std::move(claim));
        }
        // The rest is counted; this entry is among them at most once.
        TMoreParts more = size_t(to - it);
        if (more.Count > 0 && self >= 0) {
            const auto own = std::lower_bound(it, to, TBegin{c, kind, self});
            if (own != to && own->Number == self)
                --more.Count;
        }
        // The clusters other files are read from that are not theirs by a chain of the table
        // (a live file's rest, a deleted file's chain in the other copy), both ways.
        if (!FATReadFromOf(d, drive).Empty()) {
            TMoreParts moreRead;
            const std::vector<TClusterClaim> read = FATReadFromClaims(
                d, drive, aFile.Id, FAT.RunsFrom(drive, c, mine.aSize, !FAT.FreeStartOf(aFile.Id)), mine.aSize, moreRead);
            claims.insert(claims.end(), read.begin(), read.end());
            more += moreRead;
        }
        if (PartsOnly)
            return ClaimedClustersParts(
                std::move(claims), [&](TClusterClaim &c) { return FoundPathsOf(drive).PathOf(int(c.Key)); }, more);
        // That it is read through its chain in the other copy is said after this
        // (TFAT::CopiesDifferDoubt), as every doubt of a file is (FoundFileDoubt).
        return ClaimedClustersDoubt(
            std::move(claims), [&](TClusterClaim &c) { return FoundPathsOf(drive).PathOf(int(c.Key)); }, more,
            kind == TStartKind::Guessed ? mine.FirstClusters() : std::vector<Int64>{}, c);
    } catch (...) {
        return {};
    }
}
