/*
 * Reads an NTFS volume in requests of at most 1 MiB and places MFT sectors along the MFT's runs
 * (TMftMap), so a record that crosses from one extent into the next is read from both. ReadRecord
 * builds on this to read one record and undo its fix-ups, ReadRuns gathers a non-resident
 * attribute's bytes, and Walk visits a base record and then each extension record its attribute
 * list names. Short reads come back as byte counts. PastEnd tells a cut image from damage by
 * comparing a sector range with the bytes the image lacks.
 */
#include "engine/ntfs/e_NtfsRecordWalk.h"

#include "_shared_units/units/uPump.h"
#include "engine/e_uSectors.h"
#include "engine/ntfs/e_NtfsAttributeList.h"
#include "engine/ntfs/e_NtfsRecordHeader.h"
#include "engine/ntfs/e_uNTFS.h"

#include <algorithm>
#include <cstring>

using namespace ntfs;

namespace {
// Reads are split into requests of at most this many bytes.
constexpr Int64 kMaxRead = 1 << 20;
// An attribute list larger than this is damage: 4 MiB hold some 100,000 entries.
constexpr Int64 kMaxAttributeList = 4 << 20;
}  // namespace

// Only whole clusters count, because the integer division drops a trailing part cluster; the
// result is 0 when the sector count is not positive.
Int64 TNTFSWalk::VolumeClusters(const TDriveInfo &d)
{
    const int spc = TNTFS::GetSectorsPerCluster(d);
    return d.SectorsCount > 0 ? d.SectorsCount / spc : 0;
}

Int64 TNTFSWalk::ReadVolume(const TDriveInfo &d, int aDriveNumber, Int64 Sector, Int64 Count, std::vector<Byte> &buf)
{
    const int bps = d.BytesPerSector;
    // The buffer is reused by callers that read piece after piece: only the bytes no read
    // filled are cleared, not the whole buffer before every read.
    buf.resize(std::size_t(std::max<Int64>(Count, 0) * std::max(bps, 0)));
    // ReadVolumeInto returns bytes, not sectors, so done indexes the buffer directly; when bps is
    // not positive it returns 0 and the buffer is empty.
    const Int64 done = ReadVolumeInto(d, aDriveNumber, Sector, Count, buf.data());
    // After a short read of, say, 700 of 1024 bytes, bytes 700 to 1023 are zeroed, so bytes left
    // from an earlier piece never read as this one's.
    std::fill(buf.begin() + done, buf.end(), Byte(0));
    return done;
}

Int64 TNTFSWalk::ReadVolumeInto(const TDriveInfo &d, int aDriveNumber, Int64 Sector, Int64 Count, Byte *Out)
{
    const int bps = d.BytesPerSector;
    if (bps <= 0 || Count <= 0 || Sector < 0)
        return 0;
    Int64 done = 0;
    // Sectors per request: with 512-byte sectors this is 2048 (1 MiB), and a sector larger than 1
    // MiB still gets a request of one.
    const Int64 perRead = std::max<Int64>(1, kMaxRead / bps);
    while (done < Count) {
        const Int64 n = std::min(perRead, Count - done);
        // Sector is volume-relative and FirstSector turns it into a drive sector; Out advances by
        // whole sectors because every earlier request filled all of its own.
        const Int64 got = ReadSectors(d.Drive, d.FirstSector + Sector + done, int(n), Out + done * bps, bps, aDriveNumber);
        // A failed request ends the read, and only the whole requests before it are counted.
        if (got <= 0)
            break;
        // A partial request is reported to the byte and ends the read, since later sectors would
        // leave a gap in Out.
        if (got < n * bps)
            return done * bps + got;
        done += n;
    }
    return done * bps;
}

Int64 TNTFSWalk::ReadMFTInto(const TDriveInfo &d, int aDriveNumber, const TMftMap &Map, Int64 Sector, Int64 Count,
                             Byte *Out, Int64 Wanted)
{
    const Int64 bps = d.BytesPerSector;
    if (bps <= 0 || Count <= 0 || Sector < 0)
        return 0;
    // MftSector turns the volume sector into the MFT's own sector, using Wanted where the caller
    // knows which one it means; it is negative when no run holds Sector, and the sectors are then
    // read as they lie on the volume.
    const Int64 from = Map.MftSector(Sector, Wanted);
    if (from < 0)
        return ReadVolumeInto(d, aDriveNumber, Sector, Count, Out);
    return ReadMFTData(d, aDriveNumber, Map, from, Count, Out);
}

