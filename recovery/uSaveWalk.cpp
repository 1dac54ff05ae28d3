#include "recovery/uSaveWalk.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFoundFileReader.h"
#include "platform/DriveNodes.h"
#include "platform/FileBeneath.h"
#include "platform/StopSignals.h"
#include "platform/TargetFileSystem.h"
#include "platform/WriteBehind.h"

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
#include <unistd.h>
#include <utility>

namespace {

// A line of the finish page names the file already: the engine's message begins with the
// target's whole path, which is dropped.
QString withoutTargetPath(const QString &Message, const QString &Target)
{
    const QString path = Target + QStringLiteral(": ");
    return Message.startsWith(path) ? Message.mid(path.size()) : Message;
}

// Why a file could not be written, where the system's error number says it better than the
// message of the step that met it: each number its own reason, never one of another. EPERM is
// no missing permission (that is EACCES): a file system refuses the write, as fusefat does
// when it is full or a file passes 2 GiB. Empty for the others. Said also where no language
// is loaded.
QString WriteErrorReason(int Error)
{
    switch (Error) {
    case EACCES: return TextOr(MasterFinish[12], "no permission to write there");
    case EPERM:
        return TextOr(MasterFinish[48], "the target's file system did not permit the write (operation not permitted): "
                                        "it may be full or not take files this long");
    case EIO: return TextOr(MasterFinish[49], "the target's disk reported an input/output error");
    default: return {};
    }
}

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

// "a/b", made in one allocation.
QString slashJoined(const QString &a, const QString &b)
{
    QString path;
    path.reserve(a.size() + 1 + b.size());
    path.append(a).append(QLatin1Char('/')).append(b);
    return path;
}

QString joinRelative(const QString &a, const QString &b)
{
    return a.isEmpty() ? b : b.isEmpty() ? a : slashJoined(a, b);
}

}  // namespace

TSaveEnvironment SystemSaveEnvironment()
{
    TSaveEnvironment env;
    env.FileExists = [](const QString &, const QString &, const QString &, const QString &, bool, QString &) {
        return rrSkip;
    };
    env.ValidName = [](QString &, bool) { return 7; };
    env.PathLiesOnSource = [](const std::string &Path, const std::string &Source) {
        return plendor::PathLiesOnSource(Path, Source);
    };
    env.IsFatTarget = [](const QString &Path) {
        return plendor::IsFatFileSystemAt(QFile::encodeName(nearestExisting(Path)).toStdString());
    };
    env.FreeSpace = [](const QString &Path, Int64 &Free, Int64 &Block) {
        struct statvfs s {};
        if (::statvfs(QFile::encodeName(nearestExisting(Path)).constData(), &s) != 0)
            return false;
        Free = plendor::FreeRoom(s);
        Block = Int64(s.f_frsize ? s.f_frsize : s.f_bsize);
        return Free >= 0;
    };
    env.HoldsHoles = [](const QString &Path) {
        // Asked of a file of the run's own, made and removed again before anything is written,
        // in the nearest folder that exists: a target still to be made lies on its file system,
        // and the question before the run makes no folder.
        plendor::TFileBeneath probe;
        QString problem;
        const bool holds = probe.Create(nearestExisting(Path), QStringLiteral(".plendor-holes"), problem)
                           && probe.HoldsHoles();
        probe.Discard();
        return holds;
    };
    env.Pump = [] { ProcessMessages(); };
    return env;
}

QString StoredBytesText(Int64 Stored, Int64 Holes, bool WithBytes)
{
    if (Holes <= 0)
        return FormatSize(WithBytes, Stored);
    return FormatText(TextOr(MasterFinish[44], "%s, and %s of holes"),
                      {FormatSize(WithBytes, Stored), FormatSize(WithBytes, Holes)});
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
    // First made and last ended: a signal that came ends the process only after the files
    // being written are finished or removed.
    const plendor::TStopSignals stopSignals;
    // One flush for the whole run, before the summary says anything was written, and each
    // disk or image read opened once for the run, not once per file.
    plendor::TSyncBatch batch;
    const TKeptSources sources;
    // Small files are written on threads of their own while the walk reads the next ones.
    plendor::TWriteBehind behind;
    FBehind = &behind;
    FPending.clear();
    FPendingBytes = 0;
    PrepareFiles();
    Walk(false);
    FBehind = nullptr;
    QString problem;
    if (!behind.Finish(problem))
        FSummary.Failures.push_back({QString(), problem});
    if (!batch.Flush(problem))
        FSummary.Failures.push_back({QString(), problem});
    return FSummary;
}

