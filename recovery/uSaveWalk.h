#pragma once
// The walk of the save-to-folder output: every chosen entry, folders breadth-first through
// their recorded children, files taken by the same filter that decided what the user saw,
// each file written below the target folder under a name settled by the outputs' one road
// (uOutputNames): repaired, never taking a name the run gave or keeps for another file, a
// name standing there before settled by the file-exists answers of this run. A folder that
// passes the filter is made at its turn, also when no file of it is written. Files chosen on
// the wizard's results page go below the folders they lay in, each folder of their paths
// named as the walk's folders are (asked about, repaired, said). A dry run only totals the
// sizes and the bytes of data among them.
//
// Every file ends written, skipped or failed with a reason. A file that does not fit in the
// space left on the target is skipped and listed, and the run goes on with the files that
// do; a file takes the room of the bytes it stores there (a sparse file's holes take none
// on a target that keeps holes). A file longer than the target can hold (a FAT file system's
// 4 GiB less one byte, the process's file-size limit, or what a write meets: EFBIG) fails
// as such and the run goes on. A stop signal (StopSignals.h) stops the run as Cancel does, and no
// temporary file of it is left. A target on a device that holds any chosen file, or one where nothing can be written,
// is refused before anything is written.
#include "_shared_units/units/widgets/uFileExists.h"
#include "recovery/uOutputNames.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSelectionWalk.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace plendor {
class TWriteBehind;
}

// The largest file a FAT file system holds.
inline constexpr Int64 kFatFileLimit = 4294967295LL;

struct TSaveOptions {
    QString Target;          // the folder chosen
    bool Folders = true;     // keep the folder structure
    bool ADS = true;         // named NTFS streams as sidecar files "name~stream"
    bool CanReplaceSymbols = false;
    QChar UnknownSymbol = QLatin1Char('_');
    bool IsMasterResults = false;
    // Volumes saved as a whole (the bench's save and recover): their folders read in part,
    // and whether they could be read at all, are named also where nothing of them was
    // listed, so nothing was chosen.
    std::vector<int> WholeDrives;
};

struct TSaveFailure {
    QString Name;    // the file's path below the target
    QString Reason;
};

// One copy of a file written once per first cluster it may have begun at.
struct TSaveCopy {
    QString Found;    // the file's path as found, below the target
    QString Written;  // the copy's path as written, below the target
    Int64 FirstCluster = 0;  // the candidate it was read from
};

// A file, a stream or a folder written under another name than its own.
struct TSaveRenamed {
    QString Found;    // its path as found, below the target
    QString Written;  // its path as written, below the target
    QString Reason;   // why (RenameReason)
};

struct TSaveSummary {
    int Written = 0;
    int Skipped = 0;
    int Cleared = 0;              // chosen entries the engine no longer holds
    Int64 BytesWritten = 0;       // the data written
    Int64 HoleBytes = 0;          // the files' lengths past that, kept as holes on the target
    std::vector<TSaveFailure> Failures;
    // Written at full length and counted in Written, but part of the data could not be read
    // as the file's (a compression unit that does not decompress): those bytes are zeros.
    std::vector<TSaveFailure> NotWhole;
    // Written under another name than their own: a name no file name may hold, one another
    // file of the run has, one that stood in the target, whatever the answer that named it.
    std::vector<TSaveRenamed> Renamed;
    // Written, but they may not hold their own bytes, each with its kind of doubt.
    std::vector<TSaveDoubt> Uncertain;
    // Files written once per candidate first cluster: every copy written, the first too.
    // Written counts each copy.
    std::vector<TSaveCopy> Copies;
    QStringList NotFit;           // skipped: no room left for them on the target
    bool NoSpace = false;         // the target filled up (NotFit holds what was left out)
    bool Cancelled = false;
    QString Refused;              // the run did not start: why
    // Folders whose listing the source gave only in part (a cut image) that the selection
    // holds: a chosen folder or one below it, the folder of a chosen file; every one of a
    // volume saved whole or from its root. Files of them may be missing from the run. Paths
    // on their volume.
    QStringList PartFolders;
    // The volumes the run took entries from (or was given whole) that could not be read, as
    // the analysis said it: each one's name and why.
    QStringList UnreadVolumes;
};

