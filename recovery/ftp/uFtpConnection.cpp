#include "recovery/ftp/uFtpConnection.h"

#include "_shared_units/units/uPump.h"
#include "recovery/ftp/uFtpNames.h"
#include "platform/StopSignals.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <condition_variable>
#include <curl/curl.h>
#include <mutex>
#include <set>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <thread>
#include <sys/select.h>
#include <unistd.h>

namespace {

// A listing larger than this is refused instead of filling memory.
constexpr qsizetype kListingLimit = 64 * 1024 * 1024;
// Blocks pulled from the found file while a file is sent.
constexpr qint64 kBlock = 131072;

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray encodeSegment(const QString &s) { return QUrl::toPercentEncoding(s); }

struct TSlist {
    curl_slist *List = nullptr;
    explicit TSlist(const QStringList &Items)
    {
        for (const QString &i : Items)
            List = curl_slist_append(List, i.toUtf8().constData());
    }
    ~TSlist() { curl_slist_free_all(List); }
};

bool onUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

QString hexColons(const QByteArray &b)
{
    QStringList parts;
    for (char c : b)
        parts << QStringLiteral("%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

}  // namespace

struct TFtpClient::TPerform {
    QByteArray Url;
    bool NoBody = false;
    QByteArray CustomRequest;
    QStringList Quote, PostQuote;
    // Download sink: Sink (bounded by kListingLimit) or Fd (bounded by FdLimit when >= 0).
    QByteArray *Sink = nullptr;
    int Fd = -1;
    qint64 FdLimit = -1;
    qint64 Written = 0;
    // A plain listing through libcurl's LIST parser: every entry is skipped, only its facts kept.
    std::vector<TFtpEntry> *Wildcard = nullptr;
    int WildcardDropped = 0;
    // Upload source.
    const TFtpSourceRead *Read = nullptr;
    qint64 Size = 0;
    qint64 Sent = 0;
    QByteArray Chunk;
    qsizetype ChunkAt = 0;
    QString LocalError;
    // Results.
    CURLcode Code = CURLE_OK;
    QByteArray LastReply;     // the server's last reply line
    QByteArray LastFailure;   // its last reply of class 4 or 5
    char ErrorBuffer[CURL_ERROR_SIZE] = {};
    std::atomic<qint64> Progress{0};
    std::atomic<bool> *Abort = nullptr;
    bool IgnoreAbort = false;
};

namespace {

// The command is to end: its caller aborted it, or a stop signal came during a run that
// takes them (TStopSignals), which ends the transfer as an abort does.
bool aborting(const TFtpClient::TPerform *p)
{
    return !p->IgnoreAbort && (p->Abort->load() || plendor::TStopSignals::Received());
}

size_t headerCallback(char *Buffer, size_t Size, size_t Count, void *User)
{
    auto *p = static_cast<TFtpClient::TPerform *>(User);
    QByteArray line(Buffer, qsizetype(Size * Count));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.size() > 512)
        line.truncate(512);
    p->LastReply = line;
    if (line.size() >= 3 && (line[0] == '4' || line[0] == '5'))
        p->LastFailure = line;
    return Size * Count;
}

size_t writeCallback(char *Buffer, size_t Size, size_t Count, void *User)
{
    auto *p = static_cast<TFtpClient::TPerform *>(User);
    const size_t n = Size * Count;
    if (p->Sink) {
        if (p->Sink->size() + qsizetype(n) > kListingLimit) {
            p->LocalError = QStringLiteral("the server's listing is larger than %1 bytes").arg(kListingLimit);
            return 0;
        }
        p->Sink->append(Buffer, qsizetype(n));
        return n;
    }
    if (p->FdLimit >= 0 && p->Written + qint64(n) > p->FdLimit) {
        p->LocalError = QStringLiteral("the server sent more than the %1 bytes expected").arg(p->FdLimit);
        return 0;
    }
    p->Written += qint64(n);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(p->Fd, Buffer + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            p->LocalError = QStringLiteral("writing the local file failed: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            return 0;
        }
        done += size_t(w);
    }
    return n;
}

size_t readCallback(char *Buffer, size_t Size, size_t Count, void *User)
{
    auto *p = static_cast<TFtpClient::TPerform *>(User);
    if (aborting(p))
        return CURL_READFUNC_ABORT;
    if (p->ChunkAt >= p->Chunk.size()) {
        if (p->Sent >= p->Size)
            return 0;
        const qint64 want = std::min(kBlock, p->Size - p->Sent);
        TFtpChunk c = (*p->Read)(p->Sent, want);
        if (!c.Ok) {
            p->LocalError = c.Message.isEmpty() ? QStringLiteral("the file's data cannot be read") : c.Message;
            return CURL_READFUNC_ABORT;
        }
        if (c.Data.isEmpty()) {
            // The data ends before the size the file system gives: a shorter copy on the
            // server would pass for the whole file.
            p->LocalError = QStringLiteral("the data ends after %1 of %2 bytes").arg(p->Sent).arg(p->Size);
            return CURL_READFUNC_ABORT;
        }
        if (c.Data.size() > want)
            c.Data.truncate(want);
        p->Chunk = c.Data;
        p->ChunkAt = 0;
        p->Sent += p->Chunk.size();
    }
    const size_t n = std::min(Size * Count, size_t(p->Chunk.size() - p->ChunkAt));
    memcpy(Buffer, p->Chunk.constData() + p->ChunkAt, n);
    p->ChunkAt += qsizetype(n);
    return n;
}

// Each entry of a wildcard listing: its facts are kept and the entry itself is not fetched.
long chunkBeginCallback(const void *Info, void *User, int)
{
    auto *p = static_cast<TFtpClient::TPerform *>(User);
    const auto *f = static_cast<const curl_fileinfo *>(Info);
    if (!f || !f->filename)
        return CURL_CHUNK_BGN_FUNC_SKIP;
    const QString name = QString::fromUtf8(f->filename);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return CURL_CHUNK_BGN_FUNC_SKIP;
    if (!CheckRemoteName(name).isEmpty() || p->Wildcard->size() >= 1000000) {
        ++p->WildcardDropped;
        return CURL_CHUNK_BGN_FUNC_SKIP;
    }
    TFtpEntry e;
    e.FileName = name;
    e.Kind = f->filetype == CURLFILETYPE_FILE        ? TFtpEntryKind::File
             : f->filetype == CURLFILETYPE_DIRECTORY ? TFtpEntryKind::Folder
             : f->filetype == CURLFILETYPE_SYMLINK   ? TFtpEntryKind::Link
                                                     : TFtpEntryKind::Other;
    e.Size = (f->flags & CURLFINFOFLAG_KNOWN_SIZE) && f->filetype == CURLFILETYPE_FILE ? qint64(f->size) : -1;
    p->Wildcard->push_back(e);
    return CURL_CHUNK_BGN_FUNC_SKIP;
}

int progressCallback(void *User, curl_off_t, curl_off_t Down, curl_off_t, curl_off_t Up)
{
    auto *p = static_cast<TFtpClient::TPerform *>(User);
    p->Progress.store(qint64(std::max(Down, Up)));
    // A plain listing goes to libcurl's own parser, which keeps every entry it has read: it
    // gets the same bound as a listing kept here.
    if (p->Wildcard && Down > kListingLimit) {
        p->LocalError = QStringLiteral("the server's listing is larger than %1 bytes").arg(kListingLimit);
        return 1;
    }
    return aborting(p) ? 1 : 0;
}

// One transfer of Handle on Multi, whose connection cache keeps the control connection
// open between transfers. libcurl passes through states in which it waits on no socket at
// all (after a passive-mode reply, before it opens the data connection); curl_easy_perform
// then sleeps its whole one-second poll limit there, for every file whose passive-mode reply
// is already in when libcurl reads it (many of them, on a near and quick server). Here
// such a state is stepped again at once, then after waits growing from 1 to 100 ms; while
// libcurl has a socket to wait on, the wait ends when that socket is ready.
CURLcode performOn(CURLM *Multi, CURL *Handle)
{
    if (curl_multi_add_handle(Multi, Handle) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    int idle = 0;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(Multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg *m = curl_multi_info_read(Multi, &left))
                if (m->msg == CURLMSG_DONE && m->easy_handle == Handle)
                    result = m->data.result;
            break;
        }
        fd_set r, w, e;
        FD_ZERO(&r);
        FD_ZERO(&w);
        FD_ZERO(&e);
        int maxfd = -1;
        curl_multi_fdset(Multi, &r, &w, &e, &maxfd);
        // (A socket numbered above FD_SETSIZE is not shown here either: it then gets the short
        // waits, which still end when it is ready.)
        if (maxfd >= 0) {
            idle = 0;
            curl_multi_wait(Multi, nullptr, 0, 1000, nullptr);
        } else if (idle > 0) {
            curl_multi_wait(Multi, nullptr, 0, std::min(100, 1 << (idle - 1)), nullptr);
            idle = std::min(idle + 1, 8);
        } else {
            idle = 1;
        }
    }
    curl_multi_remove_handle(Multi, Handle);
    return result;
}

}  // namespace

