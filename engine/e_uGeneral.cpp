#include "engine/e_uGeneral.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "core/uLanguage.h"
#include "_shared_units/units/uPump.h"
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uOtherFileSystems.h"
#include "engine/e_uSectors.h"
#include "engine/e_uDeepScan.h"
#include "engine/e_uLanguageReceivers.h"
#include "engine/fat/e_uFAT.h"
#include "engine/ntfs/e_uNTFS.h"
#include "platform/FileBeneath.h"
#include "platform/StopSignals.h"
#include "platform/WriteBehind.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

bool blnAnalysing = false;
bool blnRecovering = false;
bool blnSearching = false;
bool blnWinNT = true;

std::function<void(int, bool)> OnChangeAnalysingStatus;
TProgressOnProgressChanged OnAnalyseProgress;
std::function<void(int aDriveNumber)> OnOfferDeepScan;
std::function<void(Int64)> OnRecoveryProgress;
TProgressOnProgressChanged OnStreamSaveProgress;
TDeepScanHooks DeepScanHooks;
TNTFSHooks NTFSHooks;

namespace {

// Sectors per read of the deep scan, bytes per chunk of a save.
constexpr int kDeepScanChunkSectors = 256;
constexpr Int64 kSaveChunkBytes = 131072;

bool isFATSystem(TDriveSystem s)
{
    return s == dsFAT12 || s == dsFAT16 || s == dsFAT32;
}

void warn(const QString &text)
{
    TMsgRequest r;
    r.Text = text;
    r.Icon = TMsgIcon::Warning;
    r.Buttons = mbOK;
    r.Default = mbOK;
    AskUser(r);
}

void warnWhenNothingFound()
{
    if (Files.FoundCount == 0 && !IsUserAdmin())
        warn(e_MessageText(7));
}

// A volume whose folders this program cannot read: which file system it holds, and the deep
// scan, which finds files on any volume by their contents. Where the program can start the
// scan (OnOfferDeepScan) the user is asked; elsewhere the text is only shown.
void explainUnreadVolume(int aDriveNumber)
{
    const TDriveInfo &d = Drives.List[aDriveNumber];
    const QString caption = d.Caption.isEmpty() ? d.Drive : d.Caption;
    const QString system = OtherFileSystemNameOfDrive(aDriveNumber);
    const QString text = system.isEmpty() ? FormatText(e_MessageText(24), {caption})
                                          : FormatText(e_MessageText(23), {caption, system});
    if (!OnOfferDeepScan) {
        warn(text);
        return;
    }
    TMsgRequest r;
    r.Text = text + QStringLiteral("\n\n") + e_MessageText(25);
    r.Icon = TMsgIcon::Question;
    r.Buttons = mbYes | mbNo;
    r.Default = mbNo;
    if (AskUser(r) == mbYes && OnOfferDeepScan)
        OnOfferDeepScan(aDriveNumber);
}

// On a volume cut short, the files whose data lies past the end get a bad prognosis. (The FAT
// reader tells that from its table as it adds the entries; an NTFS file's runs are in its
// record, read here once per file, and only on a cut volume.)
void markFilesPastTheEnd(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber) || Drives.List[aDriveNumber].MissingBytes <= 0)
        return;
    for (size_t i = 0; i < Files.List.size() && blnAnalysing; ++i) {
        TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber != aDriveNumber || f.blnFolder || f.aDeepAnalyse || f.aSize <= 0 || f.intPrognosis == prBad)
            continue;
        const TFoundFileReader reader{int(i)};
        if (!reader.Layout().Damage.isEmpty())
            Files.List[i].FileInfo.intPrognosis = prBad;
        if (i % 1024 == 0)
            ProcessMessages();
    }
}

// A local TDateTime (days since 1899-12-30) as seconds since the epoch; false for none. The
// offset from UTC is looked up once per half hour of local time (zone rules change on whole or
// half hours at most): a full local-time conversion per time stamp asks the system's zone file
// each time, a cost per recovered file.
bool toTimespec(TDateTime dt, timespec &ts)
{
    if (dt == 0 || !std::isfinite(dt) || std::fabs(dt) > 3e6)
        return false;
    const Int64 days = Int64(std::floor(dt));
    const Int64 msecs = std::min<Int64>(Int64(std::llround((dt - double(days)) * 86400000.0)), 86399999);
    // The local time's reading as if it were UTC, in milliseconds since 1970.
    const Int64 wall = (days - 25569) * 86400000 + msecs;
    const Int64 halfHour = wall >= 0 ? wall / 1800000 : (wall - 1799999) / 1800000;
    static thread_local QHash<Int64, std::optional<int>> offsets;
    auto it = offsets.constFind(halfHour);
    if (it == offsets.constEnd()) {
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(halfHour * 1800000, Qt::UTC);
        const QDateTime local(start.date(), start.time(), Qt::LocalTime);
        if (offsets.size() > 100000)
            offsets.clear();
        it = offsets.insert(halfHour, local.isValid() ? std::optional<int>(local.offsetFromUtc()) : std::nullopt);
    }
    if (!*it)
        return false;
    const Int64 ms = wall - Int64(**it) * 1000;
    ts.tv_sec = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    ts.tv_nsec = long((ms - Int64(ts.tv_sec) * 1000) * 1000000);
    return true;
}

