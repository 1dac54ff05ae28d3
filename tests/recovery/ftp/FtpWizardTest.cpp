// The FTP output through the wizard itself against a local server: the browser's log when
// the server refuses encryption, the end of a failed upload (Back goes back, the comment
// says how to leave), the log of an upload of many files, and closing the wizard on the
// browser page.
#include "../FakeLink.h"
#include "FtpTestServer.h"
#include "../WizardPicture.h"
#include "tests/support/Wait.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/widgets/uFileExists.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "recovery/ftp/uFTPClient.h"
#include "recovery/ftp/uFTPFinalAction.h"
#include "recovery/ftp/uFTPOptions.h"
#include "recovery/uRecoveryMaster.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QProgressBar>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <functional>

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
    TFtpTestServer Server;
    TFakeLink Disk;
    TRecoveryMasterLink Saved = RecoveryMasterLink;
    TMsgHandler Previous;
    QStringList Asked;

    // A script makes the server a hostile one (ftpserver.py).
    explicit TFtpWizard(const QJsonObject &Script = {})
        : Server(Script.isEmpty() ? TFtpTestServer::Plain : TFtpTestServer::Hostile, Script)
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
    // The one file Name to upload into /dest, where the server holds an old NORMAL.TXT of 2000
    // bytes.
    void OverAnOldFile(const QString &Name)
    {
        Disk.Entries.clear();
        Disk.Selection.clear();
        Disk.Entries[1] = {Name, false, "the found bytes"};
        Disk.Select(1);
        QDir().mkpath(Server.HomePath("dest"));
        QFile old(Server.HomePath("dest/NORMAL.TXT"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(2000, 'o'));
        old.close();
        Master_FTP_RemoteDir = QStringLiteral("/dest");
    }
    // What the last page (22) shows once an upload has ended.
    struct TUploadEnd {
        bool Success = false;
        QStringList Log;
        QString Comment;
    };
    // On the browser (page 21) at /dest: Next uploads into it; End is what the last page then
    // shows, pictured as Picture.
    static void UploadIntoDest(TfRecoveryMaster &w, TUploadEnd &End, const char *Picture)
    {
        ASSERT_EQ(w.ActivePage(), 21);
        ASSERT_EQ(w.frmFTPClient->DestPath(), "/dest");
        w.btnNext->setFocus();  // as a click on it does; Next in the list opens the row
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 22);
        End.Success = w.frmFTPFinalAction->FinalSuccess();
        End.Log = logLines(*w.frmFTPFinalAction);
        End.Comment = w.lblComments->text();
        WizardPicture(&w, Picture);
    }
};

// The prompt before a file the server holds is written over, in place of the program's own
// while this lives, answered Replace (or the button Button) each time it shows; Seen is shown
// it first.
struct TReplacingPrompt {
    TfFileExists Prompt;
    TfFileExists *const Previous = fFileExists;
    QTimer Answer;