TFtpClient::TFtpClient() { globalInit(); }

TFtpClient::~TFtpClient()
{
    FAbort = true;
    if (FCurl)
        curl_easy_cleanup(static_cast<CURL *>(FCurl));
    if (FMulti)
        curl_multi_cleanup(static_cast<CURLM *>(FMulti));
}

void TFtpClient::SetConnection(const TFtpConnection &Connection)
{
    Close();
    FConnection = Connection;
}

QString TFtpClient::TemporaryPrefix() { return QStringLiteral(".plendor-upload-"); }

QByteArray TFtpClient::BaseUrl() const
{
    QByteArray host = QUrl::toAce(FConnection.Host);
    if (host.isEmpty())
        host = FConnection.Host.toUtf8();
    if (FConnection.Host.contains(QLatin1Char(':')))
        host = '[' + FConnection.Host.toLatin1() + ']';
    return "ftp://" + host + ':' + QByteArray::number(FConnection.Port);
}

// "/a/b" -> ftp://host:port/%2Fa/b/ : one CWD with the absolute path (single-CWD method).
QByteArray TFtpClient::FolderUrl(const QString &Folder) const
{
    QByteArray url = BaseUrl() + "/%2F";
    for (const QString &s : Folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        url += encodeSegment(s) + '/';
    if (!url.endsWith('/'))
        url += '/';
    return url;
}

void TFtpClient::Setup(void *Handle, bool Probe) const
{
    CURL *h = static_cast<CURL *>(Handle);
    const TFtpConnection &c = FConnection;
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // VERBOSE stays off: it prints the password.
    curl_easy_setopt(h, CURLOPT_VERBOSE, qEnvironmentVariableIsSet("DBGCURL") ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(c.TimeoutSeconds));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(c.TimeoutSeconds));
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, long(c.TimeoutSeconds) * 1000L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(c.TimeoutSeconds));
    if (Probe) {
        curl_easy_setopt(h, CURLOPT_USERNAME, "anonymous");
        curl_easy_setopt(h, CURLOPT_PASSWORD, "");
    } else {
        curl_easy_setopt(h, CURLOPT_USERNAME, c.UserName.isEmpty() ? "anonymous" : c.UserName.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, c.Password.toUtf8().constData());
    }
    curl_easy_setopt(h, CURLOPT_FTPPORT, c.PassiveMode ? nullptr : "-");
    if (!c.PassiveMode) {
        // libcurl loses the local address of a kept control connection and cannot send
        // EPRT on it again: in active mode every command logs in afresh.
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    }
    if (c.Security == TFtpSecurity::Tls || Probe) {
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_FTP_SSL_CCC, long(CURLFTPSSL_CCC_NONE));
        // TLS 1.2 and no later: over TLS 1.3 vsftpd, the server many users run, fails most
        // uploads on the data connection ("426 Failure reading network stream", or the
        // connection reset), and so does the curl tool. 1.2 is also the least accepted.
        curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2 | CURL_SSLVERSION_MAX_TLSv1_2));
        const bool pinned = !c.PinnedKey.isEmpty() && !Probe;
        // A pinned key stands in for the chain a self-made certificate lacks; it is the
        // identity the user confirmed.
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, (pinned || Probe) ? 0L : 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, (pinned || Probe) ? 0L : 2L);
        curl_easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, pinned ? c.PinnedKey.toLatin1().constData() : nullptr);
        curl_easy_setopt(h, CURLOPT_CAINFO, c.CAFile.isEmpty() ? nullptr : c.CAFile.toLocal8Bit().constData());
        curl_easy_setopt(h, CURLOPT_CERTINFO, Probe ? 1L : 0L);
    } else {
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
    }
    if (c.UseProxy && !c.ProxyHost.isEmpty()) {
        const QString host = c.ProxyHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + c.ProxyHost + QLatin1Char(']')
                                                                    : c.ProxyHost;
        const QString scheme =
            c.ProxyType == TFtpProxyType::Socks5 ? QStringLiteral("socks5h://") : QStringLiteral("http://");
        curl_easy_setopt(h, CURLOPT_PROXY, (scheme + host + QLatin1Char(':') + QString::number(c.ProxyPort)).toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, c.ProxyType == TFtpProxyType::HttpConnect ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, c.ProxyUserName.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, c.ProxyPassword.toUtf8().constData());
    } else {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    }
}

