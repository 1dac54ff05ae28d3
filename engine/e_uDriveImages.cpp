// Mounting an image file as a drive and writing a drive's sectors to an image file, raw
// (the sectors one after another) or in the compressed format of e_uCompressedImage.h.
#include "engine/e_uDrives.h"
#include "_shared_units/units/uPlainText.h"
#include "core/uLanguage.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "engine/e_uCompressedImage.h"
#include "engine/e_uDriveEnumTables.h"
#include "engine/e_uDriveTexts.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uOtherFileSystems.h"
#include "engine/e_uSectors.h"
#include "platform/DriveNodes.h"
#include "platform/FileBeneath.h"
#include "platform/LittleEndian.h"
#include "platform/RawSource.h"
#include "platform/StopSignals.h"
#include "platform/lznt1.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The image file's name: the extension of the last path element becomes .dsk (a dot in a
// folder name is left alone); a name without extension gets .dsk appended.
QString ImageFileName(const QString &FileName)
{
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    if (dot > slash)
        return FileName.left(dot) + QStringLiteral(".dsk");
    return FileName + QStringLiteral(".dsk");
}

QString ErrnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// The partitions that a whole-disk image's table lists become drives of their own, so that
// the image opens like a disk and each partition analyses like any volume. The table is read
// through the image's own drive number: a compressed image decodes, and a VMware image's
// grain runs were built when it was mounted. An image without a readable table adds nothing.
// Returns what the image lacks of the partitions its table lists (a note per partition that
// begins past its end).
QStringList AddImagePartitions(TDrives &d, int Image)
{
    QStringList missing;
    const QString drive = d.List[Image].Drive;
    const Int64 sectors = d.List[Image].SectorsCount;
    TVolumeInfo disk;
    disk.DiskGeometry.BytesPerSector = 512;
    disk.DiskGeometry.SectorCount = sectors;
    if (!DriveEnum::ReadDiskTables(drive, Image, 512, sectors, disk))
        return missing;
    // Partitions that begin past the end of a cut image are not listed: the note says so.
    const std::vector<TPartInfo> all = DriveEnum::DiskPartitions(disk, 0);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].RelativeSector >= sectors)
            missing << CutVolumeText(FormatText(DriveText(TDriveTextSection::e_Drives, 15), {QString::number(i + 1)}),
                                                             all[i].SectorCount * 512, all[i].SectorCount * 512);
    int number = 0;
    for (const TPartInfo &p : DriveEnum::DiskPartitions(disk, sectors)) {
        ++number;
        // A partition the list holds already (found by a search, or kept from an analysis
        // file) is not added a second time.
        bool listed = false;
        for (int i = 0; i < d.Count() && !listed; ++i)
            listed = !d.IsPhysical(i) && d.List[i].Drive == drive && d.List[i].FirstSector == p.RelativeSector;
        if (listed)
            continue;
        TDriveInfo r;
        r.Drive = drive;
        r.IsBoot = p.IsBoot;
        r.DriveType = dkFoundOnImage;
        r.ReceivedType = rtByMBR;
        r.DriveIcon = DriveHooks::IconIndex(DriveHooks::diMountedImage);
        r.Caption = FormatText(DriveText(TDriveTextSection::e_Drives, 15), {QString::number(number)});
        // The boot sector (or its backup) tells the file system; a partition type says only
        // what the partitioning tool was told, and claims no volume a reader could open.
        r.DriveSystem = dsUnknown;
        r.FirstSector = p.RelativeSector;
        r.SectorsCount = p.SectorCount;
        r.DefaultFirstSector = r.FirstSector;
        r.DefaultSectorsCount = r.SectorsCount;
        // Added without the event first: the tree's node gets the caption with the label.
        const int n = d.Add(r, false);
        d.GetInfo(n, true, false, false);
        TDriveInfo &added = d.List[n];
        added.DefaultSystem = added.DriveSystem;
        if (!added.VolumeName.isEmpty())
            added.Caption = QStringLiteral("%1 (%2)").arg(added.Caption, added.VolumeName);
        if (d.OnAdded)
            d.OnAdded(n);
    }
    return missing;
}

