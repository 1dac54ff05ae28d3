// The save walk over an in-memory found-file list into a temporary folder, prompts answered
// by the test; and the wizard's routing.
#include "recovery/uFinish.h"
#include "recovery/uRecoveryMasterRoute.h"
#include "recovery/uSaveWalk.h"

#include "core/uLanguage.h"
#include "platform/BlockDevices.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct TFakeEntry {
    QString Name;
    bool Folder = false;
    Int64 Size = 0;
    QByteArray Data;
    std::vector<Int64> Children;
    bool Deleted = false;
};

// A fake link: entries by number (id = number + 100), written by copying Data; Failure
// injects a write failure with an errno.
struct TFakeDisk {
    std::map<int, TFakeEntry> Entries;
    TSelectedFiles Selection;
    std::map<QString, int> Failure;  // name -> errno
    std::map<int, std::vector<std::pair<QString, QByteArray>>> Streams;  // named streams by file
    std::string Source = "/dev/fake";
    TRecoveryMasterLink Link;

    TFakeDisk()
    {
        Link.OnGetFileNumber = [this](TFileId id) { return Entries.count(int(id - 100)) ? int(id - 100) : -1; };
        Link.OnGetIsFileWrongNumber = [this](int n) { return !Entries.count(n); };
        Link.OnGetFileIsFolder = [this](int n) { return Entries.at(n).Folder; };
        Link.OnGetFileName = [this](int n) { return Entries.at(n).Name; };
        Link.OnGetFileSize = [this](int n) { return Entries.at(n).Size; };
        Link.OnGetFileDriveNumber = [](int) { return 0; };
        Link.OnGetFileFirstCluster = [](int n) { return Int64(n); };
        Link.OnGetIsFiltered = [](int, bool, bool, bool) { return true; };
        Link.OnGetIsFiltered2 = [](bool, bool, bool, bool) { return true; };
        Link.OnGetParentClusters = [this](int, Int64 c) { return Entries.at(int(c)).Children; };
        Link.OnGetFileSource = [this](int) { return Source; };
        Link.OnGetSelectedFiles = [this](TSelectedFiles &s, bool &, bool &) { s = Selection; };
        Link.OnGetFileDeleted = [this](int n) { return Entries.at(n).Deleted; };
        Link.OnGetFileStreams = [this](int n) {
            std::vector<TRecoveryStream> out;
            for (size_t i = 0; i < Streams[n].size(); ++i)
                out.push_back({int(i), Streams[n][i].first});
            return out;
        };
        Link.OnRecovery = [this](int n, int ADSNumber, const QString &FileName, const QString &, bool Replace,
                                 const TSaveCopyNaming &) {
            TFileSaveResult r;
            const QString name = QFileInfo(FileName).fileName();
            if (Failure.count(name)) {
                r.Status = TFileSaveStatus::WriteFailed;
                r.Error = Failure[name];
                r.Message = name;
                return r;
            }
            if (!Replace && QFileInfo::exists(FileName)) {
                r.Status = TFileSaveStatus::WriteFailed;
                r.Error = EEXIST;
                return r;
            }
            QDir().mkpath(QFileInfo(FileName).path());
            QFile f(FileName);
            f.open(QIODevice::WriteOnly);
            const QByteArray &data = ADSNumber >= 0 ? Streams[n][size_t(ADSNumber)].second : Entries.at(n).Data;
            f.write(data);
            r.BytesWritten = data.size();
            return r;
        };
    }
    void Select(int n) { Selection.push_back({TFileId(n + 100), false}); }
};

TSaveEnvironment quietEnvironment()
{
    TSaveEnvironment env;
    env.FileExists = [](const QString &, const QString &, const QString &, const QString &, bool, QString &) { return rrSkip; };
    env.ValidName = [](QString &, bool) { return 7; };
    env.PathLiesOnSource = [](const std::string &, const std::string &) { return false; };
    env.IsFatTarget = [](const QString &) { return false; };
    return env;
}

struct RecoveringOn {
    RecoveringOn() { blnRecovering = true; }
    ~RecoveringOn() { blnRecovering = false; }
};

// The summary's reasons are the shipped English texts.
class EnglishTexts : public ::testing::Environment {
public:
    void SetUp() override
    {
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        SetLanguage(QStringLiteral("English"));
        SetLanguageFolder(QString());
    }
};
const auto *const kEnglish = ::testing::AddGlobalTestEnvironment(new EnglishTexts);

}  // namespace

// The files of one run never write over each other, whatever the answers: a clash among
// them takes "(n)" without a question, and the answers apply to what stood there before.
TEST(SaveWalk, ClashesWithinTheRunAreNumberedAndAnswersApplyToWhatStoodBefore)
{
    RecoveringOn on;
    struct Case {
        const char *what;
        bool before;  // the target holds a.txt ("old") before the run
        TRenameResult answer;
        std::map<QString, QByteArray> expected;  // every file in the target afterwards
        int asked, written, skipped;
    };
    const Case cases[] = {
        {"empty target, Replace All", false, rrReplaceAll, {{"a.txt", "1"}, {"a (2).txt", "2"}, {"a (3).txt", "3"}}, 0, 3, 0},
        {"a.txt before, Replace All", true, rrReplaceAll, {{"a.txt", "1"}, {"a (2).txt", "2"}, {"a (3).txt", "3"}}, 1, 3, 0},
        {"a.txt before, Replace", true, rrReplace, {{"a.txt", "1"}, {"a (2).txt", "2"}, {"a (3).txt", "3"}}, 1, 3, 0},
        {"a.txt before, Rename All", true, rrRenameAll,
         {{"a.txt", "old"}, {"a (2).txt", "1"}, {"a (3).txt", "2"}, {"a (4).txt", "3"}}, 1, 3, 0},
        {"a.txt before, Skip All", true, rrSkipAll, {{"a.txt", "old"}}, 1, 0, 3},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        if (c.before) {
            QFile old(dir.filePath("a.txt"));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        TFakeDisk disk;
        for (int n : {1, 2, 3}) {
            disk.Entries[n] = {"a.txt", false, 1, QByteArray::number(n), {}};
            disk.Select(n);
        }
        TSaveOptions o;
        o.Target = dir.path();
        int asked = 0;
        TSaveEnvironment env = quietEnvironment();
        env.FileExists = [&](const QString &, const QString &, const QString &, const QString &, bool CanReplace, QString &) {
            EXPECT_TRUE(CanReplace) << c.what;
            ++asked;
            return c.answer;
        };
        const TSaveSummary s = TSaveWalk(disk.Link, o, env).Run();
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(s.Written, c.written) << c.what;
        EXPECT_EQ(s.Skipped, c.skipped) << c.what;
        std::map<QString, QByteArray> found;
        for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Files)) {
            QFile in(f.filePath());
            in.open(QIODevice::ReadOnly);
            found[f.fileName()] = in.readAll();
        }
        EXPECT_EQ(found, c.expected) << c.what;
    }
}

