// Reading a found NTFS file's streams and listing its sectors.
//
// A stream is found by the walk over the file's records: stream k is the k-th attribute
// met that starts a stream (a resident one, or a non-resident one at VCN 0), -1 the main
// unnamed $DATA. Its runs are gathered over every extent of the attribute, so a stream
// continued in extension records reads through. The last stream's map is cached, keyed by
// volume, record and stream, so sequential pieces of one stream decode its runs once.
#include "engine/ntfs/e_uNTFS.h"

#include "engine/e_uDrives.h"
#include "engine/ntfs/e_NtfsRecordWalk.h"
#include "platform/lznt1.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace ntfs;

namespace {

constexpr Int64 kMaxRead = 1 << 20;

bool isMainData(Bytes record, const TAttribute &a)
{
    if (a.Type != atData)
        return false;
    if (a.NameLength == 0)
        return true;
    const QString name = a.Name(record).trimmed();
    return name.isEmpty() || name == QLatin1String("$DATA");
}

}  // namespace

bool TNTFS::FindStream(int aDriveNumber, const TFile &aFile, Int64 RecordSector, int ADSNumber, TStreamMap &out)
{
    out = TStreamMap{};
    const TDriveInfo &d = Drives.List[aDriveNumber];
    const Int64 cs = Int64(GetSectorsPerCluster(d)) * d.BytesPerSector;
    int counter = -1;
    Cardinal type = 0;
    QString name;
    bool started = false;
    const auto result = TNTFSWalk::Walk(
        *this, d, aDriveNumber, aFile.FileInfo.FirstCluster, RecordSector, {}, [&](Bytes rec, const TAttribute &a) {
            if (!a.NonResident || a.FirstVCN == 0)
                ++counter;
            if (!started) {
                const bool wanted = ADSNumber < 0 ? (isMainData(rec, a) && (!a.NonResident || a.FirstVCN == 0))
                                                  : counter == ADSNumber;
                if (!wanted)
                    return TNTFSWalk::TVisit::Next;
                started = true;
                out.Found = true;
                type = a.Type;
                name = a.Name(rec);
                if (!a.NonResident) {
                    out.Resident = true;
                    const Bytes v = a.Value(rec);
                    out.Value.assign(v.begin(), v.end());
                    out.RealSize = out.InitializedSize = Int64(v.size());
                    return TNTFSWalk::TVisit::Stop;
                }
                out.RealSize = a.RealSize;
                out.InitializedSize = std::min(a.InitializedSize, a.RealSize);
                // Compression holds for every stream that says so, named or not.
                int unit = 0;
                switch (CompressionOf(a, cs, unit)) {
                case TCompression::None:
                    break;
                case TCompression::Units:
                    out.CompressionUnit = unit;
                    break;
                case TCompression::BadUnit:
                    out.Damage = QStringLiteral("its data is marked compressed in units of 2^%1 clusters; NTFS "
                                                "writes units of 2^%2 clusters only")
                                     .arg(a.CompressionUnit)
                                     .arg(kCompressionUnitExponent);
                    break;
                case TCompression::ClustersTooLarge:
                    out.Damage = QStringLiteral("its data is marked compressed on clusters of %1 bytes; NTFS "
                                                "compresses only on clusters of up to %2 bytes")
                                     .arg(cs)
                                     .arg(kMaxCompressionUnitBytes >> kCompressionUnitExponent);
                    break;
                }
                const std::vector<TRun> runs = TNTFSWalk::DecodeRuns(d, rec, a);
                out.Runs.insert(out.Runs.end(), runs.begin(), runs.end());
                return TNTFSWalk::TVisit::Next;
            }
            // Later extents of the same attribute.
            if (a.NonResident && a.FirstVCN > 0 && a.Type == type && a.Name(rec) == name) {
                const std::vector<TRun> runs = TNTFSWalk::DecodeRuns(d, rec, a);
                out.Runs.insert(out.Runs.end(), runs.begin(), runs.end());
            }
            return TNTFSWalk::TVisit::Next;
        });
    if (result == TNTFSWalk::TResult::FirstUnreadable || !out.Found)
        return false;
    std::sort(out.Runs.begin(), out.Runs.end(), [](const TRun &a, const TRun &b) { return a.VCN < b.VCN; });
    // Overlapping extents come only from damage: keep the first run for each VCN.
    std::vector<TRun> clean;
    for (const TRun &r : out.Runs)
        if (clean.empty() || r.VCN >= clean.back().VCN + clean.back().Length)
            clean.push_back(r);
    out.Runs = std::move(clean);
    if (!out.Damage.isEmpty() || out.Runs.empty())
        return true;
    // Byte positions in the stream are 64-bit: an extent reaching beyond them is damage.
    const Int64 endVCN = out.Runs.back().VCN + out.Runs.back().Length;
    if (cs <= 0 || endVCN > INT64_MAX / cs) {
        out.Damage = QStringLiteral("its runs reach cluster %1, beyond any file's size").arg(endVCN);
        return true;
    }
    // A file holds each of its clusters once, so its runs never name more clusters than the
    // volume has; runs that do repeat one another and would read the volume over and over.
    const Int64 volumeClusters = TNTFSWalk::VolumeClusters(d);
    Int64 used = 0;
    for (const TRun &r : out.Runs) {
        if (!r.Sparse())
            used += r.Length;
        if (volumeClusters > 0 && used > volumeClusters) {
            out.Damage = QStringLiteral("its runs name more clusters than the volume's %1").arg(volumeClusters);
            break;
        }
    }
    return true;
}

