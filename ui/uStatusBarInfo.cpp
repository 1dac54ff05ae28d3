#include "ui/uStatusBarInfo.h"

#include "_shared_units/units/uDates.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uSystemInfo.h"
#include "_shared_units/units/uText.h"
#include "core/uLanguage.h"
#include "engine/e_uFileDoubtText.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFolders.h"
#include "engine/e_uFoundFileReader.h"
#include "ui/uMain.h"

#include <QStringList>
#include <algorithm>

QString FormatStatusText(const QString &Text, const QString &Arg)
{
    QString r = Text;
    const qsizetype at = r.indexOf(QLatin1String("%s"));
    return at < 0 ? r : r.replace(at, 2, Arg);
}

namespace {

void Add(TStatusItems &Items, const QString &Caption, const QString &Value = {}, Int64 Size = 0, Int64 FreeSize = 0)
{
    Items.push_back({Caption, Value, Size, FreeSize});
}

// A used-space bar means something only for a free size inside the size: a volume that
// reports more free bytes than it holds shows no bar and no free size.
bool FreeSizeFits(Int64 FreeSize, Int64 Size)
{
    return FreeSize > 0 && FreeSize <= Size;
}

const QString DateTimePattern = QStringLiteral("ddddd t");

}  // namespace

void AddAnalysisInfo(TStatusItems &Items)
{
    const int d = Drives.Current;
    if (Drives.IsWrongNumber(d))
        return;
    Add(Items, FormatStatusText(StatusBar[1], Drives.List[size_t(d)].Caption));
    if (Files.FoundCount > 0)
        Add(Items, FormatStatusText(StatusBar[2], FormatNumber(Files.FoundCount)));
    else
        Add(Items, QString());
    Add(Items, StatusBar[11], Drives.GetDriveTypeCaption(d));
    // What the analysis and the deep scan read: the bytes the disk or image holds, not a
    // size its boot sector claims past the image's end.
    Drives.GetSize(d, false);  // reads the drive's boot sector when it is not read yet
    const Int64 size = Drives.HeldExtent(d).Bytes;
    if (size > 0) {
        Add(Items, StatusBar[12], FormatSize(false, size));
        if (Drives.IsVolume(d) || Drives.IsFound(d)) {
            const Int64 free = Drives.GetFreeSize(d, false);
            if (FreeSizeFits(free, size)) {
                Add(Items, StatusBar[13], QString(), size, free);
                Add(Items, StatusBar[14], FormatSize(false, free));
            }
        }
    }
    if (!Drives.IsPhysical(d))
        Add(Items, StatusBar[16], Drives.GetSystemName(d, true));
}

