#pragma once
// TfProperties: the properties of one thing the user points at: the computer, a drive (a
// volume with the disk that holds it, or a disk alone) or a found file. One dialog, made at
// start-up and reused; each showing builds its pages from a TPropertiesInfo request.
//
// The drive pages let the user override the geometry the analysis takes (file system, first
// sector, sector count, sector and cluster size). Nothing is written into the drive record
// before OK, and OK writes only what it could read: a field that is no number, or a range past
// the end of the disk, keeps the dialog open with that field marked. A change of geometry
// drops the drive's found files, which were found with the old one. The file page lets the
// user correct the size recovery writes; the Details page shows what the preview found out
// about the content, asked once per showing and filled in when the answer arrives.
#include "engine/e_uDetails.h"
#include "engine/e_uWindowRequests.h"
#include "engine/ntfs/e_uNTFS.h"

#include <QDialog>
#include <functional>
#include <set>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QTreeWidgetItem;
class TATBinHex;
class TfHexGoTo;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

// The pages by index (hidden pages keep theirs).
enum TPropertiesPage : int {
    ppHardDrive = 0,
    ppPhysicalDrive = 1,
    ppFile = 2,
    ppSystem = 3,
    ppDetails = 4,
    ppADS = 5,
    ppNone = -1,
};

class TfProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfProperties(QWidget *parent = nullptr);
    ~TfProperties() override;

    // The request of the current showing.
    TPropertiesInfo PropertiesInfo;
    // Asks the preview for the details of a file; the answer comes later through DetailsReady
    // (or not at all). Unbound, the Details page holds the general group only.
    std::function<void(int FileNumber, TFileId Id)> OnGetDetails;

    // Shows the dialog modally for the request; true when it closed with OK.
    bool ShowFor(const TPropertiesInfo &Info);
    // The preview's answer to OnGetDetails. Dropped unless it is for the file this showing
    // asked about and the dialog is still showing.
    void DetailsReady(TFileId Id, const TDetails &Details);
    void ChangeLanguage();

    // The item counts of the four geometry combo boxes at creation.
    int CountHardFileSystem = 0, CountHardSectorsPerCluster = 0, CountHardBytesPerSector = 0,
        CountPhysicalBytesPerSector = 0;
    bool blnPropertiesChanged = false;
    int iDefaultFormWidth = 0;
    QStringList Captions;
    int aPhysicalDriveNumber = -1;

    QTabWidget *pcMain = nullptr;
    QWidget *tsHardDrive = nullptr, *tsPhysicalDrive = nullptr, *tsFile = nullptr, *tsSystem = nullptr,
            *tsDetails = nullptr, *tsADS = nullptr;
    QAction *actHelp = nullptr;
    QPushButton *btnHelp = nullptr, *btnReset = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

    // System page.
    QLabel *lblSystemCaption = nullptr, *lblSystemName = nullptr, *imgSystem = nullptr,
           *lblSystemComputerCaption = nullptr, *lblSystemUserCaption = nullptr, *lblSystemDrivesCaption = nullptr,
           *lblSystemPhysicalDrives = nullptr, *lblSystemDrives = nullptr;
    QLineEdit *edSystemComputer = nullptr, *edSystemUser = nullptr;
    QTreeWidget *lvSystemDrives = nullptr, *lvSystemPhysicalDrives = nullptr;

    // Volume page.
    QLabel *imgHardIcon = nullptr, *imgHardUsed = nullptr;
    QLineEdit *edHardName = nullptr, *edHardType = nullptr, *edHardUsed = nullptr, *edHardFree = nullptr,
              *edHardSize = nullptr, *edHardFirstSector = nullptr, *edHardSectorsCount = nullptr,
              *edHardClusterSize = nullptr;
    QComboBox *cbHardFileSystem = nullptr, *cbHardBytesPerSector = nullptr, *cbHardSectorsPerCluster = nullptr;
    QLabel *lblHardCaptionType = nullptr, *lblHardCaptionUsed = nullptr, *lblHardCaptionFree = nullptr,
           *lblHardCaptionSize = nullptr, *lblHardCaptionFileSystem = nullptr, *lblHardCaptionFirstSector = nullptr,
           *lblHardCaptionSectorsCount = nullptr, *lblHardBytesPerSector = nullptr,
           *lblHardSectorsPerCluster = nullptr, *lblHardCaptionClusterSize = nullptr;

    // Physical-disk page.
    QLabel *imgPhysicalIcon = nullptr, *lblPhysicalCaptionType = nullptr, *lblPhysicalCaptionSize = nullptr,
           *lblPhysicalCaptionSectorsCount = nullptr, *lblPhysicalCaptionBytesPerSector = nullptr,
           *lblPhysicalCaptionSerialNumber = nullptr, *lblPhysicalDrives = nullptr;
    QLineEdit *edPhysicalName = nullptr, *edPhysicalType = nullptr, *edPhysicalSize = nullptr,
              *edPhysicalSectorsCount = nullptr, *edPhysicalSerialNumber = nullptr;
    QComboBox *cbPhysicalBytesPerSector = nullptr;
    QTreeWidget *lvPhysicalDrives = nullptr;

    // File page.
    QLabel *imgFileIcon = nullptr, *lblFileAttributes = nullptr, *lblFileCaptionType = nullptr,
           *lblFileCaptionStatus = nullptr, *lblFileCaptionLocation = nullptr, *lblFileCaptionSize = nullptr,
           *lblFileCaptionOnDisk = nullptr, *lblFileCaptionCreated = nullptr, *lblFileCaptionModified = nullptr,
           *lblFileCaptionAccessed = nullptr, *lblFileCaptionAttributes = nullptr;
    QLineEdit *edFileName = nullptr, *edFileType = nullptr, *edFileStatus = nullptr, *edFileLocation = nullptr,
              *edFileSize = nullptr, *edChangeFileSize = nullptr, *edFileOnDisk = nullptr, *edFileCreated = nullptr,
              *edFileModified = nullptr, *edFileAccessed = nullptr;
    QToolButton *sbtnChangeFileSize = nullptr;

    // Details page.
    QTreeWidget *lvDetails = nullptr;

    // Data Streams page: the attributes of the file's MFT record (by default its named data
    // streams only), the selected one in the hex view, read from the disk as it scrolls.
    TADSDynArray ADS;
    QTreeWidget *lvADS = nullptr;
    QSplitter *spADS = nullptr;
    TATBinHex *ADSViewer = nullptr;
    QLabel *stNoADS = nullptr;
    QWidget *pnADS = nullptr, *pnADSMenu = nullptr;
    QToolBar *tbADSMenu = nullptr;
    QComboBox *cmbADSEncoding = nullptr;
    QCheckBox *cbShowSystemADS = nullptr;
    QAction *actADSGoTo = nullptr, *actADSSave = nullptr;
    // The encoding button: the viewer's code-page menu under it.
    QAction *actADSEncoding = nullptr;
    QMenu *pmADSList = nullptr, *pmADS = nullptr;

    // The ADS index of the selected row; -1 when none is selected.
    int SelectedStream() const;
    // The hint of the Size column: the exact byte count from 1,024 bytes up, else empty.
    static QString StreamSizeHint(Int64 Size);
    // Saves the selected stream to a file the user picks, under the progress window.
    void actADSSaveExecute();
    // Moves the viewer to the position the go-to dialog asks for.
    void actADSGoToExecute();
    // The go-to dialog of the stream viewer, made on first use.
    TfHexGoTo *HexGoTo();

    // The visible pages, in tab order.
    std::vector<int> VisiblePages() const;
    // The active page's index, ppNone when none.
    int ActivePage() const;
    void SetActivePage(int Page);
    // The field OK found unreadable or out of range last; nullptr when none.
    QWidget *MarkedField() const { return FMarkedField; }

