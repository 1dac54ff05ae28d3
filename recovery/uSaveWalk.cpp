#include "recovery/uSaveWalk.h"

#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "platform/DriveNodes.h"
#include "platform/FileBeneath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kRefused = QStringLiteral("\\/:*?\"<>|");
// statfs's magic number of the FAT file systems (vfat, msdos).
constexpr long kMsdosSuperMagic = 0x4d44;

bool existsNoFollow(const QString &Path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0;
}

// The nearest folder of Path that exists, for the questions asked of the target's device.
QString nearestExisting(QString Path)
{
    Path = QDir::cleanPath(QDir(Path).absolutePath());
    while (!Path.isEmpty() && !QFileInfo::exists(Path)) {
        const QString up = QFileInfo(Path).path();
        if (up == Path)
            break;
        Path = up;
    }
    return Path;
}

// Makes the folders of Relative below Folder one name at a time, never through a link.
// Fresh tells whether the last of them was made here (or Folder, for an empty Relative).
bool makeFoldersBelow(const QString &Folder, const QString &Relative, bool *Fresh = nullptr)
{
    if (Fresh)
        *Fresh = false;
    int fd = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    for (const QString &part : Relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray name = QFile::encodeName(part);
        const bool made = ::mkdirat(fd, name.constData(), 0777) == 0;
        if (!made && errno != EEXIST) {
            ::close(fd);
            return false;
        }
        if (Fresh)
            *Fresh = made;
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        if (next < 0)
            return false;
        fd = next;
    }
    ::close(fd);
    return true;
}

QString joinRelative(const QString &a, const QString &b)
{
    return a.isEmpty() ? b : b.isEmpty() ? a : a + QLatin1Char('/') + b;
}

}  // namespace

bool HasRefusedSymbol(const QString &Name)
{
    for (QChar c : Name)
        if (kRefused.contains(c))
            return true;
    return false;
}

QString RepairFileName(const QString &Name, QChar Replacement)
{
    QString s = Name;
    for (QChar &c : s)
        if (kRefused.contains(c))
            c = Replacement;
    return SafeFileName(s);
}

QChar ReplacementSymbol(const QString &Setting)
{
    if (Setting.isEmpty())
        return QLatin1Char('_');
    const QChar c = Setting.front();
    if (kRefused.contains(c) || c.unicode() < 0x20 || c.isSurrogate() || c == QLatin1Char('.') || c.isSpace())
        return QLatin1Char('_');
    return c;
}

TSaveEnvironment SystemSaveEnvironment()
{
    TSaveEnvironment env;
    env.FileExists = [](const QString &, const QString &, const QString &, QString &) { return rrSkip; };
    env.ValidName = [](QString &, bool) { return 7; };
    env.PathLiesOnSource = [](const std::string &Path, const std::string &Source) {
        return plendor::PathLiesOnSource(Path, Source);
    };
    env.IsFatTarget = [](const QString &Path) {
        struct statfs s {};
        return ::statfs(QFile::encodeName(nearestExisting(Path)).constData(), &s) == 0 && long(s.f_type) == kMsdosSuperMagic;
    };
    env.Pump = [] { ProcessMessages(); };
    return env;
}

std::string DriveSource(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return {};
    return plendor::DeviceNodeForDrive(Drives.List[size_t(aDriveNumber)].Drive.toStdString());
}

bool TargetLiesOnSource(const TSaveEnvironment &Environment, const QString &Target, const std::string &Source)
{
    if (Source.empty() || !Environment.PathLiesOnSource)
        return false;
    return Environment.PathLiesOnSource(QFile::encodeName(nearestExisting(Target)).toStdString(), Source);
}

TSaveWalk::TSaveWalk(const TRecoveryMasterLink &Link, TSaveOptions Options, TSaveEnvironment Environment)
    : FLink(Link), FOptions(std::move(Options)), FEnv(std::move(Environment))
{
    FOptions.Target = FOptions.Target.trimmed();
}

TSaveDryRun TSaveWalk::Count()
{
    FDry = {};
    Walk(true);
    return FDry;
}

TSaveSummary TSaveWalk::Run()
{
    FSummary = {};
    // One flush for the whole run, before the summary says anything was written.
    plendor::TSyncBatch batch;
    Walk(false);
    QString problem;
    if (!batch.Flush(problem))
        FSummary.Failures.push_back({QString(), problem});
    return FSummary;
}

namespace {
// A refusal is told by a non-empty text, so it must not depend on the language files being found.
QString Refusal(const QString &text, const char *english, const QStringList &args)
{
    return FormatText(text.isEmpty() ? QString::fromUtf8(english) : text, args);
}
}  // namespace

QString TSaveWalk::CheckTarget(const TSelectedFiles &Selection)
{
    if (FOptions.Target.isEmpty() || !QDir::isAbsolutePath(FOptions.Target))
        return Refusal(MasterSaveOptions[11], "Choose a folder (a full path) to recover the files into.", {});
    std::set<std::string> sources;
    for (const TSelectedFile &s : Selection) {
        const int n = FLink.GetFileNumber(s.Id);
        if (n < 0 || FLink.IsFileWrongNumber(n))
            continue;
        const std::string source = FLink.GetFileSource(n);
        if (source.empty() || !sources.insert(source).second)
            continue;
        if (TargetLiesOnSource(FEnv, FOptions.Target, source))
            return Refusal(MasterSaveOptions[12], "The folder %s lies on %s, which holds the files being recovered.",
                           {FOptions.Target, QString::fromStdString(source)});
    }
    return {};
}

