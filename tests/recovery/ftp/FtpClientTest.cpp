// The FTP client against local servers: plain, TLS with a certificate of the test's own
// making, and a scripted hostile server.
#include "FtpTestServer.h"
#include "recovery/ftp/uFtpNames.h"
#include "recovery/ftp/uFtpSession.h"
#include "_shared_units/units/uMessages.h"
#include "core/uSecretStore.h"
#include "core/uSettings.h"

#include <QDirIterator>
#include <gtest/gtest.h>

namespace {

// Byte i is (i*31 + seed + i/4096) & 0xFF, so each 4096-byte block is shifted by one against the
// last and two seeds give different content of the same length. With seed 7, byte 0 is 7 and byte
// 4096 is (126976 + 7 + 1) & 0xFF = 8.
QByteArray pattern(qint64 n, int seed = 7)
{
    QByteArray b(n, '\0');
    for (qint64 i = 0; i < n; ++i)
        b[i] = char((i * 31 + seed + i / 4096) & 0xFF);
    return b;
}

// Returns a reader that serves slices of its own copy of b, so it can outlive the caller's array.
// ShortBy moves the end earlier: with 300000 bytes and ShortBy 1000, end is 299000, and any read
// at or past it gets an empty chunk although the upload was told 300000.
TFtpSourceRead fromBytes(const QByteArray &b, qint64 ShortBy = 0)
{
    return [b, ShortBy](qint64 at, qint64 max) {
        TFtpChunk c;
        const qint64 end = b.size() - ShortBy;
        if (at < end)
            c.Data = b.mid(at, std::min(max, end - at));
        return c;
    };
}

QByteArray readFile(const QString &p)
{
    QFile f(p);
    // The open result is not checked, so a missing file reads as an empty array and fails the
    // comparison instead of stopping the test.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Walks every subfolder and also takes hidden files, so a temporary file the client left anywhere
// under home is found. An empty list means no upload left one behind.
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

TEST(FtpClient, UploadsAreByteIdenticalAndReplaceLeavesOnlyTheNewContent)
{
    TFtpTestServer server(TFtpTestServer::Plain);
    ASSERT_GT(server.Port(), 0);
    TFtpClient c;
    c.SetConnection(server.Connection());
    ASSERT_TRUE(c.Open().ok());
    ASSERT_TRUE(c.MakeDir("/sub").ok());
    struct Case {
        QString Name;
        qint64 Size;
    } cases[] = {{"empty.bin", 0}, {"exact.bin", 131072}, {"one more.bin", 131073}, {"Грамота ü.txt", 5000}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name.toStdString());
        const QByteArray data = pattern(k.Size);
        ASSERT_TRUE(c.Upload("/sub", k.Name, k.Size, fromBytes(data)).ok());
        EXPECT_EQ(readFile(server.HomePath("sub/" + k.Name)), data);
    }
    // A longer file replaced by a shorter one: nothing of the old tail stays (no append).
    const QByteArray shorter = pattern(1000, 99);
    ASSERT_TRUE(c.Upload("/sub", "exact.bin", shorter.size(), fromBytes(shorter)).ok());
    EXPECT_EQ(readFile(server.HomePath("sub/exact.bin")), shorter);
    EXPECT_TRUE(leftovers(server.Home()).isEmpty());
}

TEST(FtpClient, AShortReadOrAnAbortLeavesNeitherFinalNorTemporaryFile)
{
    TFtpTestServer server(TFtpTestServer::Plain);
    TFtpClient c;
    c.SetConnection(server.Connection());
    ASSERT_TRUE(c.Open().ok());
    const QByteArray data = pattern(300000);
    // The source runs dry 1000 bytes early, so the client must fail locally and report the 299000
    // bytes it actually got.
    TFtpResult r = c.Upload("/", "short.bin", data.size(), fromBytes(data, 1000));
    EXPECT_EQ(r.Status, TFtpStatus::LocalFailed);
    EXPECT_TRUE(r.Message.contains("299000"));

    // The abort comes from the data source in the middle of the file, as a button would.
    TFtpSourceRead abortingRead = [&](qint64 at, qint64 max) {
        if (at >= 131072)
            c.Abort();
        return fromBytes(data)(at, max);
    };
    r = c.Upload("/", "aborted.bin", data.size(), abortingRead);
    EXPECT_EQ(r.Status, TFtpStatus::Aborted);
    // Both failures must remove the partly written upload as well as its temporary file.
    EXPECT_FALSE(QFile::exists(server.HomePath("short.bin")));
    EXPECT_FALSE(QFile::exists(server.HomePath("aborted.bin")));
    EXPECT_TRUE(leftovers(server.Home()).isEmpty());
}

TEST(FtpClient, CommandsListAndRefuseBadNames)
{
    TFtpTestServer server(TFtpTestServer::Plain);
    TFtpClient c;
    c.SetConnection(server.Connection());
    ASSERT_TRUE(c.Open().ok());
    EXPECT_EQ(c.EntryPath(), "/");
    ASSERT_TRUE(c.MakeDir("/a").ok());
    ASSERT_TRUE(c.MakeDir("/a/b c").ok());
    ASSERT_TRUE(c.Upload("/a", "f.txt", 3, fromBytes("abc")).ok());
    EXPECT_TRUE(c.ChangeDir("/a/b c").ok());
    EXPECT_EQ(c.ChangeDir("/missing").Status, TFtpStatus::Refused);
    TFtpListing l;
    ASSERT_TRUE(c.List("/a", l).ok());
    ASSERT_EQ(l.Entries.size(), 2u);
    ASSERT_TRUE(c.Rename("/a/f.txt", "/a/g.txt").ok());
    EXPECT_TRUE(QFile::exists(server.HomePath("a/g.txt")));
    ASSERT_TRUE(c.Delete("/a/g.txt").ok());
    ASSERT_TRUE(c.RemoveDir("/a/b c").ok());
    EXPECT_FALSE(QFileInfo::exists(server.HomePath("a/b c")));
    // A CR LF that would smuggle a second command, a ".." segment and a segment of 200 ü (400
    // bytes in UTF-8). Each must be refused as BadName both as a path for MakeDir and as the name
    // given to Upload.
    for (const QString bad : {QString("/a/x\r\nDELE y"), QString("/a/.."), QString("/a/") + QString(200, QChar(0x00FC))}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(c.MakeDir(bad).Status, TFtpStatus::BadName);
        EXPECT_EQ(c.Upload("/a", RemoteLastSegment(bad), 1, fromBytes("x")).Status, TFtpStatus::BadName);
    }
    // Every command above went over the one login, and Close ends it.
    c.Close();
    EXPECT_EQ(server.Sessions("DISCONNECT").join(", ").toStdString(), "LOGIN user, DISCONNECT");
}

TEST(FtpClient, TlsIsRequiredAndASelfMadeCertificateOnlyPassesPinned)
{
    {
        // A server without encryption is refused unless plain FTP was chosen.
        TFtpTestServer plain(TFtpTestServer::Plain);
        // The same connection asking for TLS from a server without it gives NoTls. Only an
        // explicit switch to Plain on the same client opens it.
        TFtpConnection conn = plain.Connection();
        conn.Security = TFtpSecurity::Tls;
        TFtpClient c;
        c.SetConnection(conn);
        EXPECT_EQ(c.Open().Status, TFtpStatus::NoTls);
        conn.Security = TFtpSecurity::Plain;
        c.SetConnection(conn);
        EXPECT_TRUE(c.Open().ok());
    }
    TFtpTestServer tls(TFtpTestServer::Tls);
    TFtpClient c;
    c.SetConnection(tls.Connection());
    // Without a pin, the self-made certificate is Untrusted. ProbeServerKey still reads the key: a
    // pin in "sha256//" form and a fingerprint of 32 colon-separated groups.
    EXPECT_EQ(c.Open().Status, TFtpStatus::Untrusted);
    const TFtpServerKey key = c.ProbeServerKey();
    ASSERT_TRUE(key.Result.ok()) << key.Result.Message.toStdString();
    ASSERT_TRUE(key.Pin.startsWith("sha256//"));
    EXPECT_EQ(key.Fingerprint.count(':'), 31);

    TFtpConnection pinned = tls.Connection();
    // A pin of the right form but for another key is still refused; only the probed pin opens.
    pinned.PinnedKey = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    c.SetConnection(pinned);
    EXPECT_EQ(c.Open().Status, TFtpStatus::Untrusted);
    pinned.PinnedKey = key.Pin;
    c.SetConnection(pinned);
    ASSERT_TRUE(c.Open().ok());
    // Commands over the pinned control connection. (pyftpdlib's TLS data channel fails with
    // libcurl in both modes, so transfers over TLS are not exercised against it.)
    ASSERT_TRUE(c.MakeDir("/made over tls").ok());
    EXPECT_TRUE(QFileInfo(tls.HomePath("made over tls")).isDir());
}

TEST(FtpClient, TrustIsAskedOncePerServerKeyAndAChangedKeyIsAskedAgain)
{
    // Keeps secrets in memory and empties the stored pins so no earlier pin skips the question.
    // The pins and the message handler are put back at the end.
    SetSecretStoreMemoryOnly(true);
    const QString savedPins = Master_FTP_PinnedKeys;
    Master_FTP_PinnedKeys.clear();
    QStringList asked;
    TMsgButton answer = mbNo;
    const TMsgHandler old = SetMessageHandler([&](const TMsgRequest &r) {
        asked << r.Text;
        return answer;
    });
    TFtpTestServer tls(TFtpTestServer::Tls);
    TFtpClient c;
    struct Step {
        const char *Name;
        QString StoredPin;  // before the step; "keep": as the last step left it
        TMsgButton Answer;
        TFtpStatus Result;
        int Questions;      // asked in this step
        const char *Wording;
    } steps[] = {
        {"refused by the user", "", mbNo, TFtpStatus::Untrusted, 1, "vouches"},
        {"accepted and pinned", "", mbYes, TFtpStatus::Ok, 1, "vouches"},
        {"pinned: not asked again", "keep", mbNo, TFtpStatus::Ok, 0, ""},
        {"another key than the pinned one", "127.0.0.1:%1=sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
         mbNo, TFtpStatus::Untrusted, 1, "another key"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.Name);
        if (QString(s.StoredPin) != "keep")
            Master_FTP_PinnedKeys = QString(s.StoredPin).arg(tls.Port());
        TFtpConnection conn = tls.Connection();
        // The pin is read back from the stored pins on every step. Step three opens without a
        // question only because step two's "yes" stored the server's pin.
        conn.PinnedKey = FtpPinFor(conn.Host, conn.Port);
        c.SetConnection(conn);
        answer = s.Answer;
        asked.clear();
        // The handler counts the questions. The wording checks tell a first question ("vouches")
        // apart from the question about a changed key ("another key").
        EXPECT_EQ(OpenTrusted(c).Status, s.Result);
        ASSERT_EQ(asked.size(), s.Questions);
        if (s.Questions)
            EXPECT_TRUE(asked[0].contains(s.Wording)) << asked[0].toStdString();
    }
    // The user's answer "no" to a changed key keeps the old pin.
    EXPECT_TRUE(Master_FTP_PinnedKeys.contains("AAAA"));
    SetMessageHandler(old);
    Master_FTP_PinnedKeys = savedPins;
}