// What cannot be written over (a folder standing at a file's name) is asked about without
// Replace, and under Replace All the file takes the next free name.
TEST(SaveWalk, WhatCannotBeReplacedIsAskedWithoutReplace)
{
    RecoveringOn on;
    for (const TRenameResult answer : {rrRenameAll, rrReplaceAll}) {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.filePath("a.txt")));
        TFakeDisk disk;
        disk.Entries[1] = {"a.txt", false, 1, "1", {}};
        disk.Select(1);
        TSaveOptions o;
        o.Target = dir.path();
        QList<bool> canReplace;
        TSaveEnvironment env = quietEnvironment();
        env.FileExists = [&](const QString &, const QString &, const QString &, const QString &, bool CanReplace, QString &) {
            canReplace << CanReplace;
            return answer;
        };
        const TSaveSummary s = TSaveWalk(disk.Link, o, env).Run();
        EXPECT_EQ(canReplace, QList<bool>{false}) << answer;
        EXPECT_EQ(s.Written, 1) << answer;
        EXPECT_EQ(plendor::test::readWholeFile(dir.filePath("a (2).txt")), "1") << answer;
        EXPECT_TRUE(QFileInfo(dir.filePath("a.txt")).isDir()) << answer;
    }
}

TEST(SaveWalk, SkipAllLastsOneRun)
{
    RecoveringOn on;
    QTemporaryDir dir;
    TFakeDisk disk;
    disk.Entries[1] = {"a.txt", false, 1, "1", {}};
    disk.Select(1);
    TSaveOptions o;
    o.Target = dir.path();
    int asked = 0;
    TSaveEnvironment env = quietEnvironment();
    env.FileExists = [&](const QString &, const QString &, const QString &, const QString &, bool, QString &) {
        ++asked;
        return rrSkipAll;
    };
    EXPECT_EQ(TSaveWalk(disk.Link, o, env).Run().Written, 1);
    EXPECT_EQ(TSaveWalk(disk.Link, o, env).Run().Skipped, 1);
    EXPECT_EQ(TSaveWalk(disk.Link, o, env).Run().Skipped, 1);
    EXPECT_EQ(asked, 2) << "the next run asks again";
}

// A repaired name never costs a file its own name or its data: a file whose name needs no
// repair keeps it wherever it comes in its folder, the repaired ones take "(n)", each said.
TEST(SaveWalk, RepairedNamesTakeNumbersAndLeaveOwnNamesToTheirFiles)
{
    RecoveringOn on;
    struct Case {
        const char *what;
        std::vector<QString> names;  // the folder's files, in the order recorded
        std::map<QString, QString> expected;  // written name -> the found name whose data it holds
    };
    const QString c1 = QStringLiteral("c") + QChar(0x85) + QStringLiteral("d.txt");
    const Case cases[] = {
        {"real one last", {"a:b.txt", "a*b.txt", "a_b.txt"},
         {{"a_b.txt", "a_b.txt"}, {"a_b (2).txt", "a:b.txt"}, {"a_b (3).txt", "a*b.txt"}}},
        {"real one first", {"a_b.txt", "a:b.txt", "a?b.txt"},
         {{"a_b.txt", "a_b.txt"}, {"a_b (2).txt", "a:b.txt"}, {"a_b (3).txt", "a?b.txt"}}},
        {"the proposal of the real name", {"a:b.txt", "a_b (2).txt", "a_b.txt"},
         {{"a_b.txt", "a_b.txt"}, {"a_b (2).txt", "a_b (2).txt"}, {"a_b (3).txt", "a:b.txt"}}},
        {"C1 control character", {c1, "c_d.txt"}, {{"c_d.txt", "c_d.txt"}, {"c_d (2).txt", c1}}},
        {"case only", {"A:B.TXT", "a_b.txt"}, {{"a_b.txt", "a_b.txt"}, {"A_B (2).TXT", "A:B.TXT"}}},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        TFakeDisk disk;
        disk.Entries[1] = {"Clash", true, 0, {}, {}};
        int n = 2;
        for (const QString &name : c.names) {
            disk.Entries[n] = {name, false, 1, name.toUtf8(), {}};
            disk.Entries[1].Children.push_back(n++);
        }
        disk.Select(1);
        TSaveOptions o;
        o.Target = dir.path();
        o.CanReplaceSymbols = true;
        int asked = 0;
        TSaveEnvironment env = quietEnvironment();
        env.FileExists = [&](const QString &, const QString &, const QString &, const QString &, bool, QString &) {
            ++asked;
            return rrReplaceAll;
        };
        const TSaveSummary s = TSaveWalk(disk.Link, o, env).Run();
        EXPECT_EQ(asked, 0) << c.what;
        EXPECT_EQ(s.Written, int(c.names.size())) << c.what;
        std::map<QString, QString> found;
        for (const QFileInfo &f : QDir(dir.filePath("Clash")).entryInfoList(QDir::Files)) {
            QFile in(f.filePath());
            in.open(QIODevice::ReadOnly);
            found[f.fileName()] = QString::fromUtf8(in.readAll());
        }
        EXPECT_EQ(found, c.expected) << c.what;
        // Each file written under another name than its own is said, with its path as found.
        std::map<QString, QString> expectedRenamed;
        for (const auto &[written, from] : c.expected)
            if (written != from)
                expectedRenamed["Clash/" + from] = "Clash/" + written;
        std::map<QString, QString> said;
        for (const TSaveRenamed &r : s.Renamed)
            said[r.Found] = r.Written;
        EXPECT_EQ(said, expectedRenamed) << c.what;
    }
}

// A folder's name meets the same step: a deleted file beside a live folder of its name costs
// no live file anything, whichever comes first; a repaired folder name meets a file's own.
TEST(SaveWalk, FilesAndFoldersOfOneNameBothComeOut)
{
    RecoveringOn on;
    struct Case {
        const char *what;
        bool folderFirst;
        QString folderName, fileName;
        QString folderWritten, fileWritten;
    };
    const Case cases[] = {
        {"deleted file listed first", false, "foo", "foo", "foo", "foo (2)"},
        {"live folder listed first", true, "foo", "foo", "foo", "foo (2)"},
        {"repaired folder name", false, "a:b", "a_b", "a_b (2)", "a_b"},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        TFakeDisk disk;
        disk.Entries[1] = {"top", true, 0, {}, {}};
        disk.Entries[2] = {c.fileName, false, 7, "deleted", {}, true};
        disk.Entries[3] = {c.folderName, true, 0, {}, {4, 5}};
        disk.Entries[4] = {"one.txt", false, 3, "one", {}};
        disk.Entries[5] = {"two.txt", false, 3, "two", {}};
        disk.Entries[1].Children = c.folderFirst ? std::vector<Int64>{3, 2} : std::vector<Int64>{2, 3};
        disk.Select(1);
        TSaveOptions o;
        o.Target = dir.path();
        o.CanReplaceSymbols = true;
        const TSaveSummary s = TSaveWalk(disk.Link, o, quietEnvironment()).Run();
        EXPECT_TRUE(s.Failures.empty()) << c.what << ": " << s.Failures.front().Reason.toStdString();
        EXPECT_EQ(s.Written, 3) << c.what;
        EXPECT_TRUE(QFileInfo(dir.filePath("top/" + c.fileWritten)).isFile()) << c.what;
        EXPECT_TRUE(QFileInfo(dir.filePath("top/" + c.folderWritten + "/one.txt")).isFile()) << c.what;
        EXPECT_TRUE(QFileInfo(dir.filePath("top/" + c.folderWritten + "/two.txt")).isFile()) << c.what;
        EXPECT_EQ(s.Renamed.size(), 1u) << c.what;
    }
}

