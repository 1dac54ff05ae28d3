#pragma once
// TfRecoveryMaster: the recovery wizard. One modal dialog with a heading strip, a stack of
// pages and the button row Help, Back, Next, Close. The main window opens it for its
// selection (recovery only: it starts on the recovery-type page); Next and Back follow the
// routing of uRecoveryMasterRoute. The save runs on its progress page, Next being its cancel
// button; closing the wizard while it runs asks, cancels, and closes once the save has
// unwound.
#include "engine/e_uWindowRequests.h"
#include "recovery/uRecoveryMasterRoute.h"
#include "recovery/uSaveWalk.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class TfrmCheckRecoverType;
class TfrmSaveOptions;
class TfrmSaveProgress;
class TfrmFinish;
class TfrmFTPRecoveryOptions;
class TfrmFTPFiles;
class TfrmFTPOptions;
class TfrmFTPClient;
class TfrmFTPFinalAction;
class TfrmFileSelection;
class TRecoveryFileTree;
class TfrmFinalAction;
class TfrmImageOptions;
class TfrmMasterWelcome;
class TfrmMasterChooseDrive;
class TfrmMasterAnalyseType;
class TfrmMasterFileTypes;
class TfrmMasterFileOptions;
class TfrmMasterReAnalyse;
class TfrmMasterResult;
class TfrmSelectDevice;
class TfrmBurnOptions;
class TfrmTrackList;
struct TBurnDevice;

class TfRecoveryMaster : public QDialog {
public:
    explicit TfRecoveryMaster(QWidget *parent = nullptr);
    ~TfRecoveryMaster() override;

    TRecoverySender RecoverySender = rsFiles;
    bool FullMaster = false;
    // The main window's selection for a sender, set by the program.
    std::function<void(TRecoverySender Sender, TSelectedFiles &Files, bool &RecoveryExisting, bool &RecoveryDeleted)>
        GetMainSelection;
    // Called before each save: the first-cluster question is asked again in every run.
    std::function<void()> BeforeRun;
    // The walk's prompts and system; the program's defaults unless a test sets its own.
    TSaveEnvironment Environment;

    // Shows the wizard modally for the selection of Sender.
    int ShowFor(TRecoverySender Sender);
    // Shows the full wizard modally: drive, analysis, file types and options, results.
    int ShowFull();
    // Called by the main window while the wizard shows: drives added and removed, every
    // file the engine adds, and the found-file list renumbered after a clearing.
    std::function<void(int aDriveNumber)> OnDriveAdded, OnDriveDeleted;
    std::function<void(int FileNumber)> OnFileAdded;
    std::function<void(int aDriveNumber)> OnFilesCleared;
    void GetSelectedFilesBySender(TSelectedFiles &Files, bool &RecoveryExisting, bool &RecoveryDeleted);

    int ActivePage() const { return FActivePage; }
    void SetActivePage(int n);
    void btnNextClick();
    void btnBackClick();
    void ChangeLanguage();

    QLabel *lblHeading = nullptr, *lblComments = nullptr;
    // The heading's picture (the wizard's icon, or the recovery type's picture) and the side
    // picture of the first pages.
    QLabel *imgLogo = nullptr, *imgWizard = nullptr;
    void ShowLogoIcon();
    QPushButton *btnHelp = nullptr, *btnBack = nullptr, *btnNext = nullptr, *btnClose = nullptr;
    QStackedWidget *pcMain = nullptr;
    TfrmCheckRecoverType *frmCheckRecoverType = nullptr;
    TfrmSaveOptions *frmSaveOptions = nullptr;
    TfrmSaveProgress *frmSaveProgress = nullptr;
    TfrmFinish *frmFinish = nullptr;
    TfrmFTPRecoveryOptions *frmFTPRecoveryOptions = nullptr;
    TfrmFTPFiles *frmFTPFiles = nullptr;
    TfrmFTPOptions *frmFTPOptions = nullptr;
    TfrmFTPClient *frmFTPClient = nullptr;
    TfrmFTPFinalAction *frmFTPFinalAction = nullptr;
    TfrmFileSelection *frmFileSelection = nullptr;  // page 15
    TfrmFinalAction *frmFinalAction = nullptr;      // page 16
    TfrmImageOptions *frmImageOptions = nullptr;    // page 17
    TfrmMasterWelcome *frmMasterWelcome = nullptr;
    TfrmMasterChooseDrive *frmMasterChooseDrive = nullptr;
    TfrmMasterAnalyseType *frmMasterAnalyseType = nullptr;
    TfrmMasterFileTypes *frmMasterFileTypes = nullptr;
    TfrmMasterFileOptions *frmMasterFileOptions = nullptr;
    TfrmMasterReAnalyse *frmMasterReAnalyse = nullptr;
    TfrmMasterResult *frmMasterResult = nullptr;
    TfrmSelectDevice *frmSelectDevice = nullptr;    // page 12
    TfrmBurnOptions *frmBurnOptions = nullptr;      // page 13
    TfrmTrackList *frmTrackList = nullptr;          // page 14
    TSaveSummary LastSummary;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool ValidateActivePage();
    // What closing does however the wizard was closed: the disc drive let go, the FTP
    // browser disconnected, the full wizard's events unbound.
    void Closing();
    // The long step of page 16 or 22 has ended: Back goes back, Next finishes.
    void OutputEnded();
    bool FOutputEnded = false;
    void RunSave();
    void RunUpload();
    // The image output (pages 15 to 17), in uRecoveryMasterIso.cpp.
    // The file tree of pages 15 and 19: its options and prompts, and its filling in the busy
    // dialog.
    void PrepareFileTree(TRecoveryFileTree &Tree);
    void FillFileTree(std::function<void()> Fill);
    bool PrepareFileSelection();
    void PrepareUploadFiles();
    bool ValidateImagePage(int Page);
    void StartImageWrite();
    void ImageWriteFinished();
    bool FImageWriting = false;
    // The full road's pages 0 to 6: made and handed what they need.
    void PrepareMasterPage(int n);
    void ShowMasterResult(bool ReAnalyse, int BackPage);
    void UnbindMasterEvents();
    // The burn output (pages 12 to 14, and the burn halves of 15 and 16), in
    // uRecoveryMasterBurn.cpp.
    struct TBurnSide;
    std::shared_ptr<TBurnSide> FBurn;
    TBurnSide &Burn();
    QWidget *BurnPageWidget(int n);
    bool BurnNext(int Next);
    void BurnBack();
    void ReleaseBurnDrive();
    bool ValidateBurnPage(int Page);
    void ShowDevicesScanning();
    void PrepareBurnOptions();
    bool ImportBurnSession(int &FillParent);
    void StartBurn();
    void EraseDisc(const TBurnDevice &Device);
    bool EraseFinished();
    QWidget *PageWidget(int n);
    int FActivePage = -1;
    TRouteState FRoute;
    TSaveDryRun FDryRun;
    bool FRunning = false;
    bool FAnalysing = false;  // the results page's analysis runs (FRunning is set too)
    bool FCloseWhenDone = false;
    int FLanguageHook = -1;
};

extern TfRecoveryMaster *fRecoveryMaster;
