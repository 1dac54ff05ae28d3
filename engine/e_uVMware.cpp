/*
 * Opens VMware disk images and reads the bytes of their virtual disks. OpenImage treats the file
 * either as a monolithic sparse extent or as a text descriptor, and for every extent builds an
 * ordered list of runs that map virtual sectors to sectors of the extent file, or to -1 for
 * stretches that read as zeros, checking headers and tables against the file's size first. Source
 * serves reads and data searches by finding the extent by its StartingSector, then the run inside
 * it, and reading through a per-extent DataSource given by a callback. ReadImage and NextImageData
 * take those sources from a process-wide cache of open extent files, which MountImage and
 * FillVMwareStructure empty after the runs are built again; ReadImageFrom takes sources the caller
 * has already opened.
 */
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
// Upper bounds for values taken from headers and descriptors; they keep every sector count times
// 512 well inside Int64 (2^42 sectors are 2^51 bytes) and keep table buffers small.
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

// Callers append runs in increasing virtual order with no gaps, so only the file side is checked:
// two zero runs merge, and so do two mapped runs that follow each other in the file. Example: last
// {0, 100, 128} and new (128, 228, 128) become {0, 100, 256}; new (128, 300, 128) starts a second
// run. Any negative File is stored as -1.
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
    // A file shorter than 4 bytes is not a sparse extent.
    return File.ReadAt(0, b, 4).Bytes == 4 && GetLE32(b) == SparseMagic;
}

bool ReadSparseHeader(plendor::DataSource &File, TSparseHeader &Header, QString *Error)
{
    std::uint8_t h[512];
    // The whole 512-byte header must be present, even though the fields read lie in its first 64
    // bytes.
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
    // The compressed flag and a nonzero 16-bit value at byte 77 both refuse the extent.
    if ((flags & FlagCompressed) || GetLE16(h + 77) != 0) {
        SetError(Error, QStringLiteral("compressed (stream-optimised) extents are not supported"));
        return false;
    }
    // The grain size must be a power of two: 128 & 127 is 0 and passes, while 96 & 95 is 64 and is
    // refused. The directory sector must stay small enough that times 512 it cannot overflow
    // Int64.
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

// Header fields are checked again here because callers may pass any header. Example: grain 128 and
// 512 entries per table give a table span of 65536 sectors, so an extent of 100000 sectors needs 2
// directory entries, the second covering 34464 sectors.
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

    // The directory must start inside the file, and its tables × 4 bytes must fit after that
    // start; the remaining byte count is divided by 4 rather than multiplying, so nothing
    // overflows.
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
        // A directory entry of 0 leaves a whole table unallocated: one zero run covers its
        // sectors.
        if (gtSector == 0) {
            AppendRun(Runs, tableStart, -1, tableSectors);
            continue;
        }
        // The whole grain table must lie inside the file before it is read; any failure drops the
        // runs built so far.
        if (Int64(gtSector) > fileSectors || Int64(gt.size()) > fileSize - Int64(gtSector) * 512 ||
            File.ReadAt(std::uint64_t(gtSector) * 512, gt.data(), gt.size()).Bytes != gt.size()) {
            Runs.clear();
            return false;
        }
        // The loop stops after the grain that reaches the table's end, and count shortens the
        // extent's last grain. Continuing the example: the second table starts at 65536 with 34464
        // sectors, so i runs from 0 to 269, and the last grain starts at 99968 with count 32.
        for (Int64 i = 0; i * grain < tableSectors; ++i) {
            const Int64 virt = tableStart + i * grain;
            const Int64 count = std::min(grain, SectorsCount - virt);
            const std::uint32_t v = GetLE32(&gt[std::size_t(i) * 4]);
            // An entry of 1 reads as zeros only when the header sets the zeroed-grains flag;
            // otherwise it is taken as a file sector like any other entry.
            if (v == 0 || (v == 1 && Header.ZeroedGrains)) {
                AppendRun(Runs, virt, -1, count);
            } else if (Int64(v) > fileSectors - count) {
                Runs.clear();  // grain data past the end of the file
                return false;
            } else {
                AppendRun(Runs, virt, v, count);
            }
            // A table that splits the extent into more runs than the file could hold grains for is
            // taken as damaged.
            if (Runs.size() > maxRuns) {
                Runs.clear();
                return false;
            }
        }
    }
    return true;
}

