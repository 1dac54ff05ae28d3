#include "app/uRecoveryLink.h"

#include "recovery/uRecoveryMaster.h"
#include "recovery/uRecoveryMasterLink.h"
#include "ui/uChangeFirstCluster.h"
#include "ui/uMain.h"

#include <QCheckBox>

void InstallRecoveryMaster(TfMain *Main)
{
    RecoveryMasterLink.ResetToDefaults();
    fRecoveryMaster = new TfRecoveryMaster(Main);
    fRecoveryMaster->GetMainSelection = [Main](TRecoverySender Sender, TSelectedFiles &Selection, bool &e, bool &d) {
        Main->GetRecoverySelection(Sender, Selection, e, d);
    };
    // The wizard recovers the main window's selection; its full road (choosing a drive,
    // analysing it, checking the results) starts from the same pages once they exist.
    Main->OpenSlots.RecoveryMaster = [](TRecoverySender Sender, bool FullMaster) {
        if (!FullMaster && fRecoveryMaster)
            fRecoveryMaster->ShowFor(Sender);
    };
    fRecoveryMaster->BeforeRun = [] {
        if (fChangeFirstCluster)
            fChangeFirstCluster->cbDontShow->setChecked(false);
    };
}

void RemoveRecoveryMaster()
{
    if (fMain)
        fMain->OpenSlots.RecoveryMaster = nullptr;
    delete fRecoveryMaster;
    fRecoveryMaster = nullptr;
}
