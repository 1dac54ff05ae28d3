// Not a check: the picture that scripts/screenshot takes. The window starts as the program
// does with "dsk_file IMAGE", then every volume of the image is opened as a user would by
// expanding its node; after the analyses the last volume is selected and the window saved.
// Runs only when asked for (scripts/screenshot sets PLENDOR_SCREENSHOT and
// PLENDOR_SCREENSHOT_IMAGE, PLENDOR_SCREENSHOT_LANGUAGES and runs the disabled test;
// scripts/screenshot-filelist also sets PLENDOR_SCREENSHOT_SELECT; PLENDOR_SCREENSHOT_SELECT=/NAME
// shows the folder NAME of the last volume's root).
#include "tests/support/TestSupport.h"
#include "_shared_units/units/uMessages.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using plendor::test::WaitUntil;

}  // namespace

TEST(MainWindowScreenshot, DISABLED_AfterAnalysingTheVolumes)
{
    const QString out = qEnvironmentVariable("PLENDOR_SCREENSHOT");
    const QString image = qEnvironmentVariable("PLENDOR_SCREENSHOT_IMAGE");
    ASSERT_FALSE(out.isEmpty() || image.isEmpty()) << "PLENDOR_SCREENSHOT and PLENDOR_SCREENSHOT_IMAGE must be set";
    ASSERT_TRUE(QFileInfo::exists(image)) << image.toStdString();
    QApplication::setQuitOnLastWindowClosed(false);
    // The language files lie beside the program, not beside the tests.
    SetLanguageFolder(qEnvironmentVariable("PLENDOR_SCREENSHOT_LANGUAGES"));
    SetMessageHandler([](const TMsgRequest &r) { return (r.Buttons & mbOK) ? mbOK : r.Default; });
    MainWindowHooks.CommandLineArgument = [image] { return QStringLiteral("dsk_file ") + QFileInfo(image).absoluteFilePath(); };

    // A first start opens maximised; without a window manager that gives no size, so the
    // picture is taken of a normal window.
    Main_Maximize = false;
    TfMain w;
    w.resize(1200, 760);
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return !w.FLoading && Drives.Count() > 0; }));
    WaitUntil([] { return false; }, 500);

    TTreeNode *last = nullptr;
    for (int n = 0; n < Drives.Count(); ++n) {
        TTreeNode *root = Folders.GetDriveRootNode(n);
        if (!root || Drives.IsPhysical(n))  // a whole disk would ask for a deep scan
            continue;
        w.tvFolders->expand(w.FolderModel->IndexOf(root));
        ASSERT_TRUE(WaitUntil([&] { return !blnAnalysing && !w.IsAnalyseProgressShowing(); }, 120000));
        last = Folders.GetDriveRootNode(n);
    }
    ASSERT_NE(last, nullptr) << "the image shows no volume";
    // PLENDOR_SCREENSHOT_SELECT=deleted: the list shows the first folder (nearest the volume's
    // root, breadth first) that holds deleted files, with its parents expanded.
    TTreeNode *shown = last;
    if (qEnvironmentVariable("PLENDOR_SCREENSHOT_SELECT") == QLatin1String("deleted")) {
        auto holdsDeleted = [](const TTreeNode *n) {
            if (Files.IsWrongNumber(n->Data))
                return false;
            const TFileInfo &f = Files.List[size_t(n->Data)].FileInfo;
            if (const std::vector<Int64> *children = Drives.FindParentClusters(f.aDriveNumber, f.FirstCluster))
                for (Int64 c : *children)
                    if (!Files.IsWrongNumber(c) && Files.List[size_t(c)].FileInfo.blnDeleted
                        && !Files.List[size_t(c)].FileInfo.blnFolder)
                        return true;
            return false;
        };
        shown = nullptr;
        std::vector<TTreeNode *> queue{last};
        for (size_t at = 0; at < queue.size() && !shown && at < 10000; ++at) {
            TTreeNode *n = queue[at];
            if (holdsDeleted(n)) {
                shown = n;
                break;
            }
            w.ExpandNode(n);  // reads the next level
            for (int i = 0; i < n->Count(); ++i)
                if (n->Item(i)->Data >= 0)
                    queue.push_back(n->Item(i));
        }
        ASSERT_NE(shown, nullptr) << "no folder of the last volume holds deleted files";
        for (TTreeNode *p = shown->Parent(); p; p = p->Parent())
            w.tvFolders->expand(w.FolderModel->IndexOf(p));
    }
    // PLENDOR_SCREENSHOT_SELECT=/NAME: the list shows the folder NAME of the last volume's root.
    if (const QString select = qEnvironmentVariable("PLENDOR_SCREENSHOT_SELECT"); select.startsWith(u'/')) {
        w.ExpandNode(last);
        shown = nullptr;
        for (int i = 0; i < last->Count() && !shown; ++i)
            if (last->Item(i)->Text == select.mid(1))
                shown = last->Item(i);
        ASSERT_NE(shown, nullptr) << "the last volume's root holds no folder " << select.toStdString();
        w.tvFolders->expand(w.FolderModel->IndexOf(last));
    }
    w.SelectNode(shown);
    w.ExpandNode(shown);
    w.tvFolders->setFocus();
    WaitUntil([] { return false; }, 1000);
    ASSERT_TRUE(w.grab().save(out)) << out.toStdString();
    MainWindowHooks = {};
    SetLanguageFolder(QString());
    SetMessageHandler(nullptr);
}
