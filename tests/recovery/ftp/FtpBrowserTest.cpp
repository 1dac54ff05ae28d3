// Page 21, the remote folder browser, against a local server: the rows and their order, the
// destination, entering and leaving folders, renaming, deleting and downloading through the
// page's own actions.
#include "FtpTestServer.h"
#include "_shared_units/units/uFileChooser.h"
#include "_shared_units/units/uMessages.h"
#include "recovery/ftp/uFTPClient.h"
#include "tests/support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString &Path, const QByteArray &Data)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

QStringList captions(const QTreeWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        out << l->topLevelItem(i)->text(0);
    return out;
}

QTreeWidgetItem *row(const QTreeWidget *l, const QString &Caption)
{
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        if (l->topLevelItem(i)->text(0) == Caption)
            return l->topLevelItem(i);
    return nullptr;
}

void select(QTreeWidget *l, const QStringList &Captions)
{
    l->clearSelection();
    for (const QString &c : Captions) {
        l->setCurrentItem(row(l, c), 0, QItemSelectionModel::NoUpdate);
        row(l, c)->setSelected(true);
    }
}

// The editor of the row being renamed (the focus may lie elsewhere on a virtual display).
QLineEdit *openEditor(const QTreeWidget *l)
{
    for (QLineEdit *e : l->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

struct TBrowser {
    TFtpTestServer Server{TFtpTestServer::Plain};
    TfrmFTPClient Page;
    explicit TBrowser(const std::function<void(const QString &Home)> &Fill)
    {
        Fill(Server.Home());
        Page.resize(800, 600);
        Page.show();
        Page.SetConnection(Server.Connection(), {});
        Page.PrepareInfo();
        Page.Connect();
    }
};

// Restores the handlers a test installs.
struct THandlers {
    TMsgHandler OldMsg;
    TFileChooserHandler OldChooser;
    THandlers(TMsgHandler m, TFileChooserHandler c)
        : OldMsg(SetMessageHandler(std::move(m))), OldChooser(SetFileChooserHandler(std::move(c)))
    {
    }
    ~THandlers()
    {
        SetMessageHandler(OldMsg);
        SetFileChooserHandler(OldChooser);
    }
};

}  // namespace

TEST(FtpBrowser, RowsSortAndTheDestinationFollowsTheSelection)
{
    TBrowser b([](const QString &h) {
        writeFile(h + "/b.txt", QByteArray(10, 'b'));
        writeFile(h + "/A.bin", QByteArray(2, 'a'));
        writeFile(h + "/c.dat", QByteArray(5, 'c'));
        QDir().mkpath(h + "/zeta");
        QDir().mkpath(h + "/Alpha");
    });
    QTreeWidget *l = b.Page.lvFiles;
    ASSERT_TRUE(b.Page.IsConnected());
    struct Case {
        int Click;  // -1: as listed
        QStringList Order;
    } cases[] = {
        {-1, {"..", "Alpha", "zeta", "A.bin", "b.txt", "c.dat"}},
        {0, {"..", "c.dat", "b.txt", "A.bin", "zeta", "Alpha"}},   // descending: files first, ".." stays
        {1, {"..", "Alpha", "zeta", "A.bin", "c.dat", "b.txt"}},   // by size
        {1, {"..", "b.txt", "c.dat", "A.bin", "zeta", "Alpha"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Click);
        if (k.Click >= 0)
            emit l->header()->sectionClicked(k.Click);
        EXPECT_EQ(captions(l), k.Order);
    }
    struct Dest {
        QString Row;
        QString Path;
    } dests[] = {{"..", "/"}, {"zeta", "/zeta"}, {"b.txt", "/"}};
    for (const Dest &d : dests) {
        select(l, {d.Row});
        EXPECT_EQ(b.Page.DestPath(), d.Path) << d.Row.toStdString();
    }
    // Into an empty folder and back up: only the parent row, nothing to save, delete or rename.
    select(l, {"zeta"});
    l->setFocus();
    QTest::keyClick(l, Qt::Key_Return);
    EXPECT_EQ(b.Page.CurrentDir(), "/zeta");
    EXPECT_EQ(captions(l), QStringList{".."});
    EXPECT_EQ(b.Page.DestPath(), "/zeta");
    EXPECT_FALSE(b.Page.actSave->isEnabled());
    EXPECT_FALSE(b.Page.actDelete->isEnabled());
    EXPECT_FALSE(b.Page.actRename->isEnabled());
    QTest::keyClick(l, Qt::Key_Backspace);
    EXPECT_EQ(b.Page.CurrentDir(), "/");
    ASSERT_EQ(l->selectedItems().size(), 1);
    EXPECT_EQ(l->selectedItems().front()->text(0), "zeta");
}

TEST(FtpBrowser, RenameSendsOnlyCheckedNames)
{
    TBrowser b([](const QString &h) { writeFile(h + "/f.txt", "f"); });
    QTreeWidget *l = b.Page.lvFiles;
    struct Case {
        QString Typed;
        QString OnServer;
    } cases[] = {
        {"   ", "f.txt"},           // empty after trimming: the old caption comes back
        {"x\r\nDELE f.txt", "f.txt"},  // refused, nothing sent
        {"..", "f.txt"},
        {"  g.txt ", "g.txt"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Typed.toStdString());
        const QString current = QDir(b.Server.Home()).entryList(QDir::Files).value(0);
        select(l, {current});
        b.Page.actRename->trigger();
        row(l, current)->setText(0, k.Typed);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(QDir(b.Server.Home()).entryList(QDir::Files), QStringList{k.OnServer});
        EXPECT_TRUE(row(l, k.OnServer)) << captions(l).join('|').toStdString();
        if (QWidget *editor = QApplication::focusWidget(); editor && editor != l)
            QTest::keyClick(editor, Qt::Key_Escape);
    }
}

TEST(FtpBrowser, DeleteAndDownloadThroughThePage)
{
    TBrowser b([](const QString &h) {
        writeFile(h + "/t/a/b/deep.bin", QByteArray(131073, 'd'));
        writeFile(h + "/t/x.bin", "x");
        writeFile(h + "/outside/keep.txt", "keep");
        QFile::link(h + "/outside", h + "/t/away");
        writeFile(h + "/one.txt", "1");
    });
    QTreeWidget *l = b.Page.lvFiles;
    QTemporaryDir target;
    QStringList asked;
    THandlers handlers(
        [&](const TMsgRequest &r) {
            asked << r.Text;
            return mbOK;
        },
        [&](const TFileChooseRequest &r) { return QStringList{r.FolderOnly ? target.path() : QString()}; });

    select(l, {"t", "one.txt"});
    b.Page.actSave->trigger();
    QFile deep(target.path() + "/t/a/b/deep.bin");
    ASSERT_TRUE(deep.open(QIODevice::ReadOnly));
    EXPECT_EQ(deep.readAll(), QByteArray(131073, 'd'));
    EXPECT_TRUE(QFile::exists(target.path() + "/one.txt"));
    EXPECT_FALSE(QFileInfo::exists(target.path() + "/t/away"));

    select(l, {"t"});
    b.Page.actDelete->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("\"t\""));
    EXPECT_FALSE(QFileInfo::exists(b.Server.HomePath("t")));
    EXPECT_TRUE(QFile::exists(b.Server.HomePath("outside/keep.txt")));
    EXPECT_EQ(captions(l), (QStringList{"..", "outside", "one.txt"}));
}

// A server without MLSD whose LIST never ends: the listing stops at the same bound as an MLSD
// one, the page says why in its history and shows no rows but the parent.
TEST(FtpBrowser, AnEndlessPlainListingStopsAtItsBound)
{
    // About 70 bytes a line: 1.5 million lines are well past 64 MiB.
    TFtpTestServer server(TFtpTestServer::Hostile,
                          QJsonObject{{"no_mlsd", true}, {"list_flood", QJsonObject{{"/", 1500000}}}});
    ASSERT_GT(server.Port(), 0);
    TfrmFTPClient page;
    page.resize(800, 600);
    page.show();
    page.SetConnection(server.Connection(), {});
    page.PrepareInfo();
    page.Connect();
    QStringList history;
    for (int i = 0; i < page.lvHistory->count(); ++i)
        history << page.lvHistory->item(i)->text();
    EXPECT_TRUE(history.join('\n').contains(QString("larger than %1 bytes").arg(64 * 1024 * 1024)))
        << history.join('\n').toStdString();
    EXPECT_EQ(captions(page.lvFiles), QStringList{".."});
}

// The server's names are outside text: a row shows a name with its marks, the destination too,
// and renaming starts from the name as listed and renames the file it names.
TEST(FtpBrowser, NamesShowTheirMarksAndRenameAsListed)
{
    const QString photo = QString::fromUtf8("photo\u202Egpj.exe"), folder = QString::fromUtf8("R&D\u200B");
    TBrowser b([&](const QString &h) {
        writeFile(h + '/' + photo, "MZ");
        QDir().mkpath(h + '/' + folder);
    });
    QTreeWidget *l = b.Page.lvFiles;
    ASSERT_TRUE(b.Page.IsConnected());
    EXPECT_EQ(captions(l), (QStringList{"..", "R&D<U+200B>", "photo<U+202E>gpj.exe"}));
    select(l, {"R&D<U+200B>"});
    EXPECT_EQ(b.Page.DestPath(), '/' + folder);
    EXPECT_EQ(b.Page.edDestPath->text(), "/R&D<U+200B>");
    if (const QString shots = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR"); !shots.isEmpty())
        b.Page.grab().save(shots + "/ftp-browser-marks.png");

    select(l, {"photo<U+202E>gpj.exe"});
    b.Page.actRename->trigger();
    auto *editor = openEditor(l);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), photo);  // as listed, not as shown
    // Left as it was: the row shows the marks again and nothing is renamed.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(QDir(b.Server.Home()).entryList(QDir::Files), QStringList{photo});
    EXPECT_TRUE(row(l, "photo<U+202E>gpj.exe")) << captions(l).join('|').toStdString();
    // Renamed: the file it names is renamed.
    select(l, {"photo<U+202E>gpj.exe"});
    b.Page.actRename->trigger();
    editor = openEditor(l);
    ASSERT_NE(editor, nullptr);
    editor->setText(photo + "2");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(QDir(b.Server.Home()).entryList(QDir::Files), QStringList{photo + "2"});
    EXPECT_TRUE(plendor::test::WaitFor("the list read again after the rename",
                                       [&] { return row(l, "photo<U+202E>gpj.exe2") != nullptr; }))
        << captions(l).join('|').toStdString();
    // The question before deleting names the file with its marks.
    QStringList asked;
    THandlers h(
        [&](const TMsgRequest &r) {
            asked << r.Text;
            return mbCancel;
        },
        nullptr);
    select(l, {"photo<U+202E>gpj.exe2"});
    b.Page.actDelete->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.front().contains("photo<U+202E>gpj.exe2")) << asked.front().toStdString();
    EXPECT_EQ(QDir(b.Server.Home()).entryList(QDir::Files), QStringList{photo + "2"});
}