void setFileTimes(int fd, const TTimeStamp &t)
{
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    toTimespec(t.dtAccessed, times[0]);
    toTimespec(t.dtModified, times[1]);
    // The creation time cannot be set here; failures leave the times of the writing.
    ::futimens(fd, times);
}

// Writes n bytes at offset `at`; false with errno set when the target takes fewer.
bool writeAt(int fd, const char *data, Int64 n, Int64 at)
{
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, data, size_t(n), off_t(at));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        data += done;
        n -= done;
        at += done;
    }
    return true;
}

// The target as the folder the user chose and the path below it: BelowFolder when given
// (FileName must then lie below it), else FileName's own folder.
bool splitTarget(const QString &FileName, const QString &BelowFolder, QString &Folder, QString &Relative,
                 QString &Problem)
{
    const QString file = QDir::isAbsolutePath(FileName) ? FileName : QDir::currentPath() + QLatin1Char('/') + FileName;
    if (BelowFolder.isEmpty()) {
        const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
        Folder = slash <= 0 ? QStringLiteral("/") : file.left(slash);
        Relative = file.mid(slash + 1);
        return true;
    }
    // A run asks with one folder for each of its files: the clean form of an absolute one is
    // made once (a relative one depends on the current folder).
    thread_local QString lastBelow, lastFolder;
    if (!QDir::isAbsolutePath(BelowFolder)) {
        Folder = QDir(BelowFolder).absolutePath();
    } else {
        if (BelowFolder != lastBelow || lastFolder.isEmpty()) {
            lastFolder = QDir(BelowFolder).absolutePath();
            lastBelow = BelowFolder;
        }
        Folder = lastFolder;
    }
    const QString prefix = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
    if (!file.startsWith(prefix)) {
        Problem = QStringLiteral("it does not lie below the folder %1").arg(Folder);
        return false;
    }
    Relative = file.mid(prefix.size());
    return true;
}

// Creates the new file of target below BelowFolder in out; false with one's failure.
bool createTarget(plendor::TFileBeneath &out, const QString &target, const QString &BelowFolder, TFileSaveResult &one)
{
    QString folder, relative, problem;
    if (splitTarget(target, BelowFolder, folder, relative, problem) && out.Create(folder, relative, problem))
        return true;
    one.Status = TFileSaveStatus::WriteFailed;
    one.Error = out.Error();
    one.Message = QStringLiteral("creating %1 failed: %2").arg(target, problem);
    return false;
}

// A write to target that failed with errno.
void writeFailed(TFileSaveResult &one, const QString &target)
{
    one.Status = TFileSaveStatus::WriteFailed;
    one.Error = errno;
    one.Message = QStringLiteral("writing %1 failed: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
}

// Gives the complete new file its final name; where it cannot, the new file is gone and none
// of its bytes count as written.
void commitTarget(plendor::TFileBeneath &out, const QString &target, bool replace, TFileSaveResult &one)
{
    QString problem;
    if (out.Commit(problem, replace))
        return;
    one.BytesWritten = 0;
    one.HoleBytes = 0;
    if (one.Status == TFileSaveStatus::Saved) {
        one.Status = TFileSaveStatus::WriteFailed;
        one.Error = out.Error();
        one.Message = QStringLiteral("creating %1 failed: %2").arg(target, problem);
    }
}

// Writes data, a file's whole content, as target: any thread.
TFileSaveResult writeWhole(const QByteArray &data, const QString &target, const QString &BelowFolder, bool replace,
                           const TTimeStamp &times)
{
    TFileSaveResult one;
    plendor::TFileBeneath out;
    if (!createTarget(out, target, BelowFolder, one))
        return one;
    if (!writeAt(out.Handle(), data.constData(), data.size(), 0)) {
        writeFailed(one, target);
        out.Discard();
        return one;
    }
    one.BytesWritten = data.size();
    setFileTimes(out.Handle(), times);
    commitTarget(out, target, replace, one);
    return one;
}

// The whole of a file of Size bytes as the reader gives it; false unless every byte read
// cleanly (a failure or a unit that did not decode is written, and said, by the usual road).
bool readWhole(const TFoundFileReader &reader, Int64 Size, QByteArray &data)
{
    data.resize(qsizetype(Size));
    Int64 pos = 0;
    while (pos < Size) {
        Int64 n = 0;
        const TReadEnd read = reader.ReadInto(pos, data.data() + pos, Size - pos, n);
        if (read.damaged() || read.failed() || n <= 0)
            return false;
        pos += n;
    }
    return true;
}

// "name (k).ext" beside "name.ext".
QString copyName(const QString &FileName, int number)
{
    const QFileInfo fi(FileName);
    const QString fileOnly = fi.fileName();
    const qsizetype dot = fileOnly.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 ? fileOnly.mid(dot) : QString();
    const QString stem = FileName.left(FileName.size() - ext.size());
    // One pass over the format: a "%2" in the name is no place for the number.
    return QStringLiteral("%1 (%2)%3").arg(stem, QString::number(number), ext);
}

}  // namespace

