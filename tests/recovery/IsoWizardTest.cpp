// The image output through the wizard itself: recovery type, image options, the file tree
// filled in the busy dialog, and the write page, over a fake link.
#include "FakeLink.h"
#include "WizardPicture.h"
#include "_shared_units/units/uMessages.h"
#include "core/uSettings.h"
#include "recovery/uFileSelection.h"
#include "recovery/uCheckRecoverType.h"
#include "recovery/uFinalAction.h"
#include "recovery/uImageOptions.h"
#include "recovery/uRecoveryMaster.h"
#include "tests/support/Wait.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The wizard set to write the selection of Disk into an image file at Target, the image type
// remembered and no closing at the end, with Disk as the recovery link; the link before is
// put back when this goes.
class TIsoWizardSettings {
public:
    TIsoWizardSettings(const TFakeLink &Disk, const QString &Target) : FDisk(Disk), FSaved(RecoveryMasterLink)
    {
        RecoveryMasterLink = Disk.Link;
        Master_Recovery_Type = 2;
        Master_Recovery_Remember = false;
        Master_AutoClose = false;
        Master_ISO_File = Target;
    }
    ~TIsoWizardSettings() { RecoveryMasterLink = FSaved; }
    TIsoWizardSettings(const TIsoWizardSettings &) = delete;
    TIsoWizardSettings &operator=(const TIsoWizardSettings &) = delete;

    // The wizard's selection is Disk's, existing and deleted files alike.
    void Offer(TfRecoveryMaster &w) const
    {
        w.GetMainSelection = [this](TRecoverySender, TSelectedFiles &s, bool &e, bool &d) {
            s = FDisk.Selection;
            e = d = true;
        };
    }

private:
    const TFakeLink &FDisk;
    TRecoveryMasterLink FSaved;
};

}  // namespace

TEST(IsoWizard, RecoversTheSelectionIntoAnImageFile)
{
    QTemporaryDir dir;
    TFakeLink disk;
    const QString longName = QString(116, u'L') + ".jpg";  // more than Joliet holds
    disk.Entries[1] = {"photos", true, {}, {2, 3, 4}};
    disk.Entries[2] = {"a.jpg", false, QByteArray(300000, 'a')};
    disk.Entries[3] = {"b.jpg", false, QByteArray(5, 'b')};
    disk.Entries[4] = {longName, false, QByteArray(7, 'l')};
    // Written, but in doubt: a file from a torn record, the folder under its short name.
    disk.Entries[1].Doubt = {TFileDoubtKind::LongName, "its long name could not be read whole (its listing was read in "
                                                       "pieces): it is listed under its short name"};
    disk.Entries[3].Doubt = {TFileDoubtKind::Record, "its MFT record 9 was written only in part"};
    disk.Select(1);
    const TIsoWizardSettings settings(disk, dir.filePath("out.iso"));
    const TMsgHandler previous = SetMessageHandler([](const TMsgRequest &r) {
        ADD_FAILURE() << "asked: " << r.Text.toStdString();
        return mbCancel;
    });
    {
        TfRecoveryMaster w;
        settings.Offer(w);
        std::vector<int> pages;
        QString finalCaption;
        int treeFiles = -1;
        QStringList comments, logLines;
        bool backAtEnd = false;
        QTimer::singleShot(0, &w, [&] {
            pages.push_back(w.ActivePage());  // 7, the image type remembered as the choice
            w.btnNextClick();
            pages.push_back(w.ActivePage());  // 17
            w.btnNextClick();                  // fills the tree in the busy dialog
            pages.push_back(w.ActivePage());  // 15
            comments << w.lblComments->text() << w.btnNext->text();
            treeFiles = w.frmFileSelection->Tree->FileCount();
            w.btnNextClick();
            pages.push_back(w.ActivePage());  // 16
            comments << w.lblComments->text();
            EXPECT_TRUE(plendor::test::WaitFor("the image to be written", [&] { return !w.frmFinalAction->IsWorking(); }));
            finalCaption = w.btnNext->text();
            comments << w.lblComments->text();
            logLines = w.frmFinalAction->lvLog->Lines();
            backAtEnd = w.btnBack->isEnabled();
            w.btnNextClick();  // Finish
        });
        EXPECT_EQ(w.ShowFor(rsFiles), QDialog::Accepted);
        EXPECT_EQ(pages, (std::vector<int>{7, 17, 15, 16}));
        EXPECT_EQ(treeFiles, 3);
        // The write page lists the name Windows readers show instead of the long one.
        EXPECT_EQ(logLines.filter("photos/" + longName).filter(QString(99, u'L') + ".jpg").size(), 1)
            << logLines.join('\n').toStdString();
        // Each doubt on a warning line of its own, the kinds in the finish page's order.
        // (Below the image's label.)
        QStringList doubts = logLines.filter(QRegularExpression("photos(/b\\.jpg)?: "));
        for (QString &line : doubts)
            line = line.section(u'/', 1);
        EXPECT_EQ(doubts, (QStringList{"photos/b.jpg: Damaged record: its MFT record 9 was written only in part",
                                       "photos: its long name could not be read whole (its listing was read in pieces): it "
                                       "is listed under its short name"}))
            << logLines.join('\n').toStdString();
        EXPECT_TRUE(w.frmFinalAction->FFinalSuccess);
        EXPECT_EQ(finalCaption, "Finish");
        // An image is spoken of as an image, not as a disc.
        EXPECT_EQ(comments, (QStringList{"Arrange the files in the image.", "Create", "The image is being written.",
                                         "The image has been written. Finish closes the wizard, Back returns to the "
                                         "previous page."}));
        EXPECT_TRUE(backAtEnd);
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("out.iso")));
    EXPECT_GT(QFile(dir.filePath("out.iso")).size(), 300000);
    SetMessageHandler(previous);
}

