// The claims on a deleted NTFS file's clusters, gathered by where the parts begin, give the
// line that joining every part gives: the same first four parts, and the rest counted as that
// line joins them (a record's parts that follow on across the file's runs are one part, the
// file's own record is never one). Each layout is read from owner maps of runs and of an
// owner per cluster.
#include "engine/e_uClusterOwners.h"
#include "engine/e_uDeletedData.h"
#include "engine/ntfs/e_uNTFSClaims.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Bytes per cluster here, so a part that begins k clusters into a run begins k * 4096 bytes into
// that run's stretch of the file.
constexpr Int64 kCluster = 4096;

// A stretch of Count clusters from First claimed by Owner; Fill puts it into the live map when
// Live is set, else into the deleted one.
struct TOwnerRun {
    bool Live;
    std::int64_t Owner;
    Int64 First, Count;
};

struct TLayout {
    std::vector<ntfs::TRun> Runs;  // the file's
    Int64 Size;
    std::int64_t Self;  // its own record, whose runs the deleted map holds too
    std::vector<TOwnerRun> Others;
};

// Names an owner for the line as R or L and its key, so deleted owner 4 reads "R4" as the expected
// endings spell it.
QString Name(TClusterClaim &c) { return (c.Live ? QStringLiteral("L") : QStringLiteral("R")) + QString::number(c.Key); }

// Clusters is passed on as 0 or as the volume's cluster count; the traces name 0 the map of runs
// and any other the map of an owner per cluster. Both maps are finished only after every Add,
// before any part is asked of them.
void Fill(const TLayout &l, Int64 Clusters, TClusterOwners &live, TClusterOwners &dead)
{
    live.SetClusters(Clusters);
    dead.SetClusters(Clusters);
    for (const ntfs::TRun &r : l.Runs)
        if (!r.Sparse())
            dead.Add(r.LCN, r.Length, l.Self);
    for (const TOwnerRun &o : l.Others)
        (o.Live ? live : dead).Add(o.First, o.Count, o.Owner);
    live.Finish();
    dead.Finish();
}

// Every part of every run, each joined with the one before as the line joins them.
QString EveryPart(const TLayout &l, Int64 Clusters)
{
    TClusterOwners live, dead;
    Fill(l, Clusters, live, dead);
    // The refusal looks at the first run that has clusters, not simply the first run, so a leading
    // sparse run is passed over.
    const auto first = std::find_if(l.Runs.begin(), l.Runs.end(), [](const ntfs::TRun &r) { return !r.Sparse(); });
    std::vector<TClusterClaim> all;
    for (auto r = l.Runs.begin(); r != l.Runs.end(); ++r) {
        // Sparse runs have no clusters to claim, and a run that begins at or past Size holds none
        // of the file's bytes.
        if (r->Sparse() || r->VCN * kCluster >= l.Size)
            continue;
        for (const bool isLive : {true, false}) {
            for (const TClusterOwners::TPart &p : (isLive ? live : dead).PartsIn(r->LCN, r->Length)) {
                // A live owner whose part begins at the file's first cluster refuses the whole
                // file, whatever parts were gathered before.
                if (isLive && r == first && p.First == r->LCN)
                    return QStringLiteral("refused");
                // The file's own record claims its runs in the deleted map, and it is never a
                // claim against itself.
                if (!isLive && p.Owner == l.Self)
                    continue;
                // The part's byte offset in the file: a part at cluster 200 in run {2, 200, 2}
                // gives (2 + 200 - 200) * 4096 = 8192.
                const Int64 from = (r->VCN + p.First - r->LCN) * kCluster;
                if (from >= l.Size)
                    continue;
                TClusterClaim c;
                c.FirstByte = from;
                // Clipped at Size: with Size 12298, a five-cluster part from byte 12288 ends at
                // min(12298, 32768) - 1 = 12297.
                c.LastByte = std::min(l.Size, from + p.Count * kCluster) - 1;
                c.Key = p.Owner;
                c.Live = isLive;
                all.push_back(c);
            }
        }
    }
    // With no count of more parts given, the line is made from every part gathered, joined as it
    // joins them.
    return ClaimedClustersDoubt(std::move(all), Name);
}

