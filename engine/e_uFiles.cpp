/*
 * Keeps the global found-file list and its bookkeeping. Adding gives each entry a fresh
 * process-wide id and registers it in its drive's parent index. Deleting works in contiguous runs
 * and hands each erased range to the drive and folder-tree modules that hold file numbers.
 * Clearing a drive's entries, or only its deep-scan entries, is wrapped in before and after
 * callbacks. Around an analysis, DoBeforeAnalyse seeds the drive's known folder clusters and
 * DoAfterAnalyse uses them to gather parent clusters no folder owns under a lost-and-found folder.
 * It also builds display texts and resolves backslash paths through the parent index.
 */
#include "engine/e_uFiles.h"

#include "_shared_units/units/uFileNames.h"
#include "_shared_units/units/uPump.h"
#include "engine/e_uAnalysisFileSave.h"
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFoldersLink.h"
#include "engine/e_uGeneral.h"
#include "platform/MemoryAdvice.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

TFiles Files;

namespace {

// Joins the "$" of engine folder names to their text so the two never wrap apart.
const QChar kNoBreakSpace(0x00A0);

// Formats a language text with one argument in its first %d or %s.
QString formatOne(const QString &format, const QString &arg)
{
    // %d is searched for before %s, so a text holding both has its %d filled even when the %s
    // comes first, and only that one placeholder is filled.
    for (const char *spec : {"%d", "%s"}) {
        const qsizetype at = format.indexOf(QLatin1String(spec));
        if (at >= 0) {
            QString s = format;
            return s.replace(at, 2, arg);
        }
    }
    // A text with neither placeholder comes back unchanged and the argument is dropped.
    return format;
}

TDateTime nowAsDateTime()
{
    // Days since 1899-12-30, local time.
    const QDateTime now = QDateTime::currentDateTime();
    // Counts days the way TDateTime does: at noon on 1899-12-31 this gives 1 + 0.5 = 1.5.
    static const QDate epoch(1899, 12, 30);
    const double days = epoch.daysTo(now.date());
    const double frac = now.time().msecsSinceStartOfDay() / 86400000.0;
    return days + frac;
}

QString lostFolderName(Int64 number)
{
    // With the English fallback, number 42 gives "Lost folder 42".
    return formatOne(e_GeneralText(8), QString::number(number));
}

// Ids of the whole process: one list may be emptied and filled again, its ids never repeat.
TFileId lastId = 0;

TFileId newId()
{
    // Pre-increment, so the first id is 1 and 0 stays free to mean no entry.
    return ++lastId;
}

}  // namespace

QString SpecialFolderName(const QString &text)
{
    return QStringLiteral("$") + kNoBreakSpace + text;
}

// ---- adding ------------------------------------------------------------------------------

