// The line of a FAT file whose clusters other files are read from too, gathered from the index
// of what each file is read from (TFATReadFrom::ClaimsOf): the parts it names and the count of
// the rest must be those of the line made from every part (ClaimedClustersParts), however many
// runs begin at one cluster. Layouts made by hand: chains of the other copy that end in one
// stretch, parts that join across the file's own runs and across starts, runs that began
// before the file's run, crossings of walks, walks kept past a bound lowered for the test;
// then random ones.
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

// A deleted file read over the free clusters: its walk, and the byte of its data from which
// the index does not hold it as its own.
struct TWalker {
    std::int64_t Reader;
    std::vector<TFAT::TRun> Walk;
    Int64 From = 0;
};

TClaimRead readOf(TFATReadFrom::TWay Way)
{
    switch (Way) {
    case TFATReadFrom::TWay::OtherCopy:
        return TClaimRead::OtherCopy;
    case TFATReadFrom::TWay::FreeStart:
        return TClaimRead::FreeStart;
    case TFATReadFrom::TWay::LiveOtherCopy:
        return TClaimRead::LiveOtherCopy;
    case TFATReadFrom::TWay::Listing:
        return TClaimRead::Listing;
    case TFATReadFrom::TWay::Rest:
        break;
    }
    return TClaimRead::Rest;
}

// The line from every part, as the line joins them (ClaimedClustersParts): each run of
// another file in the file's clusters, each crossing given, and each walk's clusters from its
// From on that lie in a run of the file in the index, a part per run of the walk and of the
// file, whatever the index keeps. More: parts given as not kept, the least there are.
QString everyPart(const TFATReadFrom &Index, std::int64_t Self, const std::vector<TFAT::TRun> &FileRuns, Int64 Size,
                  const std::vector<TFATReadFrom::TCrossing> &Crossings, const std::vector<TWalker> &Walkers, size_t More)
{
    std::vector<TClusterClaim> claims;
    Int64 at = 0;
    for (const TFAT::TRun &r : FileRuns) {
        for (const TFATReadFrom::TPart &p : Index.PartsIn(r.First, r.Count, Self)) {
            TClusterClaim c;
            c.FirstByte = at + (p.First - Int64(r.First)) * kCb;
            c.LastByte = std::min(c.FirstByte + p.Count * kCb, Size) - 1;
            c.Key = p.Run->Id;
            c.Read = readOf(p.Run->Way);
            if (c.LastByte >= c.FirstByte)
                claims.push_back(c);
        }
        at += Int64(r.Count) * kCb;
    }
    for (const TFATReadFrom::TCrossing &x : Crossings) {
        if (x.Owner != Self)
            continue;
        TClusterClaim c;
        c.FirstByte = x.FirstByte;
        c.LastByte = x.LastByte;
        c.Key = x.Reader;
        c.Read = TClaimRead::Walk;
        claims.push_back(c);
    }
    for (const TWalker &w : Walkers) {
        if (w.Reader == Self)
            continue;
        Int64 walked = 0;
        for (const TFAT::TRun &r : w.Walk) {
            // The clusters of this run of the walk past its From.
            const Int64 skip = std::clamp<Int64>((w.From - walked + kCb - 1) / kCb, 0, r.Count);
            walked += Int64(r.Count) * kCb;
            const Int64 first = Int64(r.First) + skip, end = Int64(r.First) + r.Count;
            for (const TFATReadFrom::TRun &mine : Index.Runs) {
                const Int64 a = std::max(first, mine.First), b = std::min(end, mine.First + mine.Count);
                if (mine.Id != Self || a >= b)
                    continue;
                TClusterClaim c;
                c.FirstByte = mine.Byte + (a - mine.First) * kCb;
                c.LastByte = std::min(c.FirstByte + (b - a) * kCb, Size) - 1;
                c.Key = w.Reader;
                c.Read = TClaimRead::Walk;
                if (c.LastByte >= c.FirstByte)
                    claims.push_back(c);
            }
        }
    }
    return ClaimedClustersParts(claims, nameOf, TMoreParts(More, More > 0));
}

QString gathered(const TFATReadFrom &Index, std::int64_t Self, const std::vector<TFAT::TRun> &FileRuns, Int64 Size)
{
    TMoreParts more;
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
                       TFATReadFrom::TWay Way = TFATReadFrom::TWay::OtherCopy, Int64 Byte = 0)
{
    return {First, Count, Id, Byte, Way};
}

