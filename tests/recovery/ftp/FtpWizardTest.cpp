// The FTP output through the wizard itself against a local server: the browser's log when
// the server refuses encryption, the end of a failed upload (Back goes back, the comment
// says how to leave), the log of an upload of many files, and closing the wizard on the
// browser page.
#include "../FakeLink.h"
#include "FtpTestServer.h"
#include "../WizardPicture.h"
#include "tests/support/Wait.h"
#include "_shared_units/units/uMessages.h"
#include "core/uSettings.h"
#include "recovery/ftp/uFTPClient.h"
#include "recovery/ftp/uFTPFinalAction.h"
#include "recovery/ftp/uFTPOptions.h"
#include "recovery/uRecoveryMaster.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

QStringList historyLines(const TfrmFTPClient &Page)
{
    QStringList out;
    for (int i = 0; i < Page.lvHistory->count(); ++i)
        out << Page.lvHistory->item(i)->text().mid(10); // after "HH:mm:ss  "
    return out;
}

QStringList logLines(const TfrmFTPFinalAction &Page)
{
    return Page.lvLog->Lines();
}

// The wizard on the FTP road for one found file, the server's address in the settings.
struct TFtpWizard {
    TFtpTestServer Server{TFtpTestServer::Plain};
    TFakeLink Disk;
    TRecoveryMasterLink Saved = RecoveryMasterLink;
    TMsgHandler Previous;
    QStringList Asked;

    TFtpWizard()
    {
        Disk.Entries[1] = {"report.txt", false, "the found bytes"};
        Disk.Select(1);
        RecoveryMasterLink = Disk.Link;
        Master_Recovery_Type = 3;
        Master_Recovery_Remember = false;
        Master_AutoClose = false;
        Master_FTP_ServerName = QStringLiteral("127.0.0.1:%1").arg(Server.Port());
        Master_FTP_UserName = QStringLiteral("user");
        Master_FTP_RememberPassword = false;
        Master_FTP_RemoteDir.clear();
        Master_FTP_Plain = false;
        Previous = SetMessageHandler([this](const TMsgRequest &r) {
            Asked << r.Text;
            return mbCancel;
        });
    }
    ~TFtpWizard()
    {
        SetMessageHandler(Previous);
        RecoveryMasterLink = Saved;
        Master_FTP_Plain = false;
    }
    void Attach(TfRecoveryMaster &w)
    {
        w.GetMainSelection = [this](TRecoverySender, TSelectedFiles &s, bool &e, bool &d) {
            s = Disk.Selection;
            e = d = true;
        };
    }
    // From page 7 to the browser (page 21), which connects; Plain chooses no encryption.
    static void ToBrowser(TfRecoveryMaster &w, bool Plain)
    {
        while (w.ActivePage() != 20)
            w.btnNextClick();
        w.frmFTPOptions->edPassword->setText(QStringLiteral("secret"));
        w.frmFTPOptions->cbPlain->setChecked(Plain);
        w.btnNextClick();
    }
};

}  // namespace

