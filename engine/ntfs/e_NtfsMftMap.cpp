/*
 * Turns the MFT's runs into spans of sectors and keeps them twice, sorted by MFT sector and by
 * volume sector, so that lookups both ways are binary searches. Assign must come before any query.
 * It drops sparse, empty and negative-VCN runs. Pieces, Unheld and End read the MFT-ordered copy;
 * MftSector reads both.
 */
#include "engine/ntfs/e_NtfsMftMap.h"

#include <algorithm>

namespace ntfs {

void TMftMap::Assign(const std::vector<TRun> &Runs, Int64 SectorsPerCluster)
{
    Clear();
    if (SectorsPerCluster <= 0)
        return;
    for (const TRun &r : Runs)
        if (!r.Sparse() && r.Length > 0 && r.VCN >= 0)
            m_byMft.push_back({r.VCN * SectorsPerCluster, r.LCN * SectorsPerCluster, r.Length * SectorsPerCluster});
    std::sort(m_byMft.begin(), m_byMft.end(), [](const TSpan &a, const TSpan &b) { return a.MftSector < b.MftSector; });
    m_bySector = m_byMft;
    std::sort(m_bySector.begin(), m_bySector.end(), [](const TSpan &a, const TSpan &b) { return a.Sector < b.Sector; });
}

void TMftMap::Clear()
{
    m_byMft.clear();
    m_bySector.clear();
}

Int64 TMftMap::MftSector(Int64 Sector, Int64 Wanted) const
{
    if (Wanted >= 0) {
        auto w = std::upper_bound(m_byMft.begin(), m_byMft.end(), Wanted,
                                  [](Int64 v, const TSpan &s) { return v < s.MftSector; });
        // Takes the last span starting at or before Wanted and accepts Wanted only if that span
        // covers it and places it at Sector. Otherwise the volume-ordered lookup below picks the
        // span that starts last at or before Sector.
        if (w != m_byMft.begin()) {
            --w;
            if (Wanted < w->MftSector + w->Count && w->Sector + (Wanted - w->MftSector) == Sector)
                return Wanted;
        }
    }
    auto it = std::upper_bound(m_bySector.begin(), m_bySector.end(), Sector,
                               [](Int64 v, const TSpan &s) { return v < s.Sector; });
    if (it == m_bySector.begin())
        return -1;
    --it;
    return Sector < it->Sector + it->Count ? it->MftSector + (Sector - it->Sector) : -1;
}

Int64 TMftMap::Pieces(Int64 From, Int64 Count, std::vector<TPiece> &Out) const
{
    Out.clear();
    if (From < 0 || Count <= 0)
        return 0;
    auto it = std::upper_bound(m_byMft.begin(), m_byMft.end(), From,
                               [](Int64 v, const TSpan &s) { return v < s.MftSector; });
    if (it == m_byMft.begin())
        return 0;
    --it;
    Int64 done = 0;
    // The search starts at the span holding From. The loop moves to the next span only while it
    // continues the MFT without a gap, so overlapping or gapped runs stop the read.
    for (; it != m_byMft.end() && done < Count; ++it) {
        const Int64 at = From + done;
        // A gap between runs (a sparse run) ends what can be read.
        if (at < it->MftSector || at >= it->MftSector + it->Count)
            break;
        const Int64 n = std::min(Count - done, it->MftSector + it->Count - at);
        const Int64 sector = it->Sector + (at - it->MftSector);
        // Example: spans at volume sectors 100..115 and 116..131 give one piece of 32 sectors.
        if (!Out.empty() && Out.back().Sector + Out.back().Count == sector)
            Out.back().Count += n;  // runs that follow each other on the volume read as one
        else
            Out.push_back({sector, n});
        done += n;
    }
    return done;
}

std::vector<TMftMap::TStretch> TMftMap::Unheld(Int64 Count) const
{
    std::vector<TStretch> out;
    Int64 at = 0;  // the first sector not yet known to be held
    for (const TSpan &s : m_byMft) {
        if (at >= Count)
            break;
        // Example: spans covering MFT sectors 0..15 and 32..47 with Count 64 give stretches {16,
        // 16} and {48, 16}.
        if (s.MftSector > at)
            out.push_back({at, std::min(s.MftSector, Count) - at});
        // Taking the max keeps at from moving back when damaged runs overlap.
        at = std::max(at, s.MftSector + s.Count);
    }
    if (at < Count)
        out.push_back({at, Count - at});
    return out;
}

}  // namespace ntfs
