#pragma once
// The NTFS boot sector (first sector of the volume, a copy in its last sector): the volume's
// geometry. Only the fields the reader needs are decoded.
#include "engine/ntfs/e_NtfsBytes.h"

#include <QString>

namespace ntfs {

struct TBootSector {
    int BytesPerSector = 0;      // 11, word
    Int64 ClusterBytes = 0;      // 13, byte: sectors per cluster, or a power of two above 0x80
    Int64 TotalSectors = 0;      // 40, 8 bytes
    Int64 MFTCluster = 0;        // 48, 8 bytes
    Int64 MFTRecordBytes = 0;    // 64, signed byte: clusters per record, or 2^-n bytes
};

enum class TBootResult { Ok, NotNTFS, Damaged };

// Sectors per cluster from the byte at 13: values up to 0x80 are the count itself, values
// above stand for 2^(256 - b) sectors (clusters of 128 KiB and more). 0 when unusable.
Int64 DecodeSectorsPerCluster(Byte b);

// Bytes per MFT (or index) record from the signed byte at 64: a positive value counts
// clusters, a negative one -n gives 2^n bytes. 0 when unusable.
Int64 DecodeRecordBytes(Byte b, Int64 clusterBytes);

// Decodes a boot sector (at least 512 bytes). NotNTFS when the sector does not claim to be
// NTFS; Damaged (with a reason in why) when it does but lacks the mark 55 AA at 510 or a
// value is impossible.
TBootResult ParseBootSector(Bytes sector, TBootSector &out, QString *why = nullptr);

}  // namespace ntfs
