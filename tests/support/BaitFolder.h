#pragma once
// Files that text from outside may name, and the proof that nobody opened them. TOpenWatch
// sees, through inotify, every open or read of the files in one folder, by anyone (this
// process or a helper). TBaitFolder is a temporary folder, made the working folder while it
// lives, holding plain files and FIFOs under the names "bait", "BAIT", "fifo" and "FIFO", the
// relative names a found name or label gives in a picture's address. Whoever opens a FIFO
// to read waits for a writer: a helper thread plays the writer every few milliseconds, so
// a faulty program stalls only for a moment and the open is counted instead of hanging the
// test.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plendor::test {

class TOpenWatch {
public:
    explicit TOpenWatch(const QString &Folder)
    {
        FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FFd >= 0)
            ::inotify_add_watch(FFd, QFile::encodeName(Folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~TOpenWatch()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TOpenWatch(const TOpenWatch &) = delete;
    TOpenWatch &operator=(const TOpenWatch &) = delete;
    bool Ok() const { return FFd >= 0; }
    // The names opened or read since the last call.
    QStringList Opened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(FFd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                names << (e->len ? QString::fromLocal8Bit(e->name) : QStringLiteral("(the folder)"));
                p += sizeof(inotify_event) + e->len;
            }
        }
        return names;
    }

private:
    int FFd = -1;
};

class TBaitFolder {
public:
    TBaitFolder() : FPrevious(QDir::currentPath())
    {
        if (!FDir.isValid())
            return;
        bool made = true;
        for (const char *name : {"bait", "BAIT"}) {
            QFile f(FDir.filePath(QString::fromLatin1(name)));
            made = made && f.open(QIODevice::WriteOnly) && f.write("a file of this computer") > 0;
        }
        for (const char *name : {"fifo", "FIFO"})
            made = made && ::mkfifo(QFile::encodeName(FDir.filePath(QString::fromLatin1(name))).constData(), 0600) == 0;
        FWatch = std::make_unique<TOpenWatch>(FDir.path());
        FOk = made && FWatch->Ok() && QDir::setCurrent(FDir.path());
        if (FOk)
            FWriter = std::thread([this] { ReleaseReaders(); });
    }
    ~TBaitFolder()
    {
        FStop = true;
        if (FWriter.joinable())
            FWriter.join();
        QDir::setCurrent(FPrevious);
    }
    TBaitFolder(const TBaitFolder &) = delete;
    TBaitFolder &operator=(const TBaitFolder &) = delete;

    bool Ok() const { return FOk; }
    QString Path() const { return FDir.path(); }
    // The baits opened or read since the last call, and the FIFOs someone waited on.
    QStringList Opened()
    {
        QStringList names = FWatch->Opened();
        std::lock_guard<std::mutex> lock(FMutex);
        names += FReleased;
        FReleased.clear();
        names.removeDuplicates();
        return names;
    }

private:
    // A writer's open without waiting succeeds only while a reader waits on the FIFO; the
    // reader then reads the end at once.
    void ReleaseReaders()
    {
        const QByteArray paths[] = {QFile::encodeName(FDir.filePath(QStringLiteral("fifo"))),
                                    QFile::encodeName(FDir.filePath(QStringLiteral("FIFO")))};
        while (!FStop) {
            for (const QByteArray &path : paths) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                    std::lock_guard<std::mutex> lock(FMutex);
                    FReleased << QStringLiteral("%1 (waited on)").arg(QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)));
                }
            }
            ::usleep(5000);
        }
    }

    QString FPrevious;
    QTemporaryDir FDir;
    std::unique_ptr<TOpenWatch> FWatch;
    bool FOk = false;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    QStringList FReleased;
    std::thread FWriter;
};

}  // namespace plendor::test