namespace {

// The byte ranges of a stream that hold no data: its sparse runs (with compression, the units
// whose first cluster is sparse, as ReadStream reads them) and what lies past the initialized
// size, within the stream's extent and its size `end`.
std::vector<TByteRange> holesOf(const TStreamMap &s, Int64 cs, Int64 end)
{
    std::vector<TByteRange> ranges;
    if (s.Resident || s.Runs.empty() || cs <= 0)
        return ranges;
    const Int64 endVCN = s.Runs.back().VCN + s.Runs.back().Length;  // FindStream keeps endVCN * cs in range
    const Int64 limit = std::min(end, endVCN * cs);
    auto add = [&](Int64 from, Int64 to) {
        to = std::min(to, limit);
        if (from < to)
            ranges.push_back({from, to});
    };
    const Int64 unit = s.CompressionUnit;
    for (const TRun &r : s.Runs) {
        if (!r.Sparse())
            continue;
        if (unit == 0) {
            add(r.VCN * cs, (r.VCN + r.Length) * cs);
            continue;
        }
        const Int64 firstUnit = (r.VCN + unit - 1) / unit;
        const Int64 endUnit = (r.VCN + r.Length + unit - 1) / unit;  // units whose first cluster lies in the run
        if (endUnit > firstUnit)
            add(firstUnit * unit * cs, std::min(endUnit * unit, endVCN) * cs);
    }
    if (s.InitializedSize < s.RealSize)
        add(s.InitializedSize, s.RealSize);
    std::sort(ranges.begin(), ranges.end(), [](const TByteRange &a, const TByteRange &b) { return a.Start < b.Start; });
    std::vector<TByteRange> merged;
    for (const TByteRange &r : ranges) {
        if (!merged.empty() && r.Start <= merged.back().End)
            merged.back().End = std::max(merged.back().End, r.End);
        else
            merged.push_back(r);
    }
    return merged;
}

}  // namespace

