// links: plendor_engine
// Decodes arbitrary bytes as a run list. The first 8 bytes choose the extent's last VCN
// (up to 2^40 clusters, so a forged list may claim huge runs): the decoded runs must be
// ordered, non-empty, inside the volume and never cover more than the extent, and the
// cluster lookup must agree with them. Decoded past damage, the runs and the skipped spans
// together must be ordered the same way without overlapping, the runs read first without
// damage must be the same, and a list the first decoder calls whole must give the same runs.
#include "engine/ntfs/e_NtfsRunList.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace ntfs;

namespace {

void checkRuns(const std::vector<TRun> &runs, Int64 volumeClusters, std::size_t size)
{
    if (runs.size() > size)
        std::abort();  // at least one byte per run
    for (const TRun &r : runs) {
        if (r.Length <= 0 || (!r.Sparse() && (r.LCN < 0 || r.LCN + r.Length > volumeClusters)))
            std::abort();
        if (FindRun(runs, r.VCN) != &r - runs.data() || FindRun(runs, r.VCN + r.Length - 1) != &r - runs.data())
            std::abort();
    }
}

}  // namespace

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
    const Bytes list(data + 8, size - 8);
    std::vector<TRun> runs;
    const TRunListResult whole = DecodeRunList(list, firstVCN, lastVCN, volumeClusters, runs);
    checkRuns(runs, volumeClusters, size);
    Int64 vcn = firstVCN;
    for (const TRun &r : runs) {
        if (r.VCN != vcn)
            std::abort();
        vcn += r.Length;
    }
    if (vcn > lastVCN + 1 || FindRun(runs, vcn) != -1)
        std::abort();

    std::vector<TRun> past;
    std::vector<TVcnSpan> skipped;
    const TRunListResult read = DecodeRunListPastDamage(list, firstVCN, lastVCN, volumeClusters, past, skipped);
    checkRuns(past, volumeClusters, size);
    if (past.size() + skipped.size() > size || (whole == TRunListResult::Ok) != (read == TRunListResult::Ok))
        std::abort();
    if (past.size() < runs.size())
        std::abort();
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (past[i].VCN != runs[i].VCN || past[i].LCN != runs[i].LCN || past[i].Length != runs[i].Length)
            std::abort();
    if (whole == TRunListResult::Ok && (past.size() != runs.size() || !skipped.empty()))
        std::abort();
    // Runs and skipped spans follow one another from the extent's first VCN, in list order.
    vcn = firstVCN;
    std::size_t r = 0, s = 0;
    while (r < past.size() || s < skipped.size()) {
        if (r < past.size() && past[r].VCN == vcn)
            vcn += past[r++].Length;
        else if (s < skipped.size() && skipped[s].VCN == vcn && skipped[s].Length > 0)
            vcn += skipped[s++].Length;
        else
            std::abort();
    }
    if (vcn > lastVCN + 1)
        std::abort();
    return 0;
}