// Each line must be an access mode, a sector count of 1 to 18 digits (always fits in a long long),
// a type word and optionally a quoted name with an optional offset. Other lines, such as comments
// and disk database entries, are skipped. Types are upper-cased so that OpenImage compares them
// without regard to case; a missing offset is 0 and a line without a name gets an empty FileName.
// At most MaxExtents lines are kept.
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
    // Empty, absolute, backslashed or NUL-containing names are refused before any path is built,
    // then any ".." component.
    if (FileName.isEmpty() || FileName.startsWith(u'/') || FileName.contains(u'\\') || FileName.contains(QChar(0)))
        return {};
    for (const QString &part : FileName.split(u'/'))
        if (part == QLatin1String(".."))
            return {};
    // canonicalFilePath resolves symbolic links and is empty for a path that does not exist, so a
    // missing extent or a link leading outside the folder is refused here. The trailing '/' in the
    // prefix keeps folder "/a/b" from accepting "/a/bc/x".
    const QString folder = QFileInfo(DescriptorFolder).canonicalFilePath();
    const QString path = QFileInfo(QDir(DescriptorFolder).filePath(FileName)).canonicalFilePath();
    if (folder.isEmpty() || path.isEmpty() || !path.startsWith(folder + u'/'))
        return {};
    return path;
}

namespace {

// Turns the errno-style code from RawSource::Open into text for an error message, with its own
// wording for the two cases the user is most likely to meet.
QString OpenFailureText(int e)
{
    if (e == plendor::RawSource::NotFileOrDevice)
        return QStringLiteral("it is not a regular file (a pipe, a socket or a character device)");
    if (e == EISDIR)
        return QStringLiteral("it is a folder");
    return QString::fromLocal8Bit(std::strerror(e));
}

// Opens, checks and maps one extent that has a file. False with Error set when the extent
// cannot be read as the descriptor describes it.
bool OpenExtent(const QString &Folder, const TExtentLine &Line, TVMwareFile &Ext, int &GrainSize, bool &GrainSet,
                QString *Error)
{
    const QString name = QStringLiteral("extent \"%1\"").arg(Line.FileName);
    Ext.strPath = ResolveExtentPath(Folder, Line.FileName);
    // Tells a missing extent from one refused for its location. exists() follows links, so a
    // dangling link is reported as not lying in the folder rather than as missing.
    if (Ext.strPath.isEmpty()) {
        const bool plain = !Line.FileName.isEmpty() && !Line.FileName.contains(QChar(0));
        const QFileInfo named(plain ? QDir(Folder).filePath(Line.FileName) : Folder);
        SetError(Error, plain && !named.exists() && !named.isSymLink()
                            ? QStringLiteral("%1 does not exist").arg(name)
                            : QStringLiteral("%1 does not lie in the image's folder").arg(name));
        return false;
    }
    int error = 0;
    const auto file = plendor::RawSource::Open(Ext.strPath.toStdString(), &error);
    if (!file) {
        SetError(Error, QStringLiteral("%1 cannot be opened: %2").arg(name, OpenFailureText(error)));
        return false;
    }
    const bool flat = Line.Type == QLatin1String("FLAT") || Line.Type == QLatin1String("VMFS");
    if (flat) {
        // A flat extent holds its sectors one after another from Offset; every one of them
        // must be in the file, or the disk would read past it.
        const Int64 size = file->Size();
        // Offset + SectorsCount is bounded by INT64_MAX / 512 before the multiplication. Example:
        // Offset 0 and 2097152 sectors need a file of at least 1 GiB.
        if (Line.Offset < 0 || Line.Offset > INT64_MAX / 512 - Line.SectorsCount || size < 0 ||
            (Line.Offset + Line.SectorsCount) * 512 > size) {
            SetError(Error, QStringLiteral("%1 should hold %2 sectors from sector %3, but the file holds %4 bytes")
                                .arg(name)
                                .arg(Line.SectorsCount)
                                .arg(Line.Offset)
                                .arg(size));
            return false;
        }
        // A flat extent becomes a single run from virtual sector 0 to its file's sectors from
        // Offset.
        Ext.Grains.push_back({0, Line.Offset, Line.SectorsCount});
        return true;
    }
    // Sparse extents are read only from regular files; a device passes only as a flat extent.
    if (file->IsBlockDevice()) {
        SetError(Error, QStringLiteral("%1 is a device, not a sparse extent file").arg(name));
        return false;
    }
    TSparseHeader h;
    QString why;
    if (!ReadSparseHeader(*file, h, &why)) {
        SetError(Error, QStringLiteral("%1: %2").arg(name, why));
        return false;
    }
    if (!BuildSparseRuns(*file, h, Line.SectorsCount, Ext.Grains)) {
        SetError(Error, QStringLiteral("%1: the grain tables are damaged").arg(name));
        return false;
    }
    // The grain size reported for the image is that of the first sparse extent; later ones do not
    // change it.
    if (!GrainSet) {
        GrainSize = static_cast<int>(h.GrainSize);
        GrainSet = true;
    }
    return true;
}

}  // namespace