// The first bytes of an image file, as many as the recognition of other file systems reads.
std::vector<Byte> headOf(plendor::DataSource &File)
{
    std::vector<Byte> head(size_t(kOtherFileSystemHeadBytes), 0);
    const plendor::ReadResult r = File.ReadAt(0, head.data(), head.size());
    head.resize(r.Bytes);
    return head;
}

// The bytes a FAT or NTFS boot sector says its volume takes; 0 when it tells none.
Int64 DeclaredVolumeBytes(const QByteArray &Sector0)
{
    if (Sector0.size() < 512)
        return 0;
    const auto *b = reinterpret_cast<const unsigned char *>(Sector0.constData());
    const Int64 bps = plendor::GetLE16(b + 11);
    if (bps < 512 || bps > 4096)
        return 0;
    if (std::memcmp(b + 3, "NTFS    ", 8) == 0) {
        const std::uint64_t sectors = plendor::GetLE64(b + 40);
        return sectors > std::uint64_t(INT64_MAX / bps) ? 0 : Int64(sectors) * bps;
    }
    const Int64 total = plendor::GetLE16(b + 19) != 0 ? Int64(plendor::GetLE16(b + 19)) : Int64(plendor::GetLE32(b + 32));
    return total * bps;
}

// Where a volume image whose first sector is damaged (zeroed, or its 55 AA gone) keeps a copy
// of its boot sector: FAT32 at sector 6, NTFS at the volume's last sector. A copy counts only
// where it places its volume at the image's start: a FAT32 copy names sector 6 as its own
// place, and an NTFS copy at the image's last sector counts exactly the sectors before it.
// A whole-disk image that lost its table is not taken for a volume: its partitions begin
// further in, so a FAT32 copy lies past sector 6 and an NTFS copy at the disk's last sector
// counts fewer sectors than lie before it. Empty when the image holds no such copy.
QByteArray BackupBootSector(const std::function<bool(Int64 Sector, QByteArray &Buf)> &ReadSector, Int64 Sectors)
{
    QByteArray b(512, '\0');
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData());
    if (Sectors > 6 && ReadSector(6, b) && TDrives::IsPartition(b, 0) && TDrives::DetectFileSystem(b, 0) == dsFAT32 &&
        plendor::GetLE16(p + 50) == 6 && plendor::GetLE16(p + 14) > 6)
        return b;
    b.fill('\0');
    if (Sectors > 1 && ReadSector(Sectors - 1, b) && TDrives::IsPartition(b, 0) &&
        TDrives::DetectFileSystem(b, 0) == dsNTFS && plendor::GetLE16(p + 11) == 512 &&
        plendor::GetLE64(p + 40) == std::uint64_t(Sectors - 1))
        return b;
    return {};
}

// The volumes of a newly mounted image that it holds only in part, said at once: their
// folders and files past the end cannot be read.
void WarnOfCutVolumes(TDrives &d, int From, Int64 ImageMissing, Int64 ImageDeclared, QStringList notes)
{
    for (int i = From; i < d.Count(); ++i) {
        TDriveInfo &r = d.List[i];
        if (i == From && ImageMissing > 0)
            notes << CutVolumeText(VisibleMarks(r.Caption), ImageMissing, ImageDeclared);
        else if (i != From && r.MissingBytes > 0)
            notes << CutVolumeText(i);
        else
            continue;
        r.CutSaid = true;
    }
    if (!notes.isEmpty())
        ShowInfo(notes.join(QStringLiteral("\n\n")));
}

}  // namespace

