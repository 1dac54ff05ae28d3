// Camera cards on which one value of a photo's chain names a cluster the FAT has free (both
// copies set alike, or the one copy), made at test time by
// tests/fixtures/make_fat_chain_into_free.py (mkfs.fat and mtools, then the tables written as a
// bad write leaves them): photos of 2, 3 and 5 clusters whose chain reaches its size in the free
// cluster, and of 3 and 5 whose chain breaks there before it. Every such photo is written from
// its chain as it stands (the free cluster's zeros among its bytes, never refused) and named,
// whatever its length; an untouched photo on the same card is whole and says nothing. Where the
// chain reaches the size, The Sleuth Kit's icat writes the same bytes and says nothing either;
// where it breaks before, icat stops at the free cluster.
#include "engine/e_uDrives.h"
#include "engine/e_uFileDoubtText.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/engine/PlantedCard.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

// What a photo of the card says.
enum class TSays {
    Nothing,   // untouched
    IntoFree,  // its chain reaches its size in the free cluster
    Rest,      // its chain breaks at the free cluster before its size: the rest is read as contiguous
};

struct TPhoto {
    const char *Name;  // in DCIM/100CANON
    TSays Says;
};

// The card's photos, as the script lays them out.
const TPhoto kPhotos[] = {
    {"IMG_0001.JPG", TSays::IntoFree},  // 2 clusters: its first cluster's value
    {"IMG_0002.JPG", TSays::IntoFree},  // 3 clusters: the free cluster is its last
    {"IMG_0003.JPG", TSays::IntoFree},  // 5 clusters: the same
    {"IMG_0004.JPG", TSays::Rest},      // 3 clusters: the free cluster is its second
    {"IMG_0005.JPG", TSays::Rest},      // 5 clusters: ... its third
    {"IMG_0006.JPG", TSays::Nothing},
};

struct TCardCase {
    const char *Layout;
    bool TwoCopies;
};

void PrintTo(const TCardCase &c, std::ostream *os) { *os << c.Layout; }

const TCardCase kCards[] = {
    {"fat16", true},
    {"fat16-one", false},
    {"fat32", true},
};

class FatChainIntoFree : public ::testing::TestWithParam<TCardCase> {};

TEST_P(FatChainIntoFree, EveryLengthIsWrittenFromItsChainAndNamed)
{
    const TCardCase &c = GetParam();
    if (!HaveTools({QStringLiteral("mkfs.fat"), QStringLiteral("mcopy"), QStringLiteral("python3"), QStringLiteral("fls"),
                    QStringLiteral("icat")}))
        GTEST_SKIP() << "mkfs.fat, mcopy, python3 or The Sleuth Kit is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("card.img"));
    const TToolRun made = MakeCard(QStringLiteral("make_fat_chain_into_free.py"), image, {QString::fromUtf8(c.Layout)});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    // path, size, deleted, planted sha256, first cluster, sha256 of what the chain gives, free
    // cluster, its byte, the rest's byte, cluster size
    QHash<QString, QStringList> record;
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 10) << line.toStdString();
        record.insert(f[0], f);
    }
    QHash<QString, QString> address;  // by LoosePathKey
    for (const TFlsEntry &e : Fls(image))
        if (!e.Folder)
            address.insert(LoosePathKey(e.Path), e.Address);

    const TAnalysedImage a(image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const auto files = a.FilesOf(a.Volumes.front());
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString copies = c.TwoCopies ? QStringLiteral(", in both copies") : QString();
    for (const TPhoto &p : kPhotos) {
        const QString path = QStringLiteral("DCIM/100CANON/") + QLatin1String(p.Name);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(record.contains(path));
        const QStringList &f = record[path];
        const QString cluster = QString::number(f[6].toLongLong(), 16);
        QString says;
        if (p.Says == TSays::IntoFree)
            says = QStringLiteral("its chain leads into cluster 0x%1, its last, which the FAT has free%2: from byte %3 on "
                                  "it may hold other data")
                       .arg(cluster, copies, f[7]);
        else if (p.Says == TSays::Rest)
            says = QStringLiteral("its chain ends at a free entry of the FAT (cluster 0x%1%2): the rest, from byte %3 on, "
                                  "is read as contiguous")
                       .arg(cluster, copies, f[8]);

        const int n = files.value(LoosePathKey(path), -1);
        ASSERT_GE(n, 0);
        EXPECT_FALSE(Files.List[size_t(n)].FileInfo.blnDeleted);
        // Never refused: losing the photo is worse than naming what it may hold.
        EXPECT_TRUE(FoundFileDataProblem(n).isEmpty()) << FoundFileDataProblem(n).toStdString();
        const TFileDoubt doubt = FoundFileDoubt(n);
        EXPECT_EQ(doubt.Kind, p.Says == TSays::Nothing ? TFileDoubtKind::None : TFileDoubtKind::BrokenChain);
        EXPECT_EQ(doubt.Reason.toStdString(), says.toStdString());
        EXPECT_EQ(FileDoubtText(doubt).toStdString(), says.toStdString());

        QByteArray written;
        const TFileSaveResult r = SaveFound(n, QDir(out).filePath(QLatin1String(p.Name)), out, written);
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(written.size(), f[1].toLongLong());
        EXPECT_EQ(sha256(written), f[5]) << "not the bytes the chain gives";
        EXPECT_EQ(sha256(written) == f[3], p.Says == TSays::Nothing);

        // icat reads a chain that reaches the size as ours does; one that breaks before it, up
        // to the free cluster and no further.
        const QString at = address.value(LoosePathKey(path));
        ASSERT_FALSE(at.isEmpty());
        const TToolRun icat = Icat(image, at);
        ASSERT_TRUE(icat.Ok) << icat.Err.toStdString();
        if (p.Says == TSays::Rest) {
            EXPECT_EQ(icat.Out.size(), f[8].toLongLong());
            EXPECT_TRUE(icat.Out == written.left(icat.Out.size())) << "icat gives other bytes before the rest";
        } else {
            EXPECT_TRUE(icat.Out == written) << "icat gives other bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, FatChainIntoFree, ::testing::ValuesIn(kCards));

}  // namespace