// ---- analysis drivers --------------------------------------------------------------------

void InstallEngine()
{
    InstallFATReader();
    InstallNTFSReader();
    InstallDeepScan();
    InstallLanguageReceivers();
    // A drive that leaves the list takes its found files and folders along, and the files of
    // later drives follow the drives' new numbers.
    DriveHooks::ClearDriveFiles = [](int aDriveNumber) { Files.Clear(aDriveNumber, true); };
}

void AnalyseDrive(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return;
    if (Drives.IsFloppy(aDriveNumber) && !Drives.IsDiskIn(aDriveNumber, true))
        return;
    if (!Drives.CanBeAnalysed(aDriveNumber)) {
        Drives.List[aDriveNumber].Analysed = aiFull;
        explainUnreadVolume(aDriveNumber);
        return;
    }
    if (OnChangeAnalysingStatus)
        OnChangeAnalysingStatus(aDriveNumber, true);
    try {
        Drives.List[aDriveNumber].ReadProblem.clear();
        Drives.List[aDriveNumber].ReadInPart = false;
        Files.Clear(aDriveNumber, false);
        Files.DoBeforeAnalyse(aDriveNumber);
        const TDriveSystem system = Drives.List[aDriveNumber].DriveSystem;
        if (isFATSystem(system))
            FAT.AnalyseSystem(aDriveNumber);
        else if (system == dsNTFS && NTFSHooks.AnalyseSystem)
            NTFSHooks.AnalyseSystem(aDriveNumber);
        Files.DoAfterAnalyse(aDriveNumber);
        if (system == dsNTFS)
            markFilesPastTheEnd(aDriveNumber);
    } catch (...) {
    }
    try {
        // An analysis that stopped short without being cancelled could not read the volume,
        // whatever the reader said of it.
        if (!Drives.IsWrongNumber(aDriveNumber) && blnAnalysing && Drives.List[aDriveNumber].Analysed != aiFull
            && Drives.List[aDriveNumber].ReadProblem.isEmpty()) {
            Drives.List[aDriveNumber].ReadProblem = QStringLiteral("its analysis stopped before it was complete");
            Drives.List[aDriveNumber].DamagedFolders.insert(pcDriveRoot);
        }
        // A cut volume: what is missing (unless the mount said it already), and which folders
        // could be listed only in part; a volume that could not be read: why; one read in
        // part: why, and which folders.
        const bool cutSaid = !Drives.IsWrongNumber(aDriveNumber) && Drives.List[aDriveNumber].CutSaid;
        const bool readInPart = !Drives.IsWrongNumber(aDriveNumber) && Drives.List[aDriveNumber].ReadInPart;
        const QString cutText = CutVolumeText(aDriveNumber);
        const QString cut = cutSaid ? QString() : cutText;
        const QString unread = UnreadVolumeText(aDriveNumber);
        const QString part = PartListedFoldersText(aDriveNumber);
        QStringList said;
        if (!cut.isEmpty())
            said << cut;
        if (!unread.isEmpty())
            said << unread;
        if ((unread.isEmpty() || readInPart) && (!cutText.isEmpty() || readInPart) && !part.isEmpty())
            said << part;
        if (!cut.isEmpty())
            Drives.List[aDriveNumber].CutSaid = true;
        if (!said.isEmpty())
            warn(said.join(QStringLiteral("\n\n")));
        warnWhenNothingFound();
        if (OnChangeAnalysingStatus)
            OnChangeAnalysingStatus(aDriveNumber, false);
        if (OnAnalyseProgress)
            OnAnalyseProgress(0);
    } catch (...) {
    }
}

