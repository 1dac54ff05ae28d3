#include "platform/FileBeneath.h"

#include "platform/StopSignals.h"
#include "platform/TargetFileSystem.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QStringTokenizer>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace plendor {

namespace {

// statfs's magic numbers of the file systems whose close reports no error (ext2/3/4, XFS, tmpfs).
constexpr unsigned long kExt4Magic = 0xEF53;
constexpr unsigned long kXfsMagic = 0x58465342;
constexpr unsigned long kTmpfsMagic = 0x01021994;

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
        // A folder that could not be opened as one failed for another reason (the open-file
        // limit, permissions): that reason is said.
        if (S_ISDIR(st.st_mode) && (error == EEXIST || error == EISDIR))
            return QStringLiteral("%1 is a folder").arg(shown);
        if (error == ENOTDIR)
            return QStringLiteral("%1 is not a folder").arg(shown);
    }
    return QStringLiteral("%1: %2").arg(shown, errorText(error));
}

// The first n names of a path, '/'-separated.
QString joined(const TFileBeneath::TNames &Names, std::size_t n)
{
    QString path;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            path += QLatin1Char('/');
        path += Names[i];
    }
    return path;
}

int openFolderAt(int folder, const std::string &name)
{
    int fd;
    do
        fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

std::string temporaryName()
{
    return ".plendor-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).toStdString() + ".part";
}

// A new file without a name in `folder`; -1 with errno when the file system cannot make one.
int openUnnamed(int folder)
{
    int fd;
    do
        fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The folders the batches of all threads keep open now.
std::atomic<std::size_t> gKeptFolders{0};

std::atomic<bool> gRefuseUnnamed{false};
std::atomic<bool> gRefuseRenameNoReplace{false};
std::atomic<bool> gRefuseHardLinks{false};
std::atomic<bool> gRefuseHoles{false};
std::atomic<bool> gRefuseLength{false};

// How a file without a name is given one: linkat of the descriptor itself (AT_EMPTY_PATH),
// where the system allows it to this process, else of its /proc/self/fd entry. Found once
// per process, on the first file without a name.
enum class TLinkWay { Unknown, EmptyPath, ProcFd, None };
std::atomic<TLinkWay> gLinkWay{TLinkWay::Unknown};

// Links the file open as fd under `name` in `folder`. linkat never replaces a name: anything
// there, a link included, gives EEXIST and stays as it is.
int linkUnnamed(TLinkWay way, int fd, int folder, const char *name)
{
    int r;
    if (way == TLinkWay::EmptyPath) {
        do
            r = ::linkat(fd, "", folder, name, AT_EMPTY_PATH);
        while (r != 0 && errno == EINTR);
        return r;
    }
    char path[48];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    do
        r = ::linkat(AT_FDCWD, path, folder, name, AT_SYMLINK_FOLLOW);
    while (r != 0 && errno == EINTR);
    return r;
}

// Links fd under a fresh temporary name in `folder`; -1 with errno when it cannot.
int linkUnderTemporaryName(TLinkWay way, int fd, int folder, std::string &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName();
        if (linkUnnamed(way, fd, folder, name.c_str()) == 0)
            return 0;
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return -1;
}

// Tries the ways of naming a file without a name on a file of its own in `folder`, which
// takes such files; the way that works is kept for the process.
void findLinkWay(int folder)
{
    const int probe = openUnnamed(folder);
    if (probe < 0)
        return;
    TLinkWay found = TLinkWay::None;
    for (TLinkWay way : {TLinkWay::EmptyPath, TLinkWay::ProcFd}) {
        std::string name;
        if (linkUnderTemporaryName(way, probe, folder, name) == 0) {
            ::unlinkat(folder, name.c_str(), 0);
            found = way;
            break;
        }
    }
    ::close(probe);
    gLinkWay = found;
}

}  // namespace

void TFileBeneath::ActAsIfLacking(TLacks Lacks)
{
    gRefuseUnnamed = Lacks.Unnamed;
    gRefuseRenameNoReplace = Lacks.RenameNoReplace;
    gRefuseHardLinks = Lacks.HardLinks;
    gRefuseHoles = Lacks.Holes;
    gRefuseLength = Lacks.Length;
}

TFileBeneath::~TFileBeneath()
{
    Discard();
    CloseFolder();
}

void TFileBeneath::CloseFolder()
{
    if (m_folder >= 0) {
        if (m_batch)
            m_batch->Release(m_folder);
        else
            ::close(m_folder);
    }
    m_folder = -1;
    m_batch = nullptr;
    m_kept = nullptr;
}

// Opens the folder the file goes to into m_folder: from the deepest folder on the way that the
// batch keeps open, else from Folder itself.
bool TFileBeneath::OpenFolders(const QString &Folder, const TNames &Parts, QString &Problem)
{
    TSyncBatch *batch = TSyncBatch::Current();
    // The keys of Folder and of each folder of Parts below it are the beginnings of one string,
    // ends[k] long: the files of one folder find it kept without a key made per folder.
    QString key = Folder;
    key += QChar(0);
    std::vector<qsizetype> ends{key.size()};
    for (const QStringView p : Parts) {
        key += p;
        key += QLatin1Char('/');
        ends.push_back(key.size());
    }
    const auto keyOf = [&](std::size_t k) { return QStringView(key).first(ends[k]); };
    int fd = -1;
    std::size_t from = 0;  // folders of Parts already open
    TSyncBatch::TKeptFolder *kept = nullptr;
    // What each folder below Folder on the way is, as opened.
    std::vector<TFolderIdentity> chain;
    for (std::size_t k = ends.size(); batch && k-- > 0;) {
        if ((kept = batch->Find(keyOf(k)))) {
            fd = kept->Fd;
            from = k;
            chain = kept->Chain;
            break;
        }
    }
    if (!kept) {
        const QByteArray folder = QFile::encodeName(Folder);
        auto openFolder = [&] {
            do
                fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            while (fd < 0 && errno == EINTR);
        };
        openFolder();
        if (fd < 0 && errno == ENOENT) {
            if (!QDir().mkpath(Folder)) {
                Problem = QStringLiteral("the folder %1 cannot be made").arg(Folder);
                return false;
            }
            openFolder();
        }
        if (fd < 0) {
            Problem = QStringLiteral("%1: %2").arg(Folder, errorText(m_error = errno));
            return false;
        }
        if (batch)
            kept = batch->Keep(keyOf(0).toString(), fd);
    }
    // While a folder is opened below it, the one above stays open: a kept one is not closed
    // by the batch meanwhile.
    if (kept)
        ++kept->Users;
    auto leave = [&] {
        if (kept)
            --kept->Users;
        else
            ::close(fd);
    };
    for (std::size_t i = from; i < Parts.size(); ++i) {
        // The folder's path below Folder, for messages.
        const auto shown = [&] { return joined(Parts, i + 1); };
        const std::string name = QFile::encodeName(Parts[i].toString()).toStdString();
        int next = openFolderAt(fd, name);
        if (next < 0 && errno == ENOENT) {
            // Made here, then opened like any other: whatever lies there when it is opened
            // (a link someone put in its place meanwhile) is refused the same way.
            if (::mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
                Problem = QStringLiteral("%1: %2").arg(shown(), errorText(m_error = errno));
                leave();
                return false;
            }
            next = openFolderAt(fd, name);
        }
        if (next < 0) {
            Problem = whatIsInTheWay(fd, name, shown(), m_error = errno);
            leave();
            return false;
        }
        leave();
        fd = next;
        struct stat st {};
        chain.push_back(::fstat(fd, &st) == 0 ? TFolderIdentity{st.st_dev, st.st_ino} : TFolderIdentity{});
        kept = batch ? batch->Keep(keyOf(i + 1).toString(), fd) : nullptr;
        if (kept) {
            kept->Chain = chain;
            ++kept->Users;
        }
    }
    // The batch keeps the folder; this file only borrows it until it is committed.
    m_chain = std::move(chain);
    m_folder = fd;
    m_batch = kept ? batch : nullptr;
    m_kept = kept;
    return true;
}

namespace {
// The names of a path below a chosen folder; false with Problem for a name that would lead
// elsewhere or would be cut short.
bool splitBelow(const QString &Folder, const QString &Relative, TFileBeneath::TNames &Parts, QString &Problem)
{
    Parts.clear();
    for (const QStringView p : QStringTokenizer(Relative, QLatin1Char('/'), Qt::SkipEmptyParts))
        Parts.push_back(p);
    if (Parts.empty()) {
        Problem = QStringLiteral("no file name below %1").arg(Folder);
        return false;
    }
    for (const QStringView p : Parts) {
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
    return true;
}
}  // namespace

bool TFileBeneath::OpenFoldersWithin(const QString &Folder, const TNames &Parts, QString &Problem)
{
    if (OpenFolders(Folder, Parts, Problem))
        return true;
    TSyncBatch *batch = TSyncBatch::Current();
    if (m_error != EMFILE || !batch)
        return false;
    batch->CloseIdleFolders();
    m_error = 0;
    Problem.clear();
    return OpenFolders(Folder, Parts, Problem);
}

bool TFileBeneath::MakeFolders(const QString &Folder, const QString &Relative, QString &Problem)
{
    m_error = 0;
    Discard();
    CloseFolder();
    TNames parts;
    if (!splitBelow(Folder, Relative, parts, Problem) || !OpenFoldersWithin(Folder, parts, Problem))
        return false;
    CloseFolder();
    return true;
}

bool TFileBeneath::Create(const QString &Folder, const QString &Relative, QString &Problem)
{
    m_error = 0;
    Discard();
    CloseFolder();
    TNames parts;
    if (!splitBelow(Folder, Relative, parts, Problem))
        return false;
    // The path below Folder as messages show it: Relative, unless it holds empty names.
    const bool plain = !Relative.startsWith(QLatin1Char('/')) && !Relative.endsWith(QLatin1Char('/'))
        && !Relative.contains(QLatin1String("//"));
    m_shown = plain ? Relative : joined(parts, parts.size());
    const QString fileName = parts.back().toString();
    parts.pop_back();
    m_root = Folder;
    m_relative = joined(parts, parts.size());
    if (!OpenFoldersWithin(Folder, parts, Problem))
        return false;
    m_name = QFile::encodeName(fileName).toStdString();
    // What stands at the final name is asked only when the file is committed: the new name
    // replaces nothing but a regular file, and nothing at all without Replace.
    if (CreateUnnamed() || CreateNamed())
        return true;
    if (TSyncBatch *batch = TSyncBatch::Current(); errno == EMFILE && batch) {
        // The open-file limit: the folders the batch keeps make room, this one's aside.
        batch->CloseIdleFolders();
        if (CreateUnnamed() || CreateNamed())
            return true;
    }
    Problem = QStringLiteral("%1: %2").arg(m_shown, errorText(m_error = errno));
    CloseFolder();
    return false;
}

// A file without a name: nothing is seen in the folder until the complete file is linked
// under its final name, and nothing is left behind when the writing fails or the program ends
// before. False where the file system cannot make one; the folder's file system is then not
// asked again in this batch.
bool TFileBeneath::CreateUnnamed()
{
    if (gRefuseUnnamed || (m_kept && m_kept->Named) || gLinkWay == TLinkWay::None)
        return false;
    const int fd = openUnnamed(m_folder);
    if (fd < 0) {
        // EOPNOTSUPP: the file system has no such files; EISDIR: the kernel does not know the
        // flag and took the call for opening the folder.
        if (m_kept && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
            m_kept->Named = true;
        return false;
    }
    if (gLinkWay == TLinkWay::Unknown)
        findLinkWay(m_folder);
    if (gLinkWay != TLinkWay::EmptyPath && gLinkWay != TLinkWay::ProcFd) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

// A fresh temporary name that nobody can have prepared: O_EXCL fails on anything already
// there, a link included.
bool TFileBeneath::CreateNamed()
{
    m_fd = OpenTemporary(m_temp);
    return m_fd >= 0;
}

int TFileBeneath::OpenTemporary(std::string &Name) const
{
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        Name = temporaryName();
        do
            fd = ::openat(m_folder, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        Name.clear();
        errno = error;
    }
    return fd;
}

bool TFileBeneath::HoldsHoles()
{
    if (gRefuseHoles || m_fd < 0 || IsFatFileSystem(m_fd))
        return false;
    if (!SetLength(kHoleProbe))
        return false;
    struct stat st {};
    const bool holds = ::fstat(m_fd, &st) == 0 && off_t(st.st_blocks) * 512 < kHoleProbe / 2;
    // The file must be empty again before its bytes are written.
    if (!SetLength(0))
        return false;
    return holds;
}

std::int64_t TFileBeneath::FreeBytes() const
{
    return m_fd < 0 ? -1 : FreeRoomOf(m_fd);
}

bool TFileBeneath::SetLength(std::int64_t Length)
{
    if (gRefuseLength) {
        errno = EPERM;
        return false;
    }
    int r;
    do
        r = ::ftruncate(m_fd, off_t(Length));
    while (r != 0 && errno == EINTR);
    return r == 0;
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
    CloseFolders();
    tCurrentBatch = m_outer;
}

std::int64_t LargestFileOfProcess()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur > rlim_t(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(limit.rlim_cur);
}

std::size_t TSyncBatch::KeptFolderBudget()
{
    // Asked at each folder kept, not once: a few system calls per folder, and a limit changed
    // during the run is heeded.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 4 * kKeptFolders;
    return std::max<std::size_t>(4, std::size_t(limit.rlim_cur / 4));
}

TSyncBatch::TKeptFolder *TSyncBatch::Find(QStringView Key)
{
    for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
        if (!it->Gone && it->Key == Key) {
            m_folders.splice(m_folders.begin(), m_folders, it);
            return &m_folders.front();
        }
    }
    return nullptr;
}

TSyncBatch::TKeptFolder *TSyncBatch::Keep(const QString &Key, int Fd)
{
    Note(Fd);
    // The folder used longest ago makes room, unless a file is being written there: for this
    // batch's own bound, and for the one all threads share.
    const std::size_t budget = KeptFolderBudget();
    while (!m_folders.empty() && (m_folders.size() >= kKeptFolders || gKeptFolders.load() >= budget)) {
        auto idle = m_folders.end();
        for (auto it = m_folders.end(); it != m_folders.begin();) {
            --it;
            if (it->Users == 0) {
                idle = it;
                break;
            }
        }
        if (idle == m_folders.end())
            break;
        Drop(idle);
    }
    m_folders.emplace_front();
    m_folders.front().Key = Key;
    m_folders.front().Fd = Fd;
    ++gKeptFolders;
    struct statfs fs {};
    if (::fstatfs(Fd, &fs) == 0) {
        const unsigned long type = static_cast<unsigned long>(fs.f_type);
        m_folders.front().QuietClose = type == kExt4Magic || type == kXfsMagic || type == kTmpfsMagic;
    }
    return &m_folders.front();
}

void TSyncBatch::Release(int Fd)
{
    for (auto it = m_folders.begin(); it != m_folders.end(); ++it)
        if (it->Fd == Fd && it->Users > 0) {
            if (--it->Users == 0 && it->Gone)
                Drop(it);
            return;
        }
}

void TSyncBatch::Drop(std::list<TKeptFolder>::iterator It)
{
    ::close(It->Fd);
    m_folders.erase(It);
    --gKeptFolders;
}

void TSyncBatch::CloseFolders()
{
    while (!m_folders.empty())
        Drop(m_folders.begin());
}

void TSyncBatch::CloseIdleFolders()
{
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        const auto next = std::next(it);
        if (it->Users == 0)
            Drop(it);
        it = next;
    }
}

void TSyncBatch::ForgetFolders()
{
    for (TKeptFolder &f : m_folders)
        f.Gone = true;
    CloseIdleFolders();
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
    // A stopped run ends now and never says that its files were stored: what it wrote reaches
    // the disk in the system's own time, not in a flush of many seconds on a slow target.
    const bool stopped = TStopSignals::Received();
    for (const auto &[device, fd] : m_fileSystems) {
        if (stopped) {
            ::close(fd);
            continue;
        }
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
    TSyncBatch *batch = TSyncBatch::Current();
    // The data reaches the disk before the name says the file is complete: a recovery that
    // reports success must not lose the file to a power cut a moment later. In a batch the
    // batch flushes before the run reports anything.
    if (!batch && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        m_error = errno;
        Problem = QStringLiteral("writing %1 failed: %2").arg(m_shown, errorText(m_error));
        Discard();
        return false;
    }
    if (!StayBelow(Problem))
        return false;
    if (!(m_temp.empty() ? CommitUnnamed(Problem, Replace) : CommitNamed(Problem, Replace)))
        return false;
    // The new name itself is made durable with the folder; a batch noted the folder's file
    // system when it opened it.
    if (!m_batch && !batch)
        ::fsync(m_folder);
    else if (!m_batch)
        batch->Note(m_folder);
    CloseFolder();
    return true;
}

bool TFileBeneath::StayBelow(QString &Problem)
{
    // A file right in the chosen folder: that folder is the user's choice, wherever it is.
    if (m_relative.isEmpty())
        return true;
    TSyncBatch *batch = TSyncBatch::Current();
    const QByteArray relative = QFile::encodeName(m_relative);
    // Whether each folder on the path, looked at without following a link, is still the one
    // opened: one question per folder, the path from the chosen folder up to it asked.
    // error: why it could not be asked.
    const auto leadsHere = [&](int &error) {
        // The chosen folder as the batch keeps it, else opened for the question.
        int root = -1;
        bool ownRoot = false;
        if (batch) {
            QString key = m_root;
            key += QChar(0);
            if (const TSyncBatch::TKeptFolder *kept = batch->Find(key))
                root = kept->Fd;
        }
        if (root < 0) {
            do
                root = ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            while (root < 0 && errno == EINTR);
            if (root < 0) {
                error = errno;
                return false;
            }
            ownRoot = true;
        }
        bool same = true;
        std::size_t level = 0;
        for (qsizetype end = 0; same && end < relative.size(); ++level) {
            end = relative.indexOf('/', end + 1);
            if (end < 0)
                end = relative.size();
            struct stat st {};
            if (level >= m_chain.size() || ::fstatat(root, relative.left(end).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                error = level < m_chain.size() ? errno : 0;
                same = false;
            } else {
                same = S_ISDIR(st.st_mode) && st.st_dev == m_chain[level].Dev && st.st_ino == m_chain[level].Ino;
            }
        }
        if (ownRoot)
            ::close(root);
        return same && level == m_chain.size();
    };
    int error = 0;
    bool same = leadsHere(error);
    if (!same && error == EMFILE && batch) {
        batch->CloseIdleFolders();
        same = leadsHere(error);
    }
    if (same)
        return true;
    if (error == EMFILE || error == ENFILE) {
        // Not known either way: the file is not named where it may not belong.
        m_error = error;
        Problem = QStringLiteral("%1: %2").arg(m_shown, errorText(error));
        Discard();
        return false;
    }
    // The folder was moved away or something took its place: no folder kept by this batch is
    // trusted any more, and the path is walked again from the chosen folder, one name at a
    // time, so that a link on the way fails the file and a folder made anew takes it.
    if (batch)
        batch->ForgetFolders();
    const int oldFolder = m_folder;
    TSyncBatch *oldBatch = m_batch;
    m_folder = -1;
    m_batch = nullptr;
    m_kept = nullptr;
    TNames parts;
    for (const QStringView p : QStringTokenizer(m_relative, QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.push_back(p);
    bool ok = OpenFoldersWithin(m_root, parts, Problem);
    // A file without a name is linked into the folder opened anew; one with a temporary name
    // moves there first.
    if (ok && !m_temp.empty() && ::renameat(oldFolder, m_temp.c_str(), m_folder, m_temp.c_str()) != 0) {
        m_error = errno;
        Problem = QStringLiteral("%1: %2").arg(m_shown, errorText(m_error));
        ok = false;
    }
    if (!ok) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_temp.empty())
            ::unlinkat(oldFolder, m_temp.c_str(), 0);
        m_temp.clear();
    }
    if (oldBatch)
        oldBatch->Release(oldFolder);
    else
        ::close(oldFolder);
    return ok;
}

// Why the final name could not be given, for the user.
QString TFileBeneath::NameProblem(int Error, bool Replace) const
{
    struct stat st {};
    const bool plainFile = ::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    return Error == EEXIST && !Replace && plainFile ? QStringLiteral("%1 exists already").arg(m_shown)
                                                    : whatIsInTheWay(m_folder, m_name, m_shown, Error);
}

bool TFileBeneath::CommitUnnamed(QString &Problem, bool Replace)
{
    const TLinkWay way = gLinkWay;
    // The file's identity, to tell it from whatever might take its name after a close that
    // fails; not asked where close reports nothing.
    struct stat own {};
    const bool known = !(m_kept && m_kept->QuietClose) && ::fstat(m_fd, &own) == 0;
    int linked = linkUnnamed(way, m_fd, m_folder, m_name.c_str());
    if (linked != 0 && errno == EEXIST && Replace) {
        struct stat st {};
        // Only a regular file may be replaced: a link, a folder, a device node or a pipe at
        // the final name is left alone.
        if (::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
            m_error = EEXIST;
            Problem = S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode) ? whatIsInTheWay(m_folder, m_name, m_shown, EEXIST)
                                                                  : QStringLiteral("%1 is not a regular file").arg(m_shown);
            Discard();
            return false;
        }
        // The complete file gets a temporary name, which then takes the place of the old file
        // in one step: rename replaces the name itself and never writes through it.
        std::string temp;
        linked = linkUnderTemporaryName(way, m_fd, m_folder, temp);
        if (linked == 0 && (linked = ::renameat(m_folder, temp.c_str(), m_folder, m_name.c_str())) != 0) {
            const int error = errno;
            ::unlinkat(m_folder, temp.c_str(), 0);
            errno = error;
        }
    }
    if (linked != 0) {
        m_error = errno;
        Problem = NameProblem(m_error, Replace);
        Discard();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        m_error = errno;
        Problem = QStringLiteral("writing %1 failed: %2").arg(m_shown, errorText(m_error));
        // The name was given a moment ago to a file that did not reach its file system whole:
        // it goes again, unless something else has taken it meanwhile.
        struct stat st {};
        if (known && ::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == own.st_dev
            && st.st_ino == own.st_ino)
            ::unlinkat(m_folder, m_name.c_str(), 0);
        return false;
    }
    return true;
}

bool TFileBeneath::CommitNamed(QString &Problem, bool Replace)
{
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        m_error = errno;
        Problem = QStringLiteral("writing %1 failed: %2").arg(m_shown, errorText(m_error));
        Discard();
        return false;
    }
    struct stat st {};
    // Only a regular file may be replaced: a link, a folder, a device node or a pipe at the
    // final name is left alone.
    if (Replace && ::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        m_error = EEXIST;
        Problem = S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode) ? whatIsInTheWay(m_folder, m_name, m_shown, EEXIST)
                                                              : QStringLiteral("%1 is not a regular file").arg(m_shown);
        Discard();
        return false;
    }
    // Whatever took the final name since it was looked at, rename replaces the name itself
    // and never writes through it; without Replace it leaves a name that exists alone.
    const int renamed = Replace ? ::renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) : RenameNoReplace();
    if (renamed != 0) {
        m_error = errno;
        Problem = NameProblem(m_error, Replace);
        Discard();
        return false;
    }
    m_temp.clear();
    return true;
}

// Gives the temporary file its final name unless that name exists; -1 with errno (EEXIST
// when it does) otherwise.
int TFileBeneath::RenameNoReplace() const
{
    int r = gRefuseRenameNoReplace ? (errno = EINVAL, -1)
                                   : ::renameat2(m_folder, m_temp.c_str(), m_folder, m_name.c_str(), RENAME_NOREPLACE);
    if (r == 0 || errno != EINVAL)
        return r;
    // The file system cannot rename without replacing (network shares, NTFS through FUSE):
    // a hard link never replaces a name either, and the temporary name then goes.
    r = gRefuseHardLinks ? (errno = EPERM, -1) : ::linkat(m_folder, m_temp.c_str(), m_folder, m_name.c_str(), 0);
    if (r == 0) {
        ::unlinkat(m_folder, m_temp.c_str(), 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return r;
    // Nor hard links: the name is looked at right before the rename, the best such a file
    // system allows.
    struct stat st {};
    if (::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    return ::renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str());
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
