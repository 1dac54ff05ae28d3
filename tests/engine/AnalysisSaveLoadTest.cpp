// Saving the analysis and loading it back into the live lists: the same files come back (also
// from a whole analysed FAT volume), a failed or cancelled save keeps the old file, a bad file
// merges nothing, and a drive that names a source the live list does not hold is only added
// when the user agrees.
#include "DriveTestImages.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uAnalysisFileSave.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFAT.h"
#include "engine/ntfs/e_uNTFS.h"
#include "core/uIniFile.h"
#include "core/uLanguage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

namespace {

using namespace drivetest;

struct Reset {
    DrivesReset Drives_;
    Reset() { clear(); }
    ~Reset() { clear(); }
    static void clear()
    {
        Files.List.clear();
        Files.FoundCount = 0;
        SaveAnalysisInfo = TSaveAnalysisInfo();
    }
};

TDriveInfo analysedDrive()
{
    TDriveInfo d;
    d.VolumeName = QStringLiteral("DATA");
    d.Caption = QStringLiteral("DATA (FAT16)");
    d.Drive = QStringLiteral("/dev/null-test-volume");
    d.DriveType = dkFixedVolume;
    d.DriveSystem = dsFAT16;
    d.DefaultSystem = dsFAT16;
    d.DefaultFirstSector = 2048;
    d.Analysed = aiFull;
    return d;
}

TFileInfo entry(int drive, const QString &name, Int64 firstCluster, bool folder)
{
    TFileInfo f;
    TFiles::ClearInfo(f, drive);
    f.strName = name;
    f.FirstCluster = firstCluster;
    f.blnFolder = folder;
    f.aSize = folder ? 0 : 1234;
    return f;
}

// Root entry plus a folder with a deleted file, on one analysed drive.
void fillLists()
{
    Drives.Add(analysedDrive(), false);
    Files.Add(entry(0, QStringLiteral("DATA"), pcDriveRoot, true), pcNoParent, false);
    Files.Add(entry(0, QStringLiteral("DOCS"), 5, true), pcDriveRoot, true);
    TFileInfo f = entry(0, QStringLiteral("letter.txt"), 9, false);
    f.blnDeleted = true;
    Files.Add(f, 5, true);
}

QStringList listing()
{
    QStringList out;
    for (const TFile &f : Files.List)
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(f.FileInfo.aDriveNumber)
                   .arg(f.ParentCluster)
                   .arg(f.FileInfo.strName)
                   .arg(f.FileInfo.aSize)
                   .arg(f.FileInfo.blnDeleted);
    return out;
}

// Every entry of a drive by its path from the volume root, with what tells it apart from
// another entry of the same path; sorted, since a load may add entries in another order.
QStringList pathListing(int drive)
{
    const TFoundPaths paths(drive);
    QStringList out;
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber != drive)
            continue;
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(paths.PathOf(int(i)))
                   .arg(f.aSize)
                   .arg(f.blnDeleted)
                   .arg(f.FirstCluster)
                   .arg(f.blnFolder);
    }
    out.sort();
    return out;
}

}  // namespace

TEST(AnalysisSaveLoad, SavedAnalysisLoadsBackOntoTheSameDrive)
{
    Reset reset;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dai"));
    fillLists();
    const QStringList before = listing();
    MessageRecorder boxes;
    ASSERT_TRUE(SaveAnalysisInfo.Save(path, false)) << SaveAnalysisInfo.FErrorText.toStdString();
    EXPECT_EQ(boxes.Icons.back(), TMsgIcon::Information);

    // Another drive comes first now: the saved drive is found by identity, not by number.
    TDriveInfo other = analysedDrive();
    other.VolumeName = QStringLiteral("OTHER");
    Drives.List.insert(Drives.List.begin(), other);
    for (TFile &f : Files.List)
        f.FileInfo.aDriveNumber = 1;
    Files.Clear(1, false);
    ASSERT_EQ(Files.List.size(), 1u);  // the root stays

    std::vector<int> loaded;
    SaveAnalysisInfo.OnLoaded = [&](const std::vector<int> &d) { loaded = d; };
    ASSERT_TRUE(SaveAnalysisInfo.Load(path, false)) << SaveAnalysisInfo.FErrorText.toStdString();
    EXPECT_EQ(loaded, std::vector<int>{1});
    EXPECT_EQ(Drives.List[1].Analysed, aiFull);
    QStringList expected = before;
    for (QString &line : expected)
        line.replace(0, 1, QStringLiteral("1"));
    EXPECT_EQ(listing(), expected);
    EXPECT_FALSE(blnLoadingAnalysis);
}

