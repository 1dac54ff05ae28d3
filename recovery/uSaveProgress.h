#pragma once
// The wizard's save-progress page: the file being written, its share of the bytes counted
// beforehand, and the bar. The engine's write-out reports each block to SetRecoveryProgress.
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

class TfrmSaveProgress : public QWidget {
public:
    explicit TfrmSaveProgress(QWidget *parent = nullptr);
    void PrepareInfo(qint64 RecoverySize);
    void SetRecoveryProgress(qint64 aSize);
    void SetCurrentFile(const QString &Name);

    QLabel *lblRecoveryFile = nullptr, *lblProgress = nullptr;
    QProgressBar *pbMain = nullptr;
    qint64 RecoveredSize = 0, RecoverySize = 0;

private:
    void ShowCurrentName();

    QString FCurrentName;
    QTimer *tmrRecoveryHint = nullptr;
};