void DeepAnalyseDrive(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return;
    bool normalEnd = false;
    try {
        Files.ClearDeep(aDriveNumber);
        // What the disk or image holds, whatever the boot sector says: a count past the
        // image's end is never read, a broken count does not keep the bytes from the scan.
        const TDriveExtent extent = Drives.HeldExtent(aDriveNumber);
        QString problem;
        if (!DeepScanHooks.DoBeforeDeepAnalyse || !DeepScanHooks.DoBeforeDeepAnalyse(aDriveNumber, extent, problem)) {
            if (!problem.isEmpty()) {
                const TDriveInfo &d = Drives.List[aDriveNumber];
                warn(QStringLiteral("The deep scan cannot read %1: %2.")
                         .arg(VisibleMarks(d.Caption.isEmpty() ? d.Drive : d.Caption), problem));
            }
            return;
        }
        const TDriveReader drive(aDriveNumber, extent.Bytes);
        const Int64 total = extent.Bytes;
        const int bps = extent.BytesPerSector;
        // The last sector may be partial: its bytes past the image's end read as zeros, and
        // the carver ends no file past the image's last byte.
        const Int64 sectors = total / bps + (total % bps ? 1 : 0);
        const int n = kDeepScanChunkSectors;
        // One sector more than a chunk: the look-ahead of the chunk's last sector.
        QByteArray buffer(Int64(n + 1) * bps, '\0');
        Int64 lastSector = -1;
        bool cancelled = false;
        for (Int64 c = 0; c * n < sectors && !cancelled; ++c) {
            const Int64 at = c * n * bps;
            const Int64 wanted = std::min<Int64>(n + 1, sectors - c * n);
            const Int64 wantedBytes = std::min<Int64>(wanted * bps, total - at);
            std::fill(buffer.begin(), buffer.end(), '\0');
            Int64 got = 0;
            drive.ReadInto(at, buffer.data(), wantedBytes, got);
            // Sectors the read did not deliver are read one by one; those that still fail
            // are skipped, never examined as data, and end the look-ahead of the one before.
            std::vector<char> readable(size_t(wanted), 0);
            for (Int64 e = 0; e < wanted; ++e) {
                const Int64 bytes = std::min<Int64>(bps, wantedBytes - e * bps);
                Int64 one = 0;
                readable[size_t(e)] = e * bps + bytes <= got
                    || (!drive.ReadInto(at + e * bps, buffer.data() + e * bps, bytes, one).failed() && one >= bytes);
            }
            for (int e = 0; e < n && c * n + e < sectors; ++e) {
                if (!readable[size_t(e)])
                    continue;
                const Int64 end = (e + 1 < wanted && readable[size_t(e) + 1]) ? e + 2 : e + 1;
                const std::span<const Byte> valid(reinterpret_cast<const Byte *>(buffer.constData()),
                                                  size_t(end * bps));
                if (DeepScanHooks.DeepAnalyseSystem)
                    DeepScanHooks.DeepAnalyseSystem(valid, Int64(e) * bps, c * n + e);
                lastSector = c * n + e;
                if (!blnAnalysing) {
                    cancelled = true;
                    break;
                }
            }
            // Pumped per chunk: the pump itself throttles to ~50 ms.
            ProcessMessages();
            if (!blnAnalysing)
                cancelled = true;
            if (!cancelled && OnAnalyseProgress)
                OnAnalyseProgress(double(c * n) / double(sectors));
        }
        if (!cancelled) {
            if (DeepScanHooks.DoAfterDeepAnalyse)
                DeepScanHooks.DoAfterDeepAnalyse(aDriveNumber, lastSector);
            normalEnd = true;
        }
    } catch (...) {
    }
    try {
        warnWhenNothingFound();
        if (OnAnalyseProgress)
            OnAnalyseProgress(0);
        if (normalEnd && blnAnalysing && !Drives.IsWrongNumber(aDriveNumber))
            Drives.List[aDriveNumber].DeepAnalysed = aiFull;
    } catch (...) {
    }
}

QString CutVolumeText(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return {};
    const TDriveInfo &d = Drives.List[aDriveNumber];
    if (d.MissingBytes <= 0 || d.BytesPerSector <= 0)
        return {};
    return CutVolumeText(VisibleMarks(d.Caption.isEmpty() ? d.Drive : d.Caption), d.MissingBytes, d.SectorsCount * d.BytesPerSector);
}

QString CutVolumeText(const QString &Caption, Int64 MissingBytes, Int64 VolumeBytes)
{
    return FormatText(e_MessageText(22), {Caption, FormatSize(true, MissingBytes), FormatSize(true, VolumeBytes)});
}

QString UnreadVolumeText(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return {};
    const TDriveInfo &d = Drives.List[aDriveNumber];
    // A FAT root read in part has no entry to say why on: the volume says it.
    if (d.ReadProblem.isEmpty() && d.DamagedFolders.count(pcDriveRoot)
        && (d.DriveSystem == dsFAT12 || d.DriveSystem == dsFAT16 || d.DriveSystem == dsFAT32))
        if (const QString root = FAT.RootRestDoubt(aDriveNumber); !root.isEmpty())
            return FormatText(e_MessageText(31), {VisibleMarks(d.Caption.isEmpty() ? d.Drive : d.Caption),
                                                  QStringLiteral("in its root folder, ") + root});
    if (d.ReadProblem.isEmpty())
        return {};
    return FormatText(e_MessageText(d.ReadInPart ? 31 : 30),
                      {VisibleMarks(d.Caption.isEmpty() ? d.Drive : d.Caption), d.ReadProblem});
}

QString FolderDamageText(int aFileNumber)
{
    if (Files.IsWrongNumber(aFileNumber))
        return {};
    const TFileInfo &f = Files.List[size_t(aFileNumber)].FileInfo;
    if (!f.blnFolder || Drives.IsWrongNumber(f.aDriveNumber))
        return {};
    if (f.FirstCluster == pcDriveRoot && !Drives.List[size_t(f.aDriveNumber)].ReadProblem.isEmpty())
        return UnreadVolumeText(f.aDriveNumber);
    // A deleted folder whose first cluster holds no directory of its own any more.
    if (f.FirstCluster == pcUnknownFirstCluster && f.blnDeleted)
        return e_MessageText(29);
    const TDriveInfo &d = Drives.List[size_t(f.aDriveNumber)];
    if (!d.DamagedFolders.count(f.FirstCluster))
        return {};
    // Past the end of a cut image, or (on a whole one) a folder whose own record cannot be read.
    return e_MessageText(d.MissingBytes > 0 ? 26 : 32);
}

