// The sector reader. One source stays open: the one named by the last drive string read.
// A drive string is opened read-only through the platform layer; reads of a mounted
// compressed image are decoded through the block table of the drive record that mounted it,
// whichever drive record (image, virtual or found partition on it) the read was made for.
//
// The open source, its block cache and the access data handed to readers are kept under one
// lock; the last error is kept per thread.
#include "engine/e_uSectors.h"
#include "engine/e_uSectorsReadAhead.h"

#include "engine/e_uCompressedImage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uVMware.h"
#include "platform/DriveNodes.h"
#include "platform/RawSource.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct TReadSectorInfo {
    QString LastDrive;
    bool IsMountedCpmpressed = false;
    std::unique_ptr<plendor::DataSource> hFile;
    DskImage::TBlockCache Cache;
    // Access data handed out lately, so that the readers of one drive share one and the
    // drive string is mapped to its device once.
    std::vector<std::shared_ptr<const TDriveAccess>> Accesses;
};

std::mutex ReadSectorLock;
TReadSectorInfo ReadSectorInfo;
thread_local int LastError = 0;
thread_local const TSectorsReadAhead *ReadAhead = nullptr;

// A read-ahead reads sectors closer together than this in one read, and at most this much
// at once.
constexpr Int64 kReadAheadGapBytes = 128 << 10;
constexpr Int64 kReadAheadBytes = 4 << 20;

// Access data kept: a few drives read in turn (a disk and its volumes).
constexpr std::size_t kKeptAccesses = 8;

// The block table that applies to a read of Drive: the named record's when it is the
// compressed image itself, else that of the record that mounted Drive as a compressed image.
const TDiskImage *FindImageTable(const QString &Drive, int DriveNumber)
{
    if (Drive.size() <= 3 || Drives.List.empty())
        return nullptr;
    if (DriveNumber == -1)
        DriveNumber = Drives.Current;
    if (!Drives.IsWrongNumber(DriveNumber)) {
        const TDriveInfo &d = Drives.List[DriveNumber];
        if (d.Drive == Drive && d.DiskImage.Compressed)
            return &d.DiskImage;
    }
    for (const TDriveInfo &d : Drives.List)
        if (d.DiskImage.Compressed && d.Drive == Drive)
            return &d.DiskImage;
    return nullptr;
}

const TVMwareInfo *FindVMware(const QString &Drive)
{
    for (const TVMwareInfo &v : Drives.VMwares)
        if (v.Drive == Drive)
            return &v;
    return nullptr;
}

void CloseSource()
{
    ReadSectorInfo.hFile.reset();
    ReadSectorInfo.LastDrive.clear();
    ReadSectorInfo.IsMountedCpmpressed = false;
    ReadSectorInfo.Cache.Clear();
}

bool OpenDrive(const QString &Drive)
{
    if (ReadSectorInfo.hFile && ReadSectorInfo.LastDrive == Drive)
        return true;
    CloseSource();
    int error = 0;
    auto src = plendor::RawSource::Open(plendor::DeviceNodeForDrive(Drive.toStdString()), &error);
    if (!src) {
        LastError = error ? error : ENOENT;
        return false;
    }
    ReadSectorInfo.hFile = std::move(src);
    ReadSectorInfo.LastDrive = Drive;
    return true;
}

// ---- unchanging copies of image tables -------------------------------------------------
// A copy is checked against its record by its sizes and a few entries: the records' tables
// are only ever replaced whole (mounting, loading an analysis, reading a VMware image's
// tables again), never edited in place.

std::shared_ptr<const TDiskImage> Frozen(const TDiskImage &Image)
{
    const auto matches = [&Image](const TDiskImage &f) {
        const std::size_t n = Image.Table.size();
        if (f.Compressed != Image.Compressed || f.CompressedFileSize != Image.CompressedFileSize || f.Table.size() != n)
            return false;
        return n == 0 || (f.Table[0] == Image.Table[0] && f.Table[n / 2] == Image.Table[n / 2] && f.Table[n - 1] == Image.Table[n - 1]);
    };
    if (!Image.Frozen || !matches(*Image.Frozen)) {
        auto copy = std::make_shared<TDiskImage>();
        copy->Compressed = Image.Compressed;
        copy->CompressedFileSize = Image.CompressedFileSize;
        copy->Table = Image.Table;
        Image.Frozen = std::move(copy);
    }
    return Image.Frozen;
}

