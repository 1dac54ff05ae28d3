#pragma once
// Sectors read ahead for the sector reader (e_uSectors.h), for a pass that asks for many
// sectors one or a few at a time.
#include "engine/e_uTypes.h"

#include <QByteArray>
#include <QString>
#include <vector>

// Single sectors a pass over many found files will ask for (each file's first data sector,
// say), read while it lives in disk order, in few large reads, and given to this thread's
// ReadSectors calls that ask for nothing but them, so that the pass makes no read per file.
// Sectors are absolute, of Drive as read for DriveNumber (-1: Drives.Current). A read that
// fails here is left to the call that asks for its sector. User-interface thread.
class TSectorsReadAhead {
public:
    TSectorsReadAhead(const QString &Drive, int DriveNumber, int BytesPerSector, std::vector<Int64> Sectors);
    ~TSectorsReadAhead();
    TSectorsReadAhead(const TSectorsReadAhead &) = delete;
    TSectorsReadAhead &operator=(const TSectorsReadAhead &) = delete;
    // Copies Count sectors from Sector when all of them were read ahead for Drive.
    bool Give(const QString &Drive, int DriveNumber, Int64 Sector, int Count, void *Buffer, int BytesPerSector) const;

private:
    QString FDrive;
    int FDriveNumber;
    int FBytesPerSector;
    std::vector<Int64> FSectors;  // ascending, each once
    std::vector<QByteArray> FData;
    const TSectorsReadAhead *FOuter;
};
