#pragma once
// TfCreateVirtualPartition: a drive over any sector range of a disk or whole-disk image, so
// that the range analyses as a partition where its table entry is lost. Opened on a partition
// it proposes that partition's disk and range.
#include <QDialog>

class QAction;
class QComboBox;
class QGroupBox;
class QPushButton;
class TfrDiskSize;

class TfCreateVirtualPartition : public QDialog {
    Q_OBJECT
public:
    explicit TfCreateVirtualPartition(QWidget *parent = nullptr);
    ~TfCreateVirtualPartition() override;

    // Shows the dialog modally for the drive the user had selected; the new drive's number,
    // -1 when none was created.
    int Execute(int DriveNumber);
    // Fills the dialog for a drive without showing it (Execute calls it).
    void Prepare(int DriveNumber);
    void ChangeLanguage();

    int aDriveNumber = -1;
    int CreatedDriveNumber = -1;

    QGroupBox *gbPhysicalDrive = nullptr;
    QComboBox *cbDrives = nullptr;
    QGroupBox *gbSize = nullptr;
    TfrDiskSize *frDiskSize = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnCreate = nullptr;
    QPushButton *btnCancel = nullptr;
    QAction *actHelp = nullptr;

private:
    void cbDrivesChange();
    void btnCreateClick();
    void UpdateCreate();

    int FSelectedDriveNumber = -1;
    QString FSelectedDrive;  // its Drive string: the number may name another drive later
    bool FCreateFailed = false;  // stays off until another drive is chosen
    int FLanguageHook = -1;
};

extern TfCreateVirtualPartition *fCreateVirtualPartition;
