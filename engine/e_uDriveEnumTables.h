#pragma once
// The partition tables of a whole disk, a machine's disk or a whole-disk image alike: the MBR
// in sector 0 with its chain of extended boot records, or the GUID partition table behind a
// protective MBR. Every sector is read through ReadSectors, so compressed and VMware images
// are decoded like any other source.
#include "engine/e_uDrives.h"

namespace DriveEnum {

// Reads the tables of the disk or image that ReadSectors opens as Drive (DriveNumber names
// the drive record whose image data apply, -1 the current drive) into Disk: PartitionTable
// and LogicalDrives from the MBR chain, GPTPartitions when the MBR is protective and a GUID
// table is readable. SectorCount bounds the GUID table (0 when unknown). False when sector 0
// holds no partition table (no boot signature, or entries no partitioning tool writes).
bool ReadDiskTables(const QString &Drive, int DriveNumber, int BytesPerSector, Int64 SectorCount, TVolumeInfo &Disk);

// The partitions of a disk whose tables ReadDiskTables read, in table order: each extended
// partition's chain in place of its entry, a GUID table's entries in their order.
// RelativeSector is absolute on the disk; MediaType and DriveNumber come from Disk;
// VolumeNumber counts 0, 1, 2 ... Entries that describe no space on the disk (no sectors, a
// start at or past SectorCount when that is known, the protective entry) are left out.
std::vector<TPartInfo> DiskPartitions(const TVolumeInfo &Disk, Int64 SectorCount);

}  // namespace DriveEnum
