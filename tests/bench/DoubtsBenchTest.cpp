// plendor-bench save, recover and iso on a FAT32 card made at test time (mkfs.vfat, mtools) on
// which a deleted PHOTO.JPG holds text: no start of it begins as a JPEG does, so it is written
// as its data lies and named on a line of its own with that doubt, never as a damaged record;
// the exit status stays that of a whole save.
#include "tests/bench/BenchRun.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