QString PastEndReason(const QString &What, Int64 Present, Int64 Total)
{
    return QStringLiteral("%1 lies past the end of the image, which holds only %2 of the volume's %3 bytes")
        .arg(What, FormatNumber(Present), FormatNumber(Total));
}

std::vector<TPartListedFolder> PartListedFolders(int aDriveNumber)
{
    std::vector<TPartListedFolder> out;
    if (Drives.IsWrongNumber(aDriveNumber))
        return out;
    const std::set<Int64> &damaged = Drives.List[size_t(aDriveNumber)].DamagedFolders;
    if (damaged.empty())
        return out;
    // A folder's own entry, the live one where a deleted one shares its number.
    std::map<Int64, int> entries;
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber != aDriveNumber || !f.blnFolder || !damaged.count(f.FirstCluster))
            continue;
        const auto it = entries.find(f.FirstCluster);
        if (it == entries.end() || (Files.List[size_t(it->second)].FileInfo.blnDeleted && !f.blnDeleted))
            entries[f.FirstCluster] = int(i);
    }
    const TFoundPaths paths(aDriveNumber);
    for (Int64 n : damaged) {
        TPartListedFolder p{n, {}};
        const auto it = entries.find(n);
        if (n == pcDriveRoot)
            p.Path = QStringLiteral("/");
        else if (it != entries.end())
            p.Path = QLatin1Char('/') + paths.PathOf(it->second);
        else if (n == pcNTFSSystemData)
            p.Path = QLatin1Char('/') + SpecialFolderName(e_GeneralText(19));
        else
            p.Path = QLatin1Char('/') + FormatText(e_GeneralText(8), {QString::number(n)});
        out.push_back(std::move(p));
    }
    std::sort(out.begin(), out.end(), [](const TPartListedFolder &a, const TPartListedFolder &b) { return a.Path < b.Path; });
    return out;
}

QString PartListedFoldersText(int aDriveNumber)
{
    const std::vector<TPartListedFolder> folders = PartListedFolders(aDriveNumber);
    if (folders.empty())
        return {};
    constexpr size_t kNamed = 12;
    QStringList names;
    for (size_t i = 0; i < folders.size() && i < kNamed; ++i)
        names << folders[i].Path;
    if (folders.size() > kNamed)
        names << FormatText(e_MessageText(28), {QString::number(folders.size() - kNamed)});
    return FormatText(e_MessageText(27), {names.join(QStringLiteral(", "))});
}

// ---- found-file data ---------------------------------------------------------------------

QByteArray ReadFileData(const TFile &aFile, int ADSNumber, Int64 iStart, Int64 iSize)
{
    // The reader of the file read last: the preview and the properties read a file piece
    // after piece, and each reader works out where the data lies once.
    static std::unique_ptr<TFoundFileReader> last;
    try {
        const QCoreApplication *app = QCoreApplication::instance();
        if ((app && QThread::currentThread() != app->thread()) || iStart < 0 || iSize <= 0)
            return {};
        if (!last || !last->IsCurrentFor(aFile, ADSNumber))
            last = std::make_unique<TFoundFileReader>(aFile, ADSNumber, aFile.Id);
        return last->Read(iStart, iSize).Data;
    } catch (...) {
        last.reset();
    }
    return {};
}

bool RecoveryStopped()
{
    return !blnRecovering || plendor::TStopSignals::Received();
}

QString TooLargeReason()
{
    return TextOr(MasterFinish[45], "the target cannot hold a file this large");
}