    TReplacingPrompt(TfRecoveryMaster &w, std::function<void(TfFileExists &)> Seen,
                     QPushButton *TfFileExists::*Button = &TfFileExists::btnReplace)
        : Prompt(&w)
    {
        fFileExists = &Prompt;
        Answer.setInterval(20);
        QObject::connect(&Answer, &QTimer::timeout, [this, Seen, Button] {
            if (QApplication::activeModalWidget() != &Prompt || !Prompt.isVisible())
                return;
            Seen(Prompt);
            (Prompt.*Button)->click();
        });
        Answer.start();
    }
    ~TReplacingPrompt() { fFileExists = Previous; }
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
    int afterBack = -1, bar = -1;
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
        bar = w.frmFTPFinalAction->pbMain->value();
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
    // The folder could not be opened: nothing arrived, and the page does not say the upload ended.
    EXPECT_TRUE(comment.startsWith("The upload did not complete: 0 of "));
    EXPECT_TRUE(comment.endsWith(" uploaded, and the log says why. Finish closes the wizard, Back returns to the previous page."))
        << comment.toStdString();
    EXPECT_EQ(bar, 0);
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
    TFtpWizard::TUploadEnd end{.Success = true};
    const QStringList &uploadLog = end.Log;
    QTimer::singleShot(0, &w, [&] {
        TFtpWizard::ToBrowser(w, true);
        ASSERT_EQ(w.ActivePage(), 21);
        for (int i = 0; i < w.frmFTPClient->lvFiles->topLevelItemCount(); ++i)
            if (w.frmFTPClient->lvFiles->topLevelItem(i)->text(0) == "dest")
                w.frmFTPClient->lvFiles->setCurrentItem(w.frmFTPClient->lvFiles->topLevelItem(i));
        ASSERT_NO_FATAL_FAILURE(TFtpWizard::UploadIntoDest(w, end, "page22-refused-file.png"));
        w.close();
    });
    w.ShowFor(rsFiles);
    EXPECT_TRUE(f.Asked.isEmpty()) << f.Asked.join('\n').toStdString();
    EXPECT_FALSE(end.Success);
    EXPECT_EQ(uploadLog.filter(": not written: ").join('\n').toStdString(),
              "lost.txt: not written: its first cluster is not known (the entry kept only its low half) and no cluster "
              "it may have begun at holds data");
    ASSERT_FALSE(uploadLog.isEmpty());
    EXPECT_EQ(uploadLog.back().toStdString(), "1 file was not uploaded: its data is known to be wrong.");
    EXPECT_TRUE(uploadLog.filter("The upload did not complete.").isEmpty()) << uploadLog.join('\n').toStdString();
    EXPECT_EQ(end.Comment.toStdString(), "The upload has ended, but some files could not be recovered: the log says "
                                         "which and why. Finish closes the wizard, Back returns to the previous page.");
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

// The destination holds NORMAL.TXT and normal.txt is uploaded to it: the prompt names the
// server's file, Replace writes over it (the server tells names apart by case, so the local
// spelling would be a second file), and the browser then lists the one file, new.
TEST(FtpWizard, ReplaceInThePromptWritesOverTheFileTheServerLists)
{
    TFtpWizard f;
    ASSERT_NO_FATAL_FAILURE(f.OverAnOldFile("normal.txt"));
    TfRecoveryMaster w;
    f.Attach(w);
    QStringList asked, listedBefore, listedAfter;
    TFtpWizard::TUploadEnd end;
    const QStringList &uploadLog = end.Log;
    TReplacingPrompt replacing(w, [&](TfFileExists &prompt) {
        asked << prompt.lblName->text() + " | " + prompt.lblStanding->text() + " | "
                     + (prompt.btnReplace->isVisible() ? "Replace offered" : "no Replace");
        ScreenPicture("prompt-replace.png");
    });
    const auto listed = [&w] {
        QStringList out;
        for (int i = 0; i < w.frmFTPClient->lvFiles->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = w.frmFTPClient->lvFiles->topLevelItem(i);
            if (row->text(0) != "..")
                out << row->text(0) + " " + row->text(1);
        }
        return out;
    };
    QTimer::singleShot(0, &w, [&] {
        TFtpWizard::ToBrowser(w, true);
        ASSERT_EQ(w.ActivePage(), 21);
        ASSERT_EQ(w.frmFTPClient->DestPath(), "/dest");
        listedBefore = listed();
        WizardPicture(&w, "page21-before-replace.png");
        ASSERT_NO_FATAL_FAILURE(TFtpWizard::UploadIntoDest(w, end, "page22-replaced.png"));
        // The server's folder as the wizard's browser shows it afterwards.
        w.btnBackClick();
        TFtpWizard::ToBrowser(w, true);
        ASSERT_EQ(w.ActivePage(), 21);
        listedAfter = listed();
        WizardPicture(&w, "page21-after-replace.png");
        w.close();
    });
    w.ShowFor(rsFiles);
    Master_FTP_RemoteDir.clear();
    EXPECT_TRUE(f.Asked.isEmpty()) << f.Asked.join('\n').toStdString();

    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].toStdString(), "normal.txt | Already there: NORMAL.TXT | Replace offered");
    EXPECT_TRUE(end.Success) << uploadLog.join('\n').toStdString();
    EXPECT_TRUE(uploadLog.contains("The existing file is replaced.")) << uploadLog.join('\n').toStdString();
    EXPECT_TRUE(uploadLog.contains("\"normal.txt\" is uploaded as \"/dest/NORMAL.TXT\"."))
        << uploadLog.join('\n').toStdString();
    EXPECT_EQ(end.Comment, "The upload has ended. Finish closes the wizard, Back returns to the previous page.");
    EXPECT_EQ(listedBefore.size(), 1) << listedBefore.join(", ").toStdString();
    ASSERT_EQ(listedAfter.size(), 1) << listedAfter.join(", ").toStdString();
    EXPECT_TRUE(listedAfter[0].startsWith("NORMAL.TXT ")) << listedAfter[0].toStdString();
    EXPECT_NE(listedAfter, listedBefore);
    QFile sent(f.Server.HomePath("dest/NORMAL.TXT"));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), QByteArray("the found bytes"));
    EXPECT_FALSE(QFile::exists(f.Server.HomePath("dest/normal.txt")));
}

