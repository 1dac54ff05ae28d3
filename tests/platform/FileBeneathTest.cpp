// A file written below a chosen folder is seen there only under its final name and only when
// it is complete: while it is written it has no name (or, on a file system without such
// files, a temporary one), a discarded file leaves nothing, and both roads name it the same. A
// file that meets the open-file limit is tried again once its batch closed the folders it keeps.
#include "platform/FileBeneath.h"
#include "tests/support/OpenFileLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct RoadGuard {
    explicit RoadGuard(bool named) { plendor::TFileBeneath::ActAsIfLacking({named, false, false}); }
    ~RoadGuard() { plendor::TFileBeneath::ActAsIfLacking({}); }
};

TEST(FileBeneath, AFileIsSeenOnlyUnderItsFinalNameAndOnlyWhenComplete)
{
    const struct Road {
        const char *name;
        bool refuseUnnamed;
    } roads[] = {{"a file without a name", false}, {"a temporary name, where unnamed files are refused", true}};
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        const RoadGuard guard(road.refuseUnnamed);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("Docs"));
        for (const bool commit : {true, false}) {
            SCOPED_TRACE(commit ? "committed" : "discarded");
            plendor::TFileBeneath out;
            QString problem;
            ASSERT_TRUE(out.Create(dir.path(), QStringLiteral("Docs/a.txt"), problem)) << problem.toStdString();
            if (!road.refuseUnnamed && !out.Unnamed())
                GTEST_SKIP() << "the temporary folder's file system makes no files without a name";
            EXPECT_EQ(out.Unnamed(), !road.refuseUnnamed);
            ASSERT_EQ(::pwrite(out.Handle(), "recovered", 9, 0), 9);
            const QStringList whileWritten = entries(folder);
            if (road.refuseUnnamed) {
                ASSERT_EQ(whileWritten.size(), 1);
                EXPECT_TRUE(whileWritten[0].startsWith(QLatin1String(".plendor-")));
            } else {
                EXPECT_EQ(whileWritten, QStringList());
            }
            if (commit) {
                ASSERT_TRUE(out.Commit(problem, false)) << problem.toStdString();
                EXPECT_EQ(entries(folder), QStringList{QStringLiteral("a.txt")});
                QFile f(folder + QStringLiteral("/a.txt"));
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), QByteArray("recovered"));
                ASSERT_TRUE(f.remove());
            } else {
                out.Discard();
                EXPECT_EQ(entries(folder), QStringList());
            }
        }
    }
}


// Writes the file Name below Root and names it; empty, or what stood in the way.
QString writeBelow(const QString &Root, const QString &Name, const QByteArray &Data)
{
    plendor::TFileBeneath out;
    QString problem;
    if (out.Create(Root, Name, problem) && ::pwrite(out.Handle(), Data.constData(), std::size_t(Data.size()), 0) == Data.size()
        && out.Commit(problem, false))
        return {};
    return Name + QStringLiteral(": ") + (problem.isEmpty() ? QStringLiteral("not written") : problem);
}

// A file that meets the open-file limit though its batch keeps folders open: the batch closes
// those no file is being written in, and the file is written.
TEST(FileBeneathBatch, AFileThatMeetsTheOpenFileLimitIsTriedAgainWithTheKeptFoldersClosed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const plendor::test::OpenFileLimit limit(256);
    if (!limit.Ok())
        GTEST_SKIP() << "the open-file limit cannot be lowered here";
    plendor::TSyncBatch batch;
    for (int f = 0; f < 20; ++f)
        ASSERT_EQ(writeBelow(dir.path(), QStringLiteral("kept %1/a.txt").arg(f), "a"), QString());
    // Every descriptor the limit leaves taken, as other work of the process would take them.
    std::vector<int> taken{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
    ASSERT_GE(taken[0], 0);
    for (int fd; (fd = ::fcntl(taken[0], F_DUPFD_CLOEXEC, 0)) >= 0;)
        taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    const QString why = writeBelow(dir.path(), QStringLiteral("new folder/b.txt"), "b");
    for (const int fd : taken)
        ::close(fd);
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    QFile b(dir.filePath(QStringLiteral("new folder/b.txt")));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("b"));
}

}  // namespace
