/*
 * Connects the signature carver to the found-file list. DoBeforeDeepAnalyse checks the drive and
 * wires the carver's callbacks. DeepAnalyseSystem then feeds each sector to the carver as 512-byte
 * units, and DoAfterDeepAnalyse closes the scan at the last unit. Each carved file comes back
 * through AddFoundFile. DeepAnalyseInfo is the state these share: the drive number, units per
 * sector and a counter per signature row. InstallDeepScan routes the driver's hooks to the one
 * global AllFS.
 */
#include "engine/e_uDeepScan.h"

#include "_shared_units/units/uFileNames.h"
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSignatures.h"

#include <algorithm>
#include <climits>

TAllFS AllFS;

bool TAllFS::DoBeforeDeepAnalyse(int aDriveNumber, const TDriveExtent &Extent, QString &Problem)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return false;
    if (Signatures.empty()) {
        Problem = QStringLiteral("there are no file types to look for");
        return false;
    }
    TDriveInfo &drive = Drives.List[aDriveNumber];
    // The drive is marked partial and its deep-scan folder added before the extent is checked, so
    // both hold even when the scan then refuses to start.
    drive.DeepAnalysed = aiPartial;
    Files.AddDeepAnalyseDir(aDriveNumber, false);
    if (!Extent.Problem.isEmpty() || Extent.Bytes <= 0) {
        Problem = Extent.Problem.isEmpty() ? QStringLiteral("the drive holds no bytes") : Extent.Problem;
        return false;
    }
    // The carver works in 512-byte units; a sector size that is no whole number of units
    // would put every carved file in the wrong place.
    const int bps = Extent.BytesPerSector;
    if (bps <= 0 || bps % kCarveUnit != 0) {
        Problem = QStringLiteral("its sectors of %1 bytes are no whole number of 512-byte units").arg(bps);
        return false;
    }
    DeepAnalyseInfo.aDriveNumber = aDriveNumber;
    DeepAnalyseInfo.UnitsPerSector = bps / kCarveUnit;
    // One zeroed counter per signature row; AddFoundFile reads zero as "no folder for this type
    // yet".
    DeepAnalyseInfo.FileTypes.assign(Signatures.size(), 0);
    // With no OnCanFileBeAdded set, every carved file is kept.
    FCarver.OnCanFileBeAdded = [this](int row) {
        return !OnCanFileBeAdded || OnCanFileBeAdded(Signatures[row].Ext);
    };
    FCarver.OnFileCarved = [this](const TCarvedFile &f) { AddFoundFile(f); };
    return FCarver.Begin(Signatures, Extent.Bytes);
}

void TAllFS::DeepAnalyseSystem(std::span<const Byte> buf, Int64 iStart, Int64 SectorNumber)
{
    try {
        if (iStart < 0 || iStart >= Int64(buf.size()))
            return;
        const Int64 units = DeepAnalyseInfo.UnitsPerSector;
        // Example: 4096-byte sectors give 8 units per sector, so sector 10 is examined as units 80
        // to 87, at iStart, iStart + 512, and so on.
        for (Int64 k = 0; k < units; ++k) {
            const Int64 at = iStart + k * kCarveUnit;
            if (at + kCarveUnit > Int64(buf.size()))
                return;
            // Each unit is passed with up to kCarveLookahead bytes after it, fewer where buf ends.
            const size_t avail = size_t(std::min<Int64>(Int64(buf.size()) - at, kCarveUnit + kCarveLookahead));
            FCarver.Examine(buf.subspan(size_t(at), avail), SectorNumber * units + k);
        }
    } catch (...) {
    }
}

void TAllFS::DoAfterDeepAnalyse(int aDriveNumber, Int64 LastSectorNumber)
{
    try {
        // The number of the drive's last unit; with 8 units per sector and last sector 9 it is 79.
        if (LastSectorNumber >= 0)
            FCarver.Finish(LastSectorNumber * DeepAnalyseInfo.UnitsPerSector + DeepAnalyseInfo.UnitsPerSector - 1);
    } catch (...) {
    }
}