TEST(FtpWizard, AFailedUploadEndsWithBackEnabledAndTheLogSaysWhyInSentences)
{
    TFtpWizard f;
    QDir().mkpath(f.Server.HomePath("dest"));
    TfRecoveryMaster w;
    f.Attach(w);
    QStringList refused, uploadLog;
    QString comment, nextCaption;
    bool backEnabled = false;
    int afterBack = -1;
    auto steps = [&] {
        // The server offers no encryption: the line says what to choose instead.
        TFtpWizard::ToBrowser(w, false);
        ASSERT_EQ(w.ActivePage(), 21);
        refused = historyLines(*w.frmFTPClient);
        WizardPicture(&w, "page21-no-encryption.png");
        w.btnBackClick();
        TFtpWizard::ToBrowser(w, true);
        ASSERT_EQ(w.ActivePage(), 21);
        ASSERT_TRUE(w.frmFTPClient->IsConnected());
        // The destination goes away before the upload starts.
        QTreeWidgetItem *dest = nullptr;
        for (int i = 0; i < w.frmFTPClient->lvFiles->topLevelItemCount(); ++i)
            if (w.frmFTPClient->lvFiles->topLevelItem(i)->text(0) == "dest")
                dest = w.frmFTPClient->lvFiles->topLevelItem(i);
        ASSERT_NE(dest, nullptr);
        w.frmFTPClient->lvFiles->setCurrentItem(dest);
        ASSERT_EQ(w.frmFTPClient->DestPath(), "/dest");
        ASSERT_TRUE(QDir(f.Server.HomePath("dest")).removeRecursively());
        w.btnNext->setFocus();  // as a click on it does; Next in the list opens the row
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 22);
        EXPECT_FALSE(w.frmFTPFinalAction->FinalSuccess());
        uploadLog = logLines(*w.frmFTPFinalAction);
        comment = w.lblComments->text();
        nextCaption = w.btnNext->text();
        backEnabled = w.btnBack->isEnabled();
        WizardPicture(&w, "page22-failed.png");
        // Back goes back to choose again (recovery type, outside the full wizard).
        w.btnBackClick();
        afterBack = w.ActivePage();
    };
    QTimer::singleShot(0, &w, [&] {
        steps();
        w.close();
    });
    w.ShowFor(rsFiles);
    EXPECT_TRUE(f.Asked.isEmpty()) << f.Asked.join('\n').toStdString();

    const QStringList noTls = refused.filter("The connection failed.");
    ASSERT_EQ(noTls.size(), 1) << refused.join('\n').toStdString();
    EXPECT_TRUE(noTls[0].startsWith("The connection failed. The server does not offer an encrypted connection"))
        << noTls[0].toStdString();
    EXPECT_TRUE(noTls[0].endsWith("Choose \"Plain FTP\" on the connection page to connect without encryption."))
        << noTls[0].toStdString();

    EXPECT_TRUE(backEnabled);
    EXPECT_EQ(nextCaption, "Finish");
    EXPECT_EQ(comment, "The upload has ended. Finish closes the wizard, Back returns to the previous page.");
    EXPECT_EQ(afterBack, 7);
    const QStringList cannot = uploadLog.filter("The folder cannot be opened.");
    ASSERT_EQ(cannot.size(), 1) << uploadLog.join('\n').toStdString();
    // After the full stop the reason starts a sentence of its own.
    const QString reason = cannot[0].mid(QString("The folder cannot be opened. ").size());
    ASSERT_FALSE(reason.isEmpty()) << cannot[0].toStdString();
    EXPECT_TRUE(reason[0].isUpper()) << cannot[0].toStdString();
    // The encryption hint belongs to a refused encryption only.
    EXPECT_TRUE(uploadLog.filter("Choose \"Plain FTP\"").isEmpty()) << uploadLog.join('\n').toStdString();
}

// A file whose data is known to be wrong is not sent: its line says why, the other file
// arrives, and the wizard says some files could not be recovered.
TEST(FtpWizard, AFileWhoseDataIsKnownWrongIsNotSentAndTheEndSaysSo)
{
    TFtpWizard f;
    f.Disk.Entries[2] = {"lost.txt", false, QByteArray(5000, '\0')};
    f.Disk.Entries[2].Deleted = true;
    f.Disk.Entries[2].Refused = "its first cluster is not known (the entry kept only its low half) and no cluster it "
                                "may have begun at holds data";
    f.Disk.Select(2, true);
    QDir().mkpath(f.Server.HomePath("dest"));
    TfRecoveryMaster w;
    f.Attach(w);
    QStringList uploadLog;
    QString comment;
    bool success = true;
    QTimer::singleShot(0, &w, [&] {
        TFtpWizard::ToBrowser(w, true);
        ASSERT_EQ(w.ActivePage(), 21);
        for (int i = 0; i < w.frmFTPClient->lvFiles->topLevelItemCount(); ++i)
            if (w.frmFTPClient->lvFiles->topLevelItem(i)->text(0) == "dest")
                w.frmFTPClient->lvFiles->setCurrentItem(w.frmFTPClient->lvFiles->topLevelItem(i));
        ASSERT_EQ(w.frmFTPClient->DestPath(), "/dest");
        w.btnNext->setFocus();
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 22);
        success = w.frmFTPFinalAction->FinalSuccess();
        uploadLog = logLines(*w.frmFTPFinalAction);
        comment = w.lblComments->text();
        WizardPicture(&w, "page22-refused-file.png");
        w.close();
    });
    w.ShowFor(rsFiles);
    EXPECT_TRUE(f.Asked.isEmpty()) << f.Asked.join('\n').toStdString();
    EXPECT_FALSE(success);
    EXPECT_EQ(uploadLog.filter(": not written: ").join('\n').toStdString(),
              "lost.txt: not written: its first cluster is not known (the entry kept only its low half) and no cluster "
              "it may have begun at holds data");
    ASSERT_FALSE(uploadLog.isEmpty());
    EXPECT_EQ(uploadLog.back().toStdString(), "1 file was not uploaded: its data is known to be wrong.");
    EXPECT_TRUE(uploadLog.filter("The upload did not complete.").isEmpty()) << uploadLog.join('\n').toStdString();
    EXPECT_EQ(comment.toStdString(), "The upload has ended, but some files could not be recovered: the log says which "
                                     "and why. Finish closes the wizard, Back returns to the previous page.");
    QFile sent(f.Server.HomePath("dest/report.txt"));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), QByteArray("the found bytes"));
    EXPECT_FALSE(QFile::exists(f.Server.HomePath("dest/lost.txt")));
}

