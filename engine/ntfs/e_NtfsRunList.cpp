#include "engine/ntfs/e_NtfsRunList.h"

#include <algorithm>

namespace ntfs {

TRunListResult DecodeRunList(Bytes runList, Int64 firstVCN, Int64 lastVCN, Int64 volumeClusters,
                             std::vector<TRun> &runs)
{
    Int64 toCover = lastVCN - firstVCN + 1;
    if (firstVCN < 0 || toCover <= 0)
        return TRunListResult::Ok;
    Int64 pos = 0;
    Int64 vcn = firstVCN;
    Int64 lcn = 0;
    const Int64 size = Int64(runList.size());
    while (toCover > 0) {
        if (pos >= size)
            return TRunListResult::Damaged;
        const Byte h = runList[std::size_t(pos)];
        if (h == 0)
            return TRunListResult::Damaged;  // the list ended before covering its extent
        const int lenBytes = h & 0x0F, deltaBytes = h >> 4;
        if (lenBytes == 0 || lenBytes > 8 || deltaBytes > 8 || !Fits(size, pos + 1, lenBytes + deltaBytes))
            return TRunListResult::Damaged;
        const Int64 length = GetSignedNumber(runList, pos + 1, lenBytes);
        if (length <= 0)
            return TRunListResult::Damaged;
        TRun run;
        run.VCN = vcn;
        run.Length = std::min(length, toCover);
        if (deltaBytes > 0) {
            const Int64 delta = GetSignedNumber(runList, pos + 1 + lenBytes, deltaBytes);
            if ((delta > 0 && lcn > INT64_MAX - delta) || lcn + delta < 0)
                return TRunListResult::Damaged;
            lcn += delta;
            if (volumeClusters > 0 && (lcn >= volumeClusters || run.Length > volumeClusters - lcn))
                return TRunListResult::Damaged;
            run.LCN = lcn;
        }
        runs.push_back(run);
        vcn += run.Length;
        toCover -= run.Length;
        pos += 1 + lenBytes + deltaBytes;
    }
    return TRunListResult::Ok;
}

Int64 FindRun(const std::vector<TRun> &runs, Int64 vcn)
{
    auto it = std::upper_bound(runs.begin(), runs.end(), vcn, [](Int64 v, const TRun &r) { return v < r.VCN; });
    if (it == runs.begin())
        return -1;
    --it;
    return vcn < it->VCN + it->Length ? Int64(it - runs.begin()) : -1;
}

}  // namespace ntfs