// Folders of one name are one folder in the target, as on the disk's own paths; their files
// of one name never write over each other.
TEST(SaveWalk, FoldersOfOneNameAreMergedAndTheirFilesNumbered)
{
    RecoveringOn on;
    QTemporaryDir dir;
    TFakeDisk disk;
    disk.Entries[1] = {"docs", true, 0, {}, {3}};
    disk.Entries[2] = {"Docs", true, 0, {}, {4}, true};
    disk.Entries[3] = {"a.txt", false, 1, "1", {}};
    disk.Entries[4] = {"a.txt", false, 1, "2", {}};
    disk.Select(1);
    disk.Select(2);
    TSaveOptions o;
    o.Target = dir.path();
    const TSaveSummary s = TSaveWalk(disk.Link, o, quietEnvironment()).Run();
    EXPECT_EQ(s.Written, 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"docs"});
    EXPECT_EQ(plendor::test::readWholeFile(dir.filePath("docs/a.txt")), "1");
    EXPECT_EQ(plendor::test::readWholeFile(dir.filePath("docs/a (2).txt")), "2");
}

// A named stream written beside its file meets the collision step too: it never takes the
// name of a real file of the folder, nor writes over one.
TEST(SaveWalk, StreamsBesideTheirFileNeverTakeAFilesName)
{
    RecoveringOn on;
    for (const bool realFirst : {false, true}) {
        QTemporaryDir dir;
        TFakeDisk disk;
        disk.Entries[1] = {"Clash", true, 0, {}, {}};
        disk.Entries[2] = {"s.txt", false, 4, "main", {}};
        disk.Entries[3] = {"s.txt~x", false, 4, "real", {}};
        disk.Streams[2] = {{"x", "stream"}};
        disk.Entries[1].Children = realFirst ? std::vector<Int64>{3, 2} : std::vector<Int64>{2, 3};
        disk.Select(1);
        TSaveOptions o;
        o.Target = dir.path();
        TSaveEnvironment env = quietEnvironment();
        env.FileExists = [](const QString &, const QString &, const QString &, const QString &, bool, QString &) { return rrReplaceAll; };
        const TSaveSummary s = TSaveWalk(disk.Link, o, env).Run();
        EXPECT_TRUE(s.Failures.empty()) << realFirst;
        const auto read = [&](const QString &name) {
            QFile in(dir.filePath("Clash/" + name));
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(missing)");
        };
        EXPECT_EQ(read("s.txt"), "main");
        EXPECT_EQ(read("s.txt~x"), "real") << realFirst;
        EXPECT_EQ(read("s (2).txt~x"), "stream") << realFirst;
        ASSERT_EQ(s.Renamed.size(), 1u);
        EXPECT_EQ(s.Renamed[0].Found, "Clash/s.txt:x");
        EXPECT_EQ(s.Renamed[0].Written, "Clash/s (2).txt~x");
    }
}

// A folder left out (its name skipped in the rename dialog) counts each file below it as
// skipped, not itself as one.
TEST(SaveWalk, ASkippedFolderCountsItsFiles)
{
    RecoveringOn on;
    QTemporaryDir dir;
    TFakeDisk disk;
    disk.Entries[1] = {"top", true, 0, {}, {2, 6}};
    disk.Entries[2] = {"a:b", true, 0, {}, {3, 4, 5}};
    disk.Entries[3] = {"one.txt", false, 1, "1", {}};
    disk.Entries[4] = {"two.txt", false, 1, "2", {}};
    disk.Entries[5] = {"sub", true, 0, {}, {7}};
    disk.Entries[6] = {"kept.txt", false, 1, "k", {}};
    disk.Entries[7] = {"three.txt", false, 1, "3", {}};
    disk.Select(1);
    TSaveOptions o;
    o.Target = dir.path();
    const TSaveSummary s = TSaveWalk(disk.Link, o, quietEnvironment()).Run();
    EXPECT_EQ(s.Written, 1);
    EXPECT_EQ(s.Skipped, 3);
}

TEST(SaveWalk, HostileNamesLandUnderTheTarget)
{
    RecoveringOn on;
    QTemporaryDir dir;
    TFakeDisk disk;
    const QString names[] = {"..", ".", "", "a\nb", QString(300, QLatin1Char('x')) + ".txt", QString(QChar(0xD800)) + "z",
                             "../../etc", "c:d"};
    int n = 1;
    for (const QString &name : names) {
        disk.Entries[n] = {name, false, 1, "x", {}};
        disk.Select(n++);
    }
    TSaveOptions o;
    o.Target = dir.path();
    o.CanReplaceSymbols = true;
    const TSaveSummary s = TSaveWalk(disk.Link, o, quietEnvironment()).Run();
    EXPECT_EQ(s.Written + s.Skipped, int(std::size(names)));
    for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        EXPECT_EQ(f.absolutePath(), QDir(dir.path()).absolutePath()) << f.fileName().toStdString();
        EXPECT_LE(f.fileName().toUtf8().size(), 255);
    }
}

// Files chosen on the wizard's results page keep the folders they lay in, hostile folder
// names repaired; without the folder option they land in the target itself.
TEST(SaveWalk, ResultFilesKeepTheirFoldersBelowTheTarget)
{
    RecoveringOn on;
    struct Case {
        QStringList FilePath;  // what the link gives
        bool Folders;
        QString Expected;  // below the target
    };
    const Case cases[] = {
        {{"Photos", "Trip"}, true, "Photos/Trip/a.jpg"},
        {{}, true, "a.jpg"},
        {{"..", "..", "etc"}, true, RepairFileName("..", u'_') + "/" + RepairFileName("..", u'_') + "/etc/a.jpg"},
        {{"Photos", "Trip"}, false, "a.jpg"},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        TFakeDisk disk;
        disk.Entries[1] = {"a.jpg", false, 1, "jpg", {}};
        disk.Select(1);
        disk.Link.OnGetFilePath = [&](int) { return c.FilePath; };
        TSaveOptions o;
        o.Target = dir.path();
        o.Folders = c.Folders;
        o.IsMasterResults = true;
        const TSaveSummary s = TSaveWalk(disk.Link, o, quietEnvironment()).Run();
        EXPECT_EQ(s.Written, 1) << c.Expected.toStdString();
        EXPECT_TRUE(QFile::exists(dir.filePath(c.Expected))) << c.Expected.toStdString();
    }
}

