// The line of a FAT file whose clusters other files are read from too, gathered from the index
// of what each file is read from (TFATReadFrom::ClaimsOf): the parts it names and the count of
// the rest must be those of the line made from every part (ClaimedClustersParts), however many
// runs begin at one cluster. Layouts made by hand: chains of the other copy that end in one
// stretch, parts that join across the file's own runs and across starts, runs that began
// before the file's run, crossings of walks; then random ones.
#include "engine/e_uDeletedData.h"
#include "engine/fat/e_uFATReadFrom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr Int64 kCb = 512;

QString nameOf(TClusterClaim &c) { return QStringLiteral("F%1").arg(c.Key); }

// The line from every part, as it was gathered before the index was asked a start at a time.
QString everyPart(const TFATReadFrom &Index, std::int64_t Self, const std::vector<TFAT::TRun> &FileRuns, Int64 Size)
{
    std::vector<TClusterClaim> claims;
    Int64 at = 0;
    for (const TFAT::TRun &r : FileRuns) {
        for (const TFATReadFrom::TPart &p : Index.PartsIn(r.First, r.Count, Self)) {
            TClusterClaim c;
            c.FirstByte = at + (p.First - Int64(r.First)) * kCb;
            c.LastByte = std::min(c.FirstByte + p.Count * kCb, Size) - 1;
            c.Key = p.Run->Id;
            c.Read = p.Run->Way == TFATReadFrom::TWay::OtherCopy ? TClaimRead::OtherCopy : TClaimRead::Rest;
            if (c.LastByte >= c.FirstByte)
                claims.push_back(c);
        }
        at += Int64(r.Count) * kCb;
    }
    size_t more = 0;
    const auto [from, to] = Index.CrossingsOf(Self, more);
    for (const TFATReadFrom::TCrossing *x = from; x != to; ++x) {
        TClusterClaim c;
        c.FirstByte = x->FirstByte;
        c.LastByte = x->LastByte;
        c.Key = x->Reader;
        c.Read = TClaimRead::Walk;
        claims.push_back(c);
    }
    return ClaimedClustersParts(claims, nameOf, more);
}

QString gathered(const TFATReadFrom &Index, std::int64_t Self, const std::vector<TFAT::TRun> &FileRuns, Int64 Size)
{
    size_t more = 0;
    const std::vector<TClusterClaim> claims = Index.ClaimsOf(Self, FileRuns, Size, kCb, true, more);
    EXPECT_LE(claims.size(), kClaimsNamed);
    return ClaimedClustersParts(claims, nameOf, more);
}

Int64 sizeOf(const std::vector<TFAT::TRun> &Runs)
{
    Int64 n = 0;
    for (const TFAT::TRun &r : Runs)
        n += r.Count;
    return n * kCb;
}

TFATReadFrom::TRun run(Int64 First, Int64 Count, std::int64_t Id,
                       TFATReadFrom::TWay Way = TFATReadFrom::TWay::OtherCopy)
{
    return {First, Count, Id, 0, Way};
}

struct TLayoutCase {
    const char *Name;
    std::vector<TFATReadFrom::TRun> Runs;
    std::vector<TFATReadFrom::TCrossing> Crossings;  // all of file 1
    size_t MoreCrossings;
    std::vector<TFAT::TRun> FileRuns;  // of file 1
    const char *Says;
};

void PrintTo(const TLayoutCase &c, std::ostream *os) { *os << c.Name; }

std::vector<TFATReadFrom::TRun> stretch(std::int64_t Files)
{
    // Each file's own first cluster (100 + id), then the same 8 clusters from 10.
    std::vector<TFATReadFrom::TRun> runs;
    for (std::int64_t id = 1; id <= Files; ++id) {
        runs.push_back(run(100 + id, 1, id));
        runs.push_back(run(10, 8, id));
    }
    return runs;
}

const TLayoutCase kLayouts[] = {
    {"stretch of 2,000 chains: four named, the other 1,995 counted once each", stretch(2000), {}, 0, {{101, 1}, {10, 8}},
     "bytes 512 to 4607 lie in clusters that the deleted F2 is read from: the other copy of the FAT still holds its "
     "chain; bytes 512 to 4607 lie in clusters that the deleted F3 is read from: the other copy of the FAT still holds "
     "its chain; bytes 512 to 4607 lie in clusters that the deleted F4 is read from: the other copy of the FAT still "
     "holds its chain; bytes 512 to 4607 lie in clusters that the deleted F5 is read from: the other copy of the FAT "
     "still holds its chain; and 1995 more parts"},
    {"a walk's crossings kept and counted beside the stretch",
     stretch(30),
     {{1, 40, 512, 1023}, {1, 41, 512, 4607}},
     7,
     {{101, 1}, {10, 8}},
     "bytes 512 to 4607 lie in clusters that the deleted F2 is read from: the other copy of the FAT still holds its "
     "chain; bytes 512 to 4607 lie in clusters that the deleted F3 is read from: the other copy of the FAT still holds "
     "its chain; bytes 512 to 4607 lie in clusters that the deleted F4 is read from: the other copy of the FAT still "
     "holds its chain; bytes 512 to 4607 lie in clusters that the deleted F5 is read from: the other copy of the FAT "
     "still holds its chain; and 34 more parts"},
    // F2's rest began before the file's run and reaches its first cluster; F3's runs follow
    // each other in the file's bytes across the file's two runs and three starts: one part.
    {"parts of one file joined across runs and starts",
     {run(15, 6, 2, TFATReadFrom::TWay::Rest), run(20, 2, 3), run(22, 3, 3), run(30, 1, 3), run(31, 1, 4)},
     {},
     0,
     {{20, 5}, {30, 2}},
     "bytes 0 to 511 lie in clusters that F2's rest is read from: its chain ends in both copies; bytes 0 to 3071 lie "
     "in clusters that the deleted F3 is read from: the other copy of the FAT still holds its chain; bytes 3072 to "
     "3583 lie in clusters that the deleted F4 is read from: the other copy of the FAT still holds its chain"},
    // Its own runs in the index are never its claim.
    {"the file's own runs left out", {run(20, 4, 1), run(20, 2, 2), run(20, 6, 3)}, {}, 0, {{20, 4}},
     "bytes 0 to 1023 lie in clusters that the deleted F2 is read from: the other copy of the FAT still holds its "
     "chain; bytes 0 to 2047 lie in clusters that the deleted F3 is read from: the other copy of the FAT still holds "
     "its chain"},
};

