#pragma once
// The wizard's recovery-type page: which output the selection goes to, and whether the
// choice is remembered so that later recoveries skip the page. Only the outputs this
// program has are offered.
#include "recovery/uRecoveryMasterRoute.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QRadioButton;

class TfrmCheckRecoverType : public QWidget {
public:
    explicit TfrmCheckRecoverType(QWidget *parent = nullptr);
    void PrepareInfo(bool UseRememberMyChoice);
    void ApplySettings(bool ToForm);
    void ShowInfo();
    TRecoverType FRecoverType = rtSaveToHardDisk;

    QLabel *lblComments = nullptr;
    QRadioButton *rbSave = nullptr, *rbBurn = nullptr, *rbCreateISO = nullptr, *rbFTPUpload = nullptr;
    QCheckBox *cbRememberMyChoice = nullptr;

private:
    void rbClick(int Tag);
};