bool TDrives::Mount(const QString &GivenName)
{
    const QFileInfo fi(GivenName);
    // The drive string names the image from here on, also for the reads: a relative name
    // could be taken for a device ("img" for /dev/img, "1" for the second disk).
    const QString FileName = fi.absoluteFilePath();
    if (!fi.exists()) {
        ShowError(QStringLiteral("%1 cannot be opened: %2.").arg(FileName, ErrnoText(ENOENT)));
        return false;
    }
    // A VMware descriptor is a short text that may well be smaller than one sector.
    const bool vmdk = fi.suffix().toUpper() == QLatin1String("VMDK");
    if (fi.size() < 512 && !vmdk) {
        ShowInfo(FormatText(DriveText(TDriveTextSection::e_Message, 8), {fi.fileName()}));
        return false;
    }
    for (int i = 0; i < Count(); ++i) {
        // Only the image itself counts: a partition that lies on it (kept from an analysis
        // file while the image was not mounted) must not keep the image from being mounted.
        if (List[i].Drive == FileName && IsMounted(i)) {
            ShowInfo(FormatText(DriveText(TDriveTextSection::e_Message, 15), {FileName}));
            if (OnShowMounted)
                OnShowMounted(i);
            return false;
        }
    }

    TDriveInfo d;
    d.Drive = FileName;
    QString name = fi.fileName();
    if (name.endsWith(QLatin1String(".dsk")))
        name.chop(4);
    d.DriveLetter = name;
    d.VolumeName = name;
    d.Caption = name;
    d.DriveSystem = dsUnknown;
    d.DriveIcon = DriveHooks::IconIndex(DriveHooks::diMountedImage);
    d.FirstSector = 0;
    Int64 size = fi.size();

    // A file that was open under this name before may have been replaced since.
    CloseDriveHandle();
    int openError = 0;
    std::shared_ptr<plendor::DataSource> file(plendor::RawSource::Open(FileName.toStdString(), &openError));
    if (!file) {
        ShowError(QStringLiteral("%1 cannot be opened: %2.")
                      .arg(fi.fileName(), openError == plendor::RawSource::NotFileOrDevice
                                              ? QStringLiteral("it is neither a file nor a disk")
                                              : ErrnoText(openError)));
        return false;
    }
    QByteArray sector0(512, '\0');
    const bool whole = file->ReadAt(0, sector0.data(), 512).Bytes == 512;
    if (!whole && !vmdk) {
        ShowError(QStringLiteral("%1 cannot be read: its first sector could not be read.").arg(FileName));
        return false;
    }
    if (whole && DskImage::HasSignature(sector0.constData(), 512)) {
        const auto table = DskImage::ReadTable(*file, d.DiskImage);
        if (table.Status != DskImage::TOpenStatus::Ok) {
            ShowError(QStringLiteral("%1 is not a usable compressed image: %2.").arg(fi.fileName(), table.Error));
            return false;
        }
        size = table.DataSize;
        DskImage::TBlockCache cache;
        sector0.fill('\0');
        if (DskImage::Read(*file, d.DiskImage, 0, sector0.data(), 512, cache).Bytes != 512)
            sector0.fill('\0');  // too damaged to tell its kind: mounted as a whole-disk image
    }

    Int64 capacity = 0;
    if (vmdk) {
        QString why = QStringLiteral("VMware images cannot be read");
        capacity =
            DriveHooks::FillVMwareStructure ? DriveHooks::FillVMwareStructure(*this, FileName, &why) : -1;
        if (capacity < 0) {
            ShowError(QStringLiteral("%1 is not a usable VMware image: %2.").arg(fi.fileName(), why));
            return false;
        }
        // The image of a single volume (no partition table) is mounted like a volume image.
        int error = 0;
        sector0.fill('\0');
        if (!DriveHooks::ReadVMwareSectors ||
            DriveHooks::ReadVMwareSectors(VMwares.back(), 0, 1, sector0.data(), 512, &error) != 512)
            sector0.fill('\0');
    }
    // A volume image whose boot sector is damaged is still a volume image when its backup
    // boot sector says so; its readers then take the geometry from that copy.
    QByteArray backup;
    if (!vmdk && !IsPartition(sector0, 0)) {
        DskImage::TBlockCache cache;
        backup = BackupBootSector(
            [&](Int64 Sector, QByteArray &Buf) {
                const std::uint64_t at = std::uint64_t(Sector) * 512;
                if (d.DiskImage.Compressed)
                    return DskImage::Read(*file, d.DiskImage, at, Buf.data(), 512, cache).Bytes == 512;
                return file->ReadAt(at, Buf.data(), 512).Bytes == 512;
            },
            size / 512);
    }
    // A volume in a file system this program does not read (ext4, XFS, btrfs ...) is one
    // volume, named by its superblock, whose analysis says what it holds and offers the deep scan.
    const QString otherSystem = !vmdk && !d.DiskImage.Compressed && !IsPartition(sector0, 0) && backup.isEmpty()
                                    ? OtherFileSystemName(headOf(*file))
                                    : QString();
    if (!backup.isEmpty()) {
        d.DriveType = dkPartitionImage;
        d.DriveSystem = DetectFileSystem(backup, 0);
        // The NTFS reader looks for the copy at the volume's last sector, which the count
        // names; a FAT reader looks at sector 6 and takes the count from the copy.
        if (d.DriveSystem == dsNTFS)
            d.SectorsCount = size / 512;
        sector0 = backup;
    } else if (vmdk && !IsPartition(sector0, 0)) {
        d.DriveType = dkVMware;
        d.DriveSystem = dsUnknown;
        d.BytesPerSector = 512;
        d.DefaultBytesPerSector = 512;
        d.SectorsCount = capacity / 512;
    } else if (IsPartition(sector0, 0)) {
        d.DriveType = dkPartitionImage;
        d.DriveSystem = DetectFileSystem(sector0, 0);
    } else if (!otherSystem.isEmpty()) {
        d.DriveType = dkPartitionImage;
        d.DriveSystem = dsUnknown;
        d.RecognisedSystemName = otherSystem;
        d.BytesPerSector = 512;
        d.DefaultBytesPerSector = 512;
        d.SectorsCount = size / 512;
    } else {
        d.DriveType = dkDiskImage;
        d.DriveSystem = dsUnknown;
        d.BytesPerSector = 512;
        d.DefaultBytesPerSector = 512;
        d.SectorsCount = size / 512;
    }
    d.DefaultSystem = d.DriveSystem;
    d.DefaultFirstSector = 0;

    // A partition image shorter than its boot sector says.
    Int64 declared = 0, missing = 0;
    if (d.DriveType == dkPartitionImage) {
        declared = DeclaredVolumeBytes(sector0);
        missing = std::max<Int64>(0, declared - size);
        d.MissingBytes = missing;
    }

    List.push_back(std::move(d));
    const int n = Count() - 1;
    if (OnAdded)
        OnAdded(n);
    QStringList missingPartitions;
    if (IsPhysical(n))
        missingPartitions = AddImagePartitions(*this, n);
    WarnOfCutVolumes(*this, n, missing, declared, missingPartitions);
    return true;
}

