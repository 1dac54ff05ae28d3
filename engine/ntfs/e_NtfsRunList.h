#pragma once
// Run lists: where a non-resident attribute's clusters lie. Each run is a header byte h,
// a length of (h & 0x0F) bytes and a cluster delta of (h >> 4) bytes, both signed; a run
// without a delta field is sparse (reads as zeros). A zero header ends the list.
//
// The decoded list is kept as runs, not as one entry per cluster, so a forged length costs
// nothing; the runs together never cover more than the extent's VCN range, and no run may
// reach beyond the volume.
#include "engine/ntfs/e_NtfsBytes.h"

#include <vector>

namespace ntfs {

struct TRun {
    Int64 VCN = 0;     // first cluster of the run within the attribute
    Int64 LCN = -1;    // first volume cluster, -1 = sparse
    Int64 Length = 0;  // clusters
    bool Sparse() const { return LCN < 0; }
};

enum class TRunListResult { Ok, Damaged };

// Decodes runs for the VCNs firstVCN..lastVCN and appends them to runs. volumeClusters
// bounds every cluster (0 = no bound). Damaged when a run is malformed or lies outside the
// volume; the runs decoded before it are kept.
TRunListResult DecodeRunList(Bytes runList, Int64 firstVCN, Int64 lastVCN, Int64 volumeClusters,
                             std::vector<TRun> &runs);

// VCNs a run list names whose clusters cannot be read.
struct TVcnSpan {
    Int64 VCN = 0;
    Int64 Length = 0;
};

// Decodes as DecodeRunList does, but reads on past a damaged run wherever the list still
// decodes. A file's data is read whole or not at all, but the MFT's own runs place every
// record: one lost run must not take the records of the runs after it along.
//   - A run of length 0 takes no VCNs. It is no end mark (that is a zero header byte).
//   - A run whose clusters lie outside the volume still takes its length in VCNs, which go
//     to Skipped, so the records of the runs after it keep their numbers.
// The cluster delta of either still counts: NTFS places each run from the one before it,
// and the runs after a damaged one are where it says. A header that cannot be decoded (no
// length field, a field of more than 8 bytes or past the list's end, a negative length), or
// the end mark before the extent is covered, ends the list: nothing after it can be placed.
TRunListResult DecodeRunListPastDamage(Bytes runList, Int64 firstVCN, Int64 lastVCN, Int64 volumeClusters,
                                       std::vector<TRun> &runs, std::vector<TVcnSpan> &Skipped);

// Index of the run holding vcn in runs sorted by VCN, or -1.
Int64 FindRun(const std::vector<TRun> &runs, Int64 vcn);

}  // namespace ntfs
