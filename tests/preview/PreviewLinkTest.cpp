// The preview link over an analysed FAT16 image: its answers are the engine's records, a
// number outside the list answers neutrally, and thumbnails go the whole road (the engine's
// reader, a sealed memory file, the released helper) into the found files' records.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "preview/decode/protocol/ThumbnailBox.h"
#include "preview/pane/uPreview.h"
#include "preview/uFoundFileReaderSource.h"
#include "preview/uPreviewLink.h"
#include "tests/preview/PreviewTestSources.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>

using namespace plendor::test;

namespace {

// The smallest DNG LibRaw reads: one uncompressed 16-bit Bayer plane of Width x Height with the
// tags a DNG needs (CFA pattern, DNG version, colour matrix), no embedded preview.
QByteArray MakeDng(int Width, int Height)
{
    // Value holds the raw bytes; the entry's count is worked out from them when the directory is
    // written.
    struct Tag {
        quint16 Id, Type;
        QByteArray Value;  // little-endian, Count derived from the type's size
    };
    // Each value becomes two bytes, low byte first.
    auto shorts = [](std::initializer_list<quint16> v) {
        QByteArray b;
        for (quint16 x : v)
            b.append(char(x & 0xFF)).append(char(x >> 8));
        return b;
    };
    // Each value becomes four bytes, low byte first, so longs({8}) gives 08 00 00 00.
    auto longs = [](std::initializer_list<quint32> v) {
        QByteArray b;
        for (quint32 x : v)
            for (int i = 0; i < 4; ++i)
                b.append(char((x >> (8 * i)) & 0xFF));
        return b;
    };
    QByteArray pixels;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            pixels += shorts({quint16((x * 50 + y * 20) & 0xFFF)});
    QByteArray matrix;
    // This builds nine rationals with denominator 1. The numerator is 1 only at i = 0, 4 and 8, so
    // the 3x3 matrix is the identity.
    for (int i = 0; i < 9; ++i)
        matrix += longs({i % 4 == 0 ? 1u : 0u, 1u});
    // Entries are listed in ascending Id order, which is the order they are written to the file.
    std::vector<Tag> tags = {
        {254, 4, longs({0})}, {256, 4, longs({quint32(Width)})}, {257, 4, longs({quint32(Height)})},
        {258, 3, shorts({16})}, {259, 3, shorts({1})}, {262, 3, shorts({32803})},
        {271, 2, QByteArray("Canon", 6)}, {272, 2, QByteArray("EOS 5D", 7)}, {273, 4, longs({0})},
        {277, 3, shorts({1})}, {278, 4, longs({quint32(Height)})}, {279, 4, longs({quint32(pixels.size())})},
        {284, 3, shorts({1})}, {33421, 3, shorts({2, 2})}, {33422, 1, QByteArray("\0\1\1\2", 4)},
        {50706, 1, QByteArray("\1\4\0\0", 4)}, {50708, 2, QByteArray("Test", 5)}, {50721, 10, matrix},
        {50778, 3, shorts({21})},
    };
    // Bytes per value, indexed by the type number; index 0 is never used.
    const int typeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8};
    // The directory ends after the 8-byte header, the 2-byte entry count, 12 bytes per entry and
    // the 4-byte next-directory offset. With these 19 entries that is 8+2+228+4 = 242.
    const quint32 ifdEnd = 8 + 2 + 12 * quint32(tags.size()) + 4;
    // Values longer than four bytes follow the directory, the pixels follow them.
    quint32 extra = 0;
    // Only values longer than four bytes are stored outside the directory, each padded to an even
    // length. Here they are 6, 7→8, 5→6 and 72 bytes, so extra is 92.
    for (const Tag &t : tags)
        if (t.Value.size() > 4)
            extra += quint32(t.Value.size() + (t.Value.size() & 1));
    // Entry 8's placeholder zero becomes the offset where the pixels start, 242+92 = 334 here.
    // This must happen before the loop below writes the entries.
    tags[8].Value = longs({ifdEnd + extra});
    // This is the little-endian TIFF byte-order mark and magic number. The next line adds the
    // first directory's offset 8 and the entry count.
    QByteArray out("II*\0", 4);
    out += longs({8}) + shorts({quint16(tags.size())});
    QByteArray values;
    for (const Tag &t : tags) {
        // The count is bytes divided by the type's size. For example, shorts({2,2}) of type 3
        // gives 4/2 = 2, and the 72-byte matrix of type 10 gives 9.
        out += shorts({t.Id, t.Type}) + longs({quint32(t.Value.size() / typeSize[t.Type])});
        if (t.Value.size() <= 4) {
            // Short values sit inside the entry, zero-padded to four bytes.
            out += t.Value + QByteArray(4 - t.Value.size(), '\0');
        } else {
            // The value's offset is the directory's end plus the bytes already queued. The even
            // padding below keeps this in step with extra.
            out += longs({ifdEnd + quint32(values.size())});
            values += t.Value;
            if (values.size() & 1)
                values += '\0';
        }
    }
    // A zero next-directory offset ends the chain. Values then pixels follow in the order the
    // offsets above assume.
    return out + longs({0}) + values + pixels;
}

class PreviewLinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The thumbnails' helper is the one just built.
        qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
        static bool installed = false;
        if (!installed)
            InstallEngine();
        installed = true;
    }

    void SetUp() override
    {
        if (!haveFixture(QStringLiteral("fat16.img")))
            GTEST_SKIP() << "fat16.img fixture not built";
        // This matches the 114 x 114 box the thumbnail test fits the originals into.
        Files.SetThumbnailSize(114, 114);
        ASSERT_TRUE(Drives.Mount(fixturePath(QStringLiteral("fat16.img"))));
        ASSERT_EQ(Drives.Count(), 1);
        Drives.GetInfo(0, true, true, false);
        blnAnalysing = true;
        AnalyseDrive(0);
        blnAnalysing = false;
        // More than 20 entries shows that the analysis found the image's files.
        ASSERT_GT(Files.List.size(), 20u);
    }

    void TearDown() override
    {
        // Tests replace the link's hooks, so they are restored before the next test.
        PreviewLink.ResetToDefaults();
        Files.Clear(0, true);
        Drives.Clear();
        CloseDriveHandle();
    }

    // The entry whose name ends so, live or deleted as asked; -1 when none.
    static int Find(const QString &nameEnd, bool deleted = false)
    {
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFileInfo &f = Files.List[i].FileInfo;
            // Matching on the name's end lets a deleted entry that has lost its first letter be
            // found by the rest of its name.
            if (!f.blnFolder && f.blnDeleted == deleted && f.strName.endsWith(nameEnd))
                return int(i);
        }
        return -1;
    }

    // Asks for the thumbnail and waits for its outcome.
    static std::optional<TThumbnailOutcome> Thumbnail(int file)
    {
        std::optional<TThumbnailOutcome> outcome;
        // False means no request was made, for instance when the thumbnail was already received.
        if (!PreviewLink.GetThumbnail(file, [&](TThumbnailOutcome o) { outcome = o; }))
            return std::nullopt;
        EXPECT_TRUE(WaitUntil([&] { return outcome.has_value(); }));
        return outcome;
    }
};

TEST_F(PreviewLinkTest, ANumberOutsideTheListAnswersNeutrally)
{
    const int count = int(Files.List.size());
    // These are below the list, just past its end, and far past it.
    for (const int n : {-1, count, count + 1000}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(PreviewLink.IsFileWrongNumber(n));
        EXPECT_FALSE(PreviewLink.GetFileIsFolder(n));
        EXPECT_EQ(PreviewLink.GetFileName(n), QString());
        EXPECT_EQ(PreviewLink.GetFileSize(n), 0);
        EXPECT_FALSE(PreviewLink.GetFileDeleted(n));
        EXPECT_EQ(PreviewLink.GetFileDriveNumber(n), 0);
        EXPECT_FALSE(PreviewLink.GetFileThumbnailReceived(n));
        EXPECT_FALSE(PreviewLink.GetFirstClusters(n));
        EXPECT_TRUE(PreviewLink.GetFileData(n, 0, 100).isEmpty());
        EXPECT_EQ(PreviewLink.OpenReader(n), nullptr);
        EXPECT_FALSE(PreviewLink.GetThumbnail(n, nullptr));
    }
}

