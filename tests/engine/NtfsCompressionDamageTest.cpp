// Compressed files of ntfs-compressed.img (tests/fixtures/make_ntfs_compressed.sh: ntfs-3g's
// compression, live and deleted PDFs, a bitmap of six units, a text file) whose first LZNT1
// unit is damaged in a copy of the image, as icat and ntfs-3g refuse to read them: the unit
// reads as zeros and says so, the file is written whole around it and named as not written
// whole (also before anything read it, as the window's rows ask), and a deleted one is Bad. A
// zero chunk header ending a unit early is LZNT1's own end and no damage, and so is one first
// (the unit reads as zeros); a stored chunk of another length than 4096 bytes is damage.
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/ntfs/e_uNTFS.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

using namespace plendor::test;

namespace {

const QString kImage = QStringLiteral("ntfs-compressed.img");
constexpr Int64 kUnit = 65536;

int ntfsVolume(const TAnalysedImage &a)
{
    for (int v : a.Volumes)
        if (Drives.List[size_t(v)].DriveSystem == dsNTFS)
            return v;
    return -1;
}

// The packed bytes of a file's first compression unit: where they lie in the image and how
// many there are (its clusters before the first sparse one).
struct TPackedUnit {
    Int64 ImageOffset = -1;
    Int64 Length = 0;
};

TPackedUnit firstUnitOf(int FileNumber)
{
    TPackedUnit u;
    const TFile &file = Files.List[size_t(FileNumber)];
    TStreamMap map;
    if (NTFS.GetStreamMap(file, -1, map) != TNTFS::TStreamFind::Found || map.CompressionUnit != 16)
        return u;
    const TDriveInfo &d = Drives.List[size_t(file.FileInfo.aDriveNumber)];
    const Int64 cs = Int64(TNTFS::GetSectorsPerCluster(d)) * d.BytesPerSector;
    for (const ntfs::TRun &r : map.Runs) {
        if (r.VCN >= 16 || r.Sparse())
            break;
        if (u.ImageOffset < 0)
            u.ImageOffset = (d.FirstSector * d.BytesPerSector) + r.LCN * cs;
        u.Length += std::min<Int64>(r.Length, 16 - r.VCN) * cs;
    }
    return u;
}

struct TDamage {
    const char *What;
    bool IsDamage;
    // When it is no damage: the bytes at the unit's start that still read as the file's own;
    // the rest of the unit reads as zeros.
    Int64 Kept;
    // Changes the packed bytes of the unit in place (Plain: the file's bytes they stand for);
    // false when this unit cannot show it.
    std::function<bool(QByteArray &Packed, const QByteArray &Plain)> Spoil;
};

void PrintTo(const TDamage &d, std::ostream *os) { *os << d.What; }

int le16(const QByteArray &b, int at) { return Byte(b[at]) | (Byte(b[at + 1]) << 8); }

// Puts a stored chunk of the first Length bytes of Plain at the unit's start, the unit ending
// after it; false when the unit's clusters cannot hold it.
bool storeFirst(QByteArray &Packed, const QByteArray &Plain, int Length)
{
    if (Packed.size() < 2 + Length + 2 || Plain.size() < Length)
        return false;
    const int h = 0x3000 | (Length - 1);
    Packed[0] = char(h & 0xFF);
    Packed[1] = char(h >> 8);
    Packed.replace(2, Length, Plain.left(Length));
    Packed[2 + Length] = 0;
    Packed[3 + Length] = 0;
    return true;
}

const TDamage kDamage[] = {
    // Flag bit 0 set: the first token is a back-reference with nothing before it.
    {"back-reference before the start of the output", true, 0,
     [](QByteArray &b, const QByteArray &) {
         b[2] = char(Byte(b[2]) | 1);
         return true;
     }},
    // The unit's last chunk claims 4096 bytes of data, more than the unit holds after it.
    {"chunk longer than its input", true, 0,
     [](QByteArray &b, const QByteArray &) {
         int at = 0, last = -1;
         while (at + 2 <= b.size() && le16(b, at) != 0) {
             last = at;
             at += 2 + (le16(b, at) & 0x0FFF) + 1;
         }
         if (last < 0 || last + 2 + 4096 <= b.size())
             return false;
         b[last] = char(0xFF);
         b[last + 1] = char((Byte(b[last + 1]) & 0xF0) | 0x0F);
         return true;
     }},
    {"chunk header 0xFFFF", true, 0,
     [](QByteArray &b, const QByteArray &) {
         b[0] = char(0xFF);
         b[1] = char(0xFF);
         return true;
     }},
    // After the first literal, a back-reference of offset 1 with its length field at its
    // maximum: 4098 bytes, more than a chunk holds.
    {"length field at its maximum", true, 0,
     [](QByteArray &b, const QByteArray &) {
         if ((le16(b, 0) & 0x8000) == 0 || (le16(b, 0) & 0x0FFF) < 4)
             return false;
         b[2] = char(0x02);
         b[4] = char(0xFF);
         b[5] = char(0x0F);
         return true;
     }},
    // A zero header after the first chunk: the unit ends there, its other bytes are zeros.
    {"zero header ending the unit after its first chunk", false, 4096,
     [](QByteArray &b, const QByteArray &) {
         const int at = 2 + (le16(b, 0) & 0x0FFF) + 1;
         if (at + 2 > b.size())
             return false;
         b[at] = 0;
         b[at + 1] = 0;
         return true;
     }},
    // A zero header first: the unit is empty and reads as zeros, as ntfs-3g reads it.
    {"zero header first", false, 0,
     [](QByteArray &b, const QByteArray &) {
         b[0] = 0;
         b[1] = 0;
         return true;
     }},
    // Stored chunks: NTFS stores each one whole, 4096 bytes; a shorter one is damage (ntfs-3g
    // refuses it), although its bytes would decode.
    {"stored chunk of 4096 bytes first", false, 4096,
     [](QByteArray &b, const QByteArray &plain) { return storeFirst(b, plain, 4096); }},
    {"stored chunk of 2048 bytes first", true, 0,
     [](QByteArray &b, const QByteArray &plain) { return storeFirst(b, plain, 2048); }},
    {"stored chunk of 1 byte first", true, 0,
     [](QByteArray &b, const QByteArray &plain) { return storeFirst(b, plain, 1); }},
};

const char *const kFiles[] = {"Compressed/plain.bmp", "Compressed/report.pdf", "Compressed/kept.pdf",
                              "Compressed/notes.txt"};

class NtfsDamagedCompressionUnit : public ::testing::TestWithParam<std::tuple<const char *, TDamage>> {};

TEST_P(NtfsDamagedCompressionUnit, ReadsAsZerosAndIsNamed)
{
    const QString path = QString::fromUtf8(std::get<0>(GetParam()));
    const TDamage &damage = std::get<1>(GetParam());
    if (!haveFixture(kImage))
        GTEST_SKIP() << "fixture missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("packed.img"));
    ASSERT_TRUE(QFile::copy(fixturePath(kImage), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    // The file as the untouched image gives it, and where its first unit's packed bytes lie.
    QByteArray whole;
    TPackedUnit unit;
    {
        const TAnalysedImage a(copy);
        const int volume = ntfsVolume(a);
        ASSERT_GE(volume, 0);
        const int n = a.FilesOf(volume).value(LoosePathKey(path), -1);
        ASSERT_GE(n, 0);
        const TReadBytes r = TFoundFileReader(n).Read(0, Files.List[size_t(n)].FileInfo.aSize);
        ASSERT_FALSE(r.End.failed()) << r.End.Message.toStdString();
        whole = r.Data;
        unit = firstUnitOf(n);
    }
    ASSERT_GE(unit.ImageOffset, 0);
    ASSERT_LT(unit.Length, kUnit) << "the first unit is stored compressed";
    QFile image(copy);
    ASSERT_TRUE(image.open(QIODevice::ReadWrite));
    ASSERT_TRUE(image.seek(unit.ImageOffset));
    QByteArray packed = image.read(unit.Length);
    ASSERT_EQ(packed.size(), unit.Length);
    if (!damage.Spoil(packed, whole))
        GTEST_SKIP() << "this unit's chunks cannot show it";
    ASSERT_TRUE(image.seek(unit.ImageOffset));
    ASSERT_EQ(image.write(packed), packed.size());
    image.close();

    const TAnalysedImage a(copy);
    const int volume = ntfsVolume(a);
    ASSERT_GE(volume, 0);
    const int n = a.FilesOf(volume).value(LoosePathKey(path), -1);
    ASSERT_GE(n, 0) << "still listed";
    const TFile &file = Files.List[size_t(n)];
    const Int64 size = file.FileInfo.aSize;
    const Int64 unitEnd = std::min(size, kUnit);
    // What the window's rows ask, before anything read the file: the check decodes the units.
    const QString undecoded = FoundFileUndecodedData(n);

    const TReadBytes read = TFoundFileReader(n).Read(0, size);
    const QString saved = dir.filePath(QStringLiteral("saved"));
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(file, saved);
    blnRecovering = false;
    const QByteArray written = readWholeFile(saved);
    ASSERT_EQ(written.size(), size) << "written at its full size: " << r.Message.toStdString();
    // Whatever came of the first unit, the units after it are the file's own.
    EXPECT_EQ(written.mid(unitEnd), whole.mid(unitEnd));
    if (!damage.IsDamage) {
        EXPECT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_FALSE(read.End.failed()) << read.End.Message.toStdString();
        const Int64 kept = std::min(damage.Kept, unitEnd);
        EXPECT_EQ(written.left(kept), whole.left(kept));
        EXPECT_EQ(written.mid(kept, unitEnd - kept), QByteArray(unitEnd - kept, '\0'));
        EXPECT_TRUE(undecoded.isEmpty()) << undecoded.toStdString();
        return;
    }
    EXPECT_EQ(undecoded, QStringLiteral("its compression unit at byte 0 (bytes 0 to %1) could not be decompressed")
                             .arg(unitEnd - 1));
    EXPECT_EQ(r.Status, TFileSaveStatus::Damaged);
    EXPECT_TRUE(r.Message.contains(QStringLiteral("compression unit at byte 0 (bytes 0 to %1) could not be decompressed")
                                       .arg(unitEnd - 1)))
        << r.Message.toStdString();
    EXPECT_EQ(written.left(unitEnd), QByteArray(unitEnd, '\0'));
    EXPECT_TRUE(read.End.damaged());
    EXPECT_TRUE(read.End.failed()) << "an output that cannot write the zeros leaves the file out";
    EXPECT_EQ(read.Data.size(), size);
    // A read of the units after it only is sound.
    if (size > kUnit) {
        const TReadBytes later = TFoundFileReader(n).Read(kUnit, size - kUnit);
        EXPECT_FALSE(later.End.failed()) << later.End.Message.toStdString();
        EXPECT_EQ(later.Data, whole.mid(kUnit));
    }
    if (file.FileInfo.blnDeleted)
        EXPECT_EQ(Files.GetPrognosis(n), e_FilesText(4)) << "a deleted file whose start does not decompress is Bad";
}

// Test names from the file's and the damage's words.
std::string caseName(const ::testing::TestParamInfo<std::tuple<const char *, TDamage>> &Info)
{
    std::string name = std::string(std::get<0>(Info.param)) + "_" + std::get<1>(Info.param).What;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(FirstUnit, NtfsDamagedCompressionUnit,
                         ::testing::Combine(::testing::ValuesIn(kFiles), ::testing::ValuesIn(kDamage)), caseName);

}  // namespace
