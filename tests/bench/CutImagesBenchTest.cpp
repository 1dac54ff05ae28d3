// plendor-bench save on copies of user-like volumes cut short (FAT16, FAT32 and NTFS made by
// mkfs.vfat and mtools, mkntfs and ntfs-3g, and a whole-disk image; cuts inside file data,
// inside folder clusters and inside the MFT): every file `analyse` finds is either written
// with the bytes icat gives from the whole image or named on standard error with the reason
// it was not written; the folders that could be read only in part are named; the exit status
// of save and of recover says whether anything was left out; the cut is said once. A whole
// NTFS image whose deleted files' clusters later files took shows the same for them. The same
// table holds the NTFS file named " " (saved under a repaired name) and the resident stream
// of a file whose data lies past the end.
#include "engine/e_uGeneral.h"
#include "tests/support/SleuthKit.h"
#include "tests/bench/BenchRun.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace plendor::test;

namespace {

// A path from the volume as the save writes it: each name with the characters Windows
// refuses replaced by "_" and made safe (a name of blanks becomes "_").
QString SavedPath(const QString &Path)
{
    QStringList parts;
    for (QString part : Path.split(u'/')) {
        for (QChar &c : part)
            if (QStringLiteral("\\/:*?\"<>|").contains(c))
                c = u'_';
        parts << SafeFileName(part);
    }
    return parts.join(u'/');
}

struct TCut {
    const char *Image;
    qint64 KiB;                     // the head kept; 0: the whole image
    std::set<std::string> Part;     // exactly the folders named as read in part
    bool Refuses;                   // some found file is not written (named with its reason)
    std::vector<const char *> Listings;  // the fixture's listings of its volumes
    // Named in the table: files written with icat's bytes, or named as not written with a
    // reason that holds Why.
    struct TNamed {
        const char *Path;  // as saved
        bool Written;
        const char *Why = "";
    };
    std::vector<TNamed> Named = {};
};

void PrintTo(const TCut &c, std::ostream *os)
{
    *os << c.Image << " cut at " << c.KiB << " KiB";
}

class CutSave : public ::testing::TestWithParam<TCut> {};

TEST_P(CutSave, WritesWhatIcatGivesOrNamesItAndSaysWhatWasReadInPart)
{
    const TCut &c = GetParam();
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!haveFixture(QString::fromLatin1(c.Image)))
        GTEST_SKIP() << "fixture " << c.Image << " not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString image = fixturePath(QString::fromLatin1(c.Image));
    if (c.KiB > 0) {
        const QString cut = dir.filePath(QStringLiteral("cut.img"));
        QFile in(image), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(in.read(c.KiB << 10)), c.KiB << 10);
        image = cut;
    }

    // What icat gives from the whole image, by the paths fls gives; a path two volumes share
    // with other bytes is left out.
    std::map<QString, QString> expected;
    std::set<QString> ambiguous;
    for (const char *listing : c.Listings) {
        std::map<QString, QString> shas;
        for (const QString &line : QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.icat.sha256").arg(QLatin1String(listing)))))
                                       .split(u'\n', Qt::SkipEmptyParts))
            shas[line.section(u'\t', 0, 0)] = line.section(u'\t', 1, 1);
        for (const TFlsEntry &e : FlsFromText(QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.fls").arg(QLatin1String(listing))))))) {
            if (e.Folder || !shas.count(e.Address))
                continue;
            // A named stream is saved beside its file as "name~stream".
            const QString key = LoosePathKey(SavedPath(QString(e.Path).replace(u':', u'~')));
            const auto [it, fresh] = expected.emplace(key, shas[e.Address]);
            if (!fresh && it->second != shas[e.Address])
                ambiguous.insert(key);
        }
    }

    const TBenchRun listing = RunBench({QStringLiteral("analyse"), image});
    ASSERT_EQ(listing.ExitCode, 0) << listing.Err.toStdString();
    const QString outDir = dir.filePath(QStringLiteral("out"));
    const TBenchRun saved = RunBench({QStringLiteral("save"), image, outDir});
    const QString err = QString::fromUtf8(saved.Err);
    SCOPED_TRACE(err.right(4000).toStdString());

    // Standard error: "path: reason" for each file not written, "path: read only in part, ..."
    // for each folder.
    std::map<QString, QString> refused;
    std::set<std::string> part;
    const QString partTail = QStringLiteral(": read only in part, files of it may be missing");
    for (const QString &line : err.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(partTail)) {
            part.insert(line.chopped(partTail.size()).toStdString());
            continue;
        }
        const qsizetype at = line.indexOf(QLatin1String(": not written: "));
        if (at > 0) {
            const QString name = line.section(QStringLiteral(": "), 0, 0);
            refused[name] = line.mid(at + 15);
        }
    }
    EXPECT_EQ(part, c.Part);
    EXPECT_EQ(!refused.empty(), c.Refuses);
    EXPECT_EQ(saved.ExitCode, refused.empty() && part.empty() ? 0 : 1);
    EXPECT_TRUE(err.contains(QStringLiteral("%1 folders read in part").arg(part.size())));
    // recover, one walk per volume, fails whenever save does.
    const TBenchRun recovered = RunBench({QStringLiteral("recover"), image, dir.filePath(QStringLiteral("recovered"))});
    EXPECT_EQ(recovered.ExitCode, saved.ExitCode) << recovered.Err.right(4000).toStdString();
    // A cut image is said to be cut once per run, though both its mounting and its
    // analysis tell it.
    const QString cutSaid = QStringLiteral("The image ends before the volume");
    for (const TBenchRun *run : {&listing, &saved, &recovered})
        EXPECT_EQ(QString::fromUtf8(run->Err).count(cutSaid), c.KiB > 0 ? 1 : 0) << run->Err.left(4000).toStdString();

    // Every file found is written with icat's bytes, or named with its reason.
    const std::map<QString, QString> written = filePathsBelow(outDir);
    std::map<QString, int> names;
    std::vector<QString> files;
    for (const QString &line : QString::fromUtf8(listing.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() < 4 || f[0] != QLatin1String("f") || f[3].startsWith(QStringLiteral("$\u00A0")))
            continue;  // folders; entries of lost and found, which the save does not choose
        files.push_back(SavedPath(f.mid(3).join(u'\t')));
        ++names[files.back().toLower()];
    }
    ASSERT_FALSE(files.empty());
    int verified = 0;
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        const auto w = written.find(path);
        if (w == written.end()) {
            if (names[path.toLower()] > 1)
                continue;  // written under a name made unique
            const auto r = refused.find(path);
            ASSERT_NE(r, refused.end()) << "neither written nor named";
            EXPECT_FALSE(r->second.isEmpty());
            continue;
        }
        EXPECT_FALSE(refused.count(path)) << "written and named as not written";
        const QString key = LoosePathKey(path);
        if (names[path.toLower()] > 1 || ambiguous.count(key) || !expected.count(key))
            continue;  // not one entry The Sleuth Kit names alike
        EXPECT_EQ(sha256Of(w->second), expected[key]) << "bytes that icat of the whole image does not give";
        ++verified;
    }
    EXPECT_GT(verified, 0);
    for (const TCut::TNamed &n : c.Named) {
        SCOPED_TRACE(n.Path);
        const QString p = QString::fromUtf8(n.Path);
        ASSERT_EQ(written.count(p) == 1, n.Written);
        if (n.Written) {
            ASSERT_TRUE(expected.count(LoosePathKey(p)));
            EXPECT_EQ(sha256Of(written.at(p)), expected[LoosePathKey(p)]);
        } else {
            ASSERT_TRUE(refused.count(p)) << "not written and not named";
            EXPECT_TRUE(refused[p].contains(QString::fromUtf8(n.Why))) << refused[p].toStdString();
        }
    }
}

