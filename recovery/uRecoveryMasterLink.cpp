/*
 * Connects the recovery outputs to the engine's list of found files through one global link
 * object. The link keeps a replaceable callback for each question, and each getter calls its
 * callback through guarded, which turns a missing callback or a thrown exception into a neutral
 * answer. ResetToDefaults installs callbacks that answer from the engine's Files and Drives lists,
 * the NTFS stream list and the save routine. File numbers are indexes into Files.List and are
 * checked with IsWrongNumber before any use. TFoundFileDataReader gives the disc, image and FTP
 * outputs the folder output's refusal of damaged data, and FoundFolderNames builds a folder-name
 * lookup that keeps one path table per drive.
 */
#include "recovery/uRecoveryMasterLink.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uPrognoses.h"
#include "engine/fat/e_uFAT.h"
#include "engine/ntfs/e_uNTFS.h"
#include "recovery/uSaveWalk.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <memory>

// The single link the wizard's files share; until ResetToDefaults or a caller sets its callbacks,
// every getter gives its neutral answer.
TRecoveryMasterLink RecoveryMasterLink;

namespace {

// Example: with OnGetFileNumber empty, GetFileNumber(id) returns -1 without a call; if the
// callback throws, it also returns -1.
template <typename R, typename F, typename... A>
R guarded(const F &event, R neutral, A &&...args)
{
    if (!event)
        return neutral;
    try {
        return event(std::forward<A>(args)...);
    } catch (...) {
        return neutral;
    }
}

// The engine's reader of a found file's main data, for the disc, image and FTP outputs. A
// file whose data is known to be wrong is refused as the folder output refuses it: with the
// same reason, and without a byte (its reads would give zeros or another file's bytes). The
// entry is read as the list holds it, so a first cluster the user picked in the first-cluster
// dialog is read as picked.
class TFoundFileDataReader : public TFileDataReader {
public:
    // FRefusal is initialised from FReader, which works only because FReader is declared before
    // it. The damage check is therefore made once, when the reader is built.
    explicit TFoundFileDataReader(int FileNumber) : FReader(FileNumber), FRefusal(FReader.Damage()) {}
    Int64 Size() const override { return FReader.Size(); }
    TReadEnd ReadInto(Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) const override
    {
        // A refused file fails every read the same way, whatever the offset, with Got 0, the
        // EUCLEAN code and the refusal text as its message.
        if (!FRefusal.isEmpty()) {
            Got = 0;
            return {TReadStatus::Failed, EUCLEAN, FRefusal};
        }
        return FReader.ReadInto(Offset, Buffer, Size, Got);
    }
    QString Refusal() const override { return FRefusal; }
    void Release() const override { FReader.Release(); }

private:
    TFoundFileReader FReader;
    const QString FRefusal;
};

// A local time stamp of the engine (days since 30 December 1899) as seconds since 1970, as
// the save output sets it on the files it writes; 0 for none.
Int64 unixSeconds(TDateTime DateTime)
{
    // Zero means no stamp. Example: 1.5 gives days 1 and msecs 43200000, which is 31 December 1899
    // at 12:00 local time. The clamp keeps a fraction that rounds up to a full day at 23:59:59.999
    // rather than letting it wrap to midnight of the same day. An invalid local time gives 0.
    if (DateTime == 0)
        return 0;
    static const QDate epoch(1899, 12, 30);
    const Int64 days = Int64(std::floor(DateTime));
    const Int64 msecs = Int64(std::llround((DateTime - double(days)) * 86400000.0));
    const QDateTime local(epoch.addDays(days), QTime(0, 0).addMSecs(int(std::min<Int64>(msecs, 86399999))),
                          Qt::LocalTime);
    return local.isValid() ? local.toSecsSinceEpoch() : 0;
}

const TFileInfo *infoOf(int FileNumber)
{
    // A null pointer for a number outside the list lets each default callback fall back to its
    // empty answer.
    return Files.IsWrongNumber(FileNumber) ? nullptr : &Files.List[size_t(FileNumber)].FileInfo;
}

}  // namespace

