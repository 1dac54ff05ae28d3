// A camera's card emptied the way Windows empties one (tests/fixtures/make_card.py): every
// file of DCIM deleted and the high half of each deleted entry's first cluster cleared, so
// the photos above cluster 65535, and the files of a deleted folder there, are left pointing
// at low clusters inside a deleted video's old bytes. Each file must come back from where it
// was written, byte for byte as the script recorded it, whichever road reads it.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATBootSector.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

using namespace plendor::test;

namespace {

// The path the program shows for a file of the record: a deleted entry lost the first letter
// of its short name (DCIM itself stays live).
QString ShownKey(const TCardFile &f)
{
    QStringList parts = f.Path.split(u'/');
    if (f.Deleted)
        for (qsizetype i = 1; i < parts.size(); ++i)
            parts[i][0] = u'_';
    return LoosePathKey(parts.join(u'/'));
}

const TCardFile *Recorded(const std::vector<TCardFile> &Record, const char *Path)
{
    for (const TCardFile &f : Record)
        if (f.Path == QLatin1String(Path))
            return &f;
    return nullptr;
}

class WindowsEmptiedCard : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FImage = FDir.filePath(QStringLiteral("card.img"));
        const QString why = MakeCardImage(FImage, FRecord, GetParam());
        if (why.contains(QLatin1String("not installed")))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    QTemporaryDir FDir;
    QString FImage;
    std::vector<TCardFile> FRecord;
};

// After "delete all" the low clusters the entries point at are free and hold the video's old
// bytes; with the video kept they are in use. Either way every photo starts where it was
// written and is written out, read and judged as the script recorded it; the photo that does
// begin at its low cluster stays there, though the video holds a JPEG start 65536 clusters on.
TEST_P(WindowsEmptiedCard, EveryFileComesBackFromWhereItWasWritten)
{
    const TAnalysedImage o(FImage);
    ASSERT_EQ(o.Volumes.size(), 1u);
    const int v = o.Volumes.front();
    ASSERT_EQ(Drives.List[size_t(v)].DriveSystem, dsFAT32);
    const QMultiMap<QString, int> found = o.FilesOf(v);
    int checked = 0;
    for (const TCardFile &f : FRecord) {
        if (f.Sha256.isEmpty())
            continue;  // a folder
        SCOPED_TRACE(f.Path.toStdString());
        const QList<int> hits = found.values(ShownKey(f));
        ASSERT_EQ(hits.size(), 1) << "not found once as " << ShownKey(f).toStdString();
        const int n = hits.front();
        // The card is as Windows leaves it: the entry holds only the low half.
        EXPECT_EQ(Files.List[size_t(n)].FileInfo.FirstCluster, f.EntryCluster);

        QByteArray saved;
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], FDir.filePath(QStringLiteral("out%1").arg(checked)));
        blnRecovering = false;
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(sha256Of(FDir.filePath(QStringLiteral("out%1").arg(checked))).toStdString(), f.Sha256.toStdString()) << "written out";
        const TFile &file = Files.List[size_t(n)];
        EXPECT_EQ(sha256(ReadFileData(file, -1, 0, file.FileInfo.aSize)).toStdString(), f.Sha256.toStdString()) << "read for the preview";
        FAT.ChangeFileFirstCluster(Files.List[size_t(n)].FileInfo);
        EXPECT_EQ(Files.List[size_t(n)].FileInfo.FirstCluster, f.FirstCluster);
        UpdatePrognosis(n);
        EXPECT_NE(Files.List[size_t(n)].FileInfo.intPrognosis, prBad);
        ++checked;
    }
    EXPECT_EQ(checked, 5);
}

INSTANTIATE_TEST_SUITE_P(Card, WindowsEmptiedCard, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "VideoKept" : "DeleteAll"; });

// An older photo's start left in the card's free space 65536 clusters above the real one:
// both are offered (the entry's own free start, which begins as no JPEG does, is not), the
// first-cluster question is asked when the photo is written out, and the copy comes from the
// start the user chose, or one copy from each.
TEST(WindowsEmptiedCardQuestion, SeveralStartsAreOfferedAndTheChosenOneIsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("card.img"));
    std::vector<TCardFile> record;
    const QString why = MakeCardImage(image, record);
    if (why.contains(QLatin1String("not installed")))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    const TCardFile *photo = Recorded(record, "DCIM/IMG_0003.JPG");
    ASSERT_NE(photo, nullptr);
    const Int64 older = photo->FirstCluster + 65536;
    Int64 at = 0;
    {
        const TAnalysedImage o(image);
        ASSERT_EQ(o.Volumes.size(), 1u);
        const TDriveInfo &d = Drives.List[size_t(o.Volumes.front())];
        ASSERT_LE(older, FATLastDataCluster(d));
        ASSERT_EQ(d.FATInfo.FATTable[size_t(older)], 0u);
        at = (d.FirstSector + FATClusterSector(d, older)) * d.BytesPerSector;
    }
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(at));
        ASSERT_EQ(f.write(QByteArray::fromHex("FFD8FFE000104A46494600")), 11);
    }

    const TAnalysedImage o(image);
    ASSERT_EQ(o.Volumes.size(), 1u);
    const QList<int> hits = o.FilesOf(o.Volumes.front()).values(ShownKey(*photo));
    ASSERT_EQ(hits.size(), 1);
    TFile entry = Files.List[size_t(hits.front())];
    TFile searched = entry;
    FAT.ChangeFileFirstCluster(searched.FileInfo);
    EXPECT_EQ(searched.FileInfo.FirstClusters(), (std::vector<Int64>{photo->FirstCluster, older}));
    EXPECT_EQ(searched.FileInfo.FirstCluster, photo->FirstCluster);

    const struct {
        const char *Case;
        Int64 Chosen;  // the start the user picks; 0: one copy per candidate
        int Answer;
        QStringList Shas;  // of the copies written
    } cases[] = {
        {"the real start", photo->FirstCluster, 2, {photo->Sha256}},
        {"the older start", older, 2, {QString()}},
        {"one copy each", 0, 10, {photo->Sha256, QString()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        int asked = 0;
        FAT.OnShowChangeFirstClusterForm = [&](TFile &aFile, bool, bool) {
            ++asked;
            EXPECT_EQ(aFile.FileInfo.FirstClusters().size(), 2u);
            if (c.Chosen)
                aFile.FileInfo.FirstCluster = c.Chosen;
            return c.Answer;
        };
        QTemporaryDir out;
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(entry, out.filePath(QStringLiteral("IMG_0003.jpg")));
        blnRecovering = false;
        FAT.OnShowChangeFirstClusterForm = nullptr;
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(asked, 1);
        const QStringList written = QDir(out.path()).entryList(QDir::Files);
        ASSERT_EQ(written.size(), c.Shas.size()) << written.join(u' ').toStdString();
        for (qsizetype k = 0; k < c.Shas.size(); ++k) {
            const QString name = k == 0 ? QStringLiteral("IMG_0003.jpg") : QStringLiteral("IMG_0003 (%1).jpg").arg(k + 1);
            const QByteArray bytes = readWholeFile(out.filePath(name));
            EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("FFD8FF"))) << name.toStdString();
            if (c.Shas[k].isEmpty())
                EXPECT_NE(sha256(bytes).toStdString(), photo->Sha256.toStdString()) << name.toStdString();
            else
                EXPECT_EQ(sha256(bytes).toStdString(), c.Shas[k].toStdString()) << name.toStdString();
        }
    }
}

}  // namespace
