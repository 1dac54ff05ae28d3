// Page 19: the upload tree filled from a selection, rows unchecked by the user, and what the
// upload run then puts on a local server.
#include "FtpTestServer.h"
#include "recovery/ftp/uFTPFiles.h"
#include "tests/recovery/FakeLink.h"

#include <QDirIterator>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

QStringList tree(const QString &Root)
{
    QStringList out;
    QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(Root).relativeFilePath(it.next());
    out.sort();
    return out;
}

QByteArray readFile(const QString &p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QModelIndex find(const TRecoveryFileTree &t, const QString &Path)
{
    QModelIndex at = t.TopRow();
    for (const QString &name : Path.split('/')) {
        QModelIndex next;
        for (int i = 0; i < t.rowCount(at); ++i)
            if (t.index(i, 0, at).data().toString() == name)
                next = t.index(i, 0, at);
        if (!next.isValid())
            return {};
        at = next;
    }
    return at;
}

}  // namespace

TEST(FtpFiles, TheCheckedTreeArrivesOnTheServerAsShown)
{
    // docs/ (a.txt 131,072 bytes, b.txt, sub/c.bin 131,073 bytes, Ünï.txt), a second folder
    // also named "docs", and a loose file.
    TFakeLink disk;
    disk.Entries[1] = {"docs", true, {}, {2, 3, 4, 7}};
    disk.Entries[2] = {"a.txt", false, QByteArray(131072, 'a')};
    disk.Entries[3] = {"b.txt", false, "bbb"};
    disk.Entries[4] = {"sub", true, {}, {5}};
    disk.Entries[5] = {"c.bin", false, QByteArray(131073, 'c')};
    disk.Entries[7] = {"Ünï.txt", false, ""};
    disk.Entries[8] = {"docs", true, {}, {9}};
    disk.Entries[9] = {"d.txt", false, "ddd"};
    disk.Entries[10] = {"loose.txt", false, "loose"};
    disk.Select(1);
    disk.Select(8);
    disk.Select(10);

    TfrmFTPFiles page(disk.Link);
    page.PrepareInfo();
    page.AddFiles();
    ASSERT_TRUE(page.ExistSelection());
    ASSERT_TRUE(find(*page.Tree, "docs (2)/d.txt").isValid());
    // Unchecked by the user: one file and a whole folder.
    page.Tree->SetChecked(find(*page.Tree, "docs/b.txt"), false);
    page.Tree->SetChecked(find(*page.Tree, "docs (2)"), false);
    EXPECT_EQ(page.TreeSize(), 131072 + 131073 + 5);

    const std::vector<TFtpUploadItem> items = page.UploadItems();
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_LT(items[i].Parent, int(i)) << items[i].Name.toStdString();

    TFtpTestServer server(TFtpTestServer::Plain);
    TFtpClient client;
    client.SetConnection(server.Connection());
    TFtpUploadEnvironment env;
    QStringList log;
    env.Log = [&](const QString &t, TFtpLogKind) { log << t; };
    TFtpUploadRun run(client, disk.Link, env);
    run.SizeToUpload = page.TreeSize();
    EXPECT_TRUE(run.Run(items)) << log.join('\n').toStdString();
    EXPECT_EQ(tree(server.Home()),
              (QStringList{"docs", "docs/a.txt", "docs/sub", "docs/sub/c.bin", "docs/Ünï.txt", "loose.txt"}));
    EXPECT_EQ(readFile(server.HomePath("docs/sub/c.bin")), QByteArray(131073, 'c'));
    EXPECT_EQ(readFile(server.HomePath("docs/a.txt")), QByteArray(131072, 'a'));
    EXPECT_EQ(QFileInfo(server.HomePath("docs/Ünï.txt")).size(), 0);

    // Nothing checked: nothing to send, and the page says so through ExistSelection.
    page.Tree->SetAllChecked(false);
    EXPECT_FALSE(page.ExistSelection());
    EXPECT_TRUE(page.UploadItems().empty());
}
