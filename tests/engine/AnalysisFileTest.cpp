// The analysis file's bytes: numbers, texts and lists as stored, whole files written and read
// back, and files that are cut, out of step or lying about their counts.
#include "engine/e_uAnalysisFile.h"
#include "engine/e_uAnalysisFileBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Turns a string of hex digits into the bytes it spells, so that expected layouts can be written
// the way they look in a hex dump.
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// Views the array's own storage as Byte pointers without copying, so the pointer is only good
// while that array lives unchanged.
const Byte *bytesOf(const QByteArray &a) { return reinterpret_cast<const Byte *>(a.constData()); }

// A FAT32 drive with most fields set away from their defaults, including negative values and
// values past 32 bits (WaitingSectors -6 and 1 << 40, Table -65536), so a round trip shows each
// field keeps its sign and width. Its NTFS block is left at defaults.
TDriveInfo fatDrive()
{
    TDriveInfo d;
    d.VolumeName = QStringLiteral("FIXTURE");
    d.Caption = QStringLiteral("Found partition 1 (1 MB, 20 MB)");
    d.Drive = QStringLiteral("/tmp/disk.img");
    d.DriveLetter = QStringLiteral("$0");
    d.IsBoot = true;
    d.Serial = QStringLiteral("1234-ABCD");
    d.DriveType = dkFoundOnImage;
    d.ReceivedType = rtByMBR;
    d.DriveSystem = dsFAT32;
    d.DriveIcon = -1;
    d.FATInfo.SectorsPerCluster = 8;
    d.FATInfo.FATCount = 2;
    d.FATInfo.FATFirstSector = 32;
    d.FATInfo.FATSize = 1000;
    d.FATInfo.RootDirFirstSector = 2;
    d.FATInfo.RootDirFirstCluster = 2;
    d.FATInfo.DataFirstSector = 2032;
    d.FATInfo.FATTable = {0x0FFFFFF8, 0xFFFFFFFF, 3, 0};
    d.FATInfo.LastSector = 7;
    d.FATInfo.LastCluster = 9;
    d.FATInfo.WaitingSectors = {5, -6, Int64(1) << 40};
    d.FirstSector = 2048;
    d.BytesPerSector = 512;
    d.SectorsCount = 409600;
    d.aFreeSize = 123456789;
    d.Analysed = aiFull;
    d.DeepAnalysed = aiPartial;
    d.DiskGeometry = {25, 12, 255, 63, 409600, 512};
    d.DiskImage.Compressed = true;
    d.DiskImage.CompressedFileSize = 999;
    d.DiskImage.Table = {0, -65536, 70000};
    d.RecycleBinFileNumbers = {4, -1};
    d.DefaultSystem = dsFAT32;
    d.DefaultFirstSector = 2048;
    d.DefaultBytesPerSector = 512;
    d.DefaultSectorsCount = 409600;
    d.DefaultSectorsPerCluster = 8;
    d.FileFirstClusters = {2, 3, -8};
    d.SubDrives = {7};
    d.CanBeAnalysed = true;
    d.IsSubDrive = false;
    return d;
}

// An NTFS drive whose FAT block stays at defaults; PartRecMFTStructure holds -1 and MFTUsage holds
// 0xFF, so both signed and unsigned entries are exercised.
TDriveInfo ntfsDrive()
{
    TDriveInfo d;
    d.Caption = QStringLiteral("sdb1 (NTFS)");
    d.Drive = QStringLiteral("/dev/sdb1");
    d.DriveType = dkFixedVolume;
    d.DriveSystem = dsNTFS;
    d.NTFSInfo.SectorsPerCluster = 8;
    d.NTFSInfo.MFTRecordSize = 1024;
    d.NTFSInfo.MFTFirstSector = 32;
    d.NTFSInfo.MFTStructure = {32, 34, 0, 36};
    d.NTFSInfo.PartRecMFTStructure = {{5, 99}, {-1, 7}};
    d.NTFSInfo.MFTUsage = {0xFF, 0x01, 0x00};
    d.NTFSInfo.ClustersUsage = {0x80};
    d.NTFSInfo.IsMFTStructureFilled = true;
    d.NTFSInfo.SystemDataFolderAdded = true;
    d.NTFSInfo.CanBeTruncated = false;
    d.NTFSInfo.LastMFTNumber = 40;
    d.Analysed = aiFull;
    d.DefaultSystem = dsNTFS;
    return d;
}

