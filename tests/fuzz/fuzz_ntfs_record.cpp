// links: plendor_engine
// Treats arbitrary bytes as an MFT record of 1024 or 4096 bytes: undoes its fix-ups (also where
// its update-sequence header is impossible), reads its header and walks its attributes, their
// names, values, run lists and attribute lists, checking that every view the parsers hand out
// lies inside the record.
#include "engine/ntfs/e_NtfsAttribute.h"
#include "engine/ntfs/e_NtfsAttributeList.h"
#include "engine/ntfs/e_NtfsRecordHeader.h"
#include "engine/ntfs/e_NtfsRunList.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace ntfs;

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

static bool inside(Bytes outer, Bytes inner)
{
    return inner.empty() || (inner.data() >= outer.data() && inner.data() + inner.size() <= outer.data() + outer.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::size_t recordSize = size > 1024 ? 4096 : 1024;
    std::vector<Byte> record(recordSize, 0);
    for (std::size_t i = 0; i < size && i < recordSize; ++i)
        record[i] = data[i];
    if (size >= 4)
        record[0] = 'F', record[1] = 'I', record[2] = 'L', record[3] = 'E';

    const std::vector<Byte> before = record;
    TFixupState state;
    const TFixupResult fix = ApplyRecordFixups(record, state);
    check(state.BrokenHeader == (fix == TFixupResult::BadLayout));
    check((fix == TFixupResult::Mismatch) == (state.FirstTorn > 0) && state.FirstTorn * 512 <= int(record.size()));
    // A broken header changes no byte but the strides' ends, and those only when the array
    // was found.
    if (state.BrokenHeader)
        for (std::size_t i = 0; i < record.size(); ++i)
            check(record[i] == before[i] || (state.Restored && i % 512 >= 510));
    // A torn record, or one with a broken header, is parsed as it lies, like a whole one.

    // Whose record this is: the number it keeps reads the same before and after its fix-ups,
    // and a record that keeps none, or its own, is never taken for another's.
    const Int64 number = size >= 8 ? Int64(data[size - 1] | (data[size - 2] << 8)) : 0;
    check(OwnRecordNumber(record) == OwnRecordNumber(before));
    for (const bool inUse : {false, true}) {
        const TRecordPlace place = PlaceOfRecord(record, number, inUse);
        check((place == TRecordPlace::Empty) == (size < 4 && !inUse));
        if (size >= 4 && (OwnRecordNumber(record) < 0 || OwnRecordNumber(record) == number))
            check(place == TRecordPlace::Own);
    }

    // Beside another record, it confirms that one's place only where it keeps its own place's number.
    const std::vector<std::pair<Int64, Bytes>> beside{{number, Bytes(record)}};
    check(NeighboursConfirmPlace(beside) == (IsMFT(record, 0) && OwnRecordNumber(record) == number));
    // A number is accounted for where it is free, or where its place holds the record that keeps it.
    check(SaidNumberAccountedFor(record, number, false));
    check(SaidNumberAccountedFor(record, number, true) == (IsMFT(record, 0) && OwnRecordNumber(record) == number));

    TRecordHeader h;
    if (ParseRecordHeader(record, h) != TRecordResult::Ok)
        return 0;
    check(h.Number == OwnRecordNumber(record));
    TAttributeWalker walker(record, h.FirstAttribute);
    TAttribute a;
    int count = 0;
    while (walker.Next(a)) {
        check(++count <= 257);
        check(a.Offset >= 0 && a.Offset + a.Length <= Int64(record.size()));
        (void)a.Name(record);
        const Bytes value = a.Value(record);
        check(inside(record, value));
        if (a.Type == atAttributeList && !a.NonResident)
            for (const TAttributeListEntry &e : ParseAttributeList(value))
                check(e.Length >= 26);
        if (a.NonResident) {
            const Bytes runList = a.RunList(record);
            check(inside(record, runList));
            std::vector<TRun> runs;
            DecodeRunList(runList, a.FirstVCN, a.LastVCN, 1 << 20, runs);
            Int64 covered = 0;
            for (const TRun &r : runs) {
                check(r.Length > 0);
                check(r.Sparse() || (r.LCN >= 0 && r.LCN + r.Length <= (1 << 20)));
                covered += r.Length;
            }
            check(covered <= a.LastVCN - a.FirstVCN + 1);
        }
    }
    return 0;
}
