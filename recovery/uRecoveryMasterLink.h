#pragma once
// TRecoveryMasterLink: the one road by which the recovery outputs learn what to recover and
// read it: the chosen entries, their names, sizes, flags and places in the folder tree, their
// data, and the writing of one found file to a target path. Each operation calls its event
// when it is set and gives a neutral answer when it is not or when it fails, so an output
// never fails because of the link. The program binds the engine's defaults at start-up
// (ResetToDefaults); tests bind events of their own over an in-memory list.
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uWindowRequests.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Bytes read from a found file and whether the read worked; a read that gives fewer bytes
// than asked for at the end of the data is still Ok.
struct TRecoveryRead {
    QByteArray Data;
    bool Ok = false;
    QString Message;  // what went wrong when not Ok
};

// An NTFS named data stream of a found file: its stream number for the readers and its name.
struct TRecoveryStream {
    int ADSNumber = -1;
    QString Name;
};

// A found file's data for reading on any thread: made on the user-interface thread, it
// copies what it needs there and then touches no shared state (the engine's default is a
// TFoundFileReader). Reads say how they ended; a failure is never turned into zeros.
class TFileDataReader {
public:
    virtual ~TFileDataReader() = default;
    virtual Int64 Size() const = 0;
    virtual TReadEnd ReadInto(Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) const = 0;
    // Why the file is not to be written at all: its data is known to be wrong (a deleted
    // file whose start another file holds, a guessed start holding only zeros, damaged
    // records, data past the end of a cut image). Its reads then fail with this reason, so an
    // output leaves the file out and says why. Empty when nothing speaks against the data.
    virtual QString Refusal() const { return {}; }
    // Lets go of what the reads hold open (the disk or image file); the next read opens it
    // again. Callers holding a reader per file of a large tree call it when a file is done.
    virtual void Release() const {}
};

// A found file's times in seconds since 1970 (0: unknown).
struct TFileTimes {
    Int64 Modified = 0, Accessed = 0, Created = 0;
};

// A file an output wrote that may not hold its own bytes: its data was written as it lies,
// and Kind says why it may be wrong (a record written only in part, a start that does not
// begin as its type does, a first cluster only the table marks used).
struct TSaveDoubt {
    QString Name;    // its path in the output (below the target, in the image)
    QString Reason;  // why, as the list and the status bar say it
    TFileDoubtKind Kind = TFileDoubtKind::Record;
};

// The order in which every output names the kinds of doubt, each kind together: the finish
// page's headings, the write page's log, the bench tool's lines.
inline constexpr TFileDoubtKind SaveDoubtKinds[] = {
    TFileDoubtKind::Record,       TFileDoubtKind::NotItsType,    TFileDoubtKind::MarkedOnly,
    TFileDoubtKind::Claimed,      TFileDoubtKind::CopiesDiffer,  TFileDoubtKind::BrokenChain,
    TFileDoubtKind::FolderListing, TFileDoubtKind::FolderInPart, TFileDoubtKind::LongName,
    TFileDoubtKind::SharedListing,
};

class TRecoveryMasterLink {
public:
    std::function<int(TFileId Id)> OnGetFileNumber;  // -1: the entry is gone
    std::function<TFileId(int FileNumber)> OnGetFileId;  // 0: no entry
    std::function<bool(int FileNumber)> OnGetIsFileWrongNumber;
    std::function<bool(int FileNumber)> OnGetFileIsFolder;
    std::function<QString(int FileNumber)> OnGetFileName;
    std::function<Int64(int FileNumber)> OnGetFileSize;
    // The bytes of the file that hold data (its size less its holes: sparse runs, past the
    // initialized size): the room it takes on a target that keeps holes.
    std::function<Int64(int FileNumber)> OnGetFileStoredSize;
    std::function<bool(int FileNumber)> OnGetFileDeleted;
    std::function<int(int FileNumber)> OnGetFileDriveNumber;
    std::function<Int64(int FileNumber)> OnGetFileFirstCluster;
    std::function<bool(int FileNumber, bool IsParentDeleted, bool ShowExisting, bool ShowDeleted)> OnGetIsFiltered;
    std::function<bool(bool IsFileDeleted, bool IsParentDeleted, bool ShowExisting, bool ShowDeleted)> OnGetIsFiltered2;
    std::function<std::vector<Int64>(int aDriveNumber, Int64 Number)> OnGetParentClusters;
    std::function<TRecoveryRead(int FileNumber, Int64 iStart, Int64 iSize)> OnGetFileData;
    // Writes the file (ADSNumber -1) or one of its streams to FileName, below BelowFolder;
    // an existing name is written over only with Replace. A file written once per candidate
    // first cluster names its further copies through CopyNaming (SaveFileToDisk).
    std::function<TFileSaveResult(int FileNumber, int ADSNumber, const QString &FileName, const QString &BelowFolder,
                                  bool Replace, const TSaveCopyNaming &CopyNaming)>
        OnRecovery;
    std::function<std::vector<TRecoveryStream>(int FileNumber)> OnGetFileStreams;
    // A reader of the file's main data for another thread; made on the user-interface thread.
    std::function<std::shared_ptr<const TFileDataReader>(int FileNumber)> OnGetFileReader;
    std::function<TFileTimes(int FileNumber)> OnGetFileTimes;
    // The device or image the file's drive is read from, for the source guard.
    std::function<std::string(int FileNumber)> OnGetFileSource;
    std::function<void(TSelectedFiles &SelectedFiles, bool &RecoveryExisting, bool &RecoveryDeleted)> OnGetSelectedFiles;
    // The folders a file lay in below its drive's root, outermost first (none at the root),
    // each name whole: a found name may hold a "/" or a backslash. Bound by the wizard while it
    // saves the files chosen on its results page.
    std::function<QStringList(int FileIndex)> OnGetFilePath;
    // The folder an entry lies in (its ParentCluster: a FirstCluster, or the root and
    // system-data codes), and the folders of a drive whose listing the source gave only in
    // part (a cut image): files of them may be missing from any selection.
    std::function<Int64(int FileNumber)> OnGetFileParent;
    std::function<std::vector<TPartListedFolder>(int aDriveNumber)> OnGetPartListedFolders;
    // Why the file, written out as its data lies, may not hold its own bytes (a record
    // written only in part, a start that does not begin as its type does, a first cluster
    // only the table marks used), of which kind; None when nothing speaks against it.
    // FirstCluster: the first cluster its data was read from where the writer says so (a
    // start picked in the first-cluster question, a copy per candidate); -1: the entry's.
    std::function<TFileDoubt(int FileNumber, Int64 FirstCluster)> OnGetFileDoubt;
    // The same of a drive's root, which is written as no file of its own.
    std::function<TFileDoubt(int aDriveNumber)> OnGetRootDoubt;
    // Told the files an output is about to read or write, before the first of them: works
    // out in one pass over each volume what their reads need (the first clusters of deleted
    // FAT32 files), rather than file by file. Stopped ends it early.
    std::function<void(const std::vector<int> &FileNumbers, const std::function<bool()> &Stopped)> OnPrepareFiles;
    // What the analysis said of a drive's volume it could not read (its name and why); empty
    // when it could.
    std::function<QString(int aDriveNumber)> OnGetVolumeReadProblem;