// A file record exercising wide and signed fields: FirstCluster -8, a size of 5000000000 (above
// 2^32 = 4294967296, so it needs an 8-byte field), a thumbnail with image and text, and a time
// stamp before the epoch.
TFile someFile(int drive, const QString &name)
{
    TFile f;
    f.ParentCluster = pcDriveRoot;
    f.FileInfo.blnFolder = false;
    f.FileInfo.blnDeleted = true;
    f.FileInfo.intPrognosis = prGood;
    f.FileInfo.Atributes.blnHidden = true;
    f.FileInfo.Atributes.blnEncrypted = true;
    f.FileInfo.aDriveNumber = drive;
    f.FileInfo.FirstCluster = -8;
    f.FileInfo.aSize = 5000000000LL;
    f.FileInfo.DefaultSize = 12;
    f.FileInfo.strName = name;
    f.FileInfo.FirstSector = -1;
    f.FileInfo.FirstClusterInfo = fciUnknown;
    f.FileInfo.EditFirstClusters() = {100, 200};
    f.FileInfo.FirstClustersChanged = true;
    f.FileInfo.DataStartingSector = 77;
    f.FileInfo.blnChecked = false;
    f.FileInfo.EditThumbnail().Received = true;
    f.FileInfo.EditThumbnail().Image = QByteArray("\xFF\xD8 jpeg \xFF\xD9", 10);
    f.FileInfo.EditThumbnail().Text = QStringLiteral("640 x 480");
    f.FileInfo.TimeStamp.dtCreated = 45000.5;      // 2023-03-15 12:00
    f.FileInfo.TimeStamp.dtModified = -1.25;       // before the epoch
    f.FileInfo.TimeStamp.dtAccessed = 36526.0;     // 2000-01-01
    return f;
}

// Builds a whole analysis file in the order the reader expects: header, drive block start with its
// count, drive records, then file block start with its count and file records. The thumbnails flag
// goes into the header and into each file record, and the two must agree. A record that fails to
// write is reported but the rest are still written.
QByteArray writeFile(const std::vector<TSavedDrive> &drives, const std::vector<TSavedFile> &files, bool thumbnails)
{
    QByteArray out;
    WriteAnalysisHeader(out, thumbnails);
    WriteAnalysisBlockStart(out, Cardinal(drives.size()));
    for (const TSavedDrive &d : drives)
        EXPECT_TRUE(WriteDriveRecord(out, d.SavedNumber, d.Info));
    WriteAnalysisBlockStart(out, Cardinal(files.size()));
    for (const TSavedFile &f : files)
        EXPECT_TRUE(WriteFileRecord(out, f.SavedNumber, f.File, thumbnails));
    return out;
}

// withThumbnailsOnly asks the reader to refuse a file whose header says it has no thumbnails, as
// the NoThumbnails case in HeaderRefusals shows.
TAnalysisReadResult readFile(const QByteArray &bytes, TAnalysisFileContents &out, bool withThumbnailsOnly = false)
{
    return ReadAnalysisFile(bytesOf(bytes), std::size_t(bytes.size()), withThumbnailsOnly, out);
}

