// links: plendor_engine
// Carves arbitrary sector contents and checks the size rules' promises: every carved file
// lies inside the drive, is not empty and not above 2 GiB, files come in start order, the
// begin-pattern index agrees with trying every row, and a unit's look-ahead beyond the
// next unit changes nothing.
//
// Input: the bytes of the drive, cut into 512-byte units (the last one padded with zeros).
// To reach the rules more often than random bytes would, a unit whose first byte has its
// top bit set gets the begin pattern of row (second byte mod rows) written over its start.
#include "engine/e_uCarver.h"
#include "engine/e_uSignatureIndex.h"
#include "engine/e_uSignatures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Carved {
    Int64 start, size;
    int row;
    bool operator==(const Carved &) const = default;
};

// Each unit is examined with `lookahead` bytes after it (as far as the drive goes).
std::vector<Carved> carve(const std::vector<uint8_t> &drive, Int64 lookahead)
{
    const Int64 units = static_cast<Int64>(drive.size() / 512);
    TSignatureCarver carver;
    std::vector<Carved> out;
    carver.OnFileCarved = [&](const TCarvedFile &f) { out.push_back({f.StartUnit, f.Size, f.Row}); };
    if (!carver.Begin(Signatures, units * 512))
        abort();
    for (Int64 u = 0; u < units; ++u) {
        const Int64 avail = std::min<Int64>(512 + lookahead, (units - u) * 512);
        carver.Examine(std::span<const uint8_t>(drive.data() + u * 512, static_cast<size_t>(avail)), u);
    }
    carver.Finish(units - 1);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;
    std::vector<uint8_t> drive(data, data + size);
    drive.resize((size + 511) / 512 * 512, 0);
    const Int64 units = static_cast<Int64>(drive.size() / 512);
    for (Int64 u = 0; u < units; ++u) {
        uint8_t *p = drive.data() + u * 512;
        if (!(p[0] & 0x80))
            continue;
        const TSignatureBytes &pat = Signatures[p[1] % Signatures.size()].Data;
        for (size_t i = 0; i < pat.size(); ++i)
            if (pat[i] >= 0)
                p[i] = static_cast<uint8_t>(pat[i]);
    }

    static const TSignatureIndex index(Signatures);
    std::vector<int> got, want;
    for (Int64 u = 0; u < units; ++u) {
        const std::span<const uint8_t> unit(drive.data() + u * 512, 512);
        index.Match(unit, got);
        want.clear();
        for (size_t r = 0; r < Signatures.size(); ++r)
            if (SignatureMatches(Signatures[r].Data, unit))
                want.push_back(static_cast<int>(r));
        if (got != want)
            abort();
    }

    const auto files = carve(drive, kCarveLookahead);
    Int64 lastStart = 0;
    for (const Carved &f : files) {
        if (f.start < lastStart || f.start >= units || f.size <= 0 || f.size > kMaxCarvedSize ||
            f.start * 512 + f.size > units * 512)
            abort();
        if (f.row < 0 || f.row >= static_cast<int>(Signatures.size()) ||
            GetSignatureRow(Signatures[f.row].Ext) != f.row)
            abort();
        lastStart = f.start;
    }
    if (carve(drive, 4096) != files)
        abort();
    return 0;
}
