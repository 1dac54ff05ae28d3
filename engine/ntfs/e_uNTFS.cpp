// The volume side of the NTFS reader: geometry, the map from record numbers to sectors,
// the two allocation bitmaps, the volume name and the walk over every MFT record.
//
// The MFT is itself a file (record 0): its $DATA runs tell where every record lies. The walk
// reads the records in large sequential pieces along those runs and parses each in memory.
#include "engine/ntfs/e_uNTFS.h"

#include "_shared_units/units/uPump.h"
#include "engine/e_uDrives.h"
#include "_shared_units/units/uDates.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/ntfs/e_NtfsBootSector.h"
#include "engine/ntfs/e_NtfsRecordHeader.h"
#include "engine/ntfs/e_NtfsRecordWalk.h"
#include "engine/ntfs/e_uNTFSClaims.h"
#include "platform/MemoryAdvice.h"
#include "platform/StopSignals.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace ntfs;

TNTFS NTFS;

namespace {

// The MFT is read in pieces of this many bytes (many records per request).
constexpr Int64 kMFTChunkBytes = 1 << 20;

int driveNumberOf(const TDriveInfo &d)
{
    if (!Drives.List.empty() && &d >= Drives.List.data() && &d < Drives.List.data() + Drives.List.size())
        return int(&d - Drives.List.data());
    return -1;
}

}  // namespace

void InstallNTFSReader()
{
    // No caller reads the geometry without the MFT map, so the map is always built.
    DriveHooks::NTFSGetDriveInfo = [](TDriveInfo &aDrive, bool CanFillClustersUsage, bool) {
        NTFS.GetDriveInfo(aDrive, CanFillClustersUsage, false);
    };
    NTFSHooks.AnalyseSystem = [](int aDriveNumber) { NTFS.AnalyseSystem(aDriveNumber); };
    NTFSHooks.ChangeFilePrognosis = [](int aFileNumber) { NTFS.ChangeFilePrognosis(aFileNumber); };
}


bool TNTFS::IsMFT(const QByteArray &buf, Int64 atrStart)
{
    return ntfs::IsMFT(Bytes(reinterpret_cast<const Byte *>(buf.constData()), std::size_t(buf.size())), atrStart);
}

int TNTFS::GetSectorsPerCluster(const TDriveInfo &aDriveInfo)
{
    return aDriveInfo.NTFSInfo.SectorsPerCluster > 0 ? aDriveInfo.NTFSInfo.SectorsPerCluster : 8;
}

bool TNTFS::GetDriveInfo(TDriveInfo &aDriveInfo, bool CanFillClustersUsage, bool ForSubDrive)
{
    try {
        const int drive = driveNumberOf(aDriveInfo);
        const Int64 first = 0, count = aDriveInfo.SectorsCount;
        std::vector<Int64> candidates{first};
        if (count > 0) {
            candidates.push_back(count - 1);
            for (int i = -2; i <= 2; ++i)
                candidates.push_back(count / 2 + i);
        }
        for (Int64 sector : candidates)
            if (sector >= 0 && ReadBootSector(aDriveInfo, drive, sector, CanFillClustersUsage, ForSubDrive))
                return true;
    } catch (...) {
    }
    return false;
}

bool TNTFS::ReadBootSector(TDriveInfo &d, int aDriveNumber, Int64 Sector, bool CanFillClustersUsage, bool ForSubDrive)
{
    // The boot sector is read as 512 bytes whatever the drive's sector size; a 4096-byte
    // sector is read whole.
    const int bps = d.BytesPerSector > 0 ? d.BytesPerSector : 512;
    std::vector<Byte> buf(std::size_t(std::max(bps, 512)), 0);
    if (ReadSectors(d.Drive, d.FirstSector + Sector, std::max(1, 512 / bps), buf.data(), bps, aDriveNumber) < 512)
        return false;
    TBootSector b;
    if (ParseBootSector(buf, b) != TBootResult::Ok)
        return false;
    if (d.BytesPerSector <= 0) {
        d.BytesPerSector = b.BytesPerSector;
        d.DefaultBytesPerSector = b.BytesPerSector;
    }
    TNTFSInfo &n = d.NTFSInfo;
    if (n.SectorsPerCluster <= 0) {
        // Sector numbers are counted in the drive's sectors, which may differ from the size
        // the volume was made with (an image of a 4096-byte-sector disk read as 512).
        if (b.ClusterBytes % d.BytesPerSector != 0)
            return false;
        n.SectorsPerCluster = int(b.ClusterBytes / d.BytesPerSector);
        d.DefaultSectorsPerCluster = n.SectorsPerCluster;
    }
    const Int64 clusterBytes = Int64(n.SectorsPerCluster) * d.BytesPerSector;
    n.MFTFirstSector = b.MFTCluster * n.SectorsPerCluster;
    n.MFTRecordSize = int(DecodeRecordBytes(Byte(buf[64]), clusterBytes));
    if (n.MFTRecordSize <= 0 || n.MFTRecordSize % d.BytesPerSector != 0)
        n.MFTRecordSize = 1024;
    if (d.SectorsCount <= 0) {
        d.SectorsCount = b.TotalSectors * b.BytesPerSector / d.BytesPerSector;
        d.DefaultSectorsCount = d.SectorsCount;
    }
    if (!ForSubDrive)
        FillMFTStructure(d, aDriveNumber);
    if (CanFillClustersUsage)
        FillClustersUsage(d, aDriveNumber);
    if (!ForSubDrive && d.VolumeName.isEmpty())
        ReadVolumeName(d, aDriveNumber);
    return true;
}

bool TNTFS::RecordSector(const TDriveInfo &d, int aDriveNumber, Int64 &Sector, bool Exact, Int64 MFTNumber) const
{
    const std::vector<Int64> &s = d.NTFSInfo.MFTStructure;
    if (MFTNumber < 0 || s.empty() || d.BytesPerSector <= 0)
        return false;
    // A record found at another record's place, whose header names it.
    if (const auto v = m_volumes.find(aDriveNumber); v != m_volumes.end() && !v->second.Relocated.empty()) {
        const auto &r = v->second.Relocated;
        const auto it = std::lower_bound(r.begin(), r.end(), MFTNumber,
                                         [](const TVolumeState::TRelocated &x, Int64 n) { return x.Number < n; });
        if (it != r.end() && it->Number == MFTNumber) {
            Sector = it->Sector;
            return true;
        }
    }
    // Where the MFT's damaged run list does not say, no neighbour says either: another
    // record would be read as this one.
    if (RecordUnplaced(aDriveNumber, MFTNumber))
        return false;
    if (MFTNumber < Int64(s.size()) && (Exact || s[std::size_t(MFTNumber)] != 0)) {
        Sector = s[std::size_t(MFTNumber)];
        return true;
    }
    const Int64 perRecord = d.NTFSInfo.MFTRecordSize / d.BytesPerSector;
    // The nearest known record after MFTNumber (or the last one) gives the place.
    Int64 refIndex = -1, refSector = 0;
    auto it = m_volumes.find(aDriveNumber);
    if (it != m_volumes.end() && !it->second.Extents.empty()) {
        const auto &ex = it->second.Extents;
        auto e = std::upper_bound(ex.begin(), ex.end(), MFTNumber,
                                  [](Int64 v, const TVolumeState::TExtent &x) { return v < x.First; });
        if (e != ex.end()) {
            refIndex = e->First;
            refSector = e->Sector;
        } else {
            refIndex = ex.back().First + ex.back().Count - 1;
            refSector = ex.back().Sector + (ex.back().Count - 1) * perRecord;
        }
    } else {
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] <= 0)
                continue;
            refIndex = Int64(i);
            refSector = s[i];
            if (Int64(i) > MFTNumber)
                break;
        }
    }
    if (refIndex < 0)
        return false;
    const Int64 result = refSector + (MFTNumber - refIndex) * perRecord;
    if (result < 0)
        return false;
    Sector = result;
    return true;
}