void TSaveWalk::PrepareFiles()
{
    // The files the run will write, walked once without writing, so that what their reads
    // need is worked out for all of them in one pass over each volume.
    std::vector<int> files;
    TSelectionWalkHandler h;
    h.Folder = [](int, const QString &, bool, int) { return 0; };
    h.File = [&files](int n, int) { files.push_back(n); };
    h.Stopped = [this] {
        if (FEnv.Pump)
            FEnv.Pump();
        return Stopped();
    };
    TSelectionWalk(FLink, h).Run(0);
    if (Stopped())
        return;
    FLink.PrepareFiles(files, h.Stopped);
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

Int64 TSaveWalk::Room(int FileNumber, Int64 Size) const
{
    if (!FHoldsHoles || Fits(Size))
        return Size;
    return FLink.GetFileStoredSize(FileNumber);
}

bool TSaveWalk::Fits(Int64 Size) const
{
    return !FSpaceKnown || Blocks(Size) <= FSpaceLeft;
}

bool TSaveWalk::Stopped() const
{
    return RecoveryStopped();
}

QString TSaveWalk::FolderPath(const QString &Relative) const
{
    // The files of one folder come one after another: its path is made once for them.
    if (Relative != FLastFolder || FLastFolderPath.isEmpty()) {
        FLastFolderPath = Relative.isEmpty() ? FOptions.Target : slashJoined(FOptions.Target, Relative);
        FLastFolder = Relative;
    }
    return FLastFolderPath;
}

void TSaveWalk::Walk(bool DryRun)
{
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
        FLargestFile = plendor::LargestFileOfProcess();
        if (FEnv.IsFatTarget && FEnv.IsFatTarget(FOptions.Target))
            FLargestFile = std::min(FLargestFile, kFatFileLimit);
        FHoldsHoles = FEnv.HoldsHoles && FEnv.HoldsHoles(FOptions.Target);
        ReadSpace();
        FFresh.clear();
        FLooked.clear();
        FLastLookedValid = false;
        FLooked.insert(QString());
        if (!existed)
            FFresh.insert(QString());
        FNames.CanReplaceSymbols = FOptions.CanReplaceSymbols;
        FNames.UnknownSymbol = FOptions.UnknownSymbol;
        FNames.ValidName = FEnv.ValidName;
        FNames.ReplaceChosen = FEnv.ReplaceChosen;
        FNames.FileExists = FEnv.FileExists;
        FNames.StartRun();
    }
    // The folders files go to below the target, by the walk's tokens: 0 is the target itself;
    // all are the target when the folders are not kept. Each also as it was found, for what
    // is said of names written in another form.
    FPlaces.assign(1, QString());
    FFoundPlaces.assign(1, QString());
    FResultTokens.clear();
    FTouched = {FOptions.WholeDrives.begin(), FOptions.WholeDrives.end()};
    FHeldFolders.clear();
    FWholeTouched.clear();
    // A file chosen on the wizard's results page goes below the folders it lay in.
    const bool fromResults = !DryRun && FOptions.IsMasterResults && FOptions.Folders;
    TSelectionWalkHandler h;
    h.Entries = [&](int Token, const std::vector<int> &Numbers) {
        if (DryRun)
            return;
        if (!fromResults || Token != 0) {
            // The own names of what is about to go into a folder are kept for it.
            FNames.KeepEntries(FLink, Numbers, FOptions.Folders, [&](int, bool) { return FPlaces[size_t(Token)]; });
            return;
        }
        // The chosen files' own names are kept in their folders, and the folders of their
        // paths settled, shallow paths first: a folder is settled once the own names of the
        // files beside it are kept, so that none of them loses its name to the folder's repair.
        // The files of a folder left out keep no name.
        struct TChosenFile {
            int FileNumber;
            QStringList Path;
            qsizetype Depth;
        };
        std::vector<TChosenFile> chosen;
        chosen.reserve(Numbers.size());
        for (const int n : Numbers) {
            if (FLink.GetFileIsFolder(n)) {
                chosen.push_back({n, QStringList(), -1});
            } else {
                QStringList path = FLink.GetFilePath(n);
                const qsizetype depth = path.size();
                chosen.push_back({n, std::move(path), depth});
            }
        }
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const TChosenFile &a, const TChosenFile &b) { return a.Depth < b.Depth; });
        for (const TChosenFile &c : chosen) {
            const int token = c.Depth < 0 ? 0 : ResultsToken(c.Path);
            if (token >= 0)
                FNames.KeepEntries(FLink, {c.FileNumber}, FOptions.Folders,
                                   [&](int, bool) { return FPlaces[size_t(token)]; });
        }
    };
    h.Folder = [&](int n, const QString &Name, bool Deleted, int Parent) {
        if (!DryRun) {
            Touch(n);
            HoldFolder(FLink.GetFileDriveNumber(n), FLink.GetFileFirstCluster(n), true);
        }
        QString name = Name, found = FFoundPlaces[size_t(Parent)];
        if (!DryRun && FOptions.Folders) {
            if (!SettleFolder(n, name, FPlaces[size_t(Parent)], found, Parent == 0, Deleted)) {
                // Nothing below it is written: each of its files counts as skipped.
                FSummary.Skipped +=
                    TSelectionWalk::CountFiles(FLink, n, Deleted, FShowExisting, FShowDeleted, FEnv.Pump);
                return -1;
            }
        } else {
            name = RepairFileName(name, FOptions.UnknownSymbol);
        }
        // A folder whose listing was read on past a broken chain says so, as a file does.
        if (!DryRun)
            NoteDoubt(n, FPlaces[size_t(Parent)], name, -1, std::nullopt);
        FPlaces.push_back(FOptions.Folders ? joinRelative(FPlaces[size_t(Parent)], name) : QString());
        FFoundPlaces.push_back(FOptions.Folders ? found : QString());
        return int(FPlaces.size() - 1);
    };
    h.File = [&](int n, int Parent) {
        if (!DryRun && Parent == 0) {
            Touch(n);
            // A file chosen by itself: the folder it lies in is the selection's too.
            HoldFolder(FLink.GetFileDriveNumber(n), FLink.GetFileParent(n), false);
        }
        if (fromResults && Parent == 0) {
            Parent = ResultsToken(FLink.GetFilePath(n));
            if (Parent < 0) {
                // A folder of its path was left out, and it with it.
                ++FSummary.Skipped;
                return;
            }
        }
        RecoverFile(n, FPlaces[size_t(Parent)], FFoundPlaces[size_t(Parent)], DryRun);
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
        FinishPending(true);
        FSummary.Cleared += walked.Cleared;
        // Files below folders nested deeper than the walk enters: failed, each with why.
        for (const auto &[n, token] : walked.TooDeep)
            FSummary.Failures.push_back(
                {joinRelative(FPlaces[size_t(token)], QStringLiteral("\u2026/") + FLink.GetFileName(n)),
                 QStringLiteral("not written: it lies more than %1 folders below the folder chosen, deeper than "
                                "a recovery writes folders")
                     .arg(TSelectionWalk::kMaxDepth)});
        if (Stopped())
            FSummary.Cancelled = true;
        NamePartFolders();
    }
}

