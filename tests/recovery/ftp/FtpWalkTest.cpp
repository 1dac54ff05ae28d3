// Listings on servers with and without MLSD, deleting remote trees and downloading into a
// local folder, against pyftpdlib with real links and a scripted hostile server.
#include "FtpTestServer.h"
#include "recovery/ftp/uFtpDownload.h"
#include "recovery/ftp/uFtpRemoteDelete.h"

#include <QDirIterator>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE inside a void helper only returns from this helper on failure, so the calling test
// carries on. The parent folders are made first so callers can name any nested path directly.
void writeFile(const QString &Path, const QByteArray &Data)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

// An open failure is not checked: a missing file reads as an empty QByteArray, which then fails
// the caller's comparison instead of stopping the test here.
QByteArray readFile(const QString &p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Every path below Root, relative, links listed as links and not entered.
QStringList tree(const QString &Root)
{
    QStringList out;
    // QDirIterator is not given FollowSymlinks, so a link to a folder is listed but not entered.
    // System keeps links whose target is gone, and Hidden keeps dot names. After makeTree,
    // tree(Home) holds "outside", "outside/keep.txt", "t", "t/a", "t/a/b", "t/a/b/deep.bin",
    // "t/away", "t/loop" and "t/x.bin".
    QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(Root).relativeFilePath(it.next());
    // Sorting makes the comparisons below independent of the order the file system returns entries
    // in.
    out.sort();
    return out;
}

// Returns the first entry whose name matches exactly, or nullptr when none does. The pointer
// points into l.Entries and holds only while that listing is left unchanged.
const TFtpEntry *find(const TFtpListing &l, const QString &Name)
{
    for (const TFtpEntry &e : l.Entries)
        if (e.FileName == Name)
            return &e;
    return nullptr;
}

// Script for the test server that makes it list without MLSD, which leaves the client only the
// plain LIST reply.
QJsonObject noMlsd() { return QJsonObject{{"no_mlsd", true}}; }

// A home with a tree to delete or download: /t/a/b/deep.bin, /t/x.bin, /t/loop -> /t, and
// /t/away -> /outside, whose file must survive every walk of /t.
void makeTree(const QString &Home)
{
    // The 1000-byte file two levels down gives the deletion order and the nested download
    // something to prove. Following "loop" would recurse into /t forever, and following "away"
    // would reach keep.txt.
    writeFile(Home + "/t/a/b/deep.bin", QByteArray(1000, 'd'));
    writeFile(Home + "/t/x.bin", "x");
    writeFile(Home + "/outside/keep.txt", "keep");
    // QFile::link takes the target first and the new link's name second.
    QFile::link(Home + "/t", Home + "/t/loop");
    QFile::link(Home + "/outside", Home + "/t/away");
}

struct TServerCase {
    const char *Name;
    bool Mlsd;
};
// Each walk test runs once for each entry: once with an MLSD-capable server and once with plain
// LIST only.
const TServerCase kServers[] = {{"MLSD", true}, {"LIST only", false}};

}  // namespace

TEST(FtpListing, ListsWithAndWithoutMlsdAndTellsLinksApart)
{
    for (const TServerCase &k : kServers) {
        SCOPED_TRACE(k.Name);
        // An empty script object leaves the hostile server on its default behaviour.
        TFtpTestServer server(TFtpTestServer::Hostile, k.Mlsd ? QJsonObject{} : noMlsd());
        makeTree(server.Home());
        QDir().mkpath(server.HomePath("empty"));
        TFtpClient c;
        c.SetConnection(server.Connection());
        ASSERT_TRUE(c.Open().ok());
        TFtpListing l;
        ASSERT_TRUE(c.ListForWalk("/t", l).ok());
        // Four entries means that "." and ".." are not reported, and that each link counts once as
        // itself.
        ASSERT_EQ(l.Entries.size(), 4u);
        EXPECT_EQ(find(l, "a")->Kind, TFtpEntryKind::Folder);
        EXPECT_EQ(find(l, "x.bin")->Kind, TFtpEntryKind::File);
        EXPECT_EQ(find(l, "x.bin")->Size, 1);
        EXPECT_EQ(find(l, "loop")->Kind, TFtpEntryKind::Link);
        EXPECT_EQ(find(l, "away")->Kind, TFtpEntryKind::Link);
        // l is reused here, so List must drop the four entries from before for /empty to come back
        // empty.
        ASSERT_TRUE(c.List("/empty", l).ok());
        EXPECT_TRUE(l.Entries.empty());
        // A folder that does not exist gives a Refused status, not an empty listing that reads as
        // success.
        EXPECT_EQ(c.List("/missing", l).Status, TFtpStatus::Refused);
    }
}