namespace {

// The wizard for a selection of one file, the image type remembered; Steps run inside it.
// Refused: the file's data is known to be wrong, for this reason.
void RunIsoWizard(const QString &Target, const std::function<void(TfRecoveryMaster &)> &Steps, QStringList &Asked,
                  const QString &Refused = {})
{
    TFakeLink disk;
    disk.Entries[1] = {"a.jpg", false, QByteArray(3000, 'a')};
    disk.Entries[1].Refused = Refused;
    disk.Select(1);
    const TIsoWizardSettings settings(disk, Target);
    const TMsgHandler previous = SetMessageHandler([&Asked](const TMsgRequest &r) {
        Asked << r.Text;
        return mbCancel;
    });
    {
        TfRecoveryMaster w;
        settings.Offer(w);
        QTimer::singleShot(0, &w, [&] {
            Steps(w);
            w.close();
        });
        w.ShowFor(rsFiles);
    }
    SetMessageHandler(previous);
}

bool waitFor(const std::function<bool()> &Done, int Ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
}

QImage logoOf(const TfRecoveryMaster &w)
{
    return w.imgLogo->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(IsoWizard, AnImageThatCannotStartSaysWhyAndBackStaysOpen)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList asked, errors;
    QString comment;
    bool back = false;
    RunIsoWizard(folder + "/out.iso", [&](TfRecoveryMaster &w) {
        w.btnNextClick();
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 15);
        // The folder goes after the options page checked it.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 16);
        ASSERT_TRUE(waitFor([&] { return !w.frmFinalAction->IsWorking(); })) << "the run did not end";
        for (int i = 0; i < w.frmFinalAction->lvLog->Count(); ++i) {
            if (w.frmFinalAction->lvLog->Image(i) == TLogImage::Error)
                errors << w.frmFinalAction->lvLog->Text(i);
        }
        comment = w.lblComments->text();
        back = w.btnBack->isEnabled();
    }, asked);
    EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors[0].contains(folder + "/out.iso cannot be created")) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains("No such file or directory")) << errors.join('\n').toStdString();
    for (const QString &e : errors)
        EXPECT_FALSE(e.trimmed().isEmpty());
    EXPECT_EQ(comment, "Writing failed.");
    EXPECT_TRUE(back);
}

// When every chosen file is refused, no image of empty folders is written: Create says why.
TEST(IsoWizard, AnImageOfOnlyRefusedFilesIsNotWrittenAndCreateSaysWhy)
{
    QTemporaryDir dir;
    QStringList asked;
    int page = -1;
    RunIsoWizard(dir.filePath("out.iso"), [&](TfRecoveryMaster &w) {
        w.btnNextClick();
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 15);
        w.btnNextClick();
        page = w.ActivePage();
    }, asked, "its data lies past the end of the image, which holds only 3145728 of the volume's 41943040 bytes");
    EXPECT_EQ(page, 15);
    ASSERT_EQ(asked.size(), 1);
    // The second line names the file below the disc's label (the day's date by default).
    const QStringList lines = asked[0].split('\n');
    ASSERT_EQ(lines.size(), 2) << asked[0].toStdString();
    EXPECT_EQ(lines[0], "None of the chosen files can be recovered: the data of each is known to be wrong.");
    EXPECT_EQ(lines[1].section('/', 1).toStdString(),
              "a.jpg: not written: its data lies past the end of the image, which holds only 3145728 of the "
              "volume's 41943040 bytes");
    EXPECT_FALSE(QFile::exists(dir.filePath("out.iso")));
}

