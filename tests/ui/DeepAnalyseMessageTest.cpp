// The confirmation before a deep scan, reached as the user reaches it: the main window's
// Analyse of a whole disk or of its deep-scan folder. It shows the file-type page prepared
// for a deep scan, refuses OK while no type is chosen, starts nothing on Cancel, and the scan
// it starts keeps only the chosen types of the carving fixture. Its side picture turns with
// a right-to-left interface, and Help opens its topic.
#include "tests/support/TestSupport.h"
#include "tests/ui/DeepScanAnswer.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uDeepScan.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSignatures.h"
#include "ui/uDeepAnalyseMessage.h"
#include "ui/uMain.h"
#include "ui/uStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using plendor::test::fixturePath;
using plendor::test::haveFixture;
using plendor::test::WaitUntil;

// The type node of a deep-scan catalogue extension ("JPG") on the page.
QModelIndex TypeNode(const TfrmMasterFileTypes &Page, const QString &Ext)
{
    for (const QModelIndex &t : Page.TypeNodes())
        if (e_uSignatures::DeepFileTypes[size_t(t.data(TfrmMasterFileTypes::NodeDataRole).toInt())].Ext == u'.' + Ext)
            return t;
    ADD_FAILURE() << "no type " << Ext.toStdString();
    return {};
}

// Types chosen on the page the way the user chooses them: the types option, Clear, then the
// space key on each type.
void ChooseTypes(TfrmMasterFileTypes &Page, const QStringList &Exts)
{
    Page.rbFileTypes->click();
    Page.actClearSelection->trigger();
    for (const QString &e : Exts) {
        Page.tvFileTypes->setCurrentIndex(TypeNode(Page, e));
        QTest::keyClick(Page.tvFileTypes, Qt::Key_Space);
    }
}

class DeepAnalyseMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        SetHelpFolder(plendor::test::sourcePath(QStringLiteral("resources/help")));
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        SetSettingsFileName(config.filePath(QStringLiteral("Settings.ini")));
        ResetSettingsToDefaults();
        SetMessageHandler([this](const TMsgRequest &r) {
            asked.push_back(r);
            return (r.Buttons & mbOK) ? mbOK : r.Default;
        });
    }

    void TearDown() override
    {
        if (w)
            w->FCanAskOnClose = false;
        w.reset();
        while (Drives.Count() > 0)
            Drives.Delete(Drives.Count() - 1);
        Files.List.clear();
        Folders.List.clear();
        blnAnalysing = blnRecovering = blnSearching = false;
        if (THelpWindow *help = HelpWindow())
            help->close();
        SetMessageHandler(nullptr);
        SetHelpFolder(QString());
        SetLanguageFolder(QString());
        SetSettingsFileName(QString());
        ResetSettingsToDefaults();
    }

    // The window with the carving fixture mounted; the fixture's drive number.
    int OpenWithCarvingImage()
    {
        if (!haveFixture(QStringLiteral("carve.img")))
            return -1;
        w = std::make_unique<TfMain>();
        w->show();
        if (!WaitUntil([&] { return !w->FLoading; }))
            return -1;
        const int before = Drives.Count();
        Drives.Mount(fixturePath(QStringLiteral("carve.img")));
        if (!WaitUntil([&] { return Drives.Count() > before && !w->IsFunctionWorking; }))
            return -1;
        return Drives.Count() - 1;
    }

    static int RootEntry(int Drive)
    {
        const TTreeNode *root = Folders.GetDriveRootNode(Drive);
        return root ? root->Data : -1;
    }
    static int DeepScanFolderEntry(int Drive)
    {
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFileInfo &f = Files.List[i].FileInfo;
            if (f.aDriveNumber == Drive && f.blnFolder && f.FirstCluster == pcDeepScanRoot)
                return int(i);
        }
        return -1;
    }
    // Extensions of the files a scan of the drive carved, sorted.
    static std::vector<QString> CarvedExtensions(int Drive)
    {
        std::vector<QString> out;
        for (const TFile &f : Files.List)
            if (f.FileInfo.aDriveNumber == Drive && f.FileInfo.aDeepAnalyse && !f.FileInfo.blnFolder)
                out.push_back(f.FileInfo.strName.mid(f.FileInfo.strName.lastIndexOf(u'.')));
        std::sort(out.begin(), out.end());
        return out;
    }

    QTemporaryDir config;
    std::vector<TMsgRequest> asked;
    std::unique_ptr<TfMain> w;
};

