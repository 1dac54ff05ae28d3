#include "app/uCommandChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

TCommandChannel *CommandMailslot = nullptr;

namespace {

// A directory fit to hold the socket: ours, not a link, reachable by nobody else.
bool IsPrivateDirectory(const QByteArray &path, QString *why)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        *why = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0) {
        *why = QStringLiteral("%1 is not a private directory of this user").arg(QString::fromLocal8Bit(path));
        return false;
    }
    return true;
}

QByteArray Utf16Le(const QString &text)
{
    QByteArray out;
    out.resize(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        out[2 * i] = char(c & 0xFF);
        out[2 * i + 1] = char(c >> 8);
    }
    return out;
}

QString FromUtf16Le(const QByteArray &data)
{
    QString out;
    const qsizetype n = data.size() / 2;  // an odd last byte is not a code unit
    out.resize(n);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = QChar(char16_t(quint8(data[2 * i]) | (quint8(data[2 * i + 1]) << 8)));
    return out;
}

}  // namespace

QString CommandChannelPath(const QString &baseName, QString *error)
{
    QString why;
    QString base = baseName;
    if (base.isEmpty())
        base = qEnvironmentVariable(CommandChannelEnv);
    if (base.isEmpty())
        base = QString::fromLatin1(CommandChannelName);
    // The name must stay a name inside the private directory.
    if (base.contains(QLatin1Char('/')) || base == QLatin1String(".") || base == QLatin1String("..")) {
        if (error)
            *error = QStringLiteral("the channel name \"%1\" is not a plain name").arg(base);
        return {};
    }
    const QString name = QStringLiteral("%1.%2").arg(base).arg(::geteuid());

    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateDirectory(runtime, &why))
        return QString::fromLocal8Bit(runtime) + QLatin1Char('/') + name;

    // No usable runtime directory: a folder of our own in the temporary directory.
    const QString dir = QDir::tempPath() + QStringLiteral("/plendor-%1").arg(::geteuid());
    const QByteArray dirBytes = QFile::encodeName(dir);
    if (::mkdir(dirBytes.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    if (!IsPrivateDirectory(dirBytes, &why)) {
        if (error)
            *error = why;
        return {};
    }
    return dir + QLatin1Char('/') + name;
}

TCommandChannel::TCommandChannel(QObject *parent) : QObject(parent) {}

TCommandChannel::~TCommandChannel()
{
    Close();
}

TChannelOpen TCommandChannel::Open(const QString &path, QString *error)
{
    Close();
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        Close();
        return TChannelOpen::coFailed;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no channel path"));

    // Ownership of the channel is a lock held for the life of the listening copy; the
    // kernel drops it when that copy ends in any way, so a socket file without a lock
    // holder is a leftover. (Listening alone cannot tell: binding through a temporary
    // name replaces an existing socket file.)
    const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
    FLockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FLockFd < 0)
        return fail(QStringLiteral("cannot open %1: %2").arg(QString::fromLocal8Bit(lockPath), QString::fromLocal8Bit(std::strerror(errno))));
    if (::flock(FLockFd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(FLockFd);
        FLockFd = -1;
        if (e == EWOULDBLOCK)
            return TChannelOpen::coOtherCopyRunning;
        return fail(QStringLiteral("cannot lock %1: %2").arg(QString::fromLocal8Bit(lockPath), QString::fromLocal8Bit(std::strerror(e))));
    }

    QLocalServer::removeServer(path);  // left by a copy that ended without closing
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(path))
        return fail(QStringLiteral("cannot listen on %1: %2").arg(path, FServer->errorString()));
    connect(FServer, &QLocalServer::newConnection, this, &TCommandChannel::AcceptPending);
    return TChannelOpen::coListening;
}

void TCommandChannel::Close()
{
    for (TIncoming &in : FIncoming) {
        if (in.Socket) {
            in.Socket->disconnect(this);
            in.Socket->abort();
            in.Socket->deleteLater();
        }
    }
    FIncoming.clear();
    if (FServer) {
        FServer->close();
        delete FServer;
        FServer = nullptr;
    }
    if (FLockFd >= 0) {
        ::close(FLockFd);
        FLockFd = -1;
    }
}

bool TCommandChannel::IsOpen() const
{
    return FServer && FServer->isListening();
}

bool TCommandChannel::TakeCommand(QString &text)
{
    if (FReady.isEmpty())
        return false;
    text = FReady.takeFirst();
    return true;
}

int TCommandChannel::PendingCount() const
{
    return int(FReady.size());
}

TCommandChannel::TIncoming *TCommandChannel::Find(QLocalSocket *socket)
{
    for (TIncoming &in : FIncoming)
        if (in.Socket == socket)
            return &in;
    return nullptr;
}

