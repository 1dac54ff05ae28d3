#pragma once
// Where the MFT's own bytes lie on the volume. The MFT is a file like any other: its $DATA runs
// place it in extents of whole clusters. Where a cluster is smaller than a record (512-byte
// clusters and 1024-byte records), an extent of an odd number of clusters ends inside a record
// whose other part begins the next extent; such a record is read from both places. Every read
// of MFT records goes through this map, the walk over the whole MFT as well as a single record.
#include "engine/ntfs/e_NtfsRunList.h"

#include <vector>

namespace ntfs {

class TMftMap {
public:
    // Volume sectors that hold a stretch of the MFT, in the order of the MFT's own bytes.
    struct TPiece {
        Int64 Sector = 0;  // volume-relative
        Int64 Count = 0;
    };

    // The MFT's runs (in any order), in clusters of SectorsPerCluster sectors.
    void Assign(const std::vector<TRun> &Runs, Int64 SectorsPerCluster);
    void Clear();
    bool Empty() const { return m_byMft.empty(); }

    // The sector of the MFT's data (counted from its first byte) that lies at volume-relative
    // Sector; -1 when none of its runs holds it. Damaged runs may hold one sector twice: the
    // caller that knows which sector of the MFT it wants there says so (Wanted), and gets it
    // where a run places it at Sector.
    Int64 MftSector(Int64 Sector, Int64 Wanted = -1) const;
    // The pieces of the volume that hold Count sectors of the MFT from its sector From, in
    // order; the sectors they cover (returned) are fewer than Count when a sparse run or the
    // end of the runs comes first.
    Int64 Pieces(Int64 From, Int64 Count, std::vector<TPiece> &Out) const;
    // The stretches of the MFT's first Count sectors that none of its runs holds (a run its
    // damaged run list could not place, or the part after the list ended), in order.
    struct TStretch {
        Int64 MftSector = 0;
        Int64 Count = 0;
    };
    std::vector<TStretch> Unheld(Int64 Count) const;
    // The MFT sector after the last one its runs place on the volume (0 when none does).
    Int64 End() const { return m_byMft.empty() ? 0 : m_byMft.back().MftSector + m_byMft.back().Count; }

private:
    struct TSpan {
        Int64 MftSector = 0;
        Int64 Sector = 0;
        Int64 Count = 0;
    };
    std::vector<TSpan> m_byMft;     // the runs with clusters on the volume, in the MFT's order
    std::vector<TSpan> m_bySector;  // the same in the volume's order
};

}  // namespace ntfs