void TSaveWalk::Touch(int FileNumber)
{
    FTouched.insert(FLink.GetFileDriveNumber(FileNumber));
}

void TSaveWalk::HoldFolder(int aDriveNumber, Int64 Folder, bool Walked)
{
    // A drive walked from its root holds every folder of it, also those the analysis found
    // no entry for (a folder read in part past the end of a cut image).
    if (Walked && Folder == pcDriveRoot)
        FWholeTouched.insert(aDriveNumber);
    FHeldFolders.insert({aDriveNumber, Folder});
}

// A volume that could not be read is named with why, and every folder read in part that the
// selection holds: a chosen folder, one below it, the folder of a chosen file; every one of a
// volume given whole or walked from its root. A folder read in part elsewhere on the volume
// says nothing of what this run got.
void TSaveWalk::NamePartFolders()
{
    FSummary.UnreadVolumes << FLink.UnreadVolumes(FTouched);
    for (const int drive : FOptions.WholeDrives)
        FWholeTouched.insert(drive);
    for (const int drive : FTouched) {
        const bool whole = FWholeTouched.count(drive) > 0;
        for (const TPartListedFolder &f : FLink.GetPartListedFolders(drive))
            if (whole || FHeldFolders.count({drive, f.Folder}))
                FSummary.PartFolders << f.Path;
        // The root is written as no file of its own: its line is said here, as a folder's is
        // where it is written, where the selection holds the root.
        if (whole || FHeldFolders.count({drive, Int64(pcDriveRoot)}))
            if (const TFileDoubt root = FLink.GetRootDoubt(drive); root.Kind != TFileDoubtKind::None && !root.Reason.isEmpty())
                FSummary.Uncertain.push_back({QStringLiteral("/"), root.Reason, root.Kind});
    }
    FTouched.clear();
    FHeldFolders.clear();
    FWholeTouched.clear();
}

