// Files whose data is known to be wrong, through the image and FTP outputs over the engine's
// own link: a deleted file on the mtools stick whose start is lost and whose guessed starts
// hold only zeros, and files whose data lies past the end of a cut copy. Each output leaves
// such a file out with the reason the folder output gives, and writes every other file as the
// folder output writes it (read back with xorriso, and from the FTP server's folder); a start
// the user picked in the first-cluster dialog is written as picked.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "recovery/ftp/uFtpTexts.h"
#include "recovery/ftp/uFtpUpload.h"
#include "recovery/uIsoImage.h"
#include "recovery/uIsoImageWriter.h"
#include "recovery/uRecoveryFileTree.h"
#include "recovery/uRecoveryMasterLink.h"
#include "tests/recovery/ftp/FtpTestServer.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"
#include "_shared_units/units/uMessages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace plendor::test;

namespace {

struct TRefusedCase {
    const char *Name;
    const char *Image;   // "stick" for the mtools stick, else a fixture
    int KeepMiB;         // the head of the image kept; 0: whole
    const char *Folder;  // the folder chosen; "": everything at the volume's top
    bool LoseStart;      // the deleted file below loses its start as described there
    bool PickOwnStart;   // and its candidates are worked out first, as the first-cluster dialog does
    bool Refuses;        // some chosen file is left out
};

void PrintTo(const TRefusedCase &c, std::ostream *os) { *os << c.Name; }

// The stick's deleted file whose start another file takes in LoseStart, and that file.
const char *const kLost = "Documents/first of Documents.txt";
const char *const kTaker = "Documents/Documents file número 01.png";

// What the folder output makes of one found file: its bytes, or the reason it refuses it.
struct TFolderOutput {
    bool Refused = false;
    QString Reason;
    QByteArray Bytes;
};

class RefusedFiles : public ::testing::TestWithParam<TRefusedCase> {
protected:
    void SetUp() override
    {
        const TRefusedCase &c = GetParam();
        if (!HaveTools({QStringLiteral("xorriso")}))
            GTEST_SKIP() << "xorriso is not installed";
        QString image = QLatin1String(c.Image) == QLatin1String("stick") ? FDir.filePath(QStringLiteral("stick.img"))
                                                                          : fixturePath(QString::fromLatin1(c.Image));
        if (QLatin1String(c.Image) == QLatin1String("stick")) {
            const QString why = MakeStickImage(image, FRecord);
            if (why.contains(QLatin1String("not installed")))
                GTEST_SKIP() << why.toStdString();
            ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        }
        if (c.KeepMiB > 0) {
            const QString cut = FDir.filePath(QStringLiteral("head.img"));
            QFile in(image), out(cut);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
            ASSERT_GT(out.write(in.read(qint64(c.KeepMiB) << 20)), 0);
            image = cut;
        }
        Files.List.clear();
        Drives.Clear();
        CloseDriveHandle();
        InstallEngine();
        FPrevious = SetMessageHandler([](const TMsgRequest &r) { return r.Default; });
        ASSERT_TRUE(Drives.Mount(image));
        FDrive = Drives.Count() - 1;
        Drives.GetInfo(FDrive, true, true, false);
        blnAnalysing = true;
        AnalyseDrive(FDrive);
        blnAnalysing = false;
        FLink.ResetToDefaults();
    }
    void TearDown() override
    {
        SetMessageHandler(FPrevious);
        blnRecovering = false;
        Files.List.clear();
        Drives.Clear();
        CloseDriveHandle();
    }

    int FileAt(const QString &Path) const
    {
        const TFoundPaths paths(FDrive);
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (Files.List[i].FileInfo.aDriveNumber == FDrive
                && LoosePathKey(paths.PathOf(int(i))) == LoosePathKey(Path))
                return int(i);
        return -1;
    }

    // The chosen folder, or every entry at the volume's top.
    TSelectedFiles Chosen(const QString &Folder) const
    {
        TSelectedFiles out;
        if (!Folder.isEmpty()) {
            const int n = FileAt(Folder);
            if (n >= 0)
                out.push_back({Files.List[size_t(n)].Id, false});
            return out;
        }
        const TFoundPaths paths(FDrive);
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (Files.List[i].FileInfo.aDriveNumber == FDrive && paths.IsTopLevel(int(i))
                && Files.List[i].ParentCluster != pcLostAndFound)
                out.push_back({Files.List[i].Id, false});
        return out;
    }

