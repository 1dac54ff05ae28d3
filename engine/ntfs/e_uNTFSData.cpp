// Where a found NTFS file's streams lie, and the sectors of its data.
//
// A stream is found by the walk over the file's records: stream k is the k-th attribute
// met that starts a stream (a resident one, or a non-resident one at VCN 0), -1 the main
// unnamed $DATA. Its runs are gathered over every extent of the attribute, so a stream
// continued in extension records reads through. The map is made once per reader on the
// user-interface thread; TFoundFileReader reads the data from it.
#include "engine/ntfs/e_uNTFS.h"

#include "engine/e_uDrives.h"
#include "engine/ntfs/e_NtfsRecordHeader.h"
#include "engine/ntfs/e_NtfsRecordWalk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace ntfs;

namespace {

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

TNTFS::TStreamFind TNTFS::FindStream(int aDriveNumber, const TFile &aFile, Int64 RecordSector, int ADSNumber,
                                     TStreamMap &out)
{
    out = TStreamMap{};
    const TDriveInfo &d = Drives.List[aDriveNumber];
    const Int64 cs = Int64(GetSectorsPerCluster(d)) * d.BytesPerSector;
    int counter = -1;
    Cardinal type = 0;
    QString name;
    bool started = false;
    Int64 unplaced = -1;
    const auto result = WalkFile(
        aFile, RecordSector, [&](Bytes rec, const TAttribute &a) {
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
        },
        nullptr, &unplaced);
    if (result == TNTFSWalk::TResult::FirstUnreadable)
        return TStreamFind::Unreadable;
    // An extension record that holds part of the file's attributes is not where the runs of
    // the MFT put it: what the file's own records say of the stream is not all there.
    if (result == TNTFSWalk::TResult::LaterUnreadable && unplaced >= 0) {
        out = TStreamMap{};
        out.Found = true;
        out.Damage = UnplacedRecordReason(aDriveNumber, unplaced);
        return TStreamFind::Found;
    }
    if (!out.Found)
        return TStreamFind::NoStream;
    std::sort(out.Runs.begin(), out.Runs.end(), [](const TRun &a, const TRun &b) { return a.VCN < b.VCN; });
    // Overlapping extents come only from damage: keep the first run for each VCN.
    std::vector<TRun> clean;
    for (const TRun &r : out.Runs)
        if (clean.empty() || r.VCN >= clean.back().VCN + clean.back().Length)
            clean.push_back(r);
    out.Runs = std::move(clean);
    if (!out.Damage.isEmpty() || out.Runs.empty())
        return TStreamFind::Found;
    // Byte positions in the stream are 64-bit: an extent reaching beyond them is damage.
    const Int64 endVCN = out.Runs.back().VCN + out.Runs.back().Length;
    if (cs <= 0 || endVCN > INT64_MAX / cs) {
        out.Damage = QStringLiteral("its runs reach cluster %1, beyond any file's size").arg(endVCN);
        return TStreamFind::Found;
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
    return TStreamFind::Found;
}

TNTFS::TStreamFind TNTFS::GetStreamMap(const TFile &aFile, int ADSNumber, TStreamMap &Map, QString *Reason)
{
    Map = TStreamMap{};
    const TFileInfo &f = aFile.FileInfo;
    const auto unreadable = [Reason](const QString &why) {
        if (Reason)
            *Reason = why;
        return TStreamFind::Unreadable;
    };
    try {
        if (Drives.IsWrongNumber(f.aDriveNumber))
            return unreadable(QStringLiteral("its drive is no longer in the list"));
        // Named by a folder's index, but its record lies where the MFT's damaged run list does
        // not say: nothing of the file can be read, and every output says why.
        if (f.FirstSector < 0 && RecordUnplaced(f.aDriveNumber, f.FirstCluster)) {
            Map.Found = true;
            Map.Damage = UnplacedRecordReason(f.aDriveNumber, f.FirstCluster);
            return TStreamFind::Found;
        }
        Int64 sector = 0;
        if (!GetFileRecordSector(aFile, sector))
            return unreadable(QStringLiteral("where its MFT record %1 lies is not known").arg(f.FirstCluster));
        // A record past the end of a cut image (its folder's index still names the file):
        // nothing of the file can be read, for the same reason as data there.
        const TDriveInfo &d = Drives.List[f.aDriveNumber];
        if (d.MissingBytes > 0 && d.BytesPerSector > 0 && d.NTFSInfo.MFTRecordSize > 0
            && TNTFSWalk::MFTPastEnd(d, MftMap(f.aDriveNumber), sector,
                                     std::max<Int64>(1, d.NTFSInfo.MFTRecordSize / d.BytesPerSector))) {
            Map.Found = true;
            Map.Damage = PastEndReason(QStringLiteral("its MFT record"), d.SectorsCount * d.BytesPerSector - d.MissingBytes,
                                       d.SectorsCount * d.BytesPerSector);
            return TStreamFind::Found;
        }
        const TStreamFind found = FindStream(f.aDriveNumber, aFile, sector, ADSNumber, Map);
        if (found != TStreamFind::Unreadable)
            return found;
        // A record that is there but cannot be parsed is damage, as data past the end is:
        // every output leaves the file out and says why. One that cannot be read is a failure.
        std::vector<Byte> record;
        const Int64 size = d.NTFSInfo.MFTRecordSize;
        if (d.BytesPerSector > 0 && size > 0 && size % d.BytesPerSector == 0) {
            record.resize(std::size_t(size));
            const Int64 perRecord = size / d.BytesPerSector;
            if (TNTFSWalk::ReadMFTInto(d, f.aDriveNumber, MftMap(f.aDriveNumber), sector, perRecord, record.data(),
                                       f.FirstSector < 0 ? RecordPosition(f.aDriveNumber, f.FirstCluster) * perRecord
                                                         : -1) < size)
                record.clear();
        }
        if (!record.empty()) {
            Map = TStreamMap{};
            Map.Found = true;
            // Another record, or none where the MFT's bitmap says this one is in use, where
            // the runs of the MFT put it.
            if (f.FirstSector < 0 && PlaceOf(d, f.aDriveNumber, record, f.FirstCluster) == ntfs::TRecordPlace::Another) {
                Map.Damage = UnplacedRecordReason(f.aDriveNumber, f.FirstCluster);
                return TStreamFind::Found;
            }
            Map.Damage = QStringLiteral("its MFT record %1 at sector %2 is damaged: %3")
                             .arg(f.FirstCluster)
                             .arg(sector)
                             .arg(ntfs::IsMFT(record, 0) ? QStringLiteral("its header cannot be parsed")
                                                         : QStringLiteral("it does not begin with FILE"));
            return TStreamFind::Found;
        }
        return unreadable(QStringLiteral("its MFT record %1 at sector %2 cannot be read").arg(f.FirstCluster).arg(sector));
    } catch (...) {
        Map = TStreamMap{};
        return unreadable(QStringLiteral("its MFT record %1 cannot be read").arg(f.FirstCluster));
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
