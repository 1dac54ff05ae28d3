/*
 * Saves and loads the analysis file for the live lists Drives and Files. Save and Load both go
 * through Run, which passes a worker to RunProgress when one is set and otherwise calls it
 * directly. The worker sets FOperationResult and FErrorText, and ShowResult then reports to the
 * user from those together with FDrivesAdded and FRefusedSources. SaveWorker streams records into
 * a QSaveFile piece by piece. LoadWorker reads and checks the whole file through ReadAnalysisFile,
 * ConfirmSources asks about missing sources, and only then does Merge overwrite or add drives and
 * files, renumbering them through old-to-new pairs. The cancel callback sets FCanAbort, which is
 * checked after ProcessMessages.
 */
#include "engine/e_uAnalysisFileSave.h"

#include "_shared_units/units/uDates.h"
#include "_shared_units/units/uFileNames.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"

#include <QDateTime>
#include <algorithm>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <map>

// True only while Merge runs inside LoadWorker.
bool blnLoadingAnalysis = false;
TSaveAnalysisInfo SaveAnalysisInfo;

namespace {

const QString cLineBreak = QStringLiteral("\r\n");
// Written out in pieces of this size, so that a large list costs no more memory than this.
constexpr qsizetype cFlushBytes = 4 << 20;
// Records between two looks at Cancel and the message pump.
constexpr std::size_t cRecordsPerPump = 256;

// Drive and DriveLetter are not compared, so a drive listed under another path or letter still
// matches; Merge keeps the live values for those two.
bool IsSameDrive(const TDriveInfo &a, const TDriveInfo &b)
{
    return a.VolumeName == b.VolumeName && a.IsSystem == b.IsSystem && a.IsBoot == b.IsBoot && a.Serial == b.Serial &&
           a.DriveType == b.DriveType && a.DefaultSystem == b.DefaultSystem &&
           a.DefaultFirstSector == b.DefaultFirstSector && a.DefaultBytesPerSector == b.DefaultBytesPerSector &&
           a.DefaultSectorsCount == b.DefaultSectorsCount && a.DefaultSectorsPerCluster == b.DefaultSectorsPerCluster;
}

// Found partitions, images and virtual partitions: added back when nothing live matches them.
bool CanBeAddedBack(int DriveType)
{
    // Relies on the drive kinds lying contiguously within these two ranges of the enumeration.
    return (DriveType >= dkFoundOnFixed && DriveType <= dkFoundOnImage) ||
           (DriveType >= dkDiskImage && DriveType <= dkVirtual);
}

bool Contains(const std::vector<TDriveAdded> &Pairs, int NewNumber)
{
    for (const TDriveAdded &p : Pairs)
        if (p.NewNumber == NewNumber)
            return true;
    return false;
}

// The live drive a loaded record stands for, or -1: the drive of the saved number when it is
// the same drive, else the first same drive in list order; a drive is taken once.
int FindLiveDrive(const TSavedDrive &Saved, const std::vector<TDriveAdded> &Taken)
{
    // Example: saved drive 2, where live drive 2 is another disk and live drive 5 is the same one,
    // gives 5, unless 5 is already in Taken.
    const int n = Saved.SavedNumber;
    if (!Drives.IsWrongNumber(n) && !Contains(Taken, n) && IsSameDrive(Drives.List[n], Saved.Info))
        return n;
    for (int i = 0; i < Drives.Count(); ++i)
        if (i != n && !Contains(Taken, i) && IsSameDrive(Drives.List[i], Saved.Info))
            return i;
    return -1;
}

}  // namespace

TAnalysisRunResult TSaveAnalysisInfo::Run(const QString &Caption, bool (TSaveAnalysisInfo::*Worker)())
{
    // The worker and the cancel hook are wrapped as callables so RunProgress can run them together
    // with its progress display.
    auto work = [this, Worker] { return (this->*Worker)(); };
    auto cancel = [this] { FCanAbort = true; };
    if (RunProgress)
        return RunProgress(Caption, work, cancel, OnProgressChanged);
    const bool ok = work();
    // A cancel outranks success: a worker that returned true after FCanAbort was set still counts
    // as Cancelled.
    return FCanAbort ? TAnalysisRunResult::Cancelled : ok ? TAnalysisRunResult::Done : TAnalysisRunResult::Failed;
}