// A folder of a results file's path takes the road a file's name takes: the rename question
// where the box is unticked (once per folder, whatever number of files lie in it, and before
// the files' questions, as a folder's turn comes before its files'), the character the user
// chose in a question earlier in the run, Skip and Skip All, and a line of what was written
// under another name naming the folder.
TEST(SaveWalk, FoldersOfResultPathsAreNamedAsFilesAre)
{
    RecoveringOn on;
    struct TFile {
        QStringList Path;  // the folders it lay in (the link's path)
        QString Name;
    };
    struct TDialog {
        int Answer;     // 1 Rename, 7 Skip, 9 Skip All
        QString Typed;  // the new name typed (Rename without the box ticked)
        QChar Tick;     // the box ticked with this character (Rename); null: unticked
    };
    struct Case {
        const char *what;
        std::vector<TFile> files;
        bool canReplace;  // "Replace characters" ticked on the options page
        TDialog dialog;
        QStringList asked;                    // "name (folder|file)", in order
        QStringList written;                  // below the target, sorted
        // As found -> as written, and why: typed (the name given in the question), repair,
        // repair+clash, each followed by the character put in place of refused ones and those
        // characters where it did.
        std::map<QString, std::pair<QString, QString>> renamed;
        int skipped;
    };
    const Case cases[] = {
        {"box unticked: the folder is asked about once",
         {{{"?EEP"}, "x.txt"}, {{"?EEP"}, "y.txt"}},
         false, {1, "KEEP", {}},
         {"?EEP (folder)"}, {"KEEP/x.txt", "KEEP/y.txt"}, {{"?EEP", {"KEEP", "typed"}}}, 0},
        {"the character chosen in the first question, for the rest of the run",
         {{{}, "a?b.txt"}, {{"?EEP"}, "x.txt"}, {{"Docs", "?EEP"}, "z.txt"}},
         false, {1, {}, u'-'},
         {"?EEP (folder)"}, {"-EEP/x.txt", "Docs/-EEP/z.txt", "a-b.txt"},
         {{"?EEP", {"-EEP", "typed - ?"}}, {"a?b.txt", {"a-b.txt", "repair - ?"}}, {"Docs/?EEP", {"Docs/-EEP", "repair - ?"}}}, 0},
        {"box ticked on the options page: replaced without a question",
         {{{"Docs", "?EEP"}, "x.txt"}}, true, {7, {}, {}},
         {}, {"Docs/_EEP/x.txt"}, {{"Docs/?EEP", {"Docs/_EEP", "repair _ ?"}}}, 0},
        {"Skip: the folder's files are left out, the others written",
         {{{"?EEP"}, "x.txt"}, {{"Fine"}, "f.txt"}, {{"?EEP", "Deeper"}, "y.txt"}},
         false, {7, {}, {}},
         {"?EEP (folder)"}, {"Fine/f.txt"}, {}, 2},
        {"Skip All: files and folders with refused characters after it, without a question",
         {{{"A", "?EEP"}, "x.txt"}, {{"A"}, "a*b.txt"}, {{"A"}, "ok.txt"}, {{"B", "C:D"}, "z.txt"}},
         false, {9, {}, {}},
         {"?EEP (folder)"}, {"A/ok.txt"}, {}, 3},
        {"a live file keeps its own name beside a folder repaired to it",
         {{{"?EEP"}, "x.txt"}, {{}, "_EEP"}}, true, {7, {}, {}},
         {}, {"_EEP", "_EEP (2)/x.txt"}, {{"?EEP", {"_EEP (2)", "repair+clash _ ?"}}}, 0},
        // A FAT or NTFS name may hold a "/": one folder or one file all the same, repaired as
        // a backslash is, never a folder of its own.
        {"names holding \"/\" repaired as \"\\\" is, without a question",
         {{{"sl/ash"}, "x/y.txt"}, {{"sl/ash"}, "in.txt"}, {{"a/b", "c\\d"}, "deep/er/z.txt"}, {{}, "back\\slash.txt"}},
         true, {7, {}, {}},
         {}, {"a_b/c_d/deep_er_z.txt", "back_slash.txt", "sl_ash/in.txt", "sl_ash/x_y.txt"},
         {{"sl/ash", {"sl_ash", "repair _ /"}}, {"sl/ash/x/y.txt", {"sl_ash/x_y.txt", "repair _ /"}},
          {"a/b", {"a_b", "repair _ /"}}, {"a/b/c\\d", {"a_b/c_d", "repair _ \\"}},
          {"a/b/c\\d/deep/er/z.txt", {"a_b/c_d/deep_er_z.txt", "repair _ /"}},
          {"back\\slash.txt", {"back_slash.txt", "repair _ \\"}}},
         0},
        {"a folder holding \"/\" asked about as one folder, the character chosen there kept",
         {{{"sl/ash"}, "x.txt"}, {{}, "p/q.txt"}},
         false, {1, {}, u'-'},
         {"sl/ash (folder)"}, {"p-q.txt", "sl-ash/x.txt"},
         {{"sl/ash", {"sl-ash", "typed - /"}}, {"p/q.txt", {"p-q.txt", "repair - /"}}}, 0},
        {"Skip on a folder holding \"/\": its files counted as skipped",
         {{{"sl/ash"}, "x.txt"}, {{"sl/ash", "in"}, "y.txt"}, {{"ok"}, "z.txt"}},
         false, {7, {}, {}},
         {"sl/ash (folder)"}, {"ok/z.txt"}, {}, 2},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        TFakeDisk disk;
        std::map<int, QStringList> paths;
        int n = 1;
        for (const TFile &f : c.files) {
            disk.Entries[n] = {f.Name, false, 1, f.Name.toUtf8(), {}, true};
            paths[n] = f.Path;
            disk.Select(n++);
        }
        disk.Link.OnGetFilePath = [&](int i) { return paths.at(i); };
        TSaveOptions o;
        o.Target = dir.path();
        o.IsMasterResults = true;
        o.CanReplaceSymbols = c.canReplace;
        TSaveEnvironment env = quietEnvironment();
        // The rename dialog as the wizard has it: a ticked box is kept for the rest of the run.
        QStringList asked;
        QChar chosen;
        env.ValidName = [&](QString &Name, bool IsFolder) {
            if (!chosen.isNull()) {
                Name = RepairFileName(Name, chosen);
                return 1;
            }
            asked << Name + (IsFolder ? " (folder)" : " (file)");
            if (c.dialog.Answer != 1)
                return c.dialog.Answer;
            if (!c.dialog.Tick.isNull()) {
                chosen = c.dialog.Tick;
                Name = RepairFileName(Name, chosen);
            } else {
                Name = c.dialog.Typed;
            }
            return 1;
        };
        env.ReplaceChosen = [&](QChar &Symbol) {
            Symbol = chosen;
            return !chosen.isNull();
        };
        const TSaveSummary s = TSaveWalk(disk.Link, o, env).Run();
        EXPECT_EQ(asked, c.asked) << c.what;
        QStringList written;
        for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            written << QDir(dir.path()).relativeFilePath(it.next());
        written.sort();
        EXPECT_EQ(written, c.written) << c.what;
        EXPECT_EQ(s.Written, int(c.written.size())) << c.what;
        EXPECT_EQ(s.Skipped, c.skipped) << c.what;
        const auto why = [](const QString &Spec) {
            QStringList words = Spec.split(u' ');
            const QString kind = words.takeFirst();
            const QString by = words.isEmpty() ? QString() : words.takeFirst();
            const QString inPlace = by.isEmpty() ? QString() : "\"" + by + "\" in place of " + words.join(u' ');
            if (kind == "typed")
                return "the name given in answer to a question" + (inPlace.isEmpty() ? QString() : ", with " + inPlace);
            const QString repair = "a file name holds no control characters, no \\ / : * ? \" < > | and at most 255 "
                                   "bytes; written with " + inPlace;
            return kind == "repair" ? repair : repair + ", and another entry of the folder has the name";
        };
        QStringList renamed, expected;
        for (const TSaveRenamed &r : s.Renamed)
            renamed << r.Found + " -> " + r.Written + ": " + r.Reason;
        for (const auto &[found, to] : c.renamed)
            expected << found + " -> " + to.first + ": " + why(to.second);
        renamed.sort();
        expected.sort();
        EXPECT_EQ(renamed.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << c.what;
    }
}

TEST(SaveWalk, LoopingFoldersEndAndFailuresAreReported)
{
    RecoveringOn on;
    QTemporaryDir dir;
    TFakeDisk disk;
    // A folder that holds itself and its parent.
    disk.Entries[1] = {"top", true, 0, {}, {2, 1}};
    disk.Entries[2] = {"sub", true, 0, {}, {1, 2, 3, 4, 5}};
    disk.Entries[3] = {"ok.txt", false, 2, "ok", {}};
    disk.Entries[4] = {"denied.txt", false, 1, "d", {}};
    disk.Entries[5] = {"full.txt", false, 1, "f", {}};
    disk.Failure["denied.txt"] = EACCES;
    disk.Failure["full.txt"] = ENOSPC;
    disk.Select(1);
    TSaveOptions o;
    o.Target = dir.path();
    const TSaveSummary s = TSaveWalk(disk.Link, o, quietEnvironment()).Run();
    EXPECT_TRUE(QFile::exists(dir.filePath("top/sub/ok.txt")));
    ASSERT_EQ(s.Failures.size(), 1u);
    EXPECT_EQ(s.Failures[0].Reason, QStringLiteral("no permission to write there"));
    EXPECT_TRUE(s.NoSpace);
    EXPECT_EQ(s.NotFit, QStringList{"top/sub/full.txt"});
}

// A file written that may not hold its own bytes is named with the kind of doubt and its
// reason, and so is a folder whose listing may not be whole; a file that was not written is a
// failure only, whatever its doubt. A file read from another first cluster than its entry's
// (one picked in the first-cluster question, each copy of "Save All") is said of as the start
// it was read from, whichever start that is.
TEST(SaveWalk, FilesWrittenWithDoubtsAreNamedByKind)
{
    RecoveringOn on;
    QTemporaryDir dir;
    TFakeDisk disk;
    disk.Entries[1] = {"top", true, 0, {}, {2, 3, 4, 5, 6, 7, 8}};
    disk.Entries[2] = {"torn.bin", false, 2, "tb", {}};
    disk.Entries[3] = {"whole.bin", false, 2, "wb", {}};
    disk.Entries[4] = {"denied.bin", false, 1, "d", {}};
    disk.Entries[5] = {"photo.jpg", false, 2, "pj", {}};
    disk.Entries[6] = {"marked.txt", false, 2, "mt", {}};
    // Two starts each, 7 and 0x10007 (8 and 0x10008); only the high one is claimed.
    disk.Entries[7] = {"picked.jpg", false, 2, "pk", {}};
    disk.Entries[8] = {"copies.jpg", false, 2, "cp", {}};
    disk.Streams[2] = {{"Zone.Identifier", "zi"}};
    disk.Failure["denied.bin"] = EACCES;
    disk.Link.OnGetFileDoubt = [](int n, Int64 FirstCluster) -> TFileDoubt {
        switch (n) {
        case 1: return {TFileDoubtKind::FolderListing, QStringLiteral("its chain ends at a free entry of the FAT")};
        case 2:
        case 4: return {TFileDoubtKind::Record, QStringLiteral("its MFT record %1 was written only in part").arg(n)};
        case 5: return {TFileDoubtKind::NotItsType, QStringLiteral("written, but its start does not begin as a .jpg does")};
        case 6: return {TFileDoubtKind::MarkedOnly, QStringLiteral("its first cluster 6 is marked in use")};
        case 7:
        case 8:
            if (FirstCluster == 0x10000 + n)
                return {TFileDoubtKind::Claimed, QStringLiteral("claimed from 0x%1").arg(FirstCluster, 0, 16)};
            return {};
        default: return {};
        }
    };
    // picked.jpg is written once from 0x10007, picked in the question; copies.jpg once per
    // start ("Save All"), its entry's first.
    const auto write = disk.Link.OnRecovery;
    disk.Link.OnRecovery = [&](int n, int ADSNumber, const QString &FileName, const QString &Below, bool Replace,
                               const TSaveCopyNaming &Naming) {
        TFileSaveResult r = write(n, ADSNumber, FileName, Below, Replace, Naming);
        if (n == 7)
            r.FirstCluster = 0x10007;
        if (n == 8) {
            r.Copies.push_back({FileName, 8});
            QString second = QFileInfo(FileName).path() + QStringLiteral("/copies (2).jpg");
            bool replace = false;
            if (Naming(1, 0x10008, second, replace)) {
                write(n, ADSNumber, second, Below, replace, Naming);
                r.Copies.push_back({second, 0x10008});
            }
        }
        return r;
    };
    disk.Select(1);
    TSaveOptions o;
    o.Target = dir.path();
    const TSaveSummary s = TSaveWalk(disk.Link, o, quietEnvironment()).Run();
    EXPECT_EQ(s.Written, 7);
    ASSERT_EQ(s.Uncertain.size(), 6u);
    const struct {
        const char *Name;
        TFileDoubtKind Kind;
        const char *Reason;
    } expected[] = {{"top", TFileDoubtKind::FolderListing, "its chain ends at a free entry of the FAT"},
                    {"top/torn.bin", TFileDoubtKind::Record, "its MFT record 2 was written only in part"},
                    {"top/photo.jpg", TFileDoubtKind::NotItsType, "written, but its start does not begin as a .jpg does"},
                    {"top/marked.txt", TFileDoubtKind::MarkedOnly, "its first cluster 6 is marked in use"},
                    {"top/picked.jpg", TFileDoubtKind::Claimed, "claimed from 0x10007"},
                    {"top/copies (2).jpg", TFileDoubtKind::Claimed, "claimed from 0x10008"}};
    for (const auto &e : expected) {
        const auto it = std::find_if(s.Uncertain.begin(), s.Uncertain.end(),
                                     [&](const TSaveDoubt &d) { return d.Name == QLatin1String(e.Name); });
        ASSERT_NE(it, s.Uncertain.end()) << e.Name;
        EXPECT_EQ(it->Kind, e.Kind) << e.Name;
        EXPECT_EQ(it->Reason, QLatin1String(e.Reason)) << e.Name;
    }
    ASSERT_EQ(s.Failures.size(), 1u);
    EXPECT_EQ(s.Failures[0].Name, QStringLiteral("top/denied.bin"));
}

// The folders read in part that a run names are those its selection holds: a chosen folder,
// one below it, the folder of a chosen file; every one of a volume saved whole. One read in
// part elsewhere on the volume says nothing of what the run got, and a run that wrote every
// chosen file right beside it is complete.
TEST(SaveWalk, FoldersReadInPartAreNamedWhereTheSelectionHoldsThem)
{
    RecoveringOn on;
    TFakeDisk disk;
    // The root holds Photos (with Trip below it), Docs and Empty; Trip, Docs, Empty and the
    // root were read in part, and so was a folder no entry names (its listing past the end).
    disk.Entries[1] = {"Photos", true, 0, {}, {2, 3}};
    disk.Entries[2] = {"a.jpg", false, 1, "a", {}};
    disk.Entries[3] = {"Trip", true, 0, {}, {4}};
    disk.Entries[4] = {"b.jpg", false, 1, "b", {}};
    disk.Entries[5] = {"Docs", true, 0, {}, {6}};
    disk.Entries[6] = {"c.txt", false, 1, "c", {}};
    disk.Entries[7] = {"Empty", true, 0, {}, {}};
    disk.Entries[8] = {"root.txt", false, 1, "r", {}};
    disk.Link.OnGetFileParent = [&disk](int n) {
        for (const auto &[folder, e] : disk.Entries)
            if (std::count(e.Children.begin(), e.Children.end(), Int64(n)))
                return Int64(folder);
        return Int64(pcDriveRoot);
    };
    disk.Link.OnGetPartListedFolders = [](int) {
        return std::vector<TPartListedFolder>{{pcDriveRoot, "/"},     {5, "/Docs"},        {7, "/Empty"},
                                              {3, "/Photos/Trip"},    {99, "/Folder 99"}};
    };
    const struct {
        const char *What;
        std::vector<int> Chosen;
        bool Whole;  // the volume saved whole, as plendor-bench saves it
        QStringList Named;
    } cases[] = {
        {"a file beside no folder read in part", {2}, false, {}},
        {"a folder with one read in part below it", {1}, false, {"/Photos/Trip"}},
        {"a file of a folder read in part", {6}, false, {"/Docs"}},
        {"a file at the root", {8}, false, {"/"}},
        {"an empty folder read in part", {7}, false, {"/Empty"}},
        {"two files of two folders", {4, 6}, false, {"/Docs", "/Photos/Trip"}},
        {"the volume whole", {2}, true, {"/", "/Docs", "/Empty", "/Photos/Trip", "/Folder 99"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        disk.Selection.clear();
        for (const int n : c.Chosen)
            disk.Select(n);
        TSaveOptions o;
        o.Target = dir.path();
        if (c.Whole)
            o.WholeDrives = {0};
        const TSaveSummary s = TSaveWalk(disk.Link, o, quietEnvironment()).Run();
        EXPECT_TRUE(s.Failures.empty());
        QStringList named = s.PartFolders, expected = c.Named;
        named.sort();
        expected.sort();
        EXPECT_EQ(named.join(u'|').toStdString(), expected.join(u'|').toStdString());
        // The page is headed by what the selection got.
        EXPECT_EQ(TfrmFinish::IsSuccess(s), c.Named.isEmpty());
        if (c.Named.isEmpty())
            EXPECT_EQ(TfrmFinish::Comment(s).toStdString(), MasterFinish[1].toStdString());
    }
}

// A target that fills up: a file that does not fit is skipped and listed, and the files
// after it that fit are still written, whether the space was known before the run or only
// the engine's failure told.
TEST(SaveWalk, FilesThatDoNotFitAreSkippedAndTheRunGoesOn)
{
    RecoveringOn on;
    struct Case {
        const char *what;
        bool spaceKnown;   // free 100 bytes in blocks of 10
        QString fullAt;    // the engine's write of this file meets a full disk
        QStringList written, notFit;
        int tried;
    };
    const Case cases[] = {
        {"space known", true, {}, {"a", "b", "d"}, {"big", "big2", "c"}, 3},
        // Unknown space: the failure sets the bound, so the larger big2 is not even tried.
        {"space unknown", false, "big", {"a", "b", "c", "d"}, {"big", "big2"}, 5},
    };
    const std::pair<const char *, int> files[] = {{"big", 200}, {"a", 30}, {"big2", 250}, {"b", 40}, {"c", 50}, {"d", 10}};
    for (const Case &c : cases) {
        QTemporaryDir dir;
        TFakeDisk disk;
        int n = 1;
        for (const auto &[name, size] : files) {
            disk.Entries[n] = {name, false, size, QByteArray(size, 'x'), {}};
            disk.Select(n++);
        }
        if (!c.fullAt.isEmpty())
            disk.Failure[c.fullAt] = ENOSPC;
        int tried = 0;
        const auto write = disk.Link.OnRecovery;
        disk.Link.OnRecovery = [&](int f, int ads, const QString &name, const QString &below, bool replace,
                                               const TSaveCopyNaming &copies) {
            ++tried;
            return write(f, ads, name, below, replace, copies);
        };
        TSaveOptions o;
        o.Target = dir.path();
        TSaveEnvironment env = quietEnvironment();
        if (c.spaceKnown)
            env.FreeSpace = [](const QString &, Int64 &Free, Int64 &Block) {
                Free = 100;
                Block = 10;
                return true;
            };
        const TSaveSummary s = TSaveWalk(disk.Link, o, env).Run();
        EXPECT_EQ(s.NotFit, c.notFit) << c.what;
        EXPECT_EQ(s.Written, int(c.written.size())) << c.what;
        EXPECT_EQ(s.Skipped, int(c.notFit.size())) << c.what;
        EXPECT_TRUE(s.Failures.empty()) << c.what;
        EXPECT_TRUE(s.NoSpace) << c.what;
        EXPECT_EQ(tried, c.tried) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), c.written) << c.what;
    }
}

// Nothing can be written there: the target is refused before any file, and the test of it
// leaves nothing behind.
TEST(SaveWalk, TargetsWhereNothingCanBeWrittenAreRefused)
{
    RecoveringOn on;
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QString target;
        bool refused;
    };
    std::vector<Case> cases = {
        {dir.filePath("new/deeper"), false},  // made by the run, below a folder that takes files
        {dir.path(), false},
        {dir.filePath("plain/out"), true},    // a file stands where a folder is wanted
    };
    // Nobody may create files in /sys, root included (the tests run as root on CI, where a
    // folder's permissions stop nothing).
    if (QFileInfo(QStringLiteral("/sys/kernel")).isDir())
        cases.push_back({QStringLiteral("/sys/kernel/plendor-recovered"), true});
    TFakeDisk disk;
    disk.Entries[1] = {"a.txt", false, 1, "a", {}};
    disk.Select(1);
    for (const Case &c : cases) {
        TSaveOptions o;
        o.Target = c.target;
        TSaveWalk walk(disk.Link, o, quietEnvironment());
        const QString why = walk.CheckTarget(disk.Selection);
        EXPECT_EQ(!why.isEmpty(), c.refused) << c.target.toStdString() << ": " << why.toStdString();
        if (c.refused)
            EXPECT_TRUE(why.contains(c.target)) << why.toStdString();
        const TSaveSummary s = walk.Run();
        EXPECT_EQ(s.Refused, why) << c.target.toStdString();
        EXPECT_EQ(s.Written, c.refused ? 0 : 1) << c.target.toStdString();
    }
    QDirIterator left(dir.path(), {QStringLiteral(".plendor-*")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(left.hasNext()) << "a test file stayed: " << left.next().toStdString();
}

TEST(SaveWalk, FolderWithoutWritePermissionIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a folder whatever its permissions say";
    RecoveringOn on;
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    TFakeDisk disk;
    disk.Entries[1] = {"a.txt", false, 1, "a", {}};
    disk.Select(1);
    for (const QString &target : {locked, locked + "/below"}) {
        TSaveOptions o;
        o.Target = target;
        const QString why = TSaveWalk(disk.Link, o, quietEnvironment()).CheckTarget(disk.Selection);
        EXPECT_TRUE(why.contains("no permission to write there")) << why.toStdString();
    }
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}

// A found folder the filter shows is made at its turn, empty or not; the program's own
// folders and folders the filter hides come out only with a file, and with plain spaces for
// the no-break spaces of the program's names.
TEST(SaveWalk, FoundFoldersAreMadeAndTheProgramsFoldersOnlyWithFilesAndPlainSpaces)
{
    RecoveringOn on;
    QTemporaryDir dir;
    TFakeDisk disk;
    // The program's own folders have no place on the disk (a negative first cluster).
    disk.Link.OnGetFileFirstCluster = [](int n) { return n == 2 || n == 3 ? Int64(-n) : Int64(n); };
    disk.Link.OnGetParentClusters = [&disk](int, Int64 c) { return disk.Entries.at(int(c < 0 ? -c : c)).Children; };
    // Deleted entries are hidden.
    disk.Link.OnGetIsFiltered2 = [](bool f, bool p, bool e, bool d) { return (f || p) ? d : e; };
    disk.Link.OnGetSelectedFiles = [&disk](TSelectedFiles &s, bool &e, bool &d) {
        s = disk.Selection;
        e = true;
        d = false;
    };
    const QString nbsp(QChar(0x00A0));
    disk.Entries[1] = {"disk", true, 0, {}, {2, 3, 6, 8, 9, 11}};
    disk.Entries[2] = {"$" + nbsp + "Deep analysis", true, 0, {}, {}};
    disk.Entries[3] = {"$" + nbsp + "Lost and found", true, 0, {}, {4}};
    disk.Entries[4] = {"Folder 12", true, 0, {}, {5}};
    disk.Entries[5] = {"f.txt", false, 1, "f", {}};
    disk.Entries[6] = {"empty", true, 0, {}, {7}};
    disk.Entries[7] = {"inner", true, 0, {}, {}};
    disk.Entries[8] = {"a" + nbsp + "b", true, 0, {}, {10}};  // a disk's own name keeps its space
    disk.Entries[9] = {"full.bin", false, 500, QByteArray(500, 'x'), {}};
    disk.Entries[10] = {"g.txt", false, 1, "g", {}};
    disk.Entries[11] = {"gone", true, 0, {}, {}, true};
    disk.Select(1);
    TSaveOptions o;
    o.Target = dir.path();
    TSaveEnvironment env = quietEnvironment();
    env.FreeSpace = [](const QString &, Int64 &Free, Int64 &Block) {
        Free = 100;
        Block = 1;
        return true;
    };
    const TSaveSummary s = TSaveWalk(disk.Link, o, env).Run();
    EXPECT_EQ(s.Written, 2);
    QStringList found;
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(dir.path()).relativeFilePath(it.next());
    found.sort();
    EXPECT_EQ(found, (QStringList{"disk", "disk/$ Lost and found", "disk/$ Lost and found/Folder 12",
                                  "disk/$ Lost and found/Folder 12/f.txt", "disk/a" + nbsp + "b",
                                  "disk/a" + nbsp + "b/g.txt", "disk/empty", "disk/empty/inner"}));
}

// A file longer than the target can hold fails with the one reason that says so, and the run
// goes on with the next file. Where the target's file system (FAT: 4 GiB less one byte) or the
// process's file-size limit (prlimit --fsize) tells it, the file is not even tried; elsewhere
// the write meets EFBIG.
TEST(SaveWalk, AFileLongerThanTheTargetHoldsFailsAndTheRunGoesOn)
{
    RecoveringOn on;
    constexpr Int64 kLimit = 1 << 20;
    const struct {
        const char *What;
        Int64 Size;
        bool Fat;
        Int64 ProcessLimit;  // 0: none set
        int WriteError;      // what the write meets
        bool Tried, Written;
    } cases[] = {
        {"FAT, 4 GiB less one byte", 4294967295LL, true, 0, 0, true, true},
        {"FAT, 4 GiB", 4294967296LL, true, 0, 0, false, false},
        {"not FAT, 4 GiB", 4294967296LL, false, 0, 0, true, true},
        {"at the process's file-size limit", kLimit, false, kLimit, 0, true, true},
        {"past the process's file-size limit", kLimit + 1, false, kLimit, 0, false, false},
        {"the write meets EFBIG", 10, false, 0, EFBIG, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        TFakeDisk disk;
        disk.Entries[1] = {"top", true, 0, {}, {2, 3}};
        disk.Entries[2] = {"big.bin", false, c.Size, "b", {}};
        disk.Entries[3] = {"next.txt", false, 1, "n", {}};
        if (c.WriteError)
            disk.Failure["big.bin"] = c.WriteError;
        bool tried = false;
        const auto write = disk.Link.OnRecovery;
        disk.Link.OnRecovery = [&](int n, int ADSNumber, const QString &FileName, const QString &Below, bool Replace,
                                   const TSaveCopyNaming &Naming) {
            tried = tried || n == 2;
            return write(n, ADSNumber, FileName, Below, Replace, Naming);
        };
        disk.Select(1);
        TSaveOptions o;
        o.Target = dir.path();
        TSaveEnvironment env = quietEnvironment();
        env.IsFatTarget = [&](const QString &) { return c.Fat; };
        TSaveWalk walk(disk.Link, o, env);
        EXPECT_EQ(walk.Count().IsLargerThanFAT, c.Size > 4294967295LL);
        rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
        if (c.ProcessLimit) {
            rlimit lowered = before;
            lowered.rlim_cur = rlim_t(c.ProcessLimit);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
        }
        const TSaveSummary s = walk.Run();
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, ignored);

        EXPECT_EQ(tried, c.Tried);
        EXPECT_EQ(QFile::exists(dir.filePath("top/big.bin")), c.Written);
        EXPECT_EQ(plendor::test::readWholeFile(dir.filePath("top/next.txt")), "n") << "the run did not go on";
        EXPECT_EQ(s.Written, c.Written ? 2 : 1);
        EXPECT_EQ(s.Skipped, 0);
        if (c.Written) {
            EXPECT_TRUE(s.Failures.empty());
        } else {
            ASSERT_EQ(s.Failures.size(), 1u);
            EXPECT_EQ(s.Failures[0].Name, QStringLiteral("top/big.bin"));
            EXPECT_EQ(s.Failures[0].Reason, QStringLiteral("the target cannot hold a file this large"));
        }
    }
}

// A file whose write fails is named with the reason of the system's error number, never that
// of another: EPERM is a file system refusing the write (fusefat when it is full), not a
// missing permission. A number without a reason of its own keeps the engine's message. The
// run goes on with the next file.
TEST(SaveWalk, AFailedWriteIsSaidWithItsErrorsOwnReason)
{
    RecoveringOn on;
    const struct {
        int Error;
        const char *Reason;
    } cases[] = {
        {EACCES, "no permission to write there"},
        {EPERM, "the target's file system did not permit the write (operation not permitted): it may be full or not take files this long"},
        {EIO, "the target's disk reported an input/output error"},
        {EFBIG, "the target cannot hold a file this large"},
        {EROFS, "big.bin"},  // the fake engine's message: the file's name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::strerror(c.Error));
        QTemporaryDir dir;
        TFakeDisk disk;
        disk.Entries[1] = {"big.bin", false, 10, "0123456789", {}};
        disk.Entries[2] = {"next.txt", false, 1, "n", {}};
        disk.Failure["big.bin"] = c.Error;
        disk.Select(1);
        disk.Select(2);
        TSaveOptions o;
        o.Target = dir.path();
        const TSaveSummary s = TSaveWalk(disk.Link, o, quietEnvironment()).Run();
        ASSERT_EQ(s.Failures.size(), 1u);
        EXPECT_EQ(s.Failures[0].Name, QStringLiteral("big.bin"));
        EXPECT_EQ(s.Failures[0].Reason, QLatin1String(c.Reason));
        EXPECT_TRUE(s.NotFit.isEmpty());
        EXPECT_EQ(s.Written, 1);
    }
}

// A FAT target is known by statfs where the kernel mounts it, and by the mount table's type
// where fusefat does (statfs then says only FUSE): a folder not made yet is asked of the
// nearest one that is.
TEST(SaveWalk, AFatTargetIsKnownAlsoWhereFuseMountsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &st), 0);
    if (SystemSaveEnvironment().IsFatTarget(dir.path()))
        GTEST_SKIP() << "the temporary folder lies on a FAT file system";
    const QString table = dir.filePath(QStringLiteral("mountinfo"));
    plendor::SystemRoot &root = plendor::CurrentSystemRoot();
    const plendor::SystemRoot before = root;
    const struct {
        const char *Type;
        bool Fat;
    } cases[] = {{"fuse.fusefat", true}, {"fuseblk", false}, {"fuse.sshfs", false}, {"ext4", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("36 25 %1:%2 / /media/card rw,nosuid,nodev shared:1 - %3 /dev/sdc1 rw\n")
                    .arg(major(st.st_dev)).arg(minor(st.st_dev)).arg(QLatin1String(c.Type)).toUtf8());
        f.close();
        root.MountInfo = table.toStdString();
        const bool fat = SystemSaveEnvironment().IsFatTarget(dir.filePath(QStringLiteral("not/made/yet")));
        root = before;
        EXPECT_EQ(fat, c.Fat);
    }
}