void TSaveWalk::NoteRenamed(const QString &Found, const QString &Written, const QString &Own, const QString &Name,
                            bool Typed)
{
    // With the character the run repairs names with now: the user may have chosen another in
    // the rename question.
    FSummary.Renamed.push_back({Found, Written, RenameReason(Own, Name, FNames.UnknownSymbol, Typed)});
}

void TSaveWalk::LookAt(const QString &Folder)
{
    // A folder is looked at once, when the first name is settled in it: one that is not there
    // yet is made by this run, and in it only names the run gave can stand in the way.
    // The files of one folder come one after another: it is asked about once for them.
    if (FLastLookedValid && Folder == FLastLooked)
        return;
    if (!FLooked.contains(Folder)) {
        FLooked.insert(Folder);
        if (!existsNoFollow(FolderPath(Folder)))
            FFresh.insert(Folder);
    }
    FLastLooked = Folder;
    FLastFresh = FFresh.contains(Folder);
    FLastLookedValid = true;
}

TStanding TSaveWalk::Before(const QString &Folder, const QString &Name) const
{
    if (FLastLookedValid && Folder == FLastLooked ? FLastFresh : FFresh.contains(Folder))
        return TStanding::Nothing;
    struct stat st {};
    if (::lstat(QFile::encodeName(slashJoined(FolderPath(Folder), Name)).constData(), &st) != 0)
        return TStanding::Nothing;
    if (S_ISREG(st.st_mode))
        return TStanding::File;
    return S_ISDIR(st.st_mode) ? TStanding::Folder : TStanding::Other;
}

bool TSaveWalk::SettleFolderName(int Owner, QString &Name, const QString &Parent, QString &FoundParent)
{
    const QString own = Name;
    bool typed = false;
    if (!FNames.Repair(Name, true, &typed)) {
        FNames.Forget(Owner);
        return false;
    }
    LookAt(Parent);
    // Folders of one name are one folder here, as they were on the disk's own paths.
    if (!FNames.SettleFolder(Parent, Owner, Name, [&](const QString &n) { return Before(Parent, n); }, true))
        return false;
    FoundParent = joinRelative(FoundParent, own);
    if (Name != own) {
        FinishPending(true);
        NoteRenamed(FoundParent, joinRelative(Parent, Name), own, Name, typed);
    }
    return true;
}

