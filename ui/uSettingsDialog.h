#pragma once
// TfSettings: the program's settings dialog, two pages of check boxes. The settings change
// only on OK; the main window is asked to redo what depends on a setting only when its
// value really changed.
#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;
class QTabWidget;

class TfSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfSettings(QWidget *Parent = nullptr);
    ~TfSettings() override;

    // True copies the settings into the check boxes, false the check boxes into the settings.
    void ApplySettings(bool ToControls);
    void ChangeLanguage();

    // Set by the main window. OK calls the first when "preview pictures in the status bar"
    // changed (the window chooses its preview again), the second when "encrypted and
    // compressed files in colour" changed (the file list is drawn again).
    std::function<void()> OnChangePreview;
    std::function<void()> OnRepaintFileList;

    QTabWidget *pcMain = nullptr;
    QWidget *tsMain = nullptr, *tsMaster = nullptr;
    QCheckBox *cbEncryptedInColor = nullptr, *cbPreviewInStatusBar = nullptr;
    QCheckBox *cbMasterShowOnStartup = nullptr, *cbMasterRemember = nullptr, *cbMasterAutoclose = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void btnOkClick();
    void FitSize();

    // The two settings' values when the dialog was shown.
    bool FEncryptedInColor = false;
    bool FPreviewInStatusBar = false;
    int FLanguageHook = -1;
};

// Created with the main window.
extern TfSettings *fSettings;