TEST_F(DeepAnalyseMessageTest, NothingChosenIsRefusedAndCancelStartsNoScan)
{
    const int disk = OpenWithCarvingImage();
    if (disk < 0)
        GTEST_SKIP() << "fixture carve.img missing";
    ASSERT_TRUE(Drives.IsPhysical(disk));
    bool answered = false;
    {
        DeepScanAnswer::TScoped answer([&](TfDeepAnalyseMessage &d) {
            answered = true;
            // The page is ready for a deep scan, the window's clock stands still.
            EXPECT_TRUE(w->frStatusBar->Clock().IsPaused());
            EXPECT_EQ(d.windowTitle(), e_General[18]);
            EXPECT_EQ(d.lblInfo->text(), Message[4]);
            EXPECT_EQ(d.btnOk->text(), e_Controls[0]);
            EXPECT_FALSE(d.imgWizard->pixmap().isNull());
            EXPECT_FALSE(d.imgLogo->pixmap().isNull());
            EXPECT_EQ(d.size(), QSize(TfDeepAnalyseMessage::ClientWidth, TfDeepAnalyseMessage::ClientHeight));
            TfrmMasterFileTypes &page = *d.frmMasterFileTypes;
            EXPECT_TRUE(page.IsDeepAnalyse);
            EXPECT_EQ(page.GroupNodes().size(), 6);
            EXPECT_FALSE(page.rbMask->isVisibleTo(&page));
            EXPECT_TRUE(page.rbAllFiles->isChecked());

            ChooseTypes(page, {});
            d.btnOk->click();
            EXPECT_TRUE(d.isVisible());
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked.front().Text, MasterFileTypesTexts[12]);
            EXPECT_EQ(asked.front().Icon, TMsgIcon::Warning);
            EXPECT_EQ(asked.front().Caption, ProductCaption());

            d.btnCancel->click();
            EXPECT_FALSE(d.isVisible());
        });
        w->Analyse(RootEntry(disk), false, false, true, nullptr);
        EXPECT_EQ(DeepScanAnswer::Shown(), 1);
    }
    EXPECT_TRUE(answered);
    EXPECT_FALSE(blnAnalysing);
    EXPECT_FALSE(w->frStatusBar->Clock().IsPaused());
    EXPECT_EQ(Drives.List[size_t(disk)].DeepAnalysed, aiNone);
    EXPECT_TRUE(Folders.NodeCanBeAnalysed(Folders.GetDriveRootNode(disk)));
    EXPECT_TRUE(CarvedExtensions(disk).empty());
}

