// The interface language of the main window. The Language menu lists the language files
// present, each under its own name for itself with its flag; choosing one loads it at once
// when it is written in the same direction as the stored one (every window then changes its
// texts in place), else the program asks and starts again in it. A restart closes the window,
// and closing stops whatever runs: while an analysis, a deep scan, a recovery or a search
// runs the switch is refused instead, so no work is cut off and no result lost by it. The
// window takes the loaded texts through the language switch's hooks: its captions and hints,
// then, after every other window, the navigation history.
//
// The flags are not mirrored in a right-to-left interface: Qt places a menu's pictures on the
// other side but draws them as they are, so a flag keeps its true orientation.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uLanguageFlags.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uGeneral.h"
#include "preview/pane/uPreview.h"
#include "ui/uDiskManager.h"
#include "ui/uFileList.h"
#include "ui/uMain.h"
#include "ui/uMainActionsShared.h"
#include "ui/uStatusBarClock.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

using namespace main_actions;

namespace {

void SetTitle(QMenu *m, const QString &caption)
{
    if (m && !caption.isEmpty())
        m->setTitle(caption);
}

}  // namespace

void TfMain::CreateLanguageHooks()
{
    FillLanguageCaptions();
    FLanguageHooks = {AddChangeLanguageHook([this] { ChangeLanguage(); }, LanguageHookForm),
                      AddChangeLanguageHook([this] { ClearNavigationHistory(); }, LanguageHookLast),
                      AddChangeLanguageHook([this] { ChangeHint(); }, LanguageHookLast)};
    FLanguageItems = new QActionGroup(this);
    FLanguageItems->setExclusive(true);
    connect(FLanguageItems, &QActionGroup::triggered, this, &TfMain::LanguageItemClick);
}

void TfMain::RemoveLanguageHooks()
{
    for (int hook : FLanguageHooks)
        RemoveChangeLanguageHook(hook);
    FLanguageHooks.clear();
}

void TfMain::BuildLanguageMenu()
{
    for (QAction *item : FLanguageItems->actions()) {
        FLanguageItems->removeAction(item);
        miLanguage->removeAction(item);
        delete item;
    }
    miLanguage->setDefaultAction(nullptr);
    bool matched = false;
    for (const QString &name : ListLanguageFiles()) {
        QString caption;
        int flag = -1;
        GetLanguageCaption(name, caption, flag);
        auto *item = new QAction(caption, miLanguage);
        item->setIcon(LanguageFlag(flag));
        item->setCheckable(true);
        FLanguageItems->addAction(item);
        miLanguage->addAction(item);
        // The stored language is chosen as if clicked; the file name must match exactly.
        if (name == Main_Language) {
            matched = true;
            LanguageItemClick(item);
        }
        ProcessMessages();
    }
    if (!matched)
        SetLanguage(Main_Language);
}

void TfMain::LanguageItemClick(QAction *Item)
{
    if (!Item)
        return;
    QAction *current = miLanguage->defaultAction();
    if (Item == current) {
        Item->setChecked(true);
        return;
    }
    QString name;
    GetLanguageByCaption(Item->text(), name);
    if (FLoading || IsRightToLeftLanguage(name) == IsRightToLeftLanguage(Main_Language)) {
        SetLanguage(name);
        miLanguage->setDefaultAction(Item);
        Item->setChecked(true);
        return;
    }
    auto keepCurrent = [&] {
        if (current)
            current->setChecked(true);
        else
            Item->setChecked(false);
    };
    auto refuseWhileWorking = [&] {
        if (!IsWorkRunning())
            return false;
        TMsgRequest refused;
        refused.Text = e_Message[21];
        refused.Icon = TMsgIcon::Information;
        refused.Buttons = mbOK;
        refused.Default = mbOK;
        TClockPause pause;
        AskUser(refused);
        keepCurrent();
        return true;
    };
    // The direction of the whole interface is set when the program starts.
    if (refuseWhileWorking())
        return;
    TMsgRequest q;
    q.Text = e_Message[9];
    q.Icon = TMsgIcon::Information;
    q.Buttons = mbOK | mbCancel;
    q.Default = mbOK;
    {
        TClockPause pause;
        if (AskUser(q) != mbOK) {
            keepCurrent();
            return;
        }
    }
    // Work the question's time let start is not cut off either.
    if (refuseWhileWorking())
        return;
    const QString previous = Main_Language;
    Main_Language = name;
    FCanAskOnClose = false;
    // The close sequence writes the settings and closes the command channel, so the new
    // copy starts as the first one, in the new language. A window that stays open keeps
    // its language and its question on closing.
    if (!close()) {
        Main_Language = previous;
        FCanAskOnClose = true;
        keepCurrent();
        return;
    }
    if (MainWindowHooks.RestartProgram)
        MainWindowHooks.RestartProgram();
}

// ---- the window's texts -----------------------------------------------------------------

