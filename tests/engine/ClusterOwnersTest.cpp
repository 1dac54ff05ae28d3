// The live-owner map gives the same owners whether it holds runs or, once chains in as many
// pieces as clusters made the runs many, an owner per cluster: in 16 bits while the owners are
// few, in 32 once there are more than 65,535 of them. Runs that overlap (deleted files whose
// runs name one cluster) give each owner of each cluster in either form. A walk over the
// clusters no file holds passes a held stretch in one step in either form too.
#include "engine/e_uClusterOwners.h"

#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {

TEST(ClusterOwners, ManyRunsGiveTheSameOwnersAsFewRuns)
{
    struct TCase {
        const char *What;
        Int64 Clusters;  // 0: the count is not known, the runs stay
        std::int64_t Files;
    } cases[] = {
        {"runs", 0, 40},
        {"an owner per cluster, 16 bits", 200000, 40},
        {"an owner per cluster, widened to 32 bits", 200000, 70000},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TClusterOwners map;
        map.SetClusters(c.Clusters);
        // File f takes the clusters 2f + 10 (one run per cluster, every other cluster) and
        // a run of 3 clusters at 180000 + 4f; the clusters between stay free.
        const auto cluster = [](std::int64_t f) { return 2 * f + 10; };
        for (std::int64_t f = 1; f <= c.Files; ++f) {
            map.Add(cluster(f), 1, 1000 + f);
            if (f <= 40)
                map.Add(180000 + 4 * f, 3, 1000 + f);
        }
        map.Finish();
        EXPECT_FALSE(map.Empty());
        for (std::int64_t f = 1; f <= c.Files; f += (f < 100 ? 1 : 997)) {
            EXPECT_EQ(map.Owner(cluster(f)), 1000 + f) << f;
            EXPECT_EQ(map.Owner(cluster(f) + 1), -1) << f;
        }
        for (std::int64_t f = 1; f <= 40; ++f) {
            EXPECT_EQ(map.Owner(180000 + 4 * f + 2), 1000 + f) << f;
            EXPECT_FALSE(map.Holds(180000 + 4 * f + 3)) << f;
        }
        EXPECT_EQ(map.Owner(-1), -1);
        EXPECT_EQ(map.Owner(10), -1);
        map.Clear();
        EXPECT_TRUE(map.Empty());
        EXPECT_EQ(map.Owner(cluster(1)), -1);
    }
}

TEST(ClusterOwners, OverlappingRunsGiveEachOwnerOfEachClusterInEitherForm)
{
    for (const Int64 clusters : {Int64(0), Int64(1000)}) {
        SCOPED_TRACE(clusters ? "an owner per cluster" : "runs");
        TClusterOwners map;
        map.SetClusters(clusters);
        // Thirty records name cluster 100 (more runs than the map keeps as runs for 1,000
        // clusters), one a stretch across it, one its own stretch further on.
        std::set<std::pair<Int64, std::int64_t>> want;
        for (std::int64_t r = 1; r <= 30; ++r) {
            map.Add(100, 1, r);
            want.insert({100, r});
        }
        map.Add(95, 10, 99);
        for (Int64 c = 95; c < 105; ++c)
            want.insert({c, 99});
        map.Add(200, 5, 50);
        map.Finish();
        std::set<std::pair<Int64, std::int64_t>> got;
        size_t pairs = 0;
        for (const TClusterOwners::TPart &p : map.PartsIn(90, 20))
            for (Int64 c = p.First; c < p.First + p.Count; ++c, ++pairs)
                got.insert({c, p.Owner});
        EXPECT_EQ(got, want);
        EXPECT_EQ(pairs, want.size()) << "an owner of a cluster given twice";
        EXPECT_EQ(want.count({100, map.Owner(100)}), 1u) << "one of its owners";
        EXPECT_EQ(map.Owner(202), 50);
        EXPECT_EQ(map.Owner(105), -1);
    }
}

// FreeFrom gives the first cluster at or after the one asked that no run holds, whichever runs
// make up the stretch (one file's, several end to end, overlapping ones), in both forms, and
// knows runs added after it was first asked.
TEST(ClusterOwners, FreeFromPassesEachHeldStretchWhole)
{
    const Int64 clusters = 20000;
    for (const bool dense : {false, true}) {
        SCOPED_TRACE(dense ? "an owner per cluster" : "runs");
        TClusterOwners map;
        map.SetClusters(dense ? clusters : 0);
        // 600 files of one cluster, every other cluster from 10 (more runs than 20,000
        // clusters keep as runs); from 2,000 to 11,000 three files end to end, the last
        // overlapping the middle one; two neighbours of one cluster each; a stretch crossing
        // blocks of 64 at 12,100 to 17,000; the last thousand clusters of the volume.
        for (std::int64_t f = 0; f < 600; ++f)
            map.Add(10 + 2 * f, 1, f + 1);
        map.Add(2000, 3000, 1001);
        map.Add(5000, 4000, 1002);
        map.Add(8990, 2010, 1003);
        map.Add(12000, 1, 1004);
        map.Add(12001, 1, 1005);
        map.Add(12100, 4900, 1006);
        map.Add(19000, 1000, 1007);
        map.Finish();
        const auto check = [&](const char *When) {
            SCOPED_TRACE(When);
            Int64 want = clusters;  // the first cluster no run holds at or after c
            for (Int64 c = clusters - 1; c >= 0; --c) {
                if (!map.Holds(c))
                    want = c;
                ASSERT_EQ(map.FreeFrom(c), want) << c;
            }
        };
        check("as made");
        EXPECT_EQ(map.FreeFrom(2000), 11000);
        EXPECT_EQ(map.FreeFrom(12100), 17000);
        // Closing the gap between two stretches joins them.
        map.Add(11000, 1000, 1008);
        check("after another run");
        EXPECT_EQ(map.FreeFrom(2000), 12002);
    }
}

}  // namespace