int TSaveWalk::ResultsToken(const QStringList &Path)
{
    if (const auto known = FResultTokens.constFind(Path); known != FResultTokens.cend())
        return *known;
    // Each folder of the path once for the run, from the top down: a path shares its upper
    // folders with the paths of other files, and their questions are asked once. The path is
    // kept name by name: a name holding a "/" is one folder.
    int token = 0;
    QStringList above;
    for (const QString &part : Path) {
        above << part;
        if (const auto known = FResultTokens.constFind(above); known != FResultTokens.cend()) {
            token = *known;
        } else {
            QString name = OutputFolderName(part), found = FFoundPlaces[size_t(token)];
            if (SettleFolderName(-1, name, FPlaces[size_t(token)], found)) {
                FPlaces.push_back(joinRelative(FPlaces[size_t(token)], name));
                FFoundPlaces.push_back(found);
                token = int(FPlaces.size() - 1);
            } else {
                token = -1;
            }
            FResultTokens.insert(above, token);
        }
        if (token < 0)
            break;
    }
    FResultTokens.insert(Path, token);
    return token;
}

bool TSaveWalk::SettleFolder(int FileNumber, QString &Name, const QString &Parent, QString &FoundParent, bool Chosen,
                             bool Deleted)
{
    if (!SettleFolderName(FileNumber, Name, Parent, FoundParent))
        return false;
    const QString place = joinRelative(Parent, Name);
    LookAt(place);
    // A found folder the filter shows is made at its turn, also when no file of it is written;
    // any other (the program's own folders too) only with its first file, so that no folder of
    // files all filtered out is left.
    const bool deleted = Chosen ? Deleted : FLink.GetFileDeleted(FileNumber);
    const bool found = FLink.GetFileFirstCluster(FileNumber) >= 0;  // not one of the program's own
    if (found && FLink.IsFiltered(deleted, false, FShowExisting, FShowDeleted)) {
        // What stands in the way fails the folder's files, each with its reason.
        plendor::TFileBeneath folder;
        QString problem;
        folder.MakeFolders(FOptions.Target, place, problem);
    }
    return true;
}

void TSaveWalk::RecoverFile(int FileNumber, const QString &Folder, const QString &FoundFolder, bool DryRun)
{
    const Int64 size = FLink.GetFileSize(FileNumber);
    if (DryRun) {
        FDry.RecoverySize += size;
        FDry.StoredSize += size > 0 ? FLink.GetFileStoredSize(FileNumber) : 0;
        ++FDry.Files;
        if (size > kFatFileLimit)
            FDry.IsLargerThanFAT = true;
        return;
    }
    if (FEnv.OnFile)
        FEnv.OnFile(FileNumber);
    const QString own = FLink.GetFileName(FileNumber);
    QString name = own;
    bool typed = false;
    if (!FNames.Repair(name, false, &typed)) {
        FNames.Forget(FileNumber);
        ++FSummary.Skipped;
        return;
    }
    const QString given = name;
    if (size > FLargestFile) {
        // Not tried: the write would fail at the limit, after all the bytes before it.
        FNames.Forget(FileNumber);
        FinishPending(true);
        FSummary.Failures.push_back({joinRelative(Folder, name), TooLargeReason()});
        return;
    }
    const Int64 room = Room(FileNumber, size);
    // The files still being written take their room first.
    if (!FPending.empty() && !Fits(room + FPendingBytes))
        FinishPending(true);
    if (!Fits(room)) {
        // Left out without a try; smaller files after it may still fit.
        FNames.Forget(FileNumber);
        FinishPending(true);
        FSummary.NotFit << joinRelative(Folder, name);
        FSummary.NoSpace = true;
        ++FSummary.Skipped;
        return;
    }
    LookAt(Folder);
    bool typedAgain = false;
    const TNameStep step = FNames.SettleFile(Folder, FileNumber, name, FolderPath(Folder),
                                             [&](const QString &n) { return Before(Folder, n); }, &typedAgain, own);
    if (step == TNameStep::Skip) {
        ++FSummary.Skipped;
        return;
    }
    TFileTurn turn;
    turn.FileNumber = FileNumber;
    turn.Name = name;
    turn.Folder = Folder;
    turn.FoundFolder = FoundFolder;
    turn.Own = own;
    turn.Typed = typedAgain || (typed && name == given);
    turn.Size = size;
    turn.Room = room;
    TFileSaveResult r = RecoverFileToFolder(turn, step == TNameStep::Replace);
    // Asked after the file was read: its record is at hand then.
    if (FOptions.ADS)
        turn.Streams = FLink.GetFileStreams(FileNumber);
    if (r.Pending) {
        // What speaks against the file is asked while its record is at hand, not at its turn.
        turn.Doubt = FLink.GetFileDoubt(FileNumber, r.FirstCluster);
        // Streams follow their file at its turn: a file with streams is finished at once.
        const bool streams = !turn.Streams.empty();
        FPendingBytes += Blocks(room);
        FPending.push_back({std::move(turn), std::move(r)});
        FinishPending(streams);
        return;
    }
    FinishPending(true);
    FinishFile(turn, r);
}

