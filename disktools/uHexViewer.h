#pragma once
// TfHexViewer: the modal window in which the user inspects the raw bytes of one drive (a disk,
// a partition, an image, a virtual or found partition) or of one found file. It hosts the hex
// view, feeds it from a reader made when the window opens, and shows around it the facts of
// the disk, volume or file, the code-page list, a go-to panel, the structure panel (a map of
// the disk, volume or file to jump through), the find panel and a status bar with the sector
// and the selection.
#include "disktools/uHexSearch.h"
#include "engine/e_uWindowRequests.h"

#include <QDialog>
#include <QIcon>
#include <cstdint>

class QAbstractItemDelegate;
class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QSplitter;
class QLineEdit;
class QMenu;
class QTimer;
class QTreeView;
class QModelIndex;
class QToolButton;
class QWidget;
class TATBinHex;
class TfHexGoTo;
class TfHexViewerSearch;
class TfrmHexViewerFind;
class THexStructureModel;

// The status bar: sector, selection and selection size.
class TfrmHexViewerStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHexViewerStatusBar(QWidget *Parent = nullptr);
    void ChangeSector(std::int64_t SectorNumber, std::int64_t SectorsCount);
    void ChangeSelection(std::int64_t SelStart, std::int64_t SelSize);
    void ChangeLanguage();
    void ChangeColors(bool VistaStyle);
    QLabel *lblCaption0, *lblValue0, *lblCaption1, *lblValue1, *lblCaption2, *lblValue2;
};

class TfHexViewer : public QDialog {
    Q_OBJECT
public:
    explicit TfHexViewer(QWidget *Parent = nullptr);
    ~TfHexViewer() override;

    // Shows the window modally for the drive or file the request names.
    void Execute(const THexViewerInfo &Info);
    // Opens the request's drive or file in the view without showing the window (Execute
    // calls it; the window is shown empty for a request that names nothing to show).
    void Prepare(const THexViewerInfo &Info);
    // True: window bounds and panels from the settings; false: the panels back into them.
    void ApplySettings(bool ToForm);
    void ChangeLanguage();
    // Colours from the main window's scheme (the shared panel and text colours).
    void ChangeColors(bool VistaStyle);

    // Structure panel: fills it for what is open.
    void FillRightInfo();
    // Find: the panel's Find, and Find next (F3) with the last options.
    void FindFromPanel();
    void FindNext();
    void CloseFindPanel();

    // Shows the properties dialog; true when it closed with OK. Set by the program.
    std::function<bool(const TPropertiesInfo &Info)> OnShowProperties;

    THexViewerInfo HexViewerInfo;
    std::int64_t FSectorsCount = 0;
    std::int64_t GotoPosition = 0;
    int GotoUnit = 0;  // 0 byte, 1 sector, 2 line
    THexViewerFindOptions FFindOptions;
    bool FFound = false;
    THexSearchResult LastSearch;  // how the last search ended

