/*
 * Creates the recovery wizard over the main window and connects the two both ways. The wizard
 * pulls the main window's selection, drive view and actions through MasterMainHooks. Engine events
 * reach the wizard through MasterHooks only while it and its handlers exist. The main window's
 * RecoveryMaster slot opens the wizard in one of two modes. RemoveRecoveryMaster clears the slot
 * and both hook sets before deleting the wizard.
 */
#include "app/uRecoveryLink.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "recovery/uMasterHooks.h"
#include "recovery/uRecoveryMaster.h"
#include "recovery/uRecoveryMasterLink.h"
#include "ui/uChangeFirstCluster.h"
#include "ui/uDriveGroups.h"
#include "ui/uFileListTypes.h"
#include "ui/uMain.h"
#include "ui/uMainEvents.h"
#include "ui/uMainOpen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>

namespace {

// What the full wizard's pages ask of the main window.
void InstallMasterMainHooks(TfMain *Main)
{
    MasterMainHooks.DriveGroupOf = [](int d) { return DriveGroupOf(d); };
    MasterMainHooks.DriveGroupHeaders = [] {
        return DriveGroupHeaders(false, QApplication::layoutDirection() == Qt::RightToLeft);
    };
    MasterMainHooks.MainDriveView = [Main] {
        TMasterDriveView view;
        // Drives are collected only in the drives view; elsewhere, or without a selection getter,
        // the list stays empty. Numbers that Files reports as wrong are skipped.
        view.ShowsDrives = CurrentViewCategory == vcDrives;
        if (view.ShowsDrives && Main->GetListSelection)
            for (const int n : Main->GetListSelection())
                if (!Files.IsWrongNumber(n))
                    view.SelectedDrives.push_back(Files.List[size_t(n)].FileInfo.aDriveNumber);
        return view;
    };
    MasterMainHooks.MountImage = [Main] { Main->actMountImage->trigger(); };
    MasterMainHooks.FindPartitions = [Main](int d) { return Main->ShowFindPartitionsForm(d); };
    MasterMainHooks.ShowProperties = [Main](const TPropertiesInfo &Info) { return Main->ShowPropertiesForm(Info); };
    MasterMainHooks.FileLocation = [](int n) { return GetFilePathByIndex(n); };
    // The main window's events reach the wizard while it shows.
    MasterHooks.OnDriveAdded = [](int d) {
        if (fRecoveryMaster && fRecoveryMaster->OnDriveAdded)
            fRecoveryMaster->OnDriveAdded(d);
    };
    MasterHooks.OnDriveDeleted = [](int d) {
        if (fRecoveryMaster && fRecoveryMaster->OnDriveDeleted)
            fRecoveryMaster->OnDriveDeleted(d);
    };
    MasterHooks.OnFileAdded = [](int n) {
        if (fRecoveryMaster && fRecoveryMaster->OnFileAdded)
            fRecoveryMaster->OnFileAdded(n);
    };
    MasterHooks.OnFilesCleared = [](int d) {
        if (fRecoveryMaster && fRecoveryMaster->OnFilesCleared)
            fRecoveryMaster->OnFilesCleared(d);
    };
}

}  // namespace

void InstallRecoveryMaster(TfMain *Main)
{
    // The link is reset first, so nothing set by an earlier install survives.
    RecoveryMasterLink.ResetToDefaults();
    fRecoveryMaster = new TfRecoveryMaster(Main);
    fRecoveryMaster->GetMainSelection = [Main](TRecoverySender Sender, TSelectedFiles &Selection, bool &e, bool &d) {
        Main->GetRecoverySelection(Sender, Selection, e, d);
    };
    // The wizard recovers the main window's selection, or on its full road what it finds on
    // the drive the user picks in it.
    Main->OpenSlots.RecoveryMaster = [](TRecoverySender Sender, bool FullMaster) {
        // After RemoveRecoveryMaster the global is null and the slot does nothing.
        if (!fRecoveryMaster)
            return;
        if (FullMaster)
            fRecoveryMaster->ShowFull();
        else
            fRecoveryMaster->ShowFor(Sender);
    };
    InstallMasterMainHooks(Main);
    // Before each run, the change-first-cluster dialog's don't-show box is unchecked whenever that
    // dialog exists.
    fRecoveryMaster->BeforeRun = [] {
        if (fChangeFirstCluster)
            fChangeFirstCluster->cbDontShow->setChecked(false);
    };
}

void RemoveRecoveryMaster()
{
    if (fMain)
        fMain->OpenSlots.RecoveryMaster = nullptr;
    // The hooks are emptied before the delete, and the global is then nulled, so the forwarders
    // stop at their first check.
    MasterHooks = {};
    MasterMainHooks = {};
    delete fRecoveryMaster;
    fRecoveryMaster = nullptr;
}