void TSaveWalk::FinishPending(bool All)
{
    if (FPending.empty() || (!All && FPending.size() <= kPendingFiles))
        return;
    // Half of them at a time: the walk then waits once for many files, not once for each.
    const std::size_t keep = All ? 0 : kPendingFiles / 2;
    FBehind->Wait(FPending[FPending.size() - keep - 1].Result.Pending->Ticket);
    while (FPending.size() > keep) {
        const TPendingFile p = std::move(FPending.front());
        FPending.pop_front();
        FPendingBytes -= Blocks(p.Turn.Room);
        FBehind->Wait(p.Result.Pending->Ticket);
        FinishFile(p.Turn, p.Result.Pending->Result);
    }
}

TFileSaveResult TSaveWalk::RecoverFileToFolder(const TFileTurn &Turn, bool Replace)
{
    // A further copy of a file written once per candidate first cluster is named as any file
    // is: a name the run gave takes the next number, one that stood there is asked about.
    const TSaveCopyNaming naming = [&](int, Int64, QString &Target, bool &CopyReplace) {
        QString name = QFileInfo(Target).fileName();
        bool typed = false;
        const TNameStep step =
            FNames.SettleFile(Turn.Folder, -1, name, FolderPath(Turn.Folder),
                              [&](const QString &n) { return Before(Turn.Folder, n); }, &typed, Turn.Own, Turn.Name);
        if (step == TNameStep::Skip)
            return false;
        Target = slashJoined(FolderPath(Turn.Folder), name);
        CopyReplace = step == TNameStep::Replace;
        return true;
    };
    const plendor::TWriteBehind::TOffer offer(FBehind);
    return FLink.Recovery(Turn.FileNumber, slashJoined(FolderPath(Turn.Folder), Turn.Name), FOptions.Target, Replace,
                          -1, naming);
}

void TSaveWalk::FinishFile(const TFileTurn &Turn, const TFileSaveResult &r)
{
    bool written = false, streams = false;
    if (r.Copies.empty()) {
        // The streams are written also where the main data is not: a stream whole inside the
        // file's record is there when its data lies past the end of a cut image.
        written = Record(r, Turn.Folder, Turn.Name, true, Turn.Room);
        if (written)
            NoteDoubt(Turn.FileNumber, Turn.Folder, Turn.Name, r.FirstCluster, Turn.Doubt);
        streams = written || r.Status == TFileSaveStatus::Damaged;
    } else {
        // Each copy counts as a file of its own: written, skipped or failed.
        for (const TFileSaveCopy &c : r.Copies) {
            if (c.Skipped) {
                ++FSummary.Skipped;
                continue;
            }
            TFileSaveResult one;
            one.Status = c.Status;
            one.Message = c.Message;
            one.BytesWritten = c.BytesWritten;
            one.HoleBytes = c.HoleBytes;
            one.Error = c.Error;
            const QString copy = QFileInfo(c.FileName).fileName();
            if (!Record(one, Turn.Folder, copy, true, Turn.Room))
                continue;
            written = written || copy == Turn.Name;
            FSummary.Copies.push_back(
                {joinRelative(Turn.FoundFolder, Turn.Own), joinRelative(Turn.Folder, copy), c.FirstCluster});
            NoteDoubt(Turn.FileNumber, Turn.Folder, copy, c.FirstCluster);
        }
    }
    // Whatever the answer that named it, a file written under another name is said; one that
    // was not written is listed with the failures only.
    if (written && Turn.Name != Turn.Own)
        NoteRenamed(joinRelative(Turn.FoundFolder, Turn.Own), joinRelative(Turn.Folder, Turn.Name), Turn.Own, Turn.Name,
                    Turn.Typed);
    if (streams && !Turn.Streams.empty())
        WriteStreams(Turn);
}