const TCut kCuts[] = {
    // Whole: nothing left out; the file named " " is written as "_", the resident stream
    // beside its file.
    {"ntfs-cut.img", 0, {}, false, {"ntfs-cut"},
     {{"_", true}, {"Documents/_/inside a blank folder.txt", true}, {"Pictures/beach.jpg", true},
      {"Pictures/beach.jpg~Zone.Identifier", true}}},
    // Inside the data of Pictures/beach.jpg (bytes 6119424 to 6643712; the small files' data
    // lies from 10 MiB on): it is named as not written, its stream, whole in its record, is
    // written.
    {"ntfs-cut.img", 6144, {}, true, {"ntfs-cut"},
     {{"_", false, "its data lies past the end"},
      {"Pictures/beach.jpg", false, "its data lies past the end"},
      {"Pictures/beach.jpg~Zone.Identifier", true},
      {"Videos/holiday.mp4", false, "its data lies past the end"},
      {"Many/m001.txt", true}}},
    // Inside the MFT, at the record of Late/late two.txt (byte 524288): Late's index still names
    // it and late three.txt, which are named as not written; every other file's data and the
    // index blocks of the root and of Documents lie past the end too.
    {"ntfs-cut.img", 512, {"/", "/Documents", "/Late", "/Many"}, true, {"ntfs-cut"},
     {{"Late/late one.txt", false, "its data lies past the end"},
      {"Late/late two.txt", false, "its MFT record lies past the end"},
      {"Late/late three.txt", false, "its MFT record lies past the end"}}},
    {"ntfs.img", 200, {"/", "/Documents", "/Small", "/Compressed", "/Sparse", "/Links", "/Frag"}, true, {"ntfs"}},
    {"ntfs.img", 20480, {}, true, {"ntfs"}},
    // The root's index block names Late and late.txt, whose records are past the end.
    {"ntfs-mftfrag.img", 1652, {"/", "/Late", "/Many"}, true, {"ntfs-mftfrag"},
     {{"late.txt", false, "its MFT record lies past the end"}}},
    // After every file's data: only the deleted files whose first cluster another file took
    // are named. Inside data, and inside the clusters of Many, whose 300 files' entries fill
    // several.
    {"fat16.img", 2048, {}, true, {"fat16"}, {{"Frag/_mall06.bin", false, "belongs to another file"}}},
    {"fat16.img", 512, {"/Many"}, true, {"fat16"}, {{"Frag/small01.bin", false, "its data lies past the end"}}},
    // Inside data and inside the clusters of High Folder.
    {"fat32.img", 3072, {"/High Folder"}, true, {"fat32"}},
    // mkfs.vfat's 256 MB FAT32 cut at the first sector of the deleted folder Mail's directory
    // (byte 4314112): the deleted Mail and the live Music after it are read in part, as alike.
    {"fat32-cut.img", 4213, {"/Mail", "/Music"}, false, {"fat32-cut"}},
    // NTFS whose folder Big was filled in two rounds, cut at the first of its index blocks
    // split off in the second (byte 1699840): the blocks before it name files of the second
    // round whose records lie past the end; each is named as not written.
    {"ntfs-rounds.img", 1660, {"/Big"}, true, {"ntfs-rounds"},
     {{"Big/f0599.txt", false, "its MFT record lies past the end"}, {"Big/f0000.txt", true}}},
    // Whole: deleted photos whose first cluster files written later took are named, as on FAT;
    // deleted files whose clusters are still free are written.
    {"ntfs-reused.img", 0, {}, true, {"ntfs-reused"},
     {{"Photos/old.jpg", false, "belongs to Photos/new.jpg now"}, {"Photos/other.jpg", false, "belongs to random.bin now"},
      {"Photos/free.jpg", true}, {"old.dat", true}}},
    // The NTFS partition of the whole-disk image (from 37 MiB on), cut in its MFT.
    {"disk.img", 37 * 1024 + 84, {"/", "/Documents", "/Pictures"}, true, {"disk.p1", "disk.p2"}},
};
INSTANTIATE_TEST_SUITE_P(Cuts, CutSave, ::testing::ValuesIn(kCuts));

}  // namespace