TEST(SaveWalk, TargetOnTheSourceIsRefusedAndClearedEntriesAreCounted)
{
    RecoveringOn on;
    QTemporaryDir dir;
    TFakeDisk disk;
    disk.Entries[1] = {"a.txt", false, 1, "a", {}};
    disk.Select(1);
    disk.Selection.push_back({TFileId(999), false});  // cleared meanwhile
    TSaveOptions o;
    o.Target = dir.path() + "/out";
    TSaveEnvironment env = quietEnvironment();
    env.PathLiesOnSource = [](const std::string &, const std::string &s) { return s == "/dev/fake"; };
    TSaveSummary s = TSaveWalk(disk.Link, o, env).Run();
    EXPECT_FALSE(s.Refused.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("out/a.txt")));
    // Language files that were not found leave the texts empty: the refusal still holds.
    const QString shipped = MasterSaveOptions[12];
    MasterSaveOptions.Set(12, QString());
    s = TSaveWalk(disk.Link, o, env).Run();
    MasterSaveOptions.Set(12, shipped);
    EXPECT_FALSE(s.Refused.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("out/a.txt")));
    s = TSaveWalk(disk.Link, o, quietEnvironment()).Run();
    EXPECT_EQ(s.Written, 1);
    EXPECT_EQ(s.Cleared, 1);
}