int TRecoveryMasterLink::GetFileNumber(TFileId Id) const { return guarded(OnGetFileNumber, -1, Id); }
TFileId TRecoveryMasterLink::GetFileId(int n) const { return guarded(OnGetFileId, TFileId(0), n); }
bool TRecoveryMasterLink::IsFileWrongNumber(int n) const { return guarded(OnGetIsFileWrongNumber, true, n); }
bool TRecoveryMasterLink::GetFileIsFolder(int n) const { return guarded(OnGetFileIsFolder, false, n); }
QString TRecoveryMasterLink::GetFileName(int n) const { return guarded(OnGetFileName, QString(), n); }
Int64 TRecoveryMasterLink::GetFileSize(int n) const { return guarded(OnGetFileSize, Int64(0), n); }
Int64 TRecoveryMasterLink::GetFileStoredSize(int n) const
{
    // Never more than the size, and the size where the answer fails.
    const Int64 size = GetFileSize(n);
    // Example: size 100 and a stored answer of 150 gives 100, an answer of -5 gives 0, and a throw
    // gives 100. A negative size gives 0 whatever the answer.
    return OnGetFileStoredSize ? std::clamp<Int64>(guarded(OnGetFileStoredSize, size, n), 0, std::max<Int64>(0, size))
                               : size;
}
bool TRecoveryMasterLink::GetFileDeleted(int n) const { return guarded(OnGetFileDeleted, false, n); }
int TRecoveryMasterLink::GetFileDriveNumber(int n) const { return guarded(OnGetFileDriveNumber, 0, n); }
Int64 TRecoveryMasterLink::GetFileFirstCluster(int n) const { return guarded(OnGetFileFirstCluster, Int64(0), n); }

bool TRecoveryMasterLink::IsFiltered(int n, bool IsParentDeleted, bool ShowExisting, bool ShowDeleted) const
{
    return guarded(OnGetIsFiltered, false, n, IsParentDeleted, ShowExisting, ShowDeleted);
}

// This overload judges the deleted flags alone, with no file number.
bool TRecoveryMasterLink::IsFiltered(bool IsFileDeleted, bool IsParentDeleted, bool ShowExisting, bool ShowDeleted) const
{
    return guarded(OnGetIsFiltered2, false, IsFileDeleted, IsParentDeleted, ShowExisting, ShowDeleted);
}

std::vector<Int64> TRecoveryMasterLink::GetParentClusters(int aDriveNumber, Int64 Number) const
{
    return guarded(OnGetParentClusters, std::vector<Int64>(), aDriveNumber, Number);
}

TRecoveryRead TRecoveryMasterLink::GetFileData(int n, Int64 iStart, Int64 iSize) const
{
    // Even with no callback, the failure carries a message the output can show.
    TRecoveryRead failed;
    failed.Message = QStringLiteral("the file's data cannot be read");
    return guarded(OnGetFileData, failed, n, iStart, iSize);
}

TFileSaveResult TRecoveryMasterLink::Recovery(int n, const QString &FileName, const QString &BelowFolder, bool Replace,
                                              int ADSNumber, const TSaveCopyNaming &CopyNaming) const
{
    // The failure is made only when there is one: a save of many small files asks this per file.
    if (OnRecovery) {
        try {
            return OnRecovery(n, ADSNumber, FileName, BelowFolder, Replace, CopyNaming);
        } catch (...) {
        }
    }
    TFileSaveResult failed;
    failed.Status = TFileSaveStatus::WriteFailed;
    failed.Message = QStringLiteral("%1: not written").arg(FileName);
    return failed;
}

std::vector<TRecoveryStream> TRecoveryMasterLink::GetFileStreams(int n) const
{
    return guarded(OnGetFileStreams, std::vector<TRecoveryStream>(), n);
}

std::shared_ptr<const TFileDataReader> TRecoveryMasterLink::GetFileReader(int n) const
{
    return guarded(OnGetFileReader, std::shared_ptr<const TFileDataReader>(), n);
}

TFileTimes TRecoveryMasterLink::GetFileTimes(int n) const { return guarded(OnGetFileTimes, TFileTimes(), n); }
Int64 TRecoveryMasterLink::GetFileParent(int n) const { return guarded(OnGetFileParent, Int64(pcNoParent), n); }

std::vector<TPartListedFolder> TRecoveryMasterLink::GetPartListedFolders(int aDriveNumber) const
{
    return guarded(OnGetPartListedFolders, std::vector<TPartListedFolder>(), aDriveNumber);
}

// An empty list or a missing callback skips the preparation, and a throw from it is swallowed, so
// the output continues without it.
void TRecoveryMasterLink::PrepareFiles(const std::vector<int> &FileNumbers, const std::function<bool()> &Stopped) const
{
    if (!OnPrepareFiles || FileNumbers.empty())
        return;
    try {
        OnPrepareFiles(FileNumbers, Stopped);
    } catch (...) {
    }
}

QString TRecoveryMasterLink::GetVolumeReadProblem(int aDriveNumber) const
{
    return guarded(OnGetVolumeReadProblem, QString(), aDriveNumber);
}