class FatReadFromClaims : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(FatReadFromClaims, NameWhatTheLineOfEveryPartNamesAndCountTheRest)
{
    const TLayoutCase &c = GetParam();
    TFATReadFrom index;
    index.Runs = c.Runs;
    index.Finish();
    index.Crossings = c.Crossings;
    if (c.MoreCrossings > 0)
        index.MoreCrossings = {{1, c.MoreCrossings}};
    const Int64 size = sizeOf(c.FileRuns);
    const QString line = gathered(index, 1, c.FileRuns, size);
    EXPECT_EQ(line.toStdString(), c.Says);
    // Where no file is both a run's and a crossing's, the line of every part says the same.
    if (c.Crossings.empty()) {
        EXPECT_EQ(line.toStdString(), everyPart(index, 1, c.FileRuns, size).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FatReadFromClaims, ::testing::ValuesIn(kLayouts));

// Random layouts: runs of up to 300 files, many of them at a few clusters, each file's runs apart
// from each other; the file's own runs anywhere (in the index too); crossings of walkers apart
// from the files of the runs. Both ways give the same line.
TEST(FatReadFromClaimsRandom, GiveTheLineOfEveryPart)
{
    std::mt19937 rnd(89);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        TFATReadFrom index;
        // Every fourth round hundreds of files, most of them at one or two clusters.
        const int files = round % 4 == 0 ? pick(50, 300) : pick(1, 40), clusters = pick(8, 60);
        std::vector<int> starts;  // a few clusters where many runs begin
        for (int k = pick(1, round % 4 == 0 ? 2 : 4); k > 0; --k)
            starts.push_back(pick(0, clusters - 1));
        for (std::int64_t id = 1; id <= files; ++id) {
            std::vector<char> taken(size_t(clusters + 8), 0);
            for (int k = pick(0, 4); k > 0; --k) {
                const Int64 first = pick(0, 2) == 0 ? pick(0, clusters - 1) : starts[size_t(pick(0, int(starts.size()) - 1))];
                const Int64 count = pick(1, 6);
                if (std::any_of(taken.begin() + first, taken.begin() + first + count, [](char t) { return t != 0; }))
                    continue;
                std::fill(taken.begin() + first, taken.begin() + first + count, 1);
                index.Runs.push_back(run(first, count, id, pick(0, 3) == 0 ? TFATReadFrom::TWay::Rest : TFATReadFrom::TWay::OtherCopy));
            }
        }
        index.Finish();
        const std::int64_t self = pick(1, files);
        std::vector<TFAT::TRun> fileRuns;
        std::vector<char> taken(size_t(clusters + 8), 0);
        for (int k = pick(1, 4); k > 0; --k) {
            const int first = pick(0, clusters - 1), count = pick(1, 8);
            if (std::any_of(taken.begin() + first, taken.begin() + first + count, [](char t) { return t != 0; }))
                continue;
            std::fill(taken.begin() + first, taken.begin() + first + count, 1);
            fileRuns.push_back({Cardinal(first), Cardinal(count)});
        }
        if (fileRuns.empty())
            continue;
        // Its size may end inside its last cluster, or before its last run.
        const Int64 size = std::max<Int64>(1, sizeOf(fileRuns) - pick(0, int(kCb) * 3));
        for (int k = pick(0, 3); k > 0; --k) {
            const Int64 first = Int64(pick(0, int(size / kCb))) * kCb;
            index.Crossings.push_back({self, 1000 + pick(0, 5), first, std::min<Int64>(size, first + pick(1, 3) * kCb) - 1});
        }
        if (pick(0, 1) == 0)
            index.MoreCrossings = {{self, size_t(pick(1, 9))}};
        EXPECT_EQ(gathered(index, self, fileRuns, size).toStdString(), everyPart(index, self, fileRuns, size).toStdString());
    }
}

}  // namespace
