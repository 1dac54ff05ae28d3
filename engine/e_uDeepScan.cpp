#include "engine/e_uDeepScan.h"

#include "_shared_units/units/uFileNames.h"
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/e_uSignatures.h"

#include <algorithm>

TAllFS AllFS;

namespace {

// Carved data is read in blocks of 128 units (64 KiB).
constexpr Int64 kReadBlockUnits = 128;

}  // namespace

bool TAllFS::DoBeforeDeepAnalyse(int aDriveNumber)
{
    if (Signatures.empty() || Drives.IsWrongNumber(aDriveNumber))
        return false;
    TDriveInfo &drive = Drives.List[aDriveNumber];
    drive.DeepAnalysed = aiPartial;
    Files.AddDeepAnalyseDir(aDriveNumber, false);
    // The carver works in 512-byte units; a sector size of 0 (not yet known) or one that
    // is no whole number of units would put every carved file in the wrong place.
    const int bps = drive.BytesPerSector;
    if (drive.SectorsCount <= 0 || bps <= 0 || bps % kCarveUnit != 0)
        return false;
    DeepAnalyseInfo.aDriveNumber = aDriveNumber;
    DeepAnalyseInfo.UnitsPerSector = bps / kCarveUnit;
    DeepAnalyseInfo.FileTypes.assign(Signatures.size(), 0);
    FCarver.OnCanFileBeAdded = [this](int row) {
        return !OnCanFileBeAdded || OnCanFileBeAdded(Signatures[row].Ext);
    };
    FCarver.OnFileCarved = [this](const TCarvedFile &f) { AddFoundFile(f); };
    return FCarver.Begin(Signatures, drive.SectorsCount * DeepAnalyseInfo.UnitsPerSector);
}

void TAllFS::DeepAnalyseSystem(std::span<const Byte> buf, Int64 iStart, Int64 SectorNumber)
{
    try {
        if (iStart < 0 || iStart >= Int64(buf.size()))
            return;
        const Int64 units = DeepAnalyseInfo.UnitsPerSector;
        for (Int64 k = 0; k < units; ++k) {
            const Int64 at = iStart + k * kCarveUnit;
            if (at + kCarveUnit > Int64(buf.size()))
                return;
            const size_t avail = size_t(std::min<Int64>(Int64(buf.size()) - at, kCarveUnit + kCarveLookahead));
            FCarver.Examine(buf.subspan(size_t(at), avail), SectorNumber * units + k);
        }
    } catch (...) {
    }
}

void TAllFS::DoAfterDeepAnalyse(int aDriveNumber, Int64 LastSectorNumber)
{
    try {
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
    info.strName = e_GeneralText(5) + QLatin1Char(' ')
        + QStringLiteral("%1").arg(DeepAnalyseInfo.FileTypes[R] + 1, 5, 10, QLatin1Char('0')) + ext;
    const Int64 typeFolder = pcCarvedTypeBase - R;
    if (Files.Add(info, typeFolder, true) < 0)
        return;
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

QByteArray TAllFS::GetFileData(const TFile &aFile, Int64 iStart, Int64 iSize)
{
    QByteArray result;
    try {
        const TFileInfo &f = aFile.FileInfo;
        if (f.aSize <= 0 || iSize <= 0 || iStart < 0 || iStart >= f.aSize || Drives.IsWrongNumber(f.aDriveNumber))
            return result;
        const TDriveInfo &drive = Drives.List[f.aDriveNumber];
        const int bps = drive.BytesPerSector;
        if (bps <= 0 || bps % kCarveUnit != 0 || f.FirstCluster < 0)
            return result;
        // The drive's first sector in 512-byte units, then the file's own start.
        const Int64 firstUnit = drive.FirstSector * (bps / kCarveUnit) + f.FirstCluster;
        const Int64 end = std::min(f.aSize, iStart + iSize);
        const Int64 totalUnits = (f.aSize + kCarveUnit - 1) / kCarveUnit;
        // Blocks before iStart are not read at all.
        Int64 block = iStart / (kReadBlockUnits * kCarveUnit);
        QByteArray buffer;
        for (; block * kReadBlockUnits < totalUnits; ++block) {
            const Int64 blockStart = block * kReadBlockUnits * kCarveUnit;
            if (blockStart >= end)
                break;
            const Int64 units = std::min(kReadBlockUnits, totalUnits - block * kReadBlockUnits);
            buffer.resize(units * kCarveUnit);
            const Int64 got = ReadSectors(drive.Drive, firstUnit + block * kReadBlockUnits, int(units), buffer.data(),
                                          int(kCarveUnit), f.aDriveNumber);
            const Int64 from = std::max<Int64>(0, iStart - blockStart);
            const Int64 to = std::min<Int64>(got, end - blockStart);
            if (to > from)
                result.append(buffer.constData() + from, to - from);
            if (got < units * kCarveUnit)
                break;  // a read failed: what was read so far
        }
    } catch (...) {
    }
    return result;
}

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
    while (e.startsWith(u'.'))
        e = e.mid(1);
    return e.trimmed().toString().toUpper();
}

void InstallDeepScan()
{
    DeepScanHooks.DoBeforeDeepAnalyse = [](int d) { return AllFS.DoBeforeDeepAnalyse(d); };
    DeepScanHooks.DeepAnalyseSystem = [](std::span<const Byte> buf, Int64 offset, Int64 sector) {
        AllFS.DeepAnalyseSystem(buf, offset, sector);
    };
    DeepScanHooks.DoAfterDeepAnalyse = [](int d, Int64 last) { AllFS.DoAfterDeepAnalyse(d, last); };
    DeepScanHooks.GetFileData = [](const TFile &f, Int64 iStart, Int64 iSize) {
        return TAllFS::GetFileData(f, iStart, iSize);
    };
}
