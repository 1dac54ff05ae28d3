#include "recovery/ftp/uFTPClient.h"

#include "_shared_units/units/uNumbers.h"
#include "recovery/ftp/uFtpNames.h"
#include "recovery/ftp/uFtpSession.h"
#include "recovery/ftp/uFtpTexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Rows keep the index of their entry in the list; the parent row has none.
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kParentRow = -1;
}  // namespace

TfrmFTPClient::TfrmFTPClient(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFTPClient"));
    auto *l = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnRefresh = new QPushButton(this);
    btnNewDir = new QPushButton(this);
    bar->addWidget(btnRefresh);
    bar->addWidget(btnNewDir);
    bar->addStretch(1);
    l->addLayout(bar);
    lvFiles = new QTreeWidget(this);
    lvFiles->setRootIsDecorated(false);
    lvFiles->setColumnCount(3);
    lvFiles->setColumnWidth(0, 300);
    lvFiles->setColumnWidth(1, 100);
    l->addWidget(lvFiles, 1);
    auto *dest = new QHBoxLayout;
    dest->addWidget(new QLabel(FtpClientText(11), this));
    edDestPath = new QLineEdit(this);
    edDestPath->setReadOnly(true);
    edDestPath->setFrame(false);
    dest->addWidget(edDestPath, 1);
    l->addLayout(dest);
    lvHistory = new QListWidget(this);
    lvHistory->setMaximumHeight(90);
    l->addWidget(lvHistory);
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        if (!FClient.IsConnected())
            Connect();
        else
            RefreshList();
    });
    connect(btnNewDir, &QPushButton::clicked, this, [this] { NewDir(); });
    connect(lvFiles, &QTreeWidget::itemDoubleClicked, this, [this] { OpenRow(); });
    connect(lvFiles, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateDestPath(); });
}

void TfrmFTPClient::SetConnection(const TFtpConnection &Connection, const QString &RemoteDir)
{
    FClient.SetConnection(Connection);
    FRemoteDir = RemoteDir;
}

void TfrmFTPClient::PrepareInfo()
{
    btnRefresh->setText(FtpClientText(2));
    btnNewDir->setText(FtpClientText(4));
    lvFiles->setHeaderLabels({FtpClientText(7), FtpClientText(8), FtpClientText(9)});
    lvFiles->clear();
    lvHistory->clear();
    FRetrievedFiles.clear();
    FCurrentDir.clear();
    Disconnect();
    UpdateDestPath();
}

void TfrmFTPClient::AddHistory(const QString &Text)
{
    lvHistory->addItem(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + Text);
    lvHistory->scrollToBottom();
}

void TfrmFTPClient::Connect()
{
    if (FBusy)
        return;
    FBusy = true;
    AddHistory(FtpClientText(13, {FClient.Connection().Host}));
    if (FClient.Connection().Security == TFtpSecurity::Plain)
        AddHistory(FtpPlainWarning());
    AddHistory(FtpClientText(17));
    const TFtpResult r = OpenTrusted(FClient);
    FBusy = false;
    if (!r.ok()) {
        AddHistory(FtpClientText(15) + QLatin1Char(' ') + r.Message);
        UpdateDestPath();
        return;
    }
    AddHistory(FtpClientText(14));
    FCurrentDir = FClient.EntryPath();
    if (!FRemoteDir.trimmed().isEmpty())
        ChangeDir(RemoteResolve(FClient.EntryPath(), FRemoteDir));
    else
        RefreshList();
}

void TfrmFTPClient::Disconnect()
{
    if (FClient.IsConnected()) {
        AddHistory(FtpClientText(57));
        FClient.Abort();
        FClient.Close();
        AddHistory(FtpClientText(58));
    }
}

void TfrmFTPClient::ChangeDir(const QString &Path, const QString &Select)
{
    FBusy = true;
    AddHistory(FtpClientText(18));
    const TFtpResult r = FClient.ChangeDir(Path);
    FBusy = false;
    if (r.ok()) {
        FCurrentDir = Path;
        AddHistory(FtpClientText(20));
    } else {
        AddHistory(FtpClientText(19) + QLatin1Char(' ') + r.Message);
    }
    RefreshList(Select);
}