    TFolderOutput FolderOutput(int n)
    {
        TFolderOutput o;
        const QString target = FOut.filePath(QStringLiteral("%1").arg(n));
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], target);
        blnRecovering = false;
        const qsizetype at = r.Message.indexOf(QLatin1String(": not written: "));
        o.Refused = r.Status == TFileSaveStatus::Damaged && at >= 0;
        o.Reason = o.Refused ? r.Message.mid(at + 2) : QString();
        o.Bytes = r.ok() ? readWholeFile(target) : QByteArray();
        return o;
    }

    QTemporaryDir FDir, FOut;
    std::vector<TStickFile> FRecord;
    int FDrive = -1;
    TRecoveryMasterLink FLink;
    TMsgHandler FPrevious;
};

// The folders below Root that hold nothing, by their paths there.
QStringList EmptyFoldersBelow(const QString &Root)
{
    QStringList out;
    QDirIterator it(Root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (QDir(p).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            out << QDir(Root).relativeFilePath(p);
    }
    return out;
}

}  // namespace

TEST_P(RefusedFiles, ImageAndUploadLeaveThemOutWithTheFolderOutputsReasonAndWriteTheRest)
{
    const TRefusedCase &c = GetParam();
    if (c.LoseStart) {
        // As Windows leaves a deleted entry above cluster 65535 (only the low half of its
        // start kept) once another file took that low cluster: the other high halves are
        // guesses, and on the stick they hold only zeros.
        const int lost = FileAt(QString::fromUtf8(kLost)), taker = FileAt(QString::fromUtf8(kTaker));
        ASSERT_GE(lost, 0);
        ASSERT_GE(taker, 0);
        TFileInfo &f = Files.List[size_t(lost)].FileInfo;
        ASSERT_TRUE(f.blnDeleted);
        f.FirstCluster = Files.List[size_t(taker)].FileInfo.FirstCluster;
        f.EditFirstClusters().clear();
        f.FirstClustersChanged = false;
        if (c.PickOwnStart) {
            // The preview's first-cluster dialog works the candidates out on the entry: its
            // own start, which a live file holds, is none, nor are the guesses holding zeros.
            FAT.ChangeFileFirstCluster(f);
            EXPECT_TRUE(f.FirstClusters().empty());
        }
    }
    const TSelectedFiles chosen = Chosen(QString::fromUtf8(c.Folder));
    ASSERT_FALSE(chosen.empty());
    FLink.OnGetSelectedFiles = [&](TSelectedFiles &s, bool &e, bool &d) {
        s = chosen;
        e = d = true;
    };
    TRecoveryFileTree tree(FLink);
    tree.CanReplaceSymbols = true;
    tree.Environment.FileExists = [](const QString &, const QString &, const QString &, const QString &, QString &) {
        return rrRenameAll;
    };
    tree.ClearTree(QStringLiteral("STICK"));
    tree.AddFilesToList();

    // What the folder output makes of each file row: the outputs must agree with it.
    std::map<QString, TFolderOutput> expected;  // by the row's path below the top row
    QStringList refusedLines, refusedNames;
    std::vector<int> rows;
    for (std::vector<int> stack{0}; !stack.empty();) {
        const int row = stack.back();
        stack.pop_back();
        rows.push_back(row);
        for (int child : tree.Row(row).Children)
            stack.push_back(child);
    }
    std::sort(rows.begin(), rows.end(), [&](int a, int b) { return tree.NodePath(a) < tree.NodePath(b); });
    for (int row : rows) {
        const TFileTreeRow &r = tree.Row(row);
        if (!r.IsFile)
            continue;
        const int n = FLink.GetFileNumber(r.FileId);
        ASSERT_GE(n, 0);
        const QString path = tree.NodePath(row).section(u'/', 1);
        expected[path] = FolderOutput(n);
        // The link's piecewise read refuses the same files with the same reason.
        const TRecoveryRead head = FLink.GetFileData(n, 0, 4096);
        EXPECT_EQ(head.Ok, !expected[path].Refused) << path.toStdString() << ": " << head.Message.toStdString();
        if (expected[path].Refused) {
            EXPECT_EQ(QStringLiteral("not written: ") + head.Message, expected[path].Reason);
        } else {
            EXPECT_EQ(head.Data, expected[path].Bytes.left(4096)) << path.toStdString();
        }
        // The image names the file by its path, the upload's log by its name after the line
        // that names the file being sent.
        if (expected[path].Refused) {
            refusedLines << tree.NodePath(row) + QStringLiteral(": ") + expected[path].Reason;
            refusedNames << r.Name + QStringLiteral(": ") + expected[path].Reason;
        }
    }
    ASSERT_GT(expected.size(), 3u);
    EXPECT_EQ(!refusedLines.isEmpty(), c.Refuses) << refusedLines.join(u'\n').toStdString();
    if (c.LoseStart) {
        EXPECT_EQ(refusedLines.filter(QStringLiteral("first of Documents.txt: not written: its first cluster ")).filter(
                      QStringLiteral(" belongs to Documents/Documents file número 01.png now: its data was written over")).size(),
                  1)
            << refusedLines.join(u'\n').toStdString();
    }
    if (c.LoseStart && FRecord.size() > 0) {
        // The other files are what the script wrote.
        for (const TStickFile &f : FRecord) {
            const auto it = expected.find(f.Path);
            if (f.Path != QString::fromUtf8(kLost) && it != expected.end()) {
                EXPECT_EQ(sha256(it->second.Bytes), f.Sha256) << f.Path.toStdString();
            }
        }
    }

    {
        SCOPED_TRACE("image");
        TIsoImage image;
        ASSERT_TRUE(image.Build(tree, FLink, {QStringLiteral("STICK"), ifsJoliet})) << image.Failed.join(u'\n').toStdString();
        EXPECT_EQ(image.Refused.join(u'\n').toStdString(), refusedLines.join(u'\n').toStdString());
        const QString iso = FDir.filePath(QStringLiteral("out.iso"));
        TIsoImageWriter writer;
        ASSERT_TRUE(writer.Start(image, iso));
        writer.Wait();
        ASSERT_TRUE(writer.Succeeded()) << writer.Message().toStdString();
        const QString x = FDir.filePath(QStringLiteral("x"));
        const TToolRun extract = RunTool(QStringLiteral("xorriso"), {QStringLiteral("-osirrox"), QStringLiteral("on"),
                                                                     QStringLiteral("-indev"), iso,
                                                                     QStringLiteral("-extract"), QStringLiteral("/"), x});
        ASSERT_TRUE(extract.Ok) << extract.Err.toStdString();
        const std::map<QString, QByteArray> inImage = filesBelow(x);
        for (const auto &[path, o] : expected) {
            const auto it = inImage.find(path);
            if (o.Refused) {
                EXPECT_TRUE(it == inImage.end()) << path.toStdString() << " is in the image";
                continue;
            }
            ASSERT_TRUE(it != inImage.end()) << path.toStdString() << " is not in the image";
            EXPECT_EQ(sha256(it->second), sha256(o.Bytes)) << path.toStdString();
        }
        EXPECT_EQ(inImage.size() + size_t(refusedLines.size()), expected.size());
        // A folder all of whose files were left out is not in the image either.
        EXPECT_EQ(EmptyFoldersBelow(x), QStringList());
    }

    {
        SCOPED_TRACE("upload");
        TFtpTestServer server(TFtpTestServer::Plain);
        QDir().mkpath(server.HomePath(QStringLiteral("dest")));
        TFtpClient client;
        client.SetConnection(server.Connection());
        QStringList log, errors;
        TFtpUploadEnvironment env;
        env.Log = [&](const QString &t, TFtpLogKind k) {
            log << t;
            if (k == TFtpLogKind::Error)
                errors << t;
        };
        TFtpUploadRun run(client, FLink, env);
        run.RemoteDir = QStringLiteral("/dest");
        const bool ok = run.Run(FtpUploadItems(tree));
        EXPECT_EQ(ok, !c.Refuses) << log.join(u'\n').toStdString();
        EXPECT_EQ(run.NotRecovered(), int(refusedLines.size()));
        // One line per refused file with the folder output's reason, and the count last.
        QStringList expectedErrors = refusedNames;
        if (!refusedLines.isEmpty())
            expectedErrors << FtpClientText(refusedLines.size() == 1 ? 63 : 62, {QString::number(refusedLines.size())});
        EXPECT_EQ(errors.join(u'\n').toStdString(), expectedErrors.join(u'\n').toStdString());
        if (!refusedLines.isEmpty()) {
            EXPECT_EQ(log.back().toStdString(), expectedErrors.back().toStdString());
        }
        const std::map<QString, QByteArray> onServer = filesBelow(server.HomePath(QStringLiteral("dest")));
        for (const auto &[path, o] : expected) {
            const auto it = onServer.find(path);
            if (o.Refused) {
                EXPECT_TRUE(it == onServer.end()) << path.toStdString() << " is on the server";
                continue;
            }
            ASSERT_TRUE(it != onServer.end()) << path.toStdString() << " is not on the server";
            EXPECT_EQ(sha256(it->second), sha256(o.Bytes)) << path.toStdString();
        }
        EXPECT_EQ(EmptyFoldersBelow(server.HomePath(QStringLiteral("dest"))), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFiles,
    ::testing::Values(
        TRefusedCase{"a lost start whose guesses hold only zeros", "stick", 0, "Documents", true, false, true},
        TRefusedCase{"the same, its candidates worked out first: none to pick", "stick", 0, "Documents", true, true, true},
        TRefusedCase{"data past the end of a cut copy", "fat32.img", 3, "", false, false, true}),
    [](const ::testing::TestParamInfo<TRefusedCase> &i) {
        return std::string(i.index == 0 ? "LostStart" : i.index == 1 ? "PickedStart" : "CutCopy");
    });