bool SameRun(const TVMwareGrain &a, const TVMwareGrain &b)
{
    return a.VirtualSector == b.VirtualSector && a.FileSector == b.FileSector && a.SectorsCount == b.SectorsCount;
}

std::shared_ptr<const TVMwareInfo> Frozen(const TVMwareInfo &Info)
{
    const auto matches = [&Info](const TVMwareInfo &f) {
        if (f.Drive != Info.Drive || f.GrainSize != Info.GrainSize || f.Files.size() != Info.Files.size())
            return false;
        for (std::size_t e = 0; e < Info.Files.size(); ++e) {
            const TVMwareFile &a = f.Files[e], &b = Info.Files[e];
            if (a.StartingSector != b.StartingSector || a.SectorsCount != b.SectorsCount || a.strPath != b.strPath
                || a.Grains.size() != b.Grains.size())
                return false;
            if (!b.Grains.empty() && (!SameRun(a.Grains.front(), b.Grains.front()) || !SameRun(a.Grains.back(), b.Grains.back())))
                return false;
        }
        return true;
    };
    if (!Info.Frozen || !matches(*Info.Frozen)) {
        auto copy = std::make_shared<TVMwareInfo>();
        copy->Drive = Info.Drive;
        copy->GrainSize = Info.GrainSize;
        copy->Files = Info.Files;
        Info.Frozen = std::move(copy);
    }
    return Info.Frozen;
}

// ---- sources over access data ----------------------------------------------------------

class TCompressedSource final : public plendor::DataSource {
public:
    TCompressedSource(std::shared_ptr<const TDriveAccess> Access, std::unique_ptr<plendor::RawSource> File)
        : m_access(std::move(Access)), m_file(std::move(File))
    {
    }
    plendor::ReadResult ReadAt(std::uint64_t offset, void *buffer, std::size_t size) override
    {
        return DskImage::Read(*m_file, *m_access->Compressed, offset, buffer, size, m_cache);
    }
    // Whole blocks: the last block may hold less, and reads end where it does.
    std::int64_t Size() const override
    {
        return static_cast<std::int64_t>(m_access->Compressed->Table.size()) * DskImage::BlockSize;
    }
    plendor::DataRange NextData(std::uint64_t offset) override { return DskImage::NextData(*m_access->Compressed, offset); }

private:
    std::shared_ptr<const TDriveAccess> m_access;
    std::unique_ptr<plendor::RawSource> m_file;
    DskImage::TBlockCache m_cache;
};

class TVMwareSource final : public plendor::DataSource {
public:
    explicit TVMwareSource(std::shared_ptr<const TDriveAccess> Access)
        : m_access(std::move(Access)),
          m_files(m_access->VMware->Files.size()),
          m_tried(m_access->VMware->Files.size(), false),
          m_source(*m_access->VMware, [this](std::size_t e) { return Extent(e); })
    {
    }
    plendor::ReadResult ReadAt(std::uint64_t offset, void *buffer, std::size_t size) override
    {
        return m_source.ReadAt(offset, buffer, size);
    }
    std::int64_t Size() const override { return m_source.Size(); }
    plendor::DataRange NextData(std::uint64_t offset) override { return m_source.NextData(offset); }

private:
    // An extent's file, opened when first read; one that cannot be opened is not tried again.
    plendor::DataSource *Extent(std::size_t e)
    {
        if (e >= m_files.size())
            return nullptr;
        if (!m_tried[e]) {
            m_tried[e] = true;
            const QString &path = m_access->VMware->Files[e].strPath;
            if (!path.isEmpty())
                m_files[e] = plendor::RawSource::Open(path.toStdString());
        }
        return m_files[e].get();
    }

    std::shared_ptr<const TDriveAccess> m_access;
    std::vector<std::unique_ptr<plendor::RawSource>> m_files;
    std::vector<bool> m_tried;
    VMware::Source m_source;
};

}  // namespace

