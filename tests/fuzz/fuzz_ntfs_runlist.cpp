// links: plendor_engine
// Decodes arbitrary bytes as a run list. The first 8 bytes choose the extent's last VCN
// (up to 2^40 clusters, so a forged list may claim huge runs): the decoded runs must be
// ordered, non-empty, inside the volume and never cover more than the extent, and the
// cluster lookup must agree with them.
#include "engine/ntfs/e_NtfsRunList.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace ntfs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    std::uint64_t head = 0;
    for (int i = 0; i < 8; ++i)
        head |= std::uint64_t(data[i]) << (8 * i);
    const Int64 firstVCN = Int64(head & 0xFF);
    const Int64 lastVCN = firstVCN + Int64((head >> 8) & ((std::uint64_t(1) << 40) - 1));
    const Int64 volumeClusters = Int64(1) << 32;
    std::vector<TRun> runs;
    DecodeRunList(Bytes(data + 8, size - 8), firstVCN, lastVCN, volumeClusters, runs);
    if (runs.size() > size)
        std::abort();  // at least one byte per run
    Int64 vcn = firstVCN;
    for (const TRun &r : runs) {
        if (r.VCN != vcn || r.Length <= 0 || (!r.Sparse() && (r.LCN < 0 || r.LCN + r.Length > volumeClusters)))
            std::abort();
        if (FindRun(runs, r.VCN) != &r - runs.data() || FindRun(runs, r.VCN + r.Length - 1) != &r - runs.data())
            std::abort();
        vcn += r.Length;
    }
    if (vcn > lastVCN + 1 || FindRun(runs, vcn) != -1)
        std::abort();
    return 0;
}
