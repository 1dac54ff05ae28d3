// The hex viewer as the main window opens it: its Hex Viewer command, its colour scheme and
// the language switch reach the window the program made at start-up.
#include "tests/disktools/DiskToolsWindow.h"

#include "_shared_units/units/widgets/uATBinHex.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "disktools/uHexStructureModel.h"
#include "disktools/uHexViewer.h"

namespace {

class HexViewerFromTheMainWindow : public DiskToolsWindow {};

}  // namespace

TEST_F(HexViewerFromTheMainWindow, TheCommandOpensThePartitionWithItsStructure)
{
    ASSERT_TRUE(PlugDisk());
    const int fat32 = Partition(dsFAT32);
    ASSERT_GE(fat32, 0);
    TTreeNode *root = Folders.GetDriveRootNode(fat32);
    ASSERT_NE(root, nullptr);
    w->SelectNode(root);
    ASSERT_NE(fHexViewer, nullptr);
    THexStructureModel::TMode mode = THexStructureModel::rimNone;
    int bootSectors = 0;
    bool propertiesHook = false;
    WhenShown<TfHexViewer>([&](TfHexViewer *v) {
        mode = v->RightInfo->Mode();
        bootSectors = v->RightInfo->rowCount(v->RightInfo->index(0, 0));
        propertiesHook = bool(v->OnShowProperties);
        v->close();
    });
    w->acttvFoldersHexViewer->trigger();
    EXPECT_EQ(mode, THexStructureModel::rimFAT);
    EXPECT_EQ(bootSectors, 2);
    EXPECT_TRUE(propertiesHook);
}

TEST_F(HexViewerFromTheMainWindow, ColoursAndLanguageReachTheWindow)
{
    ASSERT_NE(fHexViewer, nullptr);
    fHexViewer->HexViewer->TextColorHex = QColor(1, 2, 3);
    w->ApplyColorScheme();
    EXPECT_EQ(fHexViewer->HexViewer->TextColorHex, ToQColor(DarkenColor(SystemColor(TSystemColor::WindowText), -30)));

    const QString before = HexViewer[0];
    HexViewer.Set(0, QStringLiteral("Hex test title"));
    ApplyLanguage();
    EXPECT_EQ(fHexViewer->windowTitle(), QStringLiteral("Hex test title"));
    HexViewer.Set(0, before);
    ApplyLanguage();
}
