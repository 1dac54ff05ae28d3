// An NTFS volume with 512-byte clusters and 1024-byte records whose MFT grew in extents of an odd
// number of clusters (tests/fixtures/make_ntfs_split_records.py, made at test time with mkntfs
// and ntfscp): records begin in one extent and end in the next. Each is read from both places,
// by the analysis, by a save (which reads the records a block at a time and keeps the last) and
// after an analysis file is loaded: every live file fls lists is listed, and every file, live
// or deleted, is written as icat gives it. In a copy cut between the two parts of a live
// file's record, that file is named from its folder's index as lying past the end, and is
// never written as if it were whole.
#include "engine/e_uAnalysisFileSave.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

// One file of make_ntfs_split_records.py's record.
struct TSplitFile {
    QString Name;
    long long Size = 0;
    bool Deleted = false;
    QString Sha256;
    QString Record;         // its MFT record number, icat's address
    long long First = 0;    // byte of the image where its record begins
    long long Second = 0;   // where the record's second part begins; 0: the record is whole
};

// Makes the volume at Image; empty on success, else why not.
QString makeVolume(const QString &Image, std::vector<TSplitFile> &Record)
{
    const TToolRun made = RunTool(QStringLiteral("python3"),
                                  {sourcePath(QStringLiteral("tests/fixtures/make_ntfs_split_records.py")), Image});
    if (!made.Ok)
        return QString::fromUtf8(made.Err);
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() != 7)
            return QStringLiteral("a line of the record is not as written: ") + line;
        Record.push_back({f[0], f[1].toLongLong(), f[2] == QLatin1String("1"), f[3], f[4], f[5].toLongLong(),
                          f[6].toLongLong()});
    }
    return {};
}

bool haveTools()
{
    return HaveTools({QStringLiteral("python3"), QStringLiteral("mkntfs"), QStringLiteral("ntfscp"),
                      QStringLiteral("fls"), QStringLiteral("icat")});
}

// Writes found file n to Target as a save does.
TFileSaveResult save(int n, const QString &Target)
{
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], Target);
    blnRecovering = false;
    return r;
}

class NtfsSplitRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!haveTools())
            return;
        s_dir = new QTemporaryDir;
        s_image = s_dir->filePath(QStringLiteral("split.img"));
        s_error = makeVolume(s_image, s_record);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
        s_record.clear();
    }
    void SetUp() override
    {
        if (!haveTools())
            GTEST_SKIP() << "python3, mkntfs, ntfscp, fls or icat is not installed";
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    }

    static QTemporaryDir *s_dir;
    static QString s_image, s_error;
    static std::vector<TSplitFile> s_record;
};

QTemporaryDir *NtfsSplitRecords::s_dir = nullptr;
QString NtfsSplitRecords::s_image, NtfsSplitRecords::s_error;
std::vector<TSplitFile> NtfsSplitRecords::s_record;