public slots:
    void done(int Result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildSystemPage();
    void BuildHardDrivePage();
    void BuildPhysicalDrivePage();
    void BuildFilePage();
    void BuildDetailsPage();

    // Builds the pages for PropertiesInfo; false when the request names nothing valid.
    bool FormShow();
    void ShowPages(int A, int B = ppNone, int C = ppNone);
    void AddCaption(const QString &Caption);
    void ApplyTabCaption();
    void UpdateFormWidth();
    void UpdateResetButton();
    void pcMainChange();
    void btnOkClick();
    void btnResetClick();
    void FormClose();

    void FillSystemPage();
    void ShowSystemDrivesList(bool Volumes);

    void FillHardDrivePage();
    void FillPhysicalDrivePage();
    void UpdateClusterSize();
    // True when the drive pages' values differ from the drive records.
    bool DrivePagesChanged();
    // Writes the active drive page into its record; false (with the field marked) when a
    // value cannot be taken.
    bool ApplyDrivePage();
    void MarkField(QWidget *Field);
    void UnmarkFields();

    void FillFilePage();
    void FillDetailsPage();

    void BuildStreamsPage();
    void ChangeStreamsLanguage();
    void FillStreamsPage();
    void FillStreamsList(bool Initial);
    void ShowStreamViewer(bool Show);
    void ClearStreamsPage();
    void lvADSSelectionChange();
    void AddGeneralDetailsGroup();
    void AddDetailRows(const TDetails &Details);
    void sbtnChangeFileSizeClick();
    void CancelSizeEditor();
    void SetSizeEditorFocus(bool Focused);
    bool ApplyFileSize();

    bool FShowing = false;
    bool FFilling = false;
    QWidget *FMarkedField = nullptr;
    // The drives whose pages show the values first read instead of the record's (after Reset).
    std::set<int> FDefaultDrives;
    // The file this showing shows, by id (0 for none), and the details asked about it.
    TFileId FFileId = 0;
    TFileId FDetailsAskedId = 0;
    bool FDetailsAsked = false;
    bool FSizeCommitted = false;
    Int64 FCommittedSize = 0;
    int FLanguageHook = -1;
    std::vector<int> FPhysicalColumns, FSystemColumns, FSystemPhysicalColumns;
    // The record whose streams the page lists (a copy taken when the page was filled) and
    // the drive it lies on; the viewer and the save read through it.
    TFile FStreamsFile;
    int FStreamsDrive = -1;
    TfHexGoTo *FHexGoTo = nullptr;
};

// The one dialog of the program, made at start-up.
extern TfProperties *fProperties;
