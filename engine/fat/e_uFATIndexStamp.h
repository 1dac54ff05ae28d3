#pragma once
// What a per-volume index of the FAT reader was made from: one generation of the found-file
// list and one reading of the drive's table. An index kept from call to call is made again
// when its stamp is no longer the one of now.
#include "engine/e_uFileInfo.h"

#include <cstddef>

struct TDriveInfo;

struct TFATIndexStamp {
    unsigned FilesGeneration = 0;
    std::size_t FilesSize = 0;
    TFileId LastId = 0;
    const void *Table = nullptr;
    std::size_t TableSize = 0;
    unsigned TableGeneration = 0;
    bool operator==(const TFATIndexStamp &) const = default;
};

// The stamp of the found-file list and of drive d's table as they are now.
TFATIndexStamp FATIndexStampOf(const TDriveInfo &d);