// Compares drives field by field so that a mismatch names the field that differs.
void expectSameDrive(const TDriveInfo &a, const TDriveInfo &b)
{
    EXPECT_EQ(a.VolumeName, b.VolumeName);
    EXPECT_EQ(a.Caption, b.Caption);
    EXPECT_EQ(a.Drive, b.Drive);
    EXPECT_EQ(a.DriveLetter, b.DriveLetter);
    EXPECT_EQ(a.IsSystem, b.IsSystem);
    EXPECT_EQ(a.IsBoot, b.IsBoot);
    EXPECT_EQ(a.Serial, b.Serial);
    EXPECT_EQ(a.DriveType, b.DriveType);
    EXPECT_EQ(a.ReceivedType, b.ReceivedType);
    EXPECT_EQ(a.DriveSystem, b.DriveSystem);
    EXPECT_EQ(a.DriveIcon, b.DriveIcon);
    const TFATInfo &fa = a.FATInfo, &fb = b.FATInfo;
    EXPECT_EQ(fa.SectorsPerCluster, fb.SectorsPerCluster);
    EXPECT_EQ(fa.FATCount, fb.FATCount);
    EXPECT_EQ(fa.FATFirstSector, fb.FATFirstSector);
    EXPECT_EQ(fa.FATSize, fb.FATSize);
    EXPECT_EQ(fa.RootDirFirstSector, fb.RootDirFirstSector);
    EXPECT_EQ(fa.RootDirFirstCluster, fb.RootDirFirstCluster);
    EXPECT_EQ(fa.RootDirMaxFiles, fb.RootDirMaxFiles);
    EXPECT_EQ(fa.DataFirstSector, fb.DataFirstSector);
    EXPECT_EQ(fa.FATTable, fb.FATTable);
    EXPECT_EQ(fa.LastSector, fb.LastSector);
    EXPECT_EQ(fa.LastCluster, fb.LastCluster);
    EXPECT_EQ(fa.WaitingSectors, fb.WaitingSectors);
    const TNTFSInfo &na = a.NTFSInfo, &nb = b.NTFSInfo;
    EXPECT_EQ(na.SectorsPerCluster, nb.SectorsPerCluster);
    EXPECT_EQ(na.MFTRecordSize, nb.MFTRecordSize);
    EXPECT_EQ(na.MFTFirstSector, nb.MFTFirstSector);
    EXPECT_EQ(na.MFTStructure, nb.MFTStructure);
    // ASSERT before the loop keeps the indexing of b's list within bounds. On failure it returns
    // from this helper only, and the calling test goes on.
    ASSERT_EQ(na.PartRecMFTStructure.size(), nb.PartRecMFTStructure.size());
    for (std::size_t i = 0; i < na.PartRecMFTStructure.size(); ++i) {
        EXPECT_EQ(na.PartRecMFTStructure[i].MFTNumber, nb.PartRecMFTStructure[i].MFTNumber);
        EXPECT_EQ(na.PartRecMFTStructure[i].SectorNumber, nb.PartRecMFTStructure[i].SectorNumber);
    }
    EXPECT_EQ(na.MFTUsage, nb.MFTUsage);
    EXPECT_EQ(na.ClustersUsage, nb.ClustersUsage);
    EXPECT_EQ(na.IsMFTStructureFilled, nb.IsMFTStructureFilled);
    EXPECT_EQ(na.IsClustersUsageFilled, nb.IsClustersUsageFilled);
    EXPECT_EQ(na.SystemDataFolderAdded, nb.SystemDataFolderAdded);
    EXPECT_EQ(na.CanBeTruncated, nb.CanBeTruncated);
    EXPECT_EQ(na.LastMFTNumber, nb.LastMFTNumber);
    EXPECT_EQ(a.FirstSector, b.FirstSector);
    EXPECT_EQ(a.BytesPerSector, b.BytesPerSector);
    EXPECT_EQ(a.SectorsCount, b.SectorsCount);
    EXPECT_EQ(a.aFreeSize, b.aFreeSize);
    EXPECT_EQ(a.Analysed, b.Analysed);
    EXPECT_EQ(a.DeepAnalysed, b.DeepAnalysed);
    EXPECT_EQ(a.DiskGeometry.Cylinders, b.DiskGeometry.Cylinders);
    EXPECT_EQ(a.DiskGeometry.MediaType, b.DiskGeometry.MediaType);
    EXPECT_EQ(a.DiskGeometry.TracksPerCylinder, b.DiskGeometry.TracksPerCylinder);
    EXPECT_EQ(a.DiskGeometry.SectorsPerTrack, b.DiskGeometry.SectorsPerTrack);
    EXPECT_EQ(a.DiskGeometry.SectorCount, b.DiskGeometry.SectorCount);
    EXPECT_EQ(a.DiskGeometry.BytesPerSector, b.DiskGeometry.BytesPerSector);
    EXPECT_EQ(a.DiskImage.Compressed, b.DiskImage.Compressed);
    EXPECT_EQ(a.DiskImage.CompressedFileSize, b.DiskImage.CompressedFileSize);
    EXPECT_EQ(a.DiskImage.Table, b.DiskImage.Table);
    EXPECT_EQ(a.RecycleBinFileNumbers, b.RecycleBinFileNumbers);
    EXPECT_EQ(a.DefaultSystem, b.DefaultSystem);
    EXPECT_EQ(a.DefaultFirstSector, b.DefaultFirstSector);
    EXPECT_EQ(a.DefaultBytesPerSector, b.DefaultBytesPerSector);
    EXPECT_EQ(a.DefaultSectorsCount, b.DefaultSectorsCount);
    EXPECT_EQ(a.DefaultSectorsPerCluster, b.DefaultSectorsPerCluster);
    EXPECT_EQ(a.FileFirstClusters, b.FileFirstClusters);
    EXPECT_EQ(a.SubDrives, b.SubDrives);
    EXPECT_EQ(a.CanBeAnalysed, b.CanBeAnalysed);
    EXPECT_EQ(a.IsSubDrive, b.IsSubDrive);
}