TEST(RecoveryMasterRoute, NextAndBackRows)
{
    struct C { int page; bool full; TRecoverType type; bool multi; bool iso; int next; int back; };
    const C cases[] = {
        {0, true, rtSaveToHardDisk, false, false, 1, 0},   {1, true, rtSaveToHardDisk, false, false, 2, 0},
        {4, true, rtSaveToHardDisk, false, false, 6, 3},   {5, true, rtSaveToHardDisk, false, false, 6, 4},
        {6, true, rtSaveToHardDisk, false, false, 7, 4},   {7, true, rtSaveToHardDisk, false, false, 10, 6},
        {7, false, rtSaveToHardDisk, false, false, 10, 7}, {7, false, rtBurnToCD_DVD, false, false, 12, 7},
        {7, false, rtCreateISO, false, false, 17, 7},      {7, false, rtUploadFTP, false, false, 18, 7},
        {8, true, rtSaveToHardDisk, false, false, -1, 1},  {8, false, rtSaveToHardDisk, false, false, -1, 7},
        {10, false, rtSaveToHardDisk, false, false, 11, 7}, {12, false, rtBurnToCD_DVD, false, false, 13, 7},
        {13, false, rtBurnToCD_DVD, true, false, 14, 12},  {13, false, rtBurnToCD_DVD, false, false, 15, 12},
        {14, false, rtBurnToCD_DVD, true, false, 15, 13},  {15, false, rtBurnToCD_DVD, true, false, 16, 14},
        {15, false, rtBurnToCD_DVD, false, false, 16, 13}, {15, false, rtCreateISO, false, true, 16, 17},
        {16, true, rtCreateISO, false, true, -1, 1},       {17, false, rtCreateISO, false, true, 15, 7},
        {18, false, rtUploadFTP, false, false, 19, 7},     {19, false, rtUploadFTP, false, false, 20, 18},
        {20, false, rtUploadFTP, false, false, 21, 19},    {21, false, rtUploadFTP, false, false, 22, 20},
        {22, false, rtUploadFTP, false, false, -1, 7},
    };
    for (const C &c : cases) {
        TRouteState s;
        s.FullMaster = c.full;
        s.RecoverType = c.type;
        s.HaveMultisession = c.multi;
        s.IsISO = c.iso;
        EXPECT_EQ(NextPage(c.page, s), c.next) << "page " << c.page;
        EXPECT_EQ(BackPage(c.page, s), c.back) << "page " << c.page;
    }
}
