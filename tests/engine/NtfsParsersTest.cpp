// Byte-level tests of the NTFS structure parsers: boot sector, record fix-ups, attribute
// headers, run lists, attribute lists and folder index nodes.
#include "engine/ntfs/e_NtfsAttribute.h"
#include "engine/ntfs/e_NtfsAttributeList.h"
#include "engine/ntfs/e_NtfsBootSector.h"
#include "engine/ntfs/e_NtfsIndexNode.h"
#include "engine/ntfs/e_NtfsMftMap.h"
#include "engine/ntfs/e_NtfsRecordHeader.h"
#include "engine/ntfs/e_NtfsRunList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

using namespace ntfs;

namespace {

void put(std::vector<Byte> &b, std::size_t at, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b[at + i] = Byte(v >> (8 * i));
}

std::vector<Byte> bootSector(int bps, Byte spc, Int64 total, Int64 mft, Byte recordByte)
{
    std::vector<Byte> b(512, 0);
    std::memcpy(&b[3], "NTFS    ", 8);
    put(b, 11, bps, 2);
    b[13] = spc;
    put(b, 40, total, 8);
    put(b, 48, mft, 8);
    b[64] = recordByte;
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

// A record of `size` bytes with its fix-ups applied as a disk holds them: every 512-byte
// stride ends with the update-sequence number 0x0A0B, the real bytes are in the array.
std::vector<Byte> protectedRecord(int size)
{
    std::vector<Byte> r(std::size_t(size), 0);
    std::memcpy(r.data(), "FILE", 4);
    const int count = size / 512 + 1;
    put(r, 4, 48, 2);
    put(r, 6, count, 2);
    put(r, 20, 56 + ((count * 2 + 7) / 8) * 8, 2);
    put(r, 22, 1, 2);
    put(r, 48, 0x0A0B, 2);
    for (int f = 1; f < count; ++f) {
        put(r, 48 + 2 * f, 0x1100 + f, 2);  // the real stride end
        put(r, std::size_t(f * 512 - 2), 0x0A0B, 2);
    }
    return r;
}

}  // namespace

TEST(NtfsBootSector, DecodesClusterAndRecordSizes)
{
    struct Case {
        int bps;
        Byte spc;
        Byte recordByte;
        Int64 clusterBytes;
        Int64 recordBytes;
    } cases[] = {
        {512, 8, 0xF6, 4096, 1024},
        {512, 8, 0x02, 4096, 8192},
        {512, 1, 0xF4, 512, 4096},
        {4096, 1, 0xF6, 4096, 1024},
        {512, 0x80, 0xF6, 65536, 1024},
        // Above 0x80 the byte is a negative power of two: 2^(256-b) sectors.
        {512, 0xF8, 0xF6, 131072, 1024},
        {4096, 0xFB, 0xF4, 131072, 4096},
    };
    for (const Case &c : cases) {
        TBootSector b;
        const auto sector = bootSector(c.bps, c.spc, 1 << 22, 4, c.recordByte);
        ASSERT_EQ(ParseBootSector(sector, b), TBootResult::Ok) << int(c.spc);
        EXPECT_EQ(b.ClusterBytes, c.clusterBytes) << int(c.spc);
        EXPECT_EQ(b.MFTRecordBytes, c.recordBytes) << int(c.recordByte);
    }
}

TEST(NtfsBootSector, TellsForeignFromDamaged)
{
    auto fat = bootSector(512, 8, 1 << 20, 4, 0xF6);
    std::memcpy(&fat[3], "MSDOS5.0", 8);
    TBootSector b;
    EXPECT_EQ(ParseBootSector(fat, b), TBootResult::NotNTFS);
    EXPECT_EQ(ParseBootSector(std::vector<Byte>(100, 0), b), TBootResult::NotNTFS);

    QString why;
    struct Case {
        int bps;
        Byte spc;
        Int64 total;
        Int64 mft;
        Byte record;
    } damaged[] = {
        {0, 8, 1 << 20, 4, 0xF6},       // no sector size
        {500, 8, 1 << 20, 4, 0xF6},     // not a power of two
        {512, 0, 1 << 20, 4, 0xF6},     // no cluster size
        {512, 3, 1 << 20, 4, 0xF6},     // not a power of two
        {512, 0xE0, 1 << 20, 4, 0xF6},  // 2^32 sectors per cluster
        {512, 8, 1 << 20, 1 << 20, 0xF6},  // MFT beyond the volume
        {512, 8, 0, 4, 0xF6},           // no sectors
        {512, 8, Int64(1) << 56, 4, 0xF6},  // more bytes than a 64-bit offset counts
        {512, 8, 1 << 20, 4, 0x00},     // no record size
        {512, 8, 1 << 20, 4, 0x81},     // 2^127-byte records
    };
    for (const Case &c : damaged) {
        EXPECT_EQ(ParseBootSector(bootSector(c.bps, c.spc, c.total, c.mft, c.record), b, &why),
                  TBootResult::Damaged)
            << c.bps << " " << int(c.spc) << " " << int(c.record);
        EXPECT_FALSE(why.isEmpty());
    }

    // Every value sound but the mark 55 AA at 510 (a sector written in part): not used, so
    // that the backup is read instead.
    for (const auto &mark : {std::pair<Byte, Byte>{0, 0}, {0x55, 0}, {0, 0xAA}, {0xAA, 0x55}}) {
        auto sector = bootSector(512, 8, 1 << 20, 4, 0xF6);
        sector[510] = mark.first;
        sector[511] = mark.second;
        EXPECT_EQ(ParseBootSector(sector, b, &why), TBootResult::Damaged) << int(mark.first) << " " << int(mark.second);
        EXPECT_TRUE(why.contains(QLatin1String("55 AA"))) << why.toStdString();
    }
}

TEST(NtfsFixups, StrideIs512BytesWhateverTheRecordSize)
{
    for (int size : {1024, 4096}) {
        auto r = protectedRecord(size);
        ASSERT_EQ(ApplyFixups(r), TFixupResult::Ok) << size;
        for (int f = 1; f <= size / 512; ++f)
            EXPECT_EQ(r[f * 512 - 2] | (r[f * 512 - 1] << 8), 0x1100 + f) << size << " stride " << f;
    }
}

// A torn record (a stride written by another write than the rest) is restored stride by
// stride as a whole one: a torn stride's last two bytes were a sequence number of some
// write, never the record's own, so they too come from the array; only the result and the
// first torn stride tell it apart. A record whose array does not fit is left untouched.
TEST(NtfsFixups, TornStrideEndsComeFromTheArrayAndMalformedIsUntouched)
{
    struct Case {
        const char *what;
        void (*spoil)(std::vector<Byte> &);
        TFixupResult expected;
        int firstTorn;  // stride from 1; 0 = none
    } cases[] = {
        {"second stride torn", [](std::vector<Byte> &r) { r[1022] = 0x99; }, TFixupResult::Mismatch, 2},
        // The previous write's sequence number, as a power cut between two writes leaves it.
        {"first stride from the write before", [](std::vector<Byte> &r) { put(r, 510, 0x0A0A, 2); },
         TFixupResult::Mismatch, 1},
        {"first and last strides torn", [](std::vector<Byte> &r) { r[510] = 0x99; r[4095] = 0x99; },
         TFixupResult::Mismatch, 1},
        {"count of a 512-byte-sector record read as 4096",
         [](std::vector<Byte> &r) { put(r, 6, 3, 2); }, TFixupResult::BadLayout, 0},
        {"array outside the first stride", [](std::vector<Byte> &r) { put(r, 4, 1000, 2); }, TFixupResult::BadLayout, 0},
        {"array inside the header", [](std::vector<Byte> &r) { put(r, 4, 2, 2); }, TFixupResult::BadLayout, 0},
        {"no array", [](std::vector<Byte> &r) { put(r, 6, 0, 2); }, TFixupResult::BadLayout, 0},
    };
    for (const Case &c : cases) {
        auto r = protectedRecord(4096);
        c.spoil(r);
        const auto before = r;
        int firstTorn = -1;
        EXPECT_EQ(ApplyFixups(r, 42, &firstTorn), c.expected) << c.what;
        if (c.expected == TFixupResult::BadLayout) {
            EXPECT_EQ(r, before) << c.what;
            continue;
        }
        EXPECT_EQ(firstTorn, c.firstTorn) << c.what;
        for (int f = 1; f <= 8; ++f) {
            const std::size_t end = std::size_t(f) * 512 - 2;
            EXPECT_EQ(r[end] | (r[end + 1] << 8), 0x1100 + f) << c.what << ": stride " << f << " restored";
            // Nothing else of the stride changes.
            EXPECT_TRUE(std::equal(r.begin() + (f - 1) * 512, r.begin() + end, before.begin() + (f - 1) * 512))
                << c.what << ": stride " << f;
        }
    }
}

// An MFT record whose update-sequence offset or count is impossible is still read: the array
// is taken from where NTFS keeps it when its first word ends every stride; otherwise the bytes
// stay as they lie. Only its header was written wrong, so the record reads as it was meant.
TEST(NtfsFixups, BrokenUpdateSequenceHeaderIsReadFromTheArraysPlace)
{
    struct Case {
        int field;  // 4 offset, 6 count
        int value;
    } cases[] = {{4, 0}, {4, 1}, {4, 40}, {4, 41}, {4, 43}, {4, 508}, {4, 1018}, {4, 1022}, {4, 65535},
                 {6, 0}, {6, 1}, {6, 2}, {6, 4}, {6, 9}, {6, 65535}};
    for (int size : {1024, 4096}) {
        for (const Case &c : cases) {
            if (size == 4096 && c.field == 6 && c.value == 9)
                continue;  // the right count for 4096 bytes
            SCOPED_TRACE(testing::Message() << size << " bytes, word at " << c.field << " = " << c.value);
            auto r = protectedRecord(size);
            put(r, std::size_t(c.field), std::uint64_t(c.value), 2);
            const auto before = r;
            TFixupState state;
            EXPECT_EQ(ApplyRecordFixups(r, state), TFixupResult::BadLayout);
            EXPECT_TRUE(state.BrokenHeader);
            EXPECT_TRUE(state.Damaged());
            EXPECT_TRUE(state.Restored);
            EXPECT_EQ(c.field == 4 ? state.UsaOffset : state.UsaCount, c.value);
            for (int f = 1; f <= size / 512; ++f)
                EXPECT_EQ(r[f * 512 - 2] | (r[f * 512 - 1] << 8), 0x1100 + f) << "stride " << f;
            // Nothing else changes.
            for (std::size_t i = 0; i < r.size(); ++i)
                if (i % 512 < 510)
                    ASSERT_EQ(r[i], before[i]) << "byte " << i;
        }
    }
    // No array where NTFS keeps it: as the bytes lie.
    auto r = protectedRecord(1024);
    put(r, 4, 1, 2);
    put(r, 48, 0x7777, 2);
    const auto before = r;
    TFixupState state;
    EXPECT_EQ(ApplyRecordFixups(r, state), TFixupResult::BadLayout);
    EXPECT_TRUE(state.BrokenHeader);
    EXPECT_FALSE(state.Restored);
    EXPECT_EQ(r, before);
    // A sound header is read as ApplyFixups reads it.
    r = protectedRecord(1024);
    r[1022] = 0x99;
    EXPECT_EQ(ApplyRecordFixups(r, state), TFixupResult::Mismatch);
    EXPECT_FALSE(state.BrokenHeader);
    EXPECT_EQ(state.FirstTorn, 2);
}

TEST(NtfsRecordHeader, ReadsFlagsAndBaseReference)
{
    auto r = protectedRecord(1024);
    ASSERT_EQ(ApplyFixups(r), TFixupResult::Ok);
    put(r, 16, 7, 2);
    put(r, 22, 3, 2);
    put(r, 32, (std::uint64_t(2) << 48) | 1234, 8);
    TRecordHeader h;
    ASSERT_EQ(ParseRecordHeader(r, h), TRecordResult::Ok);
    EXPECT_TRUE(h.InUse());
    EXPECT_TRUE(h.IsDirectory());
    EXPECT_EQ(h.Sequence, 7);
    EXPECT_EQ(h.BaseRecord, 1234);
    EXPECT_EQ(h.BaseSequence, 2);

    put(r, 20, 2000, 2);  // first attribute outside the record
    EXPECT_EQ(ParseRecordHeader(r, h), TRecordResult::Damaged);
    r[0] = 'X';
    EXPECT_EQ(ParseRecordHeader(r, h), TRecordResult::NotRecord);
    EXPECT_FALSE(IsMFT(r, 0));
    EXPECT_FALSE(IsMFT(r, 1022));  // only two bytes left
}

namespace {

// Appends a resident attribute with an optional UTF-16 name; returns its offset.
std::size_t addResident(std::vector<Byte> &r, std::size_t at, Cardinal type, const std::vector<Byte> &value,
                        const char16_t *name = u"")
{
    const std::size_t nameLen = std::char_traits<char16_t>::length(name);
    const std::size_t valueOffset = (24 + nameLen * 2 + 7) / 8 * 8;
    const std::size_t length = (valueOffset + value.size() + 7) / 8 * 8;
    put(r, at, type, 4);
    put(r, at + 4, length, 4);
    r[at + 9] = Byte(nameLen);
    put(r, at + 10, 24, 2);
    for (std::size_t i = 0; i < nameLen; ++i)
        put(r, at + 24 + 2 * i, name[i], 2);
    put(r, at + 16, value.size(), 4);
    put(r, at + 20, valueOffset, 2);
    std::copy(value.begin(), value.end(), r.begin() + std::ptrdiff_t(at + valueOffset));
    return at + length;
}

std::size_t addNonResident(std::vector<Byte> &r, std::size_t at, const std::vector<Byte> &runs, Int64 lastVCN,
                           Int64 size)
{
    const std::size_t length = (64 + runs.size() + 7) / 8 * 8;
    put(r, at, atData, 4);
    put(r, at + 4, length, 4);
    r[at + 8] = 1;
    put(r, at + 24, lastVCN, 8);
    put(r, at + 32, 64, 2);
    put(r, at + 40, (lastVCN + 1) * 4096, 8);
    put(r, at + 48, size, 8);
    put(r, at + 56, size, 8);
    std::copy(runs.begin(), runs.end(), r.begin() + std::ptrdiff_t(at + 64));
    return at + length;
}

}  // namespace

TEST(NtfsAttributes, WalksResidentAndNonResidentHeaders)
{
    std::vector<Byte> r(1024, 0);
    std::size_t at = addResident(r, 56, atFileName, std::vector<Byte>(70, 1));
    at = addResident(r, at, atData, {'a', 'b', 'c'}, u"ads");
    at = addNonResident(r, at, {0x21, 0x04, 0x10, 0x00, 0x00}, 3, 16000);
    put(r, at, atEnd, 4);

    TAttributeWalker w(r, 56);
    TAttribute a;
    ASSERT_TRUE(w.Next(a));
    EXPECT_EQ(a.Type, atFileName);
    EXPECT_EQ(a.Value(r).size(), 70u);
    ASSERT_TRUE(w.Next(a));
    EXPECT_EQ(a.Name(r), QStringLiteral("ads"));
    EXPECT_EQ(a.Value(r)[2], 'c');
    ASSERT_TRUE(w.Next(a));
    EXPECT_TRUE(a.NonResident);
    EXPECT_EQ(a.LastVCN, 3);
    EXPECT_EQ(a.RealSize, 16000);
    EXPECT_EQ(a.RunList(r)[0], 0x21);
    EXPECT_FALSE(w.Next(a));
    EXPECT_FALSE(w.Damaged());
}

// The compression unit is a property of the stream's data, not of the header: whatever it
// says, the walk reaches the attribute after it. Only 16-cluster units of at most 64 KiB are
// read as compressed; anything else in a compressed attribute is damage.
TEST(NtfsAttributes, CompressionUnitIsCheckedAgainstTheFormat)
{
    const struct {
        Word flags;
        Word unit;
        Int64 clusterBytes;
        TCompression expected;
        int clusters;
    } cases[] = {
        {afCompressed, 4, 4096, TCompression::Units, 16},
        {afCompressed, 4, 512, TCompression::Units, 16},
        {afCompressed, 4, 8192, TCompression::ClustersTooLarge, 0},
        {afCompressed, 4, 131072, TCompression::ClustersTooLarge, 0},
        {afCompressed, 0, 4096, TCompression::BadUnit, 0},
        {afCompressed, 5, 4096, TCompression::BadUnit, 0},
        {afCompressed, 16, 4096, TCompression::BadUnit, 0},
        {afCompressed, 0xFF04, 4096, TCompression::BadUnit, 0},
        {afSparse, 4, 4096, TCompression::None, 0},  // sparse files carry a unit too
        {0, 16, 4096, TCompression::None, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " unit " << c.unit << " clusters of " << c.clusterBytes);
        std::vector<Byte> r(1024, 0);
        const std::size_t data = 56;
        std::size_t at = addNonResident(r, data, {0x11, 0x10, 0x20, 0x00}, 15, 60000);
        put(r, data + 12, c.flags, 2);
        put(r, data + 34, c.unit, 2);
        at = addResident(r, at, atData, {'x'}, u"after");
        put(r, at, atEnd, 4);

        TAttributeWalker w(r, 56);
        TAttribute a;
        ASSERT_TRUE(w.Next(a));
        int clusters = -1;
        EXPECT_EQ(CompressionOf(a, c.clusterBytes, clusters), c.expected);
        EXPECT_EQ(clusters, c.clusters);
        ASSERT_TRUE(w.Next(a));
        EXPECT_EQ(a.Name(r), QStringLiteral("after"));
        EXPECT_FALSE(w.Damaged());
    }
}

TEST(NtfsAttributes, DamagedHeaderEndsTheWalkWithoutReadingOutside)
{
    struct Case {
        const char *what;
        std::size_t field;
        std::uint64_t value;
        int size;
    } cases[] = {
        {"length 0", 56 + 4, 0, 4},
        {"length past the record", 56 + 4, 4096, 4},
        {"length not a multiple of 8", 56 + 4, 33, 4},
        {"name past the attribute", 56 + 9, 200, 1},
        {"value past the attribute", 56 + 16, 5000, 4},
        {"value offset past the attribute", 56 + 20, 0xFFF0, 2},
        {"length near 4 GiB", 56 + 4, 0xFFFFFFF8, 4},
    };
    for (const Case &c : cases) {
        std::vector<Byte> r(1024, 0);
        const std::size_t at = addResident(r, 56, atFileName, std::vector<Byte>(70, 1));
        put(r, at, atEnd, 4);
        put(r, c.field, c.value, c.size);
        TAttributeWalker w(r, 56);
        TAttribute a;
        EXPECT_FALSE(w.Next(a)) << c.what;
        EXPECT_TRUE(w.Damaged()) << c.what;
    }
    // A walk that starts beyond the record ends at once.
    std::vector<Byte> r(1024, 0);
    TAttributeWalker w(r, 1022);
    TAttribute a;
    EXPECT_FALSE(w.Next(a));
}

TEST(NtfsRunList, DecodesRuns)
{
    struct Case {
        const char *what;
        std::vector<Byte> bytes;
        Int64 lastVCN;
        std::vector<TRun> runs;
        TRunListResult result;
    } cases[] = {
        {"one run", {0x21, 0x04, 0x10, 0x00, 0x00}, 3, {{0, 16, 4}}, TRunListResult::Ok},
        {"sparse middle", {0x11, 0x02, 0x20, 0x01, 0x03, 0x11, 0x02, 0x10, 0x00}, 6,
         {{0, 0x20, 2}, {2, -1, 3}, {5, 0x30, 2}}, TRunListResult::Ok},
        {"negative delta", {0x11, 0x01, 0x40, 0x11, 0x01, 0xF0, 0x00}, 1, {{0, 0x40, 1}, {1, 0x30, 1}},
         TRunListResult::Ok},
        {"forged length clamped to the extent", {0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x10, 0x00}, 9,
         {{0, 0x10, 10}}, TRunListResult::Ok},
        {"ends before covering", {0x11, 0x02, 0x10, 0x00}, 9, {{0, 0x10, 2}}, TRunListResult::Damaged},
        {"no length field", {0x10, 0x10, 0x00}, 0, {}, TRunListResult::Damaged},
        {"negative length", {0x11, 0xFE, 0x10, 0x00}, 0, {}, TRunListResult::Damaged},
        {"cluster before the volume", {0x11, 0x01, 0x80, 0x00}, 0, {}, TRunListResult::Damaged},
        {"cluster past the volume", {0x31, 0x01, 0x00, 0x00, 0x10, 0x00}, 0, {}, TRunListResult::Damaged},
        {"fields past the list", {0x44, 0x01}, 0, {}, TRunListResult::Damaged},
    };
    for (const Case &c : cases) {
        std::vector<TRun> runs;
        EXPECT_EQ(DecodeRunList(c.bytes, 0, c.lastVCN, 0x10000, runs), c.result) << c.what;
        ASSERT_EQ(runs.size(), c.runs.size()) << c.what;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].VCN, c.runs[i].VCN) << c.what << " run " << i;
            EXPECT_EQ(runs[i].LCN, c.runs[i].LCN) << c.what << " run " << i;
            EXPECT_EQ(runs[i].Length, c.runs[i].Length) << c.what << " run " << i;
        }
    }
}

