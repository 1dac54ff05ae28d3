// The deep-scan folder before its scan, in the running window: the list says that the scan
// has not run and how to start it, the status bar claims no count of its items, and its
// path as the address box shows it, typed back, finds it. The same on an exFAT volume
// (written with mkfs.exfat) after the deep scan the analysis offered was declined.
#include "tests/ui/DeepScanAnswer.h"
#include "tests/ui/WindowOnFakeMachine.h"

#include "tests/support/SleuthKit.h"
#include "ui/uDeepAnalyseMessage.h"
#include "ui/uStatusBar.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

namespace {

using plendor::test::WaitUntil;

class DeepFolderBeforeScan : public WindowOnFakeMachine {
protected:
    // Selects the node and waits until the list and the status bar show it; then the list
    // says what the folder holds.
    void ExpectNotScannedYet(TTreeNode *Deep, const char *Picture)
    {
        ASSERT_NE(Deep, nullptr);
        const QString name = Deep->Text;
        w->SelectNode(Deep);
        ASSERT_TRUE(WaitUntil([&] {
            return !w->IsFunctionWorking && w->SelectedNode() == Deep && w->frStatusBar->arCaptions[0]->text() == name;
        }));
        QLabel *note = List()->EmptyFolderNote();
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text().toStdString(), Main[19].toStdString());
        EXPECT_FALSE(StatusBarRows().join(u'\n').contains(StatusBar[29])) << StatusBarRows().join(u'\n').toStdString();
        const QString shots = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            w->grab().save(shots + u'/' + QLatin1String(Picture));
    }

    // The path the address box shows for the selected deep-scan folder, typed there from
    // the drive's root as a keyboard types it (a plain space where the folder's name holds
    // a no-break one) and gone to as Enter does, leads back to the folder without a
    // message; the deep scan's question that opening the folder asks is cancelled.
    void ExpectFoundByItsPath(TTreeNode *Root, TTreeNode *Deep)
    {
        const QString path = GetNodePath(Deep);
        EXPECT_EQ(w->cbPath->currentText(), path);
        w->SelectNode(Root);
        ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && w->cbPath->currentText() == GetNodePath(Root); }));
        messages.clear();
        DeepScanAnswer::TScoped cancel([](TfDeepAnalyseMessage &d) { d.reject(); });
        w->cbPath->setFocus();
        QString typed = path;
        typed.replace(QChar(0x00A0), u' ');
        ASSERT_NE(typed, path) << "the folder's name holds a no-break space";
        w->cbPath->setEditText(typed);
        w->actRefresh->trigger();
        ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && !blnAnalysing; }));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        ASSERT_NE(w->SelectedNode(), nullptr);
        EXPECT_EQ(GetNodePath(w->SelectedNode()), path);
        EXPECT_EQ(FindNodeByPath(path), Deep);
        EXPECT_EQ(FindNodeByPath(typed), Deep);
    }
};

TEST_F(DeepFolderBeforeScan, SaysTheScanHasNotRunAndIsFoundByItsPath)
{
    Open();
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    TTreeNode *root = Folders.GetDriveRootNode(image);
    ASSERT_NE(root, nullptr);
    w->Analyse(root->Data, false, true, true, root);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && !blnAnalysing && Drives.List[size_t(image)].Analysed != aiNone; }));
    TTreeNode *deep = DeepNode(image);
    ASSERT_NE(deep, nullptr);
    ASSERT_EQ(Drives.List[size_t(image)].DeepAnalysed, aiNone);
    ExpectNotScannedYet(deep, "deep-folder-before-scan.png");

    ExpectFoundByItsPath(root, deep);
}

TEST_F(DeepFolderBeforeScan, AnExfatVolumeWhoseScanWasDeclined)
{
    if (!plendor::test::HaveTools({QStringLiteral("mkfs.exfat")}))
        GTEST_SKIP() << "mkfs.exfat is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString volume = dir.filePath(QStringLiteral("exfat.img"));
    {
        QFile f(volume);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(16 << 20));
    }
    ASSERT_TRUE(plendor::test::RunTool(QStringLiteral("mkfs.exfat"), {volume}).Ok);
    Open();
    // The analysis offers the deep scan: No.
    Answer = [](const TMsgRequest &r) { return (r.Buttons & mbNo) ? mbNo : (r.Buttons & mbOK) ? mbOK : r.Default; };
    const int drive = MountFile(volume);
    ASSERT_GE(drive, 0);
    TTreeNode *root = Folders.GetDriveRootNode(drive);
    ASSERT_NE(root, nullptr);
    w->Analyse(root->Data, false, true, true, root);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && !blnAnalysing && DeepNode(drive) != nullptr; }));
    ASSERT_FALSE(messages.isEmpty()) << "the analysis offered the deep scan";
    EXPECT_EQ(Drives.List[size_t(drive)].DeepAnalysed, aiNone);
    ExpectNotScannedYet(DeepNode(drive), "deep-folder-exfat-declined.png");
    ExpectFoundByItsPath(root, DeepNode(drive));
}

}  // namespace