Int64 TNTFSWalk::ReadMFTData(const TDriveInfo &d, int aDriveNumber, const TMftMap &Map, Int64 From, Int64 Count,
                             Byte *Out)
{
    const Int64 bps = d.BytesPerSector;
    if (bps <= 0 || Count <= 0 || From < 0)
        return 0;
    // Most reads lie in one extent: one piece, one request.
    thread_local std::vector<TMftMap::TPiece> pieces;
    // The vector is thread_local, so calls reuse its storage and each thread has its own; when the
    // pieces cover less than Count sectors, the result falls short to match.
    Map.Pieces(From, Count, pieces);
    Int64 done = 0;
    for (const TMftMap::TPiece &p : pieces) {
        const Int64 got = ReadVolumeInto(d, aDriveNumber, p.Sector, p.Count, Out + done);
        done += got;
        // Out + done stays contiguous only while each piece is read whole, so the first short
        // piece ends the read.
        if (got < p.Count * bps)
            break;
    }
    return done;
}

bool TNTFSWalk::MFTPastEnd(const TDriveInfo &d, const TMftMap &Map, Int64 Sector, Int64 Count)
{
    // Places the range as ReadMFTInto does, but without Wanted; the range is past the end when any
    // one of its pieces reaches past the image's end.
    const Int64 from = Map.MftSector(Sector);
    if (from < 0)
        return PastEnd(d, Sector, Count);
    thread_local std::vector<TMftMap::TPiece> pieces;
    Map.Pieces(from, Count, pieces);
    return std::any_of(pieces.begin(), pieces.end(),
                       [&d](const TMftMap::TPiece &p) { return PastEnd(d, p.Sector, p.Count); });
}

bool TNTFSWalk::ReadRecord(const TDriveInfo &d, int aDriveNumber, const TMftMap &Map, Int64 Sector,
                           std::vector<Byte> &record, TFixupState *Fixups, bool *Whole, Int64 Position)
{
    // The outputs are reset first, so every false return leaves Fixups empty and Whole false.
    if (Fixups)
        *Fixups = TFixupState{};
    if (Whole)
        *Whole = false;
    const Int64 size = d.NTFSInfo.MFTRecordSize;
    // A record must span whole sectors, so 1024-byte records on 4096-byte sectors fail here.
    if (d.BytesPerSector <= 0 || size <= 0 || size % d.BytesPerSector != 0)
        return false;
    record.resize(std::size_t(size));
    const Int64 perRecord = size / d.BytesPerSector;
    // Position times sectors per record gives the MFT sector meant: with 1024-byte records on
    // 512-byte sectors each record takes 2 sectors, so record 5 is MFT sector 10.
    if (ReadMFTInto(d, aDriveNumber, Map, Sector, perRecord, record.data(), Position >= 0 ? Position * perRecord : -1) < size)
        return false;
    // Whole is set before the signature check, so a fully read block that is no record reports
    // Whole true and returns false; Walk needs this to ask PlaceOf about any fully read bytes.
    if (Whole)
        *Whole = true;
    return TakeRecord(record, Fixups);
}

bool TNTFSWalk::TakeRecord(std::vector<Byte> &record, TFixupState *Fixups)
{
    if (Fixups)
        *Fixups = TFixupState{};
    // Only the signature decides here; fix-up damage does not reject the record and is reported
    // through Fixups.
    if (!IsMFT(record, 0))
        return false;
    TFixupState state;
    // The result is not checked, because State alone carries torn strides or a broken header to
    // the caller.
    ApplyRecordFixups(record, state);
    if (Fixups)
        *Fixups = state;
    return true;
}