TFtpResult TFtpClient::Perform(TPerform &p)
{
    if (FBusy.exchange(true))
        return {TFtpStatus::Failed, QStringLiteral("another command is still running")};
    if (!FCurl)
        FCurl = curl_easy_init();
    if (!FMulti)
        FMulti = curl_multi_init();
    CURL *h = static_cast<CURL *>(FCurl);
    CURLM *multi = static_cast<CURLM *>(FMulti);
    // Options of the last command must not carry over: reset, then set everything again
    // (the connection itself stays open).
    curl_easy_reset(h);
    Setup(h, false);
    p.Abort = &FAbort;
    curl_easy_setopt(h, CURLOPT_URL, p.Url.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, p.ErrorBuffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &p);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &p);
    curl_easy_setopt(h, CURLOPT_NOBODY, p.NoBody ? 1L : 0L);
    if (!p.CustomRequest.isEmpty())
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, p.CustomRequest.constData());
    TSlist quote(p.Quote), post(p.PostQuote);
    if (quote.List)
        curl_easy_setopt(h, CURLOPT_QUOTE, quote.List);
    if (post.List)
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, post.List);
    if (p.Sink || p.Fd >= 0) {
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeCallback);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &p);
    }
    if (p.Wildcard) {
        curl_easy_setopt(h, CURLOPT_WILDCARDMATCH, 1L);
        curl_easy_setopt(h, CURLOPT_CHUNK_BGN_FUNCTION, chunkBeginCallback);
        curl_easy_setopt(h, CURLOPT_CHUNK_DATA, &p);
    }
    if (p.Read) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, readCallback);
        curl_easy_setopt(h, CURLOPT_READDATA, &p);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(p.Size));
    }

    if (onUiThread()) {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread worker([&] {
            const CURLcode code = performOn(multi, h);
            std::lock_guard<std::mutex> lock(m);
            p.Code = code;
            done = true;
            cv.notify_all();
        });
        qint64 reported = -1;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m);
                if (cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; }))
                    break;
            }
            ProcessMessages(true);
            const qint64 now = p.Progress.load();
            if (OnProgress && now != reported) {
                reported = now;
                OnProgress(now);
            }
        }
        worker.join();
        if (OnProgress && p.Progress.load() != reported)
            OnProgress(p.Progress.load());
    } else {
        p.Code = performOn(multi, h);
        if (OnProgress)
            OnProgress(p.Progress.load());
    }
    FBusy = false;

    TFtpResult r;
    const QString reply = QString::fromUtf8(p.LastFailure.isEmpty() ? p.LastReply : p.LastFailure);
    auto withReply = [&](const QString &what) {
        return reply.isEmpty() || p.LastFailure.isEmpty() ? what : QStringLiteral("%1 (server: %2)").arg(what, reply);
    };
    switch (p.Code) {
    case CURLE_OK: return r;
    case CURLE_ABORTED_BY_CALLBACK:
        if (!p.LocalError.isEmpty())
            return {TFtpStatus::LocalFailed, p.LocalError};
        return {TFtpStatus::Aborted, QStringLiteral("stopped by the user")};
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
        return {TFtpStatus::LocalFailed, p.LocalError.isEmpty() ? QString::fromUtf8(curl_easy_strerror(p.Code)) : p.LocalError};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CACERT_BADFILE:
        return {TFtpStatus::Untrusted,
                QStringLiteral("the server's certificate cannot be trusted (%1)")
                    .arg(QString::fromUtf8(p.ErrorBuffer[0] ? p.ErrorBuffer : curl_easy_strerror(p.Code)))};
    case CURLE_USE_SSL_FAILED:
        return {TFtpStatus::NoTls, withReply(QStringLiteral("the server does not offer an encrypted connection"))};
    case CURLE_LOGIN_DENIED: return {TFtpStatus::LoginFailed, withReply(QStringLiteral("the login was refused"))};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return {TFtpStatus::ConnectFailed, QString::fromUtf8(p.ErrorBuffer[0] ? p.ErrorBuffer : curl_easy_strerror(p.Code))};
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_DISK_FULL:
        return {TFtpStatus::Refused, withReply(QString::fromUtf8(curl_easy_strerror(p.Code)))};
    default:
        return {TFtpStatus::Failed,
                withReply(QString::fromUtf8(p.ErrorBuffer[0] ? p.ErrorBuffer : curl_easy_strerror(p.Code)))};
    }
}

