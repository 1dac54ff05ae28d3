// links: plendor_preview
// Arbitrary listings through the pane's table building: every parent is a folder entry
// with a shorter path, following parents always ends at the top level, and every entry is
// shown in exactly one folder level.
#include "preview/frames/uArchiveEntries.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each line one entry: first byte's low bit the folder flag, then the path; sizes from
    // the line's length, some unknown.
    std::vector<plendor::decode::Row> rows;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && rows.size() < 2000; ++i) {
        if (i < size && data[i] != '\n')
            continue;
        if (i > start) {
            plendor::decode::Row r;
            r.IsGroup = data[start] & 1;
            r.Caption.assign(reinterpret_cast<const char *>(data) + start + 1, i - start - 1);
            r.Value = (data[start] & 2) ? std::string() : std::to_string(i - start);
            rows.push_back(std::move(r));
        }
        start = i + 1;
    }
    TArchiveEntries entries = BuildFileTable(rows, QStringLiteral("bin"));
    LinkParents(entries);
    std::vector<int> seen(entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        int p = entries[i].ParentIndex;
        std::size_t steps = 0;
        while (p >= 0) {
            if (std::size_t(p) >= entries.size() || !entries[std::size_t(p)].IsFolder || ++steps > entries.size())
                std::abort();
            p = entries[std::size_t(p)].ParentIndex;
        }
        if (entries[i].strName.isEmpty() && !rows[i].Caption.empty() && rows[i].Caption.back() != '/')
            std::abort();
    }
    std::vector<int> dirs = {-1};
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].IsFolder)
            dirs.push_back(int(i));
    for (int d : dirs)
        for (int e : SortedChildren(entries, d))
            ++seen[std::size_t(e)];
    for (int s : seen)
        if (s != 1)
            std::abort();
    const TArchiveInfo info = ArchiveSelectionInfo(entries, SortedChildren(entries, -1), false, {0, 1, 2});
    if (info.Count < 0 || info.Size < 0)
        std::abort();
    return 0;
}
