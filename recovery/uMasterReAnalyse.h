#pragma once
// The full wizard's re-analysis page, shown when the chosen drive already holds results of
// the chosen kind: analyse again, or list what is there. The recommended answer follows how
// far the earlier analysis got; coming back for the same drive keeps the user's answer.
#include "engine/e_uDriveInfo.h"

#include <QWidget>

class QLabel;
class QRadioButton;

class TfrmMasterReAnalyse : public QWidget {
public:
    explicit TfrmMasterReAnalyse(QWidget *parent = nullptr);
    void PrepareInfo(int DriveNumber, TAnalyseInformation AnalyseInformation);
    bool GetReAnalyse() const;

    QLabel *lblInfo = nullptr, *lblMessage = nullptr, *lblAttention = nullptr;
    QRadioButton *rbNotAnalyse = nullptr, *rbReAnalyse = nullptr;
    QWidget *pnAttention = nullptr;
    TAnalyseInformation FAnalyseInformation = aiNone;
    int FLastDriveNumber = -1;

private:
    void UpdateInfo();
};