// The MFT's own run list is read on past a damaged run: a run of length 0 takes no VCNs and a
// run outside the volume keeps its VCNs from the runs after it, each delta still counting; a
// header that cannot be decoded ends the list. On a volume of 0x10000 clusters.
TEST(NtfsRunList, ReadsOnPastADamagedRun)
{
    struct Case {
        const char *what;
        std::vector<Byte> bytes;
        Int64 lastVCN;
        std::vector<TRun> runs;
        std::vector<std::pair<Int64, Int64>> skipped;  // (VCN, length)
        TRunListResult result;
    } cases[] = {
        {"whole", {0x11, 0x02, 0x10, 0x11, 0x03, 0x10, 0x00}, 4, {{0, 0x10, 2}, {2, 0x20, 3}}, {}, TRunListResult::Ok},
        {"a run of length 0, its delta kept",
         {0x11, 0x02, 0x10, 0x21, 0x00, 0x00, 0x01, 0x21, 0x03, 0x10, 0xFF, 0x00}, 4, {{0, 0x10, 2}, {2, 0x20, 3}}, {},
         TRunListResult::Damaged},
        {"a run of length 0 without a delta", {0x11, 0x02, 0x10, 0x01, 0x00, 0x11, 0x03, 0x10, 0x00}, 4,
         {{0, 0x10, 2}, {2, 0x20, 3}}, {}, TRunListResult::Damaged},
        {"a run past the volume keeps its VCNs",
         {0x11, 0x02, 0x10, 0x31, 0x04, 0x00, 0x00, 0x01, 0x31, 0x03, 0x10, 0x00, 0xFF, 0x00}, 8,
         {{0, 0x10, 2}, {6, 0x20, 3}}, {{2, 4}}, TRunListResult::Damaged},
        {"a run reaching past the volume's end",
         {0x11, 0x02, 0x10, 0x32, 0x00, 0x01, 0xE0, 0xFF, 0x00, 0x21, 0x01, 0x00, 0xF0, 0x00}, 0x102,
         {{0, 0x10, 2}, {0x102, 0xEFF0, 1}}, {{2, 0x100}}, TRunListResult::Damaged},
        {"a run before the volume's start", {0x11, 0x02, 0x10, 0x11, 0x01, 0xE0, 0x11, 0x01, 0x30, 0x00}, 3,
         {{0, 0x10, 2}, {3, 0x20, 1}}, {{2, 1}}, TRunListResult::Damaged},
        {"an undecodable header ends the list", {0x11, 0x02, 0x10, 0xFF, 0x11, 0x03, 0x10, 0x00}, 4, {{0, 0x10, 2}}, {},
         TRunListResult::Damaged},
        {"a negative length ends the list", {0x11, 0x02, 0x10, 0x11, 0xFE, 0x10, 0x11, 0x03, 0x10, 0x00}, 4,
         {{0, 0x10, 2}}, {}, TRunListResult::Damaged},
        {"the end mark before the extent is covered", {0x11, 0x02, 0x10, 0x00, 0x11, 0x03, 0x10, 0x00}, 4,
         {{0, 0x10, 2}}, {}, TRunListResult::Damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TRun> runs;
        std::vector<TVcnSpan> skipped;
        EXPECT_EQ(DecodeRunListPastDamage(c.bytes, 0, c.lastVCN, 0x10000, runs, skipped), c.result);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].VCN, c.runs[i].VCN) << "run " << i;
            EXPECT_EQ(runs[i].LCN, c.runs[i].LCN) << "run " << i;
            EXPECT_EQ(runs[i].Length, c.runs[i].Length) << "run " << i;
        }
        std::vector<std::pair<Int64, Int64>> got;
        for (const TVcnSpan &s : skipped)
            got.push_back({s.VCN, s.Length});
        EXPECT_EQ(got, c.skipped);
        // A file's data is read whole or not at all: its decoding stops at the first damage.
        std::vector<TRun> first;
        EXPECT_EQ(DecodeRunList(c.bytes, 0, c.lastVCN, 0x10000, first), c.result);
        EXPECT_EQ(first.size(), c.result == TRunListResult::Ok ? c.runs.size() : 1u);
    }
}

