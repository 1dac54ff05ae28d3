#pragma once
// The walk of the save-to-folder output: every chosen entry, folders breadth-first through
// their recorded children, files taken by the same filter that decided what the user saw,
// each file written below the target folder under a repaired name, collisions settled by
// the file-exists answers of this run. A dry run only totals the sizes.
//
// Every file ends written, skipped or failed with a reason. A file that does not fit in the
// space left on the target is skipped and listed, and the run goes on with the files that
// do. A target on a device that holds any chosen file, or one where nothing can be written,
// is refused before anything is written.
#include "_shared_units/units/widgets/uFileExists.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSelectionWalk.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The largest file a FAT file system holds.
inline constexpr Int64 kFatFileLimit = 4294967295LL;

struct TSaveOptions {
    QString Target;          // the folder chosen
    bool Folders = true;     // keep the folder structure
    bool ADS = true;         // named NTFS streams as sidecar files "name~stream"
    bool CanReplaceSymbols = false;
    QChar UnknownSymbol = QLatin1Char('_');
    bool IsMasterResults = false;
    // Volumes saved as a whole (the bench's save and recover): their folders read in part
    // are named also where nothing of them was listed, so nothing was chosen.
    std::vector<int> WholeDrives;
};

struct TSaveFailure {
    QString Name;    // the file's path below the target
    QString Reason;
};

struct TSaveSummary {
    int Written = 0;
    int Skipped = 0;
    int Cleared = 0;              // chosen entries the engine no longer holds
    Int64 BytesWritten = 0;
    std::vector<TSaveFailure> Failures;
    QStringList TooLarge;         // skipped: a FAT target cannot hold 4 GiB or more
    QStringList NotFit;           // skipped: no room left for them on the target
    bool NoSpace = false;         // the target filled up (NotFit holds what was left out)
    bool Cancelled = false;
    QString Refused;              // the run did not start: why
    // Folders whose listing the source gave only in part (a cut image), every one the
    // analysis found on the volumes the run took entries from: files of them may be missing
    // from the run. Paths on their volume.
    QStringList PartFolders;
};

struct TSaveDryRun {
    Int64 RecoverySize = 0;
    bool IsLargerThanFAT = false;
    int Files = 0;
};

// What the walk asks and the system below it, injectable for tests.
struct TSaveEnvironment {
    // The file-exists prompt: Name collides in Folder, Proposal is offered; returns the
    // answer and, for rrRename, the new name.
    std::function<TRenameResult(const QString &Name, const QString &Folder, const QString &Proposal, QString &NewName)>
        FileExists;
    // A name holding a refused character: 1 go on with the changed Name, 7 skip, 9 skip all.
    std::function<int(QString &Name, bool IsFolder)> ValidName;
    // The target (or its nearest existing folder) is stored on the source.
    std::function<bool(const std::string &Path, const std::string &Source)> PathLiesOnSource;
    // The target's file system is FAT (vfat): it cannot hold files of 4 GiB or more.
    std::function<bool(const QString &Path)> IsFatTarget;
    // The bytes free for the user at Path (or its nearest existing folder) and the size of
    // the blocks files take there; false when unknown.
    std::function<bool(const QString &Path, Int64 &Free, Int64 &Block)> FreeSpace;
    std::function<void()> Pump;
    std::function<void(int FileNumber)> OnFile;  // the file being written
};

// The nine characters Windows names refuse, the order TFiles::RightName uses.
bool HasRefusedSymbol(const QString &Name);
// A name from a disk repaired for any output: refused characters by Replacement, then no
// control characters, halves of surrogate pairs, "." or "..", empty name or more than 255
// bytes (SafeFileName).
QString RepairFileName(const QString &Name, QChar Replacement);
// The replacement character as the settings hold it: its first character, "_" when that is
// empty or itself refused.
QChar ReplacementSymbol(const QString &Setting);
// The default environment: the system's device test, statfs, the event pump.
TSaveEnvironment SystemSaveEnvironment();
// Why nothing can be written in Folder (or, while it does not exist, the nearest folder above
// it that does), found by creating and removing a temporary file there; empty when it can.
QString TargetWriteProblem(const QString &Folder);

// The device node or image file a drive is read from; empty for a number that names no drive.
std::string DriveSource(int aDriveNumber);
// The source guard of every output: the target (a file or a folder, which need not exist
// yet; its nearest existing folder is asked) is stored on Source, so writing there can
// overwrite deleted data that is still to be recovered.
bool TargetLiesOnSource(const TSaveEnvironment &Environment, const QString &Target, const std::string &Source);

class TSaveWalk {
public:
    TSaveWalk(const TRecoveryMasterLink &Link, TSaveOptions Options, TSaveEnvironment Environment);

    TSaveDryRun Count();
    // The real run; blnRecovering cleared stops it.
    TSaveSummary Run();

    // Why the target cannot take the files of the selection; empty when it can.
    QString CheckTarget(const TSelectedFiles &Selection);

    // How deep folders go below a chosen one before the walk stops descending.
    static constexpr int kMaxDepth = TSelectionWalk::kMaxDepth;

private:
    void Walk(bool DryRun);
    bool SettleName(QString &Name, bool IsFolder);
    void RecoverFile(int FileNumber, const QString &Folder, bool DryRun);
    void RecoverFileToFolder(int FileNumber, QString Name, const QString &Folder);
    void WriteStreams(int FileNumber, const QString &Relative);
    bool Record(const TFileSaveResult &r, const QString &Relative, bool Counts, Int64 Size);
    // The space left on the target, as far as it is known.
    void ReadSpace();
    bool Fits(Int64 Size) const;
    Int64 Blocks(Int64 Size) const;
    bool Stopped() const;
    QString FolderPath(const QString &Relative) const;
    // Whether Name stands in Folder (below the target); asked of the disk only where this run
    // did not make the folder or wrote a name like it there.
    bool Exists(const QString &Folder, const QString &Name);
    void Written(const QString &Folder, const QString &Name);

    const TRecoveryMasterLink &FLink;
    TSaveOptions FOptions;
    TSaveEnvironment FEnv;
    TSaveDryRun FDry;
    TSaveSummary FSummary;
    bool FShowExisting = true, FShowDeleted = true;
    int FRenameAnswer = 1;
    TRenameResult FExistsAnswer = rrSkip;
    bool FFatTarget = false;
    bool FSpaceKnown = false;
    Int64 FSpaceLeft = 0, FBlock = 1;
    // The folders below the target this run made, with the names written there, case
    // folded; and the folders looked at.
    QHash<QString, QSet<QString>> FFresh;
    QSet<QString> FLooked;
    // The drives the run took entries from.
    std::set<int> FTouched;
    void Touch(int FileNumber);
    void NamePartFolders();
};
