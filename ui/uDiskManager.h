#pragma once
// TfrDiskManager: the drive map under the file list: one band per whole disk of the drive
// list (the machine's disks, whole-disk and VMware images), its volumes and partitions as
// cells sized by their share of the disk. A click selects the drive in the rest of the
// window; a drive selected elsewhere is marked here. The map is one focus stop: the arrow
// keys move between cells and bands, Delete closes a virtual partition or unmounts an image.
#include <QFrame>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TfrDiskManagerDrive;
class TLegendButton;

// What the map needs of the main window.
struct TDiskManagerHost {
    // The main window's action of that name (actOpen, actDiskManager ...).
    std::function<QAction *(const QString &Name)> GetAction;
};

class TfrDiskManager : public QFrame {
    Q_OBJECT
public:
    explicit TfrDiskManager(QWidget *parent = nullptr);
    ~TfrDiskManager() override;

    TDiskManagerHost Host;
    std::vector<TfrDiskManagerDrive *> PhysicalDrives;
    int FSelectedDrive = -1;
    int FMountedDrivesCount = 0;
    int FMaxHeight = 0;
    bool blnLegend = false;
    // Bound to the file list's SelectDrive: a drive chosen on the map.
    std::function<void(int aDriveNumber)> OnDriveNumberChanged;

    // Rebuilds the bands from the drive list and marks CanSelectNumber.
    void UpdateDrives(int CanSelectNumber);
    // Marks the drive in every band and shows its band. Only a choice made on the map
    // (Sender a band) is passed on to OnDriveNumberChanged.
    void SelectDrive(QObject *Sender, int aDriveNumber);
    // Height that shows every band whole, with the legend when it is on; the map is never
    // taller. FMaxHeight is 0 while there are no bands (no limit).
    int GetMaxHeight() const;
    void Resize();
    void ChangeLanguage();
    // The header and the legend panels take the colour scheme's panel and header colours.
    void ChangeColors();
    void FrameEnter();
    void FrameExit();

    QAction *actLegend = nullptr;
    QWidget *cbHeader = nullptr, *pnLegendShow = nullptr, *pnLegend = nullptr;
    QLabel *lblHeader = nullptr;
    QToolButton *sbtnClose = nullptr;
    TLegendButton *sbtnMenuShow = nullptr;
    QScrollArea *sbMain = nullptr;
    QWidget *FBands = nullptr;  // the scroll area's content: the map's focus stop
    QMenu *pmMain = nullptr;
    QLabel *lblLegend[5] = {};  // NTFS, FAT, Linux, other systems, damaged

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void actLegendExecute();
    void ClearBands();
    void SelectNextPhysicalDrive(TfrDiskManagerDrive *Sender, bool Down, bool SelectFirstCell);
    void ShowPopup(const QPoint &GlobalPos);
    void RunAction(const char *Name);
    bool KeyDown(int Key);
    TfrDiskManagerDrive *ActiveBand() const;
    void SetPanelHeight(int Height);
    QVBoxLayout *FBandsLayout = nullptr;
};
