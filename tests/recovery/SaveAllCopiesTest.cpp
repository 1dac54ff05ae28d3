// A deleted FAT32 picture with two first clusters that begin as a PNG (the planted low one first,
// in the order of their high halves: a PNG's row says nothing of how it ends), saved through the
// save walk and the engine's writer with the first-cluster question answered "Save All": each copy's
// name is settled as any file's, against a file of the user's standing in the target, every
// copy is counted and named with its candidate, and no copy's failure fails the others.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSaveWalk.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

const QByteArray kPngStart = QByteArray::fromHex("89504E470D0A1A0A");
const char *const kName = "high sunset.png";

struct TCopiesCase {
    const char *What;
    TRenameResult Answer;      // to the question about the user's "high sunset (2).png"
    int Written;               // files counted written
    int Skipped;
    const char *SecondCopy;    // the name the second copy is written under; "" none
    bool UsersFileKept;        // the user's file still holds its own bytes
};

void PrintTo(const TCopiesCase &c, std::ostream *os) { *os << c.What; }

class SaveAllCopies : public ::testing::TestWithParam<TCopiesCase> {
protected:
    void SetUp() override
    {
        if (!haveFixture(QStringLiteral("fat32-hiword.img")))
            GTEST_SKIP() << "fixture fat32-hiword.img missing";
        ASSERT_TRUE(FDir.isValid());
        const QRegularExpression note(QStringLiteral("real first cluster (\\d+), left (\\d+)"));
        for (const FixtureEntry &r : ReadFixtureRecord(QStringLiteral("fat32-hiword")))
            if (r.path == QLatin1String(kName) && !r.damage) {
                FSha = r.sha;
            } else if (r.path == QLatin1String(kName)) {
                const QRegularExpressionMatch m = note.match(r.note);
                ASSERT_TRUE(m.hasMatch()) << r.note.toStdString();
                FReal = m.captured(1).toLongLong();
                FLow = m.captured(2).toLongLong();
            }
        ASSERT_TRUE(FLow > 0 && FReal > 0xFFFF && !FSha.isEmpty());
        // A PNG start planted where the picture's low half points: a second candidate.
        InstallEngine();
        Files.List.clear();
        Drives.List.clear();
        CloseDriveHandle();
        QByteArray image = readWholeFile(fixturePath(QStringLiteral("fat32-hiword.img")));
        const qint64 at = Fat32ClusterOffset(image.left(512), FLow);
        ASSERT_TRUE(at > 0 && at + kPngStart.size() < image.size()) << at;
        image.replace(qsizetype(at), kPngStart.size(), kPngStart);
        Fat32FreeCluster(image, FLow);
        const QString copy = FDir.filePath(QStringLiteral("twice.img"));
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(image) == image.size());
        f.close();
        ASSERT_TRUE(Drives.Mount(copy));
        Drives.GetInfo(0, true, true, false);
        blnAnalysing = true;
        AnalyseDrive(0);
        blnAnalysing = false;
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFileInfo &fi = Files.List[i].FileInfo;
            if (fi.blnDeleted && !fi.blnFolder && fi.strName == QLatin1String(kName))
                FEntry = int(i);
        }
        ASSERT_GE(FEntry, 0);
        FAT.OnShowChangeFirstClusterForm = [](TFile &, bool, bool) { return 10; };
    }

    void TearDown() override
    {
        FAT.OnShowChangeFirstClusterForm = nullptr;
        RecoveryMasterLink.ResetToDefaults();
        RecoveryMasterLink.OnGetSelectedFiles = nullptr;
        blnRecovering = false;
        Files.List.clear();
        Drives.List.clear();
        CloseDriveHandle();
    }

    QTemporaryDir FDir;
    QString FSha;
    Int64 FReal = 0, FLow = 0;
    int FEntry = -1;
};

TEST_P(SaveAllCopies, EachCopyIsNamedAsAnyFileAndCounted)
{
    const TCopiesCase &c = GetParam();
    const QString target = FDir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(target));
    const QByteArray users = "the user's own picture";
    {
        QFile own(target + QStringLiteral("/high sunset (2).png"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly) && own.write(users) == users.size());
    }
    RecoveryMasterLink.ResetToDefaults();
    const TFileId id = Files.List[size_t(FEntry)].Id;
    RecoveryMasterLink.OnGetSelectedFiles = [id](TSelectedFiles &s, bool &e, bool &d) {
        s = {{id, false}};
        e = d = true;
    };
    TSaveOptions o;
    o.Target = target;
    TSaveEnvironment env = SystemSaveEnvironment();
    QStringList asked;
    env.FileExists = [&](const QString &Name, const QString &Standing, const QString &, const QString &Proposal, bool,
                         QString &NewName) {
        asked << Name + QLatin1Char('|') + Standing + QLatin1Char('|') + Proposal;
        NewName = QStringLiteral("typed.png");
        return c.Answer;
    };
    env.Pump = [] {};
    blnRecovering = true;
    const TSaveSummary s = TSaveWalk(RecoveryMasterLink, o, env).Run();
    blnRecovering = false;

    // The question names the file as found and the name that stands there.
    ASSERT_EQ(asked.size(), 1) << asked.join(u'\n').toStdString();
    EXPECT_EQ(asked[0], QStringLiteral("high sunset.png|high sunset (2).png|high sunset (3).png"));
    EXPECT_TRUE(s.Failures.empty()) << s.Failures[0].Name.toStdString() << ": " << s.Failures[0].Reason.toStdString();
    EXPECT_EQ(s.Written, c.Written);
    EXPECT_EQ(s.Skipped, c.Skipped);
    const QByteArray first = readWholeFile(target + QStringLiteral("/high sunset.png"));
    EXPECT_TRUE(first.startsWith(kPngStart));
    EXPECT_NE(sha256(first), FSha) << "the first copy is read from the planted start";
    EXPECT_EQ(readWholeFile(target + QStringLiteral("/high sunset (2).png")) == users, c.UsersFileKept);
    // Every copy written is named with the candidate it was read from.
    QStringList copies;
    for (const TSaveCopy &k : s.Copies)
        copies << k.Written + QStringLiteral("@") + QString::number(k.FirstCluster);
    QStringList expected{QStringLiteral("high sunset.png@%1").arg(FLow)};
    if (*c.SecondCopy) {
        expected << QStringLiteral("%1@%2").arg(QLatin1String(c.SecondCopy)).arg(FReal);
        EXPECT_EQ(sha256(readWholeFile(target + QLatin1Char('/') + QLatin1String(c.SecondCopy))), FSha)
            << c.SecondCopy << " is the picture";
    }
    EXPECT_EQ(copies, expected);
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 2 + (*c.SecondCopy && c.UsersFileKept ? 1 : 0));
}

const TCopiesCase kCopiesCases[] = {
    {"RenameAll", rrRenameAll, 2, 0, "high sunset (3).png", true},
    {"Rename", rrRename, 2, 0, "typed.png", true},
    {"Replace", rrReplace, 2, 0, "high sunset (2).png", false},
    {"Skip", rrSkip, 1, 1, "", true},
};
INSTANTIATE_TEST_SUITE_P(Answers, SaveAllCopies, ::testing::ValuesIn(kCopiesCases),
                         [](const auto &info) { return std::string(info.param.What); });

}  // namespace