void TSaveWalk::NoteDoubt(int FileNumber, const QString &Folder, const QString &Name, Int64 FirstCluster,
                          const std::optional<TFileDoubt> &Asked)
{
    // Each copy is said of as the start it was read from is, whichever start that is: the
    // list's, one picked in the first-cluster question, or another candidate's.
    const TFileDoubt doubt = Asked ? *Asked : FLink.GetFileDoubt(FileNumber, FirstCluster);
    if (doubt.Kind != TFileDoubtKind::None && !doubt.Reason.isEmpty())
        FSummary.Uncertain.push_back({joinRelative(Folder, Name), doubt.Reason, doubt.Kind});
}

void TSaveWalk::WriteStreams(const TFileTurn &Turn)
{
    const int FileNumber = Turn.FileNumber;
    const QString &Folder = Turn.Folder, &Name = Turn.Name;
    for (const TRecoveryStream &s : Turn.Streams) {
        if (Stopped())
            return;
        // A sidecar beside the file (extended attributes would bound the stream's size),
        // settled as any file: it never takes a name of the run or one kept for a file.
        const QString usual = RepairFileName(Name + QLatin1Char('~') + s.Name, FNames.UnknownSymbol);
        QString name = usual;
        bool typed = false;
        const TNameStep step = FNames.SettleFile(Folder, -1, name, FolderPath(Folder),
                                                 [&](const QString &n) { return Before(Folder, n); }, &typed);
        if (step == TNameStep::Skip)
            continue;
        const TFileSaveResult r = FLink.Recovery(FileNumber, slashJoined(FolderPath(Folder), name),
                                                 FOptions.Target, step == TNameStep::Replace, s.ADSNumber);
        if (Record(r, Folder, name, false, 0) && name != usual)
            NoteRenamed(joinRelative(Turn.FoundFolder, Turn.Own) + QLatin1Char(':') + s.Name, joinRelative(Folder, name),
                        Name + QLatin1Char('~') + s.Name, name, typed);
    }
}

bool TSaveWalk::Record(const TFileSaveResult &r, const QString &Folder, const QString &Name, bool Counts, Int64 Size)
{
    // The path is made only where something is said of the file.
    const auto relative = [&] { return joinRelative(Folder, Name); };
    // Written whole but for bytes that did not decode: on disk at full length, and named.
    const bool notWhole = r.Status == TFileSaveStatus::Damaged && r.BytesWritten > 0;
    if (r.ok() || notWhole) {
        if (notWhole)
            FSummary.NotWhole.push_back({relative(), withoutTargetPath(r.Message, FolderPath(relative()))});
        if (Counts)
            ++FSummary.Written;
        const Int64 data = std::max<Int64>(0, r.BytesWritten - r.HoleBytes);
        FSummary.BytesWritten += data;
        FSummary.HoleBytes += r.BytesWritten - data;
        FSpaceLeft = std::max<Int64>(0, FSpaceLeft - Blocks(data));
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
        FSummary.NotFit << relative();
        if (Counts)
            ++FSummary.Skipped;
        ReadSpace();
        if (Size > 0) {
            FSpaceLeft = FSpaceKnown ? std::min(FSpaceLeft, Blocks(Size) - 1) : Blocks(Size) - 1;
            FSpaceKnown = true;
        }
        return false;
    }
    QString reason = withoutTargetPath(r.Message, FolderPath(relative()));
    if (r.Error == EFBIG) {
        reason = TooLargeReason();
    } else if (const QString own = WriteErrorReason(r.Error); !own.isEmpty()) {
        reason = own;
    } else if (r.Status == TFileSaveStatus::ShortData) {
        // Said also where no language is loaded (the bench tool): a line never lacks its reason.
        reason = FormatText(TextOr(MasterFinish[13], "read error: %s"), {reason});
    }
    FSummary.Failures.push_back({relative(), reason});
    return false;
}