Int64 ReadSectors(const QString &Drive, Int64 Sector, int Count, void *Buffer, int BytesPerSector, int DriveNumber)
{
    LastError = 0;
    if (Sector < 0 || Count <= 0 || BytesPerSector <= 0 || !Buffer || Sector > INT64_MAX / BytesPerSector) {
        LastError = EINVAL;
        return 0;
    }
    if (ReadAhead && ReadAhead->Give(Drive, DriveNumber, Sector, Count, Buffer, BytesPerSector))
        return Int64(Count) * BytesPerSector;
    const std::lock_guard<std::mutex> lock(ReadSectorLock);
    if (!Drives.VMwares.empty() && DriveHooks::ReadVMwareSectors) {
        if (const TVMwareInfo *v = FindVMware(Drive))
            return DriveHooks::ReadVMwareSectors(*v, Sector, Count, Buffer, BytesPerSector, &LastError);
    }
    if (!OpenDrive(Drive))
        return 0;

    const std::uint64_t offset = static_cast<std::uint64_t>(Sector) * static_cast<std::uint64_t>(BytesPerSector);
    const std::size_t size = static_cast<std::size_t>(Count) * static_cast<std::size_t>(BytesPerSector);
    const TDiskImage *image = FindImageTable(Drive, DriveNumber);
    ReadSectorInfo.IsMountedCpmpressed = image != nullptr;
    plendor::ReadResult r;
    if (image)
        r = DskImage::Read(*ReadSectorInfo.hFile, *image, offset, Buffer, size, ReadSectorInfo.Cache);
    else
        r = ReadSectorInfo.hFile->ReadAt(offset, Buffer, size);
    LastError = r.Error;
    return static_cast<Int64>(r.Bytes);
}

TSectorsReadAhead::TSectorsReadAhead(const QString &Drive, int DriveNumber, int BytesPerSector, std::vector<Int64> Sectors)
    : FDrive(Drive), FDriveNumber(DriveNumber), FBytesPerSector(BytesPerSector), FOuter(nullptr)
{
    std::sort(Sectors.begin(), Sectors.end());
    Sectors.erase(std::unique(Sectors.begin(), Sectors.end()), Sectors.end());
    Sectors.erase(Sectors.begin(), std::lower_bound(Sectors.begin(), Sectors.end(), Int64(0)));
    if (BytesPerSector > 0) {
        const Int64 gap = std::max<Int64>(1, kReadAheadGapBytes / BytesPerSector);
        const Int64 most = std::max<Int64>(1, kReadAheadBytes / BytesPerSector);
        QByteArray block;
        for (size_t k = 0; k < Sectors.size();) {
            const Int64 first = Sectors[k];
            size_t end = k + 1;
            while (end < Sectors.size() && Sectors[end] - Sectors[end - 1] <= gap && Sectors[end] + 1 - first <= most)
                ++end;
            const Int64 count = Sectors[end - 1] + 1 - first;
            block.resize(qsizetype(count * BytesPerSector));
            const Int64 got = ReadSectors(Drive, first, int(count), block.data(), BytesPerSector, DriveNumber);
            for (size_t j = k; j < end; ++j) {
                const Int64 at = (Sectors[j] - first) * BytesPerSector;
                if (at + BytesPerSector > got)
                    break;  // left to the call that asks for it, which says what went wrong
                FSectors.push_back(Sectors[j]);
                // A copy of its own size: a slice of the whole block (or the block itself, when
                // it is one sector) would keep the block's whole capacity alive.
                FData.emplace_back(block.constData() + at, qsizetype(BytesPerSector));
            }
            k = end;
        }
    }
    FOuter = ReadAhead;
    ReadAhead = this;
}

TSectorsReadAhead::~TSectorsReadAhead()
{
    ReadAhead = FOuter;
}

bool TSectorsReadAhead::Give(const QString &Drive, int DriveNumber, Int64 Sector, int Count, void *Buffer,
                             int BytesPerSector) const
{
    if (Drive != FDrive || DriveNumber != FDriveNumber || BytesPerSector != FBytesPerSector || Count <= 0)
        return false;
    auto it = std::lower_bound(FSectors.begin(), FSectors.end(), Sector);
    for (Int64 i = 0; i < Count; ++i)
        if (it + i == FSectors.end() || *(it + i) != Sector + i)
            return false;
    const size_t at = size_t(it - FSectors.begin());
    for (int i = 0; i < Count; ++i)
        std::memcpy(static_cast<char *>(Buffer) + Int64(i) * BytesPerSector, FData[at + size_t(i)].constData(),
                    size_t(BytesPerSector));
    LastError = 0;
    return true;
}