// The upload's session cannot list the destination, and the server lets the standing file be
// moved aside but refuses every step after that: the page says the folder could not be
// listed, the prompt still asks before NORMAL.TXT is written over, and the failure names the
// hidden names under which the old file and the data sent are kept.
TEST(FtpWizard, AFolderThatCannotBeListedAndAnOldFileKeptAsideAreSaidOnThePage)
{
    TFtpWizard f({{"unlisted_from_login", 2}, {"no_rename_over", true}, {"refuse_after_rename", 100}});
    ASSERT_NO_FATAL_FAILURE(f.OverAnOldFile("NORMAL.TXT"));
    TfRecoveryMaster w;
    f.Attach(w);
    QStringList asked;
    TFtpWizard::TUploadEnd end{.Success = true};
    const QStringList &uploadLog = end.Log;
    TReplacingPrompt replacing(w, [&](TfFileExists &prompt) {
        asked << prompt.lblName->text() + " | " + (prompt.btnReplace->isVisible() ? "Replace offered" : "no Replace");
    });
    QTimer::singleShot(0, &w, [&] {
        TFtpWizard::ToBrowser(w, true);
        ASSERT_NO_FATAL_FAILURE(TFtpWizard::UploadIntoDest(w, end, "page22-unlisted-kept-aside.png"));
        w.close();
    });
    w.ShowFor(rsFiles);
    Master_FTP_RemoteDir.clear();
    EXPECT_TRUE(f.Asked.isEmpty()) << f.Asked.join('\n').toStdString();

    const std::string log = uploadLog.join('\n').toStdString();
    EXPECT_EQ(asked, QStringList{"NORMAL.TXT | Replace offered"}) << log;
    EXPECT_FALSE(end.Success) << log;
    EXPECT_EQ(uploadLog.filter("The folder /dest cannot be listed (server: 550 MLSD refused by the script.): each "
                               "name is asked of the server before a file is written under it.").size(),
              1)
        << log;
    const QStringList failure = uploadLog.filter("The upload failed. NORMAL.TXT:");
    ASSERT_EQ(failure.size(), 1) << log;
    const QRegularExpressionMatch kept =
        QRegularExpression("the old file is kept on the server as /dest/(\\.plendor-upload-[0-9a-f]+\\.old); the data "
                           "sent is kept on the server as /dest/(\\.plendor-upload-[0-9a-f]+\\.part)")
            .match(failure[0]);
    ASSERT_TRUE(kept.hasMatch()) << failure[0].toStdString();
    QFile aside(f.Server.HomePath("dest/" + kept.captured(1)));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray(2000, 'o'));
    QFile sent(f.Server.HomePath("dest/" + kept.captured(2)));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), QByteArray("the found bytes"));
    EXPECT_FALSE(uploadLog.contains("All files were uploaded.")) << log;
}

