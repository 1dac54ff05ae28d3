#include "platform/lznt1.h"

#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using plendor::Lznt1Compress;
using plendor::Lznt1Decompress;
using plendor::Lznt1Status;
using plendor::Lznt1Stored;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto &x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

// Text-like bytes: words from a small vocabulary, so matches of many lengths and offsets occur.
Bytes textBytes(std::size_t n, unsigned seed)
{
    static const char *words[] = {"the ", "disk ", "sector ", "file ", "recovered ", "and ", "of ", "NTFS ",
                                  "cluster ", "a ", "record\n", "deleted ", "index ", "volume, ", "entry. "};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        const std::string w = words[rng() % std::size(words)];
        b.insert(b.end(), w.begin(), w.end());
    }
    b.resize(n);
    return b;
}

Bytes compress(const Bytes &in)
{
    Bytes out(in.size() + in.size() / 4096 * 2 + 16);
    const auto r = Lznt1Compress(in, out);
    EXPECT_EQ(r.status, Lznt1Status::Ok);
    out.resize(r.size);
    return out;
}

}  // namespace

TEST(Lznt1, RoundTrips)
{
    struct Case {
        const char *name;
        Bytes data;
    };
    Bytes repetitive;
    for (int i = 0; i < 70000; ++i)
        repetitive.push_back(static_cast<std::uint8_t>("abcabcabd"[i % 9]));
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"three bytes", {1, 1, 1}},
        {"all zero 64 KiB", Bytes(65536, 0)},
        {"random 64 KiB", randomBytes(65536, 1)},
        {"text 64 KiB", textBytes(65536, 2)},
        {"repetitive", repetitive},
        {"text 4095", textBytes(4095, 3)},
        {"text 4096", textBytes(4096, 4)},
        {"text 4097", textBytes(4097, 5)},
        {"random 4097", randomBytes(4097, 6)},
        {"zero 8192", Bytes(8192, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes packed = compress(c.data);
        Bytes back(c.data.size());
        const auto r = Lznt1Decompress(packed, back);
        EXPECT_EQ(r.status, Lznt1Status::Ok);
        EXPECT_EQ(r.size, c.data.size());
        EXPECT_EQ(back, c.data);
    }
}

namespace {

struct Malformed {
    const char *name;
    Bytes input;
    std::size_t goodBytes;
};

// A compressed chunk header for `dataSize` bytes of chunk data.
Bytes header(std::size_t dataSize, bool compressed = true)
{
    const unsigned h = (compressed ? 0xB000u : 0x3000u) | static_cast<unsigned>(dataSize - 1);
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8)};
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

TEST(Lznt1, MalformedInputIsRejectedWithTheGoodPrefix)
{
    // A full plain chunk in front, so the good prefix is visible.
    Bytes pattern(4096);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>("abcd"[i % 4]);
    const Bytes good = cat({header(4096, false), pattern});
    const std::vector<Malformed> cases = {
        // Flag bit 0 set: the first token is a back-reference with nothing before it.
        {"back-reference at chunk start", cat({good, header(3), {0x01, 0x00, 0x00}}), 4096},
        // One literal, then a back-reference of offset 2 (offset field 1 in the top 4 bits).
        {"back-reference before chunk start", cat({good, header(4), {0x02, 'z', 0x00, 0x10}}), 4097},
        {"header past the input", cat({good, header(17), {0x00, 'a', 'b'}}), 4096},
        {"plain chunk past the input", cat({good, header(4096, false), Bytes(100, 'q')}), 4096},
        {"token cut short", cat({good, header(3), {0x02, 'z', 0x00}}), 4097},
        // One literal, then offset 1 with the widest length: 4098 bytes do not fit in a chunk.
        {"back-reference past chunk end", cat({good, header(4), {0x02, 'z', 0xFF, 0x0F}}), 4097},
        // One literal and 4095 copies of it fill the chunk; one more literal overflows it.
        {"more than 4096 bytes from one chunk", cat({good, header(5), {0x02, 'z', 0xFC, 0x0F, 'y'}}), 8192},
        // Headers whose signature bits are not 3: damage, even where the data would decode.
        {"header 0xFFFF", cat({good, {0xFF, 0xFF}, Bytes(5000, 0)}), 4096},
        {"plain header with signature 0", cat({good, {0x01, 0x00}, {'h', 'i'}}), 4096},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(65536, 0xEE);
        const auto r = Lznt1Decompress(c.input, out);
        EXPECT_EQ(r.status, Lznt1Status::BadFormat);
        EXPECT_EQ(r.size, c.goodBytes);
        EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), out.begin()));
        EXPECT_EQ(out[c.goodBytes], 0xEE);
    }
}

