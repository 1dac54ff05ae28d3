#pragma once
// TfCreateImage: saves a drive, or a sector range of it, to a disk image file (raw .dsk or the
// compressed "DSK FILE" format) so that later work reads the copy instead of a failing
// drive. The writer runs inside the Save click and pumps events; Close asks before it stops
// the writer. An image is kept only when every sector was written: a stopped or failed save
// leaves nothing under the chosen name.
#include <QDialog>
#include <cstdint>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class TfrDiskSize;

class TfCreateImage : public QDialog {
    Q_OBJECT
public:
    explicit TfCreateImage(QWidget *parent = nullptr);
    ~TfCreateImage() override;

    // Shows the dialog modally for the drive; true when an image was made.
    bool Execute(int DriveNumber);
    // Fills the dialog for a drive without showing it (Execute calls it); false when the
    // drive cannot be saved.
    bool Prepare(int DriveNumber);
    void ChangeLanguage();
    bool IsSaving() const { return FSaving; }

    int aDriveNumber = -1;
    std::int64_t SpaceRequired = 0;
    std::int64_t SpaceAvailable = -1;
    QString LastSelectedDrive;  // the folder whose free space was read last
    bool ImageCreated = false;

    QGroupBox *gbDestination = nullptr;
    QLineEdit *edPath = nullptr;
    QPushButton *btnPath = nullptr;
    QLabel *lblSpaceRequired = nullptr;
    QLabel *lblSpaceAvailable = nullptr;
    QGroupBox *gbSize = nullptr;
    TfrDiskSize *frDiskSize = nullptr;
    QCheckBox *cbCompressData = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnSave = nullptr;
    QWidget *pnProgress = nullptr;
    QLabel *lblProgress = nullptr;
    QProgressBar *pbMain = nullptr;
    QAction *actHelp = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void UpdateSpaceRequired();
    void edPathChange();
    void btnPathClick();
    void btnSaveClick();
    void btnCloseClick();
    void ChangeSavingStatus(bool Value);
    void SaveProgressChanged(double Fraction);
    void UpdateSave();
    QString TrimmedPath() const;

    bool FSaving = false;
    int FLanguageHook = -1;
};

extern TfCreateImage *fCreateImage;
