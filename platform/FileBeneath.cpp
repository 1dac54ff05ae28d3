#include "platform/FileBeneath.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plendor {

namespace {

// The probe's length: far more than any file system allocates for a file's last block.
constexpr off_t kHoleProbe = 1 << 20;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why `name` in `folder` cannot be taken as a folder or written as a file.
QString whatIsInTheWay(int folder, const std::string &name, const QString &shown, int error)
{
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("%1 is a symbolic link; links below the target folder are not followed").arg(shown);
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("%1 is a folder").arg(shown);
        if (error == ENOTDIR)
            return QStringLiteral("%1 is not a folder").arg(shown);
    }
    return QStringLiteral("%1: %2").arg(shown, errorText(error));
}

int openFolderAt(int folder, const std::string &name)
{
    int fd;
    do
        fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

TFileBeneath::~TFileBeneath()
{
    Discard();
    CloseFolder();
}

void TFileBeneath::CloseFolder()
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

bool TFileBeneath::Create(const QString &Folder, const QString &Relative, QString &Problem)
{
    m_error = 0;
    Discard();
    CloseFolder();
    QStringList parts = Relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        Problem = QStringLiteral("no file name below %1").arg(Folder);
        return false;
    }
    for (const QString &p : parts) {
        if (p == QLatin1String(".") || p == QLatin1String("..")) {
            Problem = QStringLiteral("%1 leaves the folder %2").arg(Relative, Folder);
            return false;
        }
        // The system would end the name at a zero and create a different one.
        if (p.contains(QChar(0))) {
            Problem = QStringLiteral("%1 holds a zero character").arg(Relative);
            return false;
        }
    }
    const QByteArray folder = QFile::encodeName(Folder);
    auto openFolder = [&] {
        do
            m_folder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (m_folder < 0 && errno == EINTR);
    };
    openFolder();
    if (m_folder < 0 && errno == ENOENT) {
        if (!QDir().mkpath(Folder)) {
            Problem = QStringLiteral("the folder %1 cannot be made").arg(Folder);
            return false;
        }
        openFolder();
    }
    if (m_folder < 0) {
        Problem = QStringLiteral("%1: %2").arg(Folder, errorText(m_error = errno));
        return false;
    }
    const QString fileName = parts.takeLast();
    QString shown;
    for (const QString &p : parts) {
        shown += shown.isEmpty() ? p : QLatin1Char('/') + p;
        const std::string name = QFile::encodeName(p).toStdString();
        int next = openFolderAt(m_folder, name);
        if (next < 0 && errno == ENOENT) {
            // Made here, then opened like any other: whatever lies there when it is opened
            // (a link someone put in its place meanwhile) is refused the same way.
            if (::mkdirat(m_folder, name.c_str(), 0777) != 0 && errno != EEXIST) {
                Problem = QStringLiteral("%1: %2").arg(shown, errorText(m_error = errno));
                CloseFolder();
                return false;
            }
            next = openFolderAt(m_folder, name);
        }
        if (next < 0) {
            Problem = whatIsInTheWay(m_folder, name, shown, m_error = errno);
            CloseFolder();
            return false;
        }
        ::close(m_folder);
        m_folder = next;
    }
    m_shown = shown.isEmpty() ? fileName : shown + QLatin1Char('/') + fileName;
    m_name = QFile::encodeName(fileName).toStdString();
    struct stat st {};
    // Only a regular file may be replaced: a link, a folder, a device node or a pipe at the
    // final name is left alone.
    if (::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        m_error = EEXIST;
        Problem = S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode) ? whatIsInTheWay(m_folder, m_name, m_shown, EEXIST)
                                                              : QStringLiteral("%1 is not a regular file").arg(m_shown);
        CloseFolder();
        return false;
    }
    // A fresh name that nobody can have prepared: O_EXCL fails on anything already there,
    // a link included.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temp = ".plendor-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).toStdString() + ".part";
        do
            m_fd = ::openat(m_folder, m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        Problem = QStringLiteral("%1: %2").arg(m_shown, errorText(m_error = errno));
        m_temp.clear();
        CloseFolder();
        return false;
    }
    return true;
}

