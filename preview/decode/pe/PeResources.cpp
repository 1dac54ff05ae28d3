/*
 * Finds a Windows program's resource directory by following its headers, then walks the type, name
 * and language levels. Along the way it collects the first version block, the first icon group and
 * the data entries of the RT_ICON images by id. All reads go through one Window, which keeps the
 * last 64 KiB or more it read, so the many small header and directory reads seldom reach the
 * source. Its error is checked after the walk and at the end, and a read failure outranks any
 * other status.
 */
#include "preview/decode/pe/PeResources.h"

#include "platform/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace plendor::pe {

namespace {

// Get reads at least this much and Copy asks for at most four times this (256 KiB) per Get, so a
// run of small nearby reads costs one source read.
constexpr std::size_t kWindow = 64 << 10;
// Numeric resource type ids: RT_ICON, RT_GROUP_ICON and RT_VERSION.
constexpr unsigned kTypeIcon = 3, kTypeGroupIcon = 14, kTypeVersion = 16;

// Reads through a window of at least 64 KiB that is kept while requests fall inside it.
class Window {
public:
    explicit Window(FoundFileSource &source) : m_source(source) {}

    // The bytes [offset, offset + length) or nullptr when they are not all in the file or
    // the read failed (Failed() tells which).
    const std::uint8_t *Get(std::uint64_t offset, std::size_t length)
    {
        const std::uint64_t size = std::uint64_t(m_source.Size());
        // Written so no sum can overflow: a length longer than the file, or an offset past size -
        // length, is refused before any read.
        if (length > size || offset > size - length)
            return nullptr;
        // A hit inside the kept bytes returns a pointer into them, valid only until the next Get
        // that misses, since that refills m_bytes.
        if (offset >= m_start && offset + length <= m_start + m_bytes.size())
            return m_bytes.data() + (offset - m_start);
        // Reads max(length, 64 KiB) but not past the file's end: at offset 1000 of a 20 000-byte
        // file a 16-byte request reads 19 000 bytes.
        const std::size_t want = std::size_t(std::min<std::uint64_t>(std::max(length, kWindow), size - offset));
        m_bytes.resize(want);
        const SourceRead r = m_source.Read(offset, m_bytes.data(), want);
        // The window shrinks to what was actually read, so later hits never serve bytes that were
        // not filled.
        m_bytes.resize(r.Bytes);
        m_start = offset;
        if (!r.ok()) {
            m_error = r.Error;
            return nullptr;
        }
        // A short read without an error gives nullptr with Failed() unchanged, which callers see
        // as bytes missing rather than a failed source.
        return r.Bytes >= length ? m_bytes.data() : nullptr;
    }
    bool Copy(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t> &out)
    {
        out.clear();
        // Long ranges are copied window by window so no single read exceeds what a read may ask.
        while (out.size() < length) {
            // A 600 KiB range is taken as pieces of 256, 256 and 88 KiB, appended in order.
            const std::size_t n = std::min(length - out.size(), kWindow * 4);
            const std::uint8_t *p = Get(offset + out.size(), n);
            if (!p)
                return false;
            out.insert(out.end(), p, p + n);
        }
        return true;
    }
    // Nonzero once a read failed; the value is handed to strerror, so it is an errno-style code.
    int Failed() const { return m_error; }

private:
    FoundFileSource &m_source;
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_start = 0;
    int m_error = 0;
};

struct Section {
    std::uint32_t VirtualAddress = 0, VirtualSize = 0, RawSize = 0, RawOffset = 0;
};

struct DataEntry {
    std::uint32_t Rva = 0, Size = 0;
};

// State shared by the tree walk: the root's position and readable span, the per-directory entry
// cap, directories already read and what was collected; Damaged records structural faults, apart
// from read failures that Window keeps.
struct Walk {
    explicit Walk(Window &w) : W(w) {}
    Window &W;
    std::uint64_t Base = 0;     // file offset of the resource directory's root
    std::uint64_t Limit = 0;    // bytes of the tree readable from Base
    std::uint32_t MaxEntries = 0;
    // Offsets of directories already read; a second visit, whether from a loop or from two entries
    // sharing a directory, counts as damage and is not read again.
    std::set<std::uint32_t> Visited;
    bool Damaged = false;
    bool HasVersion = false;
    DataEntry Version;
    bool HasGroup = false;
    DataEntry Group;
    std::vector<std::pair<std::uint16_t, DataEntry>> Icons;  // RT_ICON by id