// The set is ordered, so the texts come in drive-number order, and drives that report no problem
// add nothing.
QStringList TRecoveryMasterLink::UnreadVolumes(const std::set<int> &Drives) const
{
    QStringList out;
    for (const int drive : Drives)
        if (const QString why = GetVolumeReadProblem(drive); !why.isEmpty())
            out << why;
    return out;
}

std::string TRecoveryMasterLink::GetFileSource(int n) const { return guarded(OnGetFileSource, std::string(), n); }

TFileDoubt TRecoveryMasterLink::GetFileDoubt(int n, Int64 FirstCluster) const
{
    return guarded(OnGetFileDoubt, TFileDoubt(), n, FirstCluster);
}

TFileDoubt TRecoveryMasterLink::GetRootDoubt(int aDriveNumber) const
{
    return guarded(OnGetRootDoubt, TFileDoubt(), aDriveNumber);
}

// With no callback or a throw, the three outputs stay as the caller set them, so callers start
// them with their own defaults.
void TRecoveryMasterLink::GetSelectedFiles(TSelectedFiles &SelectedFiles, bool &RecoveryExisting,
                                           bool &RecoveryDeleted) const
{
    if (!OnGetSelectedFiles)
        return;
    try {
        OnGetSelectedFiles(SelectedFiles, RecoveryExisting, RecoveryDeleted);
    } catch (...) {
    }
}

QStringList TRecoveryMasterLink::GetFilePath(int n) const { return guarded(OnGetFilePath, QStringList(), n); }