struct TLayoutCase {
    std::string Name;
    std::vector<TFATReadFrom::TRun> Runs;
    std::vector<TFATReadFrom::TCrossing> Crossings;  // all of file 1
    size_t MoreCrossings;
    std::vector<TFAT::TRun> FileRuns;  // of file 1
    std::string Says;
    std::vector<TWalker> Walkers = {};
    size_t Kept = TFATReadFrom::kCrossingsKept;  // the bound of the crossings kept
};

void PrintTo(const TLayoutCase &c, std::ostream *os) { *os << c.Name; }

// The index made as the volume's is: its runs, then the walks of the deleted files over them.
void make(TFATReadFrom &Index, const std::vector<TFATReadFrom::TRun> &Runs, const std::vector<TFATReadFrom::TCrossing> &Crossings,
          const std::vector<TWalker> &Walkers, std::int64_t Self, Int64 Size, size_t Kept = TFATReadFrom::kCrossingsKept)
{
    Index.Runs = Runs;
    Index.Sizes[Self] = Size;
    Index.Finish();
    Index.Crossings = Crossings;
    for (const TWalker &w : Walkers)
        Index.Cross(w.Reader, w.Walk, w.From, kCb, Kept);
    Index.FinishCrossings();
}

// The parts a line holds: those it names and the count after them; AtLeast where it says the
// count is the least there are.
struct TLineCount {
    size_t Parts = 0;
    bool AtLeast = false;
};

TLineCount countOf(const std::string &Line)
{
    TLineCount c;
    for (size_t at = 0; (at = Line.find("bytes ", at)) != std::string::npos; at += 6)
        if (at == 0 || Line.compare(at - 2, 2, "; ") == 0)
            ++c.Parts;
    const size_t more = Line.rfind("and ");
    if (more == std::string::npos || Line.find(" more parts", more) == std::string::npos)
        return c;
    std::string count = Line.substr(more + 4);
    if (count.rfind("perhaps", 0) == 0) {
        c.AtLeast = true;
        return c;
    }
    if (count.rfind("at least ", 0) == 0) {
        c.AtLeast = true;
        count = count.substr(9);
    }
    c.Parts += std::stoul(count);
    return c;
}

// A line made with the bound lowered against the line of every part: the same where it says
// a count plainly, and never more parts than there are where it says the least.
void expectLeast(const std::string &Line, const std::string &Every)
{
    const TLineCount got = countOf(Line), all = countOf(Every);
    if (!got.AtLeast)
        EXPECT_EQ(Line, Every);
    else
        EXPECT_LE(got.Parts, all.Parts) << Line << "\n" << Every;
}

// A live file whose rest is read on past its break over 21 stretches between clusters live
// files hold, and 20 deleted files each read over the end of one stretch and the start of the
// next (skipping the live cluster between): two crossings of the rest each, whose bytes follow
// each other, one part of the line.
TLayoutCase restCrossedByWalkers()
{
    TLayoutCase c{"a rest crossed by 20 walks, two crossings each that the line joins: 16 more", {}, {}, 0, {{50, 10}}, ""};
    for (int k = 0; k <= 20; ++k) {
        c.FileRuns.push_back({Cardinal(100 + 3 * k), 2});
        c.Runs.push_back(run(100 + 3 * k, 2, 1, TFATReadFrom::TWay::Rest, (10 + 2 * k) * kCb));
    }
    for (int i = 0; i < 20; ++i)
        c.Walkers.push_back({1000 + i, {{Cardinal(100 + 3 * i + 1), 1}, {Cardinal(100 + 3 * i + 3), 1}}});
    c.Says = "bytes 5632 to 6655 lie in clusters that the deleted F1000 is read from too; bytes 6656 to 7679 lie in "
             "clusters that the deleted F1001 is read from too; bytes 7680 to 8703 lie in clusters that the deleted F1002 "
             "is read from too; bytes 8704 to 9727 lie in clusters that the deleted F1003 is read from too; and 16 more parts";
    return c;
}

// A live entry read as contiguous from its free first cluster, over the first clusters of K
// deleted files read through their chains in the other copy, each of one cluster, each read on
// from there over the free clusters past the one after it: two parts of the line each.
TLayoutCase freeStartCrossedByChains(int K)
{
    TLayoutCase c{"a free start crossed by " + std::to_string(K) + " chains walked on past their end: 2K - 4 more",
                  {run(1000, 4 * K, 1, TFATReadFrom::TWay::FreeStart)},
                  {},
                  0,
                  {{1000, Cardinal(4 * K)}},
                  ""};
    for (int i = 0; i < K; ++i) {
        const Cardinal first = Cardinal(1000 + 4 * i);
        c.Runs.push_back(run(first, 1, 2 + i));
        c.Walkers.push_back({2 + i, {{first, 1}, {first + 2, 1}, {first + 3, 1}}, kCb});
    }
    c.Says = "bytes 0 to 511 lie in clusters that the deleted F2 is read from: the other copy of the FAT still holds its "
             "chain; bytes 1024 to 2047 lie in clusters that the deleted F2 is read from too; bytes 2048 to 2559 lie in "
             "clusters that the deleted F3 is read from: the other copy of the FAT still holds its chain; bytes 3072 to "
             "4095 lie in clusters that the deleted F3 is read from too; and "
             + std::to_string(2 * K - 4) + " more parts";
    return c;
}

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

