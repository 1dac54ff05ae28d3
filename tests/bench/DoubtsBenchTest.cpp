// plendor-bench save, recover and iso on a FAT32 card made at test time (mkfs.vfat, mtools) on
// which a deleted PHOTO.JPG holds text: no start of it begins as a JPEG does, so it is written
// as its data lies and named on a line of its own with that doubt, never as a damaged record;
// the exit status stays that of a whole save. The same holds on every file system a deleted
// photo of random bytes lies on (tests/fixtures/make_typed_starts.py), while a deleted photo
// whose start is a JPEG's and a live file, whatever it holds, are written without a line.
#include "tests/bench/BenchRun.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace plendor::test;

TEST(DoubtsBench, AFileWhoseStartIsNotOfItsTypeIsWrittenAndNamedApart)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!HaveTools({QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("mdel")}))
        GTEST_SKIP() << "mkfs.vfat or mtools is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = dir.filePath(QStringLiteral("card.img"));
    {
        QFile f(card);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(40 << 20));
    }
    ASSERT_TRUE(RunTool(QStringLiteral("mkfs.vfat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                                                      QStringLiteral("1"), card})
                    .Ok);
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "this is plain text, not a picture\n";
    const QString photo = dir.filePath(QStringLiteral("PHOTO.JPG")), real = dir.filePath(QStringLiteral("REAL.JPG"));
    QFile p(photo), r(real);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly) && p.write(text) == text.size());
    ASSERT_TRUE(r.open(QIODevice::WriteOnly) && r.write(QByteArray::fromHex("FFD8FFE0") + "a picture") > 0);
    p.close();
    r.close();
    ASSERT_TRUE(RunTool(QStringLiteral("mcopy"), {QStringLiteral("-i"), card, photo, real, QStringLiteral("::/")}).Ok);
    ASSERT_TRUE(RunTool(QStringLiteral("mdel"), {QStringLiteral("-i"), card, QStringLiteral("::/PHOTO.JPG")}).Ok);

    const QString doubt = QStringLiteral(": written, but its start does not begin as a .jpg does: it may hold another "
                                         "file's bytes");
    for (const char *command : {"save", "recover", "iso"}) {
        SCOPED_TRACE(command);
        const bool iso = QLatin1String(command) == QLatin1String("iso");
        const QString out = dir.filePath(QString::fromLatin1(command) + (iso ? QStringLiteral(".iso") : QString()));
        const TBenchRun run = RunBench({QString::fromLatin1(command), card, out});
        const QString err = QString::fromUtf8(run.Err);
        EXPECT_EQ(run.ExitCode, 0) << err.toStdString();
        const QStringList lines = err.split(u'\n').filter(doubt);
        ASSERT_EQ(lines.size(), 1) << err.toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("_HOTO.jpg") + doubt)) << lines[0].toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("damaged record"))) << err.toStdString();
        if (!iso)
            EXPECT_EQ(readWholeFile(out + QStringLiteral("/_HOTO.jpg")), text) << "written as its data lies";
    }
}

// A deleted X.JPG whose first clusters the deleted Z1.BIN took and whose next ones the live
// Z2.BIN holds (tests/fixtures/make_claimed_clusters.py, NTFS made with mkntfs and ntfscp):
// save and recover write it as icat gives it and name it, with the bytes and both files, on
// one line of its own; the deleted Z1.BIN is named with X.JPG as the file written earlier.
// The doubts fail nothing: the one failure is TAKEN.JPG, whose first cluster a live file
// holds, not written.
TEST(DoubtsBench, ADeletedFileWhoseClustersOtherFilesTookIsWrittenAndNamedWithThem)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!HaveTools({QStringLiteral("python3"), QStringLiteral("mkntfs"), QStringLiteral("ntfscp"), QStringLiteral("convert"),
                    QStringLiteral("fls"), QStringLiteral("icat")}))
        GTEST_SKIP() << "python3, mkntfs, ntfscp, ImageMagick or The Sleuth Kit is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("claimed.img"));
    const TToolRun made = RunTool(QStringLiteral("python3"),
                                  {sourcePath(QStringLiteral("tests/fixtures/make_claimed_clusters.py")), image,
                                   QStringLiteral("ntfs")});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    const QString taken = QString::fromUtf8(made.Out).split(u'\n').filter(QRegularExpression(QStringLiteral("^TAKEN\\.JPG\t")))
                              .value(0)
                              .section(u'\t', 5, 5);
    ASSERT_FALSE(taken.isEmpty()) << made.Out.toStdString();
    QString x;
    for (const TFlsEntry &e : Fls(image))
        if (e.Path == QLatin1String("X.JPG"))
            x = e.Address;
    ASSERT_FALSE(x.isEmpty());
    const TToolRun icat = Icat(image, x);
    ASSERT_TRUE(icat.Ok);
    ASSERT_EQ(icat.Out.size(), 1600000);

    for (const char *command : {"save", "recover"}) {
        SCOPED_TRACE(command);
        const QString out = dir.filePath(QString::fromLatin1(command));
        const TBenchRun run = RunBench({QString::fromLatin1(command), image, out});
        const QString err = QString::fromUtf8(run.Err);
        EXPECT_EQ(run.ExitCode, 1) << err.toStdString();
        EXPECT_EQ(err.split(u'\n').filter(QStringLiteral("not written")),
                  QStringList{QStringLiteral("TAKEN.JPG: not written: its first cluster %1 belongs to NEWLIVE.JPG now: its "
                                             "data was written over")
                                  .arg(taken)});
        const QStringList lines = err.split(u'\n').filter(QStringLiteral("other files hold or claim its clusters"));
        ASSERT_EQ(lines.size(), 2) << err.toStdString();
        const QString xLine = lines.filter(QRegularExpression(QStringLiteral("(^|/)X\\.JPG: "))).value(0);
        EXPECT_TRUE(xLine.contains(QStringLiteral("bytes 262144 to 1310719 lie in clusters that Z2.BIN holds now")))
            << xLine.toStdString();
        EXPECT_TRUE(xLine.contains(QStringLiteral("the deleted Z1.BIN claims too, written later"))) << xLine.toStdString();
        EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("(^|/)Z1\\.BIN: .*the deleted X\\.JPG claims too, written "
                                                                   "earlier")))
                        .size()
                    == 1)
            << err.toStdString();
        const QByteArray written = readWholeFile(out + QStringLiteral("/X.JPG"));
        EXPECT_EQ(written, icat.Out) << "written as it lies";
        EXPECT_EQ(written.mid(262144, 1048576), readWholeFile(out + QStringLiteral("/Z2.BIN")));
    }
}

