// plendor-bench deepscan IMAGE: mounts the image, runs the engine's deep scan over the
// whole of it (every byte the image holds, whatever its boot sector says) and prints
// "start sector<TAB>size<TAB>extension" per carved file (512-byte sectors, the extension
// with its dot), in carving order; the time taken goes to stderr.
#include "bench/tool/DeepScanCommand.h"

#include "_shared_units/units/uMessages.h"
#include "engine/e_uDeepScan.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"

#include <QElapsedTimer>
#include <cstdio>

int DeepScanCommand(const QString &image)
{
    SetMessageHandler([](const TMsgRequest &r) {
        std::fprintf(stderr, "%s\n", r.Text.toLocal8Bit().constData());
        return r.Default;
    });
    InstallEngine();
    // The image is the first drive mounting adds; the partitions of its table follow it.
    const int drive = Drives.Count();
    if (!Drives.Mount(image)) {
        std::fprintf(stderr, "%s: the image could not be mounted\n", image.toLocal8Bit().constData());
        return 1;
    }
    // A volume image (no partition table) has no extent until its boot sector is read: the
    // window learns it as it shows the drive's size, before any scan, and so does this.
    Drives.GetSize(drive, true);
    QElapsedTimer timer;
    timer.start();
    blnAnalysing = true;
    DeepAnalyseDrive(drive);
    const bool complete = Drives.List[drive].DeepAnalysed == aiFull;
    blnAnalysing = false;
    const double seconds = timer.nsecsElapsed() / 1e9;
    Int64 count = 0;
    for (const TFile &f : Files.List) {
        const TFileInfo &i = f.FileInfo;
        if (i.aDriveNumber != drive || !i.aDeepAnalyse || i.blnFolder)
            continue;
        const qsizetype dot = i.strName.lastIndexOf(QLatin1Char('.'));
        std::printf("%lld\t%lld\t%s\n", static_cast<long long>(i.FirstCluster), static_cast<long long>(i.aSize),
                    dot >= 0 ? i.strName.mid(dot).toUtf8().constData() : "");
        ++count;
    }
    std::fflush(stdout);
    // What the scan read: the bytes the image holds, whatever its boot sector claims.
    const Int64 bytes = Drives.HeldExtent(drive).Bytes;
    std::fprintf(stderr, "deep scan: %lld files carved from %lld bytes in %.3f s (%.0f MB/s)%s\n",
                 static_cast<long long>(count), static_cast<long long>(bytes), seconds,
                 seconds > 0 ? bytes / seconds / 1e6 : 0.0, complete ? "" : ", scan incomplete");
    return complete ? 0 : 1;
}