const TMftMap &TNTFS::MftMap(int aDriveNumber) const
{
    static const TMftMap none;
    const auto it = m_volumes.find(aDriveNumber);
    return it != m_volumes.end() ? it->second.Map : none;
}

bool TNTFS::GetMFTRecordSector(int aDriveNumber, Int64 &Sector, bool Exact, Int64 MFTNumber) const
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return false;
    return RecordSector(Drives.List[aDriveNumber], aDriveNumber, Sector, Exact, MFTNumber);
}

bool TNTFS::GetFileRecordSector(const TFile &aFile, Int64 &Sector) const
{
    const int drive = aFile.FileInfo.aDriveNumber;
    if (Drives.IsWrongNumber(drive))
        return false;
    const TDriveInfo &d = Drives.List[drive];
    if (aFile.FileInfo.FirstSector >= 0) {
        Sector = aFile.FileInfo.FirstSector + d.DefaultFirstSector - d.FirstSector;
        return true;
    }
    return GetMFTRecordSector(drive, Sector, aFile.FileInfo.strName == QLatin1String("$MFT"),
                              aFile.FileInfo.FirstCluster);
}

void TNTFS::FillMFTStructure(TDriveInfo &d, int aDriveNumber)
{
    TNTFSInfo &n = d.NTFSInfo;
    if (n.SectorsPerCluster == 0 || n.MFTFirstSector <= 0 || d.BytesPerSector <= 0)
        return;
    ++m_mapGeneration;
    n.IsMFTStructureFilled = true;
    n.MFTStructure.clear();
    n.MFTUsage.clear();
    TVolumeState &state = m_volumes[aDriveNumber];
    state.Extents.clear();
    state.Map.Clear();
    state.Unplaced.clear();
    state.Unheld.clear();
    state.Records = 0;
    // The records an analysis found misplaced hold for the runs it read them through.
    std::vector<TRun> runs;
    const auto keepMisplaced = [&] {
        const auto same = [](const TRun &a, const TRun &b) {
            return a.VCN == b.VCN && a.LCN == b.LCN && a.Length == b.Length;
        };
        if (!std::equal(runs.begin(), runs.end(), state.MisplacedFor.begin(), state.MisplacedFor.end(), same)) {
            state.Misplaced.clear();
            state.Relocated.clear();
            state.Renumbered.clear();
            state.MisplacedFor = runs;
        }
        JoinUnplaced(state);
    };
    std::vector<Byte> first;
    if (!TNTFSWalk::ReadRecord(d, aDriveNumber, state.Map, n.MFTFirstSector, first, nullptr, nullptr, 0)) {
        keepMisplaced();
        return;
    }
    const Int64 recordBytes = n.MFTRecordSize;
    const Int64 clusterBytes = Int64(n.SectorsPerCluster) * d.BytesPerSector;
    const Int64 volumeBytes = d.SectorsCount * d.BytesPerSector;
    Int64 realSize = -1, allocatedSize = -1;
    // Rebuilds the record map from the runs gathered so far, so extension records of the
    // MFT itself can be found while its record is still being read.
    auto rebuild = [&] {
        std::sort(runs.begin(), runs.end(), [](const TRun &a, const TRun &b) { return a.VCN < b.VCN; });
        Int64 records = 0;
        for (const TRun &r : runs)
            records = std::max(records, (r.VCN + r.Length) * clusterBytes / recordBytes);
        if (realSize >= 0)
            records = std::min(records, realSize / recordBytes);
        if (volumeBytes > 0)
            records = std::min(records, volumeBytes / recordBytes);
        n.MFTStructure.assign(std::size_t(std::max<Int64>(records, 0)), 0);
        state.Extents.clear();
        state.Map.Assign(runs, n.SectorsPerCluster);
        for (const TRun &r : runs) {
            if (r.Sparse())
                continue;
            // Every record that begins in the run; where clusters are smaller than records,
            // the last one may end in the next run, and is read from both (TMftMap).
            const Int64 firstRec = (r.VCN * clusterBytes + recordBytes - 1) / recordBytes;
            const Int64 endRec = std::min(records, ((r.VCN + r.Length) * clusterBytes + recordBytes - 1) / recordBytes);
            for (Int64 rec = firstRec; rec < endRec; ++rec) {
                const Int64 byteInRun = rec * recordBytes - r.VCN * clusterBytes;
                n.MFTStructure[std::size_t(rec)] = (r.LCN * clusterBytes + byteInRun) / d.BytesPerSector;
            }
            if (endRec > firstRec)
                state.Extents.push_back({firstRec, n.MFTStructure[std::size_t(firstRec)], endRec - firstRec});
        }
    };
    TNTFSWalk::Walk(*this, d, aDriveNumber, 0, n.MFTFirstSector, first, [&](Bytes record, const TAttribute &a) {
        if (a.Type == atData && a.NameLength == 0) {
            if (a.NonResident) {
                if (a.FirstVCN == 0) {
                    realSize = a.RealSize;
                    allocatedSize = a.AllocatedSize;
                }
                // Past a damaged run: a run the list cannot place loses its own records only.
                std::vector<TVcnSpan> skipped;
                DecodeRunListPastDamage(a.RunList(record), a.FirstVCN, a.LastVCN, TNTFSWalk::VolumeClusters(d), runs,
                                        skipped);
                rebuild();
            }
        } else if (a.Type == atBitmap && a.NameLength == 0) {
            if (a.NonResident) {
                if (a.FirstVCN == 0) {
                    // One bit per record: the bitmap never needs more than the volume's records.
                    const Int64 limit = volumeBytes > 0 ? volumeBytes / recordBytes / 8 + 8 : 0;
                    n.MFTUsage = TNTFSWalk::ReadRuns(d, aDriveNumber, TNTFSWalk::DecodeRuns(d, record, a),
                                                     std::min(a.RealSize, limit));
                }
            } else {
                const Bytes v = a.Value(record);
                n.MFTUsage.assign(v.begin(), v.end());
            }
            return TNTFSWalk::TVisit::EndRecord;
        }
        return TNTFSWalk::TVisit::Next;
    });
    // The records the MFT holds by its size (the smaller of its real and allocated sizes: one
    // damaged field does not make up records), and those of them whose bytes no run holds.
    if (realSize < 0 || runs.empty()) {
        keepMisplaced();
        return;
    }
    Int64 records = std::min(realSize, allocatedSize) / recordBytes;
    if (volumeBytes > 0)
        records = std::min(records, volumeBytes / recordBytes);
    state.Records = std::max<Int64>(records, 0);
    const Int64 perRecord = recordBytes / d.BytesPerSector;
    for (const TMftMap::TStretch &u : state.Map.Unheld(state.Records * perRecord)) {
        const Int64 from = u.MftSector / perRecord, end = (u.MftSector + u.Count + perRecord - 1) / perRecord;
        if (!state.Unheld.empty() && state.Unheld.back().second >= from)
            state.Unheld.back().second = std::max(state.Unheld.back().second, end);
        else
            state.Unheld.push_back({from, end});
    }
    // A run that puts records at cluster 0 puts them on the boot sector, which no MFT holds;
    // the map keeps such a record's sector as 0, which every reader takes for "none".
    std::vector<std::pair<Int64, Int64>> atBoot;
    const Int64 mapped = std::min<Int64>(state.Records, Int64(n.MFTStructure.size()));
    for (Int64 r = 0; r < mapped; ++r)
        if (n.MFTStructure[std::size_t(r)] == 0 &&
            state.Map.MftSector(0, r * perRecord) == r * perRecord) {
            if (!atBoot.empty() && atBoot.back().second == r)
                ++atBoot.back().second;
            else
                atBoot.push_back({r, r + 1});
        }
    state.AtBoot = atBoot;
    if (!atBoot.empty()) {
        state.Unheld.insert(state.Unheld.end(), atBoot.begin(), atBoot.end());
        std::sort(state.Unheld.begin(), state.Unheld.end());
    }
    keepMisplaced();
}

