// links: plendor_engine
// Treats arbitrary bytes as a folder's $INDEX_ROOT value and as a 4096-byte index block:
// every entry handed out must fit inside the node it came from.
#include "engine/ntfs/e_NtfsIndexNode.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace ntfs;

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<TIndexEntry> entries;
    TIndexRoot root;
    ParseIndexRoot(Bytes(data, size), root, entries);
    // Every entry is at least 16 bytes of the value plus its 66-byte key.
    check(entries.size() <= size / 82 + 1);
    for (const TIndexEntry &e : entries)
        check(e.Record >= 0 && e.Record < (Int64(1) << 48) && e.Name.size() <= 255);

    std::vector<Byte> block(4096, 0);
    for (std::size_t i = 0; i < size && i < block.size(); ++i)
        block[i] = data[i];
    if (size >= 4)
        block[0] = 'I', block[1] = 'N', block[2] = 'D', block[3] = 'X';
    entries.clear();
    ParseIndexBlock(block, entries);
    check(entries.size() <= 4096 / 82 + 1);
    for (const TIndexEntry &e : entries)
        check(e.Record >= 0 && e.Record < (Int64(1) << 48) && e.Name.size() <= 255);
    return 0;
}