TEST(AnalysisSaveLoad, FailedOrCancelledSaveKeepsTheOldFile)
{
    struct Case {
        const char *what;
        bool longPath;
        bool cancel;
    } cases[] = {{"record cannot be stored", true, false}, {"cancelled", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Reset reset;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.dai"));
        ASSERT_TRUE(WriteFile(path, "old contents"));
        fillLists();
        for (int i = 0; i < 600; ++i)
            Files.Add(entry(0, QStringLiteral("f%1").arg(i), 100 + i, false), 5, true);
        if (c.longPath)
            Drives.List[0].Drive = QString(200, u'p');
        if (c.cancel)
            SaveAnalysisInfo.OnProgressChanged = [](double) { SaveAnalysisInfo.FCanAbort = true; };
        MessageRecorder boxes;
        EXPECT_FALSE(SaveAnalysisInfo.Save(path, false));
        EXPECT_EQ(plendor::test::readWholeFile(path), QByteArray("old contents"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file is left behind";
        EXPECT_EQ(boxes.Texts.size(), c.cancel ? 0 : 1);
    }
}

TEST(AnalysisSaveLoad, BadFileMergesNothing)
{
    Reset reset;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dai"));
    fillLists();
    MessageRecorder boxes;
    ASSERT_TRUE(SaveAnalysisInfo.Save(path, false));
    QByteArray bytes = plendor::test::readWholeFile(path);
    Files.Clear(0, false);
    const QStringList before = listing();

    struct Case {
        const char *what;
        QByteArray bytes;
        bool incorrectVersion;
    } cases[] = {
        {"cut in the last record", bytes.left(bytes.size() - 3), false},
        {"version 2", QByteArray(bytes).replace(7, 1, "\x02"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFile(path, c.bytes));
        EXPECT_FALSE(SaveAnalysisInfo.Load(path, false));
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(Drives.List[0].Analysed, aiNone);
        EXPECT_EQ(boxes.Icons.back(), TMsgIcon::Warning);
        EXPECT_EQ(SaveAnalysisInfo.FIncorrectVersion, c.incorrectVersion);
    }
}

TEST(AnalysisSaveLoad, UnknownImageIsAddedOnlyWhenConfirmed)
{
    for (const TMsgButton answer : {mbNo, mbYes}) {
        SCOPED_TRACE(answer);
        Reset reset;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.dai"));
        TDriveInfo image = analysedDrive();
        image.DriveType = dkPartitionImage;
        image.Drive = dir.filePath(QStringLiteral("gone.img"));
        Drives.Add(image, false);
        Files.Add(entry(0, QStringLiteral("x.txt"), 7, false), pcDriveRoot, true);
        {
            MessageRecorder boxes;
            ASSERT_TRUE(SaveAnalysisInfo.Save(path, false));
        }
        Drives.Clear();
        Files.List.clear();

        MessageRecorder boxes(answer);
        EXPECT_TRUE(SaveAnalysisInfo.Load(path, false));
        ASSERT_GE(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts.front().contains(image.Drive));
        EXPECT_EQ(Drives.Count(), answer == mbYes ? 1 : 0);
        EXPECT_EQ(Files.List.size(), answer == mbYes ? 1u : 0u);
    }
}

// A sound file of which nothing is taken says so and why, never that it is damaged: the user
// answered No for each image it names, it holds no analysed drive, or its drives are volumes
// the drive list does not hold now. An image refused beside one added is named with the
// drives loaded.
TEST(AnalysisSaveLoad, ASoundFileOfWhichNothingIsTakenSaysWhy)
{
    // The boxes in the shipped English words.
    TIniFile english;
    ASSERT_EQ(TIniFile::Load(plendor::test::sourcePath(QStringLiteral("resources/Language/common/English.lng")), english),
              TIniFile::TLoadResult::Loaded);
    ReadLanguageSection(english, s_SaveAnalysisInfo, int(s_SaveAnalysisInfo.count()) - 1, s_SaveAnalysisInfo.Section());
    struct Unload {
        ~Unload() { s_SaveAnalysisInfo.Clear(); }
    } unload;
    const QString damaged = s_SaveAnalysisInfo[10];
    ASSERT_TRUE(damaged.contains(QLatin1String("damaged"))) << damaged.toStdString();
    const struct {
        const char *What;
        std::vector<TMsgButton> Answers;  // one per image, in the file's order; none: no images
        bool Volume;                      // the file's drive is a volume, not an image
        bool Analysed;                    // the drive was analysed when the file was saved
        int Drives;                       // added by the load
        QStringList Said;                 // what the box says, in this order
        QStringList NotSaid;
    } cases[] = {
        {"No to each image", {mbNo, mbNo}, false, true, 0,
         {"No drive of the analysis was added", "You chose not to add", "one.img", "two.img"}, {"drives:"}},
        {"Yes to one image, No to the other", {mbYes, mbNo}, false, true, 1,
         {"The analysis has been loaded.", "ONE", "You chose not to add", "two.img"}, {"one.img", "No drive"}},
        {"Yes to each image", {mbYes, mbYes}, false, true, 2, {"The analysis has been loaded.", "ONE", "TWO"},
         {"You chose not to add"}},
        {"no analysed drive", {}, false, false, 0, {"No drive of the analysis was added", "holds no analysed drive"},
         {"You chose"}},
        {"a volume not in the list", {}, true, true, 0,
         {"No drive of the analysis was added", "None of its drives is in the drive list now"}, {"You chose"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Reset reset;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.dai"));
        for (const char *name : {"ONE", "TWO"}) {
            TDriveInfo d = analysedDrive();
            d.VolumeName = QString::fromLatin1(name);
            d.Caption = QString::fromLatin1(name);
            d.Analysed = c.Analysed ? aiFull : aiNone;
            if (!c.Volume) {
                d.DriveType = dkPartitionImage;
                d.Drive = dir.filePath(QString::fromLatin1(name).toLower() + QStringLiteral(".img"));
            }
            Files.Add(entry(Drives.Add(d, false), QStringLiteral("x.txt"), 7, false), pcDriveRoot, true);
        }
        {
            MessageRecorder boxes;
            SaveAnalysisInfo.Save(path, false);
        }
        Drives.Clear();
        Files.List.clear();

        QStringList asked, said;
        std::vector<TMsgIcon> icons;
        size_t next = 0;
        const TMsgHandler previous = SetMessageHandler([&](const TMsgRequest &r) {
            if (r.Buttons & mbYes) {
                asked << r.Text;
                return next < c.Answers.size() ? c.Answers[next++] : mbNo;
            }
            said << r.Text;
            icons.push_back(r.Icon);
            return mbOK;
        });
        EXPECT_TRUE(SaveAnalysisInfo.Load(path, false));
        SetMessageHandler(previous);
        EXPECT_EQ(asked.size(), qsizetype(c.Answers.size())) << asked.join(u'|').toStdString();
        EXPECT_EQ(Drives.Count(), c.Drives);
        EXPECT_EQ(Files.List.size(), size_t(c.Drives));
        ASSERT_EQ(said.size(), 1);
        EXPECT_EQ(icons.front(), TMsgIcon::Information);
        const QString box = said.front();
        EXPECT_FALSE(box.contains(damaged)) << box.toStdString();
        qsizetype at = 0;
        for (const QString &part : c.Said) {
            const qsizetype found = box.indexOf(part, at);
            EXPECT_GE(found, 0) << part.toStdString() << " in order in: " << box.toStdString();
            at = std::max(at, found);
        }
        for (const QString &part : c.NotSaid)
            EXPECT_FALSE(box.contains(part)) << part.toStdString() << " in: " << box.toStdString();
    }
}

TEST(AnalysisSaveLoad, AnalysedFatVolumeComesBackWithTheSameFiles)
{
    using namespace plendor::test;
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fat16.img fixture not built";
    Reset reset;
    CloseDriveHandle();
    InstallFATReader();
    InstallNTFSReader();
    ASSERT_TRUE(Drives.Mount(fixturePath(QStringLiteral("fat16.img"))));
    ASSERT_EQ(Drives.Count(), 1);
    Drives.GetInfo(0, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(0);
    blnAnalysing = false;
    ASSERT_EQ(Drives.List[0].Analysed, aiFull);
    const QStringList before = pathListing(0);
    // The fixture holds folders, live and deleted files: a listing of a few entries would
    // not show a record lost or mixed up on the way.
    ASSERT_GT(before.size(), 10);
    ASSERT_TRUE(std::any_of(Files.List.begin(), Files.List.end(), [](const TFile &f) { return f.FileInfo.blnDeleted; }))
        << "no deleted entry in the fixture";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fat16.dai"));
    MessageRecorder boxes;
    ASSERT_TRUE(SaveAnalysisInfo.Save(path, false)) << SaveAnalysisInfo.FErrorText.toStdString();

    Files.Clear(0, false);
    Drives.List[0].Analysed = aiNone;
    ASSERT_NE(pathListing(0), before);

    ASSERT_TRUE(SaveAnalysisInfo.Load(path, false)) << SaveAnalysisInfo.FErrorText.toStdString();
    EXPECT_EQ(Drives.Count(), 1) << "the mounted image is the saved drive";
    EXPECT_EQ(Drives.List[0].Analysed, aiFull);
    EXPECT_EQ(pathListing(0), before);
    CloseDriveHandle();
}
