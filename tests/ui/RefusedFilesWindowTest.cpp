// The main window's recovery command into an ISO image, on a copy of a FAT32 volume cut
// short: the files whose data lies past the end, and the deleted files whose clusters another
// file took, are left out of the image; the write page lists each with its reason and says
// how many, and the wizard says the image was written but some files could not be
// recovered. Every other file is in the image.
#include "MainWindowFixture.h"

#include "app/uRecoveryLink.h"
#include "core/uSettings.h"
#include "recovery/uFinalAction.h"
#include "recovery/uRecoveryMaster.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/SleuthKit.h"
#include "tests/ui/WizardDriver.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

using namespace plendor::test;

class RefusedFilesWindow : public IsoWizardWindowFixture {};

}  // namespace

TEST_F(RefusedFilesWindow, AnImageOfACutCopyLeavesOutTheFilesPastTheEndAndSaysWhy)
{
    if (!HaveTools({QStringLiteral("xorriso")}))
        GTEST_SKIP() << "xorriso is not installed";
    // The first 3 MiB of the FAT32 fixture: some of its files' data lies beyond.
    const QString cut = dir.filePath(QStringLiteral("fat32 head.img"));
    {
        QFile in(fixturePath(QStringLiteral("fat32.img"))), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        ASSERT_GT(out.write(in.read(3 << 20)), 0);
    }
    ASSERT_NO_FATAL_FAILURE(MountAndChooseRoot(cut));

    QStringList log, pages;
    QString comment;
    bool finalSuccess = true, written = false;
    int notRecovered = -1;
    RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) {
        const int page = m->ActivePage();
        if (pages.isEmpty() || pages.back() != QString::number(page))
            pages << QString::number(page);
        AnswerIsoImage(m, [&](TfRecoveryMaster *end) {
            log = WizardLog(end);
            comment = end->lblComments->text();
            finalSuccess = end->frmFinalAction->FFinalSuccess;
            written = end->frmFinalAction->FWriteSucceeded;
            notRecovered = end->frmFinalAction->FNotRecovered;
            Picture(end, "iso-refused-files.png");
        });
    });
    ASSERT_TRUE(fRecoveryMaster && !fRecoveryMaster->isVisible());

    EXPECT_EQ(pages, (QStringList{"7", "17", "15", "16"}));
    EXPECT_TRUE(questions.isEmpty()) << questions.join(u'\n').toStdString();
    EXPECT_TRUE(written) << log.join(u'\n').toStdString();
    EXPECT_FALSE(finalSuccess) << "a run that left files out is no success";
    // The cut copy's files past the end, and deleted files whose clusters another file took.
    const QStringList refused = log.filter(QStringLiteral(": not written: "));
    EXPECT_FALSE(refused.filter(QStringLiteral(": not written: its data lies past the end of the image")).isEmpty())
        << log.join(u'\n').toStdString();
    EXPECT_FALSE(refused.filter(QStringLiteral(" now: its data was written over")).isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_EQ(notRecovered, int(refused.size()));
    EXPECT_EQ(log.back().toStdString(),
              (refused.size() == 1 ? QStringLiteral("1 file could not be recovered: its data is known to be wrong.")
                                   : QStringLiteral("%1 files could not be recovered: their data is known to be wrong.")
                                         .arg(refused.size()))
                  .toStdString());
    EXPECT_EQ(comment.toStdString(),
              "The image has been written, but some files could not be recovered: the log says which and why. Finish "
              "closes the wizard, Back returns to the previous page.");

    // The image holds none of them, and the files whose data is there.
    const QString x = dir.filePath(QStringLiteral("x"));
    const TToolRun extract = RunTool(QStringLiteral("xorriso"), {QStringLiteral("-osirrox"), QStringLiteral("on"),
                                                                 QStringLiteral("-indev"), Master_ISO_File,
                                                                 QStringLiteral("-extract"), QStringLiteral("/"), x});
    ASSERT_TRUE(extract.Ok) << extract.Err.toStdString();
    QStringList inImage;
    QDirIterator it(x, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        inImage << QDir(x).relativeFilePath(it.next());
    EXPECT_GT(inImage.size(), 3) << inImage.join(u'\n').toStdString();
    // What is in it holds the bytes the fixture's script wrote.
    int same = 0;
    for (const FixtureEntry &e : ReadFixtureRecord(QStringLiteral("fat32"))) {
        const QString path = QStringLiteral("fat32 head.img/") + e.path;
        if (e.folder || !e.recoverable || !inImage.contains(path))
            continue;
        EXPECT_EQ(QCryptographicHash::hash(readWholeFile(x + u'/' + path), QCryptographicHash::Sha256).toHex(),
                  e.sha.toLatin1())
            << path.toStdString();
        ++same;
    }
    EXPECT_GT(same, 3);
    for (const QString &line : refused) {
        // "<disc>/<path>: not written: ..."
        const QString path = line.section(QStringLiteral(": not written: "), 0, 0).section(u'/', 1);
        EXPECT_FALSE(inImage.contains(path)) << path.toStdString() << " is in the image";
    }
}