TFtpResult TFtpClient::Open()
{
    Close();
    FAbort = false;
    TPerform p;
    p.Url = BaseUrl() + '/';
    p.NoBody = true;
    TFtpResult r = Perform(p);
    if (!r.ok())
        return r;
    FConnected = true;
    const char *entry = nullptr;
    if (curl_easy_getinfo(static_cast<CURL *>(FCurl), CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry
        && entry[0] == '/')
        FEntryPath = RemoteResolve(QStringLiteral("/"), QString::fromUtf8(entry));
    else
        FEntryPath = QStringLiteral("/");
    return r;
}

void TFtpClient::Close()
{
    FNoMlsd = false;
    if (FBusy) {
        // A command still runs (its caller pumps events): it ends at its next step.
        FAbort = true;
        return;
    }
    if (FCurl) {
        curl_easy_cleanup(static_cast<CURL *>(FCurl));
        FCurl = nullptr;
    }
    // The kept connection lives in the multi handle's cache: it ends (QUIT) here.
    if (FMulti) {
        curl_multi_cleanup(static_cast<CURLM *>(FMulti));
        FMulti = nullptr;
    }
    FConnected = false;
}

void TFtpClient::Abort() { FAbort = true; }

TFtpResult TFtpClient::ChangeDir(const QString &Folder)
{
    TPerform p;
    p.Url = FolderUrl(Folder);
    p.NoBody = true;
    return Perform(p);
}

TFtpResult TFtpClient::List(const QString &Folder, TFtpListing &Listing)
{
    Listing = {};
    if (FNoMlsd)
        return ListPlain(Folder, Listing);
    QByteArray data;
    TPerform p;
    p.Url = FolderUrl(Folder);
    p.CustomRequest = "MLSD";
    p.Sink = &data;
    TFtpResult r = Perform(p);
    if (r.ok()) {
        Listing = ParseMlsd(data);
        if (Listing.Whole())
            return r;
        // Entries whose type the server does not give, or lines that are no entry: something
        // stands there that the listing does not say. The plain listing may say it; where it
        // cannot be had, the folder is not listed at all (its names are asked one by one).
        const TFtpListing partial = Listing;
        const TFtpResult plain = ListPlain(Folder, Listing);
        if (plain.ok() || plain.Status == TFtpStatus::Aborted)
            return plain;
        const qsizetype at = plain.Message.indexOf(QLatin1String("(server: "));
        const QString why = at >= 0 ? plain.Message.mid(at + 1).chopped(1) : plain.Message;
        Listing = {};
        Listing.Untyped = partial.Untyped;
        Listing.Unreadable = partial.Unreadable;
        return {TFtpStatus::Refused, QStringLiteral("its MLSD listing %1; LIST: %2").arg(partial.Gaps(), why)};
    }
    if (r.Status == TFtpStatus::Aborted || r.Status == TFtpStatus::LocalFailed)
        return r;
    // 500, 502 or 504 to MLSD itself: the server does not know the command (older servers
    // only list in their own format). Another failure (MLSD refused for this folder, its data
    // connection broken off) may still leave the plain listing.
    const QByteArray &reply = p.LastFailure;
    if (reply.startsWith("500") || reply.startsWith("502") || reply.startsWith("504")) {
        FNoMlsd = true;
        return ListPlain(Folder, Listing);
    }
    if (ListPlain(Folder, Listing).ok())
        return {};
    return r;
}

TFtpResult TFtpClient::ListPlain(const QString &Folder, TFtpListing &Listing)
{
    Listing = {};
    TPerform p;
    p.Url = FolderUrl(Folder) + '*';
    p.Wildcard = &Listing.Entries;
    TFtpResult r = Perform(p);
    Listing.Dropped = p.WildcardDropped;
    // No entry matching "*" is how libcurl reports an empty folder that it could enter.
    if (p.Code == CURLE_REMOTE_FILE_NOT_FOUND && Listing.Entries.empty())
        return {};
    // libcurl reads no further than a line it cannot read: the folder is not listed.
    if (p.Code == CURLE_FTP_BAD_FILE_LIST)
        r.Message = QStringLiteral("its LIST listing holds a line that cannot be read");
    if (!r.ok())
        Listing = {};
    return r;
}

TFtpResult TFtpClient::ListForWalk(const QString &Folder, TFtpListing &Listing)
{
    TFtpResult r = List(Folder, Listing);
    if (!r.ok() || FNoMlsd)
        return r;
    // Many servers describe a link in MLSD by what it points to; their plain listing shows
    // it as a link. A name the plain listing calls a link is a link.
    TFtpListing plain;
    if (!ListPlain(Folder, plain).ok())
        return r;
    std::set<QString> links;
    for (const TFtpEntry &e : plain.Entries)
        if (e.Kind == TFtpEntryKind::Link)
            links.insert(e.FileName);
    for (TFtpEntry &e : Listing.Entries)
        if (links.count(e.FileName))
            e.Kind = TFtpEntryKind::Link;
    return r;
}

TFtpResult TFtpClient::Command(const QStringList &Commands, bool IgnoreAbort)
{
    for (const QString &c : Commands)
        for (QChar ch : c)
            if (ch.unicode() < 0x20)
                return {TFtpStatus::BadName, QStringLiteral("the command holds control characters")};
    TPerform p;
    p.Url = BaseUrl() + '/';
    p.NoBody = true;
    p.Quote = Commands;
    p.IgnoreAbort = IgnoreAbort;
    return Perform(p);
}

namespace {
// Every segment of an absolute path passes the name check.
QString checkPath(const QString &Path)
{
    if (!Path.startsWith(QLatin1Char('/')))
        return QStringLiteral("the path %1 is not absolute").arg(Path);
    for (const QString &s : Path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString why = CheckRemoteName(s);
        if (!why.isEmpty())
            return QStringLiteral("%1: %2").arg(Path, why);
    }
    return {};
}
}  // namespace

#define FTP_CHECK_PATH(p)                                \
    do {                                                 \
        const QString why = checkPath(p);                \
        if (!why.isEmpty())                              \
            return {TFtpStatus::BadName, why};           \
    } while (0)

TFtpResult TFtpClient::NameOnServer(const QString &Path, TFtpNameState &State, bool IgnoreAbort)
{
    State = TFtpNameState::Unknown;
    FTP_CHECK_PATH(Path);
    bool answered = false;  // a command known to the server found nothing
    for (const QLatin1String verb : {QLatin1String("SIZE "), QLatin1String("MDTM ")}) {
        TPerform p;
        p.Url = BaseUrl() + '/';
        p.NoBody = true;
        // Many servers refuse SIZE in ASCII mode whatever the name.
        p.Quote = {QStringLiteral("TYPE I"), verb + Path};
        p.IgnoreAbort = IgnoreAbort;
        const TFtpResult r = Perform(p);
        if (r.ok()) {
            // A name SIZE refused and MDTM answers for may be a folder (some servers give a
            // folder's time): not offered to be written over.
            State = answered ? TFtpNameState::Other : TFtpNameState::File;
            return r;
        }
        // No reply of the server to read: the connection failed, or the run was stopped.
        if (p.Code != CURLE_QUOTE_ERROR || p.LastFailure.isEmpty())
            return r;
        const QByteArray &reply = p.LastFailure;
        if (!reply.startsWith("500") && !reply.startsWith("502") && !reply.startsWith("504"))
            answered = true;
    }
    State = answered ? TFtpNameState::Free : TFtpNameState::Unknown;
    return {};
}

TFtpResult TFtpClient::MakeDir(const QString &Path)
{
    FTP_CHECK_PATH(Path);
    return Command({QStringLiteral("MKD ") + Path});
}

TFtpResult TFtpClient::Rename(const QString &From, const QString &To)
{
    FTP_CHECK_PATH(From);
    FTP_CHECK_PATH(To);
    return Command({QStringLiteral("RNFR ") + From, QStringLiteral("RNTO ") + To});
}

TFtpResult TFtpClient::Delete(const QString &Path)
{
    FTP_CHECK_PATH(Path);
    return Command({QStringLiteral("DELE ") + Path});
}

TFtpResult TFtpClient::RemoveDir(const QString &Path)
{
    FTP_CHECK_PATH(Path);
    return Command({QStringLiteral("RMD ") + Path});
}

TFtpResult TFtpClient::Upload(const QString &Folder, const QString &Name, qint64 Size, const TFtpSourceRead &Read,
                              bool Replace)
{
    FTP_CHECK_PATH(RemoteJoin(Folder, Name));
    const QString temporary =
        TemporaryPrefix() + QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".part");
    const QString tempPath = RemoteJoin(Folder, temporary);
    const QString finalPath = RemoteJoin(Folder, Name);
    TPerform p;
    p.Url = FolderUrl(Folder) + encodeSegment(temporary);
    p.Read = &Read;
    p.Size = Size;
    p.PostQuote = {QStringLiteral("RNFR ") + tempPath, QStringLiteral("RNTO ") + finalPath};
    TFtpResult r = Perform(p);
    if (r.ok() && p.Sent != Size)
        r = {TFtpStatus::LocalFailed, QStringLiteral("%1 of %2 bytes were sent").arg(p.Sent).arg(Size)};
    if (r.ok())
        return r;
    // The data arrived whole and only the rename onto a file standing there was refused.
    bool tempGone = false;
    if (Replace && p.Code == CURLE_QUOTE_ERROR && p.Sent == Size && !FAbort.load()
        && !plendor::TStopSignals::Received()) {
        r = ReplaceAside(Folder, tempPath, finalPath, tempGone);
        if (r.ok())
            return r;
    }
    if (tempGone)
        return r;
    // The temporary file goes, also after an abort; the final name was never touched
    // unless the rename itself happened.
    const bool aborted = FAbort.exchange(false);
    TPerform cleanup;
    cleanup.Url = BaseUrl() + '/';
    cleanup.NoBody = true;
    cleanup.Quote = {QStringLiteral("DELE ") + tempPath};
    cleanup.IgnoreAbort = true;
    if (!Perform(cleanup).ok()) {
        // Refused, or never made (a refused STOR): what stands there is said, not hidden.
        TFtpNameState left = TFtpNameState::Unknown;
        const bool asked = NameOnServer(tempPath, left, true).ok();
        if (!asked || left != TFtpNameState::Free) {
            const QString verb = asked && left == TFtpNameState::File ? QStringLiteral("is") : QStringLiteral("may be");
            const QString why = cleanup.LastFailure.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" (server: %1)").arg(QString::fromUtf8(cleanup.LastFailure));
            r.Message += QStringLiteral("; the data sent %1 kept on the server as %2%3").arg(verb, tempPath, why);
        }
    }
    if (aborted)
        FAbort = true;
    return r;
}