// The destination's MLSD gives no type facts (a server need not give them): the file standing
// there is still asked about, Skip leaves it as it was, and the log's last line counts the
// file skipped instead of saying that all were uploaded.
TEST(FtpWizard, AFileSkippedAtThePromptIsCountedInTheLastLine)
{
    TFtpWizard f({{"mlsd", QJsonObject{{"/dest", QJsonArray{"size=2000;modify=20240101000000; NORMAL.TXT"}}}}});
    ASSERT_NO_FATAL_FAILURE(f.OverAnOldFile("NORMAL.TXT"));
    f.Disk.Entries[2] = {"fresh.txt", false, "fresh bytes"};
    f.Disk.Select(2);
    TfRecoveryMaster w;
    f.Attach(w);
    QStringList asked;
    TFtpWizard::TUploadEnd end;
    const QStringList &uploadLog = end.Log;
    TReplacingPrompt skipping(
        w, [&](TfFileExists &prompt) { asked << prompt.lblName->text(); }, &TfFileExists::btnSkip);
    QTimer::singleShot(0, &w, [&] {
        TFtpWizard::ToBrowser(w, true);
        ASSERT_NO_FATAL_FAILURE(TFtpWizard::UploadIntoDest(w, end, "page22-skipped.png"));
        w.close();
    });
    w.ShowFor(rsFiles);
    Master_FTP_RemoteDir.clear();
    EXPECT_TRUE(f.Asked.isEmpty()) << f.Asked.join('\n').toStdString();

    const std::string log = uploadLog.join('\n').toStdString();
    EXPECT_EQ(asked, QStringList{"NORMAL.TXT"}) << log;
    EXPECT_TRUE(end.Success) << log;
    EXPECT_EQ(uploadLog.filter("Skipped: the name exists on the server.").size(), 1) << log;
    ASSERT_FALSE(uploadLog.isEmpty());
    EXPECT_EQ(uploadLog.back(), "1 of 2 files were uploaded; 1 was skipped.") << log;
    EXPECT_FALSE(uploadLog.contains("All files were uploaded.")) << log;
    EXPECT_EQ(end.Comment, "The upload has ended. Finish closes the wizard, Back returns to the previous page.");
    QFile old(f.Server.HomePath("dest/NORMAL.TXT"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray(2000, 'o'));
    QFile sent(f.Server.HomePath("dest/fresh.txt"));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), QByteArray("fresh bytes"));
}

