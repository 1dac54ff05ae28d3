#pragma once
// TfrmBurnOptions: the burn output's options page. The chosen writer and its disc, the
// disc label (at most 16 characters, not blanks only), the write speed, the file system
// (locked to the disc's own when a session is added to a disc that holds data), whether
// the disc stays open for further sessions (not offered for DVD media), and the name
// options shared with the folder output.
#include "recovery/burn/uBurnDevice.h"
#include "recovery/uIsoImage.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmBurnOptions : public QWidget {
public:
    explicit TfrmBurnOptions(QWidget *parent = nullptr);

    void ApplySettings(bool ToForm, bool UseRestoreFolders);
    // Shows the device and its disc: speeds (the fastest chosen), multisession, and for a
    // disc that holds data the file system of its last session, locked. Label: the disc's
    // own, else Default.
    void PrepareInfo(const TBurnDevice &Device, const QString &DefaultLabel);
    // Empties what the page shows of a disc (a disc that could not be read).
    void Clear();
    // The checks of Next: an empty label or one of blanks only is refused (with the
    // warning, the label focused).
    bool Validate();

    bool HaveMultisession = false;  // the disc already holds data
    QString DiscLabel() const;
    void SetDiscLabel(const QString &Label);
    bool Multisession() const;
    int SpeedKBps() const;  // 0 without speeds: the drive's fastest
    TIsoFileSystem FileSystemType() const;
    bool FileSystemEnabled() const;
    void SetFileSystemEnabled(bool Enabled);
    void SetFileSystemItemIndex(int Index);
    bool Folders() const;

    std::function<void()> OnShowDevicesScanning;

    QLabel *lblBurner = nullptr, *lblMedia = nullptr, *lblLabel = nullptr, *lblLabelMax = nullptr;
    QLabel *lblSpeed = nullptr, *lblFileSystem = nullptr;
    QPushButton *sbtnChangeDevice = nullptr;
    QLineEdit *edDiscLabel = nullptr, *edUnknownSymbols = nullptr;
    QComboBox *cmbSpeed = nullptr, *cbFileSystem = nullptr;
    QCheckBox *cbMultiSession = nullptr, *cbRestoreFolders = nullptr, *cbReplaceSymbols = nullptr;

private:
    std::vector<TDiscSpeed> FSpeeds;
};