TEST(FtpRemoteDelete, DeletesTheTreeContentFirstAndNeverFollowsALink)
{
    for (const TServerCase &k : kServers) {
        SCOPED_TRACE(k.Name);
        TFtpTestServer server(TFtpTestServer::Hostile, k.Mlsd ? QJsonObject{} : noMlsd());
        makeTree(server.Home());
        TFtpClient c;
        c.SetConnection(server.Connection());
        ASSERT_TRUE(c.Open().ok());
        // The server refuses RMD of a folder that still holds anything: success means the
        // content went first, deepest first.
        const TFtpResult r = TFtpRemoteDelete(c).DeleteFolder("/t");
        EXPECT_TRUE(r.ok()) << r.Message.toStdString();
        // Only the outside folder is left: /t itself is gone, and "away" was removed as a link, so
        // keep.txt was never reached.
        EXPECT_EQ(tree(server.Home()), (QStringList{"outside", "outside/keep.txt"}));
    }
}

TEST(FtpRemoteDelete, AFolderMetAgainIsDeletedAsALinkWhenOnlyMlsdDescribesIt)
{
    // A plain listing the client cannot read leaves only MLSD, which describes the links by
    // what they point to; the visited set still keeps the walk out of the loop and out of
    // the folder outside.
    TFtpTestServer server(TFtpTestServer::Hostile, QJsonObject{{"list", QJsonObject{{"/t", QJsonArray{"garbage"}}}}});
    makeTree(server.Home());
    TFtpClient c;
    c.SetConnection(server.Connection());
    ASSERT_TRUE(c.Open().ok());
    TFtpListing root;
    ASSERT_TRUE(c.List("/", root).ok());
    // The root listing must carry an identity for /t, because that identity is what the walk
    // compares folders it meets against.
    ASSERT_FALSE(find(root, "t")->Unique.isEmpty());
    TFtpListing t;
    ASSERT_TRUE(c.ListForWalk("/t", t).ok());
    // Under MLSD the link "loop" is reported as a folder, so only its identity can show that it
    // leads back to /t.
    ASSERT_EQ(find(t, "loop")->Kind, TFtpEntryKind::Folder);
    // "away" is not met before: only a visit of /outside first would reveal it. Delete the
    // loop case alone.
    ASSERT_TRUE(QFile::remove(server.HomePath("t/away")));
    // The identity of /t is passed in as already visited. When the walk reaches "loop" and sees
    // the same identity, it removes the entry instead of descending into it.
    const TFtpResult r = TFtpRemoteDelete(c).DeleteFolder("/t", find(root, "t")->Unique);
    EXPECT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(tree(server.Home()), (QStringList{"outside", "outside/keep.txt"}));
}

TEST(FtpDownload, FoldersArriveWholeInsideTheTargetWithoutFollowingLinks)
{
    for (const TServerCase &k : kServers) {
        SCOPED_TRACE(k.Name);
        TFtpTestServer server(TFtpTestServer::Hostile, k.Mlsd ? QJsonObject{} : noMlsd());
        makeTree(server.Home());
        // The Cyrillic name and the non-ASCII content check that names and bytes survive both
        // listing styles unchanged.
        writeFile(server.HomePath("t/Грамота.txt"), "ü");
        TFtpClient c;
        c.SetConnection(server.Connection());
        ASSERT_TRUE(c.Open().ok());
        QTemporaryDir target;
        TFtpDownloadEnvironment env;
        QStringList log;
        env.Log = [&](const QString &t) { log << t; };
        TFtpDownload d(c, env);
        // Begin returns an error message, empty on success, and is called before any download.
        ASSERT_TRUE(d.Begin(target.path()).isEmpty());
        EXPECT_TRUE(d.DownloadFolder("/t", target.path()));
        // The folder arrives as "t" inside the target, not poured loose into it, and neither link
        // appears at all.
        EXPECT_EQ(tree(target.path()), (QStringList{"t", "t/a", "t/a/b", "t/a/b/deep.bin", "t/x.bin", "t/Грамота.txt"}));
        EXPECT_EQ(readFile(target.path() + "/t/a/b/deep.bin"), QByteArray(1000, 'd'));
        EXPECT_EQ(readFile(target.path() + "/t/Грамота.txt"), "ü");
    }
}

