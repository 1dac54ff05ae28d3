// A file written below a chosen folder is seen there only under its final name and only when
// it is complete: while it is written it has no name (or, on a file system without such
// files, a temporary one), a discarded file leaves nothing, and both roads name it the same.
#include "platform/FileBeneath.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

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

}  // namespace