bool TfrmFTPClient::RefreshList(const QString &Select)
{
    FBusy = true;
    TFtpListing listing;
    const TFtpResult r = FClient.List(FCurrentDir, listing);
    FBusy = false;
    lvFiles->clear();
    FRetrievedFiles = listing.Entries;
    auto *up = new QTreeWidgetItem(lvFiles, {QStringLiteral("..")});
    up->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogToParent));
    up->setData(0, kIndexRole, kParentRow);
    if (!r.ok()) {
        AddHistory(FtpClientText(19) + QLatin1Char(' ') + r.Message);
        UpdateDestPath();
        return false;
    }
    // Folders first, then files, names without regard to case; links show as files and are
    // never entered.
    std::vector<int> order(FRetrievedFiles.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const TFtpEntry &x = FRetrievedFiles[size_t(a)], &y = FRetrievedFiles[size_t(b)];
        if (x.IsDirectory() != y.IsDirectory())
            return x.IsDirectory();
        return QString::compare(x.FileName, y.FileName, Qt::CaseInsensitive) < 0;
    });
    QTreeWidgetItem *selected = up;
    for (int i : order) {
        const TFtpEntry &e = FRetrievedFiles[size_t(i)];
        auto *item = new QTreeWidgetItem(lvFiles);
        item->setText(0, e.FileName);
        item->setIcon(0, style()->standardIcon(e.IsDirectory() ? QStyle::SP_DirIcon
                                               : e.Kind == TFtpEntryKind::Link ? QStyle::SP_FileLinkIcon
                                                                              : QStyle::SP_FileIcon));
        if (!e.IsDirectory() && e.Size >= 0)
            item->setText(1, FormatSize(true, e.Size));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (e.ModifiedDate.isValid())
            item->setText(2, QLocale().toString(e.ModifiedDate.toLocalTime(), QLocale::ShortFormat));
        item->setData(0, kIndexRole, i);
        if (!Select.isEmpty() && e.IsDirectory() && e.FileName == Select)
            selected = item;
    }
    lvFiles->setCurrentItem(selected);
    UpdateDestPath();
    return true;
}

void TfrmFTPClient::OpenRow()
{
    QTreeWidgetItem *item = lvFiles->currentItem();
    if (!item || FBusy)
        return;
    const int index = item->data(0, kIndexRole).toInt();
    if (index == kParentRow) {
        ChangeDir(RemoteParent(FCurrentDir), RemoteLastSegment(FCurrentDir));
        return;
    }
    const TFtpEntry &e = FRetrievedFiles[size_t(index)];
    if (e.IsDirectory())
        ChangeDir(RemoteJoin(FCurrentDir, e.FileName));
}

void TfrmFTPClient::NewDir()
{
    if (!FClient.IsConnected() || FBusy)
        return;
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, FtpClientText(42), FtpClientText(43), QLineEdit::Normal, FtpClientText(42), &ok)
            .trimmed();
    if (!ok)
        return;
    const QString refused = CheckRemoteName(name);
    if (!refused.isEmpty()) {
        AddHistory(FtpClientText(25) + QLatin1Char(' ') + refused);
        return;
    }
    AddHistory(FtpClientText(23, {name}));
    FBusy = true;
    const TFtpResult r = FClient.MakeDir(RemoteJoin(FCurrentDir, name));
    FBusy = false;
    AddHistory(r.ok() ? FtpClientText(24) : FtpClientText(25) + QLatin1Char(' ') + r.Message);
    RefreshList(name);
}

void TfrmFTPClient::UpdateDestPath()
{
    QString path = FCurrentDir;
    if (QTreeWidgetItem *item = lvFiles->currentItem()) {
        const int index = item->data(0, kIndexRole).toInt();
        if (index >= 0 && size_t(index) < FRetrievedFiles.size() && FRetrievedFiles[size_t(index)].IsDirectory())
            path = RemoteJoin(path.isEmpty() ? QStringLiteral("/") : path, FRetrievedFiles[size_t(index)].FileName);
    }
    FDestPath = FClient.IsConnected() ? path : QString();
    edDestPath->setText(FDestPath);
    edDestPath->setVisible(!FDestPath.isEmpty());
    if (OnSetButtonNextEnabled)
        OnSetButtonNextEnabled(!FDestPath.isEmpty());
}
