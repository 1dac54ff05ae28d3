// plendor-bench on FAT volumes made by mkfs.vfat and mtools: analyse prints control
// characters, backslashes and "/" in names escaped, so each entry stays one line and "/"
// stands only between folders, and cat takes a path as analyse prints it; a deleted folder
// whose own entry was written over is not listed (fls finds its files as orphans), and the
// deep scan finds those files by their contents, where icat reads them, as the help says.
#include "tests/bench/BenchRun.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

}  // namespace

TEST(ListingNames, AnalyseEscapesControlCharactersAndCatTakesThePathAsListed)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("names.img"));
    // No tool writes these characters into a long name: each is set in its entry afterwards.
    const struct {
        const char *written, *from, *to;
        QByteArray listed;  // as analyse prints the path
    } cases[] = {
        {"aXb.txt", "aXb", "a\tb", "a\\x09b.txt"},
        {"cXd.txt", "cXd", "c\x01" "d", "c\\x01d.txt"},
        {"eXf.txt", "eXf", "e\\f", "e\\\\f.txt"},
        {"gXh.txt", "gXh", "g\nh", "g\\x0Ah.txt"},
        {"Xdel.txt", "Xde", "\x7F" "de", "\\x7Fdel.txt"},
        // A "/" is no folder's end: written as a control character is.
        {"iXj.txt", "iXj", "i/j", "i\\x2Fj.txt"},
    };
    std::vector<TMtoolsFile> files;
    for (const auto &c : cases)
        files.push_back({QLatin1String(c.written), QByteArray(1000 + int(files.size()), c.written[0]), 0});
    const QString why = MakeMtoolsVolume(image, files);
    if (!why.isEmpty()) {
        EXPECT_TRUE(why.contains(QLatin1String("not installed"))) << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    for (const auto &c : cases)
        ASSERT_EQ(PatchLongName(image, QLatin1String(c.from), QLatin1String(c.to)), QString());

    const TBenchRun listing = RunBench({QStringLiteral("analyse"), image});
    ASSERT_TRUE(listing.Ok()) << listing.Err.toStdString();
    const QList<QByteArray> lines = listing.Out.split('\n');
    QList<QByteArray> paths;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        ASSERT_EQ(fields.size(), 4) << line.toStdString();
        paths << fields[3];
    }
    ASSERT_EQ(paths.size(), qsizetype(std::size(cases))) << listing.Out.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].listed.toStdString());
        EXPECT_TRUE(paths.contains(cases[i].listed)) << listing.Out.toStdString();
        const TBenchRun data = RunBench({QStringLiteral("cat"), image, QString::fromUtf8(cases[i].listed)});
        EXPECT_TRUE(data.Ok()) << data.Err.toStdString();
        EXPECT_EQ(data.Out, files[i].Data);
    }
}

TEST(ListingNames, FilesOfAFatFolderWhoseEntryWasWrittenOverAreFoundOnlyByTheDeepScan)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!HaveTools({QStringLiteral("fls"), QStringLiteral("icat"), QStringLiteral("sfdisk"), QStringLiteral("mdeltree")}))
        GTEST_SKIP() << "The Sleuth Kit, sfdisk or mtools is not installed";
    QTemporaryDir dir;
    const QString volume = dir.filePath(QStringLiteral("volume.img"));
    // Two pictures in a folder; the folder deleted with everything in it, then an empty file
    // takes the folder's entry in the root (and no cluster: the folder's listing stays).
    auto picture = [](int Size, char Seed) {
        QByteArray b(Size, Seed);
        for (int i = 0; i < Size; ++i)
            b[i] = char((i * 7 + Seed) % 251);
        b.replace("\xFF\xD9", 2, "\xFF\x01", 2);
        return QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + b + QByteArray("\xFF\xD9", 2);
    };
    const std::vector<TMtoolsFile> files = {{QStringLiteral("keep/"), {}, 0},
                                            {QStringLiteral("gone/"), {}, 0},
                                            {QStringLiteral("keep/k.txt"), QByteArray(100, 'k'), 0},
                                            {QStringLiteral("gone/p1.jpg"), picture(5000, 3), 0},
                                            {QStringLiteral("gone/p2.jpg"), picture(7000, 5), 0}};
    QString why = MakeMtoolsVolume(volume, files);
    if (why.isEmpty())
        why = MtoolsDeleteTree(volume, QStringLiteral("gone"));
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    {
        QFile empty(dir.filePath(QStringLiteral("empty.txt")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(RunTool(QStringLiteral("mcopy"), {QStringLiteral("-i"), volume, dir.filePath(QStringLiteral("empty.txt")),
                                                  QStringLiteral("::/empty.txt")}).Ok);
    // The volume as the first partition of a disk, where the deep scan reads every sector.
    const QString disk = dir.filePath(QStringLiteral("disk.img"));
    {
        QFile out(disk);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.resize(2048 * 512));
        out.seek(2048 * 512);
        out.write(readWholeFile(volume));
    }
    QProcess sfdisk;
    sfdisk.start(ToolPath(QStringLiteral("sfdisk")), {QStringLiteral("-q"), disk});
    sfdisk.write("label: dos\nstart=2048, type=6\n");
    sfdisk.closeWriteChannel();
    ASSERT_TRUE(sfdisk.waitForFinished(60000) && sfdisk.exitCode() == 0);

    // fls reaches the two pictures as orphans.
    std::vector<TFlsEntry> orphans;
    const TToolRun fls = RunTool(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-o"),
                                                         QStringLiteral("2048"), disk});
    for (const QString &line : QString::fromUtf8(fls.Out).split(u'\n', Qt::SkipEmptyParts))
        if (line.contains(QLatin1String("\t$OrphanFiles/")))  // "-/r * 581:<TAB>$OrphanFiles/_1.jpg"
            orphans.push_back({line.section(u' ', 2, 2).section(u':', 0, 0), line.section(u'\t', 1), true, false});
    ASSERT_EQ(orphans.size(), 2u) << fls.Out.toStdString();

    // The analysis lists neither them nor a folder of lost files.
    const TBenchRun listing = RunBench({QStringLiteral("analyse"), disk});
    ASSERT_TRUE(listing.Ok()) << listing.Err.toStdString();
    EXPECT_FALSE(listing.Out.contains(".jpg")) << listing.Out.toStdString();
    EXPECT_EQ(listing.Out.count('\n'), 3) << listing.Out.toStdString();  // keep, keep/k.txt, empty.txt

    // The deep scan carves each where icat reads it, as long as icat gives it.
    const TBenchRun carved = RunBench({QStringLiteral("deepscan"), disk});
    ASSERT_TRUE(carved.Ok()) << carved.Err.toStdString();
    const QByteArray bytes = readWholeFile(disk);
    for (const TFlsEntry &e : orphans) {
        SCOPED_TRACE(e.Path.toStdString());
        const TToolRun icat = Icat(disk, e.Address, 2048);
        ASSERT_TRUE(icat.Ok);
        const qsizetype at = bytes.indexOf(icat.Out);
        ASSERT_GT(at, 0);
        EXPECT_TRUE(carved.Out.contains(QStringLiteral("%1\t%2\t.jpg\n").arg(at / 512).arg(icat.Out.size()).toUtf8()))
            << carved.Out.toStdString();
    }
}
