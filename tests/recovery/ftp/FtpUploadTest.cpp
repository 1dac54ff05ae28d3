// The upload run against a local server: an in-memory found-file list sent as a plan of rows.
#include "FtpTestServer.h"
#include "recovery/ftp/uFtpTexts.h"
#include "recovery/ftp/uFtpUpload.h"
#include "tests/recovery/FakeLink.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace {

QByteArray pattern(qint64 n, int seed)
{
    QByteArray b(n, '\0');
    for (qint64 i = 0; i < n; ++i)
        b[i] = char((i * 13 + seed + i / 977) & 0xFF);
    return b;
}

QByteArray readFile(const QString &p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeFile(const QString &p, const QByteArray &b)
{
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(b);
}

// Stops the run when the second 128 KiB block is pulled, as the Stop button does.
struct TAbortingReader : TFileDataReader {
    TAbortingReader(std::shared_ptr<const TFileDataReader> Inner, std::function<void()> Stop)
        : FInner(std::move(Inner)), FStop(std::move(Stop))
    {
    }
    Int64 Size() const override { return FInner->Size(); }
    TReadEnd ReadInto(Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) const override
    {
        if (Offset >= 131072)
            FStop();
        return FInner->ReadInto(Offset, Buffer, Size, Got);
    }
    std::shared_ptr<const TFileDataReader> FInner;
    std::function<void()> FStop;
};

// Found files by id; ShortBy makes the reader give fewer bytes than the size says.
struct TFakeFiles {
    std::map<TFileId, QByteArray> Data;
    std::map<TFileId, qint64> ShortBy;
    TRecoveryMasterLink Link;
    TFakeFiles()
    {
        Link.OnGetFileNumber = [this](TFileId id) { return Data.count(id) ? int(id) : -1; };
        Link.OnGetIsFileWrongNumber = [this](int n) { return !Data.count(TFileId(n)); };
        Link.OnGetFileSize = [this](int n) { return Int64(Data.at(TFileId(n)).size()); };
        // A short file's data ends before the size the entry gives.
        Link.OnGetFileReader = [this](int n) -> std::shared_ptr<const TFileDataReader> {
            auto r = std::make_shared<TMemoryReader>();
            const QByteArray &d = Data.at(TFileId(n));
            r->Data = d.left(d.size() - (ShortBy.count(TFileId(n)) ? ShortBy.at(TFileId(n)) : 0));
            return r;
        };
    }
};

struct TRunLog {
    QStringList Lines;
    int Errors = 0;
    QStringList Prompts;
    QStringList Standing;  // what each prompt named as standing there, and whether Replace was offered
    std::vector<TRenameResult> Answers;
    TFtpUploadEnvironment Environment()
    {
        TFtpUploadEnvironment e;
        e.Log = [this](const QString &t, TFtpLogKind k) {
            Lines << t;
            Errors += k == TFtpLogKind::Error;
        };
        e.FileExists = [this](const QString &Name, const QString &Stands, const QString &, const QString &Proposal,
                              bool CanReplace, QString &NewName) {
            Prompts << Name + " -> " + Proposal;
            Standing << Stands + (CanReplace ? "" : " (no Replace)");
            const TRenameResult r = Answers.empty() ? rrSkip : Answers.front();
            if (!Answers.empty())
                Answers.erase(Answers.begin());
            NewName = Proposal;
            return r;
        };
        return e;
    }
};

QStringList leftovers(const QString &home)
{
    QStringList out;
    QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (QFileInfo(p).fileName().startsWith(TFtpClient::TemporaryPrefix()))
            out << p;
    }
    return out;
}

}  // namespace

