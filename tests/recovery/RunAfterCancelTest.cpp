// The recovery wizard run again after a run that was cancelled, with Back between them, as a
// user goes on after stopping a recovery: whatever the run before stopped, the next one writes
// every file of the selection and does not end cancelled. Each output: a folder, an image
// file, a disc (libburn's "stdio:" pseudo-drive) and an FTP server on this machine; what
// was written is read back (the image and the disc with xorriso).
#include "FakeLink.h"
#include "_shared_units/units/uMessages.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uGeneral.h"
#include "ftp/FtpTestServer.h"
#include "recovery/burn/uBurnOptions.h"
#include "recovery/ftp/uFTPClient.h"
#include "recovery/ftp/uFTPFiles.h"
#include "recovery/ftp/uFTPFinalAction.h"
#include "recovery/ftp/uFTPOptions.h"
#include "recovery/uCheckRecoverType.h"
#include "recovery/uFileSelection.h"
#include "recovery/uFinalAction.h"
#include "recovery/uImageOptions.h"
#include "recovery/uRecoveryMaster.h"
#include "recovery/uRecoveryMasterProgress.h"
#include "recovery/uSaveOptions.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>

namespace {

enum class TRoute { Save, Image, Disc, Upload };

const char *RouteName(TRoute r)
{
    switch (r) {
    case TRoute::Save: return "save";
    case TRoute::Image: return "image";
    case TRoute::Disc: return "disc";
    case TRoute::Upload: return "upload";
    }
    return "";
}

// The files below Folder by their paths relative to it.
std::map<QString, QByteArray> FilesIn(const QString &Folder)
{
    return plendor::test::filesBelow(Folder);
}

// What xorriso extracts from an image file or a pseudo-drive's disc.
std::map<QString, QByteArray> Extracted(const QString &Image, const QString &Out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xorriso"), {"-osirrox", "on", "-indev", Image, "-extract", "/", Out});
    p.waitForFinished(plendor::test::WaitBoundMs(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    return FilesIn(Out);
}

struct TRunAfterCancel : ::testing::TestWithParam<std::pair<TRoute, TRoute>> {
    QTemporaryDir Tmp;
    TFakeLink Disk;
    TRecoveryMasterLink Saved = RecoveryMasterLink;
    TMsgHandler Previous;
    QStringList Asked;
    std::map<QString, QByteArray> Expected;  // the selection's files, by path as written
    std::unique_ptr<TFtpTestServer> Server;
    // Set while a walk runs: it is cancelled when it reaches its second file.
    bool CancelWalk = false;
    int FilesReached = 0;

    void SetUp() override
    {
        const TRoute first = GetParam().first, then = GetParam().second;
        for (TRoute r : {first, then}) {
            if ((r == TRoute::Image || r == TRoute::Disc) && QStandardPaths::findExecutable("xorriso").isEmpty())
                GTEST_SKIP() << "xorriso reads the image and the disc back; it is missing";
        }
        // Six files, one of several blocks, so that a cancelled walk leaves some out.
        Disk.Entries[1] = {"photos", true, {}, {2, 3, 4, 5, 6, 7}};
        for (int n = 2; n <= 7; ++n) {
            const QString name = QStringLiteral("p%1.jpg").arg(n);
            Disk.Entries[n] = {name, false, QByteArray(n == 4 ? 300000 : 1000 * n, char('a' + n))};
            Expected["photos/" + name] = Disk.Entries[n].Data;
        }
        Disk.Select(1);
        // The engine's write of a found file, as the save walk hands it over: the bytes into
        // the file named, below the folders it names.
        Disk.Link.OnRecovery = [this](int n, int, const QString &FileName, const QString &, bool,
                                      const TSaveCopyNaming &) {
            TFileSaveResult r;
            QDir().mkpath(QFileInfo(FileName).path());
            QFile f(FileName);
            if (!f.open(QIODevice::WriteOnly) || f.write(Disk.Entries.at(n).Data) != Disk.Entries.at(n).Data.size()) {
                r.Status = TFileSaveStatus::WriteFailed;
                r.Message = FileName;
                return r;
            }
            r.BytesWritten = Disk.Entries.at(n).Data.size();
            Reached();
            return r;
        };
        // Every file row of the disc, image and upload trees asks for the file's size.
        const auto size = Disk.Link.OnGetFileSize;
        Disk.Link.OnGetFileSize = [this, size](int n) {
            if (RecoveryMasterProgress()->isVisible() && !Disk.Entries.at(n).Folder)
                Reached();
            return size(n);
        };
        RecoveryMasterLink = Disk.Link;
        Master_Recovery_Remember = false;
        Master_Recovery_Folders = true;
        Master_Recovery_CanReplaceSymbols = false;
        Master_AutoClose = false;
        Master_ISO_File = Tmp.filePath("first.iso");
        // The stop question answered OK; anything else asked is a fault.
        Previous = SetMessageHandler([this](const TMsgRequest &r) {
            if (r.Text != TextOr(e_Message[4], "Do you want to stop the current operation?"))
                Asked << r.Text;
            return mbOK;
        });
        if (first == TRoute::Upload || then == TRoute::Upload) {
            Server = std::make_unique<TFtpTestServer>(TFtpTestServer::Plain);
            QDir().mkpath(Server->HomePath("dest"));
            Master_FTP_ServerName = QStringLiteral("127.0.0.1:%1").arg(Server->Port());
            Master_FTP_UserName = QStringLiteral("user");
            Master_FTP_RememberPassword = false;
            Master_FTP_RemoteDir.clear();
        }
        qputenv("PLENDOR_BURN_DRIVES", ("stdio:" + Tmp.filePath("disc.iso")).toLocal8Bit());
    }
    void TearDown() override
    {
        // Put back whatever was there, none too: this handler dies with the test.
        SetMessageHandler(Previous);
        RecoveryMasterLink = Saved;
        Master_FTP_Plain = false;
        qunsetenv("PLENDOR_BURN_DRIVES");
        blnRecovering = false;
    }

    // A file reached by the walk: the second one of a walk to be cancelled presses Cancel,
    // the save's on its progress page, the trees' in the busy dialog.
    void Reached()
    {
        if (!CancelWalk || ++FilesReached != 2)
            return;
        CancelWalk = false;
        if (FWizard && FWizard->ActivePage() == 11)
            FWizard->btnNextClick();
        else
            RecoveryMasterProgress()->btnCancelClick();
    }

    TfRecoveryMaster *FWizard = nullptr;

    // From the recovery-type page through Route's pages. Cancel: its walk is cancelled at its
    // second file; the wizard then stays where the cancel left it (the finish page, or the
    // file tree's page). Otherwise the run goes to its end.
    void Run(TfRecoveryMaster &w, TRoute Route, bool Cancel, const QString &Target)
    {
        ASSERT_EQ(w.ActivePage(), 7);
        QRadioButton *type = Route == TRoute::Save    ? w.frmCheckRecoverType->rbSave
                             : Route == TRoute::Image ? w.frmCheckRecoverType->rbCreateISO
                             : Route == TRoute::Disc  ? w.frmCheckRecoverType->rbBurn
                                                      : w.frmCheckRecoverType->rbFTPUpload;
        type->click();
        FilesReached = 0;
        switch (Route) {
        case TRoute::Save:
            w.btnNextClick();
            ASSERT_EQ(w.ActivePage(), 10);
            w.frmSaveOptions->edPath->setText(Target);
            CancelWalk = Cancel;
            w.btnNextClick();  // the save runs to its end or its cancel
            ASSERT_EQ(w.ActivePage(), 8);
            return;
        case TRoute::Image:
            w.btnNextClick();
            ASSERT_EQ(w.ActivePage(), 17);
            w.frmImageOptions->edPath->setText(Target);
            CancelWalk = Cancel;
            w.btnNextClick();  // the tree filled in the busy dialog
            ASSERT_EQ(w.ActivePage(), 15);
            break;
        case TRoute::Disc:
            w.btnNextClick();  // the writers scanned in the busy dialog
            ASSERT_EQ(w.ActivePage(), 12);
            ASSERT_TRUE(w.btnNext->isEnabled());
            w.btnNextClick();
            ASSERT_EQ(w.ActivePage(), 13);
            CancelWalk = Cancel;
            w.btnNextClick();  // a blank disc: the tree filled at once
            ASSERT_EQ(w.ActivePage(), 15);
            break;
        case TRoute::Upload:
            w.btnNextClick();
            ASSERT_EQ(w.ActivePage(), 18);
            CancelWalk = Cancel;
            w.btnNextClick();  // the tree filled in the busy dialog
            ASSERT_EQ(w.ActivePage(), 19);
            break;
        }
        if (Cancel)
            return;
        if (Route == TRoute::Upload) {
            w.btnNextClick();
            ASSERT_EQ(w.ActivePage(), 20);
            w.frmFTPOptions->edPassword->setText(QStringLiteral("secret"));
            w.frmFTPOptions->cbPlain->setChecked(true);
            w.btnNextClick();
            ASSERT_EQ(w.ActivePage(), 21);
            for (int i = 0; i < w.frmFTPClient->lvFiles->topLevelItemCount(); ++i)
                if (w.frmFTPClient->lvFiles->topLevelItem(i)->text(0) == "dest")
                    w.frmFTPClient->lvFiles->setCurrentItem(w.frmFTPClient->lvFiles->topLevelItem(i));
            ASSERT_EQ(w.frmFTPClient->DestPath(), "/dest");
            w.btnNext->setFocus();  // as a click on it does; Next in the list opens the row
            w.btnNextClick();       // the upload runs to its end
            ASSERT_EQ(w.ActivePage(), 22);
            return;
        }
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 16);
        ASSERT_TRUE(plendor::test::WaitFor(std::string("the ") + RouteName(Route) + " to be written",
                                           [&] { return !w.frmFinalAction->IsWorking(); }, 120000));
    }

    // Back from where a cancelled run left the wizard to the recovery-type page.
    static void BackToType(TfRecoveryMaster &w)
    {
        for (int i = 0; i < 4 && w.ActivePage() != 7; ++i)
            w.btnBackClick();
        ASSERT_EQ(w.ActivePage(), 7);
    }
};

TEST_P(TRunAfterCancel, TheRunAfterBackWritesEveryFileAndIsNotCancelled)
{
    const TRoute first = GetParam().first, then = GetParam().second;
    TfRecoveryMaster w;
    FWizard = &w;
    w.GetMainSelection = [this](TRecoverySender, TSelectedFiles &s, bool &e, bool &d) {
        s = Disk.Selection;
        e = d = true;
    };
    const QString firstTarget = first == TRoute::Save ? Tmp.filePath("first") : Tmp.filePath("first.iso");
    const QString target = then == TRoute::Save ? Tmp.filePath("again") : Tmp.filePath("again.iso");
    int filesBefore = -1;
    bool cancelledBefore = false, cancelledAfter = true, success = false;
    int treeFiles = -1;
    QTimer::singleShot(0, &w, [&] {
        Run(w, first, true, firstTarget);
        if (first == TRoute::Save) {
            filesBefore = w.LastSummary.Written;
            cancelledBefore = w.LastSummary.Cancelled;
        } else {
            filesBefore = first == TRoute::Upload ? w.frmFTPFiles->Tree->FileCount() : w.frmFileSelection->Tree->FileCount();
            cancelledBefore = filesBefore < int(Expected.size());
        }
        BackToType(w);
        Run(w, then, false, target);
        switch (then) {
        case TRoute::Save:
            cancelledAfter = w.LastSummary.Cancelled;
            success = w.LastSummary.Written == int(Expected.size()) && w.LastSummary.Failures.empty();
            break;
        case TRoute::Upload:
            cancelledAfter = false;
            success = w.frmFTPFinalAction->FinalSuccess();
            break;
        default:
            treeFiles = w.frmFileSelection->Tree->FileCount();
            cancelledAfter = !w.frmFinalAction->FWriteSucceeded;
            success = w.frmFinalAction->FFinalSuccess;
            break;
        }
        w.close();
    });
    blnRecovering = true;  // as the main window sets it before it shows the wizard
    w.ShowFor(rsFiles);
    FWizard = nullptr;
    EXPECT_TRUE(Asked.isEmpty()) << Asked.join('\n').toStdString();
    // The first run stopped part of the way.
    EXPECT_TRUE(cancelledBefore);
    EXPECT_GE(filesBefore, 1);
    EXPECT_LT(filesBefore, int(Expected.size()));
    // The second one wrote every file.
    EXPECT_FALSE(cancelledAfter);
    EXPECT_TRUE(success);
    std::map<QString, QByteArray> written;
    switch (then) {
    case TRoute::Save: written = FilesIn(target); break;
    case TRoute::Image: written = Extracted(target, Tmp.filePath("image")); break;
    case TRoute::Disc: written = Extracted(Tmp.filePath("disc.iso"), Tmp.filePath("disc")); break;
    case TRoute::Upload: written = FilesIn(Server->HomePath("dest")); break;
    }
    for (const auto &[path, bytes] : Expected) {
        const auto it = written.find(path);
        if (it == written.end())
            ADD_FAILURE() << "not written: " << path.toStdString();
        else
            EXPECT_TRUE(it->second == bytes) << "other bytes: " << path.toStdString();
    }
    EXPECT_EQ(written.size(), Expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Routes, TRunAfterCancel,
    ::testing::Values(std::pair{TRoute::Save, TRoute::Save}, std::pair{TRoute::Save, TRoute::Image},
                      std::pair{TRoute::Save, TRoute::Disc}, std::pair{TRoute::Save, TRoute::Upload},
                      std::pair{TRoute::Image, TRoute::Image}, std::pair{TRoute::Disc, TRoute::Disc},
                      std::pair{TRoute::Upload, TRoute::Upload}, std::pair{TRoute::Image, TRoute::Save}),
    [](const auto &Info) {
        return std::string(RouteName(Info.param.first)) + "_cancelled_then_" + RouteName(Info.param.second);
    });

}  // namespace