struct TSaveDryRun {
    Int64 RecoverySize = 0;  // the files' lengths
    Int64 StoredSize = 0;    // the bytes of data among them: the lengths less the files' holes
    bool IsLargerThanFAT = false;
    int Files = 0;

    // The room the files take on a target, as the run's Room counts it file by file: their
    // stored bytes where it keeps holes, else their lengths.
    Int64 Room(bool HoldsHoles) const { return HoldsHoles ? StoredSize : RecoverySize; }
    Int64 HoleBytes() const { return RecoverySize - StoredSize; }
};

// Bytes of data with the holes beside them said apart ("128 KB, and 15.88 MB of holes"), or
// the bytes alone when there are none: a sparse file's length is not data to be written.
QString StoredBytesText(Int64 Stored, Int64 Holes, bool WithBytes);

// What the walk asks and the system below it, injectable for tests.
struct TSaveEnvironment {
    // The file-exists prompt: Standing stood in Folder before the run; Name, the file as
    // found, heads the question; Proposal is offered, Replace only with CanReplace (a file
    // stands there); returns the answer and, for rrRename, the new name.
    std::function<TRenameResult(const QString &Name, const QString &Standing, const QString &Folder,
                                const QString &Proposal, bool CanReplace, QString &NewName)>
        FileExists;
    // A name holding a refused character: 1 go on with the changed Name, 7 skip, 9 skip all.
    std::function<int(QString &Name, bool IsFolder)> ValidName;
    // Asked after ValidName's Rename: the user chose there to replace refused characters
    // without asking for the rest of the run, with Symbol (TOutputNames::ReplaceChosen).
    std::function<bool(QChar &Symbol)> ReplaceChosen;
    // The target (or its nearest existing folder) is stored on the source.
    std::function<bool(const std::string &Path, const std::string &Source)> PathLiesOnSource;
    // The target's file system is FAT (vfat, or FAT through FUSE): it cannot hold files of
    // 4 GiB or more.
    std::function<bool(const QString &Path)> IsFatTarget;
    // The bytes free for the user at Path (or its nearest existing folder) and the size of
    // the blocks files take there; false when unknown (plendor::FreeRoom), and nothing is
    // then left out for room before its write says so.
    std::function<bool(const QString &Path, Int64 &Free, Int64 &Block)> FreeSpace;
    // The target's file system keeps the ranges of a file never written as holes, which take
    // no room there (FAT never does: TFileBeneath::HoldsHoles).
    std::function<bool(const QString &Path)> HoldsHoles;
    std::function<void()> Pump;
    std::function<void(int FileNumber)> OnFile;  // the file being written
};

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
    void PrepareFiles();
    void Walk(bool DryRun);
    // A file whose name is settled, on its way to the target.
    struct TFileTurn {
        int FileNumber = -1;
        QString Name;         // as written
        QString Folder;       // below the target, as written
        QString FoundFolder;  // as found
        QString Own;          // its name as found
        bool Typed = false;   // the name written is one the user typed
        Int64 Size = 0;
        Int64 Room = 0;       // the bytes it takes on the target (Room)
        std::vector<TRecoveryStream> Streams;  // to be written beside it (only with ADS)
        std::optional<TFileDoubt> Doubt;       // asked when it was read (a file written behind)
    };
    // Folder: the file's folder below the target as written, FoundFolder as found.
    void RecoverFile(int FileNumber, const QString &Folder, const QString &FoundFolder, bool DryRun);
    // Writes the file (and, where the user asked for one copy per candidate first cluster,
    // each copy under a name settled as any file's). A small file may be handed to the
    // write-behind pool: its result is then Pending.
    TFileSaveResult RecoverFileToFolder(const TFileTurn &Turn, bool Replace);
    // What the run says of the file once its writing has ended: written, failed, renamed,
    // in doubt; then its streams.
    void FinishFile(const TFileTurn &Turn, const TFileSaveResult &r);
    // Files handed to the write-behind pool are finished in the order they were met: all of
    // them (All), else, once more than kPendingFiles wait, the older half. Whatever else the walk
    // says of its files waits for them, so that the summary keeps the walk's order.
    void FinishPending(bool All);
    static constexpr std::size_t kPendingFiles = 1024;
    // The doubt of a written file or copy, read from FirstCluster (-1: the entry's own start,
    // or a file that has none).
    // Folder/Name: where it was written below the target.
    // Asked: the doubt as asked when the file was read, if it was.
    void NoteDoubt(int FileNumber, const QString &Folder, const QString &Name, Int64 FirstCluster,
                   const std::optional<TFileDoubt> &Asked = std::nullopt);
    // The named streams of the file written as Folder/Name, each beside it; FoundFolder: the
    // file's folder as found.
    void WriteStreams(const TFileTurn &Turn);
    // A folder's turn in a real run with the folders kept: its name settled below Parent
    // (a path below the target); false when it is left out with everything in it.
    bool SettleFolder(int FileNumber, QString &Name, const QString &Parent, QString &FoundParent, bool Chosen,
                      bool Deleted);
    // The name of a folder settled below Parent, as every folder's is: repaired (the rename
    // question where the user did not choose to replace), given a name free in its place,
    // said where it is written under another. Owner: the folder's number, -1 for a folder of
    // a results file's path. FoundParent becomes the folder's path as found.
    bool SettleFolderName(int Owner, QString &Name, const QString &Parent, QString &FoundParent);
    // The walk's token of the folder a file chosen on the results page goes to, Path being the
    // folders it lay in (the link's GetFilePath): the folders of the path below the target,
    // each settled once for the run; -1 where one of them is left out (skipped in the rename
    // question).
    int ResultsToken(const QStringList &Path);
    QHash<QStringList, int> FResultTokens;  // a results path, and each path above it: its token
    // What stood at Name in Folder (below the target) before the run.
    TStanding Before(const QString &Folder, const QString &Name) const;
    // Found and Written are paths below the target; Own and Name the last names of the two.
    void NoteRenamed(const QString &Found, const QString &Written, const QString &Own, const QString &Name, bool Typed);
    // Folder/Name: the file's path below the target.
    bool Record(const TFileSaveResult &r, const QString &Folder, const QString &Name, bool Counts, Int64 Size);
    // The space left on the target, as far as it is known.
    void ReadSpace();
    // The bytes the file of Size bytes takes on the target: where the target keeps holes, its
    // stored bytes (its size less its holes), else its size. The stored bytes are asked only
    // where the size does not fit: they are never more, and they take the file's record.
    Int64 Room(int FileNumber, Int64 Size) const;
    bool Fits(Int64 Size) const;
    Int64 Blocks(Int64 Size) const;
    bool Stopped() const;
    QString FolderPath(const QString &Relative) const;
    mutable QString FLastFolder, FLastFolderPath;  // FolderPath's last answer
    // The folder's place, looked at once: a folder this run makes holds nothing from before.
    void LookAt(const QString &Folder);

    struct TPendingFile {
        TFileTurn Turn;
        TFileSaveResult Result;
    };
    std::deque<TPendingFile> FPending;
    Int64 FPendingBytes = 0;  // the room on the target the pending files take
    plendor::TWriteBehind *FBehind = nullptr;  // the real run's, while it lasts

    const TRecoveryMasterLink &FLink;
    TSaveOptions FOptions;
    TSaveEnvironment FEnv;
    TSaveDryRun FDry;
    TSaveSummary FSummary;
    bool FShowExisting = true, FShowDeleted = true;
    TOutputNames FNames;
    Int64 FLargestFile = 0;  // the longest file the target takes from this process
    bool FHoldsHoles = false;
    bool FSpaceKnown = false;
    Int64 FSpaceLeft = 0, FBlock = 1;
    // The folders below the target that did not exist before this run, and those looked at.
    QSet<QString> FFresh;
    QSet<QString> FLooked;
    // The folder looked at last, and whether it is fresh.
    QString FLastLooked;
    bool FLastFresh = false, FLastLookedValid = false;
    // Each walk token's folder below the target: as written, and as found.
    std::vector<QString> FPlaces, FFoundPlaces;
    // The drives the run took entries from.
    std::set<int> FTouched;
    void Touch(int FileNumber);
    // The folders the selection holds, by drive and first cluster (or the root and system
    // codes): each folder walked and the folder of each file chosen by itself; and the drives
    // walked from their root, which hold all of theirs.
    std::set<std::pair<int, Int64>> FHeldFolders;
    std::set<int> FWholeTouched;
    // Walked: the walk entered the folder (else it holds a file chosen by itself).
    void HoldFolder(int aDriveNumber, Int64 Folder, bool Walked);
    void NamePartFolders();
};
