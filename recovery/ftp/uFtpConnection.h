#pragma once
// TFtpClient: one FTP connection of a wizard page, on one libcurl easy handle (which keeps
// the control connection open between commands).
//
// Security: the connection is encrypted (explicit TLS, AUTH TLS, for the login and every
// data connection) and the server's certificate is checked against the system's trusted
// authorities and the host name. A server with a certificate of its own making is accepted
// only through its public key pinned after the user confirmed its fingerprint. Plain FTP,
// which sends the password and the files readable to anyone on the way, is used only when
// the user chose it.
//
// Every command is blocking for its caller. Called on the user-interface thread, the
// transfer runs on a worker thread while the caller pumps events, so the window stays live
// and Abort (from a button) ends the running transfer; progress is reported on the caller's
// thread. Remote paths are absolute ("/a/b"); every name is checked (CheckRemoteName) before
// it is sent.
#include "recovery/ftp/uFtpListing.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

enum class TFtpSecurity { Tls, Plain };
enum class TFtpProxyType { Socks5, HttpConnect };

struct TFtpConnection {
    QString Host;
    int Port = 21;
    QString UserName;
    QString Password;
    bool PassiveMode = true;
    TFtpSecurity Security = TFtpSecurity::Tls;
    QString PinnedKey;   // "sha256//<base64>": the server's key the user accepted
    QString CAFile;      // extra trusted authorities (empty: the system's)
    bool UseProxy = false;
    TFtpProxyType ProxyType = TFtpProxyType::Socks5;
    QString ProxyHost;
    int ProxyPort = 1080;
    QString ProxyUserName;
    QString ProxyPassword;
    int TimeoutSeconds = 30;  // connecting, and a transfer that moves no byte for this long
};

// What stands under a name, asked of the server by that name alone.
enum class TFtpNameState {
    Free,     // the server has no file of that name (SIZE and MDTM refused for it)
    File,     // a file stands there
    Other,    // something stands there that SIZE does not call a file (MDTM answers for it)
    Unknown,  // the server answers neither SIZE nor MDTM
};

enum class TFtpStatus {
    Ok,
    Refused,        // the server answered with a failure (no such folder, no right, ...)
    Untrusted,      // the certificate could not be checked (self-made, wrong host) or the pin differs
    NoTls,          // the server offers no encryption
    LoginFailed,
    ConnectFailed,
    LocalFailed,    // a local file or the found file's data could not be read or written
    BadName,        // a name refused before sending (CheckRemoteName)
    Aborted,
    Failed,
};

struct TFtpResult {
    TFtpStatus Status = TFtpStatus::Ok;
    QString Message;  // for the log: what failed, with the server's reply when there was one
    bool ok() const { return Status == TFtpStatus::Ok; }
};

// The found file's data for an upload: called on the transfer thread with the offset and the
// most bytes wanted; gives the bytes read (fewer only at the end) or Ok false with a message.
struct TFtpChunk {
    QByteArray Data;
    bool Ok = true;
    QString Message;
};
using TFtpSourceRead = std::function<TFtpChunk(qint64 Offset, qint64 MaxBytes)>;

// The key and fingerprint a server presented, for the user to confirm.
struct TFtpServerKey {
    TFtpResult Result;
    QString Pin;          // "sha256//<base64 of the SHA-256 of the public key>"
    QString Fingerprint;  // the certificate's SHA-256, "AB:CD:..."
    QString Subject;
};

