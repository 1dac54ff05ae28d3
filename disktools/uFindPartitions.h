#pragma once
// TfFindPartitions: looks for lost partitions on a disk or whole-disk image. The options page
// picks the disk, the file systems and the range; the results page lists each partition the
// engine's search finds while it runs. A picked row ends the dialog with that drive, which
// the main window then opens. The search runs inside the Find click and pumps events, so
// Stop, a pick and Close act by clearing the drive list's CanSearch.
#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class TfrDiskSize;

enum TFindPartitionFrame { frOptions, frSearch, frResults };

class TfFindPartitions : public QDialog {
    Q_OBJECT
public:
    explicit TfFindPartitions(QWidget *parent = nullptr);
    ~TfFindPartitions() override;

    // Shows the dialog modally for the drive the user had selected; the found drive the user
    // picked, -1 for none.
    int Execute(int DriveNumber);
    // Fills the options for a drive without showing the dialog (Execute calls it).
    void Prepare(int DriveNumber);
    void ChangeLanguage();
    TFindPartitionFrame Frame() const { return FFrame; }

    int aDriveNumber = -1;
    int LastFoundDriveNumber = -1;

    QStackedWidget *pnFrames = nullptr;
    // Options.
    QGroupBox *gbPhysicalDrive = nullptr;
    QComboBox *cbDrives = nullptr;
    QGroupBox *gbSystem = nullptr;
    QCheckBox *cbFAT12 = nullptr, *cbFAT16 = nullptr, *cbFAT32 = nullptr, *cbNTFS = nullptr;
    QGroupBox *gbSize = nullptr;
    TfrDiskSize *frDiskSize = nullptr;
    // Results.
    QTreeWidget *lvPartitions = nullptr;
    QWidget *pnProgress = nullptr;
    QLabel *lblProgress = nullptr;
    QProgressBar *pgMain = nullptr;

    QPushButton *btnFind = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnHelp = nullptr;
    QAction *actHelp = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowFrame(TFindPartitionFrame Frame);
    void ChangeSearchingStatus(bool Status);
    void btnFindClick();
    void btnCloseClick();
    void cbDrivesChange();
    void Found(int aDriveNumber);
    void ProgressChanged(double Fraction);
    void Pick();
    // The chosen disk has left the drive list: says so and offers the disks there are.
    void DiskGone();

    TFindPartitionFrame FFrame = frOptions;
    int FDriveNumber = -1;
    bool FFirstShowing = true;
    // The engine's search runs (it may report partitions after Stop, until it returns).
    bool FSearching = false;
    int FLanguageHook = -1;
};

extern TfFindPartitions *fFindPartitions;