void AddDriveInfo(TStatusItems &Items, const std::vector<int> &DriveNumbers)
{
    std::vector<int> drives;
    for (int d : DriveNumbers)
        if (!Drives.IsWrongNumber(d)) {
            Drives.GetInfo(d, false, false, false);
            drives.push_back(d);
        }
    if (drives.empty())
        return;

    if (drives.size() == 1) {
        const int d = drives.front();
        const TDriveInfo &info = Drives.List[size_t(d)];
        Add(Items, info.Caption);
        Add(Items, Drives.GetDriveTypeCaption(d));
        const Int64 size = Drives.GetSize(d, false);
        if (Drives.IsPhysical(d)) {
            if (size > 0)
                Add(Items, StatusBar[12], FormatSize(false, size));
            if (!info.Serial.isEmpty())
                Add(Items, StatusBar[15], info.Serial);
            if (info.SectorsCount > 0)
                Add(Items, StatusBar[18], FormatNumber(info.SectorsCount));
            if (info.BytesPerSector > 0)
                Add(Items, StatusBar[19], FormatNumber(info.BytesPerSector));
            return;
        }
        if (size > 0) {
            const Int64 free = Drives.IsVolume(d) ? Drives.GetFreeSize(d, false) : 0;
            if (FreeSizeFits(free, size)) {
                Add(Items, StatusBar[13], QString(), size, free);
                Add(Items, StatusBar[14], FormatSize(false, free));
            }
            Add(Items, StatusBar[12], FormatSize(false, size));
        }
        if (const QString fs = Drives.GetSystemName(d, false); !fs.isEmpty())
            Add(Items, StatusBar[16], fs);
        Add(Items, StatusBar[17], FormatNumber(info.FirstSector));
        Add(Items, StatusBar[18], FormatNumber(info.SectorsCount));
        return;
    }

    Add(Items, FormatStatusText(StatusBar[30], FormatNumber(Int64(drives.size()))));
    const QString type = Drives.GetDriveTypeCaption(drives.front());
    const bool sameType = std::all_of(drives.begin(), drives.end(),
                                      [&](int d) { return Drives.GetDriveTypeCaption(d) == type; });
    Add(Items, sameType ? type : QString());

    // Totals are taken over drives of one kind, whole disks or the rest: the volumes of a
    // disk lie on it, so a sum over both would count their bytes twice. A selection that
    // mixes the kinds therefore shows no totals at all, whatever order it was made in.
    const bool physical = Drives.IsPhysical(drives.front());
    const bool volumes = Drives.IsVolume(drives.front());
    Int64 totalSize = 0, totalFree = 0;
    bool mixed = false, freeValid = volumes;
    QString fileSystem = physical ? QString() : Drives.GetSystemName(drives.front(), false);
    for (int d : drives) {
        const Int64 size = Drives.GetSize(d, false);
        if (size == 0)
            continue;
        if (Drives.IsPhysical(d) != physical) {
            mixed = true;
            break;
        }
        totalSize += size;
        if (freeValid) {
            const Int64 free = Drives.IsVolume(d) ? Drives.GetFreeSize(d, false) : 0;
            if (FreeSizeFits(free, size))
                totalFree += free;
            else
                freeValid = false;
        }
        if (Drives.GetSystemName(d, false) != fileSystem)
            fileSystem.clear();
    }
    if (mixed)
        return;
    const bool showSize = totalSize > 0;
    const bool showFree = freeValid && totalFree > 0;
    if (showSize && showFree)
        Add(Items, StatusBar[33], QString(), totalSize, totalFree);
    if (showFree)
        Add(Items, StatusBar[34], FormatSize(false, totalFree));
    if (showSize)
        Add(Items, StatusBar[32], FormatSize(false, totalSize));
    if (!fileSystem.isEmpty())
        Add(Items, StatusBar[16], fileSystem);
}

namespace {

// "first - last" of the dates that have a text; one text when both are the same.
QString DateRange(const std::vector<int> &FileNumbers, TDateTime TTimeStamp::*Member)
{
    bool any = false;
    TDateTime first = 0, last = 0;
    for (int n : FileNumbers) {
        const TDateTime t = Files.List[size_t(n)].FileInfo.TimeStamp.*Member;
        // Entries without a date would make every range start at "no date".
        if (FormatFileDateTime(DateTimePattern, t).isEmpty())
            continue;
        if (!any || t < first)
            first = t;
        if (!any || t > last)
            last = t;
        any = true;
    }
    if (!any)
        return QString();
    const QString a = FormatFileDateTime(DateTimePattern, first);
    const QString b = FormatFileDateTime(DateTimePattern, last);
    return a == b ? a : QStringLiteral("%1 - %2").arg(a, b);
}

// The path of the tree node of the folder that holds a found file; empty when it has none.
QString HoldingFolderPath(const TFile &File)
{
    for (const TFolder &f : Folders.List) {
        if (!f.TN || Files.IsWrongNumber(f.Id))
            continue;
        const TFileInfo &e = Files.List[size_t(f.Id)].FileInfo;
        if (e.aDriveNumber == File.FileInfo.aDriveNumber && e.FirstCluster == File.ParentCluster)
            return GetNodePath(f.TN);
    }
    return QString();
}

}  // namespace