class TFtpClient {
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient &) = delete;
    TFtpClient &operator=(const TFtpClient &) = delete;

    void SetConnection(const TFtpConnection &Connection);
    const TFtpConnection &Connection() const { return FConnection; }

    // Connects and logs in; the folder the login ends in becomes EntryPath.
    TFtpResult Open();
    bool IsConnected() const { return FConnected; }
    QString EntryPath() const { return FEntryPath; }
    // Ends the connection (QUIT when it can).
    void Close();
    // Ends the running transfer at its next step; any thread. Cleared by the next Open.
    void Abort();
    bool IsAborted() const { return FAbort.load(); }

    // Checks that Folder can be entered (CWD).
    TFtpResult ChangeDir(const QString &Folder);
    // The folder's entries: MLSD, or the plain LIST (parsed by libcurl) on a server that does
    // not know MLSD, or where MLSD of the folder fails (refused, or its data broken off) or is
    // not whole (entries without their type, lines that are no entry). A failure of both
    // gives MLSD's reason; where MLSD was not whole, what it left out and LIST's reason
    // (Listing then keeps the counts of what was left out).
    TFtpResult List(const QString &Folder, TFtpListing &Listing);
    // The plain LIST only; links are told apart from what they point to.
    TFtpResult ListPlain(const QString &Folder, TFtpListing &Listing);
    // List, with every entry the plain listing shows as a link marked as a link: what a
    // walk (delete, download) uses, so that it never follows one.
    TFtpResult ListForWalk(const QString &Folder, TFtpListing &Listing);
    // Whether a file stands at Path, for a folder that cannot be listed: SIZE, then MDTM. A
    // failure is the connection's (no answer to read). IgnoreAbort: asked also after a stop.
    TFtpResult NameOnServer(const QString &Path, TFtpNameState &State, bool IgnoreAbort = false);
    TFtpResult MakeDir(const QString &Path);
    TFtpResult Rename(const QString &From, const QString &To);
    TFtpResult Delete(const QString &Path);
    TFtpResult RemoveDir(const QString &Path);
    // Sends Size bytes from Read to Folder/Name: STOR to a temporary name in Folder, then
    // RNFR/RNTO to Name, which replaces a file of that name. Replace: a file stands at Name,
    // spelt as the server lists it, and is to be written over, also on a server that refuses
    // the rename onto a taken name (it is moved aside and deleted once the new one stands).
    // On any failure, a short read or an abort the temporary file is deleted and Name is left
    // as it was. Where the server refuses what puts it back (the old file under its name, the
    // temporary's deletion, each step tried again a few times), the reason says where each
    // file is kept.
    TFtpResult Upload(const QString &Folder, const QString &Name, qint64 Size, const TFtpSourceRead &Read,
                      bool Replace = false);
    // RETR of Path into the open file descriptor Fd; more than Limit bytes (when >= 0) fail it.
    TFtpResult Download(const QString &Path, int Fd, qint64 Limit = -1);

    // Connects without verification and without the user's login only to learn the server's
    // key, so the user can decide whether to trust it.
    TFtpServerKey ProbeServerKey();

    // Bytes sent or received in the running transfer, on the caller's thread.
    std::function<void(qint64 Bytes)> OnProgress;
    // The temporary name of an upload (tests look for leftovers).
    static QString TemporaryPrefix();

    // One libcurl transfer's options and results (the callbacks' shared state).
    struct TPerform;

private:
    TFtpResult Perform(TPerform &p);
    TFtpResult Command(const QStringList &Commands, bool IgnoreAbort = false);
    // The sent file at TempPath takes FinalPath, where a file stands that a rename does not
    // write over. TempGone: the sent file no longer stands at TempPath.
    TFtpResult ReplaceAside(const QString &Folder, const QString &TempPath, const QString &FinalPath, bool &TempGone);
    // A rename that puts a file back where it was, tried again a few times after short pauses.
    TFtpResult RenameBack(const QString &From, const QString &To);
    void Setup(void *Handle, bool Probe) const;
    QByteArray BaseUrl() const;
    QByteArray FolderUrl(const QString &Folder) const;

    TFtpConnection FConnection;
    void *FCurl = nullptr;
    void *FMulti = nullptr;  // runs FCurl's transfers and keeps its connection
    bool FConnected = false;
    bool FNoMlsd = false;  // the server answered MLSD as an unknown command
    QString FEntryPath = QStringLiteral("/");
    std::atomic<bool> FAbort{false};
    std::atomic<bool> FBusy{false};
};
