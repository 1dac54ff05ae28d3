// links: plendor_engine
// Arbitrary bytes as a run of 32-byte directory entries, parsed as the directory walk does
// (long-name parts collected and glued to the next short entry) in both modes: every
// accepted entry has a name, and nothing reads past an entry.
#include "engine/e_uFiles.h"
#include "engine/fat/e_uFATDirEntry.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (bool labelMode : {false, true}) {
        TLFNs parts;
        for (size_t at = 0; at + 32 <= size; at += 32) {
            // Each entry in a buffer of its own, so reading past it would be caught.
            std::vector<Byte> entry(data + at, data + at + 32);
            TFileInfo info;
            TFiles::ClearInfo(info, 0);
            const TParsedDirEntry e = ParseDirEntry(entry, labelMode, info);
            if (e.Kind == TDirEntryKind::LongNamePart) {
                if (e.Part.Name.size() > 13)
                    std::abort();
                parts.push_back(e.Part);
                continue;
            }
            if (e.Kind == TDirEntryKind::Entry) {
                if (info.strName.isEmpty() || info.FirstCluster < 0 || info.aSize < 0)
                    std::abort();
                const QString longName = LongNameFor(parts, entry);
                if (longName.size() > qsizetype(parts.size()) * 13)
                    std::abort();
            }
            parts.clear();
        }
    }
    return 0;
}
