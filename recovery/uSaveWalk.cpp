#include "recovery/uSaveWalk.h"

#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFoundFileReader.h"
#include "platform/DriveNodes.h"
#include "platform/FileBeneath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
    env.FreeSpace = [](const QString &Path, Int64 &Free, Int64 &Block) {
        struct statvfs s {};
        if (::statvfs(QFile::encodeName(nearestExisting(Path)).constData(), &s) != 0)
            return false;
        Block = Int64(s.f_frsize ? s.f_frsize : s.f_bsize);
        Free = Int64(s.f_bavail) * Block;
        return true;
    };
    env.Pump = [] { ProcessMessages(); };
    return env;
}

QString TargetWriteProblem(const QString &Folder)
{
    const QString at = nearestExisting(Folder);
    const QByteArray folder = QFile::encodeName(at);
    struct stat st {};
    int error = 0;
    if (::stat(folder.constData(), &st) != 0)
        error = errno;
    else if (!S_ISDIR(st.st_mode))
        error = ENOTDIR;
    // A file made and removed again sees read-only mounts, permissions, access lists and
    // security modules alike, as the files of the run will meet them.
    for (int attempt = 0; error == 0 && attempt < 100; ++attempt) {
        const QByteArray name = folder + "/.plendor-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.constData());
            return {};
        }
        if (errno != EEXIST)
            error = errno;
    }
    if (error == EROFS)
        return TextOr(MasterSaveOptions[17], "its disk is read-only");
    if (error == EACCES || error == EPERM)
        return TextOr(MasterFinish[12], "no permission to write there");
    return QString::fromLocal8Bit(std::strerror(error ? error : EEXIST));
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
    // One flush for the whole run, before the summary says anything was written, and each
    // disk or image read opened once for the run, not once per file.
    plendor::TSyncBatch batch;
    const TKeptSources sources;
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
    if (const QString why = TargetWriteProblem(FOptions.Target); !why.isEmpty())
        return Refusal(MasterSaveOptions[16], "The folder %s cannot be written to (%s). Choose another folder.",
                       {FOptions.Target, why});
    return {};
}

void TSaveWalk::ReadSpace()
{
    Int64 free = 0, block = 1;
    FSpaceKnown = FEnv.FreeSpace && FEnv.FreeSpace(FOptions.Target, free, block);
    FSpaceLeft = std::max<Int64>(0, free);
    FBlock = std::max<Int64>(1, block);
}

Int64 TSaveWalk::Blocks(Int64 Size) const
{
    return (std::max<Int64>(0, Size) + FBlock - 1) / FBlock * FBlock;
}

bool TSaveWalk::Fits(Int64 Size) const
{
    return !FSpaceKnown || Blocks(Size) <= FSpaceLeft;
}

bool TSaveWalk::Stopped() const
{
    return !blnRecovering;
}

QString TSaveWalk::FolderPath(const QString &Relative) const
{
    return Relative.isEmpty() ? FOptions.Target : FOptions.Target + QLatin1Char('/') + Relative;
}

void TSaveWalk::Walk(bool DryRun)
{
    FRenameAnswer = 1;
    FExistsAnswer = rrSkip;
    TSelectedFiles selection;
    FShowExisting = true;
    FShowDeleted = true;
    FLink.GetSelectedFiles(selection, FShowExisting, FShowDeleted);
    if (selection.empty()) {
        if (!DryRun) {
            FTouched = {FOptions.WholeDrives.begin(), FOptions.WholeDrives.end()};
            NamePartFolders();
        }
        return;
    }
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
        ReadSpace();
        FFresh.clear();
        FLooked.clear();
        if (!existed)
            FFresh.insert(QString(), {});
    }
    // The folders files go to below the target, by the walk's tokens: 0 is the target itself;
    // all are the target when the folders are not kept. A folder is made by the engine with
    // the first file written in it, so no folder without a recovered file is left behind.
    std::vector<QString> places{QString()};
    FTouched = {FOptions.WholeDrives.begin(), FOptions.WholeDrives.end()};
    TSelectionWalkHandler h;
    h.Folder = [&](int n, const QString &Name, bool, int Parent) {
        if (!DryRun)
            Touch(n);
        QString name = Name;
        if (!DryRun && FOptions.Folders) {
            if (!SettleName(name, true)) {
                ++FSummary.Skipped;
                return -1;
            }
        } else {
            name = RepairFileName(name, FOptions.UnknownSymbol);
        }
        places.push_back(FOptions.Folders ? joinRelative(places[size_t(Parent)], name) : QString());
        return int(places.size() - 1);
    };
    h.File = [&](int n, int Parent) {
        if (!DryRun && Parent == 0)
            Touch(n);
        // A file chosen on the wizard's results page goes below the folders it lay in.
        if (!DryRun && FOptions.IsMasterResults && FOptions.Folders && Parent == 0) {
            QStringList parts;
            for (const QString &part : FLink.GetFilePath(n).split(u'/', Qt::SkipEmptyParts))
                parts << RepairFileName(OutputFolderName(part), FOptions.UnknownSymbol);
            if (!parts.isEmpty()) {
                RecoverFile(n, parts.join(u'/'), DryRun);
                return;
            }
        }
        RecoverFile(n, places[size_t(Parent)], DryRun);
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
        NamePartFolders();
    }
}