// A rest read on over 40 clusters apart from each other (live ones between), its bytes one
// after another, and a deleted file read over the same 40: 40 crossings its line joins as one.
// With the bound at 5 and 3 kept before it, that walk is kept whole.
TLayoutCase walkAtTheBound()
{
    TLayoutCase c{"the walk the bound falls in is kept whole: its 40 crossings one part",
                  {run(300, 3, 2)},
                  {},
                  0,
                  {},
                  "bytes 0 to 20479 lie in clusters that the deleted F1000 is read from too",
                  {{990, {{300, 1}, {301, 1}, {302, 1}}}},
                  5};
    TWalker over{1000, {}};
    for (int k = 0; k < 40; ++k) {
        c.FileRuns.push_back({Cardinal(100 + 2 * k), 1});
        c.Runs.push_back(run(100 + 2 * k, 1, 1, TFATReadFrom::TWay::Rest, k * kCb));
        over.Walk.push_back({Cardinal(100 + 2 * k), 1});
    }
    c.Walkers.push_back(over);
    return c;
}

// Then walks begun past the bound: F1001 reads two stretches of the rest in order, F1002 two
// out of order (one is sure); five parts in all, four of them sure.
TLayoutCase walksPastTheBound()
{
    TLayoutCase c = walkAtTheBound();
    c.Name = "walks begun past the bound add the stretches they read, and the count is the least";
    c.Walkers.push_back({1001, {{104, 1}, {106, 1}, {120, 1}}});
    c.Walkers.push_back({1002, {{130, 1}, {110, 1}}});
    c.Says = "bytes 0 to 20479 lie in clusters that the deleted F1000 is read from too; and at least 3 more parts";
    return c;
}

const TLayoutCase kLayouts[] = {
    walkAtTheBound(),
    walksPastTheBound(),
    // F2's own chain is in the index (300, 301), and its walk on from there, past the bound,
    // reads the rest's first two clusters: its parts there may join its own, so none is sure.
    {"a walk past the bound of a file the index reads from too: perhaps more",
     {run(100, 4, 1, TFATReadFrom::TWay::Rest), run(300, 2, 2)},
     {},
     0,
     {{100, 4}},
     "and perhaps more parts",
     {{990, {{300, 1}, {301, 1}}}, {2, {{300, 2}, {100, 2}}, 2 * kCb}},
     2},
    restCrossedByWalkers(),
    freeStartCrossedByChains(3),
    freeStartCrossedByChains(17),
    freeStartCrossedByChains(40),
    freeStartCrossedByChains(300),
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
     "still holds its chain; and at least 34 more parts"},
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
    const Int64 size = sizeOf(c.FileRuns);
    TFATReadFrom index;
    make(index, c.Runs, c.Crossings, c.Walkers, 1, size, c.Kept);
    if (c.MoreCrossings > 0)
        index.MoreCrossings = {{1, c.MoreCrossings}};
    const QString line = gathered(index, 1, c.FileRuns, size);
    EXPECT_EQ(line.toStdString(), c.Says);
    const std::string every = everyPart(index, 1, c.FileRuns, size, c.Crossings, c.Walkers, c.MoreCrossings).toStdString();
    if (c.Kept == TFATReadFrom::kCrossingsKept)
        EXPECT_EQ(line.toStdString(), every);
    else
        expectLeast(line.toStdString(), every);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FatReadFromClaims, ::testing::ValuesIn(kLayouts));