TEST_F(PreviewLinkTest, AnEventUnsetOrFailingGivesTheNeutralValue)
{
    const int readme = Find(QStringLiteral("README.txt"));
    ASSERT_GE(readme, 0);
    // An unset hook, a standard exception and a thrown int all give the neutral value.
    PreviewLink.OnGetFileName = nullptr;
    PreviewLink.OnGetFileSize = [](int) -> Int64 { throw std::runtime_error("engine failure"); };
    PreviewLink.OnGetFileData = [](int, Int64, Int64) -> QByteArray { throw 42; };
    EXPECT_EQ(PreviewLink.GetFileName(readme), QString());
    EXPECT_EQ(PreviewLink.GetFileSize(readme), 0);
    EXPECT_TRUE(PreviewLink.GetFileData(readme, 0, 10).isEmpty());
    // With the engine's hooks restored, the real answers come back; 400 is the fixture README's
    // size.
    PreviewLink.ResetToDefaults();
    EXPECT_EQ(PreviewLink.GetFileName(readme), QStringLiteral("README.txt"));
    EXPECT_EQ(PreviewLink.GetFileSize(readme), 400);
}

TEST_F(PreviewLinkTest, TheReaderGivesTheSameBytesAsTheEngine)
{
    for (const QString &name : {QStringLiteral("sunset.png"), QStringLiteral("Annual summary report 2023.txt")}) {
        SCOPED_TRACE(name.toStdString());
        const int file = Find(name);
        ASSERT_GE(file, 0);
        const Int64 size = PreviewLink.GetFileSize(file);
        const QByteArray whole = PreviewLink.GetFileData(file, 0, size);
        ASSERT_EQ(whole.size(), size);
        EXPECT_EQ(whole, ReadFileData(Files.List[size_t(file)], -1, 0, size));
        auto reader = PreviewLink.OpenReader(file);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->Size(), size);
        QByteArray tail(100, '\0');
        // Asking for 100 bytes 60 before the end yields only the last 60, with no error.
        const plendor::SourceRead r = reader->Read(std::uint64_t(size - 60), tail.data(), 100);
        EXPECT_EQ(r.Error, 0);
        EXPECT_EQ(tail.left(qsizetype(r.Bytes)), whole.right(60));
        // A read at the end gives zero bytes.
        EXPECT_EQ(reader->Read(std::uint64_t(size), tail.data(), 100).Bytes, 0u);
    }
    EXPECT_EQ(PreviewLink.OpenReader(Find(QStringLiteral("Reports"))), nullptr) << "a folder has no data";
    // Candidate first clusters are a FAT32 matter: nothing is worked out on FAT16.
    const int deleted = Find(QStringLiteral("eleted photo.jpg"), true);
    ASSERT_GE(deleted, 0);
    EXPECT_FALSE(PreviewLink.GetFirstClusters(deleted));
    EXPECT_TRUE(Files.List[size_t(deleted)].FileInfo.FirstClusters().empty());
}