// Where the MFT's runs put record 40: what lies there is its own record, or another's.
TEST(NtfsRecordHeader, TellsARecordFromAnotherOneAtItsPlace)
{
    enum class TLies { Record, Zeros };
    struct Case {
        const char *What;
        TLies Kind;
        Word UsaOffset;   // 48: NTFS 3.1 keeps the number at 44; 42: NTFS 3.0 keeps none
        Cardinal Number;  // at 44
        Word Flags;       // at 22
        bool InUse;       // the MFT's bitmap for record 40
        TRecordPlace Place;
    };
    const Case cases[] = {
        {"its own", TLies::Record, 48, 40, 1, true, TRecordPlace::Own},
        {"another live record", TLies::Record, 48, 39, 1, true, TRecordPlace::Another},
        {"another record where 40 is free", TLies::Record, 48, 41, 0, false, TRecordPlace::Another},
        {"number 32 bits wide", TLies::Record, 48, 40 + 0x10000u, 1, true, TRecordPlace::Another},
        {"NTFS 3.0 keeps no number", TLies::Record, 42, 39, 1, true, TRecordPlace::Own},
        {"mkntfs's unused reserved record", TLies::Record, 48, 0, 0, false, TRecordPlace::Own},
        {"number 0 where 40 is in use", TLies::Record, 48, 0, 0, true, TRecordPlace::Another},
        {"record 0 itself (in use)", TLies::Record, 48, 0, 1, false, TRecordPlace::Another},
        {"no record where 40 is free", TLies::Zeros, 0, 0, 0, false, TRecordPlace::Empty},
        {"no record where 40 is in use", TLies::Zeros, 0, 0, 0, true, TRecordPlace::Another},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<Byte> r(1024, 0);
        if (c.Kind == TLies::Record) {
            r[0] = 'F', r[1] = 'I', r[2] = 'L', r[3] = 'E';
            put(r, 4, c.UsaOffset, 2);
            put(r, 6, 3, 2);
            put(r, 20, 56, 2);
            put(r, 22, c.Flags, 2);
            put(r, 44, c.Number, 4);
        }
        EXPECT_EQ(PlaceOfRecord(r, 40, c.InUse), c.Place);
        TRecordHeader h;
        if (c.Kind == TLies::Record && ParseRecordHeader(r, h) == TRecordResult::Ok)
            EXPECT_EQ(h.Number, c.UsaOffset >= 48 ? Int64(c.Number) : -1);
    }
}