bool TFileBeneath::HoldsHoles()
{
    if (m_fd < 0 || ::ftruncate(m_fd, kHoleProbe) != 0)
        return true;  // unknown: the writing reports its own failures
    struct stat st {};
    const bool holds = ::fstat(m_fd, &st) == 0 && off_t(st.st_blocks) * 512 < kHoleProbe / 2;
    if (::ftruncate(m_fd, 0) != 0)
        return true;
    return holds;
}

std::int64_t TFileBeneath::FreeBytes() const
{
    struct statvfs s {};
    if (m_fd < 0 || ::fstatvfs(m_fd, &s) != 0)
        return -1;
    return std::int64_t(s.f_bavail) * std::int64_t(s.f_frsize);
}

namespace {
thread_local TSyncBatch *tCurrentBatch = nullptr;
}

TSyncBatch::TSyncBatch() : m_outer(tCurrentBatch)
{
    tCurrentBatch = this;
}

TSyncBatch::~TSyncBatch()
{
    QString ignored;
    Flush(ignored);
    tCurrentBatch = m_outer;
}

TSyncBatch *TSyncBatch::Current()
{
    return tCurrentBatch;
}

void TSyncBatch::Note(int Folder)
{
    struct stat st {};
    if (::fstat(Folder, &st) != 0 || m_fileSystems.count(st.st_dev))
        return;
    const int kept = ::fcntl(Folder, F_DUPFD_CLOEXEC, 0);
    if (kept >= 0)
        m_fileSystems.emplace(st.st_dev, kept);
}

bool TSyncBatch::Flush(QString &Problem)
{
    bool ok = true;
    for (const auto &[device, fd] : m_fileSystems) {
        // syncfs reports a write-back error of the file system since the folder was opened.
        if (::syncfs(fd) != 0 && errno != EROFS && ok) {
            Problem = QStringLiteral("flushing the written files to the disk failed: %1").arg(errorText(errno));
            ok = false;
        }
        ::close(fd);
    }
    m_fileSystems.clear();
    return ok;
}

bool TFileBeneath::Commit(QString &Problem, bool Replace)
{
    if (m_fd < 0) {
        Problem = QStringLiteral("%1: nothing to write").arg(m_shown);
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    TSyncBatch *batch = TSyncBatch::Current();
    // The data reaches the disk before the name says the file is complete: a recovery that
    // reports success must not lose the file to a power cut a moment later. In a batch the
    // batch flushes before the run reports anything.
    if (!batch && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        m_error = errno;
        Problem = QStringLiteral("writing %1 failed: %2").arg(m_shown, errorText(m_error));
        ::close(fd);
        Discard();
        return false;
    }
    if (::close(fd) != 0) {
        m_error = errno;
        Problem = QStringLiteral("writing %1 failed: %2").arg(m_shown, errorText(m_error));
        Discard();
        return false;
    }
    // Whatever took the final name since Create looked, rename replaces the name itself and
    // never writes through it; without Replace it leaves a name that exists alone.
    const int renamed = Replace ? ::renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str())
                                : ::renameat2(m_folder, m_temp.c_str(), m_folder, m_name.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) {
        m_error = errno;
        Problem = m_error == EEXIST && !Replace ? QStringLiteral("%1 exists already").arg(m_shown)
                                                : whatIsInTheWay(m_folder, m_name, m_shown, m_error);
        Discard();
        return false;
    }
    // The new name itself is made durable with the folder.
    if (batch)
        batch->Note(m_folder);
    else
        ::fsync(m_folder);
    m_temp.clear();
    CloseFolder();
    return true;
}

void TFileBeneath::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty() && m_folder >= 0)
        ::unlinkat(m_folder, m_temp.c_str(), 0);
    m_temp.clear();
}

}  // namespace plendor