TEST(IsoWizard, TheOptionsPageNamesItsNameOptionsAndItsFieldRefusesRefusedCharacters)
{
    QTemporaryDir dir;
    QStringList asked, typed;
    QString folders, replace;
    RunIsoWizard(dir.filePath("out.iso"), [&](TfRecoveryMaster &w) {
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 17);
        TfrmImageOptions &page = *w.frmImageOptions;
        folders = page.cbRestoreFolders->text();
        replace = page.cbReplaceSymbols->text();
        page.cbReplaceSymbols->setChecked(true);
        for (const char *keys : {"*", "x", "?", "<", "#", ".", "|"}) {
            QTest::keyClicks(page.edUnknownSymbols, QString::fromUtf8(keys));
            typed << page.edUnknownSymbols->text();
        }
        WizardPicture(&w, "page17.png");
        // What the field holds is what the image's names get.
        w.btnNextClick();
        EXPECT_EQ(Master_Recovery_UnknownSymbols, "#");
    }, asked);
    EXPECT_EQ(folders, "Keep the folder structure");
    EXPECT_EQ(replace, "Replace characters not allowed in names with");
    EXPECT_EQ(typed, (QStringList{"_", "x", "x", "x", "#", "#", "#"}));
}

TEST(IsoWizard, EachRecoveryTypeFadesItsPictureIntoTheHeading)
{
    QTemporaryDir dir;
    QStringList asked;
    bool startShown = false, wizardPicture = false, midway = false, ended = false, stopped = false;
    bool sidePictureOff = false;
    RunIsoWizard(dir.filePath("out.iso"), [&](TfRecoveryMaster &w) {
        ASSERT_EQ(w.ActivePage(), 7);
        TfrmCheckRecoverType &page = *w.frmCheckRecoverType;
        // The first picture is shown whole at once, the side picture beside the page.
        startShown = waitFor([&] { return logoOf(w) == RecoverTypePicture(2, false); }, 5000);
        wizardPicture = w.imgWizard->isVisible() && !w.imgWizard->pixmap().isNull();
        page.rbFTPUpload->click();
        const QImage from = RecoverTypePicture(2, false), to = RecoverTypePicture(3, false);
        midway = waitFor([&] {
            const QImage now = logoOf(w);
            return now != from && now != to;
        });
        WizardPicture(&w, "page7-fading.png");
        ended = waitFor([&] { return logoOf(w) == to; });
        WizardPicture(&w, "page7-ftp.png");
        // Leaving the page stops a fade at its next step.
        page.rbSave->click();
        w.btnNextClick();  // the save options page
        stopped = plendor::test::WaitUntil([&] { return !page.tmrAnimation->isActive(); });
        sidePictureOff = !w.imgWizard->isVisible();
    }, asked);
    EXPECT_TRUE(startShown);
    EXPECT_TRUE(wizardPicture);
    EXPECT_TRUE(midway) << "no step between the two pictures was seen";
    EXPECT_TRUE(ended);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(sidePictureOff);
}

TEST(RecoverTypePicture, AFadeStepMovesEachDifferingChannelByItsShareTruncated)
{
    QImage current(2, 1, QImage::Format_RGB32), target(2, 1, QImage::Format_RGB32);
    current.setPixel(0, 0, qRgb(0, 200, 100));
    target.setPixel(0, 0, qRgb(255, 0, 101));
    current.setPixel(1, 0, qRgb(7, 7, 7));
    target.setPixel(1, 0, qRgb(7, 7, 7));
    FadeStep(current, target, 1, 256);
    // 255/256 -> 0, -200/256 -> 0 (toward zero), 1/256 -> 0
    EXPECT_EQ(current.pixel(0, 0) & 0xFFFFFF, qRgb(0, 200, 100) & 0xFFFFFF);
    FadeStep(current, target, 128, 256);
    EXPECT_EQ(current.pixel(0, 0) & 0xFFFFFF, qRgb(127, 100, 100) & 0xFFFFFF);
    FadeStep(current, target, 255, 256);
    EXPECT_EQ(current.pixel(0, 0) & 0xFFFFFF, qRgb(254, 1, 100) & 0xFFFFFF);
    EXPECT_EQ(current.pixel(1, 0) & 0xFFFFFF, qRgb(7, 7, 7) & 0xFFFFFF);
    for (int tag = 0; tag < 4; ++tag) {
        EXPECT_EQ(RecoverTypePicture(tag, false).size(), QSize(72, 48)) << tag;
        EXPECT_EQ(RecoverTypePicture(tag, true), RecoverTypePicture(tag, false).mirrored(true, false)) << tag;
    }
    EXPECT_TRUE(RecoverTypePicture(4, false).isNull());
}
