// links: plendor_engine
// Arbitrary bytes as the first sectors of a whole-disk image without a partition table,
// searched for lost partitions as Find Lost Partitions searches: boot sectors, backup boot
// sectors whose originals are gone (a FAT32 copy placed before itself, an NTFS copy whose
// volume would begin its sector count before it) and the MFT records they point at. Whatever
// the bytes, every partition found starts on the disk, and the search ends.
#include "_shared_units/units/uMessages.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool ready = [] {
        // "Search the whole disk too?" Yes: both passes run.
        SetMessageHandler([](const TMsgRequest &r) { return (r.Buttons & mbYes) ? mbYes : r.Default; });
        InstallEngine();
        return true;
    }();
    (void)ready;

    const int fd = memfd_create("fuzz-search", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    // Sector 0 stays empty, so the image mounts as a disk without a table whatever follows.
    constexpr std::int64_t kSkip = 512;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, kSkip + std::int64_t(done));
        if (n <= 0)
            std::abort();
        done += std::size_t(n);
    }
    // Stretched (sparse, reading as zeros) so that a volume of the smallest size searched for
    // fits behind the bytes given.
    constexpr std::int64_t kDiskBytes = 12 << 20;
    if (kSkip + std::int64_t(size) < kDiskBytes && ftruncate(fd, kDiskBytes) != 0)
        std::abort();

    Drives.Clear();
    Drives.VMwares.clear();
    Files.List.clear();
    if (Drives.Mount(QStringLiteral("/proc/self/fd/%1").arg(fd)) && Drives.IsPhysical(0)) {
        const TDriveInfo disk = Drives.List[0];
        Drives.Find(0, 0, disk.SectorsCount, {dsFAT12, dsFAT16, dsFAT32, dsNTFS});
        if (Drives.CanSearch)
            std::abort();
        for (int i = 1; i < Drives.Count(); ++i) {
            const TDriveInfo &p = Drives.List[size_t(i)];
            if (p.Drive != disk.Drive || p.FirstSector < 0 || p.FirstSector >= disk.SectorsCount || p.SectorsCount < 0)
                std::abort();
        }
    }
    Drives.Clear();
    Files.List.clear();
    close(fd);
    return 0;
}
