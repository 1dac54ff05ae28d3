/*
 * Reads folder index nodes. ParseIndexRoot finds the node header at 16 in the root value, and
 * ParseIndexBlock finds it at 24 in an index block once the block's fix-ups are undone. Both pass
 * it to parseNode, which appends each entry's file reference and $FILE_NAME key up to the end
 * marker. Entries are appended as they pass their checks, so a node found damaged leaves its
 * earlier entries in the caller's vector.
 */
#include "engine/ntfs/e_NtfsIndexNode.h"

#include "engine/ntfs/e_NtfsRecordHeader.h"

#include <algorithm>

namespace ntfs {

namespace {

// A node never holds more entries than fit a 64 KiB block at 16 bytes each.
constexpr int kMaxEntries = 4096;

// Entries of the node whose header lies at Node within Area.
TIndexResult parseNode(Bytes area, Int64 node, bool &hasSubNodes, std::vector<TIndexEntry> &entries)
{
    const Int64 size = Int64(area.size());
    if (!Fits(size, node, 16))
        return TIndexResult::Damaged;
    // Both offsets count from the node header. Entries are later bounded by end rather than by the
    // area, so the slack after it is never read.
    const Int64 first = node + Int64(Le32(area, node));
    const Int64 end = node + Int64(Le32(area, node + 4));
    hasSubNodes = area[std::size_t(node + 12)] & 1;
    if (first < node + 16 || end < first || end > size)
        return TIndexResult::Damaged;
    Int64 pos = first;
    for (int count = 0; count < kMaxEntries; ++count) {
        if (!Fits(end, pos, 16))
            return TIndexResult::Damaged;
        const Int64 length = Le16(area, pos + 8);
        const Int64 keyLength = Le16(area, pos + 10);
        const Word flags = Le16(area, pos + 12);
        if (length < 16 || length % 8 != 0 || !Fits(end, pos, length))
            return TIndexResult::Damaged;
        if (flags & 2)  // the end marker carries no key
            return TIndexResult::Ok;
        // The key's fixed part is 66 bytes, with the name length at 64 and the namespace at 65; a
        // shorter key cannot hold them.
        if (keyLength < 66 || 16 + keyLength > length)
            return TIndexResult::Damaged;
        const Bytes key = area.subspan(std::size_t(pos + 16), std::size_t(keyLength));
        const int nameLength = key[64];
        // The name of nameLength UTF-16 units must lie inside the key itself.
        if (!Fits(keyLength, 66, Int64(nameLength) * 2))
            return TIndexResult::Damaged;
        TIndexEntry e;
        e.Record = Int64(GetNumber(area, pos, 6));
        e.Sequence = Le16(area, pos + 6);
        e.NameSpace = key[65];
        e.Created = std::uint64_t(Le64(key, 8));
        e.Modified = std::uint64_t(Le64(key, 16));
        e.Accessed = std::uint64_t(Le64(key, 32));
        // A negative size, which only a damaged key can hold, is stored as 0.
        e.Size = std::max<Int64>(Le64(key, 48), 0);
        e.Flags = Le32(key, 56);
        e.Name = QString(nameLength, Qt::Uninitialized);
        for (int i = 0; i < nameLength; ++i)
            e.Name[i] = QChar(Le16(key, 66 + 2 * Int64(i)));
        entries.push_back(std::move(e));
        pos += length;
    }
    // Running through kMaxEntries entries without meeting the end marker counts as damage.
    return TIndexResult::Damaged;
}

}  // namespace

TIndexResult ParseIndexRoot(Bytes value, TIndexRoot &root, std::vector<TIndexEntry> &entries)
{
    if (value.size() < 32)
        return TIndexResult::Damaged;
    root.IndexedType = Le32(value, 0);
    root.BlockBytes = Le32(value, 8);
    return parseNode(value, 16, root.HasSubNodes, entries);
}

TIndexResult ParseIndexBlock(std::span<Byte> block, std::vector<TIndexEntry> &entries)
{
    const Bytes b(block.data(), block.size());
    if (b.size() < 4 || b[0] != 'I' || b[1] != 'N' || b[2] != 'D' || b[3] != 'X')
        return TIndexResult::NotIndex;
    // b views the same bytes as block, so parseNode reads the restored stride ends. An index
    // block's update-sequence array may not start before byte 40.
    if (ApplyFixups(block, 40) != TFixupResult::Ok)
        return TIndexResult::Damaged;
    bool hasSubNodes = false;
    return parseNode(b, 24, hasSubNodes, entries);
}

}  // namespace ntfs