void TSaveWalk::Touch(int FileNumber)
{
    FTouched.insert(FLink.GetFileDriveNumber(FileNumber));
}

// Every folder the analysis of a drive read in part is named, not only those the chosen
// entries lie in: a folder whose listing is gone may be the one that held the files wanted,
// and one past the end of a cut image may have no entry to choose at all.
void TSaveWalk::NamePartFolders()
{
    for (const int drive : FTouched)
        for (const TPartListedFolder &f : FLink.GetPartListedFolders(drive))
            FSummary.PartFolders << f.Path;
    FTouched.clear();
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
    if (!Fits(size)) {
        // Left out without a try; smaller files after it may still fit.
        FSummary.NotFit << joinRelative(Folder, name);
        FSummary.NoSpace = true;
        ++FSummary.Skipped;
        return;
    }
    RecoverFileToFolder(FileNumber, name, Folder);
}

bool TSaveWalk::Exists(const QString &Folder, const QString &Name)
{
    // A folder is looked at once, when its first file comes: one that is not there yet is
    // made by this run, and in it only names the run wrote there can stand in the way.
    if (!Folder.isEmpty() && !FLooked.contains(Folder)) {
        FLooked.insert(Folder);
        if (!existsNoFollow(FolderPath(Folder))) {
            FFresh.insert(Folder, {});
            // The new folder's name stands in its parent's way as a file's would.
            const qsizetype slash = Folder.lastIndexOf(QLatin1Char('/'));
            Written(slash < 0 ? QString() : Folder.left(slash), Folder.mid(slash + 1));
            return false;
        }
    }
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
    // The streams are written also where the main data is not: a stream whole inside the
    // file's record is there when its data lies past the end of a cut image.
    if ((Record(r, relative, true, FLink.GetFileSize(FileNumber)) || r.Status == TFileSaveStatus::Damaged) && FOptions.ADS)
        WriteStreams(FileNumber, relative);
}

void TSaveWalk::WriteStreams(int FileNumber, const QString &Relative)
{
    const qsizetype slash = Relative.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash < 0 ? QString() : Relative.left(slash);
    const QString folder = FolderPath(parent);
    for (const TRecoveryStream &s : FLink.GetFileStreams(FileNumber)) {
        if (Stopped())
            return;
        // A sidecar beside the file: extended attributes would bound the stream's size.
        const QString name = RepairFileName(Relative.mid(slash + 1) + QLatin1Char('~') + s.Name, FOptions.UnknownSymbol);
        const TFileSaveResult r =
            FLink.Recovery(FileNumber, folder + QLatin1Char('/') + name, FOptions.Target, false, s.ADSNumber);
        Written(parent, name);
        Record(r, joinRelative(parent, name), false, 0);
    }
}

bool TSaveWalk::Record(const TFileSaveResult &r, const QString &Relative, bool Counts, Int64 Size)
{
    if (r.ok()) {
        if (Counts)
            ++FSummary.Written;
        FSummary.BytesWritten += r.BytesWritten;
        FSpaceLeft = std::max<Int64>(0, FSpaceLeft - Blocks(r.BytesWritten));
        return true;
    }
    if (r.Status == TFileSaveStatus::Cancelled) {
        FSummary.Cancelled = true;
        return false;
    }
    if (r.Error == ENOSPC) {
        // The engine leaves nothing of the file behind. The space is asked again, and no
        // file as large as this one is tried after it.
        FSummary.NoSpace = true;
        FSummary.NotFit << Relative;
        if (Counts)
            ++FSummary.Skipped;
        ReadSpace();
        if (Size > 0) {
            FSpaceLeft = FSpaceKnown ? std::min(FSpaceLeft, Blocks(Size) - 1) : Blocks(Size) - 1;
            FSpaceKnown = true;
        }
        return false;
    }
    QString reason = r.Message;
    if (r.Error == EACCES || r.Error == EPERM) {
        reason = MasterFinish[12];
    } else if (r.Status == TFileSaveStatus::ShortData) {
        reason = FormatText(MasterFinish[13], {r.Message});
    }
    FSummary.Failures.push_back({Relative, reason});
    return false;
}
