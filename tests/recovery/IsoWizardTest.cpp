// The image output through the wizard itself: recovery type, image options, the file tree
// filled in the busy dialog, and the write page, over a fake link.
#include "FakeLink.h"
#include "_shared_units/units/uMessages.h"
#include "core/uSettings.h"
#include "recovery/uFileSelection.h"
#include "recovery/uFinalAction.h"
#include "recovery/uRecoveryMaster.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

TEST(IsoWizard, RecoversTheSelectionIntoAnImageFile)
{
    QTemporaryDir dir;
    TFakeLink disk;
    disk.Entries[1] = {"photos", true, {}, {2, 3}};
    disk.Entries[2] = {"a.jpg", false, QByteArray(300000, 'a')};
    disk.Entries[3] = {"b.jpg", false, QByteArray(5, 'b')};
    disk.Select(1);
    const TRecoveryMasterLink saved = RecoveryMasterLink;
    RecoveryMasterLink = disk.Link;
    Master_Recovery_Type = 2;
    Master_Recovery_Remember = false;
    Master_AutoClose = false;
    Master_ISO_File = dir.filePath("out.iso");
    const TMsgHandler previous = SetMessageHandler([](const TMsgRequest &r) {
        ADD_FAILURE() << "asked: " << r.Text.toStdString();
        return mbCancel;
    });
    {
        TfRecoveryMaster w;
        w.GetMainSelection = [&](TRecoverySender, TSelectedFiles &s, bool &e, bool &d) {
            s = disk.Selection;
            e = d = true;
        };
        std::vector<int> pages;
        QString finalCaption;
        int treeFiles = -1;
        QTimer::singleShot(0, &w, [&] {
            pages.push_back(w.ActivePage());  // 7, the image type remembered as the choice
            w.btnNextClick();
            pages.push_back(w.ActivePage());  // 17
            w.btnNextClick();                  // fills the tree in the busy dialog
            pages.push_back(w.ActivePage());  // 15
            treeFiles = w.frmFileSelection->Tree->FileCount();
            w.btnNextClick();
            pages.push_back(w.ActivePage());  // 16
            EXPECT_TRUE(plendor::test::WaitFor("the image to be written", [&] { return !w.frmFinalAction->IsWorking(); }));
            finalCaption = w.btnNext->text();
            w.btnNextClick();  // Finish
        });
        EXPECT_EQ(w.ShowFor(rsFiles), QDialog::Accepted);
        EXPECT_EQ(pages, (std::vector<int>{7, 17, 15, 16}));
        EXPECT_EQ(treeFiles, 2);
        EXPECT_TRUE(w.frmFinalAction->FFinalSuccess);
        EXPECT_EQ(finalCaption, "Finish");
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("out.iso")));
    EXPECT_GT(QFile(dir.filePath("out.iso")).size(), 300000);
    SetMessageHandler(previous);
    RecoveryMasterLink = saved;
}