void TNTFS::JoinUnplaced(TVolumeState &State)
{
    std::vector<std::pair<Int64, Int64>> all = State.Unheld;
    for (Int64 r : State.Misplaced)
        all.push_back({r, r + 1});
    std::sort(all.begin(), all.end());
    std::vector<std::pair<Int64, Int64>> joined;
    for (const auto &[from, end] : all) {
        if (!joined.empty() && joined.back().second >= from)
            joined.back().second = std::max(joined.back().second, end);
        else
            joined.push_back({from, end});
    }
    // The records found elsewhere (in order) are cut out of the stretches.
    State.Unplaced.clear();
    const auto &found = State.Relocated;
    for (auto [from, end] : joined) {
        auto it = std::lower_bound(found.begin(), found.end(), from,
                                   [](const TVolumeState::TRelocated &x, Int64 n) { return x.Number < n; });
        for (; it != found.end() && it->Number < end; ++it) {
            if (it->Number > from)
                State.Unplaced.push_back({from, it->Number});
            from = it->Number + 1;
        }
        if (from < end)
            State.Unplaced.push_back({from, end});
    }
}

ntfs::TRecordPlace TNTFS::PlaceOf(const TDriveInfo &d, int aDriveNumber, Bytes Record, Int64 Number)
{
    const ntfs::TRecordPlace place = BitmapPlaceOf(d, Record, Number);
    if (place != ntfs::TRecordPlace::Another || !ntfs::IsMFT(Record, 0) || OwnRecordNumber(Record) < 0
        || Drives.IsWrongNumber(aDriveNumber))
        return place;
    if (NumberDamaged(aDriveNumber, Number))
        return ntfs::TRecordPlace::Own;
    // Judged once: a place the analysis found misplaced is not asked again.
    const auto v = m_volumes.find(aDriveNumber);
    if (v != m_volumes.end() && std::binary_search(v->second.Misplaced.begin(), v->second.Misplaced.end(), Number))
        return place;
    return PlaceConfirmed(aDriveNumber, Number) ? ntfs::TRecordPlace::Own : place;
}

bool TNTFS::NumberDamaged(int aDriveNumber, Int64 Number, Int64 *Said) const
{
    const auto v = m_volumes.find(aDriveNumber);
    if (v == m_volumes.end() || v->second.Renumbered.empty())
        return false;
    const auto &r = v->second.Renumbered;
    const auto it = std::lower_bound(r.begin(), r.end(), std::pair<Int64, Int64>(Number, INT64_MIN));
    if (it == r.end() || it->first != Number)
        return false;
    if (Said)
        *Said = it->second;
    return true;
}

Int64 TNTFS::RecordPosition(int aDriveNumber, Int64 Number) const
{
    const auto v = m_volumes.find(aDriveNumber);
    if (Number < 0 || v == m_volumes.end() || v->second.Relocated.empty())
        return Number;
    const auto &r = v->second.Relocated;
    const auto it = std::lower_bound(r.begin(), r.end(), Number,
                                     [](const TVolumeState::TRelocated &x, Int64 n) { return x.Number < n; });
    return it != r.end() && it->Number == Number ? it->Position : Number;
}

bool TNTFS::ReadAtPosition(int aDriveNumber, Int64 Position, Byte *Out) const
{
    const TDriveInfo &d = Drives.List[std::size_t(aDriveNumber)];
    const Int64 size = d.NTFSInfo.MFTRecordSize;
    if (d.BytesPerSector <= 0 || size <= 0 || size % d.BytesPerSector != 0 || Position < 0)
        return false;
    const Int64 perRecord = size / d.BytesPerSector;
    return TNTFSWalk::ReadMFTData(d, aDriveNumber, MftMap(aDriveNumber), Position * perRecord, perRecord, Out) >= size;
}

bool TNTFS::PlaceConfirmed(int aDriveNumber, Int64 Number, const Byte *Buf, Int64 BufFirst, Int64 BufCount)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return false;
    const TDriveInfo &d = Drives.List[std::size_t(aDriveNumber)];
    const TNTFSInfo &n = d.NTFSInfo;
    const Int64 recordBytes = n.MFTRecordSize;
    const Int64 clusterBytes = Int64(n.SectorsPerCluster) * d.BytesPerSector;
    const std::vector<Int64> &s = n.MFTStructure;
    const Int64 total = Int64(s.size());
    if (recordBytes <= 0 || clusterBytes <= 0 || d.BytesPerSector <= 0 || Number < 0 || Number >= total)
        return false;
    const Int64 perRecord = recordBytes / d.BytesPerSector;
    // The records of its cluster; where a cluster holds one record or less, the records
    // right before and after it, where they lie right before and after it on the volume.
    const Int64 perCluster = clusterBytes / recordBytes;
    Int64 first = Number - 1, count = 3;
    if (perCluster >= 2) {
        first = Number - Number % perCluster;
        count = perCluster;
    }
    std::vector<std::pair<Int64, Bytes>> neighbours;
    std::vector<Byte> read;
    read.resize(std::size_t(count * recordBytes));
    for (Int64 p = std::max<Int64>(first, 0); p < std::min(first + count, total); ++p) {
        if (p == Number || s[std::size_t(p)] == 0 || s[std::size_t(p)] != s[std::size_t(Number)] + (p - Number) * perRecord)
            continue;
        Byte *const at = read.data() + (p - first) * recordBytes;
        if (Buf && p >= BufFirst && p < BufFirst + BufCount)
            neighbours.push_back({p, Bytes(Buf + (p - BufFirst) * recordBytes, std::size_t(recordBytes))});
        else if (ReadAtPosition(aDriveNumber, p, at))
            neighbours.push_back({p, Bytes(at, std::size_t(recordBytes))});
    }
    if (!NeighboursConfirmPlace(neighbours))
        return false;
    const auto fromBuf = [&](Int64 Place) -> const Byte * {
        return Buf && Place >= BufFirst && Place < BufFirst + BufCount ? Buf + (Place - BufFirst) * recordBytes
                                                                       : nullptr;
    };
    std::vector<Byte> own(static_cast<std::size_t>(recordBytes));
    const Byte *rec = fromBuf(Number);
    if (!rec && ReadAtPosition(aDriveNumber, Number, own.data()))
        rec = own.data();
    if (!rec)
        return false;
    // Its number is damaged only where the number its header gives is accounted for: held at
    // its own place by its own record, or not in use. Otherwise the record is that number's,
    // lost from its place (two records at each other's places), and is read as it elsewhere.
    const Int64 said = OwnRecordNumber(Bytes(rec, std::size_t(recordBytes)));
    const std::vector<Byte> &usage = n.MFTUsage;
    const bool saidInUse =
        said >= 0 && std::size_t(said / 8) < usage.size() && (usage[std::size_t(said / 8)] >> (said % 8)) & 1;
    Bytes atSaid;
    std::vector<Byte> there;
    if (saidInUse) {
        const Byte *b = fromBuf(said);
        if (!b) {
            there.resize(std::size_t(recordBytes));
            if (ReadAtPosition(aDriveNumber, said, there.data()))
                b = there.data();
        }
        if (b)
            atSaid = Bytes(b, std::size_t(recordBytes));
    }
    if (!SaidNumberAccountedFor(atSaid, said, saidInUse))
        return false;
    // Kept by place while the analysis walks the records (one thread), so that every reader
    // of the record takes it as its own and names it.
    if (aDriveNumber != m_walkingDrive)
        return true;
    auto &r = m_volumes[aDriveNumber].Renumbered;
    const std::pair<Int64, Int64> entry{Number, said};
    const auto it = std::lower_bound(r.begin(), r.end(), entry);
    if (it == r.end() || it->first != Number)
        r.insert(it, entry);
    return true;
}

