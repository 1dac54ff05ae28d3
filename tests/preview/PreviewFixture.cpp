/*
 * Sets up and clears the engine state the preview fixture suites share: the engine is installed
 * once per process, the helper path is exported, one fixture image is mounted and analysed as
 * drive 0, and a pane records which file finished previewing. MountFixture must run before Find
 * and PreviewShown, which read Files.List. PreviewShown also needs OpenPane first, because it uses
 * Pane. TearDown waits for the pane's workers before destroying it, then resets the link's hooks
 * and clears the files and the drive. AnswerPasswordDialog only queues a poll on the Qt event
 * loop, so the poll runs only while something pumps events, such as WaitFor.
 */
#include "tests/preview/PreviewFixture.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "preview/host/uPreviewController.h"
#include "preview/uPasswordPrompt.h"
#include "preview/uPreviewLink.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

void PreviewFixture::SetUpTestSuite()
{
    // SetUpTestSuite runs once for every derived suite, so the static flag keeps InstallEngine to
    // a single call per process. The environment variable is set again each time.
    static bool installed = false;
    if (!installed)
        InstallEngine();
    installed = true;
    qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
}

bool PreviewFixture::MountFixture(const QString &Name)
{
    if (!plendor::test::haveFixture(Name))
        return false;
    PreviewLink.ResetToDefaults();
    EXPECT_TRUE(Drives.Mount(plendor::test::fixturePath(Name))) << Name.toStdString();
    EXPECT_EQ(Drives.Count(), 1) << Name.toStdString();
    // A bool function cannot use ASSERT, so the count is checked again here to stop after the
    // EXPECT has recorded the failure.
    if (Drives.Count() != 1)
        return false;
    Drives.GetInfo(0, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(0);
    blnAnalysing = false;
    return true;
}

void PreviewFixture::TearDown()
{
    if (Pane) {
        // Waiting first means no worker is still running when the pane is destroyed.
        Pane->Controller()->WaitForWorkers();
        Pane.reset();
    }
    PreviewLink.ResetToDefaults();
    Files.Clear(0, true);
    Drives.Clear();
    CloseDriveHandle();
}

int PreviewFixture::Find(const QString &Name, std::optional<bool> Deleted)
{
    // The whole name first, then a deleted entry's name past its first letter.
    for (const bool whole : {true, false})
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFileInfo &f = Files.List[i].FileInfo;
            if (f.blnFolder || (Deleted && f.blnDeleted != *Deleted))
                continue;
            // The whole-name pass runs first, so an exact match wins over a later partial one. For
            // example, "photo.jpg" matches a deleted "_hoto.jpg" only when no entry is named
            // exactly "photo.jpg".
            if (whole ? f.strName == Name : f.blnDeleted && f.strName.mid(1) == Name.mid(1))
                return int(i);
        }
    return -1;
}

::testing::AssertionResult PreviewFixture::WaitFor(const std::function<bool()> &Done)
{
    return plendor::test::WaitFor("the condition", Done);
}

TfrPreview &PreviewFixture::OpenPane(QSize Size)
{
    Pane = std::make_unique<TfrPreview>();
    Pane->resize(Size);
    Pane->show();
    Pane->OnPreviewFinish = [this](int n) { Finished = n; };
    return *Pane;
}

int PreviewFixture::PreviewShown(const QString &Name, std::optional<bool> Deleted)
{
    const int n = Find(Name, Deleted);
    EXPECT_GE(n, 0) << "no found file " << Name.toStdString();
    if (n < 0)
        return n;
    // Resetting Finished stops an earlier preview's number from satisfying the wait at once.
    Finished = -1;
    Pane->PreviewFile(n, false);
    EXPECT_TRUE(plendor::test::WaitFor("the preview of " + Name.toStdString(), [&] { return Finished == n; }));
    return n;
}

void PreviewFixture::AnswerPasswordDialog(const QString &Text)
{
    // The function lives in a shared_ptr so the lambda can reschedule itself. Its capture of poll
    // is a cycle, which is broken when the dialog has been answered.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, Text] {
        auto *dialog = qobject_cast<TfPreviewPasswordDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // The dialog may not be up yet, so this polls again every 5 ms until a modal password
            // dialog is active.
            QTimer::singleShot(5, *poll);
            return;
        }
        if (Text.isEmpty())
            dialog->reject();
        else {
            dialog->edPassword->setText(Text);
            dialog->accept();
        }
        *poll = nullptr;  // ends the self-reference
    };
    QTimer::singleShot(0, *poll);
}
