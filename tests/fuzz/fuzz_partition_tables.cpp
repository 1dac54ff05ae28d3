// links: plendor_engine
// Arbitrary bytes as the start of a whole-disk image, mounted as the program mounts an image
// file: the MBR with its chain of extended boot records, or the GUID table behind a
// protective MBR, and the boot sector of every partition read for its file system. Whatever
// the bytes, every partition listed starts on the image and has sectors.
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
        SetMessageHandler([](const TMsgRequest &r) { return r.Default; });
        InstallEngine();
        return true;
    }();
    (void)ready;

    const int fd = memfd_create("fuzz-disk", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += std::size_t(n);
    }
    // Stretched (sparse, reading as zeros) so that tables may point past the bytes given.
    constexpr std::int64_t kDiskBytes = 8 << 20;
    if (std::int64_t(size) < kDiskBytes && ftruncate(fd, kDiskBytes) != 0)
        std::abort();

    Drives.Clear();
    Drives.VMwares.clear();
    Files.List.clear();
    if (Drives.Mount(QStringLiteral("/proc/self/fd/%1").arg(fd)) && Drives.IsPhysical(0)) {
        const TDriveInfo &disk = Drives.List[0];
        for (int i = 1; i < Drives.Count(); ++i) {
            const TDriveInfo &p = Drives.List[size_t(i)];
            if (p.DriveType != dkFoundOnImage || p.Drive != disk.Drive || p.FirstSector < 0 ||
                p.FirstSector >= disk.SectorsCount || p.SectorsCount <= 0)
                std::abort();
        }
    }
    Drives.Clear();
    Files.List.clear();
    close(fd);
    return 0;
}