// Thumbnails are compared only when the file stored them. Time stamps use EXPECT_DOUBLE_EQ, which
// allows a few units in the last place, because they go through a split into a day and
// milliseconds.
void expectSameFile(const TFile &a, const TFile &b, bool thumbnails)
{
    const TFileInfo &x = a.FileInfo, &y = b.FileInfo;
    EXPECT_EQ(a.ParentCluster, b.ParentCluster);
    EXPECT_EQ(x.blnFolder, y.blnFolder);
    EXPECT_EQ(x.blnDeleted, y.blnDeleted);
    EXPECT_EQ(x.intPrognosis, y.intPrognosis);
    EXPECT_EQ(x.Atributes.blnReadOnly, y.Atributes.blnReadOnly);
    EXPECT_EQ(x.Atributes.blnHidden, y.Atributes.blnHidden);
    EXPECT_EQ(x.Atributes.blnSystem, y.Atributes.blnSystem);
    EXPECT_EQ(x.Atributes.blnArchive, y.Atributes.blnArchive);
    EXPECT_EQ(x.Atributes.blnCompressed, y.Atributes.blnCompressed);
    EXPECT_EQ(x.Atributes.blnEncrypted, y.Atributes.blnEncrypted);
    EXPECT_EQ(x.aDeepAnalyse, y.aDeepAnalyse);
    EXPECT_EQ(x.aDriveNumber, y.aDriveNumber);
    EXPECT_EQ(x.FirstCluster, y.FirstCluster);
    EXPECT_EQ(x.aSize, y.aSize);
    EXPECT_EQ(x.DefaultSize, y.DefaultSize);
    EXPECT_EQ(x.strName, y.strName);
    EXPECT_EQ(x.FirstSector, y.FirstSector);
    EXPECT_EQ(x.FirstClusterInfo, y.FirstClusterInfo);
    EXPECT_EQ(x.FirstClusters(), y.FirstClusters());
    EXPECT_EQ(x.FirstClustersChanged, y.FirstClustersChanged);
    EXPECT_EQ(x.DataStartingSector, y.DataStartingSector);
    EXPECT_EQ(x.blnChecked, y.blnChecked);
    if (thumbnails) {
        EXPECT_EQ(x.Thumbnail().Received, y.Thumbnail().Received);
        EXPECT_EQ(x.Thumbnail().Broken, y.Thumbnail().Broken);
        EXPECT_EQ(x.Thumbnail().Image, y.Thumbnail().Image);
        EXPECT_EQ(x.Thumbnail().Text, y.Thumbnail().Text);
    }
    EXPECT_DOUBLE_EQ(x.TimeStamp.dtCreated, y.TimeStamp.dtCreated);
    EXPECT_DOUBLE_EQ(x.TimeStamp.dtModified, y.TimeStamp.dtModified);
    EXPECT_DOUBLE_EQ(x.TimeStamp.dtAccessed, y.TimeStamp.dtAccessed);
}

}  // namespace

// Signed numbers are stored little-endian as a magnitude, with 0xF in the top nibble of the last
// byte marking a negative. For example, -9 at width 4 has magnitude 09 00 00 00, and setting that
// nibble gives 09 00 00 f0. At width 4 this leaves 28 bits of magnitude, hence the 0x0FFFFFFF
// cases.
TEST(AnalysisFileBytes, NumbersAsStored)
{
    struct Case {
        Int64 value;
        int width;
        const char *bytes;
    } cases[] = {
        {-8, 8, "08000000000000f0"},
        {-1, 8, "01000000000000f0"},
        {-1, 4, "010000f0"},
        {-9, 4, "090000f0"},
        {0, 4, "00000000"},
        {2048, 8, "0008000000000000"},
        {0x0FFFFFFF, 4, "ffffff0f"},
        {-0x0FFFFFFF, 4, "ffffffff"},
    };
    // Each value is written, checked byte for byte, then read back through the reader, which must
    // return it unchanged and record no failure.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        QByteArray out;
        TDaiWriter(out).Number(c.value, c.width);
        // Spaces are stripped so a case may be written in spaced groups.
        QByteArray expected = hex(QByteArray(c.bytes).replace(' ', "").constData());
        // Both sides are compared as hex so that a failure prints readable bytes.
        EXPECT_EQ(out.toHex(), expected.toHex());
        TDaiReader r(bytesOf(out), std::size_t(out.size()));
        EXPECT_EQ(r.Signed(c.width, "n"), c.value);
        EXPECT_FALSE(r.failed());
    }
}

