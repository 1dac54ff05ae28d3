// Programs built here byte by byte: headers, one section and a resource tree with a version
// block and an icon group. The reader finds the section by the resource directory's address
// and walks the tree; the variants show what the header patterns of old got wrong (a 32-bit
// header pointer, three header paragraphs, a section not named ".rsrc", a version length
// above 4095) and that damaged trees end cleanly.
#include "PreviewTestSources.h"

#include "preview/decode/pe/PeResources.h"
#include "preview/decode/pe/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace plendor;
using namespace plendor::pe;
using previewtest::BytesSource;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low 16 bits of v little-endian, so Put16(b, 0, 0x1234) writes 0x34 then 0x12; b must
// already hold at + 2 bytes, as it is indexed and never grown here.
void Put16(Bytes &b, std::size_t at, unsigned v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

// Same as Put16 with four bytes, lowest first; b must already hold at + 4 bytes.
void Put32(Bytes &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Pads with zero bytes up to the next multiple of 4, so 22 bytes become 24 and 24 stay 24; every
// node part and child starts on such a boundary.
void Align(Bytes &b)
{
    while (b.size() % 4)
        b.push_back(0);
}

// Widens each char by a zero high byte, so only ASCII comes out as true UTF-16LE, then adds a
// two-byte terminator: "Sample" gives 14 bytes.
void Utf16(Bytes &b, const std::string &s)
{
    for (char c : s) {
        b.push_back(std::uint8_t(c));
        b.push_back(0);
    }
    b.push_back(0);
    b.push_back(0);
}

// A version node: length, value length, type, key, padding, value, padding, children.
Bytes Node(const std::string &key, const Bytes &value, bool text, const std::vector<Bytes> &children, int lengthAdd = 0)
{
    // The six header bytes stay zero until the whole node is built, since the length can only be
    // known at the end.
    Bytes b(6, 0);
    Utf16(b, key);
    Align(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes &c : children) {
        Align(b);
        b.insert(b.end(), c.begin(), c.end());
    }
    // The length counts header, key, padding, value and children; lengthAdd changes only the
    // stored number, never the bytes.
    Put16(b, 0, unsigned(b.size()) + unsigned(lengthAdd));
    Put16(b, 2, text ? unsigned(value.size() / 2) : unsigned(value.size()));
    Put16(b, 4, text ? 1 : 0);
    return b;
}

Bytes Text(const std::string &s)
{
    Bytes b;
    Utf16(b, s);
    return b;
}

// Children come out in the map's key order, not the order the values were written in, all inside
// one string table keyed "040904b0".
Bytes VersionBlock(const std::map<std::string, std::string> &values, bool translation = true, std::size_t pad = 0)
{
    std::vector<Bytes> strings;
    for (const auto &[k, v] : values)
        strings.push_back(Node(k, Text(v), true, {}));
    // The padding string goes in as "Comments": pad 2500 gives a 5002-byte value, which pushes the
    // block past the 4096 bytes the long-block test asserts.
    if (pad)
        strings.push_back(Node("Comments", Text(std::string(pad, 'x')), true, {}));
    const Bytes table = Node("040904b0", {}, true, strings);
    std::vector<Bytes> children = {Node("StringFileInfo", {}, true, {table})};
    if (translation)
        children.push_back(Node("VarFileInfo", {}, true, {Node("Translation", {0x09, 0x04, 0xB0, 0x04}, false, {})}));
    // The root's 52-byte binary value is all zeros; only the string table under it is read back by
    // the tests.
    return Node("VS_VERSION_INFO", Bytes(52, 0), false, children);
}

// An icon image as resources hold it: a bitmap header (height doubled) and pixels; or a PNG.
Bytes IconImage(unsigned side, unsigned bits)
{
    // A 40-byte bitmap header follows: its own size, the width, twice the side as height (the
    // colour rows and the mask rows are stacked), one plane and the bit depth.
    Bytes b(40, 0);
    Put32(b, 0, 40);
    Put32(b, 4, side);
    Put32(b, 8, side * 2);
    Put16(b, 12, 1);
    Put16(b, 14, bits);
    // Depths of 8 bits or fewer carry a palette of 4 bytes per colour: 8 bits gives 1024 bytes and
    // 32 bits gives none.
    const std::size_t colours = bits <= 8 ? (1u << bits) * 4 : 0;
    // Rows are padded to whole 32-bit words. For side 48: at 32 bits a colour row is 192 bytes and
    // a mask row 8; at 8 bits a colour row is 48 bytes.
    const std::size_t xorRow = ((side * bits + 31) / 32) * 4, andRow = ((side + 31) / 32) * 4;
    // 48 x 48 at 32 bits gives 40 + (192 + 8) * 48 = 9640 bytes, and 48 x 48 at 8 bits gives 40 +
    // 1024 + 56 * 48 = 3752; pixel bytes are 0x80.
    b.resize(40 + colours + (xorRow + andRow) * side, 0x80);
    std::fill(b.end() - std::ptrdiff_t(andRow * side), b.end(), 0);  // all opaque
    return b;
}

// Type and Id become the tree's first two levels; Data is the leaf's bytes.
struct Resource {
    unsigned Type, Id;
    Bytes Data;
};

// Every default gives a well-formed PE32 program; each test case moves one field.
struct ProgramOptions {
    std::uint32_t HeaderAt = 0x80;
    bool Pe32Plus = false;
    const char *SectionName = ".rsrc";
    bool Resources = true;
    bool Loop = false;       // the icon type's directory points back at the root
    std::uint16_t Paragraphs = 4;
};

// Headers, a section table of one section, and the section's resource tree.
Bytes Program(const std::vector<Resource> &resources, const ProgramOptions &o = {})
{
    // The section and the resource directory share this address; data entries hold va plus an
    // offset into the tree, so the reader has to map addresses back through the section table.
    constexpr std::uint32_t va = 0x1000;
    // The tree: root, one directory per type, one per name (language level), data entries,
    // then the data.
    std::map<unsigned, std::vector<const Resource *>> byType;
    // The map orders types ascending (3, 14, 16 for Standard), so the root's entries come out
    // sorted and the data are later appended in that order too.
    for (const Resource &r : resources)
        byType[r.Type].push_back(&r);
    // Root: a 16-byte directory header plus one 8-byte entry per type; the count goes at offset
    // 14, where ID entries are counted.
    Bytes tree(16 + 8 * byType.size(), 0);
    Put16(tree, 14, unsigned(byType.size()));
    std::size_t entry = 16;
    std::vector<std::pair<std::size_t, const Resource *>> dataEntries;
    for (const auto &[type, list] : byType) {
        // The type's directory begins at the tree's current end, taken before the resize that
        // makes room for it.
        const std::size_t nameDir = tree.size();
        Put32(tree, entry, type);
        // The high bit marks the offset as a subdirectory; with Loop the icon type (3) points at
        // offset 0, the root, so following it blindly would never end.
        Put32(tree, entry + 4, 0x80000000u | std::uint32_t(o.Loop && type == 3 ? 0 : nameDir));
        entry += 8;
        tree.resize(tree.size() + 16 + 8 * list.size(), 0);
        Put16(tree, nameDir + 14, unsigned(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::size_t langDir = tree.size();
            Put32(tree, nameDir + 16 + 8 * i, list[i]->Id);
            Put32(tree, nameDir + 16 + 8 * i + 4, 0x80000000u | std::uint32_t(langDir));
            // 24 bytes: a language directory with one entry, language 0x409, whose offset lacks
            // the high bit and so names a data entry.
            tree.resize(tree.size() + 24, 0);
            Put16(tree, langDir + 14, 1);
            Put32(tree, langDir + 16, 0x409);
            // The 16-byte data entry's address and size are only filled once every directory is
            // laid out, so all data follow all directories.
            const std::size_t data = tree.size();
            Put32(tree, langDir + 20, std::uint32_t(data));
            tree.resize(tree.size() + 16, 0);
            dataEntries.emplace_back(data, list[i]);
        }
    }
    // Each resource's bytes start on a 4-byte boundary; a tree of 424 bytes puts the first data at
    // address 0x1000 + 424.
    for (const auto &[at, r] : dataEntries) {
        Align(tree);
        Put32(tree, at, va + std::uint32_t(tree.size()));
        Put32(tree, at + 4, std::uint32_t(r->Data.size()));
        tree.insert(tree.end(), r->Data.begin(), r->Data.end());
    }

    // Optional header sizes are 224 bytes for PE32 and 240 for PE32+; headersEnd adds the
    // signature and file header (24) and one 40-byte section header.
    const unsigned optionalSize = o.Pe32Plus ? 240 : 224;
    const std::uint32_t e = o.HeaderAt;
    const std::uint32_t headersEnd = e + 24 + optionalSize + 40;
    // Rounded up to 512: the default header at 0x80 ends at 416 and gives 512, while 0x10080 ends
    // at 0x101A0 and gives 0x10200.
    const std::uint32_t raw = (headersEnd + 0x1FF) & ~0x1FFu;
    Bytes b(raw, 0);
    b[0] = 'M';
    b[1] = 'Z';
    // Offset 8 is the MZ header's size in 16-byte paragraphs; the old pattern insisted on 4.
    Put16(b, 8, o.Paragraphs);
    Put16(b, 12, 0xFFFF);
    // The PE header's offset lives at 0x3C as 32 bits; 0x10080 does not fit in the low 16 bits.
    Put32(b, 0x3C, e);
    std::memcpy(b.data() + e, "PE\0\0", 4);
    Put16(b, e + 4, o.Pe32Plus ? 0x8664 : 0x14C);
    Put16(b, e + 6, 1);
    Put16(b, e + 20, optionalSize);
    const std::size_t opt = e + 24;
    // The optional header's magic, 0x20B with Pe32Plus and 0x10B without, decides where the data
    // directories begin.
    Put16(b, opt, o.Pe32Plus ? 0x20B : 0x10B);
    // The data directories start 96 bytes into a PE32 optional header and 112 into a PE32+ one,
    // with their count of 16 stored just before.
    const std::size_t dir = opt + (o.Pe32Plus ? 112 : 96);
    Put32(b, dir - 4, 16);
    if (o.Resources) {
        // The resource table is data directory 2, 8 bytes per directory; without Resources it
        // stays zero while the section is still there.
        Put32(b, dir + 16, va);
        Put32(b, dir + 20, std::uint32_t(tree.size()));
    }
    const std::size_t s = opt + optionalSize;
    // The name is copied without a terminator and must be 8 characters at most.
    std::memcpy(b.data() + s, o.SectionName, std::strlen(o.SectionName));
    Put32(b, s + 8, std::uint32_t(tree.size()));
    Put32(b, s + 12, va);
    Put32(b, s + 16, std::uint32_t(tree.size()));
    // The raw data pointer is raw, where the tree is appended next, so a file offset is raw +
    // (address - va).
    Put32(b, s + 20, raw);
    b.insert(b.end(), tree.begin(), tree.end());
    return b;
}

// An icon group: a 6-byte header (type 1, count) and 14-byte entries of width, height (256 stored
// as 0), planes, bits, byte count and resource id.
Bytes Group(const std::vector<std::tuple<unsigned, unsigned, std::uint16_t, std::uint32_t>> &entries)
{
    Bytes b(6 + 14 * entries.size(), 0);
    Put16(b, 2, 1);
    Put16(b, 4, unsigned(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto &[side, bits, id, bytes] = entries[i];
        b[6 + 14 * i] = std::uint8_t(side == 256 ? 0 : side);
        b[7 + 14 * i] = std::uint8_t(side == 256 ? 0 : side);
        Put16(b, 10 + 14 * i, 1);
        Put16(b, 12 + 14 * i, bits);
        Put32(b, 14 + 14 * i, bytes);
        Put16(b, 18 + 14 * i, id);
    }
    return b;
}

const std::map<std::string, std::string> kValues = {
    {"CompanyName", "Korvath Tools"}, {"FileDescription", "Sample program"}, {"FileVersion", "1.2.3.4"},
    {"ProductName", "Sample"},        {"LegalCopyright", "(c) 2024"}};

// The group lists ids 1 to 4 in the same order as the four images it names; all byte counts are 0.
std::vector<Resource> Standard()
{
    return {{16, 1, VersionBlock(kValues)},
            {14, 1, Group({{16, 32, 1, 0}, {32, 8, 2, 0}, {48, 32, 3, 0}, {48, 8, 4, 0}})},
            {3, 1, IconImage(16, 32)},
            {3, 2, IconImage(32, 8)},
            {3, 3, IconImage(48, 32)},
            {3, 4, IconImage(48, 8)}};
}

// Default limits unless given; the bytes are read from memory.
PeResources Read(const Bytes &program, const PeLimits &limits = {})
{
    BytesSource source(QByteArray(reinterpret_cast<const char *>(program.data()), qsizetype(program.size())));
    return ReadPeResources(source, limits);
}

TEST(PeResources, VersionTextsAndTheIconNearest48PixelsDeepest)
{
    const struct {
        const char *Name;
        ProgramOptions Options;
    } cases[] = {
        {"PE32", {}},
        {"PE32+", {.Pe32Plus = true}},
        // The old pattern demanded 4 header paragraphs and the name ".rsrc" exactly; neither
        // says whether a program has resources.
        {"three header paragraphs", {.Paragraphs = 3}},
        {"section named .RSRC", {.SectionName = ".RSRC"}},
        // Only the low 16 bits of the header pointer were read once.
        {"PE header above 64 KiB", {.HeaderAt = 0x10080}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Entry 3 is the 48 x 48 at 32 bits: two 48-pixel entries tie on size, and the deeper one
        // wins.
        const PeResources r = Read(Program(Standard(), c.Options));
        ASSERT_EQ(r.Status, PeStatus::Ok) << r.Message;
        const VersionValues v = ReadVersionInfo(r.Version);
        ASSERT_TRUE(v.Found);
        EXPECT_EQ(v.Values[0].toStdString(), "Korvath Tools");
        EXPECT_EQ(v.Values[2].toStdString(), "1.2.3.4");
        EXPECT_EQ(v.Values[4].toStdString(), "(c) 2024");
        // Index 9 is empty because kValues has no Comments; the long-block test fills it.
        EXPECT_TRUE(v.Values[9].isEmpty());
        EXPECT_EQ(r.IconEntry.Id, 3);
        EXPECT_EQ(r.Icon, IconImage(48, 32));
    }
}

// Each case names its own pick: with both 32, 8 bits beats 4; 16 is 32 away from 48 and 256 is
// 208, so 16 wins; 64 and 32 are both 16 away, so the first stays.
TEST(PeResources, ChoosingAmongIconsNearest48ThenDeepestThenFirst)
{
    const struct {
        const char *Name;
        std::vector<PeIconEntry> Group;
        int Want;
    } cases[] = {
        {"only 32 x 32 at 4 and 8 bits", {{32, 32, 4, 0, 1}, {32, 32, 8, 0, 2}}, 1},
        {"256 PNG against 16", {{256, 256, 32, 0, 1}, {16, 16, 32, 0, 2}}, 1},
        {"64 and 32 equally near: the first", {{64, 64, 32, 0, 1}, {32, 32, 32, 0, 2}}, 0},
        {"256 alone", {{256, 256, 32, 0, 1}}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChooseIcon(c.Group), c.Want);
    }
}

TEST(PeResources, VersionBlocksLongerThan4095BytesAndWithoutTranslation)
{
    // A 5 KiB block: its length word is read whole, not cut to 12 bits.
    const Bytes longBlock = VersionBlock(kValues, true, 2500);
    // The Comments value alone is 5002 bytes, so a length cut to 12 bits could not describe the
    // block.
    ASSERT_GT(longBlock.size(), 4096u);
    std::vector<Resource> res = {{16, 1, longBlock}};
    PeResources r = Read(Program(res));
    ASSERT_EQ(r.Status, PeStatus::Ok) << r.Message;
    VersionValues v = ReadVersionInfo(r.Version);
    EXPECT_EQ(v.Values[1].toStdString(), "Sample program");
    EXPECT_EQ(v.Values[9].size(), 2500);

    // No Translation: the table is not named, so no values, as the query would give.
    v = ReadVersionInfo(VersionBlock(kValues, false));
    EXPECT_TRUE(v.Found);
    for (const QString &value : v.Values)
        EXPECT_TRUE(value.isEmpty());
}

TEST(PeResources, DamagedOrMissingStructuresEndCleanly)
{
    Bytes cut = Program(Standard());
    // Data lie in type order (icons, group, version block), so cutting from the end takes the
    // version block and the group first.
    cut.resize(cut.size() - 3000);  // the icons' data and the version block's end are gone
    Bytes noPe = Program(Standard());
    // 0x80 is the default HeaderAt, so this breaks the PE signature.
    noPe[0x80] = 'N';
    Bytes farHeader = Program(Standard());
    Put32(farHeader, 0x3C, 0x7FFFFFF0u);
    Bytes badMagic = Program(Standard());
    // 0x80 + 24 is the optional header's magic, replaced by a value that is neither PE32 nor
    // PE32+.
    Put16(badMagic, 0x80 + 24, 0x999);
    Bytes outside = Program(Standard());
    // 0x80 + 24 + 224 is the PE32 section header; offset 20 in it is the raw data pointer.
    Put32(outside, 0x80 + 24 + 224 + 20, 0x40000000u);  // the section's raw data past the end
    const struct {
        const char *Name;
        Bytes Program;
        PeStatus Want;
    } cases[] = {
        {"not MZ", Bytes(4096, 0x41), PeStatus::NotProgram},
        {"no PE signature", noPe, PeStatus::NotProgram},
        {"header pointer past the end", farHeader, PeStatus::NotProgram},
        {"unknown optional header", badMagic, PeStatus::Damaged},
        {"no resources", Program(Standard(), {.Resources = false}), PeStatus::NoResources},
        {"section past the end", outside, PeStatus::Damaged},
        {"cut", cut, PeStatus::Ok},
        {"a directory looping to the root", Program(Standard(), {.Loop = true}), PeStatus::Ok},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const PeResources r = Read(c.Program);
        EXPECT_EQ(r.Status, c.Want) << r.Message;
        if (std::string(c.Name) == "cut") {
            EXPECT_TRUE(r.Icon.empty() || r.IconEntry.Id != 3);
        }
        if (std::string(c.Name) == "a directory looping to the root") {
            EXPECT_TRUE(r.Icon.empty());
            EXPECT_TRUE(ReadVersionInfo(r.Version).Found);
        }
    }
}

TEST(PeResources, CardsSkipSectionsOf16MiBOrMore)
{
    std::vector<Resource> res = Standard();
    // The type-10 resource brings the section above 16 MiB, so with MaxSection at 16 MiB it is
    // skipped and reported as NoResources, while default limits read it.
    res.push_back({10, 99, Bytes(16u << 20, 0)});
    const Bytes program = Program(res);
    EXPECT_EQ(Read(program, {.MaxSection = 16u << 20}).Status, PeStatus::NoResources);
    const PeResources whole = Read(program);
    EXPECT_EQ(whole.Status, PeStatus::Ok);
    EXPECT_TRUE(ReadVersionInfo(whole.Version).Found);
}

TEST(PeResources, AFailedReadIsNotAProgramWithoutResources)
{
    const Bytes program = Program(Standard());
    previewtest::PatternSource failing(std::int64_t(program.size()));
    // The first read fails; a failed read must be told apart from a program without resources.
    failing.ErrorAt = 0;
    EXPECT_EQ(ReadPeResources(failing).Status, PeStatus::ReadFailed);
}

}  // namespace
