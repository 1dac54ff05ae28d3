// The table's two copies: the sectors of the copy read that a crash or a failing card
// emptied are taken from the other copy, and the entries on which they still differ decide
// which chain a live file is read from.
#include "engine/fat/e_uFATCopies.h"

#include "engine/e_uDrives.h"
#include "engine/fat/e_uFAT.h"
#include "platform/LittleEndian.h"

#include <algorithm>

namespace {

// Bytes per read of the other copy.
constexpr Int64 kCopyReadBytes = 1 << 20;

// The first entry whose first byte lies at or after byte B of a copy.
Int64 entryAtByte(TDriveSystem system, Int64 B)
{
    if (system == dsFAT12)
        return (2 * B + 2) / 3;  // the first i with floor(1.5 i) >= B
    return B / (system == dsFAT32 ? 4 : 2);
}

// What the other copy's entries of a sector say: chain values (the next cluster of the data
// area, or an end of chain) and none that no table holds (1, a cluster past the data area, a
// reserved value). A sector of bad-cluster marks only, or of garbage, mends nothing.
bool holdsChainValues(const Cardinal *Values, Int64 Count, TDriveSystem System, Int64 Last)
{
    const Cardinal bad = FATBadClusterMark(System);
    const Cardinal mask = System == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
    bool chain = false;
    for (Int64 i = 0; i < Count; ++i) {
        const Cardinal v = Values[i] & mask;
        if (v == 0 || v == bad)
            continue;
        if ((v >= 2 && Int64(v) <= Last) || v > bad)
            chain = true;
        else
            return false;
    }
    return chain;
}

}  // namespace

const TFATCopyDiffs *FATCopyDiffsOf(const TDriveInfo &d)
{
    const TFATCopyDiffs *diffs = d.FATInfo.CopyDiffs.get();
    return diffs && diffs->IsOf(d.FATInfo.FATTable) && !diffs->Entries.empty() ? diffs : nullptr;
}

void TFAT::MendTableFromOtherCopy(TDriveInfo &d, int Read, const std::vector<Int64> &Unread)
{
    d.FATInfo.CopyDiffs.reset();
    std::vector<Cardinal> &table = d.FATInfo.FATTable;
    const Int64 bps = d.BytesPerSector;
    if (d.FATInfo.FATCount < 2 || table.size() <= 2 || bps <= 0)
        return;
    const int other = 1 - Read;
    const Int64 entries = Int64(table.size());
    const TDriveSystem system = d.DriveSystem;
    const Int64 last = FATLastDataCluster(d);
    const Int64 sectors = std::min<Int64>(d.FATInfo.FATSize, (system == dsFAT12 ? entries * 3 / 2 + 2
                                                                                 : entries * (system == dsFAT32 ? 4 : 2))
                                                                 / bps + 1);
    // A second copy that differs on more entries than a torn write or a few damaged sectors
    // leave is no copy of this table (a copy that stopped being written, mirroring turned
    // off): nothing is taken from it and nothing said of it.
    const size_t cap = size_t(std::max<Int64>(4096, entries / 32));
    auto diffs = std::make_shared<TFATCopyDiffs>();
    diffs->OtherCopy = other;
    std::vector<Int64> mended;  // sectors taken from the other copy
    bool unrelated = false;
    // Compares the table's entries of copy sector s with the other copy's (Values[i - Base]).
    const auto compare = [&](Int64 s, const Cardinal *Values, Int64 Base, Int64 ValuesEnd) {
        const Int64 lo = std::max<Int64>(2, entryAtByte(system, s * bps));
        const Int64 hi = std::min({entries, entryAtByte(system, (s + 1) * bps), ValuesEnd});
        if (lo >= hi || unrelated)
            return;
        const bool unread = std::binary_search(Unread.begin(), Unread.end(), s);
        const bool zeros = std::all_of(table.begin() + lo, table.begin() + hi, [](Cardinal v) { return v == 0; });
        const bool values = holdsChainValues(Values + (lo - Base), hi - lo, system, last);
        if ((unread || zeros) && values) {
            std::copy(Values + (lo - Base), Values + (hi - Base), table.begin() + lo);
            mended.push_back(s);
            return;
        }
        for (Int64 i = lo; i < hi; ++i) {
            if (table[size_t(i)] == Values[i - Base])
                continue;
            if (diffs->Entries.size() >= cap) {
                unrelated = true;
                return;
            }
            diffs->Entries.push_back({Cardinal(i), Values[i - Base]});
        }
    };
    std::vector<Int64> otherUnread;
    if (system == dsFAT12) {
        // Small: the other copy is read whole.
        std::vector<Cardinal> copy;
        FillTable(d, copy, other, &otherUnread);
        if (Int64(copy.size()) < entries)
            return;
        for (Int64 s = 0; s < sectors && !unrelated; ++s)
            if (!std::binary_search(otherUnread.begin(), otherUnread.end(), s))
                compare(s, copy.data(), 0, entries);
    } else {
        const Int64 width = system == dsFAT32 ? 4 : 2;
        const Int64 firstSector = Int64(d.FATInfo.FATFirstSector) + Int64(other) * d.FATInfo.FATSize;
        const Int64 perRead = std::max<Int64>(1, kCopyReadBytes / bps);
        std::vector<Cardinal> piece;
        for (Int64 s = 0; s < sectors && !unrelated; s += perRead) {
            const Int64 n = std::min(perRead, sectors - s);
            otherUnread.clear();
            const QByteArray bytes = ReadTableSectors(d, firstSector + s, n, s, &otherUnread);
            if (bytes.isEmpty())
                break;
            // The piece's entries, decoded as the table's are.
            const Int64 base = s * bps / width;
            const Int64 end = std::min(entries, base + Int64(bytes.size()) / width);
            if (end <= base)
                break;
            const Byte *p = reinterpret_cast<const Byte *>(bytes.constData());
            piece.resize(size_t(end - base));
            for (Int64 i = base; i < end; ++i)
                piece[size_t(i - base)] = width == 4 ? plendor::GetLE32(p + (i - base) * 4) : plendor::GetLE16(p + (i - base) * 2);
            for (Int64 k = 0; k < n; ++k)
                if (!std::binary_search(otherUnread.begin(), otherUnread.end(), s + k))
                    compare(s + k, piece.data(), base, end);
        }
    }
    if (unrelated) {
        // What was taken from it is given back: those sectors read as they were.
        for (const Int64 s : mended) {
            const Int64 lo = std::max<Int64>(2, entryAtByte(system, s * bps));
            const Int64 hi = std::min(entries, entryAtByte(system, (s + 1) * bps));
            std::fill(table.begin() + lo, table.begin() + hi, 0);
        }
        return;
    }
    if (diffs->Entries.empty())
        return;
    diffs->Table = table.data();
    diffs->TableSize = entries;
    d.FATInfo.CopyDiffs = std::move(diffs);
}