ntfs::TRecordPlace TNTFS::BitmapPlaceOf(const TDriveInfo &d, Bytes Record, Int64 Number)
{
    // The bitmap keeps the volume's own and reserved records (0 to 23) in use whatever they
    // hold: for them it says nothing of what must lie there.
    constexpr Int64 kReservedRecords = 24;
    const std::vector<Byte> &usage = d.NTFSInfo.MFTUsage;
    const bool inUse = Number >= kReservedRecords && std::size_t(Number / 8) < usage.size() &&
                       (usage[std::size_t(Number / 8)] >> (Number % 8)) & 1;
    return PlaceOfRecord(Record, Number, inUse);
}

bool TNTFS::RecordUnplaced(int aDriveNumber, Int64 Record) const
{
    const auto it = m_volumes.find(aDriveNumber);
    if (it == m_volumes.end() || it->second.Unplaced.empty())
        return false;
    const auto &u = it->second.Unplaced;
    auto r = std::upper_bound(u.begin(), u.end(), Record,
                              [](Int64 v, const std::pair<Int64, Int64> &x) { return v < x.first; });
    return r != u.begin() && Record < std::prev(r)->second;
}

bool TNTFS::RecordMisplaced(int aDriveNumber, Int64 Record) const
{
    const auto it = m_volumes.find(aDriveNumber);
    if (it == m_volumes.end())
        return false;
    const TVolumeState &v = it->second;
    if (std::binary_search(v.Misplaced.begin(), v.Misplaced.end(), Record))
        return true;
    return std::any_of(v.AtBoot.begin(), v.AtBoot.end(),
                       [Record](const std::pair<Int64, Int64> &r) { return Record >= r.first && Record < r.second; });
}

QString TNTFS::UnplacedRecordReason(int aDriveNumber, Int64 Record) const
{
    if (RecordMisplaced(aDriveNumber, Record))
        return QStringLiteral("the run list of the MFT places its MFT record %1 where another record, or none, lies: "
                              "the list or that record is damaged")
            .arg(Record);
    return QStringLiteral("the run list of the MFT is damaged and does not say where its MFT record %1 lies").arg(Record);
}

void TNTFS::FillClustersUsage(TDriveInfo &d, int aDriveNumber)
{
    TNTFSInfo &n = d.NTFSInfo;
    if (n.SectorsPerCluster == 0 || n.MFTStructure.size() <= 6 || n.MFTStructure[6] == 0)
        return;
    n.IsClustersUsageFilled = true;
    n.ClustersUsage.clear();
    const Int64 limit = TNTFSWalk::VolumeClusters(d) / 8 + 8;
    TNTFSWalk::Walk(*this, d, aDriveNumber, 6, n.MFTStructure[6], {}, [&](Bytes record, const TAttribute &a) {
        if (a.Type != atData)
            return TNTFSWalk::TVisit::Next;
        if (a.NonResident)
            n.ClustersUsage = TNTFSWalk::ReadRuns(d, aDriveNumber, TNTFSWalk::DecodeRuns(d, record, a),
                                                  std::min(a.RealSize, limit));
        else {
            const Bytes v = a.Value(record);
            n.ClustersUsage.assign(v.begin(), v.end());
        }
        return TNTFSWalk::TVisit::EndRecord;
    });
}

bool TNTFS::WalkMFT(int aDriveNumber, const TRecordVisit &Visit, const TPieceDone &Piece)
{
    const TDriveInfo &d = Drives.List[aDriveNumber];
    const Int64 bps = d.BytesPerSector;
    const Int64 recordBytes = d.NTFSInfo.MFTRecordSize;
    if (bps <= 0 || recordBytes <= 0 || recordBytes % bps != 0)
        return false;
    const Int64 perRecord = recordBytes / bps;
    const std::vector<Int64> &s = d.NTFSInfo.MFTStructure;
    const Int64 total = Int64(s.size());
    if (total == 0)
        return false;
    const Int64 perChunk = std::max<Int64>(1, kMFTChunkBytes / recordBytes);
    // The piece buffer is one aligned huge page where the kernel offers them: filled
    // first by the reads, it then faults in once instead of once per small page.
    // A small MFT's buffer stays in small pages.
    const std::size_t bufBytes = std::size_t(std::min(perChunk, total) * recordBytes);
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    const bool huge = bufBytes >= kHugePage / 2;
    const std::size_t align = huge ? kHugePage : 4096;
    const std::size_t allocBytes = (bufBytes + align - 1) / align * align;
    const std::unique_ptr<Byte, void (*)(void *)> piece(static_cast<Byte *>(std::aligned_alloc(align, allocBytes)),
                                                        std::free);
    if (!piece)
        throw std::bad_alloc();
    if (huge)
        AdviseHugePages(piece.get(), allocBytes);
    Byte *const buf = piece.get();
    const TMftMap &map = MftMap(aDriveNumber);
    Int64 index = 0;
    while (index < total) {
        const Int64 at = s[std::size_t(index)];
        if (at == 0) {  // a hole in the MFT: nothing lies there
            ++index;
            continue;
        }
        // Records that follow each other in the MFT are read together along its runs, across
        // the ends of its extents; without the runs, those that follow each other on the
        // volume.
        const bool mapped = map.MftSector(at, index * perRecord) == index * perRecord;
        Int64 count = 1;
        while (count < perChunk && index + count < total && s[std::size_t(index + count)] != 0 &&
               (mapped || s[std::size_t(index + count)] == s[std::size_t(index + count - 1)] + perRecord))
            ++count;
        const Int64 got = TNTFSWalk::ReadMFTInto(d, aDriveNumber, map, at, count * perRecord, buf, index * perRecord);
        for (Int64 i = 0; i < count; ++i) {
            Byte *const record = buf + i * recordBytes;
            if ((i + 1) * recordBytes > got) {
                // A record that cannot be read is handed on as zeros, which no record is, so
                // that it is named (unless a cut image lacks it, which is named for that).
                if (TNTFSWalk::MFTPastEnd(d, map, s[std::size_t(index + i)], perRecord))
                    continue;
                std::memset(record, 0, std::size_t(recordBytes));
            }
            Visit(buf, count * recordBytes, i * recordBytes, index + i, (i + 1) * recordBytes <= got);
        }
        index += count;
        if (!Piece(index, total))
            return index >= total;
    }
    return true;
}