Int64 OpenImage(const QString &Path, TVMwareInfo &Info, QString *Error)
{
    // Info is reset first, so a failed open leaves only Drive and the default grain size of 128,
    // which stays when the image has no sparse extent.
    Info = TVMwareInfo{};
    Info.Drive = Path;
    Info.GrainSize = 128;
    int openError = 0;
    auto file = plendor::RawSource::Open(Path.toStdString(), &openError);
    if (!file) {
        SetError(Error, QStringLiteral("the image cannot be opened: %1").arg(OpenFailureText(openError)));
        return -1;
    }
    // A monolithic sparse image is a single extent covering its capacity, whose file is the image
    // itself.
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

    // A file larger than 1 MiB that lacks the sparse magic is refused without being read.
    if (file->Size() > MaxDescriptorBytes) {
        SetError(Error, QStringLiteral("neither a sparse extent nor a descriptor"));
        return -1;
    }
    QByteArray text(static_cast<int>(std::max<std::int64_t>(0, file->Size())), '\0');
    // The text is cut to the bytes actually read, so a short read leaves no trailing NULs to
    // parse.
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
        // total never exceeds MaxCapacity; comparing against MaxCapacity - total avoids
        // overflowing the sum. Example: with total at MaxCapacity - 10, an extent of 11 sectors is
        // refused.
        if (l.SectorsCount <= 0 || l.SectorsCount > MaxCapacity - total) {
            SetError(Error, QStringLiteral("the descriptor's extent sizes are impossible"));
            return -1;
        }
        TVMwareFile ext;
        // Extents lie one after another in descriptor order, which is the sorted, gapless order
        // ExtentAt and Source rely on.
        ext.StartingSector = total;
        ext.SectorsCount = l.SectorsCount;
        // A zero extent has no file: its single run reads as zeros and its empty strPath makes
        // OpenExtentFile return nullptr.
        if (l.Type == QLatin1String("ZERO")) {
            ext.Grains.push_back({0, -1, l.SectorsCount});
        } else if (l.Type == QLatin1String("SPARSE") || l.Type == QLatin1String("VMFSSPARSE") ||
                   l.Type == QLatin1String("FLAT") || l.Type == QLatin1String("VMFS")) {
            if (!OpenExtent(folder, l, ext, Info.GrainSize, grainSet, Error))
                return -1;
        } else {
            SetError(Error, QStringLiteral("extents of type %1 are not supported").arg(l.Type));
            return -1;
        }
        total += l.SectorsCount;
        Info.Files.push_back(std::move(ext));
    }
    return total * 512;
}