// The records beside record 41 in its cluster (40, 42, 43): whether they confirm that it lies
// at its own place, where its own number alone disagrees.
TEST(NtfsRecordHeader, TheRecordsOfItsClusterConfirmAPlace)
{
    struct TBeside {
        Cardinal Number;  // at 44; kNone: bytes that are no record
        Word Flags;
        Word UsaOffset;
    };
    constexpr Cardinal kNone = 0xFFFFFFFF;
    struct Case {
        const char *What;
        std::vector<TBeside> Beside;  // for 40, 42, 43 in turn
        bool Confirmed;
    };
    const Case cases[] = {
        {"all three keep theirs", {{40, 1, 48}, {42, 1, 48}, {43, 1, 48}}, true},
        {"one keeps its own, the others are free and zero", {{kNone, 0, 0}, {42, 1, 48}, {kNone, 0, 0}}, true},
        {"mkntfs's unused reserved records say nothing", {{0, 0, 48}, {42, 0, 48}, {0, 0, 48}}, true},
        {"one keeps another's number: the cluster lies elsewhere", {{40, 1, 48}, {46, 1, 48}, {43, 1, 48}}, false},
        {"all three a cluster on", {{44, 1, 48}, {46, 1, 48}, {47, 1, 48}}, false},
        {"a live record that says 0", {{40, 1, 48}, {0, 1, 48}, {43, 1, 48}}, false},
        {"no record beside it", {{kNone, 0, 0}, {kNone, 0, 0}, {kNone, 0, 0}}, false},
        {"NTFS 3.0 records keep no number", {{39, 1, 42}, {12, 1, 42}, {7, 1, 42}}, false},
        {"none read", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::vector<Byte>> records;
        std::vector<std::pair<Int64, Bytes>> beside;
        const Int64 places[] = {40, 42, 43};
        records.reserve(c.Beside.size());
        for (std::size_t i = 0; i < c.Beside.size(); ++i) {
            std::vector<Byte> r(1024, 0);
            if (c.Beside[i].Number != kNone) {
                r[0] = 'F', r[1] = 'I', r[2] = 'L', r[3] = 'E';
                put(r, 4, c.Beside[i].UsaOffset, 2);
                put(r, 6, 3, 2);
                put(r, 20, 56, 2);
                put(r, 22, c.Beside[i].Flags, 2);
                put(r, 44, c.Beside[i].Number, 4);
            }
            records.push_back(std::move(r));
            beside.push_back({places[i], records.back()});
        }
        EXPECT_EQ(NeighboursConfirmPlace(beside), c.Confirmed);
    }
}

// A record at place 41 whose header gives 70: whether 70 is accounted for, so that the record
// is 41's with a damaged number, or is 70's, lost from its own place.
TEST(NtfsRecordHeader, ARecordIsItsPlacesOnlyWhereTheNumberItGivesIsAccountedFor)
{
    constexpr Cardinal kNone = 0xFFFFFFFF;
    struct Case {
        const char *What;
        bool InUse;         // 70 in the MFT's bitmap
        Cardinal AtSaid;    // the number the record at 70's place keeps; kNone: no record there
        bool Read;          // 70's place could be read
        bool Accounted;
    };
    const Case cases[] = {
        {"70 is free", false, 41, true, true},
        {"70 is free and its place cannot be read", false, kNone, false, true},
        {"70's own record lies at its place", true, 70, true, true},
        {"the record at 70's place names 41: the two exchanged", true, 41, true, false},
        {"the record at 70's place names a third: a round of three", true, 90, true, false},
        {"no record where 70 is in use", true, kNone, true, false},
        {"70's place cannot be read", true, kNone, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<Byte> r(1024, 0);
        if (c.AtSaid != kNone) {
            r[0] = 'F', r[1] = 'I', r[2] = 'L', r[3] = 'E';
            put(r, 4, 48, 2);
            put(r, 6, 3, 2);
            put(r, 20, 56, 2);
            put(r, 22, 1, 2);
            put(r, 44, c.AtSaid, 4);
        }
        EXPECT_EQ(SaidNumberAccountedFor(c.Read ? Bytes(r) : Bytes(), 70, c.InUse), c.Accounted);
    }
}

TEST(NtfsRunList, FindsTheRunOfACluster)
{
    const std::vector<TRun> runs{{0, 100, 4}, {4, -1, 2}, {6, 50, 10}};
    const std::pair<Int64, Int64> cases[] = {{0, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}, {15, 2}, {16, -1}, {-1, -1}};
    for (auto [vcn, run] : cases)
        EXPECT_EQ(FindRun(runs, vcn), run) << vcn;
}

// The MFT of 1-sector clusters in runs of 5, 3 (not after it on the volume), 2 (right after
// that), a sparse run of 2 and 4: a 2-sector record at MFT sector 4 lies in two runs.
TEST(NtfsMftMap, PlacesStretchesOfTheMftAcrossItsRuns)
{
    TMftMap map;
    map.Assign({{5, 100, 3}, {0, 40, 5}, {8, 103, 2}, {10, -1, 2}, {12, 60, 4}}, 1);
    struct Case {
        Int64 From, Count;
        std::vector<std::pair<Int64, Int64>> Pieces;  // (sector, count)
        Int64 Covered;
    };
    const Case cases[] = {
        {0, 2, {{40, 2}}, 2},
        {4, 2, {{44, 1}, {100, 1}}, 2},          // a record split between two runs
        {4, 6, {{44, 1}, {100, 5}}, 6},          // runs that follow each other on the volume read as one
        {9, 4, {{104, 1}}, 1},                   // a sparse run ends what can be read
        {12, 4, {{60, 4}}, 4},
        {14, 4, {{62, 2}}, 2},                   // the end of the runs
        {16, 2, {}, 0},
        {-1, 2, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.From);
        std::vector<TMftMap::TPiece> pieces;
        EXPECT_EQ(map.Pieces(c.From, c.Count, pieces), c.Covered);
        std::vector<std::pair<Int64, Int64>> got;
        for (const TMftMap::TPiece &p : pieces)
            got.push_back({p.Sector, p.Count});
        EXPECT_EQ(got, c.Pieces);
    }
    // Back from the volume to the MFT.
    const std::pair<Int64, Int64> back[] = {{40, 0},  {44, 4},  {45, -1}, {100, 5},
                                            {104, 9}, {105, -1}, {63, 15}, {0, -1}};
    for (const auto &[sector, mft] : back)
        EXPECT_EQ(map.MftSector(sector), mft) << sector;
    // Damaged runs that hold one sector twice: MFT sectors 0-1 and 20-21 both at 40-41.
    // The sector asked for is the one a run places there; one no run places there is not
    // given.
    TMftMap twice;
    twice.Assign({{0, 40, 4}, {20, 40, 2}}, 1);
    const std::tuple<Int64, Int64, Int64> wanted[] = {{40, 0, 0}, {40, 20, 20}, {41, 21, 21}, {42, 2, 2},
                                                      {40, 5, twice.MftSector(40)}};
    for (const auto &[sector, want, mft] : wanted)
        EXPECT_EQ(twice.MftSector(sector, want), mft) << sector << " for " << want;
    // What no run holds: the sparse run, and what lies past the runs.
    const std::pair<Int64, std::vector<std::pair<Int64, Int64>>> unheld[] = {
        {10, {}}, {12, {{10, 2}}}, {20, {{10, 2}, {16, 4}}}, {0, {}}};
    for (const auto &[count, stretches] : unheld) {
        std::vector<std::pair<Int64, Int64>> got;
        for (const TMftMap::TStretch &u : map.Unheld(count))
            got.push_back({u.MftSector, u.Count});
        EXPECT_EQ(got, stretches) << count;
    }
}

TEST(NtfsAttributeList, ReadsEntriesUntilDamage)
{
    std::vector<Byte> data(32 * 4, 0);
    for (int i = 0; i < 3; ++i) {
        put(data, std::size_t(i * 32), 0x80, 4);
        put(data, std::size_t(i * 32 + 4), 32, 2);
        put(data, std::size_t(i * 32 + 16), (std::uint64_t(3) << 48) | std::uint64_t(100 + i), 8);
    }
    put(data, 32 + 8, 77, 8);
    auto entries = ParseAttributeList(data);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].Record, 101);
    EXPECT_EQ(entries[1].Sequence, 3);
    EXPECT_EQ(entries[1].FirstVCN, 77);

    put(data, 32 + 4, 0, 2);  // length 0 ends the list
    EXPECT_EQ(ParseAttributeList(data).size(), 1u);
    put(data, 32 + 4, 500, 2);  // entry running past the data
    EXPECT_EQ(ParseAttributeList(data).size(), 1u);
}

