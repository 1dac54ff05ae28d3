// plendor-bench on a stick written by mkfs.vfat and mtools with files deleted by mdel: `save`
// writes every file, deleted ones too, with the bytes the script wrote; a cut copy of the
// stick is reported on standard error by `analyse`, and `save` writes no file with other bytes
// than the lost ones; an image named by a relative path ("img") opens like any other.
#include "_shared_units/units/uNumbers.h"
#include "tests/bench/BenchRun.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/StickFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace plendor::test;

namespace {

// The files a save wrote, by their paths below Folder in lower case; a deleted short name's
// lost first letter is left out of the key, as it is left out of the record's.
std::map<QString, QString> WrittenFiles(const QString &Folder)
{
    std::map<QString, QString> out;
    for (const auto &[relative, path] : filePathsBelow(Folder))
        out[relative.toLower()] = path;
    return out;
}

// The written file of a recorded one: by its path, or for a deleted file by its path whose
// name's first letter may differ (a short entry loses it when it is deleted).
QString WrittenOf(const std::map<QString, QString> &Written, const TStickFile &f)
{
    const QString key = f.Path.toLower();
    if (const auto it = Written.find(key); it != Written.end())
        return it->second;
    if (!f.Deleted)
        return {};
    const qsizetype slash = key.lastIndexOf(u'/');
    for (const auto &[k, path] : Written)
        if (k.size() == key.size() && k.left(slash + 1) == key.left(slash + 1) && k.mid(slash + 2) == key.mid(slash + 2))
            return path;
    return {};
}

class BenchStick : public StickFixture {
protected:
    void SetUp() override
    {
        if (!QFileInfo(BenchTool()).isExecutable())
            GTEST_SKIP() << "plendor-bench is not built";
        StickFixture::SetUp();
    }
};

TEST_F(BenchStick, SaveWritesEveryFileDeletedOnesTooWithItsBytes)
{
    const QString out = FDir.filePath(QStringLiteral("out"));
    const TBenchRun r = RunBench({QStringLiteral("save"), FImage, out});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const auto written = WrittenFiles(out);
    int deleted = 0;
    for (const TStickFile &f : FRecord) {
        SCOPED_TRACE(f.Path.toStdString());
        const QString path = WrittenOf(written, f);
        ASSERT_FALSE(path.isEmpty()) << "not written";
        EXPECT_EQ(sha256Of(path), f.Sha256) << (f.Deleted ? "deleted, " : "") << f.Where.toStdString();
        deleted += f.Deleted;
    }
    EXPECT_EQ(deleted, 10);
}

// A camera's card emptied the way Windows empties one (make_card.py): every deleted entry
// kept only the low half of its first cluster. `recover` writes each file, the photos of
// the deleted folder too, with the bytes the script wrote, and says so; it writes none with a
// deleted video's bytes that its entry now points at.
TEST(BenchCard, RecoverWritesEachPhotoFromWhereItWasWritten)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("card.img"));
    std::vector<TCardFile> record;
    const QString why = MakeCardImage(image, record);
    if (why.contains(QLatin1String("not installed")))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    const QString out = dir.filePath(QStringLiteral("out"));
    const TBenchRun r = RunBench({QStringLiteral("recover"), image, out});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QLatin1String("recovered 5 files"))) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QLatin1String(" 0 not in full"))) << r.Err.toStdString();
    // By path below DCIM with every name's first letter left out (a deleted entry lost it).
    const auto key = [](const QString &Path) {
        QStringList parts = Path.split(u'/');
        parts = parts.mid(parts.indexOf(QStringLiteral("DCIM")) + 1);
        for (QString &p : parts)
            p = p.mid(1).toLower();
        return parts.join(u'/');
    };
    std::map<QString, QString> written;
    for (const auto &[relative, path] : filePathsBelow(out))
        written[key(QStringLiteral("DCIM/") + relative.mid(relative.indexOf(QStringLiteral("DCIM/")) + 5))] = path;
    int files = 0;
    for (const TCardFile &f : record) {
        if (f.Sha256.isEmpty())
            continue;
        SCOPED_TRACE(f.Path.toStdString());
        const auto it = written.find(key(f.Path));
        ASSERT_NE(it, written.end()) << "not written";
        EXPECT_EQ(sha256Of(it->second).toStdString(), f.Sha256.toStdString());
        ++files;
    }
    EXPECT_EQ(files, 5);
}

// The 12 MiB head of the stick: the analysis says how much is missing, and whatever the save
// writes holds the bytes the script wrote.
TEST_F(BenchStick, CutCopyIsReportedAndSavesOnlyTheLostBytes)
{
    const QString cut = FDir.filePath(QStringLiteral("head.img"));
    {
        QFile in(FImage), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(in.read(12 << 20)), 12 << 20);
    }
    const TBenchRun listing = RunBench({QStringLiteral("analyse"), cut});
    ASSERT_EQ(listing.ExitCode, 0) << listing.Err.toStdString();
    // Sizes as the program shows them elsewhere.
    EXPECT_TRUE(QString::fromUtf8(listing.Err).contains(QStringLiteral("84 MB (%1 bytes) of its 96 MB (%2 bytes) are missing")
                                         .arg(FormatNumber(88080384), FormatNumber(100663296))))
        << listing.Err.toStdString();

    const QString out = FDir.filePath(QStringLiteral("out"));
    const TBenchRun saved = RunBench({QStringLiteral("save"), cut, out});
    EXPECT_TRUE(saved.Err.contains("are missing")) << saved.Err.toStdString();
    auto written = WrittenFiles(out);
    ASSERT_FALSE(written.empty());
    for (const TStickFile &f : FRecord) {
        const QString path = WrittenOf(written, f);
        if (path.isEmpty())
            continue;
        EXPECT_EQ(sha256Of(path), f.Sha256) << f.Path.toStdString();
        written.erase(QDir(out).relativeFilePath(path).toLower());
    }
    for (const auto &[rel, path] : written)
        ADD_FAILURE() << "written but not on the stick: " << rel.toStdString();
}

// "img" in the working folder is the image, not a device of that name.
TEST_F(BenchStick, RelativeNameImgListsWhatTheFullPathLists)
{
    ASSERT_TRUE(QFile::copy(FImage, FDir.filePath(QStringLiteral("img"))));
    const TBenchRun full = RunBench({QStringLiteral("analyse"), FImage});
    const TBenchRun relative = RunBench({QStringLiteral("analyse"), QStringLiteral("img")}, FDir.path());
    ASSERT_EQ(full.ExitCode, 0) << full.Err.toStdString();
    ASSERT_EQ(relative.ExitCode, 0) << relative.Err.toStdString();
    EXPECT_GT(full.Out.count('\n'), 200);
    EXPECT_EQ(relative.Out, full.Out);
    // A name that opens nothing says why.
    const TBenchRun missing = RunBench({QStringLiteral("analyse"), QStringLiteral("no such image")}, FDir.path());
    EXPECT_NE(missing.ExitCode, 0);
    EXPECT_TRUE(missing.Err.contains("No such file")) << missing.Err.toStdString();
}

}  // namespace
