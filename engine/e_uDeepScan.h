#pragma once
// TAllFS: the deep scan's carver on the found-file list. The deep-scan driver hands it the
// drive's sectors in order; the carving rules (TSignatureCarver) decide where files start
// and end, and every carved file becomes an entry of Files under a folder per file type
// (FirstCluster -(100 + row)) below the drive's deep-scan root, named with the generic
// word and a running number per type ("File 00001.jpg").
//
// Positions count in 512-byte units whatever the drive's sector size: a carved entry's
// FirstCluster is the 512-byte unit where it starts, relative to the drive's first byte,
// so its data is read from its true place on drives with 4096-byte sectors too.
#include "engine/e_uCarver.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFileInfo.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <span>
#include <vector>

struct TDeepAnalyseInfo {
    std::vector<int> FileTypes;  // files carved so far, per signature row (first rows only)
    int aDriveNumber = -1;
    Int64 UnitsPerSector = 1;    // 512-byte units per drive sector
};

class TAllFS {
public:
    TDeepAnalyseInfo DeepAnalyseInfo;
    // Asked before a carved file is added, with its extension (".jpg"); false drops it.
    std::function<bool(const QString &Ext)> OnCanFileBeAdded;

    // Prepares a scan of the drive's Extent (what its disk or image holds); false when there
    // is nothing to scan (no signatures, no bytes, or a sector size that is not a whole
    // number of 512-byte units), with the reason in Problem.
    bool DoBeforeDeepAnalyse(int aDriveNumber, const TDriveExtent &Extent, QString &Problem);
    // Examines the drive sector SectorNumber found at iStart of buf; the bytes after it in
    // buf (the next sector, when the drive has one) may be looked at too.
    void DeepAnalyseSystem(std::span<const Byte> buf, Int64 iStart, Int64 SectorNumber);
    // Closes the scan after the drive sector LastSectorNumber.
    void DoAfterDeepAnalyse(int aDriveNumber, Int64 LastSectorNumber);
    // Where a carved file's data lies: its byte offset from the drive's first byte (the
    // entry counts 512-byte units from there); its aSize bytes follow one another. False on
    // a drive whose sector size is no whole number of units. (TFoundFileReader reads it.)
    static bool GetFileOffset(const TFileInfo &aFile, int BytesPerSector, Int64 &Offset);

private:
    void AddFoundFile(const TCarvedFile &aFile);

    TSignatureCarver FCarver;
};

extern TAllFS AllFS;

// The file types a deep scan keeps, as the user chose them before it started: every type, or
// only the listed ones. The carver asks with a signature row's extension (".jpg"), the
// catalogue writes its types as ".JPG" and the file-type page hands them over as "JPG", so
// every extension is compared in one form: trimmed, without leading dots, upper case.
class TDeepScanTypeFilter {
public:
    // Every type.
    TDeepScanTypeFilter() = default;
    // Only the types of Exts, written in any of the forms above; none at all when Exts is
    // empty or holds only blanks.
    explicit TDeepScanTypeFilter(const QStringList &Exts);

    // The answer to the carver's OnCanFileBeAdded for a file of extension anExt; false for
    // a blank extension unless every type is kept, and false after any failure.
    bool CanFileBeAdded(QStringView anExt) const;

    // The one form of an extension the comparison uses.
    static QString TypeKey(QStringView Ext);

private:
    bool FEveryType = true;
    QSet<QString> FTypes;
};

// Plugs AllFS into the engine's deep-scan driver (DeepScanHooks). Called once at start-up.
void InstallDeepScan();