namespace {

// The extent holding virtual byte Pos (extents are in disk order), or Files.size().
std::size_t ExtentAt(const TVMwareInfo &Info, std::uint64_t Pos)
{
    // upper_bound finds the first extent starting after the sector, and the one before it holds
    // the sector if the sector lies before its end. Example: extents at 0 (1000 sectors) and 1000
    // (500 sectors); sector 1200 gives end(), one back is index 1, and 1200 < 1500, so 1.
    const std::uint64_t sector = Pos / 512;
    auto it = std::upper_bound(Info.Files.begin(), Info.Files.end(), sector, [](std::uint64_t s, const TVMwareFile &f) {
        return s < std::uint64_t(f.StartingSector);
    });
    if (it == Info.Files.begin())
        return Info.Files.size();
    --it;
    if (sector >= std::uint64_t(it->StartingSector + it->SectorsCount))
        return Info.Files.size();
    return std::size_t(it - Info.Files.begin());
}

// The run of Ext holding relative sector RelSector, or Grains.end().
std::vector<TVMwareGrain>::const_iterator RunAt(const TVMwareFile &Ext, Int64 RelSector)
{
    // Same search over an extent's runs, which start at relative sector 0 and follow each other
    // without gaps when built by OpenImage, so end() comes only for a sector outside the extent.
    auto run = std::upper_bound(Ext.Grains.begin(), Ext.Grains.end(), RelSector,
                                [](Int64 s, const TVMwareGrain &g) { return s < g.VirtualSector; });
    if (run == Ext.Grains.begin() || RelSector >= (run - 1)->VirtualSector + (run - 1)->SectorsCount)
        return Ext.Grains.end();
    return run - 1;
}

}  // namespace

Source::Source(const TVMwareInfo &Info, TExtentFiles Files) : m_info(Info), m_files(std::move(Files)) {}

std::int64_t Source::Size() const
{
    // The disk ends where the last extent ends; extents are in order and contiguous.
    return m_info.Files.empty() ? 0 : (m_info.Files.back().StartingSector + m_info.Files.back().SectorsCount) * 512;
}

// Copies at most one run per pass, either zeros or bytes from the extent file. Reaching the end of
// the disk stops with fewer bytes and no error; any failure keeps the bytes already copied and
// sets Error.
plendor::ReadResult Source::ReadAt(std::uint64_t offset, void *buffer, std::size_t size)
{
    plendor::ReadResult r;
    auto *out = static_cast<std::uint8_t *>(buffer);
    while (r.Bytes < size) {
        const std::uint64_t pos = offset + r.Bytes;
        // Keeps pos small enough that the Int64 conversion and sector arithmetic below cannot
        // overflow.
        if (pos > std::uint64_t(MaxCapacity) * 512)
            break;
        const std::size_t e = ExtentAt(m_info, pos);
        if (e >= m_info.Files.size())
            break;  // the end of the virtual disk
        const TVMwareFile &ext = m_info.Files[e];
        // Example: an extent starting at sector 1000 and pos 512300 give rel 300 bytes, in
        // relative sector 0.
        const Int64 rel = Int64(pos) - ext.StartingSector * 512;  // bytes into the extent
        const auto run = RunAt(ext, rel / 512);
        if (run == ext.Grains.end()) {
            r.Error = EIO;  // an extent whose tables could not be read
            break;
        }
        const Int64 runEnd = (run->VirtualSector + run->SectorsCount) * 512;
        // Never past the run's end nor past what the caller still wants.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(size - r.Bytes, std::uint64_t(runEnd - rel)));
        if (run->FileSector < 0) {
            std::memset(out + r.Bytes, 0, n);
            r.Bytes += n;
            continue;
        }
        // The source is asked for only on mapped runs, so zero runs read even where no extent file
        // opens.
        plendor::DataSource *src = m_files ? m_files(e) : nullptr;
        if (!src) {
            r.Error = ENOENT;
            break;
        }
        // Example: a run at virtual sector 128 mapped to file sector 2048, with rel 66000, reads
        // from 2048 × 512 + (66000 − 65536) = 1049040.
        const Int64 at = run->FileSector * 512 + (rel - run->VirtualSector * 512);
        const auto got = src->ReadAt(std::uint64_t(at), out + r.Bytes, n);
        r.Bytes += got.Bytes;
        if (got.Bytes != n) {
            r.Error = got.Error ? got.Error : EIO;  // the extent file ends before its data
            break;
        }
    }
    return r;
}

