#pragma once
// Page 21 of the recovery wizard: a small FTP browser in which the user logs in, walks the
// remote folders and chooses the destination of the upload. Every step is written to the
// history list under the file list.
#include "recovery/ftp/uFtpClient.h"

#include <QWidget>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

class TfrmFTPClient : public QWidget {
public:
    explicit TfrmFTPClient(QWidget *parent = nullptr);
    void SetConnection(const TFtpConnection &Connection, const QString &RemoteDir);
    void PrepareInfo();
    void Connect();
    void Disconnect();
    QString DestPath() const { return FDestPath; }
    bool IsBusy() const { return FBusy; }

    QTreeWidget *lvFiles = nullptr;
    QListWidget *lvHistory = nullptr;
    QLineEdit *edDestPath = nullptr;
    QPushButton *btnRefresh = nullptr, *btnNewDir = nullptr;
    std::function<void(bool)> OnSetButtonNextEnabled;

private:
    void AddHistory(const QString &Text);
    void ChangeDir(const QString &Path, const QString &Select = {});
    bool RefreshList(const QString &Select = {});
    void OpenRow();
    void NewDir();
    void UpdateDestPath();

    TFtpClient FClient;
    QString FRemoteDir, FCurrentDir, FDestPath;
    std::vector<TFtpEntry> FRetrievedFiles;
    bool FBusy = false;
};