TEST(AnalysisFileBytes, UnsignedFieldsKeepHighValues)
{
    // FAT32 table entries and bitmap bytes are unsigned: F0 and above is not a sign there.
    QByteArray out;
    TDaiWriter w(out);
    // 0xFFFFFFFF at width 4 gives ff ff ff ff, the same bytes as -0x0FFFFFFF in signed form, so
    // the reader must know which fields are unsigned to read them back.
    w.Unsigned(0xFFFFFFFFu, 4);
    w.Unsigned(0xFF, 1);
    EXPECT_EQ(out.toHex(), QByteArray("ffffffffff"));
    TDaiReader r(bytesOf(out), std::size_t(out.size()));
    EXPECT_EQ(r.Unsigned(4, "a"), 0xFFFFFFFFu);
    EXPECT_EQ(r.Unsigned(1, "b"), 0xFFu);
}

// A text is a length in bytes, in a prefix of the given width, followed by UTF-16 little-endian
// units. "Aé" is two units, so four bytes: 04, then 41 00 e9 00. An empty text is just its zero
// length.
TEST(AnalysisFileBytes, Texts)
{
    QByteArray out;
    TDaiWriter w(out);
    w.Text(QString(), 2, "empty");
    w.Text(QStringLiteral("Aé"), 1, "short");
    EXPECT_EQ(out.toHex(), QByteArray("0000") + "04" + "4100e900");
    EXPECT_FALSE(w.failed());

    // A 128-character path does not fit the 1-byte length: refused, not written out of step.
    QByteArray longOut;
    TDaiWriter lw(longOut);
    lw.Text(QString(128, u'x'), 1, "Drive");
    EXPECT_TRUE(lw.failed());
    QByteArray fitOut;
    TDaiWriter fw(fitOut);
    fw.Text(QString(127, u'x'), 1, "Drive");
    EXPECT_FALSE(fw.failed());
    // 127 characters are 254 bytes, which fits the one-byte length (255 at most); 128 would need
    // 256. The total is 1 length byte plus 254.
    EXPECT_EQ(fitOut.size(), 1 + 254);

    // An odd length reads length div 2 units and consumes every byte.
    const QByteArray odd = hex("0341004201");
    TDaiReader r(bytesOf(odd), std::size_t(odd.size()));
    EXPECT_EQ(r.Text(1, "odd"), QStringLiteral("A"));
    EXPECT_EQ(r.Unsigned(1, "next"), 1u);
}

TEST(AnalysisFileBytes, ListCountsAreCheckedBeforeAllocating)
{
    // A count of four billion entries with 3 bytes behind it.
    const QByteArray bytes = hex("ffffffff000000");
    TDaiReader r(bytesOf(bytes), std::size_t(bytes.size()));
    // The four-byte count ffffffff cannot be met by the 3 bytes left, so the reader returns 0 and
    // fails, naming the field it was reading in the error.
    EXPECT_EQ(r.Count(8, "FATTable"), 0u);
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.error().contains(QLatin1String("FATTable")));
}

// The reader weighs list counts against these minimum record sizes. A drive of unknown system and
// a file with no first clusters and no thumbnail must produce exactly those sizes, so changing the
// record layout means changing the constants too.
TEST(AnalysisFile, SmallestRecordsHaveTheSizesTheCountChecksUse)
{
    TDriveInfo d;
    d.DriveSystem = dsUnknown;
    QByteArray drive;
    ASSERT_TRUE(WriteDriveRecord(drive, 0, d));
    EXPECT_EQ(std::size_t(drive.size()), cMinDriveRecordSize);

    TFile f;
    f.FileInfo.EditFirstClusters().clear();
    QByteArray file;
    ASSERT_TRUE(WriteFileRecord(file, 0, f, false));
    EXPECT_EQ(std::size_t(file.size()), cMinFileRecordSize);
}