void TfMain::ChangeLanguage()
{
    UpdateMainCaption(0);
    if (frPreview)
        static_cast<TfrPreview *>(frPreview)->ChangeLanguage();
    SetText(actSortByName, e_Files[11]);
    SetText(actSortByType, e_Files[12]);
    SetText(actSortBySize, e_Files[13]);
    SetText(actSortByFreeSize, e_Drives[28]);
    SetText(actSortByFileSystem, e_Drives[29]);
    SetText(actSortByPrognosis, e_Files[14]);
    SetText(actSortByModified, e_Files[15]);
    SetText(actSortByCreated, e_Files[16]);
    auto *list = static_cast<TfrFileList *>(frFileList);
    list->RenameMenus();
    // The list shows the new texts: its entries (the engine renamed its own folders and the
    // drives) and its column captions.
    try {
        OntvFoldersChange(false);
        list->RenameColumns();
    } catch (...) {
    }

    SetTitle(miFile, Menu[0]);
    SetText(actMaster, Menu[1]);
    SetHint(actMaster, Menu[2]);
    SetText(actOpen, Menu[3]);
    SetText(actReopen, Menu[4]);
    SetText(acttvFoldersReopen, Menu[4]);
    SetText(actStopAnalyse, Menu[7]);
    SetHint(actStopAnalyse, Menu[8]);
    for (QAction *a : {actRecovery, acttvFoldersRecovery}) {
        SetText(a, Menu[9]);
        SetHint(a, Menu[10]);
    }
    SetText(actAddToRecoveryList, Menu[67]);
    // The menu's item shows the caption; the action holding the shortcut is named alike.
    SetText(actRecoveryFromList, Menu[68]);
    if (QAction *item = miFile->findChild<QAction *>(QStringLiteral("miRecoveryFromList")))
        SetText(item, Menu[68]);
    SetText(actFindPartitions, Menu[11]);
    SetHint(actFindPartitions, Menu[12]);
    SetText(actProperties, Menu[13]);
    SetText(acttvFoldersProperties, Menu[13]);
    SetText(actExit, Menu[14]);
    SetTitle(miEdit, Menu[15]);
    SetText(actSelectAll, Menu[16]);
    SetText(actInvertSelection, Menu[17]);
    SetText(actFindFile, blnSearching ? Menu[20] : Menu[18]);
    SetHint(actFindFile, blnSearching ? Menu[21] : Menu[19]);
    SetTitle(miView, Menu[22]);
    SetTitle(miPanels, Menu[23]);
    SetText(actImageBar, Menu[25]);
    SetText(actCommunityBar, Menu[84]);
    SetText(actWhereBar, Menu[86]);
    SetText(actDiskManager, Menu[75]);
    SetHint(actDiskManager, blnDiskManager ? Menu[77] : Menu[76]);
    SetText(actPreview, Menu[26]);
    SetHint(actPreview, Menu[27]);
    SetText(actPreviewFullScreen, Menu[82]);
    SetText(actRecoveryList, Menu[28]);
    SetHint(actRecoveryList, blnRecoveryList ? Menu[30] : Menu[29]);
    SetText(actViewThumbnails, Menu[83]);
    SetText(actViewLargeIcons, Menu[32]);
    SetText(actViewIcons, Menu[33]);
    SetText(actViewList, Menu[34]);
    SetText(actViewDetails, Menu[35]);
    SetText(actViewTile, Menu[36]);
    SetTitle(miSort, Menu[37]);
    SetText(actSortAscending, Menu[38]);
    SetText(actSortDescending, Menu[39]);
    SetTitle(miNavigate, Menu[40]);
    SetText(actNavigateBack, Menu[41]);
    SetText(actNavigateForward, Menu[43]);
    // The last-pages arrow shows no caption: its name is its hint.
    SetText(actNavigateDown, Menu[45]);
    SetHint(actNavigateDown, Menu[45]);
    SetText(actNavigateUp, Menu[46]);
    SetHint(actNavigateUp, Menu[47]);
    UpdateNavigationControls();
    SetTitle(miFilter, Menu[48]);
    if (auto *filter = tbFilter->findChild<QToolButton *>(QStringLiteral("tbtnFilter")); filter && !Menu[48].isEmpty())
        filter->setToolTip(Menu[48]);
    SetText(actShowExisting, Menu[78]);
    SetText(actShowDeleted, Menu[79]);
    SetTitle(miLanguage, Menu[50]);
    SetTitle(miService, Menu[51]);
    SetText(actCreateImage, Menu[52]);
    SetHint(actCreateImage, Menu[53]);
    SetText(actMountImage, Menu[54]);
    SetHint(actMountImage, Menu[55]);
    SetText(actUnmountImage, Menu[56]);
    SetHint(actUnmountImage, Menu[57]);
    SetText(actSettings, Menu[58]);
    SetTitle(miHelp, Menu[59]);
    SetText(actHelp, Menu[60]);
    SetHint(actHelp, Menu[61]);
    SetText(actWhere, Menu[86]);
    SetText(actFeedback, Menu[85]);
    SetText(actAbout, Fmt(Menu[64], QStringLiteral("Plendor")));
    SetText(actRefresh, Menu[70]);
    SetText(actCreateVirtualPartition, Menu[72]);
    SetText(actCloseVirtualPartition, Menu[73]);
    SetText(actHexViewer, Menu[74]);
    SetText(acttvFoldersHexViewer, Menu[74]);

    SetText(actCommunity, s_Community[0]);
    SetHint(actCommunity, s_Community[1]);
    SetHint(actWhere, WhereFiles[0]);
    SetText(actSaveAnalysisInfo, s_SaveAnalysisInfo[0]);
    SetText(actLoadAnalysisInfo, s_SaveAnalysisInfo[1]);
    SetNavigateGoButton();
    UpdateLanguage();
    if (list->ViewStyle >= 0)
        list->ChangeViewStyle(list->ViewStyle);  // the view button's hint names the style anew
    if (auto *map = qobject_cast<TfrDiskManager *>(frDiskManager)) {
        map->ChangeLanguage();
        map->UpdateDrives(-1);
    }
}