int AddFileInfo(TStatusItems &Items, const std::vector<int> &FileNumbers, bool DeletedFolder, int ItemCount,
                const std::function<bool(const QString &FileName)> &IsPreviewedImage)
{
    std::vector<int> files;
    for (int n : FileNumbers)
        if (!Files.IsWrongNumber(n))
            files.push_back(n);
    if (files.empty())
        return -1;

    if (files.size() > 1) {
        Add(Items, FormatStatusText(StatusBar[30], FormatNumber(Int64(files.size()))));
        const bool anyFolder =
            std::any_of(files.begin(), files.end(), [](int n) { return Files.List[size_t(n)].FileInfo.blnFolder; });
        if (anyFolder) {
            Add(Items, QString());
        } else {
            Int64 total = 0;
            for (int n : files)
                total += Files.List[size_t(n)].FileInfo.aSize;
            Add(Items, StatusBar[32], FormatSize(false, total));
        }
        if (const QString modified = DateRange(files, &TTimeStamp::dtModified); !modified.isEmpty())
            Add(Items, StatusBar[20], modified);
        if (const QString created = DateRange(files, &TTimeStamp::dtCreated); !created.isEmpty())
            Add(Items, StatusBar[21], created);
        return -1;
    }

    const int n = files.front();
    const TFile &file = Files.List[size_t(n)];
    const TFileInfo &e = file.FileInfo;
    int resolutionRow = -1;
    Add(Items, e.strName);
    Add(Items, e.blnFolder ? e_General[6] : Files.GetType(e.strName));
    if (const QString modified = FormatFileDateTime(DateTimePattern, e.TimeStamp.dtModified); !modified.isEmpty())
        Add(Items, StatusBar[20], modified);
    if (const QString created = FormatFileDateTime(DateTimePattern, e.TimeStamp.dtCreated); !created.isEmpty())
        Add(Items, StatusBar[21], created);
    // A file whose data the image does not give whole has no picture to measure: the rows
    // say why instead, as its save does.
    const QString problem = e.blnFolder ? QString() : FoundFileDataProblem(n);
    const bool picture = !e.blnFolder && problem.isEmpty() && IsPreviewedImage && IsPreviewedImage(e.strName);
    const bool deleted = DeletedFolder || e.blnDeleted;
    // A file that is written out, but not whole (a compression unit that does not decompress)
    // or from what may not be its own (a record written only in part, a start not of its type,
    // a first cluster only the table marks), says so beside the prognosis, with the reason.
    QStringList doubts;
    if (!e.blnFolder && problem.isEmpty()) {
        if (const QString notWhole = NotWholeText(FoundFileUndecodedData(n)); !notWhole.isEmpty())
            doubts << notWhole;
        // A reason on a panel of its own begins a sentence.
        if (const QString doubt = FileDoubtText(FoundFileDoubt(n)); !doubt.isEmpty())
            doubts << SentenceStart(doubt);
    }
    // A folder whose listing was read on past a broken chain says so too.
    if (e.blnFolder)
        if (const QString doubt = FileDoubtText(FoundFileDoubt(n)); !doubt.isEmpty())
            doubts << SentenceStart(doubt);
    const auto addResolution = [&] {
        resolutionRow = int(Items.size());
        Add(Items, StatusBar[35], StatusBar[36]);
    };
    // The picture's size can wait for the preview: a file in doubt says why first, so that a
    // narrow window, which drops the panels on the right, keeps the reason.
    if (picture && doubts.isEmpty())
        addResolution();
    if (!e.blnFolder && problem.isEmpty())
        Add(Items, StatusBar[31], FormatSize(false, e.aSize));
    Add(Items, StatusBar[22], deleted ? StatusBar[24] : StatusBar[23]);
    if (!e.blnFolder && (deleted || !problem.isEmpty() || !doubts.isEmpty() || e.intPrognosis == prBad))
        Add(Items, StatusBar[25], Files.GetState(n, deleted));
    // The status and the prognosis share a panel, which a narrow window still shows; the
    // long reasons follow.
    if (!problem.isEmpty()) {
        Add(Items, StatusBar[31], FormatSize(false, e.aSize));
        Add(Items, FormatText(e_FilesText(17), {problem}));
    }
    for (const QString &doubt : doubts)
        Add(Items, doubt);
    if (picture && !doubts.isEmpty())
        addResolution();
    if (ItemCount != -1)
        Add(Items, StatusBar[29], FormatNumber(ItemCount));
    if (CurrentViewCategory == vcSearchResults)
        if (const QString folder = HoldingFolderPath(file); !folder.isEmpty())
            Add(Items, StatusBar[37], folder);
    return resolutionRow;
}

void AddComputerInfo(TStatusItems &Items, const QString &NodeCaption)
{
    Add(Items, NodeCaption);
    Add(Items, SystemInfo.sComputerName);
    if (!SystemInfo.sUserName.isEmpty())
        Add(Items, StatusBar[9], SystemInfo.sUserName);
    Add(Items, StatusBar[10], SystemInfo.sOSName);
}