TEST(FtpUpload, ANestedTreeArrivesByteIdentical)
{
    TFtpTestServer server(TFtpTestServer::Plain);
    QDir().mkpath(server.HomePath("dest"));
    TFakeFiles files;
    files.Data = {{1, {}}, {2, pattern(131072, 1)}, {3, pattern(131073, 2)}, {4, pattern(4000, 3)}, {5, pattern(10, 4)}};
    const std::vector<TFtpUploadItem> plan = {
        {true, 0, "Fotos", -1},    {false, 1, "leer.txt", 0},  {false, 2, "block.bin", 0},
        {true, 0, "Ünter ordner", 0}, {false, 3, "über.bin", 3}, {false, 4, "日本.txt", -1},
        {false, 5, "README", 3}};
    TFtpClient client;
    client.SetConnection(server.Connection());
    TRunLog log;
    TFtpUploadRun run(client, files.Link, log.Environment());
    run.RemoteDir = "/dest";
    ASSERT_TRUE(run.Run(plan)) << log.Lines.join('\n').toStdString();
    EXPECT_EQ(readFile(server.HomePath("dest/Fotos/leer.txt")), QByteArray());
    EXPECT_TRUE(QFile::exists(server.HomePath("dest/Fotos/leer.txt")));
    EXPECT_EQ(readFile(server.HomePath("dest/Fotos/block.bin")), files.Data[2]);
    EXPECT_EQ(readFile(server.HomePath("dest/Fotos/Ünter ordner/über.bin")), files.Data[3]);
    EXPECT_EQ(readFile(server.HomePath("dest/日本.txt")), files.Data[4]);
    EXPECT_EQ(readFile(server.HomePath("dest/Fotos/Ünter ordner/README")), files.Data[5]);
    EXPECT_EQ(log.Lines.mid(log.Lines.size() - 2), QStringList({FtpClientText(58), FtpClientText(55)}));
    EXPECT_EQ(log.Errors, 0);
    // The whole tree went over one login, ended with the run.
    EXPECT_EQ(server.Sessions("DISCONNECT").join(", ").toStdString(), "LOGIN user, DISCONNECT");
}

TEST(FtpUpload, NamesOnTheServerAreFoundWithoutExtensionAndInAnyCase)
{
    // Listed by MLSD, and by the plain LIST of a server that does not know MLSD.
    for (const bool mlsd : {true, false}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST only");
        TFtpTestServer server(TFtpTestServer::Hostile, mlsd ? QJsonObject{} : QJsonObject{{"no_mlsd", true}});
        writeFile(server.HomePath("README"), "old readme, longer than the new one");
        writeFile(server.HomePath("Photo.JPG"), "old photo");
        writeFile(server.HomePath("photo (2).jpg"), "taken too");
        TFakeFiles files;
        files.Data = {{1, "new readme"}, {2, "new photo"}};
        const std::vector<TFtpUploadItem> plan = {{false, 1, "README", -1}, {false, 2, "photo.jpg", -1}};
        TFtpClient client;
        client.SetConnection(server.Connection());
        TRunLog log;
        // Replace for the first, Rename All for the second: the proposal skips the listed (2).
        log.Answers = {rrReplace, rrRenameAll};
        TFtpUploadRun run(client, files.Link, log.Environment());
        ASSERT_TRUE(run.Run(plan)) << log.Lines.join('\n').toStdString();
        EXPECT_EQ(log.Prompts, QStringList({"README -> README (2)", "photo.jpg -> photo (3).jpg"}));
        EXPECT_EQ(readFile(server.HomePath("README")), "new readme");
        EXPECT_EQ(readFile(server.HomePath("Photo.JPG")), "old photo");
        EXPECT_EQ(readFile(server.HomePath("photo (3).jpg")), "new photo");
        EXPECT_TRUE(log.Lines.contains(FtpClientText(46)));
        EXPECT_TRUE(log.Lines.contains(FtpClientText(47)));
    }
}