    TATBinHex *HexViewer = nullptr;
    QComboBox *cmbEncoding = nullptr;
    QWidget *pnGoto = nullptr;
    QLineEdit *edGoto = nullptr;
    QComboBox *cmbBytes = nullptr;
    QCheckBox *cbGotoHexMode = nullptr;
    QWidget *pnInfo = nullptr, *pnPhysical = nullptr, *pnVolume = nullptr, *pnFile = nullptr;
    TfrmHexViewerStatusBar *frmStatusBar = nullptr;
    QAction *actInfo = nullptr, *actHelp = nullptr, *actGoTo = nullptr;
    QAction *actRightInfo = nullptr, *actRightInfoGotoSector = nullptr, *actRightInfoProperties = nullptr;
    QAction *actFind = nullptr, *actFindNext = nullptr;
    QWidget *pnRightInfo = nullptr;
    QWidget *cbMain = nullptr;  // the tool band along the top
    QSplitter *spRightInfo = nullptr;  // between the hex view and the structure panel
    // The structure panel's columns fit their texts; without a width the user gave it, the
    // panel is as wide as they need.
    void FitRightInfoColumns();
    bool FCoolBarGradient = false;  // the band is painted with the gradient of the newer look
    QLabel *lblRightInfo = nullptr;
    QTreeView *vstRightInfo = nullptr;
    THexStructureModel *RightInfo = nullptr;
    QMenu *pmRightInfo = nullptr;
    TfrmHexViewerFind *frmFind = nullptr;
    TfHexViewerSearch *fHexViewerSearch = nullptr;

protected:
    void closeEvent(QCloseEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void moveEvent(QMoveEvent *) override;
    void changeEvent(QEvent *) override;
    void showEvent(QShowEvent *) override;
    void reject() override;

private:
    void FillInfoPanel();
    void FillPhysicalInfo(int Drive);
    void FillVolumeInfo(int Drive);
    void FillFileInfo();
    QString SectorsText(std::int64_t Count) const;
    void edGotoChange();
    void GoToPosition();
    void ShowGotoPosition();
    void StepGoto(std::int64_t Step);
    void UpdateSector();
    void actInfoExecute();
    void actGoToExecute();
    void tmrSetWindowPosTimer();
    void actRightInfoExecute();
    void UpdateRightInfoPanel();
    void UpdateRightInfoActions();
    void RightInfoGotoSector();
    void RightInfoProperties();
    bool ReadSelectedMFTRecord();
    void actFindExecute();
    void PlaceFindPanel();
    void Search();
    bool eventFilter(QObject *, QEvent *) override;
    // Caption and value rows of an info panel: the value labels by row.
    QLabel *AddRow(QFormLayout *Form, int CaptionText, const char *Fallback, bool Unbroken = false);
    // The information panel as wide as its font and its values need.
    void FitInfoPanel();
    // The go-to panel shows only where the tool band has room for it beside the code-page list
    // and the buttons; the band's least width leaves it out, so the window can be made narrow.
    void FitGotoPanel();
    // The window inside the screen's free area at the bounds Wish (invalid: where it is), as
    // small as its least size allows.
    void KeepOnScreen(const QRect &Wish);

    bool blnInfo = true;
    bool blnTable = false;
    int FLanguageHook = -1;
    THexSearchRead FRead;  // the window's reader, for the search and the structure panel
    THexSearchRead FSecondRead;  // the search's second reader of a drive (empty for a file)
    std::int64_t FTailBytes = 0;  // bytes of an image after its drive's last whole sector
    TFile MFTRecordFile;
    QIcon FSearchImage;
    QAbstractItemDelegate *FDefaultDelegate = nullptr, *FVolumeDelegate = nullptr;
    bool CanEditOnChange = true;
    bool FGotoValid = true;
    QLabel *lblEncoding = nullptr, *lblGoto = nullptr, *lblInfoIcon = nullptr;
    QToolButton *udGotoUp = nullptr, *udGotoDown = nullptr;
    QTimer *tmrSetWindowPos = nullptr;
    TfHexGoTo *fHexGoTo = nullptr;
    // Captions (text number of HexViewer) and the value labels of the three panels.
    struct TRow {
        QLabel *Caption;
        int Text;
        const char *Fallback;
    };
    std::vector<TRow> FRows;
    QLabel *lblPhysName, *lblPhysType, *lblPhysLabel, *lblPhysSerial, *lblPhysSize, *lblPhysSectors, *lblPhysBps;
    QLabel *lblVolName, *lblVolType, *lblVolLabel, *lblVolSystem, *lblVolSize, *lblVolFree, *lblVolFirst,
        *lblVolSectors, *lblVolBps, *lblVolSpc, *lblVolCluster, *lblVolDisk;
    QLabel *lblFileName, *lblFileType, *lblFileStatus, *lblFileLocation, *lblFileSize, *lblFileOnDisk,
        *lblFileCreated, *lblFileModified, *lblFileAccessed, *lblFileAttributes;
};

extern TfHexViewer *fHexViewer;