    // Entries of the directory at `offset` (relative to the root): id and target.
    bool Entries(std::uint32_t offset, std::vector<std::pair<std::uint32_t, std::uint32_t>> &out)
    {
        out.clear();
        if (!Visited.insert(offset).second || offset + 16ull > Limit) {
            Damaged = true;  // a loop back, or a directory outside the section
            return false;
        }
        const std::uint8_t *h = W.Get(Base + offset, 16);
        if (!h)
            return false;
        // The named-entry count at 12 plus the id-entry count at 14, both 16-bit, so at most 131
        // 070 before the cap.
        const std::uint32_t count = std::min<std::uint32_t>(std::uint32_t(GetLE16(h + 12)) + GetLE16(h + 14), MaxEntries);
        // Each entry is 8 bytes: id or name offset, then a target whose top bit marks a
        // subdirectory.
        const std::uint64_t bytes = 8ull * count;
        if (offset + 16 + bytes > Limit) {
            Damaged = true;
            return false;
        }
        const std::uint8_t *e = W.Get(Base + offset + 16, std::size_t(bytes));
        if (!e)
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
            out.emplace_back(GetLE32(e + 8 * i), GetLE32(e + 8 * i + 4));
        return true;
    }
    // The first data entry below a level-2 target (through the language level).
    bool FirstData(std::uint32_t target, DataEntry &out)
    {
        std::uint32_t at = target;
        // Level 2 may point straight at data in damaged or hand-made files; a directory here
        // is the language level, whose first entry must be data.
        if (at & 0x80000000u) {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> languages;
            if (!Entries(at & 0x7FFFFFFFu, languages) || languages.empty())
                return false;
            // Only the first language is taken.
            at = languages.front().second;
            if (at & 0x80000000u) {
                Damaged = true;  // deeper than three levels
                return false;
            }
        }
        // A data entry is 16 bytes; only its address and size are kept, and the address is an RVA
        // that dataOffset later maps through the section.
        if (at + 16ull > Limit) {
            Damaged = true;
            return false;
        }
        const std::uint8_t *d = W.Get(Base + at, 16);
        if (!d)
            return false;
        out = {GetLE32(d), GetLE32(d + 4)};
        return true;
    }
};

}  // namespace

// Keeps the first entry, then switches only to one strictly nearer 48 px by its larger side, or
// equally near and deeper: 32×32/8, 48×48/4, 48×48/32 give distances 16, 0, 0 and index 2. An
// empty group gives -1.
int ChooseIcon(const std::vector<PeIconEntry> &group)
{
    int best = -1;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const PeIconEntry &e = group[i];
        if (best < 0) {
            best = int(i);
            continue;
        }
        const PeIconEntry &b = group[std::size_t(best)];
        const int d = std::abs(int(std::max(e.Width, e.Height)) - 48), db = std::abs(int(std::max(b.Width, b.Height)) - 48);
        if (d < db || (d == db && e.BitCount > b.BitCount))
            best = int(i);
    }
    return best;
}