namespace {
// Holds the transfer of its file at its second block until Release, so that the test stops
// the upload while that file is on its way.
struct TGatedReader : TFileDataReader {
    std::shared_ptr<const TFileDataReader> Inner;
    std::atomic<bool> *Reached = nullptr, *Release = nullptr;
    Int64 Size() const override { return Inner->Size(); }
    TReadEnd ReadInto(Int64 Offset, void *Buffer, Int64 Bytes, Int64 &Got) const override
    {
        if (Offset >= 131072) {
            *Reached = true;
            // On the transfer thread: waits for the test to have pressed Cancel (the bound
            // only ends a hang).
            const QDeadlineTimer pressed(plendor::test::WaitBoundMs());
            while (!Release->load() && !pressed.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Inner->ReadInto(Offset, Buffer, Bytes, Got);
    }
};
}  // namespace

// Cancel while the fourth of four files is sent: no temporary stays on the server, and the
// page says the upload was stopped and how many files arrived; the bar stays where it was.
TEST(FtpWizard, CancelDuringTheUploadSaysStoppedAndHowManyFilesArrived)
{
    TFtpWizard f;
    f.Disk.Entries.clear();
    f.Disk.Selection.clear();
    for (int n = 1; n <= 3; ++n) {
        f.Disk.Entries[n] = {QStringLiteral("holiday %1.jpg").arg(n), false, QByteArray(200000, char('0' + n))};
        f.Disk.Select(n);
    }
    f.Disk.Entries[4] = {"video.mp4", false, QByteArray(600000, 'v')};
    f.Disk.Select(4);
    std::atomic<bool> reached{false}, release{false};
    const auto plain = f.Disk.Link.OnGetFileReader;
    f.Disk.Link.OnGetFileReader = [&, plain](int n) -> std::shared_ptr<const TFileDataReader> {
        if (n != 4)
            return plain(n);
        auto gated = std::make_shared<TGatedReader>();
        gated->Inner = plain(n);
        gated->Reached = &reached;
        gated->Release = &release;
        return gated;
    };
    RecoveryMasterLink = f.Disk.Link;
    QDir().mkpath(f.Server.HomePath("dest"));
    Master_FTP_RemoteDir = QStringLiteral("/dest");
    // The stop question answered OK; anything else asked is a fault.
    const QString stop = TextOr(e_Message[4], "Do you want to stop the current operation?");
    SetMessageHandler([&](const TMsgRequest &r) {
        if (r.Text == stop)
            return mbOK;
        f.Asked << r.Text;
        return mbCancel;
    });
    TfRecoveryMaster w;
    f.Attach(w);
    QTimer cancel;
    cancel.setInterval(20);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (!reached || release)
            return;
        w.btnNextClick();  // Cancel on the upload page
        release = true;
    });
    QStringList uploadLog;
    QString comment, barLabel, nextCaption;
    int bar = -1, barMaximum = -1;
    bool success = true, backEnabled = false;
    QTimer::singleShot(0, &w, [&] {
        TFtpWizard::ToBrowser(w, true);
        ASSERT_EQ(w.ActivePage(), 21);
        ASSERT_EQ(w.frmFTPClient->DestPath(), "/dest");
        w.btnNext->setFocus();
        cancel.start();
        w.btnNextClick();
        cancel.stop();
        ASSERT_EQ(w.ActivePage(), 22);
        success = w.frmFTPFinalAction->FinalSuccess();
        uploadLog = logLines(*w.frmFTPFinalAction);
        comment = w.lblComments->text();
        barLabel = w.frmFTPFinalAction->lblProgressValie->text();
        bar = w.frmFTPFinalAction->pbMain->value();
        barMaximum = w.frmFTPFinalAction->pbMain->maximum();
        nextCaption = w.btnNext->text();
        backEnabled = w.btnBack->isEnabled();
        WizardPicture(&w, "page22-stopped.png");
        w.close();
    });
    w.ShowFor(rsFiles);
    release = true;
    Master_FTP_RemoteDir.clear();
    EXPECT_TRUE(f.Asked.isEmpty()) << f.Asked.join('\n').toStdString();

    EXPECT_TRUE(reached);
    EXPECT_FALSE(success);
    ASSERT_FALSE(uploadLog.isEmpty());
    EXPECT_EQ(uploadLog.back(), "Stopped by the user.") << uploadLog.join('\n').toStdString();
    EXPECT_EQ(comment.toStdString(),
              "The upload was stopped: 3 of 4 files were uploaded. Finish closes the wizard, Back returns to the "
              "previous page.");
    // The three photos of 1,200,000 bytes: half of the bar.
    EXPECT_EQ(bar, barMaximum / 2);
    EXPECT_EQ(barLabel, "Stopped at 50%");
    EXPECT_EQ(nextCaption, "Finish");
    EXPECT_TRUE(backEnabled);
    QStringList onServer = QDir(f.Server.HomePath("dest")).entryList(QDir::Files | QDir::Hidden);
    onServer.sort();
    EXPECT_EQ(onServer.join(", ").toStdString(), "holiday 1.jpg, holiday 2.jpg, holiday 3.jpg");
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