TEST(FtpDownload, HostileServerNamesNeverLeaveTheTarget)
{
    // Listing lines naming "..", "../x", "a/b" and control characters; only ok.txt is real.
    const QJsonArray mlsd{"type=file;size=2; ../x", "type=file;size=2; a/b", "type=dir; ..", "type=dir; .",
                          "type=file;size=2; ok.txt", "type=file;size=2; bad\x01name", "type=dir;size=0; sub/../.."};
    const QJsonArray list{"-rw-r--r-- 1 u g 2 Jan 01 2020 ../x", "drwxr-xr-x 2 u g 0 Jan 01 2020 ..",
                          "-rw-r--r-- 1 u g 2 Jan 01 2020 ok.txt"};
    for (const TServerCase &k : kServers) {
        SCOPED_TRACE(k.Name);
        // Both listing styles are scripted for /h. When MLSD is switched off, the client sees only
        // the LIST lines.
        QJsonObject script{{"mlsd", QJsonObject{{"/h", mlsd}}}, {"list", QJsonObject{{"/h", list}}}};
        if (!k.Mlsd)
            script["no_mlsd"] = true;
        TFtpTestServer server(TFtpTestServer::Hostile, script);
        writeFile(server.HomePath("h/ok.txt"), "ok");
        // /x in the server home is the file that "../x" in /h would reach. It must never appear
        // locally.
        writeFile(server.HomePath("x"), "no");
        TFtpClient c;
        c.SetConnection(server.Connection());
        ASSERT_TRUE(c.Open().ok());
        QTemporaryDir box;
        const QString target = box.path() + "/target";
        QDir().mkpath(target);
        TFtpDownload d(c, {});
        ASSERT_TRUE(d.Begin(target).isEmpty());
        // The return value is not checked; only what lands on disk matters here.
        d.DownloadFolder("/h", target);
        // The tree is taken from the parent of the target, so any file that escaped to box/x or
        // beside the target would show up.
        EXPECT_EQ(tree(box.path()), (QStringList{"target", "target/h", "target/h/ok.txt"}));
        // Names handed in directly are repaired to one plain name inside the target.
        for (const QString name : {QString("../x"), QString(".."), QString("a/b"), QString("x\r\ny")})
            d.DownloadFile("/h/ok.txt", name, target, 2);
        for (const QString &p : tree(box.path()))
            EXPECT_TRUE(p == "target" || p.startsWith("target/")) << p.toStdString();
    }
}