TDataSectors NextDataSectors(const QString &Drive, Int64 Sector, int BytesPerSector, int DriveNumber)
{
    if (Sector < 0 || BytesPerSector <= 0 || Sector > INT64_MAX / BytesPerSector)
        return {};
    const std::uint64_t offset = static_cast<std::uint64_t>(Sector) * static_cast<std::uint64_t>(BytesPerSector);
    plendor::DataRange r;
    {
        const std::lock_guard<std::mutex> lock(ReadSectorLock);
        const TVMwareInfo *v = DriveHooks::NextVMwareData ? FindVMware(Drive) : nullptr;
        if (v) {
            r = DriveHooks::NextVMwareData(*v, offset);
        } else {
            if (!OpenDrive(Drive))
                return {Sector, INT64_MAX};
            const TDiskImage *image = FindImageTable(Drive, DriveNumber);
            r = image ? DskImage::NextData(*image, offset) : ReadSectorInfo.hFile->NextData(offset);
        }
    }
    if (r.empty())
        return {};
    const std::uint64_t bps = static_cast<std::uint64_t>(BytesPerSector);
    const std::uint64_t first = std::max<std::uint64_t>(r.Start / bps, static_cast<std::uint64_t>(Sector));
    const std::uint64_t end = r.End / bps + (r.End % bps != 0);
    const auto clamp = [](std::uint64_t v) { return static_cast<Int64>(std::min<std::uint64_t>(v, INT64_MAX)); };
    return {clamp(first), clamp(end)};
}

int ReadSectorsLastError()
{
    return LastError;
}

void CloseDriveHandle()
{
    const std::lock_guard<std::mutex> lock(ReadSectorLock);
    CloseSource();
    // A drive string may name another device once drives have gone.
    ReadSectorInfo.Accesses.clear();
}

void CloseDrive()
{
    CloseDriveHandle();
}

std::shared_ptr<const TDriveAccess> GetDriveAccess(const QString &Drive, int DriveNumber)
{
    const std::lock_guard<std::mutex> lock(ReadSectorLock);
    std::shared_ptr<const TVMwareInfo> vmware;
    std::shared_ptr<const TDiskImage> compressed;
    if (const TVMwareInfo *v = FindVMware(Drive))
        vmware = Frozen(*v);
    else if (const TDiskImage *image = FindImageTable(Drive, DriveNumber))
        compressed = Frozen(*image);
    auto &kept = ReadSectorInfo.Accesses;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if ((*it)->Drive == Drive && (*it)->VMware == vmware && (*it)->Compressed == compressed) {
            auto access = *it;
            kept.erase(it);
            kept.push_back(access);  // the last used last
            return access;
        }
    }
    auto access = std::make_shared<TDriveAccess>();
    access->Drive = Drive;
    if (!vmware)
        access->Path = plendor::DeviceNodeForDrive(Drive.toStdString());
    access->Compressed = std::move(compressed);
    access->VMware = std::move(vmware);
    if (kept.size() >= kKeptAccesses)
        kept.erase(kept.begin());
    kept.push_back(access);
    return access;
}

std::unique_ptr<plendor::DataSource> OpenDriveAccess(const std::shared_ptr<const TDriveAccess> &Access, int *Error)
{
    const auto fail = [Error](int e) -> std::unique_ptr<plendor::DataSource> {
        if (Error)
            *Error = e;
        return nullptr;
    };
    if (!Access)
        return fail(EINVAL);
    if (Access->VMware)
        return std::make_unique<TVMwareSource>(Access);
    if (Access->Path.empty())
        return fail(ENOENT);
    int error = 0;
    auto file = plendor::RawSource::Open(Access->Path, &error);
    if (!file)
        return fail(error ? error : ENOENT);
    if (Access->Compressed)
        return std::make_unique<TCompressedSource>(Access, std::move(file));
    return file;
}
