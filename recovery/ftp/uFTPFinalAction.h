#pragma once
// Page 22 of the recovery wizard: the upload run with its log (icon, text, time), a progress
// bar by bytes and the auto-close box.
#include "recovery/ftp/uFtpUpload.h"
#include "recovery/uLogList.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;

class TfrmFTPFinalAction : public QWidget {
public:
    explicit TfrmFTPFinalAction(QWidget *parent = nullptr);
    void PrepareInfo(const TFtpConnection &Connection, const QString &RemoteDir, Int64 SizeToUpload);
    // The run; true on success.
    // Uploads Items; UnreadVolumes (the volumes the files come from that could not be read)
    // are logged as errors first and fail the run.
    bool DoActions(const TRecoveryMasterLink &Link, const std::vector<TFtpUploadItem> &Items,
                   const QStringList &UnreadVolumes = {});
    void AbortActions();
    bool IsWorking() const { return FWorking; }
    bool FinalSuccess() const { return FFinalSuccess; }
    // Files the last run left out because their data is known to be wrong.
    int NotRecovered() const { return FNotRecovered; }
    // Whether the last run was stopped by the user.
    bool Stopped() const { return FStopped; }
    // What the wizard says once the run has ended: a stop with the files that were uploaded,
    // files left out, or the end; its two placeholders name the buttons that close the
    // wizard and go back.
    QString EndComment() const;

    QProgressBar *pbMain = nullptr;
    QLabel *lblProgressValie = nullptr;
    TLogList *lvLog = nullptr;
    QCheckBox *cbAutoClose = nullptr;

private:
    void AddLog(const QString &Text, TFtpLogKind Kind);
    void SetProgress(double x);

    TFtpClient FClient;
    QString FRemoteDir;
    Int64 FSizeToUpload = 0;
    TFtpUploadRun *FRun = nullptr;
    bool FWorking = false;
    bool FFinalSuccess = false;
    int FNotRecovered = 0;
    bool FStopped = false;
    bool FCompleted = false;
    int FUploaded = 0;
    int FFiles = 0;
};