std::vector<Byte> TNTFSWalk::ReadRuns(const TDriveInfo &d, int aDriveNumber, const std::vector<TRun> &runs, Int64 size)
{
    std::vector<Byte> out;
    const int spc = TNTFS::GetSectorsPerCluster(d);
    // This is the cluster size in bytes; each chunk is at most 1 MiB of whole clusters, for
    // example 256 clusters of 4096 bytes.
    const Int64 cs = Int64(spc) * d.BytesPerSector;
    if (cs <= 0 || size <= 0)
        return out;
    std::vector<Byte> buf;
    for (const TRun &r : runs) {
        for (Int64 c = 0; c < r.Length && Int64(out.size()) < size;) {
            const Int64 n = std::min(r.Length - c, std::max<Int64>(1, kMaxRead / cs));
            // The last chunk is trimmed to the bytes still wanted, so out never grows past size.
            const Int64 want = std::min(n * cs, size - Int64(out.size()));
            if (r.Sparse()) {
                out.insert(out.end(), std::size_t(want), 0);
            } else {
                // A whole chunk is read even when fewer bytes are wanted; a read that cannot give
                // the wanted bytes returns what was gathered so far, so a short vector means
                // unreadable data.
                const Int64 got = ReadVolume(d, aDriveNumber, (r.LCN + c) * spc, n * spc, buf);
                if (got < want)
                    return out;
                out.insert(out.end(), buf.begin(), buf.begin() + want);
            }
            c += n;
        }
        if (Int64(out.size()) >= size)
            break;
    }
    return out;
}

std::vector<TRun> TNTFSWalk::DecodeRuns(const TDriveInfo &d, Bytes record, const TAttribute &a)
{
    std::vector<TRun> runs;
    // A resident attribute gives no runs. The result of DecodeRunList is ignored, so a damaged
    // list yields only the runs decoded before the damage.
    if (a.NonResident)
        DecodeRunList(a.RunList(record), a.FirstVCN, a.LastVCN, VolumeClusters(d), runs);
    return runs;
}

bool TNTFSWalk::PastEnd(const TDriveInfo &d, Int64 Sector, Int64 Count)
{
    // Only a cut image, one whose MissingBytes is positive, has an end that a range can pass.
    if (d.MissingBytes <= 0 || d.BytesPerSector <= 0)
        return false;
    const Int64 present = d.SectorsCount * d.BytesPerSector - d.MissingBytes;
    // Example: 1000 sectors of 512 bytes with 51200 bytes missing leave 460800 bytes, which is the
    // first 900 sectors; sectors 899 and 900 end at 901 * 512 bytes and so reach past it.
    return (Sector + std::max<Int64>(Count, 0)) * d.BytesPerSector > present;
}