Cardinal TFAT::NextInChain(const TDriveInfo &d, Int64 Cluster, bool Other) const
{
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    if (t.empty() || Cluster < 0 || Cluster >= Int64(t.size()))
        return 0;
    Cardinal v = t[size_t(Cluster)];
    if (Other)
        if (const TFATCopyDiffs *diffs = FATCopyDiffsOf(d))
            v = diffs->Other(Cluster).value_or(v);
    if (v >= FATBadClusterMark(d.DriveSystem))
        return 0;
    return FATIsDataCluster(d, v) ? v : 0;
}

TFAT::TLiveChain TFAT::LiveChainOf(const TDriveInfo &d, Int64 First, Int64 Size) const
{
    TLiveChain chain;
    const TFATCopyDiffs *diffs = FATCopyDiffsOf(d);
    if (!diffs || !FATIsDataCluster(d, First))
        return chain;
    const Int64 cb = FATClusterBytes(d);
    const Int64 data = std::max<Int64>(0, FATLastDataCluster(d) - 1);
    const Int64 need = cb > 0 ? std::min((std::max<Int64>(0, Size) + cb - 1) / cb, data) : 0;
    // Clusters of the chain from First, up to need (all of it for a folder), none twice.
    const auto walk = [&](bool other, Int64 *diffAt) {
        TFATClusterSet seen(FATLastDataCluster(d) + 1);
        Int64 n = 0;
        for (Int64 c = First; c != 0 && seen.insert(c);) {
            ++n;
            if (diffAt && *diffAt < 0 && diffs->Other(c))
                *diffAt = c;
            if (need > 0 && n >= need)
                break;
            c = NextInChain(d, c, other);
        }
        return n;
    };
    const Int64 mine = walk(false, &chain.DiffAt);
    if (chain.DiffAt < 0 || need <= 0)
        return chain;
    const Int64 theirs = walk(true, nullptr);
    chain.Other = mine < need && (theirs >= need || theirs > mine);
    chain.Reaches = (chain.Other ? theirs : mine) >= need;
    return chain;
}

QString TFAT::CopiesDifferDoubt(const TFileInfo &FileInfo) const
{
    try {
        if (FileInfo.blnFolder || FileInfo.blnDeleted || FileInfo.aDeepAnalyse || FileInfo.aSize <= 0
            || Drives.IsWrongNumber(FileInfo.aDriveNumber))
            return {};
        const TDriveInfo &d = Drives.List[size_t(FileInfo.aDriveNumber)];
        const TFATCopyDiffs *diffs = FATCopyDiffsOf(d);
        if (!diffs)
            return {};
        const TLiveChain chain = LiveChainOf(d, FileInfo.FirstCluster, FileInfo.aSize);
        if (chain.DiffAt < 0)
            return {};
        const int taken = chain.Other ? diffs->OtherCopy : 1 - diffs->OtherCopy;
        const QString copy = taken == 0 ? QStringLiteral("first") : QStringLiteral("second");
        return QStringLiteral("the two copies of the FAT differ on its chain (at cluster 0x%1): it is written from the %2 "
                              "copy's chain, %3")
            .arg(QString::number(chain.DiffAt, 16), copy,
                 chain.Reaches ? QStringLiteral("which reaches its size")
                               : QStringLiteral("the longer one, though neither reaches its size"));
    } catch (...) {
        return {};
    }
}
