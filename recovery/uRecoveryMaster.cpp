/*
 * Drives the recovery wizard: a modal dialog whose pages sit in one stacked widget, each made on
 * first use by PageWidget and known by its number. SetActivePage shows a page, sets the buttons
 * for it and redraws heading and comment through ChangeLanguage. Next runs ValidateActivePage,
 * then either walks the analysis pages (0 to 6) of the full wizard or asks NextPage for the
 * output's road: a save to disk, an ISO image, a burn or an FTP upload. The long runs work inside
 * the click that started them, with FRunning, FAnalysing or FImageWriting set, so Back, Close and
 * reject wait for them or stop them. ShowFor and ShowFull set the starting state, and Closing runs
 * after exec.
 */
#include "recovery/uRecoveryMaster.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "_shared_units/units/widgets/uRename.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "recovery/uCheckRecoverType.h"
#include "recovery/uFileSelection.h"
#include "recovery/uFinalAction.h"
#include "recovery/uFinish.h"
#include "recovery/uImageOptions.h"
#include "recovery/uMasterAnalyseType.h"
#include "recovery/uMasterChooseDrive.h"
#include "recovery/uMasterFileOptions.h"
#include "recovery/uMasterFileTypes.h"
#include "recovery/uMasterReAnalyse.h"
#include "recovery/uMasterResult.h"
#include "recovery/uMasterWelcome.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSaveOptions.h"
#include "recovery/uSaveProgress.h"
#include "recovery/ftp/uFTPClient.h"
#include "recovery/ftp/uFTPFinalAction.h"
#include "recovery/ftp/uFTPOptions.h"
#include "recovery/ftp/uFTPRecoveryOptions.h"
#include "recovery/ftp/uFTPFiles.h"
#include "recovery/ftp/uFtpSession.h"
#include "recovery/ftp/uFtpTexts.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

// The one open wizard; the destructor clears it when it is this one.
TfRecoveryMaster *fRecoveryMaster = nullptr;

namespace {
// The heading picture's box: the recovery types' pictures fill it, the wizard's icon sits at
// its right.
constexpr int kLogoWidth = 72, kLogoHeight = 48;
// Room for the widest and the highest page (the results page's list, the burn options).
constexpr QSize kDefaultSize(760, 560);
// The smallest size the user may shrink the window to.
constexpr QSize kMinimumSize(640, 480);
}  // namespace

