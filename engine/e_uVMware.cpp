#include "engine/e_uVMware.h"

#include "engine/e_uFileSystemHooks.h"
#include "platform/LittleEndian.h"
#include "platform/RawSource.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>

using plendor::GetLE16;
using plendor::GetLE32;
using plendor::GetLE64;

namespace VMware {

namespace {

constexpr std::uint32_t SparseMagic = 0x564D444B;  // "KDMV"
constexpr std::uint32_t FlagZeroedGrains = 1u << 2;
constexpr std::uint32_t FlagCompressed = 1u << 16;
constexpr Int64 MaxCapacity = Int64(1) << 42;       // sectors: 2 PiB
constexpr Int64 MaxGrainSize = 65536;               // sectors: 32 MiB
constexpr Int64 MaxGTEsPerGT = 512;
constexpr qint64 MaxDescriptorBytes = 1024 * 1024;
constexpr int MaxExtents = 4096;

void SetError(QString *Error, const QString &Text)
{
    if (Error)
        *Error = Text;
}

void AppendRun(std::vector<TVMwareGrain> &Runs, Int64 Virtual, Int64 File, Int64 Count)
{
    if (!Runs.empty()) {
        TVMwareGrain &last = Runs.back();
        const bool bothZero = last.FileSector < 0 && File < 0;
        const bool contiguous = last.FileSector >= 0 && File >= 0 && last.FileSector + last.SectorsCount == File;
        if (bothZero || contiguous) {
            last.SectorsCount += Count;
            return;
        }
    }
    Runs.push_back({Virtual, File < 0 ? -1 : File, Count});
}

}  // namespace

bool HasSparseMagic(plendor::DataSource &File)
{
    std::uint8_t b[4];
    return File.ReadAt(0, b, 4).Bytes == 4 && GetLE32(b) == SparseMagic;
}

bool ReadSparseHeader(plendor::DataSource &File, TSparseHeader &Header, QString *Error)
{
    std::uint8_t h[512];
    if (File.ReadAt(0, h, sizeof h).Bytes != sizeof h) {
        SetError(Error, QStringLiteral("the sparse extent header cannot be read"));
        return false;
    }
    if (GetLE32(h) != SparseMagic) {
        SetError(Error, QStringLiteral("not a sparse extent"));
        return false;
    }
    const std::uint32_t version = GetLE32(h + 4);
    const std::uint32_t flags = GetLE32(h + 8);
    const std::uint64_t capacity = GetLE64(h + 12);
    const std::uint64_t grain = GetLE64(h + 20);
    const std::uint32_t gtes = GetLE32(h + 44);
    const std::uint64_t gd = GetLE64(h + 56);
    if (version < 1 || version > 3) {
        SetError(Error, QStringLiteral("unknown sparse extent version %1").arg(version));
        return false;
    }
    if ((flags & FlagCompressed) || GetLE16(h + 77) != 0) {
        SetError(Error, QStringLiteral("compressed (stream-optimised) extents are not supported"));
        return false;
    }
    if (capacity == 0 || capacity > std::uint64_t(MaxCapacity) || grain == 0 || grain > std::uint64_t(MaxGrainSize) ||
        (grain & (grain - 1)) != 0 || gtes == 0 || gtes > std::uint32_t(MaxGTEsPerGT) || gd == 0 ||
        gd > std::uint64_t(INT64_MAX / 512)) {
        SetError(Error, QStringLiteral("the sparse extent header holds impossible values"));
        return false;
    }
    Header.Capacity = Int64(capacity);
    Header.GrainSize = Int64(grain);
    Header.GTEsPerGT = Int64(gtes);
    Header.GrainDirectory = Int64(gd);
    Header.ZeroedGrains = (flags & FlagZeroedGrains) != 0;
    return true;
}

bool BuildSparseRuns(plendor::DataSource &File, const TSparseHeader &Header, Int64 SectorsCount,
                     std::vector<TVMwareGrain> &Runs)
{
    Runs.clear();
    const Int64 fileSize = File.Size();
    if (SectorsCount <= 0 || SectorsCount > MaxCapacity || fileSize <= 0 || Header.GrainSize <= 0 ||
        Header.GTEsPerGT <= 0)
        return false;
    const Int64 grain = Header.GrainSize;
    const Int64 tableSpan = grain * Header.GTEsPerGT;  // sectors one grain table maps
    const Int64 tables = (SectorsCount + tableSpan - 1) / tableSpan;
    const Int64 fileSectors = fileSize / 512;
    // A sound extent has no more runs than grains of data it stores, twice over with the
    // unallocated stretches between them.
    const std::size_t maxRuns = static_cast<std::size_t>(2 * (fileSectors / grain) + 2);

    if (Header.GrainDirectory > fileSectors || tables > (fileSize - Header.GrainDirectory * 512) / 4)
        return false;
    std::vector<std::uint8_t> gd(static_cast<std::size_t>(tables) * 4);
    if (File.ReadAt(std::uint64_t(Header.GrainDirectory) * 512, gd.data(), gd.size()).Bytes != gd.size())
        return false;
    std::vector<std::uint8_t> gt(static_cast<std::size_t>(Header.GTEsPerGT) * 4);
    for (Int64 k = 0; k < tables; ++k) {
        const Int64 tableStart = k * tableSpan;
        const Int64 tableSectors = std::min(tableSpan, SectorsCount - tableStart);
        const std::uint32_t gtSector = GetLE32(&gd[std::size_t(k) * 4]);
        if (gtSector == 0) {
            AppendRun(Runs, tableStart, -1, tableSectors);
            continue;
        }
        if (Int64(gtSector) > fileSectors || Int64(gt.size()) > fileSize - Int64(gtSector) * 512 ||
            File.ReadAt(std::uint64_t(gtSector) * 512, gt.data(), gt.size()).Bytes != gt.size()) {
            Runs.clear();
            return false;
        }
        for (Int64 i = 0; i * grain < tableSectors; ++i) {
            const Int64 virt = tableStart + i * grain;
            const Int64 count = std::min(grain, SectorsCount - virt);
            const std::uint32_t v = GetLE32(&gt[std::size_t(i) * 4]);
            if (v == 0 || (v == 1 && Header.ZeroedGrains)) {
                AppendRun(Runs, virt, -1, count);
            } else if (Int64(v) > fileSectors - count) {
                Runs.clear();  // grain data past the end of the file
                return false;
            } else {
                AppendRun(Runs, virt, v, count);
            }
            if (Runs.size() > maxRuns) {
                Runs.clear();
                return false;
            }
        }
    }
    return true;
}

bool ParseDescriptor(const QByteArray &Text, std::vector<TExtentLine> &Extents)
{
    Extents.clear();
    static const QRegularExpression line(
        QStringLiteral(R"re(^\s*(RW|RDONLY|NOACCESS)\s+(\d{1,18})\s+([A-Za-z]+)(?:\s+"([^"]*)"(?:\s+(\d{1,18}))?)?\s*$)re"));
    for (const QByteArray &raw : Text.split('\n')) {
        if (Extents.size() >= std::size_t(MaxExtents))
            break;
        const auto m = line.match(QString::fromUtf8(raw).trimmed());
        if (!m.hasMatch())
            continue;
        TExtentLine e;
        e.SectorsCount = m.captured(2).toLongLong();
        e.Type = m.captured(3).toUpper();
        e.FileName = m.captured(4).trimmed();
        e.Offset = m.captured(5).isEmpty() ? 0 : m.captured(5).toLongLong();
        Extents.push_back(e);
    }
    return !Extents.empty();
}

QString ResolveExtentPath(const QString &DescriptorFolder, const QString &FileName)
{
    if (FileName.isEmpty() || FileName.startsWith(u'/') || FileName.contains(u'\\') || FileName.contains(QChar(0)))
        return {};
    for (const QString &part : FileName.split(u'/'))
        if (part == QLatin1String(".."))
            return {};
    const QString folder = QFileInfo(DescriptorFolder).canonicalFilePath();
    const QString path = QFileInfo(QDir(DescriptorFolder).filePath(FileName)).canonicalFilePath();
    if (folder.isEmpty() || path.isEmpty() || !path.startsWith(folder + u'/'))
        return {};
    return path;
}

Int64 OpenImage(const QString &Path, TVMwareInfo &Info, QString *Error)
{
    Info = TVMwareInfo{};
    Info.Drive = Path;
    Info.GrainSize = 128;
    auto file = plendor::RawSource::Open(Path.toStdString());
    if (!file) {
        SetError(Error, QStringLiteral("the image cannot be opened"));
        return -1;
    }
    if (HasSparseMagic(*file)) {
        TSparseHeader h;
        if (!ReadSparseHeader(*file, h, Error))
            return -1;
        TVMwareFile ext;
        ext.StartingSector = 0;
        ext.SectorsCount = h.Capacity;
        ext.strPath = Path;
        if (!BuildSparseRuns(*file, h, h.Capacity, ext.Grains)) {
            SetError(Error, QStringLiteral("the grain tables are damaged"));
            return -1;
        }
        Info.GrainSize = static_cast<int>(h.GrainSize);
        Info.Files.push_back(std::move(ext));
        return h.Capacity * 512;
    }

    if (file->Size() > MaxDescriptorBytes) {
        SetError(Error, QStringLiteral("neither a sparse extent nor a descriptor"));
        return -1;
    }
    QByteArray text(static_cast<int>(std::max<std::int64_t>(0, file->Size())), '\0');
    text.resize(static_cast<int>(file->ReadAt(0, text.data(), text.size()).Bytes));
    std::vector<TExtentLine> lines;
    if (!ParseDescriptor(text, lines)) {
        SetError(Error, QStringLiteral("the descriptor lists no extent"));
        return -1;
    }
    const QString folder = QFileInfo(Path).absolutePath();
    Int64 total = 0;
    bool grainSet = false;
    for (const TExtentLine &l : lines) {
        if (l.SectorsCount <= 0 || l.SectorsCount > MaxCapacity - total) {
            SetError(Error, QStringLiteral("the descriptor's extent sizes are impossible"));
            return -1;
        }
        TVMwareFile ext;
        ext.StartingSector = total;
        ext.SectorsCount = l.SectorsCount;
        if (l.Type == QLatin1String("ZERO")) {
            ext.Grains.push_back({0, -1, l.SectorsCount});
        } else if (l.Type == QLatin1String("SPARSE") || l.Type == QLatin1String("VMFSSPARSE") ||
                   l.Type == QLatin1String("FLAT") || l.Type == QLatin1String("VMFS")) {
            ext.strPath = ResolveExtentPath(folder, l.FileName);
            if (ext.strPath.isEmpty()) {
                SetError(Error, QStringLiteral("extent \"%1\" does not lie in the image's folder").arg(l.FileName));
                return -1;
            }
            // Runs stay empty for an extent that cannot be read: its sectors then fail to read.
            if (auto ef = plendor::RawSource::Open(ext.strPath.toStdString())) {
                const bool flat = l.Type == QLatin1String("FLAT") || l.Type == QLatin1String("VMFS");
                if (flat) {
                    if (l.Offset >= 0 && l.Offset <= INT64_MAX / 512 - l.SectorsCount)
                        ext.Grains.push_back({0, l.Offset, l.SectorsCount});
                } else {
                    TSparseHeader h;
                    if (ReadSparseHeader(*ef, h) && BuildSparseRuns(*ef, h, l.SectorsCount, ext.Grains) &&
                        !grainSet) {
                        Info.GrainSize = static_cast<int>(h.GrainSize);
                        grainSet = true;
                    }
                }
            }
        } else {
            SetError(Error, QStringLiteral("extents of type %1 are not supported").arg(l.Type));
            return -1;
        }
        total += l.SectorsCount;
        Info.Files.push_back(std::move(ext));
    }
    return total * 512;
}

Int64 ReadImageFrom(const TVMwareInfo &Info, const std::vector<plendor::DataSource *> &Files, Int64 Sector,
                    int Count, void *Buffer, int BytesPerSector, int *Error)
{
    if (Error)
        *Error = 0;
    if (Sector < 0 || Count <= 0 || BytesPerSector <= 0 || !Buffer || Sector > INT64_MAX / BytesPerSector) {
        if (Error)
            *Error = EINVAL;
        return 0;
    }
    auto *out = static_cast<std::uint8_t *>(Buffer);
    const Int64 total = Int64(Count) * BytesPerSector;
    Int64 pos = Sector * BytesPerSector;  // byte position in the virtual disk
    Int64 done = 0;
    std::size_t e = 0;
    while (done < total) {
        while (e < Info.Files.size() &&
               (Info.Files[e].StartingSector + Info.Files[e].SectorsCount) * 512 <= pos)
            ++e;
        if (e >= Info.Files.size() || Info.Files[e].StartingSector * 512 > pos)
            break;  // the end of the virtual disk
        const TVMwareFile &ext = Info.Files[e];
        const Int64 rel = pos - ext.StartingSector * 512;  // bytes into the extent
        const Int64 relSector = rel / 512;
        auto run = std::upper_bound(ext.Grains.begin(), ext.Grains.end(), relSector,
                                    [](Int64 s, const TVMwareGrain &g) { return s < g.VirtualSector; });
        if (run == ext.Grains.begin() || relSector >= (run - 1)->VirtualSector + (run - 1)->SectorsCount) {
            if (Error)
                *Error = EIO;  // an extent whose tables could not be read
            break;
        }
        --run;
        const Int64 runEnd = (run->VirtualSector + run->SectorsCount) * 512;
        const Int64 n = std::min(total - done, runEnd - rel);
        if (run->FileSector < 0) {
            std::memset(out + done, 0, static_cast<std::size_t>(n));
        } else {
            plendor::DataSource *src = e < Files.size() ? Files[e] : nullptr;
            if (!src) {
                if (Error)
                    *Error = ENOENT;
                break;
            }
            const Int64 offset = run->FileSector * 512 + (rel - run->VirtualSector * 512);
            const auto r = src->ReadAt(std::uint64_t(offset), out + done, std::size_t(n));
            done += Int64(r.Bytes);
            pos += Int64(r.Bytes);
            if (Int64(r.Bytes) != n) {
                if (Error)
                    *Error = r.Error ? r.Error : EIO;  // the extent file ends before its data
                break;
            }
            continue;
        }
        done += n;
        pos += n;
    }
    return done;
}

namespace {

// Extent files kept open between reads.
std::map<QString, std::unique_ptr<plendor::RawSource>> &OpenExtents()
{
    static std::map<QString, std::unique_ptr<plendor::RawSource>> files;
    return files;
}

}  // namespace

Int64 ReadImage(const TVMwareInfo &Info, Int64 Sector, int Count, void *Buffer, int BytesPerSector, int *Error)
{
    auto &open = OpenExtents();
    std::vector<plendor::DataSource *> files;
    files.reserve(Info.Files.size());
    for (const TVMwareFile &f : Info.Files) {
        plendor::DataSource *src = nullptr;
        if (!f.strPath.isEmpty()) {
            auto it = open.find(f.strPath);
            if (it == open.end()) {
                if (open.size() >= 256)
                    open.clear();
                auto s = plendor::RawSource::Open(f.strPath.toStdString());
                it = s ? open.emplace(f.strPath, std::move(s)).first : open.end();
            }
            if (it != open.end())
                src = it->second.get();
        }
        files.push_back(src);
    }
    return ReadImageFrom(Info, files, Sector, Count, Buffer, BytesPerSector, Error);
}

Int64 MountImage(TDrives &aDrives, const QString &FileName)
{
    TVMwareInfo info;
    const Int64 capacity = OpenImage(FileName, info);
    if (capacity < 0)
        return -1;
    OpenExtents().clear();
    aDrives.VMwares.push_back(std::move(info));
    return capacity;
}

}  // namespace VMware

void TDrives::FillVMwareStructure(int aDriveNumber)
{
    if (IsWrongNumber(aDriveNumber))
        return;
    const QString drive = List[aDriveNumber].Drive;
    for (TVMwareInfo &v : VMwares) {
        if (v.Drive != drive)
            continue;
        // Extent files may have changed on disk since mounting: read their tables again.
        TVMwareInfo fresh;
        if (VMware::OpenImage(drive, fresh) >= 0 && fresh.Files.size() == v.Files.size())
            v = std::move(fresh);
        VMware::OpenExtents().clear();
        return;
    }
}
