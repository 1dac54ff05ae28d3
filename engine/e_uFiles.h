#pragma once
// TFiles: the one flat list of everything found on every drive. An entry's index in List
// is its file number; its parent is named by ParentCluster (the parent folder's
// FirstCluster or a special code) and a folder's children are found through the drive's
// parent index (TDrives::AddParentCluster / GetParentClusters). Entries leave the list only
// through DeleteRange, which renumbers every holder of file numbers. Each entry also has an
// id (TFile::Id) that no clearing changes; entries are only appended or erased, so the ids
// ascend with the file number.
#include "engine/e_uFileInfo.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

struct TFileTypes {
    QString sExt;   // the extension with its dot, trimmed
    QString sType;  // its description
};

class TFiles {
public:
    using TFileEvent = std::function<void(int FileNumber)>;
    using TDriveEvent = std::function<void(int aDriveNumber)>;

    int ThumbnailWidth = 0;
    int ThumbnailHeight = 0;
    std::vector<Int64> LostAndFoundNumbers;  // scratch list of DoAfterAnalyse
    std::vector<TFileTypes> FileTypes;       // cache of GetType
    QHash<QString, int> FileTypeIndex;        // extension -> its first row of FileTypes
    size_t FileTypeRowsIndexed = 0;           // rows of FileTypes in FileTypeIndex
    std::vector<TFile> List;
    int FoundCount = 0;

    TFileEvent OnAdded;
    TDriveEvent OnBeforeCleared;
    TDriveEvent OnBeforeDeepCleared;
    // After Clear or ClearDeep has renumbered the list (always paired with the Before event),
    // so a view that dropped its rows can take file numbers again.
    TDriveEvent OnAfterCleared;
    std::function<void()> OnRefreshFileList;
    std::function<bool()> OnGetIsMasterShowing;

    // Adding and clearing. Add returns the new file number, or -1 when nothing was added
    // (RamFull then tells that the list could not grow).
    int Add(const TFileInfo &aFileInfo, Int64 ParentCluster, bool &RamFull, bool CanIncFoundCount);
    int Add(const TFileInfo &aFileInfo, Int64 ParentCluster, bool CanIncFoundCount);
    // The same, taking the entry over instead of copying it.
    int Add(TFileInfo &&aFileInfo, Int64 ParentCluster, bool &RamFull, bool CanIncFoundCount);
    int Add(TFileInfo &&aFileInfo, Int64 ParentCluster, bool CanIncFoundCount);
    // Appends one of the tree's own entries (a drive root, a library) as it stands: no event,
    // no place in the parent index, no counting. Returns its file number, -1 when the list
    // cannot grow.
    int AddUnindexed(TFile &&aFile);
    static void ClearInfo(TFileInfo &aFile, int DriveNumber);
    // Room for Count more entries before an analysis, so the list does not move while it
    // grows; untouched room costs no memory.
    void Reserve(std::size_t Count);
    void DeleteRange(int Count, Int64 FirstIndex);
    void Clear(int aDriveNumber, bool DeleteDrive);
    void ClearDeep(int aDriveNumber);
    void DoBeforeAnalyse(int aDriveNumber);
    void DoAfterAnalyse(int aDriveNumber);
    void AddLostAndFoundDir(int aDriveNumber);
    void AddDeepAnalyseDir(int aDriveNumber, bool CanAddNil);
    void GetSystemFoldersFirstCluster(int aDriveNumber);

    // Texts for the user interface.
    QString GetPrognosis(int FileNumber);
    // A file's state as the list, the status bar and the hints show it: the prognosis of a
    // deleted file (of any file with AsDeleted), and of a live one whose data the image does
    // not hold (bad); "The file exists" for other live files.
    QString GetState(int FileNumber, bool AsDeleted);
    static QString GetProperties(const TFile &aFile);
    QString GetSizeInKB(int FileNumber) const;
    QString GetType(const QString &FileName);
    static int RightName(const QString &FileName);
    void UpdateLanguage();

    void SetThumbnailSize(int Width, int Height);
    void GetThumbnailSize(int &Width, int &Height) const;

    // The file number of the entry with this id; -1 when no entry has it (any more).
    int IndexOfId(TFileId Id) const;

    // Counts the changes of the list: an entry added or erased, or one changed where it
    // stands in a way that what is worked out from the list (paths, who begins where) may
    // differ: a name, a parent, a first cluster chosen. What keeps such work between calls
    // keeps it for one generation. The list's own routines count their changes; code that
    // edits an entry in place says so with NoteChanged.
    unsigned Generation() const { return FGeneration; }
    void NoteChanged() { ++FGeneration; }

    // Predicates.
    bool IsWrongNumber(Int64 aFileNumber) const;
    bool IsRootDir(Int64 aFileNumber) const;
    static bool IsRootDir(const TFileInfo &aFileInfo);
    bool IsNTFSSystemData(Int64 aFileNumber) const;
    static bool IsNTFSSystemData(const TFileInfo &aFileInfo);
    bool IsLostAndFound(Int64 aFileNumber) const;
    static bool IsLostAndFound(const TFileInfo &aFileInfo);
    bool IsDeepAnalyse(Int64 aFileNumber) const;
    static bool IsDeepAnalyse(const TFileInfo &aFileInfo);
    bool IsUnselected(Int64 aFileNumber) const;
    static bool IsUnselected(const TFileInfo &aFileInfo);
    bool IsLibrary(Int64 aFileNumber) const;
    bool IsRecycleBin(Int64 aFileNumber) const;
    static bool IsFiltered(bool IsFileDeleted, bool IsParentDeleted, bool ShowExisting, bool ShowDeleted);
    bool IsFiltered(Int64 aFileNumber, bool IsParentDeleted, bool ShowExisting, bool ShowDeleted) const;

private:
    unsigned FGeneration = 0;
    template <class Info> int AddEntry(Info &&aFileInfo, Int64 ParentCluster, bool &RamFull, bool CanIncFoundCount);
    void AddLostAndFoundNumber(Int64 Number, const std::vector<Int64> &SortedKnown);
    template <class Pred> void DeleteWhere(Pred pred);
};

// The process-wide found-file list.
extern TFiles Files;

// The file number of the entry at a backslash path on a drive ("drive\a\b\c.txt"): the
// first element names the drive and is skipped, each further one is looked for among the
// children of the one before, starting at the drive's root. Names compare exactly; a name
// that differs only in letter case counts when no exact one exists, and a live entry wins
// over a deleted one of the same name. -1 when there is none, also for a path naming only
// the drive.
int FindFileByPath(int aDriveNumber, const QString &aPath);

// "$" + no-break space + text: the names of the engine's own folders.
QString SpecialFolderName(const QString &text);