TfRecoveryMaster::TfRecoveryMaster(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fRecoveryMaster"));
    setModal(true);
    auto *l = new QVBoxLayout(this);
    // The window keeps one size for every page (the user may change it): a page made later
    // that asks for more room does not push the window, so the buttons stay where they are.
    l->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
    auto *top = new QFrame(this);
    // The header band in the colours of a list (white under black text on a light palette):
    // its texts stay readable under a dark one.
    top->setAutoFillBackground(true);
    QPalette band = top->palette();
    band.setColor(QPalette::Window, band.color(QPalette::Base));
    band.setColor(QPalette::WindowText, band.color(QPalette::Text));
    top->setPalette(band);
    auto *th = new QHBoxLayout(top);
    auto *tl = new QVBoxLayout;
    lblHeading = new QLabel(top);
    // Comments may quote a drive's caption or a failure.
    lblHeading->setTextFormat(Qt::PlainText);
    QFont f = lblHeading->font();
    f.setBold(true);
    lblHeading->setFont(f);
    lblComments = new QLabel(top);
    lblComments->setTextFormat(Qt::PlainText);
    lblComments->setWordWrap(true);
    // Room for the two lines a page's comment may take.
    lblComments->setMinimumHeight(2 * lblComments->fontMetrics().lineSpacing() + 2);
    tl->addWidget(lblHeading);
    tl->addWidget(lblComments);
    th->addLayout(tl, 1);
    imgLogo = new QLabel(top);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    // A fixed size keeps the heading's texts in place whatever picture the label holds.
    imgLogo->setFixedSize(kLogoWidth, kLogoHeight);
    th->addWidget(imgLogo, 0, Qt::AlignVCenter);
    l->addWidget(top);
    // The side picture of the first pages; Qt puts it on the right in a right-to-left
    // interface, the picture itself is mirrored.
    auto *body = new QHBoxLayout;
    imgWizard = new QLabel(this);
    imgWizard->setObjectName(QStringLiteral("imgWizard"));
    // A picture missing from the resources leaves imgWizard empty; it is still shown and hidden
    // with the pages.
    QImage side(QStringLiteral(":/pictures/BMP_MASTER.png"));
    if (!side.isNull()) {
        if (blnRightToLeft)
            side = side.mirrored(true, false);
        imgWizard->setFixedWidth(side.width());
        imgWizard->setPixmap(QPixmap::fromImage(side));
        imgWizard->setAlignment(Qt::AlignTop);
    }
    // Hidden until SetActivePage shows it on the pages that use it.
    imgWizard->setVisible(false);
    pcMain = new QStackedWidget(this);
    body->addWidget(imgWizard);
    body->addWidget(pcMain, 1);
    l->addLayout(body, 1);
    auto *b = new QHBoxLayout;
    btnHelp = new QPushButton(this);
    btnBack = new QPushButton(this);
    btnNext = new QPushButton(this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnClose = new QPushButton(this);
    // No button becomes the default just by taking the focus; SetActivePage chooses the default.
    for (QPushButton *p : {btnHelp, btnBack, btnNext, btnClose})
        p->setAutoDefault(false);
    b->addWidget(btnHelp);
    b->addStretch(1);
    b->addWidget(btnBack);
    b->addWidget(btnNext);
    b->addWidget(btnClose);
    l->addLayout(b);
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    // Close goes through closeEvent, which holds the wizard open while a run lasts.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(QString::fromLatin1(PageHelpTopic(FActivePage, FRoute.IsISO))); });
    // The system's save environment is the base; the questions set below replace its dialog hooks.
    Environment = SystemSaveEnvironment();
    // Without the fFileExists dialog every clash is skipped; otherwise its answer is returned,
    // with the typed name only for rrRename.
    Environment.FileExists = [](const QString &Name, const QString &Standing, const QString &Folder,
                                const QString &Proposal, bool CanReplace, QString &NewName) {
        if (!fFileExists)
            return rrSkip;
        fFileExists->FillData(Name, Folder, Proposal, CanReplace, Standing);
        fFileExists->exec();
        if (fFileExists->RenameResult == rrRename)
            NewName = fFileExists->NewFileName();
        return fFileExists->RenameResult;
    };
    Environment.ValidName = [](QString &Name, bool IsFolder) { return AskValidFileName(Name, IsFolder); };
    // The dialog's Rename stores its box and character as the settings.
    Environment.ReplaceChosen = [](QChar &Symbol) {
        if (!Master_Recovery_CanReplaceSymbols)
            return false;
        // The stored setting gives the character that replaces refused ones.
        Symbol = ReplacementSymbol(Master_Recovery_UnknownSymbols);
        return true;
    };
    // The link asks the wizard for the selection; the sender set in ShowFor or ShowFull decides
    // where it comes from.
    RecoveryMasterLink.OnGetSelectedFiles = [this](TSelectedFiles &Files, bool &e, bool &d) {
        GetSelectedFilesBySender(Files, e, d);
    };
    // Kept so the destructor can remove the hook; a language change redraws the texts of the page
    // shown.
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfRecoveryMaster::~TfRecoveryMaster()
{
    // Every hook that calls into this object is removed before it goes, so a late event reaches
    // nothing.
    RemoveChangeLanguageHook(FLanguageHook);
    RecoveryMasterLink.OnGetSelectedFiles = nullptr;
    // The engine's progress hook reaches the progress page, which goes with the wizard.
    if (frmSaveProgress)
        OnRecoveryProgress = nullptr;
    if (fRecoveryMaster == this)
        fRecoveryMaster = nullptr;
}

void TfRecoveryMaster::GetSelectedFilesBySender(TSelectedFiles &Files, bool &RecoveryExisting, bool &RecoveryDeleted)
{
    // Files is emptied first, so a sender with no handler gives an empty selection.
    Files.clear();
    if (RecoverySender == rsMaster) {
        // The checked rows of the results page, whatever the main window shows.
        RecoveryExisting = RecoveryDeleted = true;
        if (frmMasterResult)
            Files = frmMasterResult->GetSelectedFiles();
        return;
    }
    if (GetMainSelection)
        GetMainSelection(RecoverySender, Files, RecoveryExisting, RecoveryDeleted);
}

int TfRecoveryMaster::ShowFor(TRecoverySender Sender)
{
    // Each showing starts from a clean route and summary, so nothing of an earlier showing carries
    // over.
    RecoverySender = Sender;
    FullMaster = false;
    FRoute = {};
    FCloseWhenDone = false;
    LastSummary = {};
    ChangeLanguage();
    // A run from the main window starts at page 7, the recovery type.
    SetActivePage(7);
    frmCheckRecoverType->PrepareInfo(true);
    frmCheckRecoverType->ShowInfo();
    // With Remember set and Next enabled, Next is pressed once the dialog's event loop runs: it is
    // queued because exec has not started yet.
    if (Master_Recovery_Remember && btnNext->isEnabled())
        QMetaObject::invokeMethod(this, [this] { btnNextClick(); }, Qt::QueuedConnection);
    btnNext->setFocus();
    int result = QDialog::Rejected;
    // An exception from a page ends exec as Rejected; Closing still runs after it.
    try {
        result = exec();
    } catch (...) {
    }
    Closing();
    return result;
}

int TfRecoveryMaster::ShowFull()
{
    // The full wizard takes its selection from the results page and starts at the welcome page.
    RecoverySender = rsMaster;
    FullMaster = true;
    FRoute = {};
    FRoute.FullMaster = true;
    FCloseWhenDone = false;
    LastSummary = {};
    // The drive and file hooks reach their pages only once those exist; Closing clears them
    // through UnbindMasterEvents.
    OnDriveAdded = [this](int n) {
        if (frmMasterChooseDrive)
            frmMasterChooseDrive->OnDriveAdded(n);
    };
    OnDriveDeleted = [this](int n) {
        if (frmMasterChooseDrive)
            frmMasterChooseDrive->OnDriveDeleted(n);
    };
    OnFilesCleared = [this](int) {
        if (frmMasterResult)
            frmMasterResult->FilesCleared();
    };
    ChangeLanguage();
    ShowLogoIcon();
    PrepareMasterPage(0);
    SetActivePage(0);
    btnNext->setFocus();
    int result = QDialog::Rejected;
    try {
        result = exec();
    } catch (...) {
    }
    Closing();
    return result;
}

void TfRecoveryMaster::Closing()
{
    // Runs after every exec of both entry points: the burn drive is released and an FTP connection
    // dropped.
    ReleaseBurnDrive();
    if (frmFTPClient)
        frmFTPClient->Disconnect();
    // Only the full wizard bound the drive and file hooks in ShowFull, so only it unbinds them and
    // clears blnRecovering.
    if (FullMaster) {
        UnbindMasterEvents();
        blnRecovering = false;
    }
}

void TfRecoveryMaster::ShowLogoIcon()
{
    // Painted anew each time: a white box, the icon at its right edge (left in a right-to-left
    // interface), centred in height; a 32 pixel high icon starts at (48 - 32) / 2 = 8.
    QImage logo(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
    logo.fill(Qt::white);
    const QImage icon(QStringLiteral(":/pictures/BMP_MASTER_ICO.png"));
    QPainter p(&logo);
    p.drawImage(blnRightToLeft ? 0 : kLogoWidth - icon.width(), (kLogoHeight - icon.height()) / 2, icon);
    p.end();
    imgLogo->setPixmap(QPixmap::fromImage(logo));
}

void TfRecoveryMaster::UnbindMasterEvents()
{
    // All four hooks go, so no drive or file event reaches the pages after the wizard closes.
    OnDriveAdded = nullptr;
    OnDriveDeleted = nullptr;
    OnFilesCleared = nullptr;
    OnFileAdded = nullptr;
}

void TfRecoveryMaster::PrepareMasterPage(int n)
{
    // PageWidget makes the page when needed; each case reads pages before it, which the order of
    // Next has already made.
    PageWidget(n);
    switch (n) {
    case 0: frmMasterWelcome->PrepareInfo(); break;
    case 1: frmMasterChooseDrive->PrepareInfo(); break;
    case 2: frmMasterAnalyseType->PrepareInfo(frmMasterChooseDrive->GetDriveNumber()); break;
    case 3: frmMasterFileTypes->PrepareInfo(frmMasterAnalyseType->GetDeepAnalyse()); break;
    case 4: frmMasterFileOptions->PrepareInfo(frmMasterAnalyseType->GetDeepAnalyse()); break;
    case 5:
        frmMasterReAnalyse->PrepareInfo(frmMasterChooseDrive->GetDriveNumber(),
                                        frmMasterAnalyseType->GetAnalyseInformation());
        break;
    case 6:
        // The results page takes the drive, the analysis depth, the types and the options from the
        // pages before it, then PrepareInfo.
        frmMasterResult->DriveNumber = frmMasterChooseDrive->GetDriveNumber();
        frmMasterResult->DeepAnalyse = frmMasterAnalyseType->GetDeepAnalyse();
        frmMasterFileTypes->GetFiles(frmMasterResult->FileTypes);
        frmMasterFileOptions->GetOptions(frmMasterResult->FileOptions);
        frmMasterResult->PrepareInfo();
        break;
    default: break;
    }
}

void TfRecoveryMaster::ShowMasterResult(bool ReAnalyse, int BackPage)
{
    PrepareMasterPage(6);
    frmMasterResult->ReAnalyse = ReAnalyse;
    // The page that led to the results is kept in the route for the way back.
    FRoute.MasterResultBackPage = BackPage;
    SetActivePage(6);
    // The analysis runs here; Next stops it, Back and Close wait for it.
    btnBack->setEnabled(false);
    btnClose->setEnabled(false);
    btnNext->setText(TextOr(e_Controls[12], "Stop"));
    btnNext->setDefault(false);
    FRunning = FAnalysing = true;
    // Lets the page and the buttons paint before DoActions holds the thread in the analysis.
    ProcessMessages(true);
    try {
        // An exception in the analysis is swallowed, so the buttons below are still restored.
        frmMasterResult->DoActions();
    } catch (...) {
    }
    FRunning = FAnalysing = false;
    // A Close asked for during the analysis is carried out now that it has ended.
    if (FCloseWhenDone) {
        reject();
        return;
    }
    btnBack->setEnabled(true);
    btnClose->setEnabled(true);
    btnNext->setEnabled(true);
    btnNext->setDefault(true);
    btnNext->setText(TextOr(e_Controls[18], "Next") + QStringLiteral(" >"));
}

QWidget *TfRecoveryMaster::PageWidget(int n)
{
    // Each page is added to the stack once, when it is made; its pointer then stays set.
    auto dock = [this](QWidget *w) {
        pcMain->addWidget(w);
        return w;
    };
    switch (n) {
    case 0:
        if (!frmMasterWelcome)
            dock(frmMasterWelcome = new TfrmMasterWelcome(pcMain));
        return frmMasterWelcome;
    case 1:
        if (!frmMasterChooseDrive) {
            dock(frmMasterChooseDrive = new TfrmMasterChooseDrive(pcMain));
            // The hooks act only while their page is shown, as a page kept in the stack may still
            // signal.
            frmMasterChooseDrive->OnSelectionChanged = [this] {
                if (FActivePage == 1)
                    btnNext->setEnabled(frmMasterChooseDrive->GetIsSelected());
            };
            frmMasterChooseDrive->OnDoubleClick = [this] {
                if (FActivePage == 1 && btnNext->isEnabled())
                    btnNextClick();
            };
        }
        return frmMasterChooseDrive;
    case 2:
        if (!frmMasterAnalyseType)
            dock(frmMasterAnalyseType = new TfrmMasterAnalyseType(pcMain));
        return frmMasterAnalyseType;
    case 3:
        if (!frmMasterFileTypes)
            dock(frmMasterFileTypes = new TfrmMasterFileTypes(pcMain));
        return frmMasterFileTypes;
    case 4:
        if (!frmMasterFileOptions)
            dock(frmMasterFileOptions = new TfrmMasterFileOptions(pcMain));
        return frmMasterFileOptions;
    case 5:
        if (!frmMasterReAnalyse)
            dock(frmMasterReAnalyse = new TfrmMasterReAnalyse(pcMain));
        return frmMasterReAnalyse;
    case 6:
        if (!frmMasterResult) {
            dock(frmMasterResult = new TfrmMasterResult(pcMain));
            // The results page calls the wizard's OnFileAdded through this pointer, so whatever
            // the hook holds at the time is what runs.
            frmMasterResult->WizardFileAdded = &OnFileAdded;
        }
        return frmMasterResult;
    case 7:
        if (!frmCheckRecoverType) {
            dock(frmCheckRecoverType = new TfrmCheckRecoverType(pcMain));
            frmCheckRecoverType->imgLogo = imgLogo;
            // The fade runs on while the wizard goes on to the output's pages, so the heading
            // keeps the whole picture; it stops when the user goes back before the page.
            frmCheckRecoverType->OnGetIsActivePageMe = [this] { return FActivePage > 6; };
        }
        return frmCheckRecoverType;
    case 8:
        if (!frmFinish)
            dock(frmFinish = new TfrmFinish(pcMain));
        return frmFinish;
    case 10:
        if (!frmSaveOptions)
            dock(frmSaveOptions = new TfrmSaveOptions(pcMain));
        return frmSaveOptions;
    case 11:
        if (!frmSaveProgress) {
            dock(frmSaveProgress = new TfrmSaveProgress(pcMain));
            // The engine's progress goes to the progress page; the destructor clears this hook.
            OnRecoveryProgress = [this](Int64 n) {
                if (frmSaveProgress)
                    frmSaveProgress->SetRecoveryProgress(n);
            };
        }
        return frmSaveProgress;
    case 18:
        if (!frmFTPRecoveryOptions)
            dock(frmFTPRecoveryOptions = new TfrmFTPRecoveryOptions(pcMain));
        return frmFTPRecoveryOptions;
    case 19:
        if (!frmFTPFiles)
            dock(frmFTPFiles = new TfrmFTPFiles(RecoveryMasterLink, pcMain));
        return frmFTPFiles;
    case 20:
        if (!frmFTPOptions)
            dock(frmFTPOptions = new TfrmFTPOptions(pcMain));
        return frmFTPOptions;
    case 21:
        if (!frmFTPClient) {
            dock(frmFTPClient = new TfrmFTPClient(pcMain));
            frmFTPClient->OnSetButtonNextEnabled = [this](bool on) {
                if (FActivePage == 21)
                    btnNext->setEnabled(on);
            };
        }
        return frmFTPClient;
    case 22:
        if (!frmFTPFinalAction)
            dock(frmFTPFinalAction = new TfrmFTPFinalAction(pcMain));
        return frmFTPFinalAction;
    case 15:
        if (!frmFileSelection)
            dock(frmFileSelection = new TfrmFileSelection(RecoveryMasterLink, pcMain));
        return frmFileSelection;
    case 16:
        if (!frmFinalAction) {
            dock(frmFinalAction = new TfrmFinalAction(pcMain));
            frmFinalAction->Finished = [this] { ImageWriteFinished(); };
        }
        return frmFinalAction;
    case 17:
        if (!frmImageOptions)
            dock(frmImageOptions = new TfrmImageOptions(pcMain));
        return frmImageOptions;
    default:
        // Other numbers go to BurnPageWidget; SetActivePage does nothing when no page comes back.
        return BurnPageWidget(n);
    }
}

void TfRecoveryMaster::SetActivePage(int n)
{
    QWidget *page = PageWidget(n);
    if (!page)
        return;
    // FOutputEnded goes back to false on every page change, so the end comments show only on the
    // page where the output ended.
    FActivePage = n;
    FOutputEnded = false;
    pcMain->setCurrentWidget(page);
    // The side picture shows on the analysis pages and the recovery type page.
    imgWizard->setVisible(n <= 5 || n == 7);
    // Every page starts from the same buttons; the cases below are where a page differs.
    btnBack->setVisible(true);
    btnBack->setEnabled(true);
    btnNext->setEnabled(true);
    btnClose->setEnabled(true);
    btnNext->setText(TextOr(e_Controls[18], "Next") + QStringLiteral(" >"));
    btnNext->setDefault(true);
    switch (n) {
    case 0: btnBack->setVisible(false); break;
    // Next waits for a drive to be chosen; OnSelectionChanged updates it later.
    case 1: btnNext->setEnabled(frmMasterChooseDrive->GetIsSelected()); break;
    // Back shows on the recovery type page only in the full wizard, where the results page lies
    // before it.
    case 7: btnBack->setVisible(FullMaster); break;
    case 8:
        // On the finish page Next finishes and Close is off.
        btnClose->setEnabled(false);
        btnNext->setText(TextOr(e_Controls[19], "Finish"));
        break;
    case 10: btnNext->setText(TextOr(e_Controls[21], "Recover")); break;
    case 22:
        btnBack->setEnabled(false);
        btnClose->setEnabled(false);
        btnNext->setText(TextOr(e_Controls[1], "Cancel"));
        break;
    // On the progress pages Next becomes Cancel, and Back and Close are off until the run ends.
    case 11:
    case 16:
        btnBack->setEnabled(false);
        btnClose->setEnabled(false);
        btnNext->setText(TextOr(e_Controls[1], "Cancel"));
        break;
    case 15:
        // The file list page names its action by the route: Create for an image, Burn for a disc.
        btnNext->setText(FRoute.IsISO ? TextOr(e_Controls[13], "Create") : TextOr(e_Controls[22], "Burn"));
        break;
    case 21: btnNext->setText(TextOr(e_Controls[23], "Upload")); break;
    default: break;
    }
    // Texts are set after the buttons, so heading and comment match the page just shown.
    ChangeLanguage();
    // A control of the page left behind, or of a question closed meanwhile, does not keep
    // the keyboard: Enter presses the default button.
    QWidget *focus = focusWidget();
    // On the finish page Next always takes the focus.
    if (btnNext->isEnabled() && (!focus || !focus->isVisible() || !focus->isEnabled() || n == 8))
        btnNext->setFocus();
}

void TfRecoveryMaster::ChangeLanguage()
{
    setWindowTitle(TextOr(Master[0], "Recovery Master"));
    btnHelp->setText(TextOr(e_Controls[2], "Help"));
    btnBack->setText(QStringLiteral("< ") + TextOr(e_Controls[17], "Back"));
    btnClose->setText(TextOr(e_Controls[11], "Close"));
    // Each page's text table and English fallbacks for heading and comment; a page not listed gets
    // empty texts.
    struct T { const TLanguageTexts *a; const char *h, *c; };
    const T t = FActivePage == 0   ? T{&MasterWelcome, "Welcome", "Welcome to the recovery wizard. Click %s to go on."}
                : FActivePage == 1 ? T{&MasterChooseDrive, "Choose a drive", "Choose the drive that held the files."}
                : FActivePage == 2 ? T{&MasterAnalyseType, "Analysis type", "Choose how the drive is searched."}
                : FActivePage == 3 ? T{&MasterFileTypesTexts, "File types", "Choose the files you are looking for."}
                : FActivePage == 4 ? T{&MasterFileOptions, "File options", "Narrow the files down."}
                : FActivePage == 5 ? T{&MasterReAnalyse, "Earlier results", "The drive has been analysed before."}
                : FActivePage == 6 ? T{&MasterResult, "Results", "Select the files to recover."}
                : FActivePage == 7    ? T{&MasterRecoverType, "Recovery type", "Choose where the files are recovered to."}
                : FActivePage == 8  ? T{&MasterFinish, "Recovery finished", "The recovery is complete."}
                : FActivePage == 10 ? T{&MasterSaveOptions, "Save options", "Choose the folder to save the files to."}
                : FActivePage == 11 ? T{&MasterSaveProgress, "Saving files", "The files are being recovered."}
                : FActivePage == 18 ? T{&MasterFTPRecoveryOptions, "FTP recovery options", "Choose what is uploaded."}
                : FActivePage == 19 ? T{&MasterFTPFiles, "Files to upload", "Check the files and folders to upload."}
                : FActivePage == 20 ? T{&MasterFTPOptions, "FTP connection", "Enter the FTP server's settings."}
                : FActivePage == 21 ? T{&MasterFTPClient, "FTP client", "Choose the destination folder on the server."}
                : FActivePage == 22 ? T{&MasterFTPFinalAction, "Uploading", "The files are being uploaded."}
                : FActivePage == 12 ? T{&MasterSelectDevice, "Select device", "Choose the CD or DVD writer."}
                : FActivePage == 13 ? T{&MasterBurnOptions, "Burn options", "Choose how the disc is written."}
                : FActivePage == 14 ? T{&MasterTrackList, "Tracks", "Choose the session to add the files to."}
                : FActivePage == 15 ? T{&MasterFileSelection, "File selection", "Arrange the files in the image."}
                : FActivePage == 16 ? T{&MasterFinalAction, "Writing", "The files are being written."}
                : FActivePage == 17 ? T{&MasterImageOptions, "ISO image options", "Choose the image file."}
                                    : T{nullptr, "", ""};
    lblHeading->setText(t.a ? TextOr((*t.a)[0], t.h) : QString());
    lblComments->setText(t.a ? TextOr((*t.a)[1], t.c) : QString());
    // The finish page's comment comes from the last run's summary instead.
    if (FActivePage == 8)
        lblComments->setText(TfrmFinish::Comment(LastSummary));
    // An image is no disc: its pages say so.
    if (FRoute.IsISO && FActivePage == 15) {
        lblHeading->setText(TextOr(MasterFileSelection[16], "Files of the image"));
        lblComments->setText(TextOr(MasterFileSelection[14], "Arrange the files in the image."));
    }
    if (FRoute.IsISO && FActivePage == 16) {
        lblHeading->setText(TextOr(MasterFinalAction[16], "Writing the image"));
        lblComments->setText(TextOr(MasterFinalAction[11], "The image is being written."));
    }
    // Once an upload has ended, its page shows how it ended.
    if (FOutputEnded && FActivePage == 22 && frmFTPFinalAction)
        lblComments->setText(frmFTPFinalAction->EndComment());
    // Written with files left out is no success, and no failure to write either.
    if (FOutputEnded && FActivePage == 16)
        lblComments->setText(!frmFinalAction->FWriteSucceeded ? TextOr(MasterFinalAction[5], "Writing failed.")
                             : frmFinalAction->FNotRecovered > 0
                                 ? (FRoute.IsISO ? TextOr(MasterFinalAction[12],
                                                          "The image has been written, but some files could not be "
                                                          "recovered: the log says which and why. %s closes the wizard, "
                                                          "%s returns to the previous page.")
                                                 : TextOr(MasterFinalAction[13],
                                                          "The disc has been written, but some files could not be "
                                                          "recovered: the log says which and why. %s closes the wizard, "
                                                          "%s returns to the previous page."))
                             : FRoute.IsISO
                                 ? TextOr(MasterFinalAction[10],
                                          "The image has been written. %s closes the wizard, %s returns to the previous page.")
                                 : TextOr(MasterFinalAction[4],
                                          "The disc has been written. %s closes the wizard, %s returns to the previous page."));
    // The text names buttons by their captions: the welcome page the one that goes on, the
    // others the ones that close the wizard and go back.
    if (FActivePage == 0)
        lblComments->setText(FormatText(lblComments->text(), {TextOr(e_Controls[18], "Next")}));
    else
        lblComments->setText(
            FormatText(lblComments->text(), {TextOr(e_Controls[19], "Finish"), TextOr(e_Controls[17], "Back")}));
}

bool TfRecoveryMaster::ValidateActivePage()
{
    // False keeps the page shown; each refusal says why and puts the focus on the control that
    // needs an answer.
    switch (FActivePage) {
    case 1:
        if (!frmMasterChooseDrive->GetIsSelected()) {
            AskUser({TextOr(MasterChooseDrive[2], "Choose a drive."), {}, TMsgIcon::Warning, mbOK, mbOK});
            frmMasterChooseDrive->lvMain->setFocus();
            return false;
        }
        return true;
    case 3:
        if (!frmMasterFileTypes->IsFilesChosen()) {
            AskUser({TextOr(MasterFileTypesTexts[12], "Choose at least one file type."), {}, TMsgIcon::Warning, mbOK,
                     mbOK});
            frmMasterFileTypes->tvFileTypes->setFocus();
            return false;
        }
        // The mask is tested after the types: both must pass to leave page 3.
        if (!frmMasterFileTypes->IsMaskReadable()) {
            AskUser({QStringLiteral("The mask \"%1\" cannot be read: a set opened with [ is never closed.")
                         .arg(frmMasterFileTypes->edMask->text().trimmed()),
                     {}, TMsgIcon::Warning, mbOK, mbOK});
            frmMasterFileTypes->edMask->setFocus();
            return false;
        }
        return true;
    case 6:
        // No selection is asked for while the analysis runs.
        if (!FAnalysing && !frmMasterResult->IsSelected()) {
            AskUser({TextOr(MasterResult[15], "Select the files to recover."), {}, TMsgIcon::Warning, mbOK, mbOK});
            frmMasterResult->vstFiles->setFocus();
            return false;
        }
        return true;
    // The chosen type is stored before the route is read from it.
    case 7: frmCheckRecoverType->ApplySettings(false); return true;
    // Page 15 is the image's or the disc's file list, by the route.
    case 15: return FRoute.IsISO ? ValidateImagePage(15) : ValidateBurnPage(15);
    case 17: return ValidateImagePage(FActivePage);
    case 12:
    case 13:
    case 14: return ValidateBurnPage(FActivePage);
    case 10: {
        // The target is tested against the same selection the run will write, before any room is
        // counted.
        TSaveOptions o;
        o.Target = frmSaveOptions->edPath->text().trimmed();
        TSaveWalk check(RecoveryMasterLink, o, Environment);
        TSelectedFiles sel;
        bool e = true, d = true;
        RecoveryMasterLink.GetSelectedFiles(sel, e, d);
        const QString refused = check.CheckTarget(sel);
        if (!refused.isEmpty()) {
            AskUser({refused, {}, TMsgIcon::Warning, mbOK, mbOK});
            frmSaveOptions->edPath->setFocus();
            return false;
        }
        // A negative free space skips both room tests below.
        const qint64 free = frmSaveOptions->SpaceAvailable();
        // The room the run will take there: a target that keeps holes takes only the files'
        // data. Asked only where the lengths do not fit, as the run asks it.
        const bool holes = free >= 0 && free < FDryRun.RecoverySize && Environment.HoldsHoles
                           && Environment.HoldsHoles(o.Target);
        // Room(holes) gives the room the run needs, with or without the holes, as the target keeps
        // them or not.
        const Int64 needed = FDryRun.Room(holes);
        // Too little room is a warning: OK goes on anyway, Cancel keeps the page.
        if (free >= 0 && free < needed
            && AskUser({FormatText(MasterSaveOptions[14], {FormatSize(true, needed), FormatSize(true, free)}),
                        {}, TMsgIcon::Warning, mbOK | mbCancel, mbCancel}) != mbOK)
            return false;
        // A file too large for FAT on a FAT target is warned of the same way.
        if (FDryRun.IsLargerThanFAT && Environment.IsFatTarget && Environment.IsFatTarget(o.Target)
            && AskUser({MasterSaveOptions[15],
                        {}, TMsgIcon::Warning, mbOK | mbCancel, mbCancel}) != mbOK)
            return false;
        // Settings are stored only when every test passed.
        frmSaveOptions->ApplySettings(false);
        return true;
    }
    case 18: frmFTPRecoveryOptions->ApplySettings(false); return true;
    case 19:
        if (!frmFTPFiles->ExistSelection()) {
            AskUser({TextOr(MasterFTPFiles[5], "Select the files to upload."), {}, TMsgIcon::Warning, mbOK, mbOK});
            return false;
        }
        return true;
    case 20: {
        TFtpConnection c;
        QString error;
        // The server name is asked for first; then a connection must be made from the page's
        // values.
        if (frmFTPOptions->edServerName->text().trimmed().isEmpty()) {
            AskUser({TextOr(MasterFTPOptions[11], "Enter the server name."), {}, TMsgIcon::Warning, mbOK, mbOK});
            frmFTPOptions->ShowInfo();
            return false;
        }
        if (!MakeFtpConnection(frmFTPOptions->Values(), c, error)) {
            AskUser({error, {}, TMsgIcon::Warning, mbOK, mbOK});
            frmFTPOptions->ShowInfo();
            return false;
        }
        frmFTPOptions->ApplySettings(false);
        return true;
    }
    case 21:
        // An upload needs a folder on the server.
        if (frmFTPClient->DestPath().isEmpty()) {
            AskUser({FtpClientText(12), {}, TMsgIcon::Warning, mbOK, mbOK});
            return false;
        }
        return true;
    default: return true;
    }
}

void TfRecoveryMaster::btnNextClick()
{
    // On the pages of a run, Next is the stop button: it asks, then stops, and never leaves the
    // page.
    if (FActivePage == 22) {
        if (frmFTPFinalAction->IsWorking()) {
            if (AskUser({TextOr(e_Message[4], "Do you want to stop the current operation?"), {}, TMsgIcon::Question,
                         mbOK | mbCancel, mbCancel}) == mbOK)
                frmFTPFinalAction->AbortActions();
            return;
        }
        // Once the upload has ended, Next (now Finish) closes the wizard as accepted.
        accept();
        return;
    }
    if (FActivePage == 11) {
        if (FRunning && AskUser({TextOr(e_Message[4], "Do you want to stop the current operation?"), {},
                                 TMsgIcon::Question, mbOK | mbCancel, mbCancel}) == mbOK) {
            // Clearing blnRecovering asks the save to stop; ProcessMessages lets the events it
            // waits on through.
            blnRecovering = false;
            ProcessMessages(true);
        }
        return;
    }
    if (FActivePage == 16 && FImageWriting) {
        if (AskUser({TextOr(e_Message[4], "Do you want to stop the current operation?"), {}, TMsgIcon::Question,
                     mbOK | mbCancel, mbCancel}) == mbOK)
            frmFinalAction->Cancel();
        return;
    }
    if (FActivePage == 6 && FAnalysing) {
        if (AskUser({TextOr(e_Message[4], "Do you want to stop the current operation?"), {}, TMsgIcon::Question,
                     mbOK | mbCancel, mbCancel}) == mbOK) {
            blnAnalysing = false;
            ProcessMessages(true);
        }
        return;
    }
    // Any other click during a run is ignored.
    if (FRunning || FImageWriting)
        return;
    // Enter in the remote file list opens the row rather than leaving the page.
    if (FActivePage == 21 && frmFTPClient && frmFTPClient->NextClick())
        return;
    // A page that does not pass keeps the wizard where it is.
    if (!ValidateActivePage())
        return;
    // The analysis pages go in order; page 4 goes straight to the results when
    // GetAnalyseInformation gives aiNone.
    if (FullMaster) {
        switch (FActivePage) {
        case 0:
        case 1:
        case 2:
        case 3:
            PrepareMasterPage(FActivePage + 1);
            SetActivePage(FActivePage + 1);
            return;
        case 4:
            if (frmMasterAnalyseType->GetAnalyseInformation() != aiNone) {
                PrepareMasterPage(5);
                SetActivePage(5);
            } else {
                ShowMasterResult(true, 4);
            }
            return;
        case 5: ShowMasterResult(frmMasterReAnalyse->GetReAnalyse(), 5); return;
        // From the results the recovery type page is shown, with the recovery flag set and the
        // page prepared for the full wizard.
        case 6:
            SetActivePage(7);
            blnRecovering = true;
            frmCheckRecoverType->PrepareInfo(false);
            frmCheckRecoverType->ShowInfo();
            return;
        default: break;
        }
    }
    // Every output's road starts here, also after Back from the end of an earlier run of this
    // wizard: the recovery starts anew, so a Cancel of that run stops nothing of this one.
    if (FActivePage == 7)
        blnRecovering = true;
    FRoute.FullMaster = FullMaster;
    // Without a type page yet, saving to disk is taken as the type.
    FRoute.RecoverType = frmCheckRecoverType ? frmCheckRecoverType->FRecoverType : rtSaveToHardDisk;
    const int next = NextPage(FActivePage, FRoute);
    // A negative next page ends the wizard as accepted.
    if (next < 0) {
        accept();
        return;
    }
    // BurnNext handles the burn pages' steps and says when it did.
    if (BurnNext(next))
        return;
    if (FActivePage == 7 && next == 10) {
        // A dry run of the save, with default options, counts what the selection will take; its
        // sizes feed the options page and the room test in ValidateActivePage.
        TSaveWalk walk(RecoveryMasterLink, {}, Environment);
        FDryRun = walk.Count();
        SetActivePage(10);
        frmSaveOptions->FreeSpace = Environment.FreeSpace;
        frmSaveOptions->PrepareInfo(!FullMaster, FDryRun.StoredSize, FDryRun.HoleBytes());
        return;
    }
    if (FActivePage == 10 && next == 11) {
        RunSave();
        return;
    }
    if (FActivePage == 7 && next == 17) {
        // From here on the route is the image's; ChangeLanguage and Help read IsISO.
        FRoute.IsISO = true;
        SetActivePage(17);
        frmImageOptions->ApplySettings(true, !FullMaster);
        frmImageOptions->PrepareInfo();
        return;
    }
    if (FActivePage == 17 && next == 15) {
        PrepareFileSelection();
        return;
    }
    if (FActivePage == 15 && next == 16) {
        StartImageWrite();
        return;
    }
    switch (next) {
    case 18:
        SetActivePage(18);
        frmFTPRecoveryOptions->PrepareInfo(!FullMaster);
        return;
    case 19: PrepareUploadFiles(); return;
    case 20:
        SetActivePage(20);
        frmFTPOptions->PrepareInfo();
        return;
    case 21: {
        TFtpConnection c;
        QString error;
        // The values were tested on page 20 before Next left it.
        MakeFtpConnection(frmFTPOptions->Values(), c, error);
        SetActivePage(21);
        frmFTPClient->SetConnection(c, frmFTPOptions->edRemoteDir->text());
        frmFTPClient->PrepareInfo();
        frmFTPClient->Connect();
        return;
    }
    case 22: RunUpload(); return;
    default: break;
    }
    SetActivePage(next);
}

void TfRecoveryMaster::btnBackClick()
{
    // No going back while a run lasts.
    if (FRunning || FImageWriting)
        return;
    FRoute.FullMaster = FullMaster;
    // Leaving the client page drops its connection.
    if (FActivePage == 21)
        frmFTPClient->Disconnect();
    BurnBack();
    const int back = BackPage(FActivePage, FRoute);
    SetActivePage(back);
    // ShowLogoIcon paints the heading's picture again, which the recovery type page was given as
    // imgLogo.
    if (back == 6)
        ShowLogoIcon();
}

void TfRecoveryMaster::RunUpload()
{
    TFtpConnection c;
    QString error;
    // The connection is built again from the options page's values, and the client's own
    // connection is dropped before the upload starts.
    MakeFtpConnection(frmFTPOptions->Values(), c, error);
    const QString dest = frmFTPClient->DestPath();
    frmFTPClient->Disconnect();
    // The items are read from the files page before the page changes.
    const std::vector<TFtpUploadItem> items = frmFTPFiles->UploadItems();
    SetActivePage(22);
    frmFTPFinalAction->PrepareInfo(c, dest, frmFTPFiles->TreeSize());
    // The progress page paints before DoActions holds the thread.
    ProcessMessages(true);
    FRunning = true;
    // The tree's unread volumes go to DoActions along with the items.
    const bool ok = frmFTPFinalAction->DoActions(RecoveryMasterLink, items, frmFTPFiles->Tree->UnreadVolumes);
    FRunning = false;
    ProcessMessages(true);
    if (FCloseWhenDone) {
        reject();
        return;
    }
    // Auto-close only after a successful upload; otherwise the page stays with its end comment.
    if (ok && Master_AutoClose) {
        accept();
        return;
    }
    OutputEnded();
}

void TfRecoveryMaster::OutputEnded()
{
    btnBack->setEnabled(true);
    btnClose->setEnabled(true);
    btnNext->setText(TextOr(e_Controls[19], "Finish"));
    btnNext->setDefault(true);
    // Read by ChangeLanguage for the end comment; the next SetActivePage clears it.
    FOutputEnded = true;
    ChangeLanguage();
}

void TfRecoveryMaster::RunSave()
{
    SetActivePage(11);
    // The progress total is the dry run's RecoverySize, counted when page 10 was entered.
    frmSaveProgress->PrepareInfo(FDryRun.RecoverySize);
    ProcessMessages(true);
    TSaveOptions o;
    // The options come from the stored settings, which page 10's ApplySettings wrote when Next
    // left it.
    o.Target = Master_Recovery_Path;
    o.Folders = Master_Recovery_Folders;
    o.ADS = Master_Recovery_ADS;
    o.CanReplaceSymbols = Master_Recovery_CanReplaceSymbols;
    o.UnknownSymbol = ReplacementSymbol(Master_Recovery_UnknownSymbols);
    o.IsMasterResults = FullMaster;
    TSaveEnvironment env = Environment;
    // Each file the walk starts is named on the progress page.
    env.OnFile = [this](int n) { frmSaveProgress->SetCurrentFile(RecoveryMasterLink.GetFileName(n)); };
    // The first-cluster question is asked again in every run.
    if (BeforeRun)
        BeforeRun();
    // Files chosen on the results page keep the folders they lay in on their drive, from
    // folder maps made once per drive for this run.
    const auto boundPath = RecoveryMasterLink.OnGetFilePath;
    // A path look-up already bound is left alone; the wizard's own serves only this run and is put
    // back after it.
    if (FullMaster && !boundPath)
        RecoveryMasterLink.OnGetFilePath = FoundFolderNames();
    FRunning = true;
    try {
        TSaveWalk walk(RecoveryMasterLink, o, env);
        LastSummary = walk.Run();
    } catch (...) {
        // An exception becomes one failure with no file name in the summary, so the finish page
        // still has something to show.
        LastSummary.Failures.push_back({QString(), MasterFinish[14]});
    }
    // Put back whether the run ended or threw.
    RecoveryMasterLink.OnGetFilePath = boundPath;
    FRunning = false;
    ProcessMessages(true);
    if (FCloseWhenDone) {
        reject();
        return;
    }
    SetActivePage(8);
    frmFinish->PrepareInfo(LastSummary);
    ChangeLanguage();
    // Auto-close only when IsSuccess accepts the summary; otherwise the finish page stays.
    if (Master_AutoClose && TfrmFinish::IsSuccess(LastSummary))
        accept();
}

void TfRecoveryMaster::closeEvent(QCloseEvent *event)
{
    if (FImageWriting) {
        // The image's run unwinds first; the wizard closes when it has ended.
        event->ignore();
        if (AskUser({TextOr(e_Message[4], "Do you want to stop the current operation?"), {}, TMsgIcon::Question,
                     mbOK | mbCancel, mbCancel}) == mbOK) {
            // FCloseWhenDone makes the run's caller reject once the run has unwound.
            FCloseWhenDone = true;
            frmFinalAction->Cancel();
        }
        return;
    }
    if (FRunning) {
        // The save unwinds first; the wizard closes when it has.
        event->ignore();
        if (AskUser({TextOr(e_Message[4], "Do you want to stop the current operation?"), {}, TMsgIcon::Question,
                     mbOK | mbCancel, mbCancel}) == mbOK) {
            FCloseWhenDone = true;
            // The analysis and the save have separate stop flags; the upload is aborted too when
            // its page was ever made.
            if (FAnalysing)
                blnAnalysing = false;
            else
                blnRecovering = false;
            if (frmFTPFinalAction)
                frmFTPFinalAction->AbortActions();
        }
        return;
    }
    // With no run going, the dialog closes as usual.
    QDialog::closeEvent(event);
}

void TfRecoveryMaster::reject()
{
    // Escape and reject during a run go through the same question as Close; the close event is
    // local, so ignoring it only keeps reject from closing.
    if (FRunning || FImageWriting) {
        QCloseEvent e;
        closeEvent(&e);
        return;
    }
    QDialog::reject();
}