// A stored chunk is 4096 bytes wherever NTFS writes one (a file's last chunk padded with
// zeros): read as an NTFS unit, a shorter or longer one is damage, although its bytes would
// decode. The buffer routines' streams may end in a shorter one. A zero header first is an
// empty stream in both: the unit reads as the zeros it was given.
TEST(Lznt1, StoredChunkLengths)
{
    const Bytes full = textBytes(4096, 31);
    const Bytes part = textBytes(2048, 32);
    const Bytes packedShort = compress(textBytes(1000, 33));  // one compressed chunk of 1000 bytes
    struct Case {
        const char *name;
        Bytes input;
        std::size_t plain;      // bytes decoded when any length is taken
        std::size_t wholeGood;  // bytes good before the fault when chunks must be whole
        bool wholeOk;
    };
    const std::vector<Case> cases = {
        {"stored 4096", cat({header(4096, false), full}), 4096, 4096, true},
        {"stored 4096 twice", cat({header(4096, false), full, header(4096, false), full}), 8192, 8192, true},
        {"stored 2048 first", cat({header(2048, false), part}), 2048, 0, false},
        {"stored 1", cat({header(1, false), {'x'}}), 1, 0, false},
        {"stored 4096 then 2048", cat({header(4096, false), full, header(2048, false), part}), 6144, 4096, false},
        // A compressed chunk may stand for fewer bytes: the next chunk still starts at 4096.
        {"short compressed then stored 4096", cat({packedShort, header(4096, false), full}), 8192, 8192, true},
        {"zero header first", cat({{0, 0}, header(4096, false), full}), 0, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes any(65536, 0), whole(65536, 0);
        const auto a = Lznt1Decompress(c.input, any, Lznt1Stored::AnyLength);
        EXPECT_EQ(a.status, Lznt1Status::Ok);
        EXPECT_EQ(a.size, c.plain);
        const auto w = Lznt1Decompress(c.input, whole, Lznt1Stored::Whole);
        EXPECT_EQ(w.status, c.wholeOk ? Lznt1Status::Ok : Lznt1Status::BadFormat);
        EXPECT_EQ(w.size, c.wholeGood);
        EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + std::ptrdiff_t(w.size), any.begin()));
        EXPECT_TRUE(
            std::all_of(whole.begin() + std::ptrdiff_t(w.size), whole.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(Lznt1, DecodingStopsWhereTheOutputOrTheStreamEnds)
{
    const Bytes plain = textBytes(65536, 9);
    const Bytes packed = compress(plain);
    for (const std::size_t outSize : {0, 1, 4095, 4096, 4097, 30000, 65535}) {
        SCOPED_TRACE(outSize);
        Bytes out(outSize + 1, 0xEE);  // one guard byte past the span
        const auto r = Lznt1Decompress(packed, std::span(out).first(outSize));
        EXPECT_EQ(r.status, Lznt1Status::Ok);
        EXPECT_EQ(r.size, outSize);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + outSize, plain.begin()));
        EXPECT_EQ(out[outSize], 0xEE);
    }
    // A zero header ends the stream; what follows is not decoded.
    const Bytes terminated = cat({header(2, false), {'h', 'i'}, {0, 0}, header(2, false), {'n', 'o'}});
    Bytes out(16);
    const auto r = Lznt1Decompress(terminated, out);
    EXPECT_EQ(r.status, Lznt1Status::Ok);
    EXPECT_EQ(r.size, 2u);
    // A lone trailing byte is no header: the stream ends before it.
    EXPECT_EQ(Lznt1Decompress(Bytes{0x41}, out).size, 0u);
}

TEST(Lznt1, ShortChunkInTheMiddleKeepsLaterChunksInPlace)
{
    // The first chunk gives only "abcabcabc" (3 literals and a back-reference of offset 3,
    // length 6); the second chunk's bytes belong at 4096, with zeros in between.
    const Bytes input = cat({header(6), {0x08, 'a', 'b', 'c', 0x03, 0x20}, header(2, false), {'X', 'Y'}});
    Bytes out(8192, 0xEE);
    const auto r = Lznt1Decompress(input, out);
    ASSERT_EQ(r.status, Lznt1Status::Ok);
    ASSERT_EQ(r.size, 4098u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 9), "abcabcabc");
    EXPECT_TRUE(std::all_of(out.begin() + 9, out.begin() + 4096, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(out[4096], 'X');
    EXPECT_EQ(out[4097], 'Y');
}

TEST(Lznt1, CompressorStoresChunksThatDoNotShrinkAndReportsAFullBuffer)
{
    // Random bytes: every chunk stored plain, 4096 bytes after a 0x3FFF header.
    const Bytes random = randomBytes(8192 + 100, 21);
    const Bytes packed = compress(random);
    ASSERT_EQ(packed.size(), 2 + 4096 + 2 + 4096 + 2 + 100u);
    EXPECT_EQ(packed[0], 0xFF);
    EXPECT_EQ(packed[1], 0x3F);
    EXPECT_EQ(packed[4098 + 4098], 100 - 1);
    EXPECT_EQ(packed[4098 + 4098 + 1], 0x30);

    // Text: every chunk compressed, with the signature and the compressed flag set.
    const Bytes text = textBytes(65536, 22);
    const Bytes small = compress(text);
    EXPECT_LT(small.size(), text.size() / 2);
    for (std::size_t i = 0; i + 2 <= small.size();) {
        const unsigned h = small[i] | (small[i + 1] << 8);
        EXPECT_EQ(h & 0xF000, 0xB000u) << "chunk at " << i;
        i += 2 + (h & 0xFFF) + 1;
    }

    Bytes out(small.size());
    EXPECT_EQ(Lznt1Compress(text, out).status, Lznt1Status::Ok);
    out.resize(small.size() - 1);
    EXPECT_EQ(Lznt1Compress(text, out).status, Lznt1Status::BufferTooSmall);
    EXPECT_EQ(Lznt1Compress(text, std::span<std::uint8_t>()).status, Lznt1Status::BufferTooSmall);
}

// Compression units that ntfs-3g wrote on an NTFS volume (tests/fixtures/make_lznt1_sample.sh),
// each decoded as a file reader does: into a 64 KiB buffer, the unit's clusters as input, every
// stored chunk whole.
TEST(Lznt1, DecodesUnitsWrittenByNtfs3g)
{
    if (!plendor::test::haveFixture("lznt1_ntfs3g_units.bin"))
        GTEST_SKIP() << "fixture lznt1_ntfs3g_units.bin missing";
    const QByteArray units = plendor::test::readWholeFile(plendor::test::fixturePath("lznt1_ntfs3g_units.bin"));
    QFile listing(plendor::test::sourcePath("tests/fixtures/lznt1_ntfs3g_units.txt"));
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream lines(&listing);
    int checked = 0;
    while (!lines.atEnd()) {
        const QString line = lines.readLine();
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_EQ(f.size(), 6) << line.toStdString();
        SCOPED_TRACE(line.toStdString());
        const qsizetype offset = f[2].toLongLong();
        const qsizetype size = f[3].toLongLong();
        const std::size_t plainSize = f[4].toULongLong();
        ASSERT_LE(offset + size, units.size());
        const auto *base = reinterpret_cast<const std::uint8_t *>(units.constData()) + offset;
        Bytes out(65536);
        const auto r = Lznt1Decompress(std::span(base, static_cast<std::size_t>(size)), out, Lznt1Stored::Whole);
        EXPECT_EQ(r.status, Lznt1Status::Ok);
        EXPECT_EQ(r.size, plainSize);
        const QByteArray sha = QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char *>(out.data()), static_cast<qsizetype>(r.size)),
            QCryptographicHash::Sha256);
        EXPECT_EQ(sha.toHex().toStdString(), f[5].toStdString());

        // Our compressor's output of the same bytes decodes to them again.
        const Bytes plain(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(r.size));
        const Bytes again = compress(plain);
        Bytes back(65536);
        EXPECT_EQ(Lznt1Decompress(again, back).size, plain.size());
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}