// The expected header is the seven-byte signature, a version byte 01, a thumbnails flag 00 and 23
// zero reserved bytes, 32 bytes in all. The drive block marker fbfc00fd and a four-byte count 0
// follow, reaching offset 40.
TEST(AnalysisFile, HeaderAndFileRecordWithoutThumbnails)
{
    QByteArray out;
    WriteAnalysisHeader(out, false);
    WriteAnalysisBlockStart(out, 0);
    EXPECT_EQ(out.toHex(), QByteArray("fafbfc00fdfeff") + "01" + "00" + QByteArray(46, '0') + "fbfc00fd" + "00000000");

    TFile f = someFile(0, QString());
    QByteArray rec;
    ASSERT_TRUE(WriteFileRecord(rec, 3, f, false));
    // blnChecked, then six zero bytes in place of the thumbnail, then the first time stamp.
    const qsizetype checked = rec.size() - 24 - 6 - 1;
    EXPECT_EQ(rec.mid(checked, 7).toHex(), QByteArray("00000000000000"));
    // The empty name is the two bytes 00 00 right after DefaultSize.
    EXPECT_EQ(rec.mid(4 + 8 + 1 + 1 + 4 + 6 + 1 + 4 + 8 + 8 + 8, 2).toHex(), QByteArray("0000"));
    // FirstCluster -8.
    EXPECT_EQ(rec.mid(4 + 8 + 1 + 1 + 4 + 6 + 1 + 4, 8).toHex(), QByteArray("08000000000000f0"));
}

// The test runs with and without thumbnails. Saved numbers 0 and 3 are not consecutive, so they
// must be stored rather than counted. The second name is non-ASCII, to check UTF-16 storage.
TEST(AnalysisFile, DrivesAndFilesRoundTrip)
{
    for (const bool thumbnails : {false, true}) {
        SCOPED_TRACE(thumbnails);
        const std::vector<TSavedDrive> drives = {{0, ntfsDrive()}, {3, fatDrive()}};
        std::vector<TSavedFile> files = {{0, someFile(3, QStringLiteral("photo.jpg"))},
                                         {1, someFile(0, QStringLiteral("\u65e5\u672c.txt"))}};
        files[1].File.FileInfo.EditThumbnail().Broken = true;  // broken: the image is not stored
        const QByteArray bytes = writeFile(drives, files, thumbnails);

        TAnalysisFileContents got;
        const TAnalysisReadResult res = readFile(bytes, got);
        ASSERT_TRUE(res.ok()) << res.Message.toStdString();
        // HasThumbnails follows the header flag written by writeFile.
        EXPECT_EQ(got.HasThumbnails, thumbnails);
        ASSERT_EQ(got.Drives.size(), drives.size());
        for (std::size_t i = 0; i < drives.size(); ++i) {
            EXPECT_EQ(got.Drives[i].SavedNumber, drives[i].SavedNumber);
            // Only the file-system block of the drive's own system is stored.
            TDriveInfo expected = drives[i].Info;
            // The block of the other system is not stored and comes back at its defaults, so the
            // expected drive is cleared the same way before comparing.
            if (expected.DriveSystem == dsNTFS)
                expected.FATInfo = {};
            else
                expected.NTFSInfo = {};
            expectSameDrive(got.Drives[i].Info, expected);
        }
        ASSERT_EQ(got.Files.size(), files.size());
        // File 0's image returns only when thumbnails were written.
        EXPECT_EQ(got.Files[0].File.FileInfo.Thumbnail().Image.isEmpty(), !thumbnails);
        EXPECT_TRUE(got.Files[1].File.FileInfo.Thumbnail().Image.isEmpty());
        // The broken file's image is not stored, so the expectation drops it before the
        // field-by-field compare.
        files[1].File.FileInfo.EditThumbnail().Image.clear();
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(got.Files[i].SavedNumber, files[i].SavedNumber);
            expectSameFile(got.Files[i].File, files[i].File, thumbnails);
        }
    }
}

// A 70000-byte image is dropped while the thumbnail's text survives, and the file still reads as
// whole.
TEST(AnalysisFile, OversizedThumbnailIsLeftOut)
{
    TFile f = someFile(0, QStringLiteral("big.jpg"));
    f.FileInfo.EditThumbnail().Image = QByteArray(70000, 'j');
    const QByteArray bytes = writeFile({}, {{0, f}}, true);
    TAnalysisFileContents got;
    ASSERT_TRUE(readFile(bytes, got).ok());
    EXPECT_TRUE(got.Files[0].File.FileInfo.Thumbnail().Image.isEmpty());
    EXPECT_EQ(got.Files[0].File.FileInfo.Thumbnail().Text, f.FileInfo.Thumbnail().Text);
}

