// The main window's recovery command into an ISO image, on a volume made by mkfs.vfat and
// mtools: every directory record of the image (ISO 9660, Joliet, Rock Ridge) carries each
// file's and folder's modification time as The Sleuth Kit reads it from the volume, and the
// names a reader cannot hold are repaired and said on the write page.
#include "MainWindowFixture.h"

#include "app/uRecoveryLink.h"
#include "core/uSettings.h"
#include "recovery/uFinalAction.h"
#include "recovery/uRecoveryMaster.h"
#include "tests/support/SleuthKit.h"
#include "tests/ui/WizardDriver.h"

#include <QAction>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

#include <map>

namespace {

using namespace plendor::test;

class IsoNamesTimesWindow : public IsoWizardWindowFixture {};

// A FAT16 volume as mtools writes it: a folder with two files, one of them named "a;b.txt"
// (a long name may hold ";", Joliet may not), and at the root a file whose long name holds a
// tab (no tool writes one: the character is set in the long-name entry afterwards). Every
// file carries its own modification time (even: FAT keeps two-second steps). Empty on
// success, else why not.
QString MakeVolume(const QString &Image)
{
    const QString why = MakeMtoolsVolume(Image, {{QStringLiteral("Reports/"), {}, 0},
                                                 {QStringLiteral("Reports/report.txt"), QByteArray(3000, 'r'), 1400000000},
                                                 {QStringLiteral("Reports/a;b.txt"), QByteArray(3000, 's'), 1410000000},
                                                 {QStringLiteral("tXb.txt"), QByteArray(3000, 't'), 1420000000}});
    return why.isEmpty() ? PatchLongName(Image, QStringLiteral("tXb"), QStringLiteral("t\tb")) : why;
}

// Modification times by path as `fls -r -m /` reads them from the volume.
std::map<QString, long long> FlsTimes(const QString &Image)
{
    std::map<QString, long long> out;
    const TToolRun r = RunTool(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("/"), Image});
    // MD5|name|inode|mode|UID|GID|size|atime|mtime|ctime|crtime
    for (const QString &line : QString::fromUtf8(r.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'|');
        if (f.size() == 11 && !f[1].contains(u'$'))
            out[f[1].mid(1)] = f[8].toLongLong();
    }
    return out;
}

}  // namespace

TEST_F(IsoNamesTimesWindow, RecordsCarryTheFoundTimesAndNamesAReaderCannotHoldAreSaid)
{
    if (!HaveTools({QStringLiteral("xorriso"), QStringLiteral("fls")}))
        GTEST_SKIP() << "xorriso or The Sleuth Kit is not installed";
    const QString image = dir.filePath(QStringLiteral("names.img"));
    const QString why = MakeVolume(image);
    if (!why.isEmpty()) {
        EXPECT_TRUE(why.contains(QLatin1String("not installed"))) << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    const std::map<QString, long long> fls = FlsTimes(image);
    ASSERT_EQ(fls.count(QStringLiteral("Reports/a;b.txt")), 1u);
    ASSERT_EQ(fls.at(QStringLiteral("Reports/report.txt")), 1400000000);

    ASSERT_NO_FATAL_FAILURE(MountAndChooseRoot(image));

    QStringList log;
    bool finalSuccess = false;
    ASSERT_NO_FATAL_FAILURE(WriteImage("iso-names-times.png", log, finalSuccess));
    EXPECT_TRUE(questions.isEmpty()) << questions.join(u'\n').toStdString();
    EXPECT_TRUE(finalSuccess) << log.join(u'\n').toStdString();

    // The two names are said, the found one with its tab made visible (the paths begin with
    // the disc's label).
    const QString top = QStringLiteral("names.img/");
    EXPECT_EQ(log.filter(QStringLiteral("/%1Reports/a;b.txt\" as \"a_b.txt\": a Joliet name holds").arg(top)).size(), 1)
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("\"t\\x09b.txt\" is written as \"")).filter(QStringLiteral("/%1t_b.txt\"").arg(top)).size(), 1)
        << log.join(u'\n').toStdString();

    // Each reader's view: its names, and every file's and folder's time as fls reads it.
    struct TView {
        const char *ReadFs;
        std::map<QString, QString> Names;  // path in the image: path on the volume
    };
    const TView views[] = {
        {"any", {{"names.img/Reports", "Reports"}, {"names.img/Reports/report.txt", "Reports/report.txt"},
                 {"names.img/Reports/a;b.txt", "Reports/a;b.txt"}, {"names.img/t_b.txt", "t^b.txt"}}},
        {"norock", {{"names.img/Reports", "Reports"}, {"names.img/Reports/report.txt", "Reports/report.txt"},
                    {"names.img/Reports/a_b.txt", "Reports/a;b.txt"}, {"names.img/t_b.txt", "t^b.txt"}}},
        {"ecma119", {{"NAMES_IMG/REPORTS", "Reports"}, {"NAMES_IMG/REPORTS/REPORT.TXT", "Reports/report.txt"},
                     {"NAMES_IMG/REPORTS/A_B.TXT", "Reports/a;b.txt"}, {"NAMES_IMG/T_B.TXT", "t^b.txt"}}},
    };
    for (const TView &v : views) {
        SCOPED_TRACE(v.ReadFs);
        const std::map<QString, long long> got =
            IsoView(Master_ISO_File, QLatin1String(v.ReadFs), dir.filePath(QLatin1String(v.ReadFs)));
        for (const auto &[inImage, onVolume] : v.Names) {
            SCOPED_TRACE(inImage.toStdString());
            const auto it = got.find(inImage);
            ASSERT_NE(it, got.end()) << [&] {
                QStringList all;
                for (const auto &g : got)
                    all << g.first;
                return all.join(u'\n').toStdString();
            }();
            const auto known = fls.find(onVolume);
            ASSERT_NE(known, fls.end()) << onVolume.toStdString();
            EXPECT_EQ(it->second, known->second);
        }
    }
}