TEST_F(PreviewLinkTest, PicturesGetThumbnailsThatFitTheTile)
{
    const struct {
        const char *Name;
        bool Deleted;
    } cases[] = {
        {"beach.jpg", false},
        {"sunset.png", false},
        {"logo.bmp", false},
        {"eleted photo.jpg", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int file = Find(QString::fromUtf8(c.Name), c.Deleted);
        ASSERT_GE(file, 0);
        QImage original;
        ASSERT_TRUE(original.loadFromData(PreviewLink.GetFileData(file, 0, PreviewLink.GetFileSize(file))));
        std::uint32_t w = 0, h = 0;
        // This is the size the thumbnail should have once the original is fitted into the 114 x
        // 114 tile.
        plendor::decode::FitInBox(original.width(), original.height(), 114, 114, w, h);

        EXPECT_EQ(Thumbnail(file), TThumbnailOutcome::Stored);
        const TThumbnail &t = Files.List[size_t(file)].FileInfo.Thumbnail();
        EXPECT_TRUE(t.Received);
        EXPECT_FALSE(t.Broken);
        QImage stored;
        // The record stores the thumbnail as JPEG bytes.
        ASSERT_TRUE(stored.loadFromData(t.Image, "JPEG"));
        EXPECT_EQ(stored.size(), QSize(int(w), int(h)));
        // Once Received is set, GetThumbnail declines to ask again.
        EXPECT_FALSE(PreviewLink.GetThumbnail(file, nullptr)) << "asked again once received";
    }
}

TEST_F(PreviewLinkTest, AFileNothingCanShowIsMarkedReceivedAndBroken)
{
    const int text = Find(QStringLiteral("Annual summary report 2023.txt"));
    const int sound = Find(QStringLiteral("tone.wav"));
    // Bytes that are no picture under a picture's name: the helper fails to decode them.
    const int disguised = Find(QStringLiteral("q4.csv"));
    ASSERT_TRUE(text >= 0 && sound >= 0 && disguised >= 0);
    // The link judges files by name, so renaming the record changes how it is treated.
    Files.List[size_t(disguised)].FileInfo.strName = QStringLiteral("q4.png");
    // Sound under a MIDI name: no decoder here reads MIDI, so the helper is not even asked.
    Files.List[size_t(sound)].FileInfo.strName = QStringLiteral("tone.mid");
    for (const int file : {text, sound, disguised}) {
        SCOPED_TRACE(Files.List[size_t(file)].FileInfo.strName.toStdString());
        EXPECT_EQ(Thumbnail(file), TThumbnailOutcome::Broken);
        const TThumbnail &t = Files.List[size_t(file)].FileInfo.Thumbnail();
        EXPECT_TRUE(t.Received);
        EXPECT_TRUE(t.Broken);
        EXPECT_TRUE(t.Image.isEmpty());
    }
    // A folder is refused outright.
    EXPECT_FALSE(PreviewLink.GetThumbnail(Find(QStringLiteral("Reports")), nullptr)) << "a folder";
}

TEST_F(PreviewLinkTest, AnAbandonedThumbnailLeavesTheRecordAsItWas)
{
    const int beach = Find(QStringLiteral("beach.jpg"));
    ASSERT_GE(beach, 0);
    std::optional<TThumbnailOutcome> abandoned;
    ASSERT_TRUE(PreviewLink.GetThumbnail(beach, [&](TThumbnailOutcome o) { abandoned = o; }));
    // Aborting straight after the request gives Aborted and leaves the record untouched, so a
    // later request still stores.
    PreviewLink.AbortThumbnail();
    ASSERT_TRUE(WaitUntil([&] { return abandoned.has_value(); }));
    EXPECT_EQ(*abandoned, TThumbnailOutcome::Aborted);
    const TThumbnail &t = Files.List[size_t(beach)].FileInfo.Thumbnail();
    EXPECT_FALSE(t.Received);
    EXPECT_FALSE(t.Broken);
    EXPECT_TRUE(t.Image.isEmpty());
    EXPECT_EQ(Thumbnail(beach), TThumbnailOutcome::Stored) << "asked again after the abort";
}

TEST_F(PreviewLinkTest, AThumbnailFollowsItsEntryThroughARenumbering)
{
    if (!haveFixture(QStringLiteral("fat32.img")))
        GTEST_SKIP() << "fat32.img fixture not built";
    ASSERT_TRUE(Drives.Mount(fixturePath(QStringLiteral("fat32.img"))));
    // Mounting again adds drive 1, so sunset.png exists on both drives: kept is drive 1's copy and
    // gone is drive 0's.
    ASSERT_EQ(Drives.Count(), 2);
    Drives.GetInfo(1, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(1);
    blnAnalysing = false;
    int kept = -1, gone = -1;
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.strName == QStringLiteral("sunset.png") && !f.blnDeleted)
            (f.aDriveNumber == 1 ? kept : gone) = int(i);
    }
    ASSERT_TRUE(kept >= 0 && gone >= 0);
    const TFileId keptId = Files.List[size_t(kept)].Id;

    std::optional<TThumbnailOutcome> keptOutcome, goneOutcome;
    ASSERT_TRUE(PreviewLink.GetThumbnail(kept, [&](TThumbnailOutcome o) { keptOutcome = o; }));
    ASSERT_TRUE(PreviewLink.GetThumbnail(gone, [&](TThumbnailOutcome o) { goneOutcome = o; }));
    // The first image's files go; the second image's entries move down the list.
    Files.Clear(0, false);
    ASSERT_TRUE(WaitUntil([&] { return keptOutcome && goneOutcome; }));
    EXPECT_EQ(*goneOutcome, TThumbnailOutcome::Aborted);
    EXPECT_EQ(*keptOutcome, TThumbnailOutcome::Stored);
    const int now = Files.IndexOfId(keptId);
    ASSERT_GE(now, 0);
    EXPECT_NE(now, kept);
    EXPECT_TRUE(Files.List[size_t(now)].FileInfo.Thumbnail().Received);
    EXPECT_FALSE(Files.List[size_t(now)].FileInfo.Thumbnail().Image.isEmpty());
    // Drive 1's files are cleared here; TearDown clears from drive 0.
    Files.Clear(1, true);
}