plendor::DataRange Source::NextData(std::uint64_t offset)
{
    std::uint64_t pos = offset;
    // An offset past the disk's end gives Files.size(), and the empty range is returned.
    for (std::size_t e = ExtentAt(m_info, pos); e < m_info.Files.size(); ++e) {
        const TVMwareFile &ext = m_info.Files[e];
        const std::uint64_t extStart = std::uint64_t(ext.StartingSector) * 512;
        // After the first extent the search starts at each extent's own first byte.
        pos = std::max(pos, extStart);
        const Int64 relSector = Int64((pos - extStart) / 512);
        auto run = RunAt(ext, relSector);
        // When the position lies in no run, the search starts at the next run after it.
        if (run == ext.Grains.end())
            run = std::upper_bound(ext.Grains.begin(), ext.Grains.end(), relSector,
                                   [](Int64 s, const TVMwareGrain &g) { return s < g.VirtualSector; });
        for (; run != ext.Grains.end(); ++run) {
            if (run->FileSector < 0)
                continue;  // unallocated grains, a zero extent
            const std::uint64_t runStart = extStart + std::uint64_t(run->VirtualSector) * 512;
            const std::uint64_t runEnd = runStart + std::uint64_t(run->SectorsCount) * 512;
            const std::uint64_t from = std::max(pos, runStart);
            if (from >= runEnd)
                continue;
            // Allocated grains and flat extents can still lie in holes of their file.
            // An extent file that cannot be opened (gone since mounting) has nothing to read:
            // its reads fail, and a search has nothing to find there.
            plendor::DataSource *src = m_files ? m_files(e) : nullptr;
            // break leaves only this extent; the search goes on in the next one.
            if (!src)
                break;
            const std::uint64_t fileBase = std::uint64_t(run->FileSector) * 512;
            const std::uint64_t fileFrom = fileBase + (from - runStart);
            const std::uint64_t fileEnd = fileBase + (runEnd - runStart);
            const plendor::DataRange d = src->NextData(fileFrom);
            // A hole running through the end of the run moves the search to the next run.
            if (d.empty() || d.Start >= fileEnd)
                continue;
            const std::uint64_t start = std::max(d.Start, fileFrom);
            // The file range is mapped back to virtual bytes and cut at the run's end, so the
            // range never spans runs.
            return {runStart + (start - fileBase), runStart + (std::min(d.End, fileEnd) - fileBase)};
        }
    }
    return {};
}

Int64 ReadImageFrom(const TVMwareInfo &Info, const std::vector<plendor::DataSource *> &Files, Int64 Sector,
                    int Count, void *Buffer, int BytesPerSector, int *Error)
{
    if (Error)
        *Error = 0;
    // Checking Sector against INT64_MAX / BytesPerSector keeps the byte offset below from
    // overflowing.
    if (Sector < 0 || Count <= 0 || BytesPerSector <= 0 || !Buffer || Sector > INT64_MAX / BytesPerSector) {
        if (Error)
            *Error = EINVAL;
        return 0;
    }
    // Extent e reads from Files[e]; a missing or null entry makes reads of mapped runs fail with
    // ENOENT.
    Source src(Info, [&Files](std::size_t e) { return e < Files.size() ? Files[e] : nullptr; });
    const auto r = src.ReadAt(std::uint64_t(Sector) * std::uint64_t(BytesPerSector), Buffer,
                              std::size_t(Count) * std::size_t(BytesPerSector));
    if (Error)
        *Error = r.Error;
    return Int64(r.Bytes);
}

