// The writer threads the save walk hands small files to: every job runs once, what it did is
// seen by the thread that waits for its ticket (in any order of waiting), the thread that adds
// waits for room when the jobs not yet run hold too much, a job that throws stops neither the
// pool nor a wait, jobs added after the end run where they are added, and files written by the
// jobs below a folder are all there whole when the pool has finished, also into many folders
// under an open-file limit below what the threads would keep open at their own bound.
#include "platform/FileBeneath.h"
#include "platform/WriteBehind.h"
#include "tests/support/OpenFileLimit.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using plendor::TWriteBehind;

// Ends the suite, saying what it waited for, when a scope outlasts a generous bound: a pool
// that never wakes its threads would otherwise hang the run without a word.
class Watchdog {
public:
    explicit Watchdog(std::string What) : m_what(std::move(What))
    {
        const int ms = plendor::test::WaitBoundMs(120000);
        m_thread = std::thread([this, ms] {
            std::unique_lock lock(m_lock);
            if (!m_ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; })) {
                std::fprintf(stderr, "still waiting after %d ms for %s\n", ms, m_what.c_str());
                std::fflush(stderr);
                std::abort();
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }

private:
    std::string m_what;
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

struct PoolCase {
    const char *name;
    int threads;
    std::size_t bytes;  // what each job says it holds
    int jobs;
};

void PrintTo(const PoolCase &c, std::ostream *os) { *os << c.name; }

// Tiny jobs in a number that is no multiple of the wake count (the last ones wake nobody by
// themselves); large ones, two of which never fit the room at once, so that Add waits.
const PoolCase kPoolCases[] = {
    {"OneThreadTinyJobs", 1, 16, 101},
    {"ThreeThreadsTinyJobs", 3, 16, 1001},
    {"OneThreadJobsThatFillTheRoom", 1, TWriteBehind::kHeldBytes / 2 + 1, 12},
    {"ThreeThreadsJobsThatFillTheRoom", 3, TWriteBehind::kHeldBytes / 2 + 1, 12},
};

class WriteBehindPool : public ::testing::TestWithParam<PoolCase> {};

TEST_P(WriteBehindPool, EveryJobRunsOnceAndIsSeenAfterItsTicket)
{
    const PoolCase &c = GetParam();
    const Watchdog dog(std::string("the jobs of ") + c.name);
    std::vector<std::atomic<int>> runs(std::size_t(c.jobs));
    std::vector<int> written(std::size_t(c.jobs), 0);  // plain: seen through the pool's own ordering
    std::atomic<int> started {0};
    std::vector<TWriteBehind::TTicket> tickets;
    TWriteBehind pool(c.threads);
    const bool fillsRoom = c.bytes > TWriteBehind::kHeldBytes / 2;
    for (int i = 0; i < c.jobs; ++i) {
        tickets.push_back(pool.Add(
            [&, i] {
                ++started;
                ++runs[std::size_t(i)];
                written[std::size_t(i)] = i + 1;
            },
            c.bytes));
        // Two such jobs never wait side by side: when Add returns, every earlier one has been
        // taken by a thread (at most one per thread taken and not yet begun).
        if (fillsRoom && i > 0)
            EXPECT_GE(started.load(), i - c.threads) << "Add of job " << i << " did not wait for room";
    }
    // The last first, then the others from the end: each wait sees what its job wrote.
    pool.Wait(tickets.back());
    EXPECT_EQ(written.back(), c.jobs);
    for (int i = c.jobs - 2; i >= 0; --i) {
        pool.Wait(tickets[std::size_t(i)]);
        EXPECT_EQ(written[std::size_t(i)], i + 1) << "job " << i;
    }
    QString problem;
    EXPECT_TRUE(pool.Finish(problem)) << problem.toStdString();
    for (int i = 0; i < c.jobs; ++i)
        EXPECT_EQ(runs[std::size_t(i)].load(), 1) << "job " << i;

    // Nobody is left to run a later job: it runs on the thread that adds it.
    const std::thread::id adder = std::this_thread::get_id();
    std::thread::id ranOn;
    const TWriteBehind::TTicket late = pool.Add([&] { ranOn = std::this_thread::get_id(); }, c.bytes);
    EXPECT_EQ(ranOn, adder);
    pool.Wait(late);
    EXPECT_TRUE(pool.Finish(problem)) << problem.toStdString();
}

TEST_P(WriteBehindPool, AJobThatThrowsStopsNeitherThePoolNorAWait)
{
    const PoolCase &c = GetParam();
    const Watchdog dog(std::string("the jobs around thrown ones of ") + c.name);
    std::vector<std::atomic<int>> runs(std::size_t(c.jobs));
    std::vector<TWriteBehind::TTicket> tickets;
    TWriteBehind pool(c.threads);
    for (int i = 0; i < c.jobs; ++i)
        tickets.push_back(pool.Add(
            [&, i] {
                ++runs[std::size_t(i)];
                if (i % 5 == 0)
                    throw std::runtime_error("the job failed");
            },
            c.bytes));
    // A thrown job counts as run: its wait returns, and so do the ones after it.
    for (const TWriteBehind::TTicket t : tickets)
        pool.Wait(t);
    QString problem;
    EXPECT_TRUE(pool.Finish(problem)) << problem.toStdString();
    for (int i = 0; i < c.jobs; ++i)
        EXPECT_EQ(runs[std::size_t(i)].load(), 1) << "job " << i;
}

INSTANTIATE_TEST_SUITE_P(Pools, WriteBehindPool, ::testing::ValuesIn(kPoolCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Files written by the pool's jobs into folders they make side by side: after Finish each is
// there under its name, whole, and none failed.
TEST(WriteBehind, FilesWrittenByTheJobsAreThereWholeAfterFinish)
{
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads == 1 ? "one writer" : "three writers");
        const Watchdog dog("the pool's files to be written");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const int kFiles = 600;
        auto contentOf = [](int i) {
            return QByteArray("file ") + QByteArray::number(i) + QByteArray(std::size_t(i % 97) * 37, char('a' + i % 26));
        };
        auto nameOf = [](int i) { return QStringLiteral("Folder %1/sub/f%2.bin").arg(i % 7).arg(i); };
        std::mutex problemsLock;
        QStringList problems;
        {
            TWriteBehind pool(threads);
            for (int i = 0; i < kFiles; ++i) {
                const QByteArray data = contentOf(i);
                const QString name = nameOf(i);
                const QString root = dir.path();
                pool.Add(
                    [&, data, name, root] {
                        plendor::TFileBeneath out;
                        QString problem;
                        bool ok = out.Create(root, name, problem)
                                  && ::pwrite(out.Handle(), data.constData(), std::size_t(data.size()), 0) == data.size()
                                  && out.Commit(problem, false);
                        if (!ok) {
                            std::lock_guard lock(problemsLock);
                            problems << name + QStringLiteral(": ") + problem;
                        }
                    },
                    std::size_t(data.size()));
            }
            QString problem;
            EXPECT_TRUE(pool.Finish(problem)) << problem.toStdString();
        }
        EXPECT_EQ(problems, QStringList());
        int whole = 0;
        for (int i = 0; i < kFiles; ++i) {
            QFile f(dir.filePath(nameOf(i)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nameOf(i).toStdString() << " is missing";
            if (f.readAll() == contentOf(i)) {
                ++whole;
            } else {
                ADD_FAILURE() << nameOf(i).toStdString() << " does not hold what its job wrote";
            }
        }
        EXPECT_EQ(whole, kFiles);
        // Nothing but the files: no temporary name is left behind.
        int entries = 0;
        for (int k = 0; k < 7; ++k)
            entries += int(QDir(dir.filePath(QStringLiteral("Folder %1/sub").arg(k)))
                               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                               .size());
        EXPECT_EQ(entries, kFiles);
    }
}

// Writes the file Name below Root as the save's jobs do; empty, or what stood in the way.
QString writeBelow(const QString &Root, const QString &Name, const QByteArray &Data)
{
    plendor::TFileBeneath out;
    QString problem;
    if (out.Create(Root, Name, problem) && ::pwrite(out.Handle(), Data.constData(), std::size_t(Data.size()), 0) == Data.size()
        && out.Commit(problem, false))
        return {};
    return Name + QStringLiteral(": ") + (problem.isEmpty() ? QStringLiteral("not written") : problem);
}

// Many folders, their files one after another as the save walk hands them over, under an
// open-file limit far below what the writer threads would keep at their own bound: the folders
// all threads keep stay within a part of the limit, and every file is written.
TEST(WriteBehind, TheThreadsKeepTheirFoldersWithinTheOpenFileLimit)
{
    const Watchdog dog("the files of many folders to be written");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int kFolders = 100, kPerFolder = 12;
    std::mutex problemsLock;
    QStringList problems;
    {
        const plendor::test::OpenFileLimit limit(128);
        if (!limit.Ok())
            GTEST_SKIP() << "the open-file limit cannot be lowered here";
        // The adding thread keeps folders of its own, as the walk's does.
        plendor::TSyncBatch batch;
        TWriteBehind pool(4);
        for (int f = 0; f < kFolders; ++f) {
            QString problem;
            plendor::TFileBeneath folder;
            if (!folder.MakeFolders(dir.path(), QStringLiteral("D%1").arg(f, 3, 10, QLatin1Char('0')), problem))
                problems << problem;
            for (int i = 0; i < kPerFolder; ++i) {
                const QString name = QStringLiteral("D%1/f%2.txt").arg(f, 3, 10, QLatin1Char('0')).arg(i);
                pool.Add(
                    [&, name, root = dir.path()] {
                        if (const QString why = writeBelow(root, name, name.toUtf8()); !why.isEmpty()) {
                            std::lock_guard lock(problemsLock);
                            problems << why;
                        }
                    },
                    64);
            }
        }
        QString problem;
        EXPECT_TRUE(pool.Finish(problem)) << problem.toStdString();
        EXPECT_TRUE(batch.Flush(problem)) << problem.toStdString();
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " files not written, the first: " << problems.value(0).toStdString();
    int whole = 0;
    for (int f = 0; f < kFolders; ++f)
        for (int i = 0; i < kPerFolder; ++i) {
            const QString name = QStringLiteral("D%1/f%2.txt").arg(f, 3, 10, QLatin1Char('0')).arg(i);
            QFile file(dir.filePath(name));
            whole += file.open(QIODevice::ReadOnly) && file.readAll() == name.toUtf8();
        }
    EXPECT_EQ(whole, kFolders * kPerFolder);
}

}  // namespace