TEST_F(PreviewLinkTest, PicturesTellTheirSizeWithTheirDetails)
{
    // The pane's details request, as the properties dialog and the status bar make it.
    TfrPreview pane;
    std::map<TFileId, TDetails> details;
    std::map<TFileId, QSize> sizes;
    // Both callbacks record by TFileId, so later answers can be checked per file.
    pane.OnDetailsReady = [&](TFileId Id, const TDetails &d) { details[Id] = d; };
    pane.OnPictureSizeReady = [&](TFileId Id, int Width, int Height) { sizes[Id] = QSize(Width, Height); };
    auto ask = [&](int file) {
        const TFileId id = Files.List[size_t(file)].Id;
        pane.GetDetails(file, id);
        EXPECT_TRUE(WaitUntil([&] { return details.count(id) > 0; }));
        return id;
    };

    for (const char *name : {"beach.jpg", "sunset.png", "logo.bmp"}) {
        SCOPED_TRACE(name);
        const int file = Find(QString::fromLatin1(name));
        ASSERT_GE(file, 0);
        QImage original;
        ASSERT_TRUE(original.loadFromData(PreviewLink.GetFileData(file, 0, PreviewLink.GetFileSize(file))));
        const TFileId id = ask(file);
        EXPECT_EQ(sizes[id], original.size());
        QStringList values;
        for (const TDetail &d : details[id])
            values << d.Value;
        // The picture's size also appears among the detail rows as "W x H".
        EXPECT_TRUE(values.contains(QStringLiteral("%1 x %2").arg(original.width()).arg(original.height())))
            << values.join(u'|').toStdString();
    }

    // A camera RAW photo: LibRaw reads its size from its header, in the helper.
    TFileInfo dng = Files.List[size_t(Find(QStringLiteral("beach.jpg")))].FileInfo;
    dng.strName = QStringLiteral("IMG_0001.DNG");
    const QByteArray dngBytes = MakeDng(64, 48);
    dng.aSize = dngBytes.size();
    const int raw = Files.Add(dng, pcDriveRoot, false);
    PreviewLink.OnOpenReader = [raw, dngBytes](int n) -> std::shared_ptr<plendor::FoundFileSource> {
        return n == raw ? std::make_shared<previewtest::BytesSource>(dngBytes) : OpenFoundFileSource(n);
    };
    EXPECT_EQ(sizes[ask(raw)], QSize(64, 48));

    // Bytes that are no picture under a picture's name: no size, no rows.
    const int disguised = Find(QStringLiteral("q4.csv"));
    ASSERT_GE(disguised, 0);
    Files.List[size_t(disguised)].FileInfo.strName = QStringLiteral("q4.png");
    const TFileId id = ask(disguised);
    // An undecodable picture gives an empty details list and never reports a size.
    EXPECT_TRUE(details[id].empty());
    EXPECT_EQ(sizes.count(id), 0u);

    // A new request for another picture abandons the one running: only the last answers.
    details.clear();
    sizes.clear();
    const int beach = Find(QStringLiteral("beach.jpg")), sunset = Find(QStringLiteral("sunset.png"));
    // The beach request is not waited on; sunset's request replaces it. The 200 ms wait gives a
    // late beach answer time to arrive if one were coming.
    pane.GetDetails(beach, Files.List[size_t(beach)].Id);
    const TFileId last = ask(sunset);
    QTest::qWait(200);
    EXPECT_EQ(details.size(), 1u);
    EXPECT_EQ(details.count(last), 1u);
    EXPECT_EQ(sizes.size(), 1u);
}

}  // namespace