// A TDateTime becomes a day number offset by 693594 (what 0.0 maps to) plus milliseconds into the
// day. 45000.5 gives day 693594 + 45000 and 0.5 × 86400000 = 43200000 ms. -1.25 gives day 693593
// (from the whole part -1) and 0.25 × 86400000 = 21600000 ms. A half millisecond rounds to the
// even neighbour, 0.
TEST(AnalysisFile, TimeStamps)
{
    struct Case {
        TDateTime t;
        Int64 date, time;
    } cases[] = {
        {0.0, 693594, 0},
        {45000.5, 693594 + 45000, 43200000},
        {-1.25, 693593, 21600000},
        {1.0 / 86400000 / 2, 693594, 0},  // half a millisecond goes to the even neighbour
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.t);
        Int64 date = 0, time = 0;
        DateTimeToAnalysisStamp(c.t, date, time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
    TDateTime t = 7;
    // Day 0 and a negative time are both refused.
    EXPECT_FALSE(AnalysisStampToDateTime(0, 0, t));
    EXPECT_FALSE(AnalysisStampToDateTime(693594, -1, t));
    // A date the reader would refuse is written as none rather than dropping later stamps.
    Int64 date = 0, time = 0;
    // -700000 would give day 693594 - 700000 = -6406. The reader refuses that, so the writer
    // stores the stamp of 0.0 (693594, 0) instead.
    DateTimeToAnalysisStamp(-700000.0, date, time);
    EXPECT_EQ(date, 693594);
    EXPECT_EQ(time, 0);
}

TEST(AnalysisFile, RefusedTimeStampZeroesItAndTheLaterOnes)
{
    TFile f = someFile(0, QStringLiteral("a"));
    QByteArray bytes = writeFile({}, {{0, f}}, false);
    // Overwrite the modified stamp's Date (second pair) with 0.
    const qsizetype modified = bytes.size() - 16;
    std::memset(bytes.data() + modified, 0, 4);
    TAnalysisFileContents got;
    ASSERT_TRUE(readFile(bytes, got).ok());
    const TTimeStamp &ts = got.Files[0].File.FileInfo.TimeStamp;
    EXPECT_DOUBLE_EQ(ts.dtCreated, f.FileInfo.TimeStamp.dtCreated);
    EXPECT_EQ(ts.dtModified, 0);
    EXPECT_EQ(ts.dtAccessed, 0);
}

TEST(AnalysisFile, HeaderRefusals)
{
    const QByteArray good = writeFile({}, {}, false);
    // The offsets follow the header layout: the signature's fourth byte is at 3, the version at 7,
    // the thumbnails flag at 8, and the reserved bytes run from 9 to 31. The drive marker's third
    // byte is at 34, and the file marker's second byte at 41, behind the zero drive count.
    struct Case {
        const char *what;
        int offset;
        char value;
        bool withThumbnailsOnly;
        TAnalysisReadStatus status;
    } cases[] = {
        {"signature", 3, 1, false, TAnalysisReadStatus::NotAnalysisFile},
        {"version 2", 7, 2, false, TAnalysisReadStatus::WrongVersion},
        {"no thumbnails", 8, 0, true, TAnalysisReadStatus::NoThumbnails},
        {"drive marker", 34, 1, false, TAnalysisReadStatus::Damaged},
        {"file marker", 41, 0, false, TAnalysisReadStatus::Damaged},
        {"reserved bytes are ignored", 20, 9, false, TAnalysisReadStatus::Ok},
    };
    // Each case changes one byte in its own copy of an otherwise valid file.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = good;
        bytes[c.offset] = c.value;
        TAnalysisFileContents got;
        EXPECT_EQ(readFile(bytes, got, c.withThumbnailsOnly).Status, c.status);
    }
}