TFileSaveResult SaveFileToDisk(const TFile &aFile, const QString &FileName, int ADSNumber, Int64 Size,
                               const QString &BelowFolder, bool Replace, const TSaveCopyNaming &CopyNaming)
{
    TFileSaveResult result;
    TFile copy = aFile;
    const bool stream = ADSNumber != -1;
    if (Size == -1)
        Size = copy.FileInfo.aSize;
    try {
        int copies = 1;
        const int drive = copy.FileInfo.aDriveNumber;
        if (copy.FileInfo.blnDeleted && !copy.FileInfo.aDeepAnalyse && !Drives.IsWrongNumber(drive)
            && Drives.List[drive].DriveSystem == dsFAT32) {
            FAT.ChangeFileFirstCluster(copy.FileInfo);
            if (copy.FileInfo.FirstClusters().size() > 1 && FAT.OnShowChangeFirstClusterForm
                && FAT.OnShowChangeFirstClusterForm(copy, true, false) == 10)
                copies = int(copy.FileInfo.FirstClusters().size());
            if (copies == 1)
                result.FirstCluster = copy.FileInfo.FirstCluster;
        }
        auto reader = std::make_unique<TFoundFileReader>(copy, ADSNumber, copy.Id);
        TDataLayout layout = reader->Layout();
        // Copies per candidate are each judged from their own start below.
        if (copies == 1 && !layout.Damage.isEmpty()) {
            result.Status = TFileSaveStatus::Damaged;
            result.Message = QStringLiteral("%1: not written: %2").arg(FileName, layout.Damage);
            copies = 0;
        }
        // A file of one chunk, read whole here, is written by the pool the caller offers while
        // the caller goes on to the next file.
        plendor::TWriteBehind *behind = plendor::TWriteBehind::Offered();
        if (behind && copies == 1 && !stream && layout.Holes.empty() && Size >= 0 && Size <= kSaveChunkBytes) {
            QByteArray data;
            if (readWhole(*reader, Size, data)) {
                auto pending = std::make_shared<TPendingSave>();
                // Failed until the job has given its outcome: one that ends without one (it
                // threw) never counts as written.
                pending->Result.Status = TFileSaveStatus::WriteFailed;
                pending->Result.Message = QStringLiteral("%1: not written").arg(FileName);
                const TTimeStamp times = copy.FileInfo.TimeStamp;
                pending->Ticket = behind->Add(
                    [pending, data, FileName, BelowFolder, Replace, times] {
                        // After a stop signal the files not yet begun are dropped: the run
                        // ends now, and a slow target could take long to make them all.
                        if (plendor::TStopSignals::Received()) {
                            pending->Result.Status = TFileSaveStatus::Cancelled;
                            pending->Result.Message = QStringLiteral("%1: stopped before it was written").arg(FileName);
                            return;
                        }
                        pending->Result = writeWhole(data, FileName, BelowFolder, Replace, times);
                    },
                    std::size_t(Size) + sizeof(TPendingSave));
                result.BytesWritten = Size;
                result.Pending = std::move(pending);
                if (OnRecoveryProgress && Size > 0)
                    OnRecoveryProgress(Size);
                ProcessMessages();
                return result;
            }
        }
        // Room for one chunk, or for the whole file when it is smaller, left unfilled: a save
        // of many small files would otherwise clear 128 KiB for each few bytes it writes.
        const std::unique_ptr<char[]> buffer(new char[size_t(std::clamp<Int64>(Size, 1, kSaveChunkBytes))]);
        // Writes one copy to target from the reader's data; its own result.
        const auto writeCopy = [&](const QString &target, bool replace) {
            TFileSaveResult one;
            // Bytes of the target that hold no data: the target keeps them as holes.
            Int64 holeBytes = 0;
            for (const TByteRange &h : layout.Holes)
                holeBytes += std::max<Int64>(0, std::min(h.End, Size) - h.Start);
            plendor::TFileBeneath out;
            if (!createTarget(out, target, BelowFolder, one))
                return one;
            const bool keepsHoles = holeBytes > 0 && out.HoldsHoles();
            if (holeBytes > 0 && !keepsHoles) {
                // Said before anything is written: the file would take its whole size there.
                const Int64 free = out.FreeBytes();
                if (free >= 0 && Size > free) {
                    one.Status = TFileSaveStatus::WriteFailed;
                    one.Error = ENOSPC;
                    one.Message = QStringLiteral("%1: not written: the target's file system cannot hold sparse "
                                                 "files, and the file's %2 bytes (%3 of them without data) do "
                                                 "not fit in its %4 free bytes")
                                      .arg(target).arg(Size).arg(holeBytes).arg(free);
                    out.Discard();
                    return one;
                }
                warn(QStringLiteral("%1: the target's file system cannot hold sparse files: the %2 bytes of the "
                                    "file that hold no data are written as zeros")
                         .arg(target).arg(holeBytes));
            }
            const int fd = out.Handle();
            Int64 pos = 0, dataEnd = 0;
            // Data that does not decode (a compression unit) is written as the zeros the reader
            // gives for it, the rest of the file after it; the file is said not to be whole.
            QString undecoded;
            bool moreUndecoded = false;
            std::size_t hole = 0;
            while (pos < Size) {
                while (hole < layout.Holes.size() && layout.Holes[hole].End <= pos)
                    ++hole;
                Int64 n = 0;
                if (hole < layout.Holes.size() && layout.Holes[hole].Start <= pos && keepsHoles) {
                    // No data here: skipped, the length is set at the end.
                    n = std::min(layout.Holes[hole].End, Size) - pos;
                    one.HoleBytes += n;
                } else if (hole < layout.Holes.size() && layout.Holes[hole].Start <= pos) {
                    // Zeros, a chunk at a time: a target that keeps no holes would fill them in
                    // one call of many seconds that no stop can end.
                    n = std::min({layout.Holes[hole].End, Size, pos + kSaveChunkBytes}) - pos;
                    std::memset(buffer.get(), 0, size_t(n));
                    if (!writeAt(fd, buffer.get(), n, pos)) {
                        writeFailed(one, target);
                        break;
                    }
                    dataEnd = pos + n;
                } else {
                    const Int64 until = hole < layout.Holes.size() ? std::min(layout.Holes[hole].Start, Size) : Size;
                    const Int64 want = std::min(kSaveChunkBytes, until - pos);
                    const TReadEnd read = reader->ReadInto(pos, buffer.get(), want, n);
                    if (n > 0 && !writeAt(fd, buffer.get(), n, pos)) {
                        writeFailed(one, target);
                        break;
                    }
                    if (n > 0)
                        dataEnd = pos + n;
                    if (read.damaged()) {
                        if (undecoded.isEmpty())
                            undecoded = read.Message;
                        else if (read.Message != undecoded)
                            moreUndecoded = true;
                    } else if (read.failed()) {
                        // What was read before the failure is kept; the rest is not made up.
                        pos += n;
                        one.BytesWritten += n;
                        one.Status = TFileSaveStatus::ReadFailed;
                        one.Message = QStringLiteral("%1: reading the data failed after %2 of %3 bytes: %4")
                                          .arg(target).arg(pos).arg(Size).arg(read.Message);
                        break;
                    }
                    if (n <= 0) {
                        one.Status = TFileSaveStatus::ShortData;
                        one.Message = QStringLiteral("%1: the data ended after %2 of %3 bytes").arg(target).arg(pos).arg(Size);
                        break;
                    }
                }
                pos += n;
                one.BytesWritten += n;
                if (!stream) {
                    if (OnRecoveryProgress)
                        OnRecoveryProgress(n);
                } else if (OnStreamSaveProgress) {
                    OnStreamSaveProgress(double(pos) / double(Size));
                }
                ProcessMessages();
                if (RecoveryStopped()) {
                    if (pos < Size) {
                        one.Status = TFileSaveStatus::Cancelled;
                        one.Message = QStringLiteral("%1: cancelled after %2 of %3 bytes").arg(target).arg(pos).arg(Size);
                    }
                    break;
                }
            }
            if (!undecoded.isEmpty() && result.Status == TFileSaveStatus::Saved) {
                result.Status = TFileSaveStatus::Damaged;
                result.Message = QStringLiteral("%1: written, but not whole: %2%3; those bytes are written as zeros")
                                     .arg(target, undecoded,
                                          moreUndecoded ? QStringLiteral(", nor could later units") : QString());
            }
            // A file that ends in a hole gets its length here.
            if (pos > dataEnd && !out.SetLength(pos) && one.Status == TFileSaveStatus::Saved)
                writeFailed(one, target);
            // A stream written beside its file as a file of its own takes the file's times.
            setFileTimes(fd, copy.FileInfo.TimeStamp);
            // A cancelled or failed write leaves no file that looks complete under its name.
            if (one.Status == TFileSaveStatus::Cancelled || one.Status == TFileSaveStatus::WriteFailed) {
                out.Discard();
                one.BytesWritten = 0;
                one.HoleBytes = 0;
                return one;
            }
            commitTarget(out, target, replace, one);
            return one;
        };
        for (int k = 0; k < copies; ++k) {
            QString target = FileName;
            bool replace = Replace;
            TFileSaveCopy made;
            // One copy per candidate: copy k from candidate k, the first one too, whichever
            // candidate was chosen last.
            if (copies > 1) {
                made.FirstCluster = copy.FileInfo.FirstClusters()[size_t(k)];
                if (k > 0) {
                    target = copyName(FileName, k + 1);
                    if (CopyNaming && !CopyNaming(k, made.FirstCluster, target, replace)) {
                        made.Skipped = true;
                        result.Copies.push_back(made);
                        continue;
                    }
                }
                copy.FileInfo.FirstCluster = made.FirstCluster;
                reader = std::make_unique<TFoundFileReader>(copy, ADSNumber, copy.Id);
                layout = reader->Layout();
            }
            TFileSaveResult one;
            if (copies > 1 && !layout.Damage.isEmpty()) {
                one.Status = TFileSaveStatus::Damaged;
                one.Message = QStringLiteral("%1: not written: %2").arg(target, layout.Damage);
            } else {
                one = writeCopy(target, replace);
            }
            result.BytesWritten += one.BytesWritten;
            result.HoleBytes += one.HoleBytes;
            if (result.Status == TFileSaveStatus::Saved && !one.ok()) {
                result.Status = one.Status;
                result.Message = one.Message;
                result.Error = one.Error;
            }
            if (copies > 1) {
                made.FileName = target;
                made.Status = one.Status;
                made.Message = one.Message;
                made.BytesWritten = one.BytesWritten;
                made.HoleBytes = one.HoleBytes;
                made.Error = one.Error;
                result.Copies.push_back(made);
            }
            // A cancel ends them all; an empty file is written once.
            if (Size == 0 || one.Status == TFileSaveStatus::Cancelled || !blnRecovering)
                break;
        }
    } catch (...) {
        if (result.Status == TFileSaveStatus::Saved) {
            result.Status = TFileSaveStatus::WriteFailed;
            result.Message = QStringLiteral("saving %1 failed").arg(FileName);
        }
    }
    if (stream && OnStreamSaveProgress)
        OnStreamSaveProgress(0);
    return result;
}