// Random layouts: runs of up to 300 files, many of them at a few clusters, each file's runs apart
// from each other; the file's own runs anywhere (in the index too); crossings of walkers apart
// from the files of the runs, given, and walks of deleted files over the runs, some of them
// files of the runs walked on past their own part. Both ways give the same line; with the
// bound of the crossings kept lowered, a line that says the least never says too many.
TEST(FatReadFromClaimsRandom, GiveTheLineOfEveryPart)
{
    std::mt19937 rnd(89);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
    // Runs of clusters from [0, Clusters), none on a cluster taken before.
    const auto runsApart = [&](int Most, int Clusters, int Longest, const std::vector<int> &Starts) {
        std::vector<TFAT::TRun> runs;
        std::vector<char> taken(size_t(Clusters + Longest), 0);
        for (int k = pick(0, Most); k > 0; --k) {
            const int first = !Starts.empty() && pick(0, 2) != 0 ? Starts[size_t(pick(0, int(Starts.size()) - 1))]
                                                                 : pick(0, Clusters - 1);
            const int count = pick(1, Longest);
            if (std::any_of(taken.begin() + first, taken.begin() + first + count, [](char t) { return t != 0; }))
                continue;
            std::fill(taken.begin() + first, taken.begin() + first + count, 1);
            runs.push_back({Cardinal(first), Cardinal(count)});
        }
        return runs;
    };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // Every fourth round hundreds of files, most of them at one or two clusters.
        const int files = round % 4 == 0 ? pick(50, 300) : pick(1, 40), clusters = pick(8, 60);
        std::vector<int> starts;  // a few clusters where many runs begin
        for (int k = pick(1, round % 4 == 0 ? 2 : 4); k > 0; --k)
            starts.push_back(pick(0, clusters - 1));
        std::vector<TFATReadFrom::TRun> runs;
        for (std::int64_t id = 1; id <= files; ++id)
            for (const TFAT::TRun &r : runsApart(4, clusters, 6, starts))
                runs.push_back(run(r.First, r.Count, id, pick(0, 3) == 0 ? TFATReadFrom::TWay::Rest : TFATReadFrom::TWay::OtherCopy));
        const std::int64_t self = pick(1, files);
        const std::vector<TFAT::TRun> fileRuns = runsApart(4, clusters, 8, {});
        if (fileRuns.empty())
            continue;
        // Its own runs in the index as its data lies.
        Int64 at = 0;
        std::erase_if(runs, [&](const TFATReadFrom::TRun &r) { return r.Id == self; });
        for (const TFAT::TRun &r : fileRuns) {
            if (pick(0, 3) != 0)
                runs.push_back(run(r.First, r.Count, self, TFATReadFrom::TWay::Rest, at));
            at += Int64(r.Count) * kCb;
        }
        // Its size may end inside its last cluster, or before its last run.
        const Int64 size = std::max<Int64>(1, sizeOf(fileRuns) - pick(0, int(kCb) * 3));
        std::vector<TFATReadFrom::TCrossing> crossings;
        for (int k = pick(0, 3); k > 0; --k) {
            const Int64 first = Int64(pick(0, int(size / kCb))) * kCb;
            crossings.push_back({self, 1000 + pick(0, 5), first, std::min<Int64>(size, first + pick(1, 3) * kCb) - 1});
        }
        std::vector<TWalker> walkers;
        for (int k = pick(0, 6); k > 0; --k) {
            const std::int64_t reader = pick(0, 2) == 0 ? pick(1, files) : 2000 + k;
            std::vector<TFAT::TRun> walk = runsApart(5, clusters, 5, starts);
            // A file of the runs walks on past its own part: never over its own clusters.
            std::erase_if(walk, [&](const TFAT::TRun &w) {
                return std::any_of(runs.begin(), runs.end(), [&](const TFATReadFrom::TRun &r) {
                    return r.Id == reader && Int64(w.First) < r.First + r.Count && r.First < Int64(w.First) + w.Count;
                });
            });
            walkers.push_back({reader, std::move(walk), Int64(pick(0, 4)) * kCb});
        }
        TFATReadFrom index;
        make(index, runs, crossings, walkers, self, size);
        const size_t more = pick(0, 1) == 0 ? size_t(pick(1, 9)) : 0;
        if (more > 0)
            index.MoreCrossings = {{self, more}};
        EXPECT_EQ(gathered(index, self, fileRuns, size).toStdString(),
                  everyPart(index, self, fileRuns, size, crossings, walkers, more).toStdString());
        // The same with the bound of the crossings kept lowered into the walks, each file walked
        // once (as the volume's deleted files are).
        std::vector<TWalker> once;
        for (const TWalker &w : walkers)
            if (std::none_of(once.begin(), once.end(), [&](const TWalker &o) { return o.Reader == w.Reader; }))
                once.push_back(w);
        TFATReadFrom lowered;
        make(lowered, runs, crossings, once, self, size, size_t(pick(0, 12)));
        expectLeast(gathered(lowered, self, fileRuns, size).toStdString(),
                    everyPart(lowered, self, fileRuns, size, crossings, once, 0).toStdString());
    }
}

}  // namespace
