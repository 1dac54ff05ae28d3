// The FTP output and browser against a real server over TLS (vsftpd, logins and data
// connections encrypted): found files go up as a tree with names in many scripts, are listed,
// come back down and are replaced, every byte the same, through the routines the wizard's FTP
// pages use. The server's self-made certificate is accepted only after its fingerprint was
// shown and confirmed, and is pinned from then on.
#include "VsftpdServer.h"
#include "_shared_units/units/uMessages.h"
#include "core/uSecretStore.h"
#include "core/uSettings.h"
#include "recovery/ftp/uFtpDownload.h"
#include "recovery/ftp/uFtpSession.h"
#include "recovery/ftp/uFtpUpload.h"
#include "recovery/uRecoveryFileTree.h"
#include "tests/recovery/FakeLink.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <map>

namespace {

QByteArray pattern(qint64 n, int seed)
{
    QByteArray b(n, '\0');
    for (qint64 i = 0; i < n; ++i)
        b[i] = char((i * 29 + seed + i / 1021) & 0xFF);
    return b;
}

// The found files: a folder with a sub-folder, names in Latin, Cyrillic, Japanese and with
// blanks; sizes around the 128 KiB block and one of several blocks.
struct TFoundTree {
    TFakeLink Disk;
    explicit TFoundTree(int Seed)
    {
        Disk.Entries[1] = {"Fotos Ü", true, {}, {2, 3, 4, 7}};
        Disk.Entries[2] = {"leer.txt", false, {}};
        Disk.Entries[3] = {"block.bin", false, pattern(131072, Seed)};
        Disk.Entries[4] = {"Ünter ordner", true, {}, {5, 6}};
        Disk.Entries[5] = {"über.bin", false, pattern(131073, Seed + 1)};
        Disk.Entries[6] = {"日本語 メモ.txt", false, pattern(4000 + Seed, Seed + 2)};
        Disk.Entries[7] = {"Грамота.doc", false, pattern(1048576 + 7 - Seed, Seed + 3)};
        Disk.Entries[8] = {"naïve café.txt", false, pattern(10 + Seed, Seed + 4)};
        Disk.Select(1);
        Disk.Select(8);
    }
    // The files as they must arrive, by path below the destination.
    std::map<QString, QByteArray> Expected() const
    {
        const auto d = [&](int n) { return Disk.Entries.at(n).Data; };
        return {{"Fotos Ü/leer.txt", d(2)},
                {"Fotos Ü/block.bin", d(3)},
                {"Fotos Ü/Ünter ordner/über.bin", d(5)},
                {"Fotos Ü/Ünter ordner/日本語 メモ.txt", d(6)},
                {"Fotos Ü/Грамота.doc", d(7)},
                {"naïve café.txt", d(8)}};
    }
};

struct TUploadLog {
    QStringList Lines;
    int Errors = 0;
    QStringList Prompts;
    TRenameResult Answer = rrSkip;
    TFtpUploadEnvironment Environment()
    {
        TFtpUploadEnvironment e;
        e.Log = [this](const QString &t, TFtpLogKind k) {
            Lines << t;
            Errors += k == TFtpLogKind::Error;
        };
        e.FileExists = [this](const QString &Name, const QString &, const QString &, const QString &Proposal, bool,
                              QString &NewName) {
            Prompts << Name;
            NewName = Proposal;
            return Answer;
        };
        return e;
    }
};

// The upload page's run: the selection as the file tree of the wizard, its checked rows as
// the plan, sent into /upload.
bool Upload(TFtpClient &Client, TFoundTree &Found, TUploadLog &Log)
{
    TRecoveryFileTree tree(Found.Disk.Link);
    tree.ClearTree("upload");
    tree.AddFilesToList();
    TFtpUploadRun run(Client, Found.Disk.Link, Log.Environment());
    run.RemoteDir = "/upload";
    return run.Run(FtpUploadItems(tree));
}

// The options page's values for the server: TLS, anonymous, passive.
TFtpConnection FormConnection(int Port)
{
    TFtpFormValues v;
    v.ServerName = QStringLiteral("127.0.0.1:%1").arg(Port);
    v.UserName = "anonymous";
    v.Password = "plendor@example.com";
    TFtpConnection c;
    QString error;
    EXPECT_TRUE(MakeFtpConnection(v, c, error)) << error.toStdString();
    c.TimeoutSeconds = 60;
    return c;
}

struct FtpTlsServer : ::testing::Test {
    void SetUp() override
    {
        ASSERT_FALSE(Server.Failed()) << Server.Unavailable().toStdString();
        if (!Server.Unavailable().isEmpty())
            GTEST_SKIP() << "vsftpd cannot run here: " << Server.Unavailable().toStdString();
        SetSecretStoreMemoryOnly(true);
        SavedPins = Master_FTP_PinnedKeys;
        Master_FTP_PinnedKeys.clear();
        OldHandler = SetMessageHandler([this](const TMsgRequest &r) {
            Questions << r.Text;
            // The user compares the fingerprint shown with the one the administrator gave.
            return Confirm && r.Text.contains(Server.Fingerprint(), Qt::CaseInsensitive) ? mbYes : mbNo;
        });
    }
    void TearDown() override
    {
        if (!Server.Unavailable().isEmpty())
            return;
        SetMessageHandler(OldHandler);
        Master_FTP_PinnedKeys = SavedPins;
    }

