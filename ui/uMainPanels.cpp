// The panels and bars the main window's actions switch: the where bar and its actions, the
// preview, the recovery list, the drive map and the tool bars, and the splitters' shares.
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFolders.h"
#include "preview/pane/uPreview.h"
#include "ui/uMain.h"
#include "ui/uMainActionsShared.h"

#include <QAction>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

using namespace main_actions;

// With Show, the where actions appear only once some drive is analysed and while the bar's action
// is still hidden, so repeated calls do not restart the timer; hiding always hides both actions
// and the bar.
void TfMain::ShowWhereActions(bool Show)
{
    if (Show) {
        if (Drives.GetAnalysedCount() > 0 && !actWhereBar->isVisible()) {
            actWhere->setVisible(true);
            actWhereBar->setVisible(true);
            tmrShowWhere->start();
        }
        return;
    }
    actWhere->setVisible(false);
    actWhereBar->setVisible(false);
    tbWhere->hide();
}

void TfMain::actPreviewExecute()
{
    blnPreview = actPreview->isChecked();
    auto *pane = static_cast<TfrPreview *>(frPreview);
    // Switching the preview off also clears the pane, so no old preview stays behind it.
    if (!blnPreview && pane) {
        pane->hide();
        pane->ClearPreview(true);
    }
    SetRightPanels();
    // A recovery-list preview keeps what it shows; only a file-list preview is rebuilt from the
    // list's selection.
    if (blnPreview && pane && !pane->IsRecoveryListPreview())
        ChangePreview();
}

void TfMain::actRecoveryListExecute()
{
    blnRecoveryList = actRecoveryList->isChecked();
    SetHint(actRecoveryList, blnRecoveryList ? Menu[30] : Menu[29]);
    SetRightPanels();
}

void TfMain::actDiskManagerExecute()
{
    blnDiskManager = actDiskManager->isChecked();
    SetHint(actDiskManager, blnDiskManager ? Menu[77] : Menu[76]);
    CheckDiskManagerVisible();
}

void TfMain::CheckDiskManagerVisible()
{
    TTreeNode *node = SelectedNode();
    // The drives view is a tree node with negative data other than the libraries node.
    const bool drivesView = node && node->Data < 0 && node->Data != ncLibraries;
    actDiskManager->setVisible(drivesView);
    if (frDiskManager) {
        const bool show = blnDiskManager && drivesView;
        if (show && !frDiskManager->isVisible()) {
            frDiskManager->show();
            const int total = FCenterSplitter->height();
            // The map gets its stored height (150 if none), at least 56, leaving the list 59
            // pixels where it can: a 400-pixel splitter gives {250, 150}, a 100-pixel one {44,
            // 56}.
            const int h = std::max(56, std::min(DiskManager_Height > 0 ? DiskManager_Height : 150, total - 56 - 3));
            FCenterSplitter->setSizes({std::max(0, total - h), h});
        } else if (!show) {
            frDiskManager->hide();
        }
    }
}

void TfMain::actBarExecute()
{
    tbImageBar->setVisible(actImageBar->isChecked());
    tbCommunity->setVisible(actCommunityBar->isChecked());
    // An invisible where-bar action keeps the bar hidden even while it is checked.
    tbWhere->setVisible(actWhereBar->isChecked() && actWhereBar->isVisible());
    // Only the where bar's own toggle is stored in the settings.
    if (sender() == actWhereBar)
        Main_WhereBar = actWhereBar->isChecked();
}

void TfMain::SetRightPanels()
{
    if (frPreview)
        frPreview->setVisible(blnPreview);
    if (frRecoveryList)
        frRecoveryList->setVisible(blnRecoveryList);
    pnRight->setVisible(blnPreview || blnRecoveryList);
    if (blnPreview && blnRecoveryList) {
        const int total = FRightSplitter->height();
        // The same clamp for the recovery list, with a floor of 150 and a default of 200: 500
        // pixels give {300, 200}.
        const int h = std::max(150, std::min(RecoveryList_Height > 0 ? RecoveryList_Height : 200, total - 150 - 3));
        FRightSplitter->setSizes({std::max(0, total - h), h});
    }
}
