#pragma once
// The GUID partition table of a disk: header at sector 1 (or the backup header in the last
// sector), checked by its CRC32 and that of its entry array, decoded field by field.
#include "engine/e_uDrives.h"

#include <functional>

namespace DriveEnum {

// Reads Count sectors from Sector into Buffer; true only when all were read.
using TSectorReader = std::function<bool(Int64 Sector, int Count, void *Buffer)>;

// The partitions of a GPT disk in entry order (RelativeSector, SectorCount and
// SystemIndicator filled: an MBR type that matches the partition's type GUID, or for a
// basic-data partition its boot sector's file system). False when neither header is valid.
bool ReadGPTPartitions(const TSectorReader &Read, int BytesPerSector, Int64 SectorCount,
                       std::vector<TPartInfo> &Parts);

std::uint32_t Crc32(const void *Data, std::size_t Size);

}  // namespace DriveEnum