TEST_F(DeepAnalyseMessageTest, ScanKeepsTheChosenTypes)
{
    const int disk = OpenWithCarvingImage();
    if (disk < 0)
        GTEST_SKIP() << "fixture carve.img missing";
    // What the carving fixture holds for a deep scan (tests/fixtures/carve.files.tsv; its
    // Word file has no type text and becomes a ZIP file, its HTML file has no signature).
    const std::vector<QString> every = {".bmp", ".gif", ".jpg", ".pdf", ".png", ".rtf", ".tif", ".wav", ".zip", ".zip"};
    const struct {
        const char *What;
        std::function<void(TfrmMasterFileTypes &)> Choose;  // nullptr: as the dialog opens
        bool FromDeepScanFolder;                             // Reopen of the scan's folder, not of the disk
        std::vector<QString> Kept;
    } cases[] = {
        {"all files", nullptr, false, every},
        {"every type checked", [](TfrmMasterFileTypes &p) { p.rbFileTypes->click(); }, true, every},
        {"JPG and PNG", [](TfrmMasterFileTypes &p) { ChooseTypes(p, {QStringLiteral("JPG"), QStringLiteral("PNG")}); },
         false, {".jpg", ".png"}},
        {"JPG and PNG from the scan's folder",
         [](TfrmMasterFileTypes &p) { ChooseTypes(p, {QStringLiteral("PNG"), QStringLiteral("JPG")}); }, true,
         {".jpg", ".png"}},
        {"a type the fixture lacks", [](TfrmMasterFileTypes &p) { ChooseTypes(p, {QStringLiteral("MP3")}); }, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const int entry = c.FromDeepScanFolder ? DeepScanFolderEntry(disk) : RootEntry(disk);
        ASSERT_GE(entry, 0);
        bool scanAsked = false;
        {
            DeepScanAnswer::TScoped answer([&](TfDeepAnalyseMessage &d) {
                if (c.Choose)
                    c.Choose(*d.frmMasterFileTypes);
                d.btnOk->click();
            });
            // The carver asks the choice while the scan runs, and nobody once it has ended.
            const auto progress = OnAnalyseProgress;
            OnAnalyseProgress = [&](double p) {
                if (progress)
                    progress(p);
                scanAsked = scanAsked || bool(AllFS.OnCanFileBeAdded);
            };
            w->Analyse(entry, true, false, false, nullptr);
            OnAnalyseProgress = progress;
            EXPECT_EQ(DeepScanAnswer::Shown(), 1);
        }
        EXPECT_TRUE(scanAsked);
        EXPECT_FALSE(AllFS.OnCanFileBeAdded);
        EXPECT_FALSE(blnAnalysing);
        EXPECT_NE(Drives.List[size_t(disk)].DeepAnalysed, aiNone);
        EXPECT_EQ(CarvedExtensions(disk), c.Kept);
        EXPECT_TRUE(asked.empty());
    }
    // The last choice stays with the dialog, as the page handed it over.
    EXPECT_EQ(fDeepAnalyseMessage->FileTypes.FileChoice, fcTypes);
    EXPECT_EQ(fDeepAnalyseMessage->FileTypes.FileTypes, QStringList{QStringLiteral("MP3")});
}

// A drive that goes while the dialog waits takes its scan along: the drive that takes over
// its number is not scanned in its place.
TEST_F(DeepAnalyseMessageTest, DriveGoneWhileAskingIsNotScanned)
{
    const int disk = OpenWithCarvingImage();
    if (disk < 0 || !haveFixture(QStringLiteral("bitmaps.img")))
        GTEST_SKIP() << "fixtures carve.img and bitmaps.img missing";
    ASSERT_TRUE(Drives.Mount(fixturePath(QStringLiteral("bitmaps.img"))));
    ASSERT_TRUE(WaitUntil([&] { return Drives.Count() == disk + 2 && !w->IsFunctionWorking; }));
    const QString other = Drives.List[size_t(disk + 1)].Drive;
    {
        DeepScanAnswer::TScoped answer([&](TfDeepAnalyseMessage &d) {
            Drives.Delete(disk);
            d.btnOk->click();
        });
        w->Analyse(RootEntry(disk), false, false, true, nullptr);
        EXPECT_EQ(DeepScanAnswer::Shown(), 1);
    }
    ASSERT_EQ(Drives.Count(), disk + 1);
    ASSERT_EQ(Drives.List[size_t(disk)].Drive, other);
    EXPECT_EQ(Drives.List[size_t(disk)].DeepAnalysed, aiNone);
    EXPECT_TRUE(CarvedExtensions(disk).empty());
    EXPECT_FALSE(blnAnalysing);
}

TEST_F(DeepAnalyseMessageTest, SidePictureTurnsWithTheInterface)
{
    const QImage original = QImage(QStringLiteral(":/pictures/BMP_MASTER.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(original.isNull());
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        blnRightToLeft = rightToLeft;
        TfDeepAnalyseMessage d;
        blnRightToLeft = false;
        const QImage shown = d.imgWizard->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, rightToLeft ? original.mirrored(true, false) : original);
    }
}

TEST_F(DeepAnalyseMessageTest, HelpShowsTheDeepScanTopic)
{
    TfDeepAnalyseMessage d;
    EXPECT_EQ(d.actHelp->shortcut(), QKeySequence(Qt::Key_F1));
    d.btnHelp->click();
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->CurrentTopic(), QStringLiteral("using_content_aware.htm"));
}

}  // namespace
