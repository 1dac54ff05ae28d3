// The live-owner map gives the same owners whether it holds runs or, once chains in as many
// pieces as clusters made the runs many, an owner per cluster: in 16 bits while the owners are
// few, in 32 once there are more than 65,535 of them.
#include "engine/e_uClusterOwners.h"

#include <gtest/gtest.h>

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

}  // namespace