void UpdatePrognosis(int aFileNumber)
{
    try {
        if (Files.IsWrongNumber(aFileNumber))
            return;
        TFileInfo &f = Files.List[size_t(aFileNumber)].FileInfo;
        if (f.blnFolder || f.aDeepAnalyse || f.intPrognosis != prNotComputed || Drives.IsWrongNumber(f.aDriveNumber))
            return;
        const TDriveSystem system = Drives.List[f.aDriveNumber].DriveSystem;
        if (isFATSystem(system))
            FAT.ChangeFilePrognosis(f, true);
        else if (system == dsNTFS && NTFSHooks.ChangeFilePrognosis)
            NTFSHooks.ChangeFilePrognosis(aFileNumber);
    } catch (...) {
    }
}

// ---- names and rights --------------------------------------------------------------------

namespace {
// Whether SafeFileName leaves aName as it is, asked without building a copy: most names are
// short and hold nothing to change (85 UTF-16 units take at most 255 bytes of UTF-8).
bool isSafeFileName(const QString &aName)
{
    if (aName.isEmpty() || aName.size() > 85 || aName == QLatin1String(".") || aName == QLatin1String(".."))
        return false;
    bool blank = true;
    for (qsizetype i = 0; i < aName.size(); ++i) {
        const QChar c = aName[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < aName.size() && aName[i + 1].isLowSurrogate()) {
            ++i;
            blank = false;
            continue;
        }
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == '/' || u == '\\' || c.isSurrogate())
            return false;
        if (!c.isSpace())
            blank = false;
    }
    return !blank;
}
}  // namespace