// Reads bytes [iStart, iStart + iSize) of a stream's clusters: sparse clusters and bytes
// past the initialized size read as zeros, compression units are decompressed.
QByteArray TNTFS::ReadStream(int aDriveNumber, const TStreamMap &s, Int64 iStart, Int64 iSize)
{
    QByteArray out;
    if (iSize <= 0 || iStart < 0)
        return out;
    if (s.Resident) {
        if (iStart < Int64(s.Value.size()))
            out = QByteArray(reinterpret_cast<const char *>(s.Value.data()) + iStart,
                             qsizetype(std::min<Int64>(iSize, Int64(s.Value.size()) - iStart)));
        return out;
    }
    const TDriveInfo &d = Drives.List[aDriveNumber];
    const int spc = GetSectorsPerCluster(d);
    const Int64 cs = Int64(spc) * d.BytesPerSector;
    if (cs <= 0 || s.Runs.empty())
        return out;
    const Int64 endVCN = s.Runs.back().VCN + s.Runs.back().Length;
    const Int64 streamEnd = std::min(endVCN * cs, iStart + iSize);
    if (iStart >= streamEnd)
        return out;
    out.reserve(qsizetype(streamEnd - iStart));
    std::vector<Byte> buf;

    // One cluster's volume number, or -1 when sparse or not mapped.
    auto lcnOf = [&](Int64 vcn) -> Int64 {
        const Int64 i = FindRun(s.Runs, vcn);
        if (i < 0 || s.Runs[std::size_t(i)].Sparse())
            return -1;
        return s.Runs[std::size_t(i)].LCN + (vcn - s.Runs[std::size_t(i)].VCN);
    };

    Int64 pos = iStart;
    if (s.CompressionUnit > 0) {
        const Int64 unit = s.CompressionUnit;
        const Int64 unitBytes = unit * cs;
        std::vector<Byte> packed;
        std::vector<Byte> plain(static_cast<std::size_t>(unitBytes));
        while (pos < streamEnd) {
            const Int64 u = pos / unitBytes;
            const Int64 firstVCN = u * unit;
            const Int64 clusters = std::min(unit, endVCN - firstVCN);
            std::fill(plain.begin(), plain.end(), 0);
            const bool headSparse = lcnOf(firstVCN) < 0;
            const bool tailSparse = lcnOf(firstVCN + unit - 1) < 0 || clusters < unit;
            if (!headSparse && tailSparse) {
                // A compressed unit: its data clusters, then the sparse rest.
                packed.clear();
                for (Int64 c = 0; c < clusters; ++c) {
                    const Int64 lcn = lcnOf(firstVCN + c);
                    if (lcn < 0)
                        break;
                    if (TNTFSWalk::ReadVolume(d, aDriveNumber, lcn * spc, spc, buf) < cs)
                        return out;
                    packed.insert(packed.end(), buf.begin(), buf.end());
                }
                // A unit that does not decode reads as zeros: the bytes around it stay usable.
                plendor::Lznt1Decompress(packed, plain);
            } else if (!headSparse) {
                for (Int64 c = 0; c < clusters; ++c) {
                    const Int64 lcn = lcnOf(firstVCN + c);
                    if (lcn < 0)
                        continue;
                    if (TNTFSWalk::ReadVolume(d, aDriveNumber, lcn * spc, spc, buf) < cs)
                        return out;
                    std::memcpy(plain.data() + c * cs, buf.data(), std::size_t(cs));
                }
            }
            const Int64 from = pos - u * unitBytes;
            const Int64 n = std::min(unitBytes - from, streamEnd - pos);
            out.append(reinterpret_cast<const char *>(plain.data()) + from, qsizetype(n));
            pos += n;
        }
    } else {
        while (pos < streamEnd) {
            const Int64 vcn = pos / cs;
            const Int64 i = FindRun(s.Runs, vcn);
            if (i < 0)
                break;
            const TRun &r = s.Runs[std::size_t(i)];
            const Int64 runEnd = std::min((r.VCN + r.Length) * cs, streamEnd);
            const Int64 n = std::min(runEnd - pos, kMaxRead);
            if (r.Sparse()) {
                out.append(qsizetype(n), '\0');
            } else {
                const Int64 firstSector = (r.LCN + (vcn - r.VCN)) * spc;
                const Int64 skip = pos - vcn * cs;
                const Int64 sectors = (skip + n + d.BytesPerSector - 1) / d.BytesPerSector;
                if (TNTFSWalk::ReadVolume(d, aDriveNumber, firstSector, sectors, buf) < skip + n)
                    break;
                out.append(reinterpret_cast<const char *>(buf.data()) + skip, qsizetype(n));
            }
            pos += n;
        }
    }
    // Past the initialized size the stream holds zeros whatever the clusters say.
    if (s.InitializedSize < s.RealSize) {
        const Int64 zeroFrom = std::max<Int64>(s.InitializedSize - iStart, 0);
        const Int64 zeroTo = std::min<Int64>(s.RealSize - iStart, out.size());
        if (zeroTo > zeroFrom)
            std::memset(out.data() + zeroFrom, 0, std::size_t(zeroTo - zeroFrom));
    }
    return out;
}

