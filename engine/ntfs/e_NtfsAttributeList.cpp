/*
 * Splits the data of an attribute list into entries, each of which gives its own length. Decoding
 * stops before the first entry shorter than 26 bytes or running past the data, and the entries
 * before it are kept.
 */
#include "engine/ntfs/e_NtfsAttributeList.h"

namespace ntfs {

std::vector<TAttributeListEntry> ParseAttributeList(Bytes data)
{
    std::vector<TAttributeListEntry> out;
    const Int64 size = Int64(data.size());
    Int64 pos = 0;
    // A trailing piece shorter than one entry's fixed 26 bytes is ignored.
    while (pos + 26 <= size && out.size() < 4096) {
        TAttributeListEntry e;
        e.Type = Le32(data, pos);
        e.Length = Le16(data, pos + 4);
        if (e.Length < 26 || !Fits(size, pos, e.Length))
            break;
        e.NameLength = data[std::size_t(pos + 6)];
        e.NameOffset = data[std::size_t(pos + 7)];
        e.FirstVCN = Le64(data, pos + 8);
        e.Record = Int64(GetNumber(data, pos + 16, 6));
        e.Sequence = Le16(data, pos + 22);
        out.push_back(e);
        pos += e.Length;
    }
    return out;
}

}  // namespace ntfs