QString SafeFileName(const QString &aName)
{
    if (isSafeFileName(aName))
        return aName;
    QString s;
    s.reserve(aName.size());
    for (qsizetype i = 0; i < aName.size(); ++i) {
        const QChar c = aName[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < aName.size() && aName[i + 1].isLowSurrogate()) {
            s += c;
            s += aName[++i];
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == '/' || u == '\\' || c.isSurrogate()) {
            // A half of a surrogate pair has no UTF-8 form: the name could not be created.
            s += QLatin1Char('_');
        } else {
            s += c;
        }
    }
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
        s = QStringLiteral("_") + s;
    // A name of blanks only (NTFS keeps " ") vanishes or is refused on most targets.
    if (std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.isSpace(); }))
        s.fill(QLatin1Char('_'));
    // A name component may hold 255 bytes: cut the stem, keep a short extension.
    if (s.toUtf8().size() > 255) {
        const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
        QString ext = dot > 0 && s.size() - dot <= 16 ? s.mid(dot) : QString();
        QString stem = s.left(s.size() - ext.size());
        while (!stem.isEmpty() && (stem + ext).toUtf8().size() > 255) {
            stem.chop(1);
            if (!stem.isEmpty() && stem.back().isHighSurrogate())
                stem.chop(1);
        }
        s = stem + ext;
    }
    return s;
}

bool IsUserAdmin()
{
    return ::geteuid() == 0;
}

// ---- byte and number helpers -------------------------------------------------------------

quint64 GetNumber(const Byte *Bytes, Int64 Size, bool LittleEndian, Int64 Count, Int64 Index)
{
    if (Index < 0 || Count <= 0 || Index + Count > Size)
        return 0;
    quint64 v = 0;
    for (Int64 i = 0; i < Count; ++i) {
        const Byte b = Bytes[Index + (LittleEndian ? Count - 1 - i : i)];
        v = (v << 8) | b;
    }
    return v;
}

quint64 GetNumber(const QByteArray &Bytes, bool LittleEndian, Int64 Count, Int64 Index)
{
    return GetNumber(reinterpret_cast<const Byte *>(Bytes.constData()), Bytes.size(), LittleEndian, Count, Index);
}

Int64 GetSignedNumber(const QByteArray &Bytes, Int64 Count, Int64 Index)
{
    quint64 v = GetNumber(Bytes, true, Count, Index);
    if (Count >= 1 && Count < 8 && Index >= 0 && Index + Count <= Bytes.size()
        && (Byte(Bytes[qsizetype(Index + Count - 1)]) & 0x80) != 0)
        v |= ~quint64(0) << (8 * Count);
    return Int64(v);
}

void SetNumber(QByteArray &Bytes, quint64 Value, Int64 Count, Int64 Index)
{
    if (Count <= 0 || Index < 0 || Index + Count > Bytes.size())
        return;
    for (Int64 i = 0; i < Count; ++i) {
        Bytes[qsizetype(Index + i)] = char(i < 8 ? (Value >> (8 * i)) & 0xFF : 0);
    }
}

QChar OemCharToAnsi(Byte b)
{
    static const char16_t high[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
        0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
        0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
        0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
        0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
        0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
        0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
        0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
        0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
        0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};
    return b < 0x80 ? QChar(char16_t(b)) : QChar(high[b - 0x80]);
}
