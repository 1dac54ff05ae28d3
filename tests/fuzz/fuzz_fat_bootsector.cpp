// links: plendor_engine
// Arbitrary bytes as a FAT boot sector followed by the start of a FAT: the geometry is
// either refused or consistent (the data area inside the volume, clusters addressable),
// and the table decoder stays inside its input whatever the width.
#include "engine/fat/e_uFAT.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<Byte> sector(512, 0);
    for (size_t i = 0; i < size && i < 512; ++i)
        sector[i] = data[i];
    TFATBootFields fields;
    if (!DecodeFATBootFields(sector, fields))
        std::abort();
    for (TDriveSystem system : {dsUnknown, dsFAT32}) {
        TDriveInfo d;
        d.DriveSystem = system;
        if (!ApplyFATBootSector(fields, d).ok())
            continue;
        if (d.BytesPerSector <= 0 || d.FATInfo.SectorsPerCluster <= 0 || d.SectorsCount <= 0)
            std::abort();
        if (Int64(d.FATInfo.DataFirstSector) >= d.SectorsCount)
            std::abort();
        const Int64 last = FATLastDataCluster(d);
        if (last >= 2 && FATClusterSector(d, last) + d.FATInfo.SectorsPerCluster > d.FirstSector + d.SectorsCount)
            std::abort();
        if (d.DriveSystem != dsFAT12 && d.DriveSystem != dsFAT16 && d.DriveSystem != dsFAT32)
            std::abort();
        // The rest of the input as the first bytes of the table.
        std::vector<Cardinal> table(size_t(std::min<Int64>(FATClusterEstimate(d) + 2, 4096)), 0);
        const Int64 rest = size > 512 ? Int64(size - 512) : 0;
        DecodeFATEntries(d.DriveSystem, data + (size > 512 ? 512 : 0), rest, 0, table);
        DecodeFATEntries(d.DriveSystem, data + (size > 512 ? 512 : 0), rest, rest / 2, table);
    }
    return 0;
}