std::vector<std::uint8_t> MakeIconFile(const PeIconEntry &entry, const std::vector<std::uint8_t> &image)
{
    // A PNG image is already a complete file and passes through; anything else is taken as the
    // bitmap data of one ICO image.
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (image.size() >= 8 && std::memcmp(image.data(), png, 8) == 0)
        return image;
    // A 6-byte header (reserved, type 1, count 1) plus one 16-byte entry, so the image starts at
    // offset 22.
    std::vector<std::uint8_t> out(22);
    PutLE16(out.data() + 2, 1);
    PutLE16(out.data() + 4, 1);
    // ICO stores 256 as 0 in its one-byte width and height; the color count and reserved bytes
    // stay 0.
    out[6] = std::uint8_t(entry.Width >= 256 ? 0 : entry.Width);
    out[7] = std::uint8_t(entry.Height >= 256 ? 0 : entry.Height);
    PutLE16(out.data() + 10, 1);
    PutLE16(out.data() + 12, std::uint16_t(entry.BitCount));
    PutLE32(out.data() + 14, std::uint32_t(image.size()));
    PutLE32(out.data() + 18, 22);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

PeResources ReadPeResources(FoundFileSource &source, const PeLimits &limits, const std::function<void(double)> &progress)
{
    PeResources out;
    Window w(source);
    // Every early return goes through here, so a read error held by the Window replaces the more
    // specific status a failed read would otherwise look like.
    auto failed = [&](PeStatus status, std::string message) {
        if (w.Failed()) {
            out.Status = PeStatus::ReadFailed;
            out.Message = "reading the program failed: " + std::string(std::strerror(w.Failed()));
        } else {
            out.Status = status;
            out.Message = std::move(message);
        }
        return out;
    };

    // Files shorter than the 64-byte DOS header read as not a program.
    const std::uint8_t *dos = w.Get(0, 64);
    if (!dos || dos[0] != 'M' || dos[1] != 'Z')
        return failed(PeStatus::NotProgram, "no program header");
    // The whole 32-bit pointer: programs whose headers lie past 64 KiB are valid.
    const std::uint32_t e = GetLE32(dos + 0x3C);
    // 24 bytes: the signature plus the 20-byte file header, with the section count at 6 and the
    // optional header's size at 20.
    const std::uint8_t *pe = w.Get(e, 24);
    if (!pe || std::memcmp(pe, "PE\0\0", 4) != 0)
        return failed(PeStatus::NotProgram, "no PE header where the program header points");
    const unsigned sections = GetLE16(pe + 6);
    const unsigned optionalSize = GetLE16(pe + 20);
    const std::uint8_t *opt = w.Get(std::uint64_t(e) + 24, optionalSize);
    if (!opt || optionalSize < 2)
        return failed(PeStatus::Damaged, "the optional header lies outside the file");
    const unsigned magic = GetLE16(opt);
    const unsigned directoryAt = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
    if (!directoryAt)
        return failed(PeStatus::Damaged, "an optional header of neither PE32 nor PE32+");
    // Entry 2 of the data directory is the resources; the count that precedes the directory
    // says how many entries there are.
    if (optionalSize < directoryAt + 24 || GetLE32(opt + directoryAt - 4) < 3)
        return failed(PeStatus::NoResources, "no resource directory");
    // Each data directory entry is an RVA and a size; entry 2 sits 16 bytes in.
    const std::uint32_t rva = GetLE32(opt + directoryAt + 16);
    const std::uint32_t rsize = GetLE32(opt + directoryAt + 20);
    if (rva == 0 || rsize == 0)
        return failed(PeStatus::NoResources, "no resource directory");

    // The section holding the resources is found by address, whatever its name.
    if (sections == 0 || sections > 96)
        return failed(PeStatus::Damaged, "a section count out of range");
    // Section headers follow the optional header, 40 bytes each, so at most 3840 bytes for 96
    // sections.
    const std::uint8_t *table = w.Get(std::uint64_t(e) + 24 + optionalSize, 40 * std::size_t(sections));
    if (!table)
        return failed(PeStatus::Damaged, "the section table lies outside the file");
    Section holder;
    bool found = false;
    for (unsigned i = 0; i < sections && !found; ++i) {
        const std::uint8_t *s = table + 40 * i;
        // Taken from each header: virtual size at 8, virtual address at 12, raw size at 16, raw
        // offset at 20.
        Section c{GetLE32(s + 12), GetLE32(s + 8), GetLE32(s + 16), GetLE32(s + 20)};
        // The larger size decides which section holds the address, and the raw size is checked
        // after the loop, so a directory in a section's zero-filled tail is refused.
        const std::uint64_t span = std::max(c.VirtualSize, c.RawSize);
        if (rva >= c.VirtualAddress && rva < std::uint64_t(c.VirtualAddress) + span) {
            holder = c;
            found = true;
        }
    }
    if (!found || rva - holder.VirtualAddress >= holder.RawSize)
        return failed(PeStatus::Damaged, "the resource directory lies in no section's data");
    out.SectionOffset = holder.RawOffset;
    out.SectionSize = holder.RawSize;
    // With MaxSection 0 any size is read; otherwise a section of exactly MaxSection bytes is
    // already refused.
    if (limits.MaxSection && holder.RawSize >= limits.MaxSection)
        return failed(PeStatus::NoResources, "the resource section is larger than a thumbnail reads");

    const std::uint64_t fileSize = std::uint64_t(source.Size());
    Walk walk(w);
    // A directory at RVA 0x5000 in a section at 0x4000 with raw offset 0x2400 starts at file
    // offset 0x3400.
    walk.Base = std::uint64_t(holder.RawOffset) + (rva - holder.VirtualAddress);
    // Limit is cut to the file's end as well as the section's, so a truncated file bounds the walk
    // instead of failing reads.
    const std::uint64_t sectionEnd = std::min<std::uint64_t>(std::uint64_t(holder.RawOffset) + holder.RawSize, fileSize);
    if (walk.Base >= sectionEnd)
        return failed(PeStatus::Damaged, "the resource directory lies outside the file");
    walk.Limit = sectionEnd - walk.Base;
    walk.MaxEntries = limits.MaxEntries;
    // A data entry's address within the section's bytes, as a file offset.
    auto dataOffset = [&](const DataEntry &d, std::uint32_t cap, std::uint64_t &offset) {
        if (d.Size == 0 || d.Size > cap || d.Rva < holder.VirtualAddress)
            return false;
        const std::uint64_t inSection = d.Rva - holder.VirtualAddress;
        if (inSection + d.Size > holder.RawSize || holder.RawOffset + inSection + d.Size > fileSize)
            return false;
        offset = holder.RawOffset + inSection;
        return true;
    };

    std::vector<std::pair<std::uint32_t, std::uint32_t>> types, names;
    if (!walk.Entries(0, types))
        return failed(PeStatus::Damaged, "the resource directory is damaged");
    for (const auto &[type, target] : types) {
        if ((type & 0x80000000u) || !(target & 0x80000000u))
            continue;  // named types are none of ours; a type must be a directory
        if (type != kTypeIcon && type != kTypeGroupIcon && type != kTypeVersion)
            continue;
        if (!walk.Entries(target & 0x7FFFFFFFu, names))
            continue;
        for (const auto &[name, next] : names) {
            DataEntry d;
            // Icons are kept only under numeric ids, since group entries name their images by
            // 16-bit id.
            if (type == kTypeIcon && !(name & 0x80000000u)) {
                if (walk.FirstData(next, d))
                    walk.Icons.emplace_back(std::uint16_t(name), d);
            } else if (type == kTypeGroupIcon && !walk.HasGroup) {
                // The first group whose data entry resolves is kept; a name that fails leaves the
                // next one to be tried, and the same holds for the version.
                walk.HasGroup = walk.FirstData(next, walk.Group);
            } else if (type == kTypeVersion && !walk.HasVersion) {
                walk.HasVersion = walk.FirstData(next, walk.Version);
            }
        }
        // Told after each icon, group or version type walked, so one half may be reported more
        // than once.
        if (progress)
            progress(0.5);
    }
    // Entries and FirstData return false on read errors without marking damage, so a failed source
    // is caught here before any data is copied.
    if (w.Failed())
        return failed(PeStatus::ReadFailed, {});

    std::uint64_t at = 0;
    if (walk.HasVersion && dataOffset(walk.Version, limits.MaxVersionBytes, at))
        w.Copy(at, walk.Version.Size, out.Version);

    std::vector<std::uint8_t> group;
    // The group must be an icon group (type 1 at offset 2), and its bytes are capped at a 6-byte
    // header plus 4096 entries.
    if (walk.HasGroup && dataOffset(walk.Group, 6 + 14 * 4096, at) && w.Copy(at, walk.Group.Size, group) &&
        group.size() >= 6 && GetLE16(group.data() + 2) == 1) {
        // Entries are 14 bytes after the header; a count beyond the bytes is cut, so 10 entries
        // claimed in 48 bytes give (48 - 6) / 14 = 3.
        const std::size_t count = std::min<std::size_t>(GetLE16(group.data() + 4), (group.size() - 6) / 14);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t *g = group.data() + 6 + 14 * i;
            PeIconEntry entry;
            // Width and height are one byte each, where 0 means 256; bit count is at 6, image size
            // at 8 and the RT_ICON id at 12.
            entry.Width = g[0] ? g[0] : 256;
            entry.Height = g[1] ? g[1] : 256;
            entry.BitCount = GetLE16(g + 6);
            entry.Bytes = GetLE32(g + 8);
            entry.Id = GetLE16(g + 12);
            out.IconGroup.push_back(entry);
        }
        // The best entry whose image is there; one missing from the file gives way to the next.
        std::vector<PeIconEntry> left = out.IconGroup;
        // Each pass removes the best remaining entry; the first whose RT_ICON data resolves and
        // copies wins, and a failed copy's bytes are cleared before the next try.
        while (!left.empty()) {
            const int best = ChooseIcon(left);
            const PeIconEntry entry = left[std::size_t(best)];
            left.erase(left.begin() + best);
            const auto icon = std::find_if(walk.Icons.begin(), walk.Icons.end(),
                                           [&](const auto &p) { return p.first == entry.Id; });
            if (icon != walk.Icons.end() && dataOffset(icon->second, limits.MaxIconBytes, at) &&
                w.Copy(at, icon->second.Size, out.Icon)) {
                out.IconEntry = entry;
                break;
            }
            out.Icon.clear();
        }
    }
    if (progress)
        progress(1.0);
    if (w.Failed())
        return failed(PeStatus::ReadFailed, {});
    // Damage in the tree fails the call only when nothing usable was collected; a found version or
    // icon makes it Ok.
    out.Status = walk.Damaged && out.Version.empty() && out.Icon.empty() ? PeStatus::Damaged : PeStatus::Ok;
    if (out.Status == PeStatus::Damaged)
        out.Message = "the resource directory is damaged";
    return out;
}

}  // namespace plendor::pe