bool TSaveAnalysisInfo::Save(const QString &FileName, bool CanSaveThumbnails)
{
    // FDrivesAdded lists the saved drives for ShowResult and is cleared again once the message has
    // been shown.
    FDrivesAdded.clear();
    FFileName = FileName;
    FCanSaveThumbnails = CanSaveThumbnails;
    // The status returned by Run is not used; FOperationResult carries the outcome.
    Run(s_SaveAnalysisInfo[4], &TSaveAnalysisInfo::SaveWorker);
    ShowResult(true);
    FDrivesAdded.clear();
    return FOperationResult;
}

bool TSaveAnalysisInfo::SaveWorker()
{
    FOperationResult = false;
    FCanAbort = false;
    FErrorText.clear();

    // QSaveFile writes a temporary file in the target's folder and renames it over the
    // target on commit; a save that stops leaves the old file as it was.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        FErrorText = file.errorString();
        return false;
    }
    QByteArray out;
    // Writes only once at least cFlushBytes (4 MiB) have built up, unless Force is set. A short
    // write keeps the error text and fails.
    const auto flush = [&](bool Force) {
        if (!Force && out.size() < cFlushBytes)
            return true;
        if (file.write(out) != out.size()) {
            FErrorText = file.errorString();
            return false;
        }
        out.clear();
        return true;
    };
    const auto stop = [&] {
        // cancelWriting discards the temporary file, and emptying FDrivesAdded makes ShowResult
        // report a failure rather than list drives.
        file.cancelWriting();
        FDrivesAdded.clear();
        return false;
    };

    WriteAnalysisHeader(out, FCanSaveThumbnails);
    ProcessMessages();
    if (FCanAbort)
        return stop();

    // Only drives with a normal or deep analysis are saved. Their number is needed first because
    // the count comes before the records.
    std::vector<int> saved;
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.List[i].Analysed != aiNone || Drives.List[i].DeepAnalysed != aiNone)
            saved.push_back(i);
    WriteAnalysisBlockStart(out, Cardinal(saved.size()));
    for (const int n : saved) {
        if (!WriteDriveRecord(out, n, Drives.List[n], &FErrorText) || !flush(false))
            return stop();
        // On save, the old and new numbers are the same. ShowResult lists the drives from these
        // pairs.
        FDrivesAdded.push_back({n, n});
        ProcessMessages();
        if (FCanAbort)
            return stop();
    }

    const std::size_t count = Files.List.size();
    WriteAnalysisBlockStart(out, Cardinal(count));
    for (std::size_t i = 0; i < count; ++i) {
        if (!WriteFileRecord(out, int(i), Files.List[i], FCanSaveThumbnails, &FErrorText) || !flush(false))
            return stop();
        // Pumps every 256 records and after the last. For 600 records, progress is reported at
        // 256, 512 and 600.
        if ((i + 1) % cRecordsPerPump == 0 || i + 1 == count) {
            if (OnProgressChanged)
                OnProgressChanged(double(i + 1) / double(count));
            ProcessMessages();
            if (FCanAbort)
                return stop();
        }
    }
    if (!flush(true))
        return stop();
    // Only commit replaces the target. A failure here leaves the old file and reports the error
    // text.
    if (!file.commit()) {
        FErrorText = file.errorString();
        FDrivesAdded.clear();
        return false;
    }
    FOperationResult = true;
    return true;
}

bool TSaveAnalysisInfo::Load(const QString &FileName, bool WithThumbnailsOnly)
{
    FDrivesAdded.clear();
    FFilesAdded.clear();
    FFileDrives = 0;
    FRefusedSources.clear();
    FFileName = FileName;
    FWithThumbnailsOnly = WithThumbnailsOnly;
    Run(s_SaveAnalysisInfo[5], &TSaveAnalysisInfo::LoadWorker);
    ShowResult(false);
    FDrivesAdded.clear();
    FFilesAdded.clear();
    return FOperationResult;
}