    int GetFileNumber(TFileId Id) const;
    TFileId GetFileId(int FileNumber) const;
    // A failed answer counts as wrong: the walk never reads an entry it cannot vouch for.
    bool IsFileWrongNumber(int FileNumber) const;
    bool GetFileIsFolder(int FileNumber) const;
    QString GetFileName(int FileNumber) const;
    Int64 GetFileSize(int FileNumber) const;
    // GetFileSize where the stored size is not bound.
    Int64 GetFileStoredSize(int FileNumber) const;
    bool GetFileDeleted(int FileNumber) const;
    int GetFileDriveNumber(int FileNumber) const;
    Int64 GetFileFirstCluster(int FileNumber) const;
    bool IsFiltered(int FileNumber, bool IsParentDeleted, bool ShowExisting, bool ShowDeleted) const;
    bool IsFiltered(bool IsFileDeleted, bool IsParentDeleted, bool ShowExisting, bool ShowDeleted) const;
    std::vector<Int64> GetParentClusters(int aDriveNumber, Int64 Number) const;
    TRecoveryRead GetFileData(int FileNumber, Int64 iStart, Int64 iSize) const;
    TFileSaveResult Recovery(int FileNumber, const QString &FileName, const QString &BelowFolder = {},
                             bool Replace = false, int ADSNumber = -1, const TSaveCopyNaming &CopyNaming = {}) const;
    std::vector<TRecoveryStream> GetFileStreams(int FileNumber) const;
    // Null when the file cannot be read (a cleared entry, no reader bound).
    std::shared_ptr<const TFileDataReader> GetFileReader(int FileNumber) const;
    TFileTimes GetFileTimes(int FileNumber) const;
    std::string GetFileSource(int FileNumber) const;
    void GetSelectedFiles(TSelectedFiles &SelectedFiles, bool &RecoveryExisting, bool &RecoveryDeleted) const;
    QStringList GetFilePath(int FileIndex) const;
    Int64 GetFileParent(int FileNumber) const;
    std::vector<TPartListedFolder> GetPartListedFolders(int aDriveNumber) const;
    TFileDoubt GetFileDoubt(int FileNumber, Int64 FirstCluster = -1) const;
    TFileDoubt GetRootDoubt(int aDriveNumber) const;
    void PrepareFiles(const std::vector<int> &FileNumbers, const std::function<bool()> &Stopped = {}) const;
    QString GetVolumeReadProblem(int aDriveNumber) const;
    // What every output says of the volumes it took entries from: each one of Drives that
    // could not be read, with its name and why, in drive order.
    QStringList UnreadVolumes(const std::set<int> &Drives) const;

    // Binds every event but the selection and the path to the engine's found-file list,
    // drive list and readers.
    void ResetToDefaults();
};

extern TRecoveryMasterLink RecoveryMasterLink;

// The folders a found file of the engine's list lay in on its drive, each name whole
// (TFoundPaths::FolderNamesOf), from folder maps made once per drive for the life of the
// function: what the wizard binds to OnGetFilePath while it saves the files chosen on its
// results page.
std::function<QStringList(int FileIndex)> FoundFolderNames();
