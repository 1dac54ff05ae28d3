/*
 * Copies files and whole folder trees from an FTP server into a chosen local folder through a
 * TFtpClient. Begin must run first: it checks the folder and keeps its canonical path as FRoot,
 * and while FRoot is empty Inside refuses every path, so each download fails. Folder walks the
 * remote tree with ListForWalk, making local folders and calling DownloadFile for each file. Each
 * file is received into a randomly named temporary file beside its target and renamed onto the
 * target only after a whole, closed transfer. Failures are counted and logged, and a clash answer
 * given for all files (Answer) carries over to later files.
 */
#include "recovery/ftp/uFtpDownload.h"

#include "recovery/ftp/uFtpNames.h"
#include "recovery/ftp/uFtpTexts.h"
#include "recovery/uSaveWalk.h"
#include "platform/StopSignals.h"
#include "platform/TargetFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray local(const QString &Path) { return QFile::encodeName(Path); }

// lstat does not follow a link, so a link counts as existing even when its target is gone.
bool lexists(const QString &Path)
{
    struct stat st {};
    return ::lstat(local(Path).constData(), &st) == 0;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

TFtpDownloadEnvironment SystemFtpDownloadEnvironment(const TRecoveryMasterLink &Link)
{
    TFtpDownloadEnvironment env;
    // With no dialog every clash is skipped; the typed name is taken only for rrRename.
    env.FileExists = [](const QString &Name, const QString &Folder, const QString &Proposal, QString &NewName) {
        if (!fFileExists)
            return rrSkip;
        fFileExists->FillData(Name, Folder, Proposal, true);
        fFileExists->exec();
        if (fFileExists->RenameResult == rrRename)
            NewName = fFileExists->NewFileName();
        return fFileExists->RenameResult;
    };
    // The folder output's own guard: no folder on a device that holds a chosen found file.
    env.CheckFolder = [&Link](const QString &Folder) {
        // Both selection flags are set, and the save walk judges Folder as a target for that
        // selection; a non-empty result is the reason for refusing it.
        TSelectedFiles selection;
        bool existing = true, deleted = true;
        Link.GetSelectedFiles(selection, existing, deleted);
        TSaveOptions options;
        options.Target = Folder;
        TSaveWalk walk(Link, options, SystemSaveEnvironment());
        return walk.CheckTarget(selection);
    };
    // A negative result is treated by DownloadFile as free space not known.
    env.FreeBytes = [](const QString &Folder) -> qint64 { return plendor::FreeRoomAt(local(Folder).toStdString()); };
    return env;
}

TFtpDownload::TFtpDownload(TFtpClient &Client, TFtpDownloadEnvironment Environment)
    : FClient(Client), FEnv(std::move(Environment))
{
}

void TFtpDownload::Log(const QString &Text)
{
    if (FEnv.Log)
        FEnv.Log(Text);
}

// Always returns false, so callers can return its result directly.
bool TFtpDownload::Fail(const QString &Text)
{
    ++FFailures;
    Log(FtpClientText(51) + QLatin1Char(' ') + Text);
    return false;
}

QString TFtpDownload::Begin(const QString &LocalFolder)
{
    FRoot.clear();
    FVisited.clear();
    FFailures = 0;
    const QString folder = LocalFolder.trimmed();
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return QStringLiteral("Choose a folder (a full path) to save the files into.");
    if (FEnv.CheckFolder) {
        const QString refused = FEnv.CheckFolder(folder);
        if (!refused.isEmpty())
            return refused;
    }
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("The folder %1 does not exist.").arg(folder);
    // The canonical path has links and ".." resolved, so the later prefix checks compare against
    // the real folder.
    FRoot = info.canonicalFilePath();
    return {};
}

QString TFtpDownload::Normalized(const QString &Folder) const
{
    QString f = Folder;
    // Trailing slashes are dropped but "/" is kept; "/srv/out/" becomes "/srv/out".
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    // The chosen folder as the user gave it is the canonical root; folders below it are made
    // by the walk from the root's own text.
    if (!FRoot.isEmpty() && f != FRoot && QFileInfo(f).canonicalFilePath() == FRoot)
        f = FRoot;
    return f;
}

bool TFtpDownload::Inside(const QString &LocalPath) const
{
    // The prefix includes the slash, so with root "/d" the path "/d/a" is inside but "/dx" and
    // "/d/../e" are not.
    return !FRoot.isEmpty() && (LocalPath == FRoot || LocalPath.startsWith(FRoot + QLatin1Char('/')))
           && !LocalPath.contains(QLatin1String("/../")) && !LocalPath.endsWith(QLatin1String("/.."));
}

bool TFtpDownload::DownloadFile(const QString &RemotePath, const QString &LocalName, const QString &LocalFolder,
                                qint64 Size)
{
    // A stop signal ends the transfer; the process ends by the signal once the file's
    // temporary is removed.
    const plendor::TStopSignals stopSignals;
    if (FClient.IsAborted())
        return false;
    const QString folder = Normalized(LocalFolder);
    QString name = RepairFileName(LocalName, QLatin1Char('_'));
    Log(FtpClientText(44, {name}));
    // The repaired name is the one that will be created, so that is the one checked.
    if (!Inside(folder) || !Inside(folder + QLatin1Char('/') + name))
        return Fail(QStringLiteral("%1 lies outside the chosen folder").arg(folder + QLatin1Char('/') + name));

    // Settle a name that exists locally (a link counts: it is replaced, never written through).
    bool renamed = false, replaced = false;
    // Skipping returns true, since a skip is not a failure; after 1000 rounds the file is skipped
    // rather than asked about again.
    for (int guard = 0; lexists(folder + QLatin1Char('/') + name); ++guard) {
        if (guard >= 1000 || Answer == rrSkipAll) {
            Log(FtpClientText(48));
            return true;
        }
        if (Answer == rrReplaceAll) {
            replaced = true;
            break;
        }
        const QString proposal =
            FileExistsProposal(name, [&folder](const QString &n) { return lexists(folder + QLatin1Char('/') + n); });
        // An earlier "rename all" takes the proposal without asking; an empty proposal falls back
        // to the dialog.
        if (Answer == rrRenameAll && !proposal.isEmpty()) {
            name = proposal;
            renamed = true;
            continue;
        }
        QString typed;
        Answer = FEnv.FileExists ? FEnv.FileExists(name, folder, proposal, typed) : rrSkip;
        if (Answer == rrReplace || Answer == rrReplaceAll) {
            replaced = true;
            break;
        }
        if (Answer == rrRename && !typed.trimmed().isEmpty()) {
            name = RepairFileName(typed.trimmed(), QLatin1Char('_'));
            renamed = true;
            continue;
        }
        if (Answer == rrRenameAll && !proposal.isEmpty()) {
            name = proposal;
            renamed = true;
            continue;
        }
        Log(FtpClientText(48));
        return true;
    }
    if (replaced)
        Log(FtpClientText(46));
    else if (renamed)
        Log(FtpClientText(47));
    const QString target = folder + QLatin1Char('/') + name;

    // The listed size bounds the transfer, so more bytes than listed fail it. With Size 100 and 50
    // bytes free it fails at once; with Size -1 and 50 free the limit becomes 50; with free space
    // unknown the limit stays Size.
    qint64 limit = Size;
    const qint64 free = FEnv.FreeBytes ? FEnv.FreeBytes(folder) : -1;
    if (free >= 0 && (limit < 0 || limit > free)) {
        if (limit > free)
            return Fail(QStringLiteral("%1: %2 bytes do not fit into the %3 bytes free").arg(target).arg(Size).arg(free));
        limit = free;
    }

    // O_EXCL and O_NOFOLLOW stop an existing file or a link from being opened. Keeping the
    // temporary in the target folder keeps the later rename within one file system.
    const QString temporary = folder + QStringLiteral("/.plendor-download-")
                              + QString::number(QRandomGenerator::system()->generate64(), 16)
                              + QStringLiteral(".part");
    const int fd = ::open(local(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(QStringLiteral("%1: %2").arg(target, errnoText()));
    const TFtpResult r = FClient.Download(RemotePath, fd, limit);
    // A write error may show only at close, so a failed close also discards the file, reporting
    // errno.
    const bool closed = ::close(fd) == 0;
    if (!r.ok() || !closed) {
        ::unlink(local(temporary).constData());
        return Fail(QStringLiteral("%1: %2").arg(RemotePath, r.ok() ? errnoText() : r.Message));
    }
    // rename replaces an existing target entry, a link itself rather than what it points to, so a
    // replaced file is never written through.
    if (::rename(local(temporary).constData(), local(target).constData()) != 0) {
        const QString why = errnoText();
        ::unlink(local(temporary).constData());
        return Fail(QStringLiteral("%1: %2").arg(target, why));
    }
    return true;
}

bool TFtpDownload::DownloadFolder(const QString &RemotePath, const QString &LocalParent, const QByteArray &Unique)
{
    // The start folder's Unique is seeded so that a link back to it is not walked again.
    FVisited.clear();
    if (!Unique.isEmpty())
        FVisited.insert(Unique);
    return Folder(RemotePath, Normalized(LocalParent), 0);
}

bool TFtpDownload::Folder(const QString &RemotePath, const QString &LocalParent, int Depth)
{
    if (FClient.IsAborted())
        return false;
    // Depth counts from 0 at the start folder, so kMaxDepth + 1 levels are allowed.
    if (Depth > kMaxDepth)
        return Fail(QStringLiteral("%1 lies deeper than %2 folders").arg(RemotePath).arg(kMaxDepth));
    const QString made = LocalParent + QLatin1Char('/') + RepairFileName(RemoteLastSegment(RemotePath), QLatin1Char('_'));
    if (!Inside(made))
        return Fail(QStringLiteral("%1 lies outside the chosen folder").arg(made));
    // A local link is never written through: only a real folder (lstat) is entered.
    struct stat st {};
    // Anything already there that is not a real folder, a link to a folder included, fails this
    // folder.
    if (::lstat(local(made).constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return Fail(QStringLiteral("%1 exists and is not a folder").arg(made));
    } else if (::mkdir(local(made).constData(), 0755) != 0) {
        return Fail(QStringLiteral("%1: %2").arg(made, errnoText()));
    }
    TFtpListing listing;
    const TFtpResult r = FClient.ListForWalk(RemotePath, listing);
    if (!r.ok())
        return Fail(QStringLiteral("%1: %2").arg(RemotePath, r.Message));
    bool ok = true;
    for (const TFtpEntry &e : listing.Entries) {
        if (FClient.IsAborted())
            return false;
        const QString child = RemoteJoin(RemotePath, e.FileName);
        if (e.Kind == TFtpEntryKind::File)
            ok = DownloadFile(child, e.FileName, made, e.Size) && ok;
        else if (e.IsDirectory() && (e.Unique.isEmpty() || FVisited.insert(e.Unique).second))
            ok = Folder(child, made, Depth + 1) && ok;
        else
            Log(QStringLiteral("%1: not a file or folder (a link, for example): not followed").arg(child));
    }
    return ok;
}