bool TSaveAnalysisInfo::LoadWorker()
{
    FOperationResult = false;
    FIncorrectVersion = false;
    FCanAbort = false;
    FErrorText.clear();

    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FErrorText = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    // A zero-length file is not mapped. The pointer refers to the mapping or to copy, so it is
    // used only before file.close().
    const uchar *data = size > 0 ? file.map(0, size) : nullptr;
    QByteArray copy;
    // Falls back to reading the whole file into copy when mapping fails; a short read is an error.
    if (size > 0 && !data) {  // a file system without mapping: read it whole
        copy = file.readAll();
        if (copy.size() != size) {
            FErrorText = file.errorString();
            return false;
        }
        data = reinterpret_cast<const uchar *>(copy.constData());
    }

    // Everything is read and checked before anything is merged.
    TAnalysisFileContents contents;
    const TAnalysisReadResult read =
        ReadAnalysisFile(data, std::size_t(std::max<qint64>(size, 0)), FWithThumbnailsOnly, contents, [this](double f) {
            if (OnProgressChanged)
                OnProgressChanged(f);
            ProcessMessages();
            return !FCanAbort;
        });
    file.close();
    if (!read.ok()) {
        // A wrong version and missing thumbnails both add the version line to the failure message.
        FIncorrectVersion = read.Status == TAnalysisReadStatus::WrongVersion ||
                            read.Status == TAnalysisReadStatus::NoThumbnails;
        FErrorText = read.Message;
        return false;
    }

    std::vector<bool> skip;
    // Cancelling while a question is asked stops the load before anything is merged.
    if (!ConfirmSources(contents, skip))
        return false;

    // OnSetDeepAnalyseDirAdded is called with true before the merge begins.
    blnLoadingAnalysis = true;
    if (OnSetDeepAnalyseDirAdded)
        OnSetDeepAnalyseDirAdded(true);
    Merge(contents, skip);
    blnLoadingAnalysis = false;

    if (OnProgressChanged)
        OnProgressChanged(1);
    // OnLoaded receives the live numbers of the drives that were matched or added, in record
    // order.
    if (OnLoaded) {
        std::vector<int> numbers;
        for (const TDriveAdded &p : FDrivesAdded)
            numbers.push_back(p.NewNumber);
        OnLoaded(numbers);
    }
    FOperationResult = true;
    return true;
}

// A record that would be added as a new drive names a disk or an image by its Drive string.
// When no live drive reads that source, the user is asked before the record is added; a
// record the user refuses is left out with its files.
bool TSaveAnalysisInfo::ConfirmSources(const TAnalysisFileContents &Contents, std::vector<bool> &Skip)
{
    // Skip runs parallel to Contents.Drives; Merge leaves out every record marked here.
    Skip.assign(Contents.Drives.size(), false);
    // Counts top-level drive records, so ShowResult can tell "no analysed drive" apart from "none
    // could be used".
    FFileDrives = int(std::count_if(Contents.Drives.begin(), Contents.Drives.end(),
                                    [](const TSavedDrive &s) { return !s.Info.IsSubDrive; }));
    FRefusedSources.clear();
    QSet<QString> live;
    for (const TDriveInfo &d : Drives.List)
        live.insert(d.Drive);
    // taken mirrors the matching Merge does later, so a question is asked only for records that
    // would become new drives.
    std::vector<TDriveAdded> taken;
    std::map<QString, bool> answers;
    for (std::size_t i = 0; i < Contents.Drives.size(); ++i) {
        const TSavedDrive &s = Contents.Drives[i];
        if (s.Info.IsSubDrive)
            continue;
        const int match = FindLiveDrive(s, taken);
        if (match >= 0) {
            taken.push_back({s.SavedNumber, match});
            continue;
        }
        // No question when the record cannot be added back, or when some live drive already reads
        // the same source.
        if (!CanBeAddedBack(s.Info.DriveType) || live.contains(s.Info.Drive))
            continue;
        // One question per source: three partitions found on one image bring one question, and the
        // answer applies to all three.
        auto it = answers.find(s.Info.Drive);
        if (it == answers.end()) {
            TMsgRequest ask;
            ask.Text = QStringLiteral("The analysis file refers to \"%1\", which is not in the drive list.%2"
                                      "Add its drives and read from it?")
                           .arg(VisibleMarks(s.Info.Drive), cLineBreak + cLineBreak);
            ask.Icon = TMsgIcon::Question;
            ask.Buttons = mbYes | mbNo;
            ask.Default = mbNo;
            it = answers.emplace(s.Info.Drive, AskUser(ask) == mbYes).first;
            if (!it->second)
                FRefusedSources << s.Info.Drive;
            ProcessMessages();
            if (FCanAbort)
                return false;
        }
        Skip[i] = !it->second;
    }
    return true;
}