TEST(DoubtsBench, ADeletedFileWhoseStartIsNotOfItsTypeIsNamedOnEveryFileSystem)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!HaveTools({QStringLiteral("python3"), QStringLiteral("mkfs.fat"), QStringLiteral("mkfs.vfat"),
                    QStringLiteral("mcopy"), QStringLiteral("mdel"), QStringLiteral("mkntfs"), QStringLiteral("ntfscp"),
                    QStringLiteral("convert")}))
        GTEST_SKIP() << "python3, mkfs.fat, mtools, mkntfs, ntfscp or ImageMagick is not installed";
    // How each layout names the deleted files it writes: FAT loses a deleted short name's
    // first letter (and the list shows the extension in lower case); NTFS keeps the name.
    const struct {
        const char *Kind, *Picture, *Good, *Live;
    } layouts[] = {
        {"fat12", "_ICTURE.jpg", "_OOD.jpg", "LIVE.jpg"},
        {"fat16", "_ICTURE.jpg", "_OOD.jpg", "LIVE.jpg"},
        {"fat32", "_ICTURE.jpg", "_OOD.jpg", "LIVE.jpg"},
        {"fat32high", "_ICTURE.jpg", "_OOD.jpg", "LIVE.jpg"},  // its first cluster above 65535, kept whole
        {"ntfs", "PICTURE.JPG", "GOOD.JPG", "LIVE.JPG"},
    };
    const QString doubt = QStringLiteral(": written, but its start does not begin as a .jpg does: it may hold another "
                                         "file's bytes");
    for (const auto &l : layouts) {
        SCOPED_TRACE(l.Kind);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString image = dir.filePath(QStringLiteral("volume.img"));
        const TToolRun made = RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/make_typed_starts.py")),
                                                                  image, QString::fromLatin1(l.Kind)});
        ASSERT_TRUE(made.Ok) << made.Err.toStdString();
        std::map<QString, QString> planted;  // name -> sha256
        for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(u'\t');
            ASSERT_EQ(f.size(), 4) << line.toStdString();
            planted[f[0]] = f[3];
        }
        const QString out = dir.filePath(QStringLiteral("out"));
        const TBenchRun run = RunBench({QStringLiteral("save"), image, out});
        const QString err = QString::fromUtf8(run.Err);
        EXPECT_EQ(run.ExitCode, 0) << err.toStdString();
        // The one doubt line, and no other line of a doubt.
        const QStringList lines = err.split(u'\n').filter(doubt);
        ASSERT_EQ(lines.size(), 1) << err.toStdString();
        EXPECT_TRUE(lines[0].endsWith(QString::fromLatin1(l.Picture) + doubt)) << lines[0].toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("written, but may hold"))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("damaged record"))) << err.toStdString();
        // Each file written as its data lies, wherever the output put it.
        std::map<QString, QString> written;
        for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            written[QFileInfo(path).fileName()] = sha256(readWholeFile(path));
        }
        EXPECT_EQ(written[QString::fromLatin1(l.Picture)], planted[QStringLiteral("PICTURE.JPG")]);
        EXPECT_EQ(written[QString::fromLatin1(l.Good)], planted[QStringLiteral("GOOD.JPG")]);
        EXPECT_EQ(written[QString::fromLatin1(l.Live)], planted[QStringLiteral("LIVE.JPG")]);
    }
}
