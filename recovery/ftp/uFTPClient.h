#pragma once
// Page 21 of the recovery wizard: a small FTP browser in which the user logs in, walks the
// remote folders and chooses the destination of the upload, with the usual housekeeping on
// the server (refresh, new folder, rename, delete whole folders) and downloads into a local
// folder. Every step is written to the history list under the file list.
#include "recovery/ftp/uFtpConnection.h"

#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmFTPClient : public QWidget {
public:
    explicit TfrmFTPClient(QWidget *parent = nullptr);
    void SetConnection(const TFtpConnection &Connection, const QString &RemoteDir);
    void PrepareInfo();
    void Connect();
    void Disconnect();
    // Next pressed: with the list focused the selected row is opened and true returned.
    bool NextClick();
    QString DestPath() const { return FDestPath; }
    QString CurrentDir() const { return FCurrentDir; }
    bool IsConnected() const { return FClient.IsConnected(); }

    QTreeWidget *lvFiles = nullptr;
    QListWidget *lvHistory = nullptr;
    QLineEdit *edDestPath = nullptr;
    QToolBar *tbMain = nullptr;
    QMenu *pmFiles = nullptr;
    QAction *actRefresh = nullptr, *actSave = nullptr, *actNewDir = nullptr, *actDelete = nullptr,
            *actRename = nullptr;
    std::function<void(bool)> OnSetButtonNextEnabled;

    // Sort column (0 name, 1 size, 2 date) and direction (1 ascending, -1 descending).
    int SortIndex() const { return FSortIndex; }
    int SortRevers() const { return FSortRevers; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ChangeLanguage();
    void AddHistory(const QString &Text);
    void ChangeDir(const QString &Path, const QString &Select = {});
    bool RefreshList(const QString &Select = {});
    void OpenRow();
    void GoUp();
    void Refresh();
    void NewDir();
    void StartRename();
    void Renamed(QTreeWidgetItem *Item);
    void DeleteSelected();
    void SaveSelected();
    void ColumnClick(int Column);
    void Sort();
    void SelectRow(QTreeWidgetItem *Item);
    void UpdateDestPath();
    void UpdateControls();
    // The entry of a row; nullptr for the parent row.
    const TFtpEntry *EntryOf(const QTreeWidgetItem *Item) const;
    std::vector<QTreeWidgetItem *> SelectedRows() const;

    TFtpClient FClient;
    QString FRemoteDir, FCurrentDir, FDestPath;
    std::vector<TFtpEntry> FRetrievedFiles;
    int FSortIndex = 0;
    int FSortRevers = 1;
    bool FBusy = false;
    bool FControlsEnabled = true;
    QTreeWidgetItem *FEditItem = nullptr;
    QString FEditOld;
};