// Many files sent: the page's log holds two rows a file in the order they went, the view ends
// at the last row, and the row of a name wider than the text column is high enough for all
// its lines.
TEST(FtpWizard, TheUploadLogHoldsTwoRowsAFileAndEndsAtTheLast)
{
    TFtpWizard f;
    QStringList names{"report.txt"};
    for (int n = 2; n <= 60; ++n) {
        const QString name = n == 30 ? QStringLiteral("the minutes of every meeting of the year, with the figures of each "
                                                      "quarter and the notes taken at them.txt")
                                     : QStringLiteral("file %1.txt").arg(n);
        f.Disk.Entries[n] = {name, false, QByteArray::number(n)};
        f.Disk.Select(n);
        names << name;
    }
    TfRecoveryMaster w;
    f.Attach(w);
    QStringList uploadLog;
    bool success = false, atEnd = false, lastInView = false;
    int longRow = -1, longHeight = 0, plainHeight = 0, lines = 0, lineSpacing = 0;
    QTimer::singleShot(0, &w, [&] {
        TFtpWizard::ToBrowser(w, true);
        ASSERT_EQ(w.ActivePage(), 21);
        w.btnNext->setFocus();
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 22);
        success = w.frmFTPFinalAction->FinalSuccess();
        TLogList &log = *w.frmFTPFinalAction->lvLog;
        uploadLog = log.Lines();
        EXPECT_TRUE(plendor::test::WaitFor("the log's rows to reach the view",
                                           [&] { return log.model()->rowCount() == log.Count(); }));
        atEnd = plendor::test::WaitFor("the log to end at its last row", [&] {
            return log.verticalScrollBar()->value() == log.verticalScrollBar()->maximum();
        });
        lastInView = log.viewport()->rect().contains(log.visualRect(log.model()->index(log.Count() - 1, 0)));
        longRow = int(uploadLog.indexOf("Uploading " + names[29] + "..."));
        if (longRow >= 0) {
            longHeight = log.rowHeight(longRow);
            lineSpacing = log.fontMetrics().lineSpacing();
            plainHeight = log.rowHeight(longRow + 1);
            // A line spacing for each of its lines, no fewer than its width over the column's.
            lines = int(std::ceil(double(log.fontMetrics().horizontalAdvance(uploadLog[longRow])) / log.columnWidth(0)));
        }
        WizardPicture(&w, "page22-many-files.png");
        w.close();
    });
    w.ShowFor(rsFiles);
    EXPECT_TRUE(f.Asked.isEmpty()) << f.Asked.join('\n').toStdString();
    EXPECT_TRUE(success) << uploadLog.join('\n').toStdString();

    // The two rows of each file, one after the other.
    QStringList sent;
    for (int i = 0; i < uploadLog.size(); ++i) {
        if (!uploadLog[i].startsWith("Uploading "))
            continue;
        sent << uploadLog[i].mid(10).chopped(3);
        EXPECT_EQ(uploadLog.value(i + 1), "Uploaded.") << "after " << uploadLog[i].toStdString();
    }
    sent.sort();
    names.sort();
    EXPECT_EQ(sent, names);
    EXPECT_EQ(uploadLog.filter("Uploaded.").size(), names.size());

    EXPECT_TRUE(atEnd);
    EXPECT_TRUE(lastInView);
    ASSERT_GE(longRow, 0) << uploadLog.join('\n').toStdString();
    EXPECT_GT(longHeight, plainHeight);
    EXPECT_GE(longHeight, lines * lineSpacing) << "the long name's row holds all its " << lines << " lines";
    for (int n = 2; n <= 60; ++n) {
        QFile got(f.Server.HomePath(f.Disk.Entries[n].Name));
        ASSERT_TRUE(got.open(QIODevice::ReadOnly)) << f.Disk.Entries[n].Name.toStdString();
        EXPECT_EQ(got.readAll(), QByteArray::number(n));
    }
}

TEST(FtpWizard, ClosingTheWizardOnTheBrowserPageDisconnects)
{
    TFtpWizard f;
    TfRecoveryMaster w;
    f.Attach(w);
    bool connected = false;
    QTimer::singleShot(0, &w, [&] {
        TFtpWizard::ToBrowser(w, true);
        connected = w.frmFTPClient->IsConnected();
        w.btnClose->click();
    });
    w.ShowFor(rsFiles);
    EXPECT_TRUE(connected);
    EXPECT_FALSE(w.frmFTPClient->IsConnected());
    EXPECT_TRUE(f.Server.Sessions("DISCONNECT").contains("DISCONNECT"));
}