namespace {

// One index entry naming Record by Name in NameSpace at b[at]; its length.
std::size_t putIndexEntry(std::vector<Byte> &b, std::size_t at, Int64 Record, const char16_t *Name, Byte NameSpace)
{
    const std::size_t chars = std::char_traits<char16_t>::length(Name);
    const std::size_t key = 66 + 2 * chars;
    const std::size_t length = (16 + key + 7) / 8 * 8;
    put(b, at, std::uint64_t(Record) | (std::uint64_t(1) << 48), 8);
    put(b, at + 8, length, 2);
    put(b, at + 10, key, 2);
    b[at + 16 + 64] = Byte(chars);
    b[at + 16 + 65] = NameSpace;
    for (std::size_t i = 0; i < chars; ++i)
        put(b, at + 16 + 66 + 2 * i, Name[i], 2);
    return length;
}

// A node at Node of b: a live entry, its short name, the end marker, and after it the stale
// copy of an entry removed from the folder.
void putNode(std::vector<Byte> &b, std::size_t Node, std::size_t First)
{
    std::size_t at = Node + First;
    at += putIndexEntry(b, at, 70, u"Small", 1);
    at += putIndexEntry(b, at, 71, u"SMALL~1", 2);
    put(b, at + 8, 16, 2);
    put(b, at + 12, 2, 2);  // the last entry
    at += 16;
    put(b, Node, First, 4);
    put(b, Node + 4, at - Node, 4);
    put(b, Node + 8, b.size() - Node, 4);
    putIndexEntry(b, at, 99, u"gone.txt", 1);
}

}  // namespace