void TAllFS::AddFoundFile(const TCarvedFile &aFile)
{
    if (!blnAnalysing)
        return;
    const int R = aFile.Row;
    TFileInfo info;
    TFiles::ClearInfo(info, DeepAnalyseInfo.aDriveNumber);
    info.blnFolder = false;
    info.blnDeleted = false;
    info.intPrognosis = prGood;
    info.aDeepAnalyse = true;
    info.FirstCluster = aFile.StartUnit;
    info.aSize = aFile.Size;
    info.DefaultSize = aFile.Size;
    const QString ext = Signatures[R].Ext;
    // The type's counter plus one, zero-padded to five digits: the third file of a type gets
    // "00003" before its extension.
    info.strName = e_GeneralText(5) + QLatin1Char(' ')
        + QStringLiteral("%1").arg(DeepAnalyseInfo.FileTypes[R] + 1, 5, 10, QLatin1Char('0')) + ext;
    // Each row gets its own folder id, counting down from pcCarvedTypeBase: row 2 gets
    // pcCarvedTypeBase - 2.
    const Int64 typeFolder = pcCarvedTypeBase - R;
    // When the add fails, neither the counter nor the folder changes, so the next file of this
    // type reuses the same number.
    if (Files.Add(info, typeFolder, true) < 0)
        return;
    // The type folder is added only with the first file of its row and copies that file's drive
    // fields.
    if (DeepAnalyseInfo.FileTypes[R] == 0) {
        TFileInfo folder = info;
        folder.blnFolder = true;
        folder.FirstCluster = typeFolder;
        folder.aSize = 0;
        folder.DefaultSize = 0;
        folder.strName = QStringLiteral("%1 (%2)").arg(RemoveInvalidFileNameChars(Files.GetType(ext)), ext);
        Files.Add(folder, pcDeepScanRoot, false);
    }
    ++DeepAnalyseInfo.FileTypes[R];
}

bool TAllFS::GetFileOffset(const TFileInfo &aFile, int BytesPerSector, Int64 &Offset)
{
    // Rejects a negative start and one whose product with 512 would overflow Int64.
    if (BytesPerSector <= 0 || BytesPerSector % kCarveUnit != 0 || aFile.FirstCluster < 0
        || aFile.FirstCluster > INT64_MAX / kCarveUnit)
        return false;
    Offset = aFile.FirstCluster * kCarveUnit;
    return true;
}

// FEveryType is false here, so an empty list keeps no type at all.
TDeepScanTypeFilter::TDeepScanTypeFilter(const QStringList &Exts) : FEveryType(false)
{
    for (const QString &e : Exts)
        if (QString key = TypeKey(e); !key.isEmpty())
            FTypes.insert(std::move(key));
}

bool TDeepScanTypeFilter::CanFileBeAdded(QStringView anExt) const
{
    if (FEveryType)
        return true;
    try {
        const QString key = TypeKey(anExt);
        return !key.isEmpty() && FTypes.contains(key);
    } catch (...) {
        return false;
    }
}

QString TDeepScanTypeFilter::TypeKey(QStringView Ext)
{
    QStringView e = Ext.trimmed();
    // Every leading dot goes, after trimming: "  ..jpg " becomes "JPG".
    while (e.startsWith(u'.'))
        e = e.mid(1);
    return e.trimmed().toString().toUpper();
}

void InstallDeepScan()
{
    DeepScanHooks.DoBeforeDeepAnalyse = [](int d, const TDriveExtent &e, QString &problem) {
        return AllFS.DoBeforeDeepAnalyse(d, e, problem);
    };
    DeepScanHooks.DeepAnalyseSystem = [](std::span<const Byte> buf, Int64 offset, Int64 sector) {
        AllFS.DeepAnalyseSystem(buf, offset, sector);
    };
    DeepScanHooks.DoAfterDeepAnalyse = [](int d, Int64 last) { AllFS.DoAfterDeepAnalyse(d, last); };
}
