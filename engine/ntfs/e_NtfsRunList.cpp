/*
 * Decodes NTFS run lists into runs of VCN, LCN and length through one decoder with two modes. In
 * strict mode the first damaged run ends the list. In past-damage mode, zero-length runs and runs
 * outside the volume are marked damaged and passed over, so the runs after them keep their places.
 * FindRun then looks up a VCN in the decoded runs, which are sorted by VCN.
 */
#include "engine/ntfs/e_NtfsRunList.h"

#include <algorithm>

namespace ntfs {

namespace {

// Skipped null: the first damaged run ends the list.
TRunListResult decode(Bytes runList, Int64 firstVCN, Int64 lastVCN, Int64 volumeClusters, std::vector<TRun> &runs,
                      std::vector<TVcnSpan> *Skipped)
{
    // An empty or inverted VCN range decodes to nothing and counts as Ok.
    Int64 toCover = lastVCN - firstVCN + 1;
    if (firstVCN < 0 || toCover <= 0)
        return TRunListResult::Ok;
    TRunListResult result = TRunListResult::Ok;
    Int64 pos = 0;
    Int64 vcn = firstVCN;
    Int64 lcn = 0;
    const Int64 size = Int64(runList.size());
    // Each run takes at least one byte of the list: the loop ends within its size.
    while (toCover > 0) {
        if (pos >= size)
            return TRunListResult::Damaged;
        const Byte h = runList[std::size_t(pos)];
        if (h == 0)
            return TRunListResult::Damaged;  // the list ended before covering its extent
        // Example: h = 0x21 gives a 1-byte length and a 2-byte delta, 4 bytes in all with the
        // header.
        const int lenBytes = h & 0x0F, deltaBytes = h >> 4;
        if (lenBytes == 0 || lenBytes > 8 || deltaBytes > 8 || !Fits(size, pos + 1, lenBytes + deltaBytes))
            return TRunListResult::Damaged;
        const Int64 length = GetSignedNumber(runList, pos + 1, lenBytes);
        if (length < 0 || (length == 0 && !Skipped))
            return TRunListResult::Damaged;
        pos += 1 + lenBytes + deltaBytes;
        if (deltaBytes > 0) {
            const Int64 delta = GetSignedNumber(runList, pos - deltaBytes, deltaBytes);
            // Checks that lcn + delta cannot overflow a signed 64-bit value before adding.
            if ((delta > 0 && lcn > INT64_MAX - delta) || (delta < 0 && lcn < INT64_MIN - delta))
                return TRunListResult::Damaged;
            lcn += delta;
        }
        // Only past-damage mode reaches here: the run's delta has been applied, but it takes no
        // VCNs and leaves toCover unchanged.
        if (length == 0) {
            result = TRunListResult::Damaged;
            continue;
        }
        TRun run;
        run.VCN = vcn;
        // A run longer than the extent is cut to fit it: for VCNs 0 to 9, a 16-cluster run keeps
        // only 10.
        run.Length = std::min(length, toCover);
        vcn += run.Length;
        toCover -= run.Length;
        if (deltaBytes > 0) {
            // The test is written as Length > volumeClusters - lcn so that it cannot overflow; a
            // skipped run has already consumed its VCNs above.
            if (lcn < 0 || (volumeClusters > 0 && (lcn >= volumeClusters || run.Length > volumeClusters - lcn))) {
                if (!Skipped)
                    return TRunListResult::Damaged;
                Skipped->push_back({run.VCN, run.Length});
                result = TRunListResult::Damaged;
                continue;
            }
            run.LCN = lcn;
        }
        runs.push_back(run);
    }
    return result;
}

}  // namespace

TRunListResult DecodeRunList(Bytes runList, Int64 firstVCN, Int64 lastVCN, Int64 volumeClusters,
                             std::vector<TRun> &runs)
{
    return decode(runList, firstVCN, lastVCN, volumeClusters, runs, nullptr);
}

TRunListResult DecodeRunListPastDamage(Bytes runList, Int64 firstVCN, Int64 lastVCN, Int64 volumeClusters,
                                       std::vector<TRun> &runs, std::vector<TVcnSpan> &Skipped)
{
    return decode(runList, firstVCN, lastVCN, volumeClusters, runs, &Skipped);
}

Int64 FindRun(const std::vector<TRun> &runs, Int64 vcn)
{
    // upper_bound finds the first run starting after vcn, so the one before it is the last run
    // starting at or before vcn. With runs at VCN 0 (4 clusters) and VCN 4 (6 clusters), vcn 5
    // gives index 1, while vcn 12 gives -1, as does any VCN in a skipped gap.
    auto it = std::upper_bound(runs.begin(), runs.end(), vcn, [](Int64 v, const TRun &r) { return v < r.VCN; });
    if (it == runs.begin())
        return -1;
    --it;
    return vcn < it->VCN + it->Length ? Int64(it - runs.begin()) : -1;
}

}  // namespace ntfs
