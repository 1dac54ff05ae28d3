// Not a check: the picture that scripts/screenshot takes. The window starts as the program
// does with "dsk_file IMAGE", then every volume of the image is opened as a user would by
// expanding its node; after the analyses the last volume is selected and the window saved.
// Runs only when asked for (scripts/screenshot sets PLENDOR_SCREENSHOT and
// PLENDOR_SCREENSHOT_IMAGE, PLENDOR_SCREENSHOT_LANGUAGES and runs the disabled test).
#include "_shared_units/units/uMessages.h"
#include "app/core/uLanguage.h"
#include "app/core/uSettings.h"
#include "engine/e_uDrives.h"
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

bool WaitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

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
    ASSERT_TRUE(WaitUntil([&] { return !w.FLoading && Drives.Count() > 0; }, 20000));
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
    w.SelectNode(last);
    w.ExpandNode(last);
    w.tvFolders->setFocus();
    WaitUntil([] { return false; }, 1000);
    ASSERT_TRUE(w.grab().save(out)) << out.toStdString();
    MainWindowHooks = {};
    SetLanguageFolder(QString());
    SetMessageHandler(nullptr);
}
