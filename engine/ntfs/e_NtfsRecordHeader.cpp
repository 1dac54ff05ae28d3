/*
 * Checks and repairs MFT record headers. IsMFT recognises the FILE or BAAD signature. ApplyFixups
 * puts back the last two bytes of each stride from the update-sequence array. ParseRecordHeader
 * decodes the header after that. The remaining functions compare the number a record stores at
 * offset 44 with the number its place implies, to decide whether a record found at a place belongs
 * there.
 */
#include "engine/ntfs/e_NtfsRecordHeader.h"

namespace ntfs {

bool IsMFT(Bytes buf, Int64 offset)
{
    if (!Fits(Int64(buf.size()), offset, 4))
        return false;
    const Byte *p = buf.data() + offset;
    return (p[0] == 'F' && p[1] == 'I' && p[2] == 'L' && p[3] == 'E') ||
           (p[0] == 'B' && p[1] == 'A' && p[2] == 'A' && p[3] == 'D');
}

TFixupResult ApplyFixups(std::span<Byte> record, int MinArrayOffset, int *FirstTorn)
{
    const Bytes r(record.data(), record.size());
    const Int64 size = Int64(record.size());
    const Word usa = Le16(r, 4);
    const Word count = Le16(r, 6);
    // The array holds the sequence number plus one entry per stride. It must end before the first
    // stride's last two bytes, so that restoring them can never overwrite the array.
    if (size < FixupStride || size % FixupStride != 0 || count != size / FixupStride + 1 ||
        usa < MinArrayOffset || usa % 2 != 0 || !Fits(size, usa, Int64(count) * 2) || usa + Int64(count) * 2 > FixupStride - 2)
        return TFixupResult::BadLayout;
    // Every stride end should still hold these two bytes, the update-sequence number itself.
    const Byte u0 = record[usa], u1 = record[usa + 1];
    int torn = 0;
    for (Int64 f = 1; f < count; ++f) {
        const Int64 end = f * FixupStride - 2;
        if ((record[end] != u0 || record[end + 1] != u1) && torn == 0)
            torn = int(f);
        // A torn stride's end too: whatever write left it there, those two bytes were an
        // update-sequence number, never the record's own; the array holds the best there is.
        record[end] = record[usa + 2 * f];
        record[end + 1] = record[usa + 2 * f + 1];
    }
    // FirstTorn counts strides from 1, with 0 meaning none was torn.
    if (FirstTorn)
        *FirstTorn = torn;
    return torn == 0 ? TFixupResult::Ok : TFixupResult::Mismatch;
}

TFixupResult ApplyRecordFixups(std::span<Byte> record, TFixupState &State)
{
    State = TFixupState{};
    const Bytes r(record.data(), record.size());
    State.UsaOffset = Le16(r, 4);
    State.UsaCount = Le16(r, 6);
    // Records require the array at offset 42 or later, the earliest position that leaves the
    // header fields intact.
    const TFixupResult result = ApplyFixups(record, 42, &State.FirstTorn);
    if (result != TFixupResult::BadLayout)
        return result;
    State.BrokenHeader = true;
    const Int64 size = Int64(record.size());
    if (size < FixupStride || size % FixupStride != 0)
        return result;
    const Int64 count = size / FixupStride + 1;
    // The header's array fields are unusable, so the count is derived from the size and offsets
    // 48, 42 and the stated offset are tried. A candidate is applied only if every stride end
    // equals its first two bytes.
    for (const Int64 usa : {Int64(48), Int64(42), Int64(State.UsaOffset)}) {
        if (usa < 42 || usa % 2 != 0 || usa + count * 2 > FixupStride - 2)
            continue;
        bool endsMatch = true;
        for (Int64 f = 1; f < count && endsMatch; ++f)
            endsMatch = record[f * FixupStride - 2] == record[usa] && record[f * FixupStride - 1] == record[usa + 1];
        if (!endsMatch)
            continue;
        for (Int64 f = 1; f < count; ++f) {
            record[f * FixupStride - 2] = record[usa + 2 * f];
            record[f * FixupStride - 1] = record[usa + 2 * f + 1];
        }
        // The result stays BadLayout, so callers still learn that the header was broken, and
        // Restored tells them that the bytes were repaired anyway.
        State.Restored = true;
        break;
    }
    return result;
}

TRecordResult ParseRecordHeader(Bytes record, TRecordHeader &out)
{
    if (!IsMFT(record, 0))
        return TRecordResult::NotRecord;
    TRecordHeader h;
    h.Baad = record[0] == 'B';
    h.UsaOffset = Le16(record, 4);
    h.UsaCount = Le16(record, 6);
    h.Sequence = Le16(record, 16);
    h.FirstAttribute = Le16(record, 20);
    h.Flags = Le16(record, 22);
    h.BytesInUse = Le32(record, 24);
    h.BaseRecord = Int64(GetNumber(record, 32, 6));
    h.BaseSequence = Le16(record, 38);
    // Number is -1 when the header is too short for the field.
    h.Number = OwnRecordNumber(record);
    // The first attribute must come after the 24-byte header, be 8-aligned, and leave room for a
    // type field, which TAttributeWalker reads first.
    if (h.FirstAttribute < 24 || h.FirstAttribute % 8 != 0 || !Fits(Int64(record.size()), h.FirstAttribute, 4))
        return TRecordResult::Damaged;
    out = h;
    return TRecordResult::Ok;
}

Int64 OwnRecordNumber(Bytes record)
{
    // The number at 44 is read only when the array offset is 48 or more, because an array starting
    // earlier would cover those bytes.
    if (!Fits(Int64(record.size()), 44, 4) || Le16(record, 4) < 48)
        return -1;
    return Int64(Le32(record, 44));
}

TRecordPlace PlaceOfRecord(Bytes record, Int64 Number, bool InUse)
{
    // Without a signature, a place the bitmap marks in use holds something else, and a free place
    // is simply empty.
    if (!IsMFT(record, 0))
        return InUse ? TRecordPlace::Another : TRecordPlace::Empty;
    const Int64 own = OwnRecordNumber(record);
    // The field holds the low 32 bits of the number.
    if (own < 0 || own == (Number & 0xFFFFFFFF))
        return TRecordPlace::Own;
    // mkntfs lays out the reserved records after the system files (16 to 23) unused and
    // with 0 for their number; such a record, where the bitmap marks the number free, is
    // what lies at a free number's place.
    const bool flaggedInUse = Le16(record, 22) & rfInUse;
    // Example: at free number 20, a record numbered 0 and not flagged in use counts as Own, while
    // the same record at an in-use number counts as Another.
    return own == 0 && !flaggedInUse && !InUse ? TRecordPlace::Own : TRecordPlace::Another;
}

bool NeighboursConfirmPlace(const std::vector<std::pair<Int64, Bytes>> &Neighbours)
{
    int confirming = 0;
    for (const auto &[place, record] : Neighbours) {
        if (!IsMFT(record, 0))
            continue;
        const Int64 own = OwnRecordNumber(record);
        if (own < 0)
            continue;
        // A single neighbour holding another number that is non-zero or flagged in use rejects the
        // place. At least one neighbour must match for the place to be confirmed.
        if (own == (place & 0xFFFFFFFF))
            ++confirming;
        else if (own != 0 || (Le16(record, 22) & rfInUse))
            return false;
    }
    return confirming > 0;
}

bool SaidNumberAccountedFor(Bytes AtSaid, Int64 Said, bool SaidInUse)
{
    // A free said number has nothing to account for. An in-use one needs a record at its place
    // that carries its low 32 bits.
    return !SaidInUse || (IsMFT(AtSaid, 0) && OwnRecordNumber(AtSaid) == (Said & 0xFFFFFFFF));
}

}  // namespace ntfs