void TNTFS::AddOwnedRuns(TClusterOwners &Owners, const TDriveInfo &d, Bytes Record, const TAttribute &a, Int64 Number)
{
    if (!a.NonResident)
        return;
    for (const TRun &r : TNTFSWalk::DecodeRuns(d, Record, a))
        if (!r.Sparse())
            Owners.Add(r.LCN, r.Length, Number);
}

TClusterOwners *TNTFS::Owners(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber) || aDriveNumber == m_walkingDrive)
        return nullptr;
    const TDriveInfo &d = Drives.List[aDriveNumber];
    const TNTFSInfo &n = d.NTFSInfo;
    if (n.MFTStructure.empty() || n.MFTRecordSize <= 0)
        return nullptr;
    TVolumeState &volume = m_volumes[aDriveNumber];
    if (volume.OwnersBuilt && volume.OwnersFor == n.MFTStructure.data() && volume.OwnersForSize == n.MFTStructure.size())
        return &volume.Owners;
    // An analysis loaded from a file, or a map read again: one walk over the records.
    volume.Owners.Clear();
    volume.Deleted.Clear();
    volume.Owners.SetClusters(TNTFSWalk::VolumeClusters(d));
    volume.Deleted.SetClusters(TNTFSWalk::VolumeClusters(d));
    try {
        std::vector<Byte> record;
        const auto take = [&](const Byte *at, Int64 number) {
            record.assign(at, at + n.MFTRecordSize);
            if (!ntfs::IsMFT(record, 0) || PlaceOf(d, aDriveNumber, record, number) == ntfs::TRecordPlace::Another)
                return;
            // Read as the analysis reads it: also a record whose update-sequence header is broken.
            TFixupState fixups;
            ApplyRecordFixups(record, fixups);
            TRecordHeader h;
            if (ParseRecordHeader(record, h) != TRecordResult::Ok || h.BaseRecord != 0)
                return;
            TClusterOwners &into = h.InUse() ? volume.Owners : volume.Deleted;
            TNTFSWalk::Walk(*this, d, aDriveNumber, number, -1, record, [&](Bytes rec, const TAttribute &a) {
                AddOwnedRuns(into, d, rec, a, number);
                return TNTFSWalk::TVisit::Next;
            });
        };
        WalkMFT(
            aDriveNumber, [&](const Byte *buf, Int64, Int64 offset, Int64 number, bool) { take(buf + offset, number); },
            [](Int64, Int64) { return true; });
        // The records the analysis found at other records' places.
        std::vector<Byte> moved(static_cast<std::size_t>(n.MFTRecordSize));
        for (const TVolumeState::TRelocated &r : std::vector<TVolumeState::TRelocated>(volume.Relocated))
            if (ReadAtPosition(aDriveNumber, r.Position, moved.data()))
                take(moved.data(), r.Number);
    } catch (...) {
        volume.Owners.Clear();
        volume.Deleted.Clear();
        return nullptr;
    }
    volume.Owners.Finish();
    volume.Deleted.Finish();
    volume.OwnersBuilt = true;
    volume.OwnersFor = n.MFTStructure.data();
    volume.OwnersForSize = n.MFTStructure.size();
    return &volume.Owners;
}

TClusterUse TNTFS::ClusterUse(int aDriveNumber, Int64 Cluster, Int64 *OwnerRecord)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return TClusterUse::Unknown;
    const TDriveInfo &d = Drives.List[aDriveNumber];
    const TNTFSInfo &n = d.NTFSInfo;
    if (Cluster < 0 || (d.SectorsCount > 0 && Cluster >= TNTFSWalk::VolumeClusters(d)))
        return TClusterUse::Outside;
    TClusterOwners *owners = Owners(aDriveNumber);
    if (owners) {
        const std::int64_t owner = owners->Owner(Cluster);
        if (owner >= 0) {
            if (OwnerRecord)
                *OwnerRecord = owner;
            return TClusterUse::InUse;
        }
    }
    if (!n.IsClustersUsageFilled || std::uint64_t(Cluster) / 8 >= n.ClustersUsage.size())
        return owners ? TClusterUse::Free : TClusterUse::Unknown;
    if (!((n.ClustersUsage[std::size_t(Cluster / 8)] >> (Cluster % 8)) & 1))
        return TClusterUse::Free;
    // Marked in the bitmap, but no live record's runs hold it (a volume not cleanly shut
    // down leaves such bits); without the runs nothing is known.
    return owners ? TClusterUse::MarkedOnly : TClusterUse::Unknown;
}

QString TNTFS::DeletedDataProblem(int aDriveNumber, Int64 Cluster)
{
    Int64 owner = -1;
    const TClusterUse use = ClusterUse(aDriveNumber, Cluster, &owner);
    return DeletedFirstClusterProblem(Cluster, use,
                                      use == TClusterUse::InUse && owner >= 0 ? OwnerPath(aDriveNumber, owner) : QString());
}

TClusterOwners *TNTFS::DeletedClaims(int aDriveNumber)
{
    if (!Owners(aDriveNumber))
        return nullptr;
    return &m_volumes[aDriveNumber].Deleted;
}

TTimeStamp TNTFS::RecordTimes(int aDriveNumber, Int64 Record)
{
    TTimeStamp t;
    try {
        Int64 sector = 0;
        if (Drives.IsWrongNumber(aDriveNumber) || !GetMFTRecordSector(aDriveNumber, sector, false, Record))
            return t;
        TNTFSWalk::Walk(*this, Drives.List[aDriveNumber], aDriveNumber, Record, sector, {},
                        [&](Bytes rec, const TAttribute &a) {
                            const Bytes v = a.Value(rec);
                            if (a.Type != atStandardInformation || v.size() < 16)
                                return TNTFSWalk::TVisit::Next;
                            t.dtCreated = NtfsFileTimeToDateTime(GetNumber(v, 0, 8));
                            t.dtModified = NtfsFileTimeToDateTime(GetNumber(v, 8, 8));
                            return TNTFSWalk::TVisit::Stop;
                        });
    } catch (...) {
    }
    return t;
}

QString TNTFS::OwnerPath(int aDriveNumber, Int64 Record)
{
    if (Record == 5)
        return QStringLiteral("the root folder");
    const int n = Drives.IsWrongNumber(aDriveNumber) ? -1 : FoundPathsOf(aDriveNumber).EntryOf(Record);
    return n >= 0 ? FoundPathsOf(aDriveNumber).PathOf(n) : RecordPath(aDriveNumber, Record);
}

TTimeStamp TNTFS::OwnerTimes(int aDriveNumber, Int64 Record)
{
    // The analysis read them from the same $STANDARD_INFORMATION.
    const int n = Drives.IsWrongNumber(aDriveNumber) ? -1 : FoundPathsOf(aDriveNumber).EntryOf(Record);
    return n >= 0 ? Files.List[size_t(n)].FileInfo.TimeStamp : RecordTimes(aDriveNumber, Record);
}