void TSaveAnalysisInfo::Merge(TAnalysisFileContents &Contents, const std::vector<bool> &Skip)
{
    for (std::size_t i = 0; i < Contents.Drives.size(); ++i) {
        TSavedDrive &s = Contents.Drives[i];
        if (Skip[i] || s.Info.IsSubDrive)
            continue;
        // The saved sub-drive lists are dropped, and sub-drive records themselves are never
        // merged.
        s.Info.SubDrives.clear();
        // FDrivesAdded serves as the taken list, so two records cannot claim one live drive.
        const int match = FindLiveDrive(s, FDrivesAdded);
        if (match >= 0) {
            if (OnCollapseDriveNode)
                OnCollapseDriveNode(match);
            // The live drive's files are cleared before its record is replaced, so the loaded
            // files are not added on top of the old ones.
            Files.Clear(match, false);
            TDriveInfo &live = Drives.List[match];
            // What the file does not keep of the drive stays as the drive was listed.
            const QString drive = live.Drive, letter = live.DriveLetter;
            QString typeName = live.SystemTypeName, recognised = live.RecognisedSystemName;
            live = std::move(s.Info);
            live.Drive = drive;
            live.DriveLetter = letter;
            live.SystemTypeName = std::move(typeName);
            live.RecognisedSystemName = std::move(recognised);
            FDrivesAdded.push_back({s.SavedNumber, match});
        } else if (CanBeAddedBack(s.Info.DriveType)) {
            const int n = Drives.Add(s.Info, true);
            FDrivesAdded.push_back({s.SavedNumber, n >= 0 ? n : s.SavedNumber});
        }
    }

    // Maps saved drive numbers to live ones. emplace keeps the first pair for a number.
    std::map<int, int> driveMap;
    for (const TDriveAdded &p : FDrivesAdded)
        driveMap.emplace(p.OldNumber, p.NewNumber);
    for (std::size_t i = 0; i < Contents.Files.size(); ++i) {
        TSavedFile &s = Contents.Files[i];
        TFileInfo &info = s.File.FileInfo;
        // Root directory entries are skipped.
        if (TFiles::IsRootDir(info))
            continue;
        const auto d = driveMap.find(info.aDriveNumber);
        // Files of refused, skipped or unmatched drives have no mapping and are left out.
        if (d == driveMap.end() || Drives.IsWrongNumber(d->second))
            continue;
        info.aDriveNumber = d->second;
        const int n = Files.Add(info, s.File.ParentCluster, true);
        if (n < 0)
            continue;
        FFilesAdded.push_back({s.SavedNumber, n});
        // A deep-analysis entry on a drive without a deep analysis gets OnAddNil.
        if (TFiles::IsDeepAnalyse(info) && Drives.List[d->second].DeepAnalysed == aiNone && OnAddNil)
            OnAddNil(n);
        if (i % cRecordsPerPump == 0)
            ProcessMessages();
    }

    // Recycle-bin entries hold saved file numbers. They are rewritten to the new ones, and numbers
    // without a loaded file are left unchanged.
    if (!FDrivesAdded.empty() && !FFilesAdded.empty()) {
        std::map<int, int> fileMap;
        for (const TFileAdded &p : FFilesAdded)
            fileMap.emplace(p.OldNumber, p.NewNumber);
        for (const TDriveAdded &p : FDrivesAdded) {
            if (Drives.IsWrongNumber(p.NewNumber))
                continue;
            for (int &number : Drives.List[p.NewNumber].RecycleBinFileNumbers) {
                const auto f = fileMap.find(number);
                if (f != fileMap.end())
                    number = f->second;
            }
        }
    }
    // Runs only after every file is in, so the system folders and drive nodes see the full list.
    for (const TDriveAdded &p : FDrivesAdded) {
        if (Drives.IsWrongNumber(p.NewNumber) || Drives.List[p.NewNumber].IsSubDrive)
            continue;
        Files.GetSystemFoldersFirstCluster(p.NewNumber);
        if (OnFillDriveNodes)
            OnFillDriveNodes(p.NewNumber);
        ProcessMessages();
    }
}