TSaveResult TDrives::Save(int aDriveNumber, Int64 aFirstSector, Int64 SectorsCount, const QString &FileName,
                          bool Compressed)
{
    TSaveResult result;
    result.FileName = ImageFileName(FileName);
    if (IsWrongNumber(aDriveNumber) || aFirstSector < 0 || SectorsCount < 0 || SectorsCount > INT64_MAX / 512) {
        result.Message = QStringLiteral("nothing to save: the drive or the sector range is not valid");
        return result;
    }
    const TDriveInfo &drive = List[aDriveNumber];
    const QString sourceDrive = drive.Drive;
    const Int64 firstSector = drive.FirstSector + aFirstSector;
    const std::string sourceNode = plendor::DeviceNodeForDrive(sourceDrive.toStdString());
    if (plendor::PathLiesOnSource(result.FileName.toStdString(), sourceNode)) {
        result.Message = QStringLiteral("%1 lies on the drive being saved; choose a folder on another drive")
                             .arg(result.FileName);
        return result;
    }

    // Sizes are counted in 512-byte sectors whatever the drive's sector size.
    const Int64 size = SectorsCount * 512;
    const int blockSectors = Compressed ? DskImage::BlockSize / 512 : (IsFloppy(aDriveNumber) ? 1 : 1024);
    const Int64 blockBytes = Int64(blockSectors) * 512;
    const Int64 blocks = (size + blockBytes - 1) / blockBytes;

    // A file longer than the process may write (prlimit --fsize) fails as the save fails one:
    // a raw image before anything is written, a compressed one, whose length is known only as
    // it is written, before the block that would pass the limit.
    const Int64 largest = plendor::LargestFileOfProcess();
    const auto tooLarge = [&] {
        return QStringLiteral("writing %1 failed: %2").arg(result.FileName, TooLargeReason());
    };
    if (!Compressed && size > largest) {
        result.Message = tooLarge();
        return result;
    }

    // A stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) ends the save, the temporary file
    // removed, and then the process; made before the file, so it ends after the file is gone.
    const plendor::TStopSignals stopSignals;
    // Written under a temporary name and renamed when done, so a failed save leaves no
    // half-written file under the final name.
    QSaveFile out(result.FileName);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        result.Message = QStringLiteral("cannot create %1: %2").arg(result.FileName, out.errorString());
        return result;
    }
    auto fail = [&](const QString &message) {
        out.cancelWriting();
        result.Status = TSaveStatus::Failed;
        result.Message = message;
        return result;
    };
    // errno of the last write that fell short: the file reports no reason for a write the
    // system took in part before it refused the rest.
    int writeError = 0;
    auto write = [&](const void *data, Int64 n) {
        if (n > largest - out.pos()) {
            writeError = EFBIG;
            return false;
        }
        errno = 0;
        if (out.write(static_cast<const char *>(data), n) == n)
            return true;
        writeError = errno;
        return false;
    };
    auto writeFailed = [&] {
        if (writeError == EFBIG)
            return fail(tooLarge());
        return fail(QStringLiteral("writing %1 failed: %2")
                        .arg(result.FileName, writeError ? ErrnoText(writeError) : out.errorString()));
    };

    std::vector<Byte> table;
    if (Compressed) {
        Byte header[DskImage::HeaderSize];
        std::memcpy(header, DskImage::Signature, sizeof DskImage::Signature);
        plendor::PutLE64(header + 8, static_cast<std::uint64_t>(size));
        plendor::PutLE64(header + 16, static_cast<std::uint64_t>(blocks));
        table.assign(static_cast<std::size_t>(blocks) * 2, 0);
        if (!write(header, sizeof header) || !write(table.data(), Int64(table.size())))
            return writeFailed();
    }

    std::vector<Byte> buf(static_cast<std::size_t>(blockBytes));
    std::vector<Byte> packed(static_cast<std::size_t>(blockBytes));
    bool cancelled = false;
    for (Int64 k = 0; k < blocks; ++k) {
        const Int64 sector = firstSector + k * blockSectors;
        const Int64 length = std::min(blockBytes, size - k * blockBytes);
        const Int64 got = ReadSectors(sourceDrive, sector, blockSectors, buf.data(), 512, aDriveNumber);
        if (got < length) {
            const int e = ReadSectorsLastError();
            return fail(QStringLiteral("reading sectors %1 to %2 failed: %3")
                            .arg(sector + got / 512)
                            .arg(sector + (length + 511) / 512 - 1)
                            .arg(e ? ErrnoText(e) : QStringLiteral("the drive ends there")));
        }
        bool ok;
        if (Compressed) {
            const auto c = plendor::Lznt1Compress(std::span<const Byte>(buf.data(), std::size_t(length)),
                                                  std::span<Byte>(packed.data(), std::size_t(length)));
            // Stored raw unless compression gains, and never with a length that reads as
            // the raw marker.
            if (c.status == plendor::Lznt1Status::Ok && Int64(c.size) < length && c.size > 0 &&
                c.size < DskImage::RawMarker) {
                plendor::PutLE16(table.data() + 2 * k, static_cast<Word>(c.size));
                ok = write(packed.data(), Int64(c.size));
            } else {
                plendor::PutLE16(table.data() + 2 * k, DskImage::RawMarker);
                ok = write(buf.data(), length);
            }
        } else {
            ok = write(buf.data(), length);
        }
        if (!ok)
            return writeFailed();
        if (OnSaveProgressChanged)
            OnSaveProgressChanged(std::min(1.0, double(k + 1) * double(blockBytes) / double(size)));
        ProcessMessages();
        if (plendor::TStopSignals::Received()) {
            // Unlike a cancel, which keeps the sectors saved so far, a stop keeps nothing: the
            // process ends without saying how far the image goes.
            out.cancelWriting();
            result.Status = TSaveStatus::Cancelled;
            return result;
        }
        if (!CanSave) {
            cancelled = k + 1 < blocks;
            break;
        }
    }

    if (Compressed) {
        // Entries of blocks never written (a cancelled save) stay 0.
        if (!out.seek(DskImage::HeaderSize) || !write(table.data(), Int64(table.size())))
            return writeFailed();
    }
    if (!out.commit()) {
        result.Message = QStringLiteral("writing %1 failed: %2").arg(result.FileName, out.errorString());
        return result;
    }
    result.Status = cancelled ? TSaveStatus::Cancelled : TSaveStatus::Done;
    return result;
}