// The server lists NORMAL.TXT and normal.txt is uploaded (pyftpdlib on Linux tells names
// apart by case): Replace writes over the server's file under its spelling, also on a server
// that never renames onto a taken name; where the server does not let that file go (or go
// away), the file is a failure named in the log, the old one stays whole under its name and
// the run is no success. Where the server refuses to put the old file back (tried again) or
// to delete the data sent, the line says under which hidden names they are kept. A folder of
// that name is never written over.
TEST(FtpUpload, ReplaceWritesOverTheFileTheServerListsInItsSpelling)
{
    struct Case {
        const char *Name;
        QJsonObject Script;
        bool StandingFolder;
        QStringList Entries;  // the destination after the run, temporaries aside
        QByteArray Upper;     // NORMAL.TXT's content after it (a folder: empty)
        bool Success;
        QString Why = {};     // the failure's reason, a pattern ("#" a temporary's hex digits)
        int Temporaries = 0;  // left where the server deletes nothing
    } cases[] = {
        {"renames over a taken name", {}, false, {"NORMAL.TXT", "after.txt"}, "new", true},
        {"never renames onto a taken name", {{"no_rename_over", true}}, false, {"NORMAL.TXT", "after.txt"}, "new", true},
        {"does not let the file go",
         {{"no_rename_over", true}, {"locked", QJsonArray{"/dest/NORMAL.TXT"}}},
         false,
         {"NORMAL.TXT"},
         "old, longer than the new",
         false,
         "The server did not let the file of that name be written over (server: 550 Locked by the script.)"},
        // The new file stood under the name before the old one could go: put back as it was.
        {"deletes nothing",
         {{"no_rename_over", true}, {"no_delete", true}},
         false,
         {"NORMAL.TXT"},
         "old, longer than the new",
         false,
         "The server did not let the file of that name be deleted (server: 550 Locked by the script.); the data "
         "sent is kept on the server as /dest/.plendor-upload-#.part (server: 550 Locked by the script.)",
         1},
        // The old file was moved aside; the renames onto the name and back are refused (the
        // put-back three times), and so is the delete of the data sent.
        {"refuses every step after the first rename",
         {{"no_rename_over", true}, {"refuse_after_rename", 100}},
         false,
         {},
         {},
         false,
         "The server did not let the file of that name be written over (server: 550 Refused after the first rename "
         "by the script.), and did not let the old file be put back under its name (server: 550 Refused after the "
         "first rename by the script.): the old file is kept on the server as /dest/.plendor-upload-#.old; the data "
         "sent is kept on the server as /dest/.plendor-upload-#.part (server: 550 Refused after the first rename by "
         "the script.)",
         2},
        // The new file took the name; the old one can neither go nor make room again.
        {"the new file stands, the old one cannot go",
         {{"no_rename_over", true}, {"no_delete", true}, {"refuse_after_rename", 100}, {"renames_before_refusing", 2}},
         false,
         {"NORMAL.TXT"},
         "new",
         false,
         "The server did not let the file of that name be deleted (server: 550 Locked by the script.): the new file "
         "stands under the name, and the old file is kept on the server as /dest/.plendor-upload-#.old.",
         1},
        {"refuses the put-back once",
         {{"no_rename_over", true}, {"refuse_after_rename", 2}},
         false,
         {"NORMAL.TXT"},
         "old, longer than the new",
         false,
         "The server did not let the file of that name be written over (server: 550 Refused after the first rename "
         "by the script.)"},
        {"a folder stands there", {}, true, {"NORMAL.TXT", "after.txt", "normal (2).txt"}, {}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        TFtpTestServer server(TFtpTestServer::Hostile, k.Script);
        if (k.StandingFolder)
            QDir().mkpath(server.HomePath("dest/NORMAL.TXT"));
        else
            writeFile(server.HomePath("dest/NORMAL.TXT"), "old, longer than the new");
        TFakeFiles files;
        files.Data = {{1, "new"}, {2, "after"}};
        const std::vector<TFtpUploadItem> plan = {{false, 1, "normal.txt", -1}, {false, 2, "after.txt", -1}};
        TFtpClient client;
        client.SetConnection(server.Connection());
        TRunLog log;
        log.Answers = {rrReplace};
        TFtpUploadRun run(client, files.Link, log.Environment());
        run.RemoteDir = "/dest";
        const bool ok = run.Run(plan);
        const QString lines = log.Lines.join('\n');
        EXPECT_EQ(ok, k.Success) << lines.toStdString();
        // The prompt names the file as the server spells it.
        EXPECT_EQ(log.Standing, QStringList{k.StandingFolder ? "NORMAL.TXT (no Replace)" : "NORMAL.TXT"});
        QStringList entries = QDir(server.HomePath("dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.sort();
        EXPECT_EQ(entries.filter(TFtpClient::TemporaryPrefix()).size(), k.Temporaries) << entries.join(", ").toStdString();
        entries = entries.filter(QRegularExpression("^[^.]"));
        EXPECT_EQ(entries.join(", ").toStdString(), k.Entries.join(", ").toStdString()) << lines.toStdString();
        if (!k.StandingFolder)
            EXPECT_EQ(readFile(server.HomePath("dest/NORMAL.TXT")), k.Upper);
        else
            EXPECT_EQ(readFile(server.HomePath("dest/normal (2).txt")), "new");
        EXPECT_EQ(log.Lines.contains(FtpClientText(46)), k.Success && !k.StandingFolder) << lines.toStdString();
        EXPECT_EQ(log.Lines.contains(FtpClientText(55)), k.Success) << lines.toStdString();
        if (!k.Success) {
            const QString failure = log.Lines.filter("NORMAL.TXT:").join('\n');
            const QString why =
                QRegularExpression::escape("The upload failed. NORMAL.TXT: " + k.Why).replace("\\#", "[0-9a-f]+");
            EXPECT_TRUE(QRegularExpression("^" + why + "$").match(failure).hasMatch()) << failure.toStdString();
            EXPECT_EQ(log.Lines.back(), FtpClientText(56)) << lines.toStdString();
            // Nothing hidden: each temporary left is named, and the old file kept aside is whole.
            const QStringList kept = QDir(server.HomePath("dest"))
                                         .entryList({TFtpClient::TemporaryPrefix() + "*"}, QDir::Files | QDir::Hidden);
            for (const QString &left : kept) {
                EXPECT_TRUE(failure.contains("/dest/" + left)) << left.toStdString();
                if (left.endsWith(".old"))
                    EXPECT_EQ(readFile(server.HomePath("dest/" + left)), "old, longer than the new");
            }
        }
    }
}

TEST(FtpUpload, FailuresEndTheRunWithoutLeavingFilesBehind)
{
    struct Case {
        const char *Name;
        bool ShortRead;
        bool AbortInTransfer;
        QString RefuseCwd;
    } cases[] = {{"short read", true, false, {}},
                 {"abort", false, true, {}},
                 {"refused folder", false, false, "/sub"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        QJsonObject script;
        if (!k.RefuseCwd.isEmpty())
            script["refuse_cwd"] = QJsonArray{k.RefuseCwd};
        TFtpTestServer server(TFtpTestServer::Hostile, script);
        TFakeFiles files;
        files.Data = {{1, pattern(400000, 5)}, {2, "x"}};
        if (k.ShortRead)
            files.ShortBy[1] = 100;
        const std::vector<TFtpUploadItem> plan = {{true, 0, "sub", -1}, {false, 1, "big.bin", 0}, {false, 2, "after.txt", -1}};
        TFtpClient client;
        client.SetConnection(server.Connection());
        TRunLog log;
        TFtpUploadEnvironment env = log.Environment();
        TFtpUploadRun *self = nullptr;
        if (k.AbortInTransfer) {
            // The stop arrives while the second block is being pulled, as from the button.
            auto inner = files.Link.OnGetFileReader;
            files.Link.OnGetFileReader = [&, inner](int n) -> std::shared_ptr<const TFileDataReader> {
                return std::make_shared<TAbortingReader>(inner(n), [&] { self->Abort(); });
            };
        }
        TFtpUploadRun run(client, files.Link, env);
        self = &run;
        run.SizeToUpload = 400001;
        EXPECT_FALSE(run.Run(plan));
        EXPECT_FALSE(run.FinalSuccess());
        EXPECT_GE(log.Errors, 1);
        EXPECT_FALSE(QFile::exists(server.HomePath("sub/big.bin")));
        EXPECT_FALSE(QFile::exists(server.HomePath("after.txt")));
        EXPECT_TRUE(leftovers(server.Home()).isEmpty()) << leftovers(server.Home()).join(' ').toStdString();
        if (!k.RefuseCwd.isEmpty())
            EXPECT_TRUE(log.Lines.join('\n').contains(FtpClientText(59, {"/sub"}))) << log.Lines.join('\n').toStdString();
        if (k.AbortInTransfer)
            EXPECT_TRUE(log.Lines.contains(FtpClientText(16)));
    }
}

// NEW.txt, Mixed.txt and the folder Album stand in the destination; NEW.txt, Mixed.txt,
// fresh.txt and Album are sent (Replace, Skip, -, Skip). A folder whose MLSD fails (refused,
// or its data broken off) is listed plainly; one that cannot be listed at all is named in a
// warning and each name is asked of the server (SIZE, else MDTM) before a file is sent under
// it: the standing files get the question as listed ones do, and nothing is written over
// unasked. A name that MDTM answers for and SIZE does not (a folder, on servers that give a
// folder's time) is not offered Replace. A server that answers neither has each file's own
// name asked about.
TEST(FtpUpload, AFileStandingInAFolderThatCannotBeListedIsAskedAboutAsAListedOne)
{
    const QJsonArray dest{"/dest"};
    struct Case {
        const char *Name;
        QJsonObject Script;
        bool Listed;  // some listing was had
        bool AlbumReplace = false;  // the folder Album is offered Replace: the server cannot tell
        bool Unknown = false;       // neither SIZE nor MDTM is answered
    } cases[] = {
        {"MLSD refused", {{"mlsd_refuse", dest}}, true},
        {"MLSD data broken off", {{"mlsd_break", dest}}, true},
        {"MLSD and LIST refused", {{"mlsd_refuse", dest}, {"list_refuse", dest}}, false},
        {"MLSD broken off, LIST refused", {{"mlsd_break", dest}, {"list_refuse", dest}}, false},
        {"no MLSD, LIST refused", {{"no_mlsd", true}, {"list_refuse", dest}}, false},
        {"nothing listed, no SIZE", {{"mlsd_refuse", dest}, {"list_refuse", dest}, {"no_size", true}}, false, true},
        {"nothing listed, neither SIZE nor MDTM",
         {{"mlsd_refuse", dest}, {"list_refuse", dest}, {"no_size", true}, {"no_mdtm", true}},
         false,
         true,
         true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        QJsonObject script = k.Script;
        script["mdtm_folders"] = true;
        TFtpTestServer server(TFtpTestServer::Hostile, script);
        writeFile(server.HomePath("dest/NEW.txt"), "old new, longer than the new");
        writeFile(server.HomePath("dest/Mixed.txt"), "old mixed");
        QDir().mkpath(server.HomePath("dest/Album"));
        TFakeFiles files;
        files.Data = {{1, "new"}, {2, "mixed"}, {3, "fresh"}, {4, "album"}};
        const std::vector<TFtpUploadItem> plan = {{false, 1, "NEW.txt", -1},
                                                  {false, 2, "Mixed.txt", -1},
                                                  {false, 3, "fresh.txt", -1},
                                                  {false, 4, "Album", -1}};
        TFtpClient client;
        client.SetConnection(server.Connection());
        TRunLog log;
        log.Answers = {rrReplace, rrSkip};
        if (k.Unknown)
            log.Answers.push_back(rrReplace);
        TFtpUploadRun run(client, files.Link, log.Environment());
        run.RemoteDir = "/dest";
        const bool ok = run.Run(plan);
        const QString lines = log.Lines.join('\n');
        EXPECT_TRUE(ok) << lines.toStdString();
        QStringList prompts{"NEW.txt -> NEW (2).txt", "Mixed.txt -> Mixed (2).txt"};
        QStringList standing{"NEW.txt", "Mixed.txt"};
        if (k.Unknown) {
            prompts << "fresh.txt -> fresh (2).txt";
            standing << "fresh.txt";
        }
        prompts << "Album -> Album (2)";
        standing << (k.AlbumReplace ? "Album" : "Album (no Replace)");
        EXPECT_EQ(log.Prompts, prompts) << lines.toStdString();
        EXPECT_EQ(log.Standing, standing) << lines.toStdString();
        EXPECT_TRUE(QFileInfo(server.HomePath("dest/Album")).isDir());
        EXPECT_EQ(readFile(server.HomePath("dest/NEW.txt")), "new");
        EXPECT_EQ(readFile(server.HomePath("dest/Mixed.txt")), "old mixed");
        EXPECT_EQ(readFile(server.HomePath("dest/fresh.txt")), "fresh");
        // Where the server cannot say what stands there, the lines say what may have been.
        EXPECT_TRUE(log.Lines.contains(FtpClientText(k.Unknown ? 64 : 46))) << lines.toStdString();
        EXPECT_TRUE(log.Lines.contains(FtpClientText(k.Unknown ? 65 : 49))) << lines.toStdString();
        EXPECT_TRUE(leftovers(server.Home()).isEmpty()) << leftovers(server.Home()).join(' ').toStdString();
        // Said once, naming the folder, with the server's reply.
        const QStringList unlisted = log.Lines.filter("cannot be listed");
        if (k.Listed) {
            EXPECT_TRUE(unlisted.isEmpty()) << lines.toStdString();
        } else {
            ASSERT_EQ(unlisted.size(), 1) << lines.toStdString();
            EXPECT_TRUE(QRegularExpression("^The folder /dest cannot be listed \\(server: (550|426) [^)]*\\): each "
                                           "name is asked of the server before a file is written under it\\.$")
                            .match(unlisted[0])
                            .hasMatch())
                << lines.toStdString();
        }
        EXPECT_EQ(log.Lines.filter("neither SIZE nor MDTM").size(), k.Unknown ? 1 : 0) << lines.toStdString();
    }
}

// "a b c.txt" and DLINK.txt stand in the destination, and the server's MLSD does not say
// what they are (no type fact, which a server need not give) or holds a line that is no
// entry. Such a listing is no listing of the folder: the plain LIST is read instead, and
// where that fails too the folder is named in a warning and each name asked of the server.
// Either way each standing name gets the question as a file does (Replace, then Skip), and
// the last line counts the file skipped.
TEST(FtpUpload, AListingThatDoesNotSayWhatStandsThereIsNoListing)
{
    const QJsonArray dest{"/dest"};
    const QJsonArray untyped{"size=24;modify=20240101000000; a b c.txt", "size=8;modify=20240101000000; DLINK.txt",
                             "size=9; other.txt"};
    const QJsonArray unreadable{"type=file;size=24; a b c.txt", "DLINK.txt", "type=file;size=9; other.txt"};
    struct Case {
        const char *Name;
        QJsonObject Script;
        QString Warning;  // the folder's warning, empty: none (the plain listing was read)
    } cases[] = {
        {"MLSD without type facts", {{"mlsd", QJsonObject{{"/dest", untyped}}}}, {}},
        {"MLSD without type facts, LIST refused",
         {{"mlsd", QJsonObject{{"/dest", untyped}}}, {"list_refuse", dest}},
         "The folder /dest cannot be listed (its MLSD listing does not say what 3 of its entries are; LIST: server: "
         "550 LIST refused by the script.): each name is asked of the server before a file is written under it."},
        {"MLSD with a line that is no entry", {{"mlsd", QJsonObject{{"/dest", unreadable}}}}, {}},
        {"MLSD with a line that is no entry, LIST refused",
         {{"mlsd", QJsonObject{{"/dest", unreadable}}}, {"list_refuse", dest}},
         "The folder /dest cannot be listed (its MLSD listing holds 1 line that cannot be read; LIST: server: 550 "
         "LIST refused by the script.): each name is asked of the server before a file is written under it."},
        {"LIST with a line that is no entry",
         {{"no_mlsd", true},
          {"list", QJsonObject{{"/dest", QJsonArray{"-rw-r--r--   1 user  group  24 Jan 01  2000 a b c.txt",
                                                    "DLINK.txt, which is no line of a listing",
                                                    "-rw-r--r--   1 user  group   8 Jan 01  2000 DLINK.txt"}}}}},
         "The folder /dest cannot be listed (its LIST listing holds a line that cannot be read): each name is asked "
         "of the server before a file is written under it."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        TFtpTestServer server(TFtpTestServer::Hostile, k.Script);
        writeFile(server.HomePath("dest/a b c.txt"), "old abc, longer than new");
        writeFile(server.HomePath("dest/DLINK.txt"), "old link");
        TFakeFiles files;
        files.Data = {{1, "new abc"}, {2, "new link"}, {3, "fresh"}};
        const std::vector<TFtpUploadItem> plan = {
            {false, 1, "a b c.txt", -1}, {false, 2, "DLINK.txt", -1}, {false, 3, "fresh.txt", -1}};
        TFtpClient client;
        client.SetConnection(server.Connection());
        TRunLog log;
        log.Answers = {rrReplace, rrSkip};
        TFtpUploadRun run(client, files.Link, log.Environment());
        run.RemoteDir = "/dest";
        const bool ok = run.Run(plan);
        const QString lines = log.Lines.join('\n');
        EXPECT_TRUE(ok) << lines.toStdString();
        EXPECT_EQ(log.Prompts, QStringList({"a b c.txt -> a b c (2).txt", "DLINK.txt -> DLINK (2).txt"}))
            << lines.toStdString();
        EXPECT_EQ(log.Standing, QStringList({"a b c.txt", "DLINK.txt"})) << lines.toStdString();
        EXPECT_EQ(readFile(server.HomePath("dest/a b c.txt")), "new abc");
        EXPECT_EQ(readFile(server.HomePath("dest/DLINK.txt")), "old link");
        EXPECT_EQ(readFile(server.HomePath("dest/fresh.txt")), "fresh");
        EXPECT_EQ(log.Lines.filter(FtpClientText(46)).size(), 1) << lines.toStdString();
        EXPECT_EQ(log.Lines.filter(FtpClientText(49)).size(), 1) << lines.toStdString();
        const QStringList warned = log.Lines.filter("cannot be listed");
        if (k.Warning.isEmpty())
            EXPECT_TRUE(warned.isEmpty()) << lines.toStdString();
        else
            EXPECT_EQ(warned, QStringList{k.Warning}) << lines.toStdString();
        EXPECT_EQ(log.Lines.back(), "2 of 3 files were uploaded; 1 was skipped.") << lines.toStdString();
        EXPECT_TRUE(leftovers(server.Home()).isEmpty()) << leftovers(server.Home()).join(' ').toStdString();
    }
}

// Nine files go to /dest, where only NEW.txt stands. What each line says of a name is what
// the server said of it: where it was listed, or asked by SIZE, the standing file is written
// over or skipped and said so; where it answers neither SIZE nor MDTM in a folder it does not
// list, each name is asked about and its line says what may have been, never that a file was
// replaced. Skipped files are counted in the last line.
TEST(FtpUpload, TheLinesOfANameSayOnlyWhatTheServerSaidOfIt)
{
    const QJsonArray dest{"/dest"};
    const QJsonObject unlisted{{"mlsd_refuse", dest}, {"list_refuse", dest}};
    QJsonObject unanswered = unlisted;
    unanswered["no_size"] = true;
    unanswered["no_mdtm"] = true;
    struct Case {
        const char *Name;
        QJsonObject Script;
        TRenameResult Answer;
        int Prompts;
        QStringList Said;       // the lines said of the names, each with how often
        QStringList Replaced;   // the environment's Replaced calls: path and whether a file stood there
        QString Last;
    } cases[] = {
        {"listed, Skip", {}, rrSkip, 1, {"Skipped: the name exists on the server. x1"}, {},
         "8 of 9 files were uploaded; 1 was skipped."},
        {"asked by SIZE, Replace All", unlisted, rrReplaceAll, 1, {"The existing file is replaced. x1"},
         {"/dest/NEW.txt known"}, "All files were uploaded."},
        {"neither SIZE nor MDTM, Replace All", unanswered, rrReplaceAll, 1,
         {"The file of that name is written over, if one stood there. x9"},
         {"/dest/f1.txt unsure", "/dest/f2.txt unsure", "/dest/f3.txt unsure", "/dest/f4.txt unsure",
          "/dest/NEW.txt unsure", "/dest/f6.txt unsure", "/dest/f7.txt unsure", "/dest/f8.txt unsure",
          "/dest/f9.txt unsure"},
         "All files were uploaded."},
        {"neither SIZE nor MDTM, Skip All", unanswered, rrSkipAll, 1,
         {"Skipped: a file of that name may stand on the server. x9"}, {},
         "0 of 9 files were uploaded; 9 were skipped."},
    };
    const QStringList lineTexts{FtpClientText(46), FtpClientText(49), FtpClientText(64), FtpClientText(65)};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        TFtpTestServer server(TFtpTestServer::Hostile, k.Script);
        writeFile(server.HomePath("dest/NEW.txt"), "old, longer than the new");
        TFakeFiles files;
        std::vector<TFtpUploadItem> plan;
        for (int n = 1; n <= 9; ++n) {
            files.Data[TFileId(n)] = QByteArray::number(n);
            plan.push_back({false, TFileId(n), n == 5 ? QString("NEW.txt") : QString("f%1.txt").arg(n), -1});
        }
        TFtpClient client;
        client.SetConnection(server.Connection());
        TRunLog log;
        log.Answers = {k.Answer};
        TFtpUploadEnvironment env = log.Environment();
        QStringList replaced;
        env.Replaced = [&](const QString &Path, bool Known) { replaced << Path + (Known ? " known" : " unsure"); };
        TFtpUploadRun run(client, files.Link, env);
        run.RemoteDir = "/dest";
        const bool ok = run.Run(plan);
        const QString lines = log.Lines.join('\n');
        EXPECT_TRUE(ok) << lines.toStdString();
        EXPECT_EQ(log.Prompts.size(), k.Prompts) << lines.toStdString();
        QStringList said;
        for (const QString &t : lineTexts)
            if (const qsizetype n = log.Lines.count(t))
                said << QString("%1 x%2").arg(t).arg(n);
        EXPECT_EQ(said, k.Said) << lines.toStdString();
        EXPECT_EQ(replaced, k.Replaced) << lines.toStdString();
        EXPECT_EQ(log.Lines.back(), k.Last) << lines.toStdString();
        EXPECT_EQ(run.Skipped(), k.Answer == rrSkip ? 1 : k.Answer == rrSkipAll ? 9 : 0);
        const bool skipped = k.Answer == rrSkip || k.Answer == rrSkipAll;
        EXPECT_EQ(readFile(server.HomePath("dest/NEW.txt")), skipped ? "old, longer than the new" : "5");
        for (int n : {1, 9})
            EXPECT_EQ(QFile::exists(server.HomePath(QString("dest/f%1.txt").arg(n))), k.Answer != rrSkipAll);
    }
}