void TRecoveryMasterLink::ResetToDefaults()
{
    OnGetFileNumber = [](TFileId Id) { return Files.IndexOfId(Id); };
    OnGetFileId = [](int n) { return Files.IsWrongNumber(n) ? TFileId(0) : Files.List[size_t(n)].Id; };
    OnGetIsFileWrongNumber = [](int n) { return Files.IsWrongNumber(n); };
    OnGetFileIsFolder = [](int n) { const TFileInfo *f = infoOf(n); return f && f->blnFolder; };
    OnGetFileName = [](int n) { const TFileInfo *f = infoOf(n); return f ? f->strName : QString(); };
    OnGetFileSize = [](int n) { const TFileInfo *f = infoOf(n); return f ? f->aSize : Int64(0); };
    OnGetFileStoredSize = [](int n) { return FoundFileStoredBytes(n); };
    OnGetFileDeleted = [](int n) { const TFileInfo *f = infoOf(n); return f && f->blnDeleted; };
    OnGetFileDriveNumber = [](int n) { const TFileInfo *f = infoOf(n); return f ? f->aDriveNumber : 0; };
    OnGetFileFirstCluster = [](int n) { const TFileInfo *f = infoOf(n); return f ? f->FirstCluster : Int64(0); };
    OnGetIsFiltered = [](int n, bool p, bool e, bool d) { return Files.IsFiltered(Int64(n), p, e, d); };
    OnGetIsFiltered2 = [](bool f, bool p, bool e, bool d) { return TFiles::IsFiltered(f, p, e, d); };
    OnGetParentClusters = [](int aDriveNumber, Int64 Number) { return Drives.GetParentClusters(aDriveNumber, Number); };
    // Numbers no longer in the list and calls from any thread other than the application's are
    // refused, since the cached reader below is one static shared by all calls. The reader is kept
    // while IsCurrentFor still holds for the entry. A negative start or a size of zero or less, on
    // an undamaged file, answers Ok with no data, which works as a check that the file can be
    // read.
    OnGetFileData = [](int n, Int64 iStart, Int64 iSize) {
        TRecoveryRead r;
        if (Files.IsWrongNumber(n)) {
            r.Message = QStringLiteral("the entry is no longer in the list");
            return r;
        }
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread()) {
            r.Message = QStringLiteral("found files are read here on the user-interface thread only");
            return r;
        }
        // The reader of the file read last: a file read piece after piece is mapped once. It
        // refuses data known to be wrong as the other outputs do.
        static std::unique_ptr<TFoundFileReader> last;
        const TFile &file = Files.List[size_t(n)];
        if (!last || !last->IsCurrentFor(file, -1))
            last = std::make_unique<TFoundFileReader>(n);
        if (const QString why = last->Damage(); !why.isEmpty()) {
            r.Message = why;
            return r;
        }
        if (iStart < 0 || iSize <= 0) {
            r.Ok = true;
            return r;
        }
        const TReadBytes b = last->Read(iStart, iSize);
        r.Data = b.Data;
        r.Ok = !b.End.failed();
        r.Message = b.End.Message;
        return r;
    };
    OnRecovery = [](int n, int ADSNumber, const QString &FileName, const QString &BelowFolder, bool Replace,
                    const TSaveCopyNaming &CopyNaming) {
        if (Files.IsWrongNumber(n)) {
            TFileSaveResult r;
            r.Status = TFileSaveStatus::WriteFailed;
            r.Message = QStringLiteral("%1: the entry is no longer in the list").arg(FileName);
            return r;
        }
        // A named stream has its own length: the file's would pad it or cut it short.
        Int64 size = -1;
        // A negative ADSNumber means the main data; the size then stays -1 for SaveFileToDisk.
        if (ADSNumber >= 0) {
            const TADSDynArray streams = NTFS.FillADS(Files.List[size_t(n)]);
            if (size_t(ADSNumber) >= streams.size()) {
                TFileSaveResult r;
                r.Status = TFileSaveStatus::ReadFailed;
                r.Message = QStringLiteral("%1: the stream is no longer in the file's record").arg(FileName);
                return r;
            }
            size = streams[size_t(ADSNumber)].aSize;
        }
        return SaveFileToDisk(Files.List[size_t(n)], FileName, ADSNumber, size, BelowFolder, Replace, CopyNaming);
    };

    // Streams are listed only for files that are not folders and not from deep analysis, on NTFS
    // drives. System streams and the unnamed stream are left out. Each kept stream carries its
    // index in FillADS's order, the same number OnRecovery looks it up by.
    OnGetFileStreams = [](int n) {
        std::vector<TRecoveryStream> out;
        const TFileInfo *f = infoOf(n);
        if (!f || f->blnFolder || f->aDeepAnalyse || Drives.IsWrongNumber(f->aDriveNumber)
            || Drives.List[f->aDriveNumber].DriveSystem != dsNTFS)
            return out;
        const TADSDynArray streams = NTFS.FillADS(Files.List[size_t(n)]);
        for (size_t i = 0; i < streams.size(); ++i)
            if (!streams[i].IsSystem && !streams[i].Name.isEmpty())
                out.push_back({int(i), streams[i].Name});
        return out;
    };
    // Folders get no reader. Each call builds a fresh reader, so its refusal reflects the entry as
    // the list holds it at that moment.
    OnGetFileReader = [](int n) -> std::shared_ptr<const TFileDataReader> {
        if (Files.IsWrongNumber(n) || Files.List[size_t(n)].FileInfo.blnFolder)
            return nullptr;
        return std::make_shared<TFoundFileDataReader>(n);
    };
    // A number outside the list, or a missing stamp, leaves that field at 0.
    OnGetFileTimes = [](int n) {
        TFileTimes t;
        if (const TFileInfo *f = infoOf(n)) {
            t.Modified = unixSeconds(f->TimeStamp.dtModified);
            t.Accessed = unixSeconds(f->TimeStamp.dtAccessed);
            t.Created = unixSeconds(f->TimeStamp.dtCreated);
        }
        return t;
    };
    OnGetFileSource = [](int n) {
        const TFileInfo *f = infoOf(n);
        return f ? DriveSource(f->aDriveNumber) : std::string();
    };
    OnGetFileParent = [](int n) { return Files.IsWrongNumber(n) ? Int64(pcNoParent) : Files.List[size_t(n)].ParentCluster; };
    OnGetPartListedFolders = &PartListedFolders;
    OnGetFileDoubt = &FoundFileDoubt;
    OnGetRootDoubt = &FoundRootDoubt;
    // First clusters are searched before the prognoses are worked out; a Stopped that is empty
    // never stops either step.
    OnPrepareFiles = [](const std::vector<int> &FileNumbers, const std::function<bool()> &Stopped) {
        FAT.SearchFirstClusters(FileNumbers, Stopped);
        // The prognoses the files' doubts are told from, worked out before any is written.
        if (!(Stopped && Stopped()))
            UpdatePrognoses(FileNumbers, Stopped);
    };
    OnGetVolumeReadProblem = &UnreadVolumeText;
}

// Copies of the returned function share one map through the shared pointer, so each drive's
// TFoundPaths is built on its first question and reused afterwards. Numbers outside the list give
// an empty list.
std::function<QStringList(int FileIndex)> FoundFolderNames()
{
    auto folders = std::make_shared<std::map<int, std::unique_ptr<TFoundPaths>>>();
    return [folders](int n) {
        if (Files.IsWrongNumber(n))
            return QStringList();
        const int drive = Files.List[size_t(n)].FileInfo.aDriveNumber;
        std::unique_ptr<TFoundPaths> &paths = (*folders)[drive];
        if (!paths)
            paths = std::make_unique<TFoundPaths>(drive);
        return paths->FolderNamesOf(n);
    };
}
