#pragma once
// The FAT boot sector (BIOS parameter block) and the volume geometry it gives.
//
// The fields are decoded one by one from the first 512 bytes of the volume; then they are
// checked against each other before anything is sized or read from them, because a
// damaged or hostile boot sector must not lead to a huge table or to reads outside the
// volume. Geometry fields the user may have set in the drive record win over the boot
// sector's (they are taken from it only while they are 0).
#include "engine/e_uDriveInfo.h"

#include <QString>
#include <span>

struct TFATBootFields {
    Word BytesPerSector = 0;     // 11
    Byte SectorsPerCluster = 0;  // 13
    Word ReservedSectors = 0;    // 14: the first FAT's sector
    Byte NumberOfFATs = 0;       // 16
    Word RootEntries = 0;        // 17: FAT12/16 fixed root directory entries
    Word TotalSectors16 = 0;     // 19
    Word FATSize16 = 0;          // 22
    Cardinal TotalSectors32 = 0; // 32
    Cardinal FATSize32 = 0;      // 36 (FAT32)
    Word ExtFlags = 0;           // 40 (FAT32): bit 7 set = mirroring off, bits 0-3 = the active copy
    Cardinal RootCluster = 0;    // 44 (FAT32)
    QString Label16;             // 43, 11 bytes (FAT12/16)
    QString Label32;             // 71, 11 bytes (FAT32)
    bool HasSignature = false;   // 510: 55 AA
};

// Decodes the fields; false when fewer than 512 bytes are given.
bool DecodeFATBootFields(std::span<const Byte> sector, TFATBootFields &out);

// The copy of the table the file system keeps: on FAT32 with mirroring off the active one
// (where the volume has it), otherwise the first. Copies: how many the volume has.
int FATKeptCopy(TDriveSystem System, const TFATBootFields &b, int Copies);

enum class TFATBootStatus { Ok, ReadFailed, NotFAT, Damaged };
struct TFATBootResult {
    TFATBootStatus Status = TFATBootStatus::Ok;
    QString Message;
    bool ok() const { return Status == TFATBootStatus::Ok; }
};

// Fills the drive record's geometry and FAT layout from the fields and checks the result
// (sector and cluster sizes, the FAT and the data area inside the volume, the cluster
// count). On failure the record is left as it was.
TFATBootResult ApplyFATBootSector(const TFATBootFields &b, TDriveInfo &aDrive);

// Cluster arithmetic of a drive whose FATInfo is filled.
// The cluster estimate: the drive's whole sector count over the cluster size.
Int64 FATClusterEstimate(const TDriveInfo &d);
// The highest cluster number whose sectors lie inside the volume (1 when there is none).
Int64 FATLastDataCluster(const TDriveInfo &d);
// Bytes per cluster.
Int64 FATClusterBytes(const TDriveInfo &d);
// Absolute sector of cluster c (c >= 2).
Int64 FATClusterSector(const TDriveInfo &d, Int64 c);
// The cluster's sectors lie inside the volume.
bool FATIsDataCluster(const TDriveInfo &d, Int64 c);