template <class Info>
int TFiles::AddEntry(Info &&aFileInfo, Int64 ParentCluster, bool &RamFull, bool CanIncFoundCount)
{
    // What the bookkeeping below needs, taken before the entry may be moved into the list.
    const int drive = aFileInfo.aDriveNumber;
    const bool folder = aFileInfo.blnFolder;
    const bool deep = aFileInfo.aDeepAnalyse;
    const Int64 firstCluster = aFileInfo.FirstCluster;
    // RamFull is set before the push and cleared only once it succeeds, so a bad_alloc return of
    // -1 leaves it true.
    RamFull = true;
    int index = -1;
    NoteChanged();
    try {
        // The new id is larger than every earlier one, which keeps ids ascending along the list
        // for IndexOfId.
        List.push_back(TFile{ParentCluster, std::forward<Info>(aFileInfo), newId()});
        index = int(List.size() - 1);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    RamFull = false;
    // Exceptions from the callbacks and index updates are swallowed: the entry is already in the
    // list and its index is returned regardless.
    try {
        if (OnAdded)
            OnAdded(index);
        const bool validDrive = !Drives.IsWrongNumber(drive);
        // A folder records its first cluster in the drive's list, which DoAfterAnalyse compares
        // against parent clusters to find orphans.
        if (folder && validDrive)
            Drives.List[drive].FileFirstClusters.push_back(firstCluster);
        // Registers the entry under its parent in the drive's index, which the search, path lookup
        // and lost-folder pass read.
        Drives.AddParentCluster(drive, ParentCluster, index);
        // Only real clusters and the unknown-cluster code count as found; the engine's coded
        // folders never do.
        if (CanIncFoundCount && (firstCluster >= 0 || firstCluster == pcUnknownFirstCluster)) {
            ++FoundCount;
            if (folder)
                ++FoldersLink().FoundCount;
        }
        if (deep && folder)
            FoldersLink().AddDeep(index);
    } catch (...) {
    }
    return index;
}

int TFiles::Add(const TFileInfo &aFileInfo, Int64 ParentCluster, bool &RamFull, bool CanIncFoundCount)
{
    return AddEntry(aFileInfo, ParentCluster, RamFull, CanIncFoundCount);
}

int TFiles::Add(TFileInfo &&aFileInfo, Int64 ParentCluster, bool &RamFull, bool CanIncFoundCount)
{
    return AddEntry(std::move(aFileInfo), ParentCluster, RamFull, CanIncFoundCount);
}

int TFiles::Add(const TFileInfo &aFileInfo, Int64 ParentCluster, bool CanIncFoundCount)
{
    bool ramFull = false;
    // For callers that do not need to know whether memory ran out.
    return Add(aFileInfo, ParentCluster, ramFull, CanIncFoundCount);
}

int TFiles::Add(TFileInfo &&aFileInfo, Int64 ParentCluster, bool CanIncFoundCount)
{
    bool ramFull = false;
    return Add(std::move(aFileInfo), ParentCluster, ramFull, CanIncFoundCount);
}

int TFiles::AddUnindexed(TFile &&aFile)
{
    // Unlike Add, this touches neither the parent index, the found counts nor the callbacks; only
    // the id and the change mark are set.
    aFile.Id = newId();
    NoteChanged();
    try {
        List.push_back(std::move(aFile));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return int(List.size() - 1);
}

void TFiles::Reserve(std::size_t Count)
{
    try {
        // A failed reserve is not an error: the list then reallocates as it grows.
        List.reserve(List.size() + Count);
    } catch (const std::bad_alloc &) {
        return;  // the list then grows as it goes
    }
    // Filling a large list touches a fresh page every few entries; huge pages take most of
    // that cost away.
    AdviseHugePages(List.data() + List.size(), (List.capacity() - List.size()) * sizeof(TFile));
}

void TFiles::ClearInfo(TFileInfo &aFile, int DriveNumber)
{
    // The assignments that follow repeat TFileInfo's own defaults; only the drive number differs
    // from a default entry.
    aFile = TFileInfo{};
    aFile.blnFolder = true;
    aFile.blnDeleted = false;
    aFile.intPrognosis = prNotComputed;
    aFile.aDriveNumber = DriveNumber;
    aFile.FirstSector = -1;
    aFile.DataStartingSector = -1;
    aFile.blnChecked = true;
}

// ---- deleting ----------------------------------------------------------------------------

void TFiles::DeleteRange(int Count, Int64 FirstIndex)
{
    // Rejects an empty range or one running past the end: Count 3 from index 8 in a 10-entry list
    // checks index 10 and returns.
    if (Count < 1 || FirstIndex < 0 || IsWrongNumber(FirstIndex + Count - 1))
        return;
    NoteChanged();
    try {
        // Parent-index entries are removed before the erase, while these numbers still name the
        // entries being deleted.
        for (Int64 i = FirstIndex + Count - 1; i >= FirstIndex; --i) {
            const TFile &f = List[size_t(i)];
            Drives.DeleteParentCluster(f.FileInfo.aDriveNumber, f.ParentCluster, i);
        }
        List.erase(List.begin() + FirstIndex, List.begin() + FirstIndex + Count);
        // Each module that holds file numbers is given the erased range (FirstIndex, Count).
        FoldersLink().MoveFileNumbers(FirstIndex, Count);
        Drives.MoveRecycleBinFileNumbers(FirstIndex, Count);
        Drives.MoveParentClusters(FirstIndex, Count);
    } catch (...) {
    }
    // Lets pending events run after each range.
    ProcessMessages();
}

template <class Pred> void TFiles::DeleteWhere(Pred pred)
{
    // From the highest index down; each contiguous run goes with one DeleteRange, so the
    // tail of the list moves once per run.
    Int64 runEnd = -1;  // highest index of the current run, -1 = no run
    // The loop goes down to -1, so a run that reaches index 0 is closed by the final false test.
    for (Int64 i = Int64(List.size()) - 1; i >= -1; --i) {
        // The size check guards against the list having shrunk while events ran.
        const bool take = i >= 0 && i < Int64(List.size()) && pred(List[size_t(i)]);
        if (take) {
            if (runEnd < 0)
                runEnd = i;
        } else if (runEnd >= 0) {
            // Deletes the run from runEnd down to i + 1: with entries 7, 6 and 5 marked and 4 not,
            // this is DeleteRange(3, 5).
            DeleteRange(int(runEnd - i), i + 1);
            runEnd = -1;
        }
    }
}

void TFiles::Clear(int aDriveNumber, bool DeleteDrive)
{
    NoteChanged();  // drive numbers move too
    try {
        if (OnBeforeCleared)
            OnBeforeCleared(aDriveNumber);
        // Resets the drive's analysis state and its recycle-bin and parent indexes before its
        // entries go.
        if (!Drives.IsWrongNumber(aDriveNumber)) {
            TDriveInfo &d = Drives.List[aDriveNumber];
            d.Analysed = aiNone;
            d.DeepAnalysed = aiNone;
            d.RecycleBinFileNumbers.clear();
            Drives.ClearParentClusters(aDriveNumber);
        }
        FoldersLink().ClearDriveFolders(aDriveNumber, DeleteDrive);
        // Without DeleteDrive, the drive's top-level entry (parent pcNoParent) stays and only the
        // entries under it are removed.
        DeleteWhere([&](const TFile &f) {
            return f.FileInfo.aDriveNumber == aDriveNumber && (DeleteDrive || f.ParentCluster != pcNoParent);
        });
        // Removing a drive moves later drives' entries down one number: with drive 2 removed,
        // entries of drive 3 become drive 2.
        if (DeleteDrive)
            for (TFile &f : List)
                if (f.FileInfo.aDriveNumber > aDriveNumber)
                    --f.FileInfo.aDriveNumber;
    } catch (...) {
    }
    // The after-callbacks have their own try block, so they run even when the clearing threw.
    try {
        if (OnAfterCleared)
            OnAfterCleared(aDriveNumber);
        if (OnRefreshFileList && aDriveNumber == Drives.Current)
            OnRefreshFileList();
    } catch (...) {
    }
}

void TFiles::ClearDeep(int aDriveNumber)
{
    try {
        if (OnBeforeDeepCleared)
            OnBeforeDeepCleared(aDriveNumber);
        if (!Drives.IsWrongNumber(aDriveNumber))
            Drives.List[aDriveNumber].DeepAnalysed = aiNone;
        FoldersLink().ClearDeepFolders(aDriveNumber);
        // The drive's deep-scan entries are removed, except the deep-scan root itself, which is
        // kept.
        DeleteWhere([&](const TFile &f) {
            return f.FileInfo.aDriveNumber == aDriveNumber && f.FileInfo.aDeepAnalyse
                && f.FileInfo.FirstCluster != pcDeepScanRoot;
        });
    } catch (...) {
    }
    try {
        if (OnAfterCleared)
            OnAfterCleared(aDriveNumber);
        if (OnRefreshFileList && aDriveNumber == Drives.Current)
            OnRefreshFileList();
    } catch (...) {
    }
}

// ---- around an analysis ------------------------------------------------------------------

void TFiles::DoBeforeAnalyse(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return;
    // Seeds the known clusters with the two engine codes, so entries parented to the root or to
    // system data never count as lost.
    Drives.List[aDriveNumber].FileFirstClusters = {pcDriveRoot, pcNTFSSystemData};
}

void TFiles::AddLostAndFoundNumber(Int64 Number, const std::vector<Int64> &SortedKnown)
{
    if (Number == pcNoParent || std::binary_search(SortedKnown.begin(), SortedKnown.end(), Number))
        return;
    // The numbers come in ascending order from the index, so a repeat is the last one.
    if (!LostAndFoundNumbers.empty() && LostAndFoundNumbers.back() == Number)
        return;
    LostAndFoundNumbers.push_back(Number);
}

void TFiles::DoAfterAnalyse(int aDriveNumber)
{
    // The readers set parents and names of entries already added (NTFS links its lost ones).
    NoteChanged();
    try {
        if (!Drives.IsWrongNumber(aDriveNumber)) {
            // Records each recycle-bin folder of the drive by its file number.
            for (size_t i = 0; i < List.size(); ++i)
                if (List[i].FileInfo.aDriveNumber == aDriveNumber && IsRecycleBin(Int64(i)))
                    Drives.SetRecycleBinFileNumber(aDriveNumber, int(i));

            GetSystemFoldersFirstCluster(aDriveNumber);

            LostAndFoundNumbers.clear();
            // A sorted copy, so AddLostAndFoundNumber can binary-search it.
            std::vector<Int64> known = Drives.List[aDriveNumber].FileFirstClusters;
            std::sort(known.begin(), known.end());
            // Each parent cluster in the drive's index that no folder of the drive owns becomes a
            // lost folder.
            for (Int64 number : Drives.GetFoundPosParentClusters(aDriveNumber))
                AddLostAndFoundNumber(number, known);
            if (!LostAndFoundNumbers.empty())
                AddLostAndFoundDir(aDriveNumber);
        }
    } catch (...) {
    }
    // Cleared even after an exception, as is the cluster list, which only this pass uses.
    LostAndFoundNumbers.clear();
    if (!Drives.IsWrongNumber(aDriveNumber))
        Drives.List[aDriveNumber].FileFirstClusters.clear();
}

void TFiles::AddLostAndFoundDir(int aDriveNumber)
{
    const TDateTime now = nowAsDateTime();
    TFileInfo info;
    ClearInfo(info, aDriveNumber);
    info.blnFolder = true;
    info.blnDeleted = true;
    info.FirstCluster = pcLostAndFound;
    info.strName = SpecialFolderName(e_GeneralText(17));
    info.TimeStamp = {now, now, now};
    // Added under the drive root without counting as found. Its index is not kept because its
    // children attach through the pcLostAndFound code.
    Add(info, pcDriveRoot, false);
    // Copy: Add may run event handlers, and the list must not change under the loop.
    const std::vector<Int64> numbers = LostAndFoundNumbers;
    for (Int64 number : numbers) {
        TFileInfo sub;
        ClearInfo(sub, aDriveNumber);
        sub.blnFolder = true;
        sub.blnDeleted = true;
        // The lost folder takes the orphaned cluster as its first cluster, so the entries whose
        // parent is that cluster appear under it.
        sub.FirstCluster = number;
        sub.strName = lostFolderName(number);
        sub.TimeStamp = {now, now, now};
        Add(sub, pcLostAndFound, false);
        ProcessMessages();
    }
}

void TFiles::AddDeepAnalyseDir(int aDriveNumber, bool CanAddNil)
{
    try {
        // Selection is allowed only while OnGetIsMasterShowing is set and returns false.
        const bool canSelect = OnGetIsMasterShowing && !OnGetIsMasterShowing();
        // While an analysis file is loaded the tree is being filled, not visited: the folder
        // that is already there is not selected (the next Enter would start a deep scan) but
        // made openable.
        if (FoldersLink().ShowExistingDeepRoot(aDriveNumber, canSelect && !blnLoadingAnalysis, blnLoadingAnalysis))
            return;
        TFileInfo info;
        ClearInfo(info, aDriveNumber);
        info.blnFolder = true;
        info.aDeepAnalyse = true;
        info.FirstCluster = pcDeepScanRoot;
        info.strName = SpecialFolderName(e_GeneralText(18));
        const TDateTime now = nowAsDateTime();
        info.TimeStamp = {now, now, now};
        // Not counted as found; a failed add (-1) skips the folder-tree call.
        const int index = Add(info, pcDriveRoot, false);
        if (index >= 0)
            FoldersLink().AfterDeepRootAdded(index, !CanAddNil && canSelect, CanAddNil);
    } catch (...) {
    }
}

void TFiles::GetSystemFoldersFirstCluster(int aDriveNumber)
{
    // The path handed to FindFileByPath starts with an element naming the drive.
    const QString drivePart = Drives.IsWrongNumber(aDriveNumber)
                                  ? QString()
                                  : QString(Drives.List[size_t(aDriveNumber)].DriveLetter).remove(QLatin1Char('\\'));
    for (const TSystemFolderOnDrive &sf : FoldersLink().SystemFoldersOnDrive(aDriveNumber)) {
        const int found = FindFileByPath(aDriveNumber, drivePart + QLatin1Char('\\') + sf.strPath);
        // A path that is not found leaves the system folder's first cluster as it was.
        if (found >= 0 && !IsWrongNumber(sf.FileIndex))
            List[size_t(sf.FileIndex)].FileInfo.FirstCluster = List[size_t(found)].FileInfo.FirstCluster;
    }
    NoteChanged();
}

// ---- texts -------------------------------------------------------------------------------

QString TFiles::GetPrognosis(int FileNumber)
{
    if (IsWrongNumber(FileNumber))
        return {};
    UpdatePrognosis(FileNumber);
    if (IsWrongNumber(FileNumber))
        return {};
    // prNotComputed, and any value other than Bad or Uncertain, reads as Good.
    switch (List[size_t(FileNumber)].FileInfo.intPrognosis) {
    case prBad: return e_FilesText(4);
    case prUncertain: return e_FilesText(2);
    default: return e_FilesText(3);
    }
}

QString TFiles::GetState(int FileNumber, bool AsDeleted)
{
    if (IsWrongNumber(FileNumber))
        return {};
    const TFileInfo &f = List[size_t(FileNumber)].FileInfo;
    // A live file whose prognosis is below good (its record is damaged) shows the prognosis.
    if (f.blnDeleted || AsDeleted || f.intPrognosis == prBad || f.intPrognosis == prUncertain)
        return GetPrognosis(FileNumber);
    // A live entry with a good or uncomputed prognosis reads "The file exists".
    return e_FilesText(0);
}

QString TFiles::GetProperties(const TFile &aFile)
{
    const TAtributes &a = aFile.FileInfo.Atributes;
    const bool set[] = {a.blnReadOnly, a.blnHidden, a.blnSystem, a.blnArchive, a.blnCompressed, a.blnEncrypted};
    QStringList names;
    // Attribute i maps to Files text 5 + i in the order of the array, e.g. hidden (1) to 6.
    for (int i = 0; i < 6; ++i)
        if (set[i])
            names << e_FilesText(5 + i);
    return names.join(QStringLiteral(", "));
}

QString TFiles::GetSizeInKB(int FileNumber) const
{
    if (IsWrongNumber(FileNumber))
        return {};
    const TFileInfo &f = List[size_t(FileNumber)].FileInfo;
    if (f.blnFolder)
        return {};
    // Under the default rounding mode, 1536 bytes (1.5 KB) shows as 2 and 2560 bytes (2.5 KB) also
    // shows as 2.
    const qlonglong kb = qlonglong(std::nearbyint(double(f.aSize) / 1024.0));  // halves to even
    return QLocale::system().toString(kb).trimmed() + QLatin1Char(' ') + e_GeneralText(1);
}

QString TFiles::GetType(const QString &FileName)
{
    QString ext;
    {
        // An extension counts only when its dot follows the last separator, so "a.b\c" has none.
        // It keeps the dot, e.g. ".txt".
        const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
        const qsizetype sep = std::max(FileName.lastIndexOf(QLatin1Char('\\')), FileName.lastIndexOf(QLatin1Char('/')));
        if (dot >= 0 && dot > sep)
            ext = FileName.mid(dot).trimmed();
    }
    // One hash look-up per name: a sort by type asks once per shown entry. The index follows
    // FileTypes; rows put there by anyone else are indexed before the look-up.
    if (FileTypeRowsIndexed != FileTypes.size()) {
        FileTypeIndex.clear();
        for (size_t i = 0; i < FileTypes.size(); ++i)
            if (!FileTypeIndex.contains(FileTypes[i].sExt))
                FileTypeIndex.insert(FileTypes[i].sExt, int(i));
        FileTypeRowsIndexed = FileTypes.size();
    }
    if (const auto it = FileTypeIndex.constFind(ext); it != FileTypeIndex.cend())
        return FileTypes[size_t(*it)].sType;
    QString result;
    // A bare "." or no extension skips the MIME lookup, which is asked with a placeholder base
    // name.
    if (ext.size() > 1) {
        static const QMimeDatabase db;
        const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("x") + ext);
        if (!types.isEmpty())
            result = types.first().comment().trimmed();
    }
    if (result.isEmpty())
        result = ext.size() > 1 ? formatOne(e_GeneralText(7), ext.mid(1).toUpper()) : e_GeneralText(5);
    if (!result.isEmpty()) {
        // The new row is cached so the extension is answered from the index next time; an empty
        // result is not cached.
        FileTypeIndex.insert(ext, int(FileTypes.size()));
        FileTypes.push_back({ext, result});
        FileTypeRowsIndexed = FileTypes.size();
    }
    return result;
}

int TFiles::RightName(const QString &FileName)
{
    // Returns the 1-based position of the first listed invalid character that occurs in the name,
    // or 0 when none does. Characters are tried in list order, not name order.
    for (const char16_t *c = InvalidFileNameChars; *c; ++c) {
        const qsizetype at = FileName.indexOf(QChar(*c));
        if (at >= 0)
            return int(at + 1);
    }
    return 0;
}

void TFiles::UpdateLanguage()
{
    NoteChanged();
    for (TFile &f : List) {
        // Engine folders are renamed by their code and lost folders by their first cluster, so a
        // language switch relabels both.
        switch (f.FileInfo.FirstCluster) {
        case pcNTFSSystemData: f.FileInfo.strName = SpecialFolderName(e_GeneralText(19)); break;
        case pcLostAndFound: f.FileInfo.strName = SpecialFolderName(e_GeneralText(17)); break;
        case pcDeepScanRoot: f.FileInfo.strName = SpecialFolderName(e_GeneralText(18)); break;
        default: break;
        }
        if (f.ParentCluster == pcLostAndFound)
            f.FileInfo.strName = lostFolderName(f.FileInfo.FirstCluster);
    }
}

void TFiles::SetThumbnailSize(int Width, int Height)
{
    ThumbnailWidth = Width;
    ThumbnailHeight = Height;
}

void TFiles::GetThumbnailSize(int &Width, int &Height) const
{
    Width = ThumbnailWidth;
    Height = ThumbnailHeight;
}

// ---- predicates --------------------------------------------------------------------------

int TFiles::IndexOfId(TFileId Id) const
{
    // Ids start at 1, so zero and negative values name nothing.
    if (Id <= 0)
        return -1;
    // The binary search relies on ids ascending along the list: the adds here append with a larger
    // id, and erasing keeps order.
    const auto at = std::lower_bound(List.begin(), List.end(), Id,
                                     [](const TFile &f, TFileId id) { return f.Id < id; });
    return at != List.end() && at->Id == Id ? int(at - List.begin()) : -1;
}

bool TFiles::IsWrongNumber(Int64 aFileNumber) const
{
    return List.empty() || aFileNumber < 0 || aFileNumber >= Int64(List.size());
}

// Each use defines two predicates: one by file number, false for a bad number, and a static one
// comparing an entry's first cluster with the code.
#define PLENDOR_CODE_PREDICATE(name, code)                                                  \
    bool TFiles::name(Int64 aFileNumber) const                                              \
    {                                                                                       \
        return !IsWrongNumber(aFileNumber) && name(List[size_t(aFileNumber)].FileInfo);     \
    }                                                                                       \
    bool TFiles::name(const TFileInfo &aFileInfo) { return aFileInfo.FirstCluster == (code); }

PLENDOR_CODE_PREDICATE(IsRootDir, pcDriveRoot)
PLENDOR_CODE_PREDICATE(IsNTFSSystemData, pcNTFSSystemData)
PLENDOR_CODE_PREDICATE(IsLostAndFound, pcLostAndFound)
PLENDOR_CODE_PREDICATE(IsDeepAnalyse, pcDeepScanRoot)
PLENDOR_CODE_PREDICATE(IsUnselected, pcNoParent)
#undef PLENDOR_CODE_PREDICATE

bool TFiles::IsLibrary(Int64 aFileNumber) const
{
    return !IsWrongNumber(aFileNumber) && FoldersLink().IsLibrary(int(aFileNumber));
}

bool TFiles::IsRecycleBin(Int64 aFileNumber) const
{
    if (IsWrongNumber(aFileNumber))
        return false;
    const TFile &f = List[size_t(aFileNumber)];
    // Only folders directly under a drive root with one of the three recycle-bin names, compared
    // in upper case.
    if (!f.FileInfo.blnFolder || f.ParentCluster != pcDriveRoot)
        return false;
    const QString name = f.FileInfo.strName.toUpper();
    return name == QLatin1String("$RECYCLE.BIN") || name == QLatin1String("RECYCLER")
        || name == QLatin1String("?ECYCLER");
}

bool TFiles::IsFiltered(bool IsFileDeleted, bool IsParentDeleted, bool ShowExisting, bool ShowDeleted)
{
    // An entry counts as deleted when it or its parent is.
    return (IsFileDeleted || IsParentDeleted) ? ShowDeleted : ShowExisting;
}

bool TFiles::IsFiltered(Int64 aFileNumber, bool IsParentDeleted, bool ShowExisting, bool ShowDeleted) const
{
    if (IsWrongNumber(aFileNumber))
        return false;
    // Library links always pass.
    if (IsLibrary(aFileNumber))
        return true;
    const TFileInfo &f = List[size_t(aFileNumber)].FileInfo;
    if (IsParentDeleted || f.blnDeleted)
        return ShowDeleted;
    // A live folder passes when either kind is shown, so it is still listed while only deleted
    // entries are shown.
    if (f.blnFolder)
        return ShowExisting || ShowDeleted;
    return ShowExisting;
}

// ---- paths -------------------------------------------------------------------------------

int FindFileByPath(int aDriveNumber, const QString &aPath)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return -1;
    QStringList parts = aPath.split(QLatin1Char('\\'));
    // A trailing backslash is dropped, so "C:\Dir\" and "C:\Dir" find the same folder.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    // The first element names the drive; a path that names nothing below it finds nothing.
    if (parts.size() < 2)
        return -1;
    Int64 parent = pcDriveRoot;
    int found = -1;
    // Each later element is matched among the children of the previous match, starting at the
    // drive root.
    for (qsizetype p = 1; p < parts.size(); ++p) {
        const QString &part = parts[p];
        const std::vector<Int64> *children = Drives.FindParentClusters(aDriveNumber, parent);
        if (!children)
            return -1;
        // The name as written wins. Only when no entry carries it exactly does one that
        // differs in letter case count: a mount may show short names in another case than
        // the directory stores them. Among equal names a live entry wins over a deleted one
        // left before it in the same folder.
        int exact = -1, folded = -1;
        const auto better = [](int held, const TFileInfo &f) {
            // A held match is replaced only when a live entry displaces a deleted one, so among
            // several live matches the first listed stays.
            return held < 0 || (Files.List[size_t(held)].FileInfo.blnDeleted && !f.blnDeleted);
        };
        for (Int64 n : *children) {
            if (Files.IsWrongNumber(n))
                continue;
            const TFileInfo &f = Files.List[size_t(n)].FileInfo;
            // Entries of another drive are skipped even when the index lists them.
            if (f.aDriveNumber != aDriveNumber)
                continue;
            if (f.strName == part) {
                if (better(exact, f))
                    exact = int(n);
            } else if (f.strName.compare(part, Qt::CaseInsensitive) == 0 && better(folded, f)) {
                folded = int(n);
            }
        }
        // An exact match anywhere in the folder beats any case-folded match.
        found = exact >= 0 ? exact : folded;
        if (found < 0)
            return -1;
        // The match's first cluster keys the next element's lookup; after the last element the
        // match itself is returned.
        parent = Files.List[size_t(found)].FileInfo.FirstCluster;
    }
    return found;
}