TEST(AnalysisFile, OutOfStepRecordsAreRefused)
{
    const std::vector<TSavedDrive> drives = {{0, fatDrive()}};
    const QByteArray good = writeFile(drives, {{0, someFile(0, QStringLiteral("x"))}}, true);
    // Offsets inside the drive record: DriveSystem (after number, three s2/s1 texts, bools...).
    TDriveInfo d = fatDrive();
    // The header, drive marker and count take 40 bytes, followed by the saved number (4). After
    // that come the texts, each a length prefix of 2 or 1 bytes plus two bytes per character, and
    // the two bytes before Serial (IsSystem, IsBoot) and after it. For this drive that gives 44 +
    // 16 + 64 + 27 + 5 + 2 + 20 + 2 = 180.
    const int driveSystemAt = 40 + 4 + (2 + 2 * int(d.VolumeName.size())) + (2 + 2 * int(d.Caption.size())) +
                              (1 + 2 * int(d.Drive.size())) + (1 + 2 * int(d.DriveLetter.size())) + 2 +
                              (2 + 2 * int(d.Serial.size())) + 2;
    // Checks the offset arithmetic against the written bytes before any byte is changed, so a
    // layout change fails here rather than corrupting the wrong field.
    ASSERT_EQ(good[driveSystemAt], char(dsFAT32));
    struct Case {
        const char *what;
        int offset;
        char value;
    } cases[] = {
        {"IsSystem is not 0 or 1", driveSystemAt - 2 - 2 - 2 * int(d.Serial.size()) - 2, 2},
        {"DriveSystem beyond the last system", driveSystemAt, 40},
        {"DriveSystem NTFS reads a different block", driveSystemAt, char(dsNTFS)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = good;
        bytes[c.offset] = c.value;
        TAnalysisFileContents got;
        const TAnalysisReadResult res = readFile(bytes, got);
        EXPECT_EQ(res.Status, TAnalysisReadStatus::Damaged);
        EXPECT_FALSE(res.Message.isEmpty());
    }

    // One byte past the last record is refused, so the reader requires the file to end exactly
    // where the last record does.
    QByteArray trailing = good + "x";
    TAnalysisFileContents got;
    EXPECT_EQ(readFile(trailing, got).Status, TAnalysisReadStatus::Damaged);
}

TEST(AnalysisFile, CutAtEveryOffsetFailsCleanly)
{
    const QByteArray good =
        writeFile({{0, fatDrive()}, {1, ntfsDrive()}}, {{0, someFile(0, QStringLiteral("a.txt"))}, {1, someFile(1, QStringLiteral("b"))}}, true);
    TAnalysisFileContents got;
    ASSERT_TRUE(readFile(good, got).ok());
    // Every length from 0 up to one short of the whole file must fail. A cut inside the header may
    // fail as NotAnalysisFile; a cut elsewhere fails as Damaged.
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        // A copy of exactly the cut length, so that reading past it is an error under ASan.
        std::vector<Byte> bytes(bytesOf(good), bytesOf(good) + cut);
        TAnalysisFileContents part;
        const TAnalysisReadResult res = ReadAnalysisFile(bytes.data(), bytes.size(), false, part);
        ASSERT_FALSE(res.ok()) << "cut at " << cut;
        ASSERT_TRUE(res.Status == TAnalysisReadStatus::Damaged || res.Status == TAnalysisReadStatus::NotAnalysisFile)
            << "cut at " << cut;
    }
}

TEST(AnalysisFile, HugeCountsFailWithoutAllocating)
{
    // A drive count of 0xFFFFFFFF in a file of 40 bytes, and a file count likewise.
    QByteArray drives;
    WriteAnalysisHeader(drives, false);
    WriteAnalysisBlockStart(drives, 0xFFFFFFFFu);
    QByteArray files;
    WriteAnalysisHeader(files, false);
    WriteAnalysisBlockStart(files, 0);
    WriteAnalysisBlockStart(files, 0xFFFFFFFFu);
    // Each count far exceeds what the remaining bytes could hold. The reader must refuse it and
    // leave both lists empty.
    for (const QByteArray &bytes : {drives, files}) {
        TAnalysisFileContents got;
        const TAnalysisReadResult res = readFile(bytes, got);
        EXPECT_EQ(res.Status, TAnalysisReadStatus::Damaged);
        EXPECT_TRUE(got.Drives.empty());
        EXPECT_TRUE(got.Files.empty());
    }
}

TEST(AnalysisFile, ProgressCanCancel)
{
    std::vector<TSavedFile> files;
    // Many records are written so that the reader reports progress more than once.
    for (int i = 0; i < 3000; ++i)
        files.push_back({i, someFile(0, QStringLiteral("f%1").arg(i))});
    const QByteArray bytes = writeFile({}, files, false);
    TAnalysisFileContents got;
    int calls = 0;
    // The callback returns false on its second call. A Cancelled result with exactly 2 calls shows
    // the reader stops at the first false.
    const TAnalysisReadResult res = ReadAnalysisFile(bytesOf(bytes), std::size_t(bytes.size()), false, got,
                                                     [&](double) { return ++calls < 2; });
    EXPECT_EQ(res.Status, TAnalysisReadStatus::Cancelled);
    EXPECT_EQ(calls, 2);
}