TFtpResult TFtpClient::RenameBack(const QString &From, const QString &To)
{
    // A server that refused one step may take it a moment later (a lock held, a busy disk):
    // three tries, a quarter and half a second apart.
    TFtpResult r;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250 * attempt);
            while (std::chrono::steady_clock::now() < until) {
                if (onUiThread())
                    ProcessMessages(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        r = Command({QStringLiteral("RNFR ") + From, QStringLiteral("RNTO ") + To}, true);
        if (r.ok() || r.Status == TFtpStatus::BadName)
            return r;
    }
    return r;
}

TFtpResult TFtpClient::ReplaceAside(const QString &Folder, const QString &TempPath, const QString &FinalPath,
                                    bool &TempGone)
{
    // Some servers never rename onto a name that is taken (their file system's rename does
    // not write over a file, or they are told not to write over files). The file standing
    // there is moved aside, the sent one takes its name, and only then the old one is
    // deleted: a refusal on the way puts the old file back under its name. The steps run to
    // their end also when a stop comes meanwhile.
    TempGone = false;
    const QString aside = RemoteJoin(
        Folder, TemporaryPrefix() + QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".old"));
    // The server's own reply in a result, where it gave one.
    const auto reply = [](const TFtpResult &r) {
        const qsizetype at = r.Message.indexOf(QLatin1String("(server: "));
        return at >= 0 ? r.Message.mid(at) : r.Message.isEmpty() ? QString() : QStringLiteral("(%1)").arg(r.Message);
    };
    const auto because = [&](const TFtpResult &r, const QString &What) {
        const QString why = reply(r);
        return TFtpResult{TFtpStatus::Refused, why.isEmpty() ? What : What + QLatin1Char(' ') + why};
    };
    // The old file could not be put back: where it is kept.
    const auto keptAside = [&](TFtpResult Failure, const TFtpResult &Back) {
        Failure.Message += QStringLiteral(", and did not let the old file be put back under its name %1: the old "
                                          "file is kept on the server as %2")
                               .arg(reply(Back), aside);
        return Failure;
    };
    const TFtpResult moved = Command({QStringLiteral("RNFR ") + FinalPath, QStringLiteral("RNTO ") + aside}, true);
    if (!moved.ok())
        return because(moved, QStringLiteral("the server did not let the file of that name be written over"));
    const TFtpResult placed = Command({QStringLiteral("RNFR ") + TempPath, QStringLiteral("RNTO ") + FinalPath}, true);
    if (!placed.ok()) {
        const TFtpResult failure =
            because(placed, QStringLiteral("the server did not let the file of that name be written over"));
        const TFtpResult back = RenameBack(aside, FinalPath);
        return back.ok() ? failure : keptAside(failure, back);
    }
    const TFtpResult deleted = Command({QStringLiteral("DELE ") + aside}, true);
    if (!deleted.ok()) {
        // The new data stands under the name; the old file could not go. Put back as it was,
        // the new data going the way of a failed upload.
        const TFtpResult failure =
            because(deleted, QStringLiteral("the server did not let the file of that name be deleted"));
        const TFtpResult out = RenameBack(FinalPath, TempPath);
        if (!out.ok()) {
            TempGone = true;
            TFtpResult r = failure;
            r.Message +=
                QStringLiteral(": the new file stands under the name, and the old file is kept on the server as %1")
                    .arg(aside);
            return r;
        }
        const TFtpResult back = RenameBack(aside, FinalPath);
        return back.ok() ? failure : keptAside(failure, back);
    }
    return {};
}

