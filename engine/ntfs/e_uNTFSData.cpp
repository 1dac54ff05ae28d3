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
                if ((a.Flags & afCompressed) && a.CompressionUnit > 0)
                    out.CompressionUnit = 1 << a.CompressionUnit;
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
    return true;
}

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

QByteArray TNTFS::GetFileData(const TFile &aFile, Int64 iStart, Int64 iSize, int ADSNumber)
{
    try {
        const std::lock_guard<std::mutex> lock(m_readLock);
        const TFileInfo &f = aFile.FileInfo;
        if (iStart < 0 || iSize <= 0 || Drives.IsWrongNumber(f.aDriveNumber))
            return {};
        if (ADSNumber < 0 && iStart >= f.aSize)
            return {};
        Int64 sector = 0;
        if (!GetFileRecordSector(aFile, sector))
            return {};
        TGetFileDataStructure &c = GetFileDataStructure;
        const TDriveInfo &d = Drives.List[f.aDriveNumber];
        if (!(c.CanUse && c.LastDrive == d.Drive && c.LastDriveNumber == f.aDriveNumber &&
              c.LastSectorNumber == sector && c.LastMFTNumber == f.FirstCluster && c.LastADSNumber == ADSNumber)) {
            c.CanUse = false;
            c.LastDrive = d.Drive;
            c.LastDriveNumber = f.aDriveNumber;
            c.LastSectorNumber = sector;
            c.LastMFTNumber = f.FirstCluster;
            c.LastADSNumber = ADSNumber;
            if (!FindStream(f.aDriveNumber, aFile, sector, ADSNumber, c.Stream))
                return {};
            c.CanUse = true;
            AttributeDataStructure.LastDriveNumber = f.aDriveNumber;
            AttributeDataStructure.LastSectorNumber = sector;
            AttributeDataStructure.IDA = c.Stream.Runs;
        }
        // The main stream ends at the entry's size (which the user may have raised to reach
        // slack); a named stream at its own size.
        const Int64 end = ADSNumber < 0 ? f.aSize : c.Stream.RealSize;
        if (iStart >= end)
            return {};
        return ReadStream(f.aDriveNumber, c.Stream, iStart, std::min(iSize, end - iStart));
    } catch (...) {
        return {};
    }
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