bool TSaveWalk::Stopped() const
{
    return FStop || !blnRecovering;
}

QString TSaveWalk::FolderPath(const QString &Relative) const
{
    return Relative.isEmpty() ? FOptions.Target : FOptions.Target + QLatin1Char('/') + Relative;
}

void TSaveWalk::Walk(bool DryRun)
{
    FRenameAnswer = 1;
    FExistsAnswer = rrSkip;
    FStop = false;
    TSelectedFiles selection;
    FShowExisting = true;
    FShowDeleted = true;
    FLink.GetSelectedFiles(selection, FShowExisting, FShowDeleted);
    if (selection.empty())
        return;
    if (!DryRun) {
        FSummary.Refused = CheckTarget(selection);
        if (!FSummary.Refused.isEmpty())
            return;
        const bool existed = QFileInfo::exists(FOptions.Target);
        if (!QDir().mkpath(FOptions.Target)) {
            FSummary.Refused = Refusal(MasterSaveOptions[13], "The folder %s cannot be made.", {FOptions.Target});
            return;
        }
        FFatTarget = FEnv.IsFatTarget && FEnv.IsFatTarget(FOptions.Target);
        FFresh.clear();
        if (!existed)
            FFresh.insert(QString(), {});
    }
    // The places files go to, by the walk's tokens: 0 is the target itself. A folder is made
    // when it is reached if the filter shows it, else when its first file lands.
    struct TPlace {
        QString Path;  // below the target; empty when the folders are not kept
        bool Made = false;
    };
    std::vector<TPlace> places{{QString(), true}};
    TSelectionWalkHandler h;
    h.Folder = [&](int n, bool Deleted, int Parent) {
        QString name = FLink.GetFileName(n);
        if (!DryRun && FOptions.Folders) {
            if (!SettleName(name, true)) {
                ++FSummary.Skipped;
                return -1;
            }
        } else {
            name = RepairFileName(name, FOptions.UnknownSymbol);
        }
        TPlace place;
        place.Path = FOptions.Folders ? joinRelative(places[size_t(Parent)].Path, name) : QString();
        if (!DryRun && FOptions.Folders && FLink.IsFiltered(Deleted, false, FShowExisting, FShowDeleted))
            place.Made = MakeFolder(place.Path);
        places.push_back(place);
        return int(places.size() - 1);
    };
    h.File = [&](int n, int Parent) {
        // A file chosen on the wizard's results page goes below the folders it lay in.
        if (!DryRun && FOptions.IsMasterResults && FOptions.Folders && Parent == 0) {
            QStringList parts;
            for (const QString &part : FLink.GetFilePath(n).split(u'/', Qt::SkipEmptyParts))
                parts << RepairFileName(part, FOptions.UnknownSymbol);
            if (!parts.isEmpty()) {
                const QString folder = parts.join(u'/');
                if (!FFresh.contains(folder))
                    MakeFolder(folder);
                RecoverFile(n, folder, DryRun);
                return;
            }
        }
        TPlace &place = places[size_t(Parent)];
        if (!DryRun && FOptions.Folders && !place.Made)
            place.Made = MakeFolder(place.Path);
        RecoverFile(n, place.Path, DryRun);
    };
    h.Stopped = [&] {
        if (DryRun)
            return false;
        if (FEnv.Pump)
            FEnv.Pump();
        return Stopped();
    };
    const TSelectionWalkResult walked = TSelectionWalk(FLink, h).Run(0);
    if (!DryRun) {
        FSummary.Cleared += walked.Cleared;
        if (!blnRecovering)
            FSummary.Cancelled = true;
    }
}

bool TSaveWalk::SettleName(QString &Name, bool IsFolder)
{
    if (HasRefusedSymbol(Name)) {
        if (FRenameAnswer == 9)
            return false;
        if (FOptions.CanReplaceSymbols) {
            FRenameAnswer = 1;
        } else {
            FRenameAnswer = FEnv.ValidName ? FEnv.ValidName(Name, IsFolder) : 7;
            if (FRenameAnswer != 1)
                return false;
        }
    }
    Name = RepairFileName(Name, FOptions.UnknownSymbol);
    return true;
}

void TSaveWalk::RecoverFile(int FileNumber, const QString &Folder, bool DryRun)
{
    const Int64 size = FLink.GetFileSize(FileNumber);
    if (DryRun) {
        FDry.RecoverySize += size;
        ++FDry.Files;
        if (size > kFatFileLimit)
            FDry.IsLargerThanFAT = true;
        return;
    }
    if (FEnv.OnFile)
        FEnv.OnFile(FileNumber);
    QString name = FLink.GetFileName(FileNumber);
    if (!SettleName(name, false)) {
        ++FSummary.Skipped;
        return;
    }
    if (FFatTarget && size > kFatFileLimit) {
        // Written there, the file would be cut short at 4 GiB.
        FSummary.TooLarge << joinRelative(Folder, name);
        ++FSummary.Skipped;
        return;
    }
    RecoverFileToFolder(FileNumber, name, Folder);
}