QString TNTFS::ClaimedDataDoubt(const TFile &aFile)
{
    try {
        const TFileInfo &f = aFile.FileInfo;
        if (!f.blnDeleted || f.blnFolder || f.aDeepAnalyse || f.FirstCluster < 0 || Drives.IsWrongNumber(f.aDriveNumber))
            return {};
        const int drive = f.aDriveNumber;
        TStreamMap s;
        if (GetStreamMap(aFile, -1, s) != TStreamFind::Found || s.Resident)
            return {};
        TClusterOwners *live = Owners(drive);
        TClusterOwners *dead = DeletedClaims(drive);
        if (!live || !dead)
            return {};
        const TDriveInfo &d = Drives.List[drive];
        const Int64 cb = Int64(GetSectorsPerCluster(d)) * d.BytesPerSector;
        const Int64 size = f.aSize;
        if (cb <= 0 || size <= 0)
            return {};
        // Each part is known by its owner's number only, and the parts past those the line
        // names only counted: a cluster thousands of records claim costs no read and no walk
        // per claim.
        const bool inRun = blnRecovering;
        TRunClaims claims = GatherRunClaims(s.Runs, cb, size, *live, *dead, f.FirstCluster, [inRun] {
            return inRun ? RecoveryStopped() : plendor::TStopSignals::Received();
        });
        if (claims.Refused)
            return {};
        return ClaimedClustersDoubt(std::move(claims.Named), [&](TClusterClaim &c) {
            if (!c.Live)
                c.Age = ClaimAge(f.TimeStamp, OwnerTimes(drive, c.Key));
            return OwnerPath(drive, c.Key);
        }, claims.More);
    } catch (...) {
        return {};
    }
}

QString TNTFS::RecordPath(int aDriveNumber, Int64 Record)
{
    if (Record == 5)
        return QStringLiteral("the root folder");
    QStringList names;
    try {
        if (Drives.IsWrongNumber(aDriveNumber))
            return {};
        const TDriveInfo &d = Drives.List[aDriveNumber];
        // Up the parents the records name, as far as the root (a loop of damaged records
        // ends at the bound).
        for (int depth = 0; depth < 256 && Record != 5; ++depth) {
            Int64 sector = 0;
            if (!GetMFTRecordSector(aDriveNumber, sector, false, Record))
                break;
            QString name;
            Int64 parent = -1;
            TNTFSWalk::Walk(*this, d, aDriveNumber, Record, sector, {}, [&](Bytes rec, const TAttribute &a) {
                const Bytes v = a.Value(rec);
                if (a.Type != atFileName || v.size() < 66 || !Fits(Int64(v.size()), 66, Int64(v[64]) * 2) || v[64] == 0)
                    return TNTFSWalk::TVisit::Next;
                // The long name wins over the DOS one (name space 2).
                if (v[65] != 2 || name.isEmpty()) {
                    name = QString(v[64], Qt::Uninitialized);
                    for (int i = 0; i < v[64]; ++i)
                        name[i] = QChar(Le16(v, 66 + 2 * Int64(i)));
                    parent = Int64(GetNumber(v, 0, 6));
                }
                return TNTFSWalk::TVisit::Next;
            });
            if (name.isEmpty())
                break;
            names.prepend(name);
            if (parent == Record)
                break;
            Record = parent;
        }
    } catch (...) {
    }
    if (names.isEmpty())
        return QStringLiteral("MFT record %1").arg(Record);
    return names.join(QLatin1Char('/'));
}

void TNTFS::JudgeAfterWalk(int aDriveNumber)
{
    const int spc = GetSectorsPerCluster(Drives.List[aDriveNumber]);
    const Int64 room = VolumeDataBytes(Drives.List[aDriveNumber]);
    for (std::size_t i = 0; i < Files.List.size(); ++i) {
        TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber != aDriveNumber || f.blnFolder || f.aDeepAnalyse || f.FirstCluster < 0 ||
            f.intPrognosis == prBad)
            continue;
        // The reader's judgement (its sparse ranges hold nothing on the volume).
        if (room > 0 && f.aSize > room) {
            if (!TFoundFileReader(int(i)).Damage().isEmpty())
                f.intPrognosis = prBad;
            continue;
        }
        // Deleted files judged without reading their data; those still pending are judged
        // when their prognosis is asked for.
        if (!f.blnDeleted || f.DataStartingSector < 0 || f.intPrognosis == prNotComputed)
            continue;
        const Int64 first = f.DataStartingSector / spc;
        if (!DeletedFirstClusterProblem(first, ClusterUse(aDriveNumber, first)).isEmpty())
            f.intPrognosis = prBad;
    }
}

void TNTFS::ReadVolumeName(TDriveInfo &d, int aDriveNumber)
{
    const TNTFSInfo &n = d.NTFSInfo;
    if (n.SectorsPerCluster == 0 || n.MFTStructure.size() < 4 || n.MFTStructure[3] == 0)
        return;
    QString name;
    TNTFSWalk::Walk(*this, d, aDriveNumber, 3, n.MFTStructure[3], {}, [&](Bytes record, const TAttribute &a) {
        if (a.Type != atVolumeName || a.NonResident || a.ValueLength == 0)
            return TNTFSWalk::TVisit::Next;
        const Bytes v = a.Value(record);
        QString s;
        for (std::size_t i = 0; i + 1 < v.size(); i += 2)
            s.append(QChar(Le16(v, Int64(i))));
        name = s.trimmed();
        return TNTFSWalk::TVisit::EndRecord;
    });
    if (!name.isEmpty())
        d.VolumeName = name;
}

void TNTFS::GetSectorsPerClusterByIndex(int &SectorsPerCluster, int aDriveNumber, Int64 ClusterNumber)
{
    if (SectorsPerCluster > 0 || Drives.IsWrongNumber(aDriveNumber))
        return;
    const TDriveInfo &d = Drives.List[aDriveNumber];
    std::vector<Byte> buf;
    for (int c : {8, 1, 2, 4, 16, 32, 64, 128}) {
        if (TNTFSWalk::ReadVolume(d, aDriveNumber, ClusterNumber * c, 1, buf) >= 4 && buf[0] == 'I' &&
            buf[1] == 'N' && buf[2] == 'D' && buf[3] == 'X') {
            SectorsPerCluster = c;
            return;
        }
    }
}

void TNTFS::DoBeforeAnalyse(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return;
    TNTFSInfo &n = Drives.List[aDriveNumber].NTFSInfo;
    n.MFTStructure.clear();
    n.PartRecMFTStructure.clear();
    n.MFTUsage.clear();
    n.UnknownFirstClusterFiles.clear();
    n.SystemDataFolderAdded = false;
    n.LastMFTNumber = -1;
    m_sequences.clear();
    m_inUse.clear();
    m_parentChecks.clear();
    m_folderIndexes.clear();
    m_pastEndRecords.clear();
    m_extensionNames.clear();
    m_collectFolders = false;
    Drives.List[aDriveNumber].DamagedFolders.clear();
}

void TNTFS::DoAfterAnalyse(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return;
    TNTFSInfo &n = Drives.List[aDriveNumber].NTFSInfo;
    n.UnknownFirstClusterFiles.clear();
    n.SystemDataFolderAdded = false;
    n.LastMFTNumber = -1;
    m_sequences = {};
    m_inUse = {};
    m_parentChecks = {};
    m_folderIndexes = {};
    m_pastEndRecords = {};
    m_extensionNames = {};
    m_collectFolders = false;
}