namespace {

// Extent files kept open between reads; an entry without a source is a file that could not
// be opened, so that it is not tried again on every read.
std::map<QString, std::unique_ptr<plendor::RawSource>> &OpenExtents()
{
    // Shared by every mounted image and keyed by canonical extent path.
    static std::map<QString, std::unique_ptr<plendor::RawSource>> files;
    return files;
}

plendor::DataSource *OpenExtentFile(const TVMwareInfo &Info, std::size_t e)
{
    // Out-of-range extents and zero extents (empty path) have no file.
    if (e >= Info.Files.size() || Info.Files[e].strPath.isEmpty())
        return nullptr;
    auto &open = OpenExtents();
    auto it = open.find(Info.Files[e].strPath);
    if (it == open.end()) {
        // Bounded, for images of many extents: forgetting all is fine, each read or query
        // touches only the few extents it covers.
        if (open.size() >= 256)
            open.clear();
        // A failed open is stored as an empty pointer, so the failure is remembered until the map
        // is cleared.
        it = open.emplace(Info.Files[e].strPath, plendor::RawSource::Open(Info.Files[e].strPath.toStdString())).first;
    }
    return it->second.get();
}

}  // namespace

Int64 ReadImage(const TVMwareInfo &Info, Int64 Sector, int Count, void *Buffer, int BytesPerSector, int *Error)
{
    if (Error)
        *Error = 0;
    if (Sector < 0 || Count <= 0 || BytesPerSector <= 0 || !Buffer || Sector > INT64_MAX / BytesPerSector) {
        if (Error)
            *Error = EINVAL;
        return 0;
    }
    // Same as ReadImageFrom, except extent files come from the shared cache.
    Source src(Info, [&Info](std::size_t e) { return OpenExtentFile(Info, e); });
    const auto r = src.ReadAt(std::uint64_t(Sector) * std::uint64_t(BytesPerSector), Buffer,
                              std::size_t(Count) * std::size_t(BytesPerSector));
    if (Error)
        *Error = r.Error;
    return Int64(r.Bytes);
}

plendor::DataRange NextImageData(const TVMwareInfo &Info, std::uint64_t Offset)
{
    Source src(Info, [&Info](std::size_t e) { return OpenExtentFile(Info, e); });
    return src.NextData(Offset);
}

Int64 MountImage(TDrives &aDrives, const QString &FileName, QString *Error)
{
    TVMwareInfo info;
    const Int64 capacity = OpenImage(FileName, info, Error);
    if (capacity < 0)
        return -1;
    // Cleared only after a successful open, so every extent file is opened afresh for the new
    // runs.
    OpenExtents().clear();
    aDrives.VMwares.push_back(std::move(info));
    return capacity;
}

}  // namespace VMware

void TDrives::FillVMwareStructure(int aDriveNumber)
{
    if (IsWrongNumber(aDriveNumber))
        return;
    // Only the first image entry with this drive's path is rebuilt.
    const QString drive = List[aDriveNumber].Drive;
    for (TVMwareInfo &v : VMwares) {
        if (v.Drive != drive)
            continue;
        // Extent files may have changed on disk since mounting: read their tables again.
        TVMwareInfo fresh;
        // The old runs stay when the image no longer opens or now has a different number of
        // extents; the cache is cleared either way.
        if (VMware::OpenImage(drive, fresh) >= 0 && fresh.Files.size() == v.Files.size())
            v = std::move(fresh);
        VMware::OpenExtents().clear();
        return;
    }
}