TEST_F(NtfsSplitRecords, EveryFileIsListedAndWrittenAsIcatGivesIt)
{
    // The layout the rule is about: live and deleted files whose records are split.
    int splitLive = 0, splitDeleted = 0;
    for (const TSplitFile &f : s_record)
        (f.Deleted ? splitDeleted : splitLive) += f.Second > 0 ? 1 : 0;
    ASSERT_GE(splitLive, 4);
    ASSERT_GE(splitDeleted, 2);

    const TAnalysedImage a(s_image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int volume = a.Volumes.front();
    const auto files = a.FilesOf(volume);

    // Every live file fls lists is listed. (fls also lists the deleted files' entries that the
    // root's index keeps, by record number alone, with no attribute: they are no live files.)
    int live = 0;
    for (const TFlsEntry &e : Fls(s_image)) {
        if (e.Deleted || e.Folder || e.Path.contains(u':') || e.Path.startsWith(u'$') || !e.Address.contains(u'-'))
            continue;
        ++live;
        EXPECT_TRUE(files.contains(LoosePathKey(e.Path))) << e.Path.toStdString() << " is not listed";
    }
    const auto written = std::count_if(s_record.begin(), s_record.end(), [](const TSplitFile &f) { return !f.Deleted; });
    EXPECT_EQ(live, int(written)) << "fls lists another number of live files than were written";

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const auto writtenAsIcat = [&](const TSplitFile &f, const QMultiMap<QString, int> &Listed) {
        SCOPED_TRACE(f.Name.toStdString() + (f.Second > 0 ? " (split record)" : ""));
        const int n = Listed.value(LoosePathKey(f.Name), -1);
        ASSERT_GE(n, 0) << "not listed";
        EXPECT_EQ(Files.List[size_t(n)].FileInfo.blnDeleted, f.Deleted);
        EXPECT_EQ(Files.List[size_t(n)].FileInfo.aSize, f.Size);
        const TToolRun icat = Icat(s_image, f.Record);
        ASSERT_TRUE(icat.Ok);
        EXPECT_EQ(sha256(icat.Out), f.Sha256) << "icat does not give the file";
        const QString target = out.filePath(f.Name);
        const TFileSaveResult r = save(n, target);
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(sha256(readWholeFile(target)), f.Sha256);
        QFile::remove(target);
    };
    for (const TSplitFile &f : s_record)
        writtenAsIcat(f, files);

    // An analysis loaded from a file reads the split records as well.
    const QString saved = out.filePath(QStringLiteral("split.dai"));
    SaveAnalysisInfo = TSaveAnalysisInfo();
    ASSERT_TRUE(SaveAnalysisInfo.Save(saved, false)) << SaveAnalysisInfo.FErrorText.toStdString();
    Files.Clear(volume, false);
    ASSERT_TRUE(SaveAnalysisInfo.Load(saved, false)) << SaveAnalysisInfo.FErrorText.toStdString();
    SaveAnalysisInfo = TSaveAnalysisInfo();
    const auto loaded = a.FilesOf(volume);
    for (const TSplitFile &f : s_record)
        if (f.Second > 0)
            writtenAsIcat(f, loaded);
}

TEST_F(NtfsSplitRecords, ARecordWhoseSecondPartIsCutAwayIsNamedAndNotWritten)
{
    // The live file whose record's second part lies furthest on, after its first part: the
    // image is cut where that part begins.
    const TSplitFile *cutFile = nullptr;
    for (const TSplitFile &f : s_record)
        if (!f.Deleted && f.Second > f.First && (!cutFile || f.Second > cutFile->Second))
            cutFile = &f;
    ASSERT_NE(cutFile, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cut = dir.filePath(QStringLiteral("cut.img"));
    {
        QFile in(s_image), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(in.read(cutFile->Second)), cutFile->Second);
    }

    const TAnalysedImage a(cut);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int volume = a.Volumes.front();
    ASSERT_GT(Drives.List[size_t(volume)].MissingBytes, 0);
    const auto files = a.FilesOf(volume);
    const int n = files.value(LoosePathKey(cutFile->Name), -1);
    ASSERT_GE(n, 0) << cutFile->Name.toStdString() << " is not named";
    EXPECT_TRUE(FoundFileDataProblem(n).contains(QLatin1String("its MFT record lies past the end")))
        << FoundFileDataProblem(n).toStdString();
    UpdatePrognosis(n);
    EXPECT_EQ(Files.List[size_t(n)].FileInfo.intPrognosis, prBad);
    const QString target = dir.filePath(QStringLiteral("out"));
    const TFileSaveResult r = save(n, target);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.Message.contains(QLatin1String("past the end"))) << r.Message.toStdString();

    // The files whose records are whole in the image are still written as icat gives them.
    for (const TSplitFile &f : s_record) {
        if (f.Deleted || f.First + 1024 > cutFile->Second || (f.Second > 0 && f.Second + 1024 > cutFile->Second))
            continue;
        SCOPED_TRACE(f.Name.toStdString());
        const int m = files.value(LoosePathKey(f.Name), -1);
        ASSERT_GE(m, 0);
        const TFileSaveResult w = save(m, target);
        if (w.ok())
            EXPECT_EQ(sha256(readWholeFile(target)), f.Sha256);
        else
            EXPECT_TRUE(w.Message.contains(QLatin1String("past the end"))) << w.Message.toStdString();
        QFile::remove(target);
    }
}

}  // namespace