void TCommandChannel::AcceptPending()
{
    while (FServer && FServer->hasPendingConnections()) {
        QLocalSocket *socket = FServer->nextPendingConnection();
        if (!socket)
            break;
        // The socket file is reachable by this user only, but a connection is taken only
        // from a process running as the same user.
        struct ucred cred {};
        socklen_t len = sizeof cred;
        const int fd = int(socket->socketDescriptor());
        if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
            qWarning("command channel: refused a connection from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        FIncoming.append(TIncoming{socket, {}, false, false});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            ReadFrom(socket);
            Finish(socket, false);
        });
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, socket] {
            qWarning("command channel: dropped a sender that did not finish in time");
            Finish(socket, true);
        });
        timer->start(CommandReadTimeoutMs);
        // The sender may have written and closed before we got here.
        ReadFrom(socket);
        if (socket->state() == QLocalSocket::UnconnectedState)
            Finish(socket, false);
    }
}

void TCommandChannel::ReadFrom(QLocalSocket *socket)
{
    TIncoming *in = Find(socket);
    if (!in || in->Complete)
        return;
    const QByteArray chunk = socket->readAll();
    if (in->Data.size() + chunk.size() > MaxCommandBytes) {
        qWarning("command channel: refused a command above %lld bytes", static_cast<long long>(MaxCommandBytes));
        Finish(socket, true);
        return;
    }
    in->Data += chunk;
}

void TCommandChannel::Finish(QLocalSocket *socket, bool drop)
{
    TIncoming *in = Find(socket);
    if (!in || in->Complete)
        return;
    in->Complete = true;
    in->Dropped = drop;
    in->Socket = nullptr;
    socket->disconnect(this);
    if (drop)
        socket->abort();
    socket->deleteLater();
    DeliverReady();
}

void TCommandChannel::DeliverReady()
{
    // Hand out finished commands in acceptance order; a slow sender holds back the ones
    // behind it until it finishes or its time runs out.
    int delivered = 0;
    while (!FIncoming.isEmpty() && FIncoming.first().Complete) {
        TIncoming in = FIncoming.takeFirst();
        if (in.Dropped)
            continue;
        FReady.append(FromUtf16Le(in.Data));
        ++delivered;
    }
    for (int i = 0; i < delivered; ++i)
        emit CommandQueued();
}

TSendResult SendCommand(const QString &path, const QString &text, QString *error)
{
    auto fail = [&](TSendResult result, const QString &why) {
        if (error)
            *error = why;
        return result;
    };
    const QByteArray data = Utf16Le(text);
    const bool oversized = data.size() > MaxCommandBytes;

    const QByteArray where = QFile::encodeName(path);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (where.isEmpty() || size_t(where.size()) >= sizeof addr.sun_path)
        return fail(TSendResult::srFailed, QStringLiteral("the channel path %1 is too long").arg(path));
    std::memcpy(addr.sun_path, where.constData(), size_t(where.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(TSendResult::srFailed, QString::fromLocal8Bit(std::strerror(errno)));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        const int e = errno;
        ::close(fd);
        // Nobody listens: no socket file, or one left behind by a copy that has ended.
        if (e == ENOENT || e == ECONNREFUSED)
            return fail(TSendResult::srNoListener, QString::fromLocal8Bit(std::strerror(e)));
        return fail(TSendResult::srFailed, QString::fromLocal8Bit(std::strerror(e)));
    }
    // An oversized command still goes out up to just past the bound, so the running copy
    // refuses it as such instead of taking a shortened or an empty command.
    const qsizetype total = oversized ? MaxCommandBytes + 2 : data.size();
    qsizetype written = 0;
    while (written < total) {
        const ssize_t n = ::send(fd, data.constData() + written, size_t(total - written), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = errno;
            ::close(fd);
            return fail(TSendResult::srFailed, QString::fromLocal8Bit(std::strerror(e)));
        }
        written += n;
    }
    // The data stays readable by the receiver after we close our end.
    ::close(fd);
    if (oversized)
        return fail(TSendResult::srFailed, QStringLiteral("the command is larger than %1 bytes").arg(MaxCommandBytes));
    return TSendResult::srSent;
}

QString ReadMailslotCommand()
{
    QString text;
    if (CommandMailslot)
        CommandMailslot->TakeCommand(text);
    return text;
}

void CloseCommandMailslot()
{
    if (CommandMailslot)
        CommandMailslot->Close();
}

TEventWaitThread::TEventWaitThread(QObject *parent) : QObject(parent)
{
    if (!CommandMailslot)
        return;
    connect(CommandMailslot, &TCommandChannel::CommandQueued, this, &TEventWaitThread::FileCommand);
    // Commands handed over during start-up, before anyone listened, get their notification now.
    for (int i = 0; i < CommandMailslot->PendingCount(); ++i)
        QMetaObject::invokeMethod(this, [this] { emit FileCommand(); }, Qt::QueuedConnection);
}