QString Gathered(const TLayout &l, Int64 Clusters)
{
    TClusterOwners live, dead;
    Fill(l, Clusters, live, dead);
    // GatherRunClaims gives at most kClaimsNamed parts by name, with the count of the others in
    // More, so its line is expected to end as the full list's does.
    TRunClaims c = GatherRunClaims(l.Runs, kCluster, l.Size, live, dead, l.Self);
    if (c.Refused)
        return QStringLiteral("refused");
    EXPECT_LE(c.Named.size(), kClaimsNamed);
    return ClaimedClustersDoubt(std::move(c.Named), Name, c.More);
}

// Owners From to To each claim the same stretch, making many records that begin at one cluster.
std::vector<TOwnerRun> Many(std::int64_t From, std::int64_t To, Int64 First, Int64 Count, bool Live = false)
{
    std::vector<TOwnerRun> out;
    for (std::int64_t o = From; o <= To; ++o)
        out.push_back({Live, o, First, Count});
    return out;
}

std::vector<TOwnerRun> Join(std::initializer_list<std::vector<TOwnerRun>> lists)
{
    std::vector<TOwnerRun> out;
    for (const auto &l : lists)
        out.insert(out.end(), l.begin(), l.end());
    return out;
}

struct TCase {
    const char *What;
    TLayout Layout;
    const char *Ends;  // how the line ends
};

TEST(NtfsRunClaims, GiveTheLineThatEveryPartGives)
{
    // In the first case owners 1 to 30 share cluster 100 and 17 is the file's own, leaving 29:
    // four are named and 29 - 4 = 25 more.
    const TCase cases[] = {
        {"thirty records on one cluster, the file's own among them",
         {{{0, 100, 1}}, 4096, 17, Many(1, 30, 100, 1)},
         "bytes 0 to 4095 lie in clusters that the deleted R4 claims too; and 25 more parts"},
        {"its own record the first of them",
         {{{0, 100, 1}}, 4096, 1, Many(1, 30, 100, 1)},
         "the deleted R5 claims too; and 25 more parts"},
        {"its own record the last of them",
         {{{0, 100, 1}}, 4096, 30, Many(1, 30, 100, 1)},
         "the deleted R4 claims too; and 25 more parts"},
        {"a record's parts that follow on across the file's runs are one part",
         {{{0, 100, 2}, {2, 200, 2}}, 4 * kCluster, 50, Join({Many(1, 6, 101, 1), {{false, 9, 101, 1}, {false, 9, 200, 1}}})},
         "; and 3 more parts"},
        {"but not where another record's part comes between",
         {{{0, 100, 2}, {2, 200, 2}}, 4 * kCluster, 50,
          Join({Many(1, 6, 101, 1), {{false, 9, 101, 1}, {false, 9, 200, 1}, {false, 3, 200, 1}}})},
         "; and 5 more parts"},
        {"a record whose runs overlap its own longer one: one part, however short the later ones",
         {{{0, 100, 8}}, 8 * kCluster, 50,
          Join({Many(1, 4, 100, 1), {{false, 9, 100, 6}, {false, 9, 101, 1}, {false, 9, 103, 1}}})},
         "the deleted R4 claims too; and 1 more parts"},
        {"a record with two runs at one cluster",
         {{{0, 100, 4}}, 4 * kCluster, 50, Join({Many(1, 5, 100, 1), {{false, 3, 100, 3}}})},
         "; and 1 more parts"},
        {"a record's run that began before the file's, and many that begin inside it",
         {{{0, 100, 8}}, 8 * kCluster, 50, Join({{{false, 40, 90, 20}}, Many(1, 8, 103, 2)})},
         "; and 5 more parts"},
        {"live files among the deleted records at one cluster",
         {{{0, 100, 4}}, 4 * kCluster, 50, Join({Many(1, 6, 102, 1), Many(500, 501, 102, 1, true)})},
         "; and 4 more parts"},
        {"a live file that holds the first cluster refuses the file",
         {{{0, 100, 4}}, 4 * kCluster, 50, Join({Many(1, 6, 100, 1), {{true, 500, 100, 1}}})},
         "refused"},
        {"after a sparse run, the first cluster is that of the first run with clusters",
         {{{0, -1, 2}, {2, 100, 2}}, 4 * kCluster, 50, Join({Many(1, 6, 101, 1), {{true, 500, 100, 1}}})},
         "refused"},
        {"parts past the file's size are none",
         {{{0, 100, 8}}, 3 * kCluster + 10, 50, Join({Many(1, 6, 104, 1), Many(7, 12, 103, 5)})},
         "bytes 12288 to 12297 lie in clusters that the deleted R10 claims too; and 2 more parts"},
    };
    for (const TCase &c : cases) {
        // Each layout is checked under both kinds of owner map, so both must give the same line.
        for (const Int64 clusters : {Int64(0), Int64(400)}) {
            SCOPED_TRACE(std::string(c.What) + (clusters ? ", an owner per cluster" : ", runs"));
            const QString want = EveryPart(c.Layout, clusters);
            // The ending pins the reference line itself before Gathered is compared with it in
            // full.
            EXPECT_TRUE(want.endsWith(QString::fromUtf8(c.Ends))) << want.toStdString();
            EXPECT_EQ(Gathered(c.Layout, clusters).toStdString(), want.toStdString());
        }
    }
}