TNTFSWalk::TResult TNTFSWalk::Walk(TNTFS &ntfs, const TDriveInfo &d, int aDriveNumber, Int64 BaseNumber,
                                   Int64 BaseSector, Bytes FirstRecord, const TVisitor &visit, bool *PastEnd,
                                   TTorn *Torn, Int64 *Unplaced)
{
    // Every extension record that cannot be placed ends the walk through here, so Unplaced names
    // it.
    const auto later = [Unplaced](Int64 Number) {
        if (Unplaced)
            *Unplaced = Number;
        return TResult::LaterUnreadable;
    };
    // Record numbers of the extension records, in the order the attribute list names them;
    // those before `next` have been read. Most files have none, so nothing is allocated.
    std::vector<Int64> pending;
    std::size_t next = 0;
    std::vector<Byte> own;
    // Pass 0 is the base record, and each later pass takes the next pending number in order, so at
    // most 256 extension records are read.
    for (int pass = 0; pass < 257; ++pass) {
        Int64 number = BaseNumber;
        if (pass > 0) {
            if (next >= pending.size())
                break;
            number = pending[next++];
        }
        Bytes record;
        // A FirstRecord that is given is taken as already fixed up, so no fix-up or place check is
        // made for it.
        if (pass == 0 && !FirstRecord.empty()) {
            record = FirstRecord;
        } else {
            Int64 sector = BaseSector;
            // Extension records are placed by their number, while the base record uses BaseSector
            // as given.
            if (pass > 0 && !ntfs.RecordSector(d, aDriveNumber, sector, false, number))
                return later(number);
            TFixupState fixups;
            const TMftMap &map = ntfs.MftMap(aDriveNumber);
            bool whole = false;
            const bool isRecord =
                ReadRecord(d, aDriveNumber, map, sector, own, &fixups, &whole, ntfs.RecordPosition(aDriveNumber, number));
            // PlaceOf is asked only about fully read bytes, record or not, so a block read only in
            // part never ends the walk here.
            if (whole && ntfs.PlaceOf(d, aDriveNumber, own, number) == ntfs::TRecordPlace::Another)
                return pass == 0 ? TResult::FirstUnreadable : later(number);
            if (!isRecord) {
                if (pass == 0)
                    return TResult::FirstUnreadable;
                // An unreadable extension record is skipped, and it counts as lost to a cut image
                // only when its sectors, placed along the MFT's runs, reach past the end.
                if (PastEnd && d.BytesPerSector > 0 &&
                    MFTPastEnd(d, map, sector, d.NTFSInfo.MFTRecordSize / d.BytesPerSector))
                    *PastEnd = true;
                continue;
            }
            // Only the first damaged record is kept.
            if (fixups.Damaged() && Torn && Torn->Record < 0)
                *Torn = {number, fixups};
            record = own;
        }
        Int64 said = -1;
        // This is checked for every record, a given FirstRecord included, and only the first
        // misnumbered one is kept.
        if (Torn && Torn->Misnumbered < 0 && ntfs.NumberDamaged(aDriveNumber, number, &said)) {
            Torn->Misnumbered = number;
            Torn->Said = said;
        }
        TRecordHeader h;
        if (ParseRecordHeader(record, h) != TRecordResult::Ok) {
            if (pass == 0)
                return TResult::FirstUnreadable;
            continue;
        }
        // An extension record that now belongs to another file has been reused.
        if (pass > 0 && h.BaseRecord != BaseNumber)
            continue;
        TAttributeWalker walker(record, h.FirstAttribute);
        TAttribute a;
        while (walker.Next(a)) {
            // Only the base record's list is followed; a list in an extension record is still
            // visited but adds nothing to pending.
            if (a.Type == atAttributeList && pass == 0) {
                std::vector<Byte> data;
                if (a.NonResident) {
                    // Only an extent starting at VCN 0 is read; a non-resident list whose extent
                    // starts elsewhere is taken as empty.
                    if (a.FirstVCN == 0) {
                        // RealSize is capped at 4 MiB, so a damaged size cannot make ReadRuns
                        // gather unbounded data.
                        const Int64 want = std::min(a.RealSize, kMaxAttributeList);
                        const std::vector<TRun> runs = DecodeRuns(d, record, a);
                        data = ReadRuns(d, aDriveNumber, runs, want);
                        // A list cut short by the end of the image loses the records it
                        // would have named.
                        if (PastEnd && Int64(data.size()) < want) {
                            const Int64 spc = TNTFS::GetSectorsPerCluster(d);
                            // The parameter PastEnd hides the static function of the same name,
                            // hence the qualified call; any non-sparse run of the list that
                            // reaches past the image's end sets it.
                            for (const TRun &r : runs)
                                if (!r.Sparse() && TNTFSWalk::PastEnd(d, r.LCN * spc, r.Length * spc))
                                    *PastEnd = true;
                        }
                    }
                } else {
                    const Bytes v = a.Value(record);
                    data.assign(v.begin(), v.end());
                }
                for (const TAttributeListEntry &e : ParseAttributeList(data)) {
                    // The base record and numbers already pending are skipped, so each record is
                    // read once however often the list names it.
                    if (e.Record != BaseNumber && std::find(pending.begin(), pending.end(), e.Record) == pending.end())
                        pending.push_back(e.Record);
                    // At most 257 numbers may wait unread, and the rest of the list is dropped.
                    if (pending.size() - next > 256)
                        break;
                }
            }
            // The visitor sees every attribute in record order, the attribute list itself
            // included.
            const TVisit v = visit(record, a);
            if (v == TVisit::EndRecord)
                break;
            if (v == TVisit::Stop)
                return TResult::Stopped;
        }
    }
    return TResult::Done;
}