TEST(FtpDownload, ExistingNamesAreSettledAndLocalLinksReplacedNotFollowed)
{
    TFtpTestServer server(TFtpTestServer::Plain);
    writeFile(server.HomePath("ok.txt"), "new");
    TFtpClient c;
    c.SetConnection(server.Connection());
    ASSERT_TRUE(c.Open().ok());
    struct Case {
        const char *Name;
        QStringList Existing;
        TRenameResult Answer;
        QString Lands;  // the name that holds "new" afterwards; empty: skipped
    } cases[] = {
        {"rename all", {"ok.txt"}, rrRenameAll, "ok (2).txt"},
        {"rename all past (2)", {"ok.txt", "ok (2).txt"}, rrRenameAll, "ok (3).txt"},
        {"replace all", {"ok.txt"}, rrReplaceAll, "ok.txt"},
        {"skip all", {"ok.txt"}, rrSkipAll, ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        QTemporaryDir target;
        for (const QString &e : k.Existing)
            writeFile(target.path() + "/" + e, "old");
        TFtpDownload d(c, {});
        ASSERT_TRUE(d.Begin(target.path()).isEmpty());
        // Setting Answer in advance settles every existing name without a prompt.
        d.Answer = k.Answer;
        EXPECT_TRUE(d.DownloadFile("/ok.txt", "ok.txt", target.path(), 3));
        for (const QString &e : k.Existing)
            if (e != k.Lands)
                EXPECT_EQ(readFile(target.path() + "/" + e), "old");
        if (!k.Lands.isEmpty())
            EXPECT_EQ(readFile(target.path() + "/" + k.Lands), "new");
        // Expected entry count: "rename all" gives 1 existing plus "ok (2).txt" = 2. "replace all"
        // lands on an existing name, so 1. "skip all" lands nowhere, so 1, and the call still
        // reports success.
        EXPECT_EQ(tree(target.path()).size(), k.Existing.size() + (k.Lands.isEmpty() || k.Existing.contains(k.Lands) ? 0 : 1));
    }
    // The prompt's own answers: Rename takes the typed name, repaired.
    QTemporaryDir target;
    writeFile(target.path() + "/ok.txt", "old");
    TFtpDownloadEnvironment env;
    // The prompt is offered the proposal "ok (2).txt". It answers rrRename with a typed name that
    // climbs out of the target, which must be cut down to a plain name.
    env.FileExists = [](const QString &, const QString &, const QString &Proposal, QString &NewName) {
        EXPECT_EQ(Proposal, "ok (2).txt");
        NewName = "../typed.txt";
        return rrRename;
    };
    TFtpDownload d(c, env);
    ASSERT_TRUE(d.Begin(target.path()).isEmpty());
    EXPECT_TRUE(d.DownloadFile("/ok.txt", "ok.txt", target.path(), 3));
    const QStringList typed = tree(target.path()).filter("typed");
    ASSERT_EQ(typed.size(), 1);
    // No '/' in the relative path means the renamed file sits directly in the target.
    EXPECT_FALSE(typed[0].contains('/'));
    EXPECT_EQ(readFile(target.path() + "/" + typed[0]), "new");
    EXPECT_EQ(readFile(target.path() + "/ok.txt"), "old");

    // A local link in the target is replaced as a link: the file it points to stays.
    QTemporaryDir elsewhere, linked;
    writeFile(elsewhere.path() + "/victim.txt", "victim");
    // In the target, "ok.txt" is a link to a file elsewhere and "dir" is a link to another folder.
    QFile::link(elsewhere.path() + "/victim.txt", linked.path() + "/ok.txt");
    QFile::link(elsewhere.path(), linked.path() + "/dir");
    TFtpDownload r(c, {});
    ASSERT_TRUE(r.Begin(linked.path()).isEmpty());
    r.Answer = rrReplaceAll;
    EXPECT_TRUE(r.DownloadFile("/ok.txt", "ok.txt", linked.path(), 3));
    EXPECT_EQ(readFile(elsewhere.path() + "/victim.txt"), "victim");
    // The link itself was swapped for a regular file holding the download.
    EXPECT_FALSE(QFileInfo(linked.path() + "/ok.txt").isSymLink());
    EXPECT_EQ(readFile(linked.path() + "/ok.txt"), "new");
    // A remote /dir is created to match the local link named "dir". The download must refuse it
    // rather than write through the link into elsewhere.
    ASSERT_TRUE(c.MakeDir("/dir").ok());
    EXPECT_FALSE(r.DownloadFolder("/dir", linked.path()));
    EXPECT_EQ(tree(elsewhere.path()), QStringList{"victim.txt"});
}

TEST(FtpDownload, SizeCapsAndTheSourceGuardRefuse)
{
    // The listing announces 3 bytes, the server sends 10: the file fails and nothing stays.
    TFtpTestServer server(TFtpTestServer::Hostile,
                          QJsonObject{{"mlsd", QJsonObject{{"/", QJsonArray{"type=file;size=3; big.bin"}}}}});
    writeFile(server.HomePath("big.bin"), "0123456789");
    TFtpClient c;
    c.SetConnection(server.Connection());
    ASSERT_TRUE(c.Open().ok());
    TFtpListing l;
    ASSERT_TRUE(c.List("/", l).ok());
    QTemporaryDir target;
    TFtpDownloadEnvironment env;
    QStringList log;
    env.Log = [&](const QString &t) { log << t; };
    {
        TFtpDownload d(c, env);
        ASSERT_TRUE(d.Begin(target.path()).isEmpty());
        // The listing says 3 bytes, and that figure is passed as the expected size while the
        // server sends 10.
        EXPECT_FALSE(d.DownloadFile("/big.bin", "big.bin", target.path(), l.Entries.at(0).Size));
        EXPECT_TRUE(tree(target.path()).isEmpty());
        // The failure message names the announced size.
        EXPECT_TRUE(log.last().contains("3 bytes")) << log.last().toStdString();
    }
    {
        // With only 5 bytes reported free, a 10-byte file is refused, and so is a size of -1.
        env.FreeBytes = [](const QString &) { return qint64(5); };
        TFtpDownload d(c, env);
        ASSERT_TRUE(d.Begin(target.path()).isEmpty());
        EXPECT_FALSE(d.DownloadFile("/big.bin", "big.bin", target.path(), 10));
        EXPECT_FALSE(d.DownloadFile("/big.bin", "big.bin", target.path(), -1));
        EXPECT_TRUE(tree(target.path()).isEmpty());
    }
    // The program's guard: a folder on the image the chosen found file is read from.
    const QString image = target.path() + "/disk.img";
    writeFile(image, QByteArray(512, 0));
    TRecoveryMasterLink link;
    // The link reports one selected found file whose source is disk.img, so the image path is the
    // one the guard protects.
    link.OnGetFileNumber = [](TFileId) { return 0; };
    link.OnGetIsFileWrongNumber = [](int) { return false; };
    link.OnGetFileSource = [&](int) { return image.toStdString(); };
    link.OnGetSelectedFiles = [](TSelectedFiles &s, bool &, bool &) { s.push_back({TFileId(1), false}); };
    TFtpDownload guarded(c, SystemFtpDownloadEnvironment(link));
    // A folder under the image path is refused, as is a relative path. The temporary folder that
    // merely holds the image is accepted.
    EXPECT_FALSE(guarded.Begin(image + "/inside").isEmpty());
    EXPECT_TRUE(guarded.Begin(target.path()).isEmpty());
    EXPECT_FALSE(guarded.Begin("relative/folder").isEmpty());
}