void TNTFS::AnalyseSystem(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return;
    ++m_mapGeneration;
    if (OnAnalyseProgress)
        OnAnalyseProgress(0);
    Drives.List[aDriveNumber].Analysed = aiPartial;
    DoBeforeAnalyse(aDriveNumber);
    // The $Bitmap is read with the geometry: beside the live files' runs it tells clusters
    // marked used that no live file holds.
    if (!GetDriveInfo(Drives.List[aDriveNumber], true, false)) {
        Drives.List[aDriveNumber].ReadProblem =
            QStringLiteral("none of its boot sectors (at its start, at its end and in its middle) can be read as NTFS");
        Drives.List[aDriveNumber].DamagedFolders.insert(pcDriveRoot);
        return;
    }
    if (!blnAnalysing)
        return;
    if (Drives.List[aDriveNumber].NTFSInfo.MFTStructure.empty()) {
        MarkDamagedFolders(aDriveNumber);
        TDriveInfo &d = Drives.List[aDriveNumber];
        d.ReadProblem = QStringLiteral("its MFT at sector %1, where its boot sector puts it, cannot be read")
                            .arg(d.NTFSInfo.MFTFirstSector);
        d.DamagedFolders.insert(pcDriveRoot);
        return;
    }
    try {
        const TDriveInfo &d = Drives.List[aDriveNumber];
        const Int64 total = Int64(d.NTFSInfo.MFTStructure.size());
        m_sequences.assign(std::size_t(total), 0);
        m_inUse.assign(std::size_t(total), 0);
        // Room for about one entry per record, so the list does not move while it grows
        // (untouched room costs no memory); hard links beyond it grow the list as usual.
        Files.Reserve(std::size_t(std::min<Int64>(total, 1 << 22)));
        m_parentChecks.reserve(std::size_t(std::min<Int64>(total, 1 << 22)));
        m_collectFolders = d.MissingBytes > 0;
        m_unreadRecords.clear();
        // The runs of the live records are gathered as the walk parses them.
        TVolumeState &volume = m_volumes[aDriveNumber];
        volume.Owners.Clear();
        volume.Deleted.Clear();
        // Records in as many pieces as clusters turn either map into an owner per cluster
        // (TClusterOwners), bounded by the volume's size.
        volume.Owners.SetClusters(TNTFSWalk::VolumeClusters(d));
        volume.Deleted.SetClusters(TNTFSWalk::VolumeClusters(d));
        volume.OwnersBuilt = false;
        m_walkingDrive = aDriveNumber;
        m_walkOwners = &volume.Owners;
        m_walkDeleted = &volume.Deleted;
        std::vector<Int64> misplaced;
        // Whole records of NTFS 3.1 found at another record's place: the number their header
        // gives, and that place.
        std::vector<std::pair<Int64, Int64>> found;
        volume.Relocated.clear();
        volume.Renumbered.clear();
        volume.Misplaced.clear();
        JoinUnplaced(volume);
        m_deferredBases.clear();
        m_deferBases = true;
        const Int64 recordBytes = d.NTFSInfo.MFTRecordSize;
        // The number a whole NTFS 3.1 record gives itself in its header (its fix-ups sound, its
        // header parsed); -1 for anything else.
        const auto wholeRecordNumber = [](Bytes Rec) -> Int64 {
            const Int64 own = ntfs::IsMFT(Rec, 0) ? OwnRecordNumber(Rec) : -1;
            if (own < 0)
                return -1;
            std::vector<Byte> fixed(Rec.begin(), Rec.end());
            TFixupState fixups;
            TRecordHeader h;
            return ApplyRecordFixups(fixed, fixups) == TFixupResult::Ok && !fixups.Damaged()
                           && ParseRecordHeader(fixed, h) == TRecordResult::Ok
                       ? own
                       : -1;
        };
        const auto analyse = [&](const Byte *buf, Int64 got, Int64 offset, Int64 number) {
            const Bytes rec(buf + offset, std::size_t(recordBytes));
            if (ntfs::IsMFT(rec, 0)) {
                // The sequence number and flags lie before the first fix-up position.
                m_sequences[std::size_t(number)] = Le16(rec, 16);
                m_inUse[std::size_t(number)] = Le16(rec, 22) & rfInUse ? 1 : 0;
            }
            AnalyseRecord(buf, got, offset, aDriveNumber, number, -1, true);
        };
        const bool whole = WalkMFT(
            aDriveNumber,
            [&](const Byte *buf, Int64 got, Int64 offset, Int64 number, bool read) {
                const Bytes rec(buf + offset, std::size_t(recordBytes));
                // Where the MFT's runs put another record, or none where its bitmap says
                // there is one, they are damaged: what lies there is not this record, and
                // listing it as this one would list another file twice, in the wrong folder.
                // A record whose number alone disagrees, where the records of its cluster
                // keep theirs, lies at its place: its number field is damaged.
                if (read && BitmapPlaceOf(d, rec, number) == ntfs::TRecordPlace::Another &&
                    !(ntfs::IsMFT(rec, 0) && OwnRecordNumber(rec) >= 0 &&
                      (NumberDamaged(aDriveNumber, number) ||
                       PlaceConfirmed(aDriveNumber, number, buf, number - offset / recordBytes, got / recordBytes)))) {
                    misplaced.push_back(number);
                    // What lies there may be the record its header names, lost from its own place.
                    if (const Int64 own = wholeRecordNumber(rec); own >= 0)
                        found.push_back({own, number});
                    return;
                }
                analyse(buf, got, offset, number);
            },
            [&](Int64 done, Int64 all) {
                if (OnAnalyseProgress && all > 1)
                    OnAnalyseProgress(double(done) / double(all - 1));
                ProcessMessages();
                return blnAnalysing;
            });
        m_deferBases = false;
        const TMftMap &map = MftMap(aDriveNumber);
        const Int64 perRecord = recordBytes / d.BytesPerSector;
        const auto sectorOf = [&](Int64 Position) -> Int64 {
            if (Position < total)
                return d.NTFSInfo.MFTStructure[std::size_t(Position)];
            std::vector<TMftMap::TPiece> pieces;
            return map.Pieces(Position * perRecord, perRecord, pieces) == perRecord ? pieces.front().Sector : -1;
        };
        // Where the runs misplace records, or hold none for some, those after a bad run may
        // lie past the MFT's size in the runs: they are looked at for records found nowhere else
        // (Unplaced holds the unheld records alone until the walk's misplaced ones join it).
        if (whole && (!misplaced.empty() || !volume.Unplaced.empty())) {
            const Int64 volumeRecords = d.SectorsCount * d.BytesPerSector / recordBytes;
            const Int64 end = std::min(map.End() / perRecord, volumeRecords);
            std::vector<Byte> past(static_cast<std::size_t>(recordBytes));
            for (Int64 p = total; p < end && blnAnalysing; ++p) {
                if (!ReadAtPosition(aDriveNumber, p, past.data()))
                    continue;
                if (const Int64 own = wholeRecordNumber(past); own >= 0 && own < total && sectorOf(p) >= 0)
                    found.push_back({own, p});
            }
        }
        // A record found at another's place is read as the one its header names where that
        // number's own place holds no record of it (the runs put another record there, none
        // where the bitmap says one is, or no run holds it): once, from the first such place.
        std::vector<TVolumeState::TRelocated> relocated;
        if (whole && !found.empty()) {
            std::sort(found.begin(), found.end());
            for (std::size_t i = 0; i < found.size(); ++i) {
                const auto [number, position] = found[i];
                if (i > 0 && found[i - 1].first == number)
                    continue;
                const bool ownLost = std::binary_search(misplaced.begin(), misplaced.end(), number) ||
                                     RecordUnplaced(aDriveNumber, number);
                if (number < total && ownLost)
                    relocated.push_back({number, position, sectorOf(position)});
            }
        }
        volume.Relocated = relocated;
        // What the walk found misplaced is unplaced from now on: no look-up by number (a
        // folder's, an extension record's, a found file's record read again) reads it.
        volume.Misplaced = std::move(misplaced);
        JoinUnplaced(volume);
        if (!relocated.empty()) {
            // Read where they lie, in the MFT's order.
            std::sort(relocated.begin(), relocated.end(),
                      [](const auto &a, const auto &b) { return a.Position < b.Position; });
            std::vector<Byte> record(static_cast<std::size_t>(recordBytes));
            for (const TVolumeState::TRelocated &r : relocated) {
                if (!blnAnalysing)
                    break;
                if (ReadAtPosition(aDriveNumber, r.Position, record.data()))
                    analyse(record.data(), recordBytes, 0, r.Number);
            }
        }
        // The files whose extension records were not where the runs put them, now that the
        // records found elsewhere are known.
        const std::vector<Int64> deferred = std::move(m_deferredBases);
        m_deferredBases.clear();
        std::vector<Byte> base(static_cast<std::size_t>(recordBytes));
        for (Int64 number : deferred) {
            if (!blnAnalysing)
                break;
            if (ReadAtPosition(aDriveNumber, RecordPosition(aDriveNumber, number), base.data()))
                analyse(base.data(), recordBytes, 0, number);
        }
        m_walkingDrive = -1;
        m_walkOwners = nullptr;
        m_walkDeleted = nullptr;
        if (whole && !Drives.IsWrongNumber(aDriveNumber)) {
            const TDriveInfo &now = Drives.List[aDriveNumber];
            volume.Owners.Finish();
            volume.Deleted.Finish();
            volume.OwnersBuilt = true;
            volume.OwnersFor = now.NTFSInfo.MFTStructure.data();
            volume.OwnersForSize = now.NTFSInfo.MFTStructure.size();
            JudgeAfterWalk(aDriveNumber);
        } else {
            volume.Owners.Clear();
            volume.Deleted.Clear();
        }
        CheckParentSequences(aDriveNumber);
        if (blnAnalysing)
            MarkDamagedFolders(aDriveNumber);
        if (blnAnalysing)
            ListUnreadRecords(aDriveNumber);
        if (blnAnalysing)
            SayUnplacedRecords(aDriveNumber);
        m_unreadRecords.clear();
        if (blnAnalysing)
            Drives.List[aDriveNumber].Analysed = aiFull;
    } catch (...) {
        m_walkingDrive = -1;
        m_walkOwners = nullptr;
        m_walkDeleted = nullptr;
        m_deferBases = false;
    }
    if (blnAnalysing && OnAnalyseProgress)
        OnAnalyseProgress(1);
    DoAfterAnalyse(aDriveNumber);
}

