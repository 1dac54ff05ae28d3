// The deep scan through the engine: the driver reads an image, the carver adds entries to
// the found-file list under per-type folders, and the carved data reads back from where it
// lies, also on drives with 4096-byte sectors and on the carving fixture.
#include "_shared_units/units/uMessages.h"
#include "engine/e_uDeepScan.h"
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSignatures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace {

// A file placed on the test image.
struct Placed {
    Int64 offset;       // byte offset on the drive
    QByteArray bytes;
};

QByteArray jpegBytes(int size, char fill)
{
    QByteArray b(size, fill);
    b[0] = char(0xFF), b[1] = char(0xD8), b[2] = char(0xFF), b[3] = char(0xE0);
    b[size - 2] = char(0xFF), b[size - 1] = char(0xD9);
    return b;
}

QByteArray gifBytes(int size, char fill)
{
    QByteArray b(size, fill);
    b.replace(0, 6, "GIF89a");
    b[size - 1] = ';';
    return b;
}

// A ZIP archive of one stored entry, total bytes long (above 100): local header, data,
// central directory and end record, as zip programs write them.
QByteArray zipBytes(int total)
{
    const QByteArray name = "a.txt";
    const int data = total - (30 + name.size()) - (46 + name.size()) - 22;
    QByteArray payload(data, 'z');
    for (int i = 0; i < data; ++i)
        payload[i] = char('a' + i % 23);
    const auto le = [](QByteArray &b, quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray z;
    le(z, 0x04034B50, 4), le(z, 20, 2), le(z, 0, 2), le(z, 0, 2), le(z, 0, 4), le(z, 0, 4);
    le(z, quint32(data), 4), le(z, quint32(data), 4), le(z, quint32(name.size()), 2), le(z, 0, 2);
    z += name + payload;
    const int central = int(z.size());
    le(z, 0x02014B50, 4), le(z, 20, 2), le(z, 20, 2), le(z, 0, 2), le(z, 0, 2), le(z, 0, 4), le(z, 0, 4);
    le(z, quint32(data), 4), le(z, quint32(data), 4), le(z, quint32(name.size()), 2), le(z, 0, 2), le(z, 0, 2);
    le(z, 0, 2), le(z, 0, 2), le(z, 0, 4), le(z, 0, 4);
    z += name;
    le(z, 0x06054B50, 4), le(z, 0, 2), le(z, 0, 2), le(z, 1, 2), le(z, 1, 2);
    le(z, quint32(z.size() - central), 4), le(z, quint32(central), 4), le(z, 0, 2);
    return z;
}

void putLE(QByteArray &b, qsizetype at, quint64 v, int n)
{
    for (int i = 0; i < n; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

class DeepScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDeepScan();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        Files.List.clear();
        Drives.Clear();
    }

    // Writes an image of the given size: a neutral filler with the files laid over it.
    QString writeImage(Int64 size, const std::vector<Placed> &files)
    {
        QByteArray image(size, 'A');
        for (const Placed &p : files)
            image.replace(p.offset, p.bytes.size(), p.bytes);
        const QString path = dir.filePath(QStringLiteral("image%1.img").arg(images++));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
        return path;
    }

    int addDrive(const QString &path, int bytesPerSector, Int64 sectors)
    {
        TDriveInfo d;
        TDrives::ClearInfo(d);
        d.Drive = path;
        d.Caption = QStringLiteral("test");
        d.DriveType = dkPartitionImage;
        d.BytesPerSector = bytesPerSector;
        d.SectorsCount = sectors;
        return Drives.Add(d, false);
    }

    void scan(int drive)
    {
        blnAnalysing = true;
        DeepAnalyseDrive(drive);
        blnAnalysing = false;
    }

    // Mounts an image file as the window does and scans its first drive.
    int mountAndScan(const QByteArray &image)
    {
        const QString path = dir.filePath(QStringLiteral("image%1.img").arg(images++));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
        f.close();
        const int drive = Drives.Count();
        EXPECT_TRUE(Drives.Mount(path));
        Drives.GetSize(drive, true);
        scan(drive);
        return drive;
    }

    // start, size, extension of each carved file of the drive, in carving order.
    std::vector<std::tuple<Int64, Int64, QString>> carvedList(int drive) const
    {
        std::vector<std::tuple<Int64, Int64, QString>> out;
        for (const TFile *f : carvedFiles(drive))
            out.emplace_back(f->FileInfo.FirstCluster, f->FileInfo.aSize,
                             f->FileInfo.strName.mid(f->FileInfo.strName.lastIndexOf(u'.')));
        return out;
    }

    std::vector<const TFile *> carvedFiles(int drive) const
    {
        std::vector<const TFile *> out;
        for (const TFile &f : Files.List)
            if (f.FileInfo.aDriveNumber == drive && f.FileInfo.aDeepAnalyse && !f.FileInfo.blnFolder)
                out.push_back(&f);
        return out;
    }

    QTemporaryDir dir;
    int images = 0;
};

}  // namespace

TEST_F(DeepScan, CarvedFilesGoIntoTypeFoldersAndReadBack)
{
    const std::vector<Placed> files = {
        {0, jpegBytes(3000, 'j')},          // at sector 0
        {8 * 512, gifBytes(700, 'g')},      // ends before a zero tail
        {20 * 512, jpegBytes(1500, 'k')},
    };
    std::vector<Placed> layout = files;
    layout.push_back({8 * 512 + 700, QByteArray(2 * 512 - 700, '\0')});
    const int drive = addDrive(writeImage(40 * 512, layout), 512, 40);
    scan(drive);

    const auto carved = carvedFiles(drive);
    ASSERT_EQ(carved.size(), 3u);
    const QString word = e_GeneralText(5);
    const struct {
        Int64 start;
        Int64 size;
        const char *name;
        int row;
    } want[] = {
        {0, 3000, "00001.jpg", 30},
        {8, 700, "00001.gif", 22},
        {20, 1500, "00002.jpg", 30},
    };
    for (size_t i = 0; i < carved.size(); ++i) {
        const TFile &f = *carved[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(f.FileInfo.FirstCluster, want[i].start);
        EXPECT_EQ(f.FileInfo.aSize, want[i].size);
        EXPECT_EQ(f.FileInfo.strName, word + u' ' + QLatin1String(want[i].name));
        EXPECT_EQ(f.ParentCluster, pcCarvedTypeBase - want[i].row);
        EXPECT_EQ(f.FileInfo.intPrognosis, prGood);
        EXPECT_EQ(ReadFileData(f, -1, 0, f.FileInfo.aSize), files[i].bytes);
        // A piece from the middle, crossing a 64 KiB read block is not needed here; a piece
        // starting inside the file must begin at the right byte.
        EXPECT_EQ(ReadFileData(f, -1, 100, 50), files[i].bytes.mid(100, 50));
    }
    // One folder per type, under the deep-scan root, named after the type and extension.
    std::map<Int64, QString> folders;
    for (const TFile &f : Files.List)
        if (f.FileInfo.aDriveNumber == drive && f.FileInfo.blnFolder && f.ParentCluster == pcDeepScanRoot)
            folders[f.FileInfo.FirstCluster] = f.FileInfo.strName;
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_TRUE(folders[pcCarvedTypeBase - 30].endsWith(QLatin1String(" (.jpg)")));
    EXPECT_TRUE(folders[pcCarvedTypeBase - 22].endsWith(QLatin1String(" (.gif)")));
    EXPECT_EQ(Drives.List[drive].DeepAnalysed, aiFull);
}

// The types the user chose decide what a scan keeps, however the choice spells them: the
// page hands over "JPG", the catalogue holds ".JPG", the carver asks with ".jpg".
TEST_F(DeepScan, ChosenTypesKeptWhateverTheirSpelling)
{
    const std::vector<Placed> files = {{0, jpegBytes(3000, 'j')}, {8 * 512, gifBytes(700, 'g')}, {20 * 512, jpegBytes(1500, 'k')}};
    std::vector<Placed> layout = files;
    layout.push_back({8 * 512 + 700, QByteArray(2 * 512 - 700, '\0')});
    const int drive = addDrive(writeImage(40 * 512, layout), 512, 40);
    const struct {
        const char *What;
        std::optional<QStringList> Chosen;  // none: every type
        std::vector<QString> Kept;
    } cases[] = {
        {"every type", std::nullopt, {".jpg", ".gif", ".jpg"}},
        {"as the page hands it over", QStringList{"JPG"}, {".jpg", ".jpg"}},
        {"as the catalogue writes it", QStringList{".JPG"}, {".jpg", ".jpg"}},
        {"as the carver asks", QStringList{" .jpg "}, {".jpg", ".jpg"}},
        {"two types", QStringList{"GIF", "jpg"}, {".jpg", ".gif", ".jpg"}},
        {"a near name is another type", QStringList{"JPEG", "GI"}, {}},
        {"an empty choice keeps nothing", QStringList{}, {}},
        {"blanks and dots are no type", QStringList{"", " . "}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const TDeepScanTypeFilter filter = c.Chosen ? TDeepScanTypeFilter(*c.Chosen) : TDeepScanTypeFilter();
        AllFS.OnCanFileBeAdded = [filter](const QString &Ext) { return filter.CanFileBeAdded(Ext); };
        scan(drive);
        AllFS.OnCanFileBeAdded = nullptr;
        std::vector<QString> kept;
        for (const TFile *f : carvedFiles(drive))
            kept.push_back(f->FileInfo.strName.mid(f->FileInfo.strName.lastIndexOf(u'.')));
        EXPECT_EQ(kept, c.Kept);
    }
}

TEST_F(DeepScan, FourKilobyteSectorsReadFromTheTruePlace)
{
    const std::vector<Placed> files = {
        {3 * 4096, jpegBytes(5000, 'j')},
        {6 * 4096 + 1024, gifBytes(900, 'g')},  // inside a sector, at a 512-byte boundary
    };
    std::vector<Placed> layout = files;
    layout.push_back({6 * 4096 + 1024 + 900, QByteArray(4096 - 1024 - 900, '\0')});
    const int drive = addDrive(writeImage(10 * 4096, layout), 4096, 10);
    scan(drive);

    const auto carved = carvedFiles(drive);
    ASSERT_EQ(carved.size(), 2u);
    EXPECT_EQ(carved[0]->FileInfo.FirstCluster, 3 * 8);
    EXPECT_EQ(carved[1]->FileInfo.FirstCluster, 6 * 8 + 2);
    for (size_t i = 0; i < carved.size(); ++i)
        EXPECT_EQ(ReadFileData(*carved[i], -1, 0, carved[i]->FileInfo.aSize), files[i].bytes) << i;
}

TEST_F(DeepScan, PatternsAcrossReadChunksAreFound)
{
    // The driver reads 256 sectors at a time: an end marker across sectors 255/256 and an
    // OLE2 type text across sectors 511/512 lie across two reads.
    QByteArray jpeg = jpegBytes(2 * 512, 'j');
    jpeg.chop(2);
    const QByteArray ole = QByteArray::fromHex("D0CF11E0A1B11AE1");
    const int drive = addDrive(writeImage(600 * 512, {{250 * 512, jpeg},
                                                      {255 * 512 + 511, QByteArray::fromHex("FF")},
                                                      {256 * 512, QByteArray::fromHex("D9")},
                                                      {260 * 512, jpegBytes(512, 'k')},
                                                      {500 * 512, ole},
                                                      {511 * 512 + 505, "Microsoft Excel"}}),
                               512, 600);
    scan(drive);
    const auto carved = carvedFiles(drive);
    ASSERT_EQ(carved.size(), 3u);
    EXPECT_EQ(carved[0]->FileInfo.FirstCluster, 250);
    EXPECT_EQ(carved[0]->FileInfo.aSize, 5 * 512 + 511 + 2);
    EXPECT_EQ(carved[2]->FileInfo.FirstCluster, 500);
    EXPECT_TRUE(carved[2]->FileInfo.strName.endsWith(QLatin1String(".xls")));
    EXPECT_EQ(carved[2]->FileInfo.aSize, 100 * 512);
}

TEST_F(DeepScan, RefusedOrUnreadableSectorsAreNotCarved)
{
    // A partition whose place on its disk is unknown (sector size 0) is not scanned at all,
    // and the user is told why.
    std::vector<QString> told;
    SetMessageHandler([&](const TMsgRequest &r) {
        told.push_back(r.Text);
        return r.Default;
    });
    const QString path = writeImage(8 * 512, {{512, jpegBytes(1000, 'j')}});
    const int unknownSize = addDrive(path, 0, 8);
    Drives.List[unknownSize].DriveType = dkFoundOnImage;
    scan(unknownSize);
    SetMessageHandler(nullptr);
    EXPECT_TRUE(carvedFiles(unknownSize).empty());
    EXPECT_NE(Drives.List[unknownSize].DeepAnalysed, aiFull);
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told.front().contains(QLatin1String("The deep scan cannot read"))) << told.front().toStdString();
    EXPECT_TRUE(told.front().contains(QLatin1String("is not known"))) << told.front().toStdString();

    // A drive that claims more sectors than can be read: the missing ones are skipped, not
    // taken as zeros (the JPEG without an end marker ends with the last readable sector).
    QByteArray open = jpegBytes(1000, 'j');
    open.chop(2);
    const int shortDrive = addDrive(writeImage(8 * 512, {{6 * 512, open}}), 512, 30);
    scan(shortDrive);
    const auto carved = carvedFiles(shortDrive);
    ASSERT_EQ(carved.size(), 1u);
    EXPECT_EQ(carved[0]->FileInfo.FirstCluster, 6);
    EXPECT_EQ(carved[0]->FileInfo.aSize, 2 * 512);
}

// The carving fixture: real files of many types at sector boundaries between random data,
// listed with their start sector, size, extension and SHA-256. Every listed file whose
// extension the catalogue can carve and whose first bytes fit that extension's begin
// pattern is carved at its start sector with its extension; where the size rules find its
// end, the carved bytes are the original's.
TEST_F(DeepScan, CarvingFixture)
{
    const QString listing = plendor::test::sourcePath(QStringLiteral("tests/fixtures/carve.files.tsv"));
    if (!plendor::test::haveFixture(QStringLiteral("carve.img")) || !QFile::exists(listing))
        GTEST_SKIP() << "carving fixture not built";
    const QString image = plendor::test::fixturePath(QStringLiteral("carve.img"));
    const QByteArray imageBytes = plendor::test::readWholeFile(image);
    ASSERT_TRUE(Drives.Mount(image));
    const int drive = Drives.Count() - 1;
    scan(drive);
    std::map<Int64, const TFile *> byStart;
    for (const TFile *f : carvedFiles(drive))
        byStart[f->FileInfo.FirstCluster] = f;

    int typed = 0, whole = 0;
    for (const QByteArray &line : plendor::test::readWholeFile(listing).split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> f = line.split('\t');
        ASSERT_GE(f.size(), 4) << line.constData();
        const Int64 start = f[0].toLongLong();
        const Int64 size = f[1].toLongLong();
        QString ext = QString::fromUtf8(f[2]).trimmed().toLower();
        if (!ext.startsWith(u'.'))
            ext.prepend(u'.');
        const int row = GetSignatureRow(ext);
        if (row < 0 || !Signatures[row].CanDeepSearch)
            continue;  // a type the deep scan does not look for
        SCOPED_TRACE(line.constData());
        const auto it = byStart.find(start);
        ASSERT_NE(it, byStart.end()) << "nothing carved at this sector";
        const TFile &carved = *it->second;
        const auto head = std::span(reinterpret_cast<const uint8_t *>(imageBytes.constData()) + start * 512, 512);
        if (BeginMatches(Signatures[row], head)) {
            EXPECT_TRUE(carved.FileInfo.strName.endsWith(ext)) << carved.FileInfo.strName.toStdString();
            ++typed;
        }
        if (carved.FileInfo.aSize == size) {
            const QByteArray data = ReadFileData(carved, -1, 0, size);
            EXPECT_EQ(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(), f[3].trimmed().toLower());
            ++whole;
        }
    }
    EXPECT_GE(typed, 8);
    EXPECT_GE(whole, 1);
}

// Bitmaps of every information-header version that encoders write (tests/fixtures/
// make_bitmaps.sh) between random data: each is carved at its start sector as a bitmap.
// A bitmap has no end mark, so the carved file runs to the next file's start (or the end
// of the image) and begins with the bitmap's bytes.
TEST_F(DeepScan, BitmapsOfEveryHeaderVersion)
{
    const QString listing = plendor::test::sourcePath(QStringLiteral("tests/fixtures/bitmaps.files.tsv"));
    if (!plendor::test::haveFixture(QStringLiteral("bitmaps.img")) || !QFile::exists(listing))
        GTEST_SKIP() << "bitmap fixture not built";
    const QString image = plendor::test::fixturePath(QStringLiteral("bitmaps.img"));
    const QByteArray imageBytes = plendor::test::readWholeFile(image);
    ASSERT_TRUE(Drives.Mount(image));
    const int drive = Drives.Count() - 1;
    scan(drive);
    std::map<Int64, const TFile *> byStart;
    for (const TFile *f : carvedFiles(drive))
        byStart[f->FileInfo.FirstCluster] = f;

    struct Row {
        Int64 start, size;
        QByteArray sha;
        QByteArray note;
    };
    std::vector<Row> rows;
    for (const QByteArray &line : plendor::test::readWholeFile(listing).split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> f = line.split('\t');
        ASSERT_GE(f.size(), 5) << line.constData();
        rows.push_back({f[0].toLongLong(), f[1].toLongLong(), f[3].trimmed().toLower(), f[4]});
    }
    std::set<Cardinal> headerSizes;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        SCOPED_TRACE(r.note.constData());
        headerSizes.insert(GetNumber(imageBytes, true, 4, r.start * 512 + 14));
        const auto it = byStart.find(r.start);
        ASSERT_NE(it, byStart.end()) << "nothing carved at sector " << r.start;
        const TFile &carved = *it->second;
        EXPECT_TRUE(carved.FileInfo.strName.endsWith(QLatin1String(".bmp"))) << carved.FileInfo.strName.toStdString();
        const Int64 next = i + 1 < rows.size() ? rows[i + 1].start : imageBytes.size() / 512;
        EXPECT_EQ(carved.FileInfo.aSize, (next - r.start) * 512);
        const QByteArray data = ReadFileData(carved, -1, 0, r.size);
        EXPECT_EQ(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(), r.sha);
    }
    EXPECT_EQ(headerSizes, (std::set<Cardinal>{12, 40, 108, 124})) << "the fixture lacks a header version";
    EXPECT_EQ(byStart.size(), rows.size()) << "something else was carved";
}

// A file that ends in an image's partial last sector is carved to the image's last byte and
// reads back whole: 1,024 zero bytes and then a ZIP archive of 11,207 bytes.
TEST_F(DeepScan, PartialLastSectorCarvedToTheImagesLastByte)
{
    const QByteArray zip = zipBytes(11207);
    ASSERT_EQ(zip.size(), 11207);
    for (const int before : {1024, 1024 + 512 * 300}) {
        SCOPED_TRACE(before);
        const int drive = mountAndScan(QByteArray(before, '\0') + zip);
        const auto carved = carvedFiles(drive);
        ASSERT_EQ(carved.size(), 1u);
        EXPECT_EQ(carved[0]->FileInfo.FirstCluster, before / 512);
        EXPECT_EQ(carved[0]->FileInfo.aSize, zip.size());
        EXPECT_TRUE(carved[0]->FileInfo.strName.endsWith(QLatin1String(".zip")));
        EXPECT_EQ(ReadFileData(*carved[0], -1, 0, zip.size() + 100), zip);
        EXPECT_EQ(Drives.HeldExtent(drive).Bytes, before + zip.size());
        EXPECT_EQ(Drives.List[drive].DeepAnalysed, aiFull);
    }
}

// A boot sector whose counts are broken, or that claims far more sectors than the image
// holds, changes nothing about what the deep scan reads: every byte of the image, and only
// those. Each damaged copy of a FAT16 and an NTFS volume made by mkfs carves the files
// planted in it, exactly as the same image with its boot sector zeroed does, and a claim of
// 2^32 or 2^40 sectors ends at the image's end.
TEST_F(DeepScan, BrokenBootSectorCountsScanTheBytesTheImageHolds)
{
    if (!plendor::test::haveFixture(QStringLiteral("fat16.img")) || !plendor::test::haveFixture(QStringLiteral("ntfs-cut.img")))
        GTEST_SKIP() << "fixtures fat16.img and ntfs-cut.img not built";
    const struct {
        const char *What;
        const char *Image;
        std::function<void(QByteArray &)> Break;
    } cases[] = {
        {"FAT16 total sectors 0", "fat16.img", [](QByteArray &b) { putLE(b, 19, 0, 2), putLE(b, 32, 0, 4); }},
        {"FAT16 total sectors 1", "fat16.img", [](QByteArray &b) { putLE(b, 19, 1, 2), putLE(b, 32, 0, 4); }},
        {"FAT16 FAT size 0", "fat16.img", [](QByteArray &b) { putLE(b, 22, 0, 2); }},
        {"FAT16 reserved sectors 0", "fat16.img", [](QByteArray &b) { putLE(b, 14, 0, 2); }},
        {"NTFS total sectors 0", "ntfs-cut.img", [](QByteArray &b) { putLE(b, 0x28, 0, 8); }},
        {"NTFS total sectors 1", "ntfs-cut.img", [](QByteArray &b) { putLE(b, 0x28, 1, 8); }},
        {"NTFS MFT cluster 2^40", "ntfs-cut.img", [](QByteArray &b) { putLE(b, 0x30, 1ULL << 40, 8); }},
        {"NTFS record-size byte 0", "ntfs-cut.img", [](QByteArray &b) { putLE(b, 0x40, 0, 1); }},
        {"NTFS total sectors 2^32 - 1", "ntfs-cut.img", [](QByteArray &b) { putLE(b, 0x28, 0xFFFFFFFFULL, 8); }},
        {"NTFS total sectors 2^40", "ntfs-cut.img", [](QByteArray &b) { putLE(b, 0x28, 1ULL << 40, 8); }},
    };
    // Planted in the image's last MiB, each at a sector boundary and followed by zeros.
    const QByteArray zip = zipBytes(11207);
    QByteArray gif = gifBytes(4928, 'g');
    std::vector<std::tuple<Int64, Int64, QString>> planted;
    const auto plant = [&](QByteArray &image) {
        planted.clear();
        Int64 at = image.size() - (1 << 20);
        for (const auto &[bytes, ext] : {std::pair{jpegBytes(27346, 'j'), ".jpg"}, std::pair{gif, ".gif"}, std::pair{zip, ".zip"}}) {
            image.replace(at, bytes.size(), bytes);
            const Int64 end = at + bytes.size();
            const Int64 pad = (512 - end % 512) % 512 + 1024;
            image.replace(end, pad, QByteArray(pad, '\0'));
            planted.emplace_back(at / 512, bytes.size(), QString::fromLatin1(ext));
            at = end + pad;
        }
    };
    std::vector<QString> told;
    SetMessageHandler([&](const TMsgRequest &r) {
        told.push_back(r.Text);
        return r.Default;
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray image = plendor::test::readWholeFile(plendor::test::fixturePath(QString::fromLatin1(c.Image)));
        ASSERT_EQ(image.size(), 16 << 20);
        plant(image);
        QByteArray zeroed = image;
        zeroed.replace(0, 512, QByteArray(512, '\0'));
        c.Break(image);

        const int reference = mountAndScan(zeroed);
        const auto want = carvedList(reference);
        const int drive = mountAndScan(image);
        EXPECT_EQ(Drives.HeldExtent(drive).Bytes, image.size());
        EXPECT_EQ(Drives.List[drive].DeepAnalysed, aiFull);
        const auto got = carvedList(drive);
        EXPECT_EQ(got, want);
        for (const auto &p : planted)
            EXPECT_NE(std::find(got.begin(), got.end(), p), got.end()) << "not carved whole: sector " << std::get<0>(p);
        for (const TFile *f : carvedFiles(drive))
            if (f->FileInfo.FirstCluster == std::get<0>(planted.back()))
                EXPECT_EQ(ReadFileData(*f, -1, 0, f->FileInfo.aSize), zip);
        for (const QString &t : told)
            EXPECT_FALSE(t.contains(QLatin1String("deep scan"))) << t.toStdString();
        told.clear();
    }
    SetMessageHandler(nullptr);
}