TEST(NtfsIndexNode, ReadsTheEntriesInUseOfRootAndBlocks)
{
    std::vector<Byte> root(512, 0);
    put(root, 0, 0x30, 4);
    put(root, 8, 4096, 4);
    putNode(root, 16, 16);
    TIndexRoot r;
    std::vector<TIndexEntry> entries;
    ASSERT_EQ(ParseIndexRoot(root, r, entries), TIndexResult::Ok);
    EXPECT_EQ(r.BlockBytes, 4096u);
    ASSERT_EQ(entries.size(), 2u) << "the stale entry after the end marker is not read";
    EXPECT_EQ(entries[0].Record, 70);
    EXPECT_EQ(entries[0].Name, QStringLiteral("Small"));
    EXPECT_EQ(entries[1].NameSpace, 2);

    // A block as the disk holds it: every 512-byte stride ends with the sequence number.
    std::vector<Byte> block(4096, 0);
    std::memcpy(block.data(), "INDX", 4);
    put(block, 4, 40, 2);
    put(block, 6, 9, 2);
    put(block, 40, 0x0A0B, 2);
    putNode(block, 24, 40);
    for (int f = 1; f < 9; ++f) {
        put(block, std::size_t(40 + 2 * f), Le16(block, f * 512 - 2), 2);
        put(block, std::size_t(f * 512 - 2), 0x0A0B, 2);
    }
    std::vector<Byte> torn = block;
    entries.clear();
    ASSERT_EQ(ParseIndexBlock(block, entries), TIndexResult::Ok);
    EXPECT_EQ(entries.size(), 2u);

    put(torn, 3 * 512 - 2, 0x0C0D, 2);  // a stride of another write
    entries.clear();
    EXPECT_EQ(ParseIndexBlock(torn, entries), TIndexResult::Damaged);
    EXPECT_TRUE(entries.empty());
    std::vector<Byte> blank(4096, 0);  // a block never written
    EXPECT_EQ(ParseIndexBlock(blank, entries), TIndexResult::NotIndex);

    // An entry running past the node ends the walk; those before it are kept.
    put(root, 16 + 16 + 96 + 8, 4000, 2);  // the second entry's length
    entries.clear();
    EXPECT_EQ(ParseIndexRoot(root, r, entries), TIndexResult::Damaged);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Record, 70);
}
