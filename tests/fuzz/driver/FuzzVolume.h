#pragma once
// Mounts arbitrary bytes as a volume image and runs the analysis on it, as the program does
// with an image file opened by the user. The bytes sit in an anonymous in-memory file that is
// stretched (sparse, reading as zeros) to at least MinSize, so a small input can stand for
// the metadata at the start of a larger volume. After the walk every found entry must
// belong to the mounted drive and have a size that is not negative.
#include "_shared_units/units/uMessages.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzzvolume {

inline void Analyse(const std::uint8_t *data, std::size_t size, std::int64_t MinSize, void (*install)())
{
    static const bool quiet = [] {
        SetMessageHandler([](const TMsgRequest &r) { return r.Default; });
        return true;
    }();
    (void)quiet;

    const int fd = memfd_create("fuzz-volume", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += std::size_t(n);
    }
    if (std::int64_t(size) < MinSize && ftruncate(fd, MinSize) != 0)
        std::abort();

    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
    install();
    if (Drives.Mount(QStringLiteral("/proc/self/fd/%1").arg(fd)) && Drives.Count() == 1 && !Drives.IsPhysical(0)) {
        Drives.GetInfo(0, true, true, false);
        blnAnalysing = true;
        AnalyseDrive(0);
        blnAnalysing = false;
        for (const TFile &f : Files.List)
            if (f.FileInfo.aDriveNumber != 0 || f.FileInfo.aSize < 0)
                std::abort();
    }
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
    close(fd);
}

}  // namespace fuzzvolume
