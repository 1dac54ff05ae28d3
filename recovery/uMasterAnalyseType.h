#pragma once
// The full wizard's analysis-type page: a normal analysis of the drive's file system or a
// deep scan of its sectors. A whole disk has no file system of its own to read, so only the
// deep scan is offered for it.
#include "engine/e_uDriveInfo.h"

#include <QWidget>

class QLabel;
class QRadioButton;

class TfrmMasterAnalyseType : public QWidget {
public:
    explicit TfrmMasterAnalyseType(QWidget *parent = nullptr);
    void PrepareInfo(int DriveNumber);
    bool GetDeepAnalyse() const;
    // What the drive holds of the chosen kind of analysis already.
    TAnalyseInformation GetAnalyseInformation() const;

    QLabel *lblInfo = nullptr, *lblAttention = nullptr;
    QRadioButton *rbDeep = nullptr, *rbNormal = nullptr;
    int FDriveNumber = -1;

private:
    void UpdateInfo();
};