const TStreamMap *TNTFS::CachedStream(const TFile &aFile, int ADSNumber)
{
    const TFileInfo &f = aFile.FileInfo;
    if (Drives.IsWrongNumber(f.aDriveNumber))
        return nullptr;
    Int64 sector = 0;
    if (!GetFileRecordSector(aFile, sector))
        return nullptr;
    TGetFileDataStructure &c = GetFileDataStructure;
    const TDriveInfo &d = Drives.List[f.aDriveNumber];
    if (!(c.CanUse && c.LastDrive == d.Drive && c.LastDriveNumber == f.aDriveNumber && c.LastSectorNumber == sector &&
          c.LastMFTNumber == f.FirstCluster && c.LastADSNumber == ADSNumber)) {
        c.CanUse = false;
        c.LastDrive = d.Drive;
        c.LastDriveNumber = f.aDriveNumber;
        c.LastSectorNumber = sector;
        c.LastMFTNumber = f.FirstCluster;
        c.LastADSNumber = ADSNumber;
        if (!FindStream(f.aDriveNumber, aFile, sector, ADSNumber, c.Stream))
            return nullptr;
        c.CanUse = true;
        AttributeDataStructure.LastDriveNumber = f.aDriveNumber;
        AttributeDataStructure.LastSectorNumber = sector;
        AttributeDataStructure.IDA = c.Stream.Runs;
    }
    return &c.Stream;
}

QByteArray TNTFS::GetFileData(const TFile &aFile, Int64 iStart, Int64 iSize, int ADSNumber)
{
    try {
        const std::lock_guard<std::mutex> lock(m_readLock);
        const TFileInfo &f = aFile.FileInfo;
        if (iStart < 0 || iSize <= 0)
            return {};
        if (ADSNumber < 0 && iStart >= f.aSize)
            return {};
        const TStreamMap *s = CachedStream(aFile, ADSNumber);
        // A damaged stream reads as nothing; GetDataLayout says what is wrong with it.
        if (!s || !s->Damage.isEmpty())
            return {};
        // The main stream ends at the entry's size (which the user may have raised to reach
        // slack); a named stream at its own size.
        const Int64 end = ADSNumber < 0 ? f.aSize : s->RealSize;
        if (iStart >= end)
            return {};
        return ReadStream(f.aDriveNumber, *s, iStart, std::min(iSize, end - iStart));
    } catch (...) {
        return {};
    }
}

TDataLayout TNTFS::GetDataLayout(const TFile &aFile, int ADSNumber)
{
    TDataLayout layout;
    try {
        const std::lock_guard<std::mutex> lock(m_readLock);
        const TStreamMap *s = CachedStream(aFile, ADSNumber);
        if (!s)
            return layout;  // nothing to read: the read finds nothing either
        if (!s->Damage.isEmpty()) {
            layout.Damage = s->Damage;
            return layout;
        }
        const TDriveInfo &d = Drives.List[aFile.FileInfo.aDriveNumber];
        const Int64 end = ADSNumber < 0 ? aFile.FileInfo.aSize : s->RealSize;
        layout.Holes = holesOf(*s, Int64(GetSectorsPerCluster(d)) * d.BytesPerSector, end);
    } catch (...) {
    }
    return layout;
}

std::vector<Int64> TNTFS::GetFileSectors(const TFile &aFile)
{
    std::vector<Int64> result;
    try {
        Int64 sector = 0;
        if (!GetFileRecordSector(aFile, sector))
            return result;
        const int drive = aFile.FileInfo.aDriveNumber;
        const TDriveInfo &d = Drives.List[drive];
        const int spc = GetSectorsPerCluster(d);
        // Never more sectors than the file's size needs, nor than the volume has.
        Int64 limit = d.BytesPerSector > 0 ? (aFile.FileInfo.aSize + d.BytesPerSector - 1) / d.BytesPerSector : 0;
        if (d.SectorsCount > 0)
            limit = std::min(limit, d.SectorsCount);
        TNTFSWalk::Walk(*this, d, drive, aFile.FileInfo.FirstCluster, sector, {}, [&](Bytes rec, const TAttribute &a) {
            if (a.Type != atData)
                return TNTFSWalk::TVisit::Next;
            if (!a.NonResident) {
                result.push_back(sector);
                return TNTFSWalk::TVisit::Stop;
            }
            for (const TRun &r : TNTFSWalk::DecodeRuns(d, rec, a))
                for (Int64 c = 0; c < r.Length && Int64(result.size()) < limit; ++c)
                    for (int k = 0; k < spc && Int64(result.size()) < limit; ++k)
                        result.push_back(r.Sparse() ? -spc + k : (r.LCN + c) * spc + k);
            return TNTFSWalk::TVisit::Stop;
        });
    } catch (...) {
    }
    return result;
}