void TSaveAnalysisInfo::ShowResult(bool IsSave)
{
    TMsgRequest box;
    // The disks and images the user chose not to add, one a line: names from the file, with
    // their marks.
    const auto refused = [this] {
        QString text = cLineBreak + cLineBreak
                       + TextOr(s_SaveAnalysisInfo[13], "You chose not to add the disks and images it refers to:");
        for (const QString &source : FRefusedSources)
            text += cLineBreak + VisibleMarks(source);
        return text;
    };
    if (FOperationResult && !FDrivesAdded.empty()) {
        // On save, the text is message 6. On load, it is messages 8 and 9 on two lines.
        box.Text = IsSave ? s_SaveAnalysisInfo[6] : s_SaveAnalysisInfo[8] + cLineBreak + s_SaveAnalysisInfo[9];
        box.Text += cLineBreak;
        for (const TDriveAdded &p : FDrivesAdded)
            if (!Drives.IsWrongNumber(p.NewNumber))
                box.Text += cLineBreak + Drives.List[p.NewNumber].Caption;
        if (!IsSave && !FRefusedSources.isEmpty())
            box.Text += refused();
        box.Icon = TMsgIcon::Information;
    } else if (!IsSave && FOperationResult) {
        // The file was read whole and is sound: nothing of it was taken, and why.
        box.Text = TextOr(s_SaveAnalysisInfo[12], "No drive of the analysis was added, so nothing was loaded from it.");
        if (!FRefusedSources.isEmpty())
            box.Text += refused();
        else if (FFileDrives == 0)
            box.Text += cLineBreak + TextOr(s_SaveAnalysisInfo[14], "The file holds no analysed drive.");
        else
            box.Text += cLineBreak
                        + TextOr(s_SaveAnalysisInfo[15], "None of its drives is in the drive list now, and none of them "
                                                         "is an image or a partition that can be added back.");
        box.Icon = TMsgIcon::Information;
    } else if (FCanAbort) {
        return;
    } else {
        box.Text = IsSave ? s_SaveAnalysisInfo[7] : s_SaveAnalysisInfo[10];
        if (!IsSave && FIncorrectVersion)
            box.Text += cLineBreak + s_SaveAnalysisInfo[11];
        box.Icon = TMsgIcon::Warning;
    }
    AskUser(box);
}

QString TSaveAnalysisInfo::GetDefaultFileName(const QString &FileExt)
{
    // The current date is made usable in a file name by replacing invalid characters with '_'.
    const QString date = FormatDateTime(QStringLiteral("ddddd"), DateTimeFromQDateTime(QDateTime::currentDateTime()));
    return QStringLiteral("%1 (%2).%3").arg(QStringLiteral("Plendor"), ReplaceInvalidFileNameChars(date, u'_'), FileExt);
}