TFtpResult TFtpClient::Download(const QString &Path, int Fd, qint64 Limit)
{
    FTP_CHECK_PATH(Path);
    TPerform p;
    p.Url = FolderUrl(RemoteParent(Path)) + encodeSegment(RemoteLastSegment(Path));
    p.Fd = Fd;
    p.FdLimit = Limit;
    return Perform(p);
}

TFtpServerKey TFtpClient::ProbeServerKey()
{
    TFtpServerKey k;
    CURL *h = curl_easy_init();
    Setup(h, true);
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray url = BaseUrl() + '/';
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    TFtpResult r;
    std::thread worker;
    CURLM *multi = curl_multi_init();
    if (onUiThread()) {
        std::atomic<bool> done{false};
        worker = std::thread([&] {
            performOn(multi, h);
            done = true;
        });
        while (!done) {
            ProcessMessages(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        worker.join();
    } else {
        performOn(multi, h);
    }
    curl_certinfo *info = nullptr;
    QByteArray pem;
    if (curl_easy_getinfo(h, CURLINFO_CERTINFO, &info) == CURLE_OK && info && info->num_of_certs > 0)
        for (curl_slist *s = info->certinfo[0]; s; s = s->next)
            if (qstrncmp(s->data, "Cert:", 5) == 0)
                pem = QByteArray(s->data + 5);
    curl_easy_cleanup(h);
    curl_multi_cleanup(multi);
    if (pem.isEmpty()) {
        k.Result = {TFtpStatus::NoTls, error[0] ? QString::fromUtf8(error)
                                                : QStringLiteral("the server presented no certificate")};
        return k;
    }
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509 *x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!x) {
        k.Result = {TFtpStatus::Failed, QStringLiteral("the server's certificate cannot be read")};
        return k;
    }
    const int keyLength = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(x), nullptr);
    QByteArray key(keyLength > 0 ? keyLength : 0, '\0');
    unsigned char *out = reinterpret_cast<unsigned char *>(key.data());
    if (keyLength > 0)
        i2d_X509_PUBKEY(X509_get_X509_PUBKEY(x), &out);
    const int derLength = i2d_X509(x, nullptr);
    QByteArray der(derLength > 0 ? derLength : 0, '\0');
    out = reinterpret_cast<unsigned char *>(der.data());
    if (derLength > 0)
        i2d_X509(x, &out);
    char subject[256] = {};
    X509_NAME_oneline(X509_get_subject_name(x), subject, sizeof subject - 1);
    X509_free(x);
    k.Pin = QStringLiteral("sha256//") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toBase64());
    k.Fingerprint = hexColons(QCryptographicHash::hash(der, QCryptographicHash::Sha256));
    k.Subject = QString::fromUtf8(subject);
    return k;
}