bool TNTFS::AnalyseRecord(const Byte *buf, Int64 bufSize, Int64 iStart, int aDriveNumber, Int64 MFTNumber,
                          Int64 SectorNumber, bool CanCheckNewDrive)
{
    (void)CanCheckNewDrive;
    TFile f;
    bool haveMainRecord = false;
    QString volumeName;
    m_links.clear();
    if (!AnalyseMFTRecord(buf, bufSize, iStart, aDriveNumber, true, f, haveMainRecord, volumeName, MFTNumber,
                          SectorNumber) ||
        haveMainRecord)
        return false;
    if (f.FileInfo.FirstCluster == 5)
        return true;
    // The entry's own name first, then every other name the file has in other folders (a
    // copy of the entry each; the entry itself goes into the list last, without a copy).
    const Int64 ownParent = f.ParentCluster;
    const Word ownSequence = m_lastParentSequence;
    const QString ownName = f.FileInfo.strName;
    const auto add = [&](TFile &entry, const QString &name, Int64 parent, Word sequence, bool last) {
        entry.FileInfo.strName = name;
        entry.ParentCluster = parent;
        AssignRootParent(entry);
        const int number = last ? Files.Add(std::move(entry.FileInfo), entry.ParentCluster, true)
                                : Files.Add(entry.FileInfo, entry.ParentCluster, true);
        if (number >= 0)
            m_parentChecks.push_back({parent, number, sequence});
    };
    if (m_links.empty()) {
        add(f, ownName, ownParent, ownSequence, true);
        return true;
    }
    TFile entry = f;
    add(entry, ownName, ownParent, ownSequence, false);
    for (std::size_t i = 0; i < m_links.size(); ++i)
        add(i + 1 < m_links.size() ? entry : f, m_links[i].Name, m_links[i].Parent, m_links[i].ParentSequence,
            i + 1 == m_links.size());
    return true;
}

void TNTFS::AssignRootParent(TFile &aFile)
{
    if (aFile.ParentCluster != 5)
        return;
    const QString &name = aFile.FileInfo.strName;
    if (name.startsWith(QLatin1Char('$')) && !name.contains(QLatin1Char('.'))) {
        aFile.ParentCluster = pcNTFSSystemData;
        AddSystemDataFolder(aFile.FileInfo.aDriveNumber);
    } else {
        aFile.ParentCluster = pcDriveRoot;
    }
}

void TNTFS::AddSystemDataFolder(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber) || Drives.List[aDriveNumber].NTFSInfo.SystemDataFolderAdded)
        return;
    TFileInfo info;
    TFiles::ClearInfo(info, aDriveNumber);
    info.blnFolder = true;
    info.Atributes.blnSystem = true;
    info.FirstCluster = pcNTFSSystemData;
    info.strName = SpecialFolderName(e_GeneralText(19));
    const TDateTime now = DateTimeFromQDateTime(QDateTime::currentDateTime());
    info.TimeStamp = {now, now, now};
    Files.Add(info, pcDriveRoot, false);
    Drives.List[aDriveNumber].NTFSInfo.SystemDataFolderAdded = true;
}

// A $FILE_NAME names its parent by record number and sequence number. When the parent's
// record has since been reused by another file, the number alone would put the child into
// a folder it never was in: such children go to a lost folder of their own instead, named
// by the full reference. A parent that was deleted after its child carries the sequence
// number one higher (deleting a record advances it), and is still the right parent.
void TNTFS::CheckParentSequences(int aDriveNumber)
{
    for (const TParentCheck &c : m_parentChecks) {
        if (c.ParentSequence == 0 || c.Parent < 0 || c.Parent >= Int64(m_sequences.size()))
            continue;
        const Word seq = m_sequences[std::size_t(c.Parent)];
        if (seq == 0 || seq == c.ParentSequence)
            continue;
        Word next = Word(c.ParentSequence + 1);
        if (next == 0)
            next = 1;
        if (!m_inUse[std::size_t(c.Parent)] && seq == next)
            continue;
        if (Files.IsWrongNumber(c.FileNumber))
            continue;
        TFile &f = Files.List[std::size_t(c.FileNumber)];
        const Int64 lost = Int64((std::uint64_t(c.ParentSequence) << 48) | std::uint64_t(c.Parent));
        Drives.DeleteParentCluster(aDriveNumber, f.ParentCluster, c.FileNumber);
        f.ParentCluster = lost;
        Drives.AddParentCluster(aDriveNumber, lost, c.FileNumber);
    }
}
