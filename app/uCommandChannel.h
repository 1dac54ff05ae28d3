#pragma once
// Single-instance channel. The first copy of the program listens on a local socket that
// only its own user can reach; a second copy connects, writes its command-line argument
// and exits. One connection carries one command: the argument as UTF-16LE code units,
// no terminator and no length prefix, ended by the sender closing the connection.
//
// The socket lives in a directory that only the user can enter ($XDG_RUNTIME_DIR, else a
// private folder under the temporary directory); the server also checks the peer's user
// id on every accepted connection and refuses messages above MaxCommandBytes.
//
// Commands are queued in the order their connections were accepted and handed out one by
// one, each with its own notification, so none waits for a later hand-over.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QTimer;

// Base name of the channel; the user id is appended to it.
inline constexpr const char *CommandChannelName = "Plendor 4.1 FileCommand";
// Environment variable that replaces the base name (lets tests run a channel of their own).
inline constexpr const char *CommandChannelEnv = "PLENDOR_CHANNEL";
// Largest command accepted, in bytes (16,384 UTF-16 code units: a path of PATH_MAX and more).
inline constexpr qint64 MaxCommandBytes = 32768;
// A sender that neither finishes nor closes within this time is dropped.
inline constexpr int CommandReadTimeoutMs = 5000;

// Full socket path of the channel, or empty with a reason when no private directory can
// be found or made. `baseName` empty: the environment variable, else CommandChannelName.
QString CommandChannelPath(const QString &baseName = {}, QString *error = nullptr);

enum class TChannelOpen { coListening, coOtherCopyRunning, coFailed };

class TCommandChannel : public QObject
{
    Q_OBJECT
public:
    explicit TCommandChannel(QObject *parent = nullptr);
    ~TCommandChannel() override;

    // Starts listening at `path`. When another copy owns the channel the result is
    // coOtherCopyRunning; a socket file left by a crashed copy is removed and taken over.
    TChannelOpen Open(const QString &path, QString *error = nullptr);
    void Close();
    bool IsOpen() const;

    // Takes the oldest complete command; false when none waits.
    bool TakeCommand(QString &text);
    int PendingCount() const;

signals:
    // Once per command that became available, in order.
    void CommandQueued();

private:
    struct TIncoming {
        QLocalSocket *Socket = nullptr;
        QByteArray Data;
        bool Complete = false;
        bool Dropped = false;
    };

    void AcceptPending();
    void ReadFrom(QLocalSocket *socket);
    void Finish(QLocalSocket *socket, bool drop);
    void DeliverReady();
    TIncoming *Find(QLocalSocket *socket);

    QLocalServer *FServer = nullptr;
    int FLockFd = -1;            // lock that marks this copy as the channel's owner
    QList<TIncoming> FIncoming;  // accepted, oldest first
    QList<QString> FReady;       // complete, not yet taken
};

enum class TSendResult { srSent, srNoListener, srFailed };

// Sends one command to the copy listening at `path` (plain POSIX, so a second copy needs
// no application object). srNoListener when no copy listens there; srFailed with a
// reason when the command is too large or cannot be written.
TSendResult SendCommand(const QString &path, const QString &text, QString *error = nullptr);

// The running copy's channel, open from start-up until the main window closes it.
extern TCommandChannel *CommandMailslot;

// Takes the oldest handed-over command; empty when none waits or the channel is closed.
QString ReadMailslotCommand();

// Closes the running copy's channel (the main window's close handler).
void CloseCommandMailslot();

// Relays the channel's notifications to the main window: one FileCommand signal per
// handed-over command. The main window creates it when it first shows.
class TEventWaitThread : public QObject
{
    Q_OBJECT
public:
    explicit TEventWaitThread(QObject *parent = nullptr);

signals:
    void FileCommand();
};
