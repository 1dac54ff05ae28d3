// The live-owner map gives the same owners whether it holds runs or, once chains in as many
// pieces as clusters made the runs many, an owner per cluster: in 16 bits while the owners are
// few, in 32 once there are more than 65,535 of them. Runs that overlap (deleted files whose
// runs name one cluster) give each owner of each cluster in either form.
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

}  // namespace
