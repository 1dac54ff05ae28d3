#pragma once
// Mounts arbitrary bytes as a volume image and runs the analysis on it, as the program does
// with an image file opened by the user. The bytes sit in an anonymous in-memory file that is
// stretched (sparse, reading as zeros) to at least MinSize, so a small input can stand for
// the metadata at the start of a larger volume.
//
// After the walk the output must stay within what the volume can hold: every found entry
// belongs to the mounted drive with a size that is not negative, and there are no more
// entries than the volume has room for directory entries. Then the found files are written
// out through the engine's write-out routine into a scratch folder (in memory where /dev/shm
// exists), as a recovery does: no target is longer than its file's size, and none takes more
// space than the volume's data could fill (16 times that for NTFS compressed files, whose
// units unpack to at most 16 clusters). Holes keep sparse files cheap whatever size they
// declare; files are written while their data fits twice the volume in all, so one input
// stays quick.
#include "_shared_units/units/uMessages.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzzvolume {

// Entries the engine makes itself besides the volume's own (system-data folder, lost and
// found and its sub-folders).
constexpr std::size_t kOwnEntries = 64;
// The smallest on-disk record of one name: a FAT directory entry.
constexpr std::int64_t kBytesPerEntry = 32;

// A scratch folder for the write-out, removed when the process ends normally.
class TScratch {
public:
    TScratch()
    {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() && ::access("/dev/shm", W_OK) == 0
            ? QStringLiteral("/dev/shm")
            : QDir::tempPath();
        std::string pattern = QFile::encodeName(base + QStringLiteral("/plendor-fuzz-XXXXXX")).toStdString();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = QFile::decodeName(pattern.c_str());
    }
    ~TScratch() { QDir(m_path).removeRecursively(); }
    const QString &Path() const { return m_path; }

private:
    QString m_path;
};

inline std::int64_t AllocatedBytes(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return std::int64_t(st.st_blocks) * 512;
}

inline std::int64_t LengthOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return std::int64_t(st.st_size);
}

// Bytes of a file the write-out will fill with data: its size less the holes its reader
// reports (which must be ascending, apart and within the size).
inline std::int64_t DataBytes(const TFile &f, bool ntfs)
{
    if (!ntfs)
        return f.FileInfo.aSize;
    const TDataLayout layout = TFoundFileReader(f, -1, f.Id).Layout();
    std::int64_t holes = 0, previousEnd = 0;
    for (const TByteRange &h : layout.Holes) {
        if (h.Start < previousEnd || h.End <= h.Start || h.End > f.FileInfo.aSize)
            std::abort();  // holes out of order, empty or past the file's end
        holes += h.End - h.Start;
        previousEnd = h.End;
    }
    return f.FileInfo.aSize - holes;
}

// Writes the found files of drive 0 out and checks each target against its file and the volume.
inline void WriteOut(std::int64_t VolumeBytes)
{
    static TScratch scratch;
    const QString folder = scratch.Path() + QStringLiteral("/out");
    const bool ntfs = Drives.List[0].DriveSystem == dsNTFS;
    const std::int64_t budget = 2 * VolumeBytes;
    std::int64_t written = 0;
    blnRecovering = true;
    for (std::size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if (f.FileInfo.blnFolder || f.FileInfo.FirstCluster < 0)
            continue;
        // Where cheap: a file whose data (its size less its holes) fits what is left of the
        // budget. A larger one is read only as far as its data goes, which the readers bound.
        if (DataBytes(f, ntfs) > budget - written)
            continue;
        const QString target = folder + QLatin1Char('/') + QString::number(i);
        const TFileSaveResult r = SaveFileToDisk(f, target, -1, -1, folder);
        const std::int64_t length = LengthOf(target), allocated = AllocatedBytes(target);
        if (r.BytesWritten > f.FileInfo.aSize || length > f.FileInfo.aSize)
            std::abort();  // a target longer than its file
        if (r.ok() && length != f.FileInfo.aSize)
            std::abort();  // saved in full, yet not of its size
        const std::int64_t bound = (ntfs && f.FileInfo.Atributes.blnCompressed ? 16 : 1) * VolumeBytes;
        if (allocated > bound + (1 << 20))
            std::abort();  // more data than the volume holds
        written += std::max<std::int64_t>(allocated, 0);
        QFile::remove(target);
    }
    blnRecovering = false;
    QDir(folder).removeRecursively();
}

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
        const std::int64_t volumeBytes = std::max<std::int64_t>(std::int64_t(size), MinSize);
        if (std::int64_t(Files.List.size()) > volumeBytes / kBytesPerEntry + std::int64_t(kOwnEntries))
            std::abort();  // more entries than the volume has room for
        WriteOut(volumeBytes);
    }
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
    close(fd);
}

}  // namespace fuzzvolume