bool TSaveWalk::MakeFolder(const QString &Relative)
{
    bool fresh = false;
    const bool made = makeFoldersBelow(FOptions.Target, Relative, &fresh);
    if (fresh) {
        FFresh.insert(Relative, {});
        // The new folder's name stands in its parent's way as a file's would.
        const qsizetype slash = Relative.lastIndexOf(QLatin1Char('/'));
        Written(slash < 0 ? QString() : Relative.left(slash), Relative.mid(slash + 1));
    }
    return made;
}

bool TSaveWalk::Exists(const QString &Folder, const QString &Name) const
{
    // In a folder this run made, only names it wrote there can stand in the way.
    const auto fresh = FFresh.constFind(Folder);
    if (fresh != FFresh.constEnd() && !fresh->contains(Name.toCaseFolded()))
        return false;
    return existsNoFollow(FolderPath(Folder) + QLatin1Char('/') + Name);
}

void TSaveWalk::Written(const QString &Folder, const QString &Name)
{
    const auto fresh = FFresh.find(Folder);
    if (fresh != FFresh.end())
        fresh->insert(Name.toCaseFolded());
}

void TSaveWalk::RecoverFileToFolder(int FileNumber, QString Name, const QString &Folder)
{
    const QString folder = FolderPath(Folder);
    bool replace = false;
    if (Exists(Folder, Name)) {
        if (FExistsAnswer == rrSkipAll) {
            ++FSummary.Skipped;
            return;
        }
        if (FExistsAnswer == rrReplaceAll) {
            replace = true;
        } else {
            for (int guard = 0; guard < 1000 && Exists(Folder, Name); ++guard) {
                const QString proposal = FileExistsProposal(Name, [&](const QString &p) { return Exists(Folder, p); });
                if (FExistsAnswer == rrRenameAll && !proposal.isEmpty()) {
                    Name = proposal;
                    break;
                }
                QString typed;
                const TRenameResult answer = FEnv.FileExists ? FEnv.FileExists(Name, folder, proposal, typed) : rrSkip;
                FExistsAnswer = answer;
                if (answer == rrReplace || answer == rrReplaceAll) {
                    replace = true;
                    break;
                }
                if (answer == rrSkip || answer == rrSkipAll || (answer == rrRenameAll && proposal.isEmpty())) {
                    ++FSummary.Skipped;
                    return;
                }
                Name = answer == rrRenameAll ? proposal : RepairFileName(typed.trimmed(), FOptions.UnknownSymbol);
            }
        }
    }
    const QString relative = joinRelative(Folder, Name);
    const TFileSaveResult r = FLink.Recovery(FileNumber, folder + QLatin1Char('/') + Name, FOptions.Target, replace);
    // A failed write may have left the name taken too (a second copy of several candidates).
    Written(Folder, Name);
    if (Record(r, relative, true) && FOptions.ADS)
        WriteStreams(FileNumber, relative);
}

void TSaveWalk::WriteStreams(int FileNumber, const QString &Relative)
{
    for (const TRecoveryStream &s : FLink.GetFileStreams(FileNumber)) {
        if (Stopped())
            return;
        // A sidecar beside the file: extended attributes would bound the stream's size.
        const QString name = RepairFileName(QFileInfo(Relative).fileName() + QLatin1Char('~') + s.Name,
                                            FOptions.UnknownSymbol);
        const QString folder = FolderPath(QFileInfo(Relative).path() == QLatin1String(".") ? QString()
                                                                                          : QFileInfo(Relative).path());
        const TFileSaveResult r =
            FLink.Recovery(FileNumber, folder + QLatin1Char('/') + name, FOptions.Target, false, s.ADSNumber);
        Written(QFileInfo(Relative).path() == QLatin1String(".") ? QString() : QFileInfo(Relative).path(), name);
        Record(r, joinRelative(QFileInfo(Relative).path() == QLatin1String(".") ? QString() : QFileInfo(Relative).path(), name),
               false);
    }
}

bool TSaveWalk::Record(const TFileSaveResult &r, const QString &Relative, bool Counts)
{
    if (r.ok()) {
        if (Counts)
            ++FSummary.Written;
        FSummary.BytesWritten += r.BytesWritten;
        return true;
    }
    if (r.Status == TFileSaveStatus::Cancelled) {
        FSummary.Cancelled = true;
        return false;
    }
    QString reason = r.Message;
    if (r.Error == ENOSPC) {
        FSummary.NoSpace = true;
        FStop = true;
        reason = MasterFinish[11];
    } else if (r.Error == EACCES || r.Error == EPERM) {
        reason = MasterFinish[12];
    } else if (r.Status == TFileSaveStatus::ShortData) {
        reason = FormatText(MasterFinish[13], {r.Message});
    }
    FSummary.Failures.push_back({Relative, reason});
    return false;
}