// Small volumes of random layouts: files in a few runs, records that claim stretches of a few
// clusters, many beginning at one cluster, the file's own among them.
TEST(NtfsRunClaims, GiveTheLineThatEveryPartGivesOnRandomLayouts)
{
    for (unsigned seed = 1; seed <= 400; ++seed) {
        // Seeded by the loop counter, so a failing layout comes back from the seed in the trace.
        std::mt19937 rnd(seed);
        const auto pick = [&](int lo, int hi) { return int(std::uniform_int_distribution<int>(lo, hi)(rnd)); };
        constexpr Int64 clusters = 64;
        TLayout l;
        Int64 vcn = 0;
        for (int i = pick(1, 4); i-- > 0;) {
            const Int64 length = pick(1, 6);
            // About one run in ten is sparse (LCN -1); any other is placed so that it ends within
            // the 64 clusters.
            l.Runs.push_back({vcn, pick(0, 9) == 0 ? -1 : pick(0, int(clusters - length)), length});
            vcn += length;
        }
        // Size falls anywhere from one byte to the runs' whole length, so parts past the size are
        // met.
        l.Size = pick(1, int(vcn * kCluster));
        l.Self = pick(1, 12);
        const Int64 hot = pick(0, clusters - 1);  // where many begin
        for (int i = pick(0, 40); i-- > 0;) {
            const bool live = pick(0, 7) == 0;
            // One in three claims begins at the shared cluster, so many records start in one
            // place.
            const Int64 first = pick(0, 2) == 0 ? hot : pick(0, clusters - 1);
            // Clipped to the volume: a claim at cluster 62 asking for six clusters keeps two.
            const Int64 count = std::min<Int64>(pick(1, 6), clusters - first);
            std::int64_t owner = live ? 100 + pick(0, 3) : pick(1, 12);
            // Fill already adds the file's own record from its runs, so no other deleted claim is
            // given its key.
            if (!live && owner == l.Self)
                continue;
            l.Others.push_back({live, owner, first, count});
        }
        for (const Int64 map : {Int64(0), clusters}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << (map ? ", an owner per cluster" : ", runs"));
            EXPECT_EQ(Gathered(l, map).toStdString(), EveryPart(l, map).toStdString());
        }
    }
}

}  // namespace