    TVsftpdServer Server;
    QString SavedPins;
    TMsgHandler OldHandler;
    QStringList Questions;
    bool Confirm = false;
};

TEST_F(FtpTlsServer, TheSelfMadeCertificateIsTrustedOnlyAfterItsFingerprintIsConfirmed)
{
    ASSERT_FALSE(Server.Fingerprint().isEmpty());
    TFtpClient c;
    c.SetConnection(FormConnection(Server.Port()));
    // Refused by the user: no login, nothing pinned.
    EXPECT_EQ(OpenTrusted(c).Status, TFtpStatus::Untrusted);
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions[0].contains(Server.Fingerprint(), Qt::CaseInsensitive)) << Questions[0].toStdString();
    EXPECT_TRUE(FtpPinFor("127.0.0.1", Server.Port()).isEmpty());

    // Confirmed: pinned, and a later connection of the options page goes in without a question.
    Confirm = true;
    c.SetConnection(FormConnection(Server.Port()));
    ASSERT_TRUE(OpenTrusted(c).ok());
    EXPECT_EQ(Questions.size(), 2);
    const QString pin = FtpPinFor("127.0.0.1", Server.Port());
    EXPECT_TRUE(pin.startsWith("sha256//")) << pin.toStdString();
    c.Close();
    TFtpClient again;
    again.SetConnection(FormConnection(Server.Port()));
    EXPECT_EQ(again.Connection().PinnedKey, pin);
    ASSERT_TRUE(OpenTrusted(again).ok());
    EXPECT_EQ(Questions.size(), 2);
}

TEST_F(FtpTlsServer, ATreeGoesUpIsListedComesBackAndIsReplacedByteIdentical)
{
    Confirm = true;
    TFtpClient client;
    client.SetConnection(FormConnection(Server.Port()));
    ASSERT_TRUE(OpenTrusted(client).ok());
    client.Close();

    // Up.
    TFoundTree first(1);
    TUploadLog log;
    ASSERT_TRUE(Upload(client, first, log)) << log.Lines.join('\n').toStdString();
    EXPECT_EQ(log.Errors, 0);
    EXPECT_EQ(plendor::test::filesBelow(Server.Root() + "/upload"), first.Expected());

    // Listed as the browser lists it (vsftpd knows no MLSD: the plain listing).
    ASSERT_TRUE(client.Open().ok());
    TFtpListing listing;
    ASSERT_TRUE(client.List("/upload/Fotos Ü", listing).ok());
    std::map<QString, qint64> listed;
    for (const TFtpEntry &e : listing.Entries)
        listed[e.FileName] = e.IsDirectory() ? -2 : e.Size;
    EXPECT_EQ(listed, (std::map<QString, qint64>{{"leer.txt", 0},
                                                 {"block.bin", 131072},
                                                 {"Ünter ordner", -2},
                                                 {"Грамота.doc", 1048576 + 7 - 1}}));

    // Down, as the browser's download does, into an empty folder.
    QTemporaryDir local;
    QStringList downloadLog;
    TFtpDownloadEnvironment env = SystemFtpDownloadEnvironment(first.Disk.Link);
    env.Log = [&](const QString &t) { downloadLog << t; };
    TFtpDownload download(client, env);
    ASSERT_EQ(download.Begin(local.path()), QString());
    ASSERT_TRUE(download.DownloadFolder("/upload/Fotos Ü", local.path())) << downloadLog.join('\n').toStdString();
    ASSERT_TRUE(download.DownloadFile("/upload/naïve café.txt", "naïve café.txt", local.path(), 11));
    EXPECT_EQ(download.Failures(), 0);
    EXPECT_EQ(plendor::test::filesBelow(local.path()), first.Expected());
    client.Close();

    // Replaced: other contents, one shorter and one longer than before; the user answers
    // Replace for every name already there.
    TFoundTree second(5);
    TUploadLog again;
    again.Answer = rrReplaceAll;
    ASSERT_TRUE(Upload(client, second, again)) << again.Lines.join('\n').toStdString();
    EXPECT_FALSE(again.Prompts.isEmpty());
    EXPECT_EQ(plendor::test::filesBelow(Server.Root() + "/upload"), second.Expected());

    // Every data connection went over TLS: the server refuses any other, and saw protection
    // level P asked for.
    EXPECT_TRUE(Server.Log().contains("\"PROT P\"")) << Server.Log().right(2000).toStdString();
}

}  // namespace
