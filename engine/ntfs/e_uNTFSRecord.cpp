// One MFT record (with its extension records) as a found-file entry: flags, names, parent,
// sizes, times, attributes and the first recovery prognosis; a file's list of attributes
// and streams; the pending prognosis worked out on demand.
#include "engine/ntfs/e_uNTFS.h"

#include "_shared_units/units/uDates.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/e_uSignatures.h"
#include "engine/ntfs/e_NtfsRecordHeader.h"
#include "engine/ntfs/e_NtfsRecordWalk.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <functional>
#include <limits>
#include <span>

using namespace ntfs;

namespace {

enum TFileNameSpace : Byte { nsPosix = 0, nsWin32 = 1, nsDos = 2, nsWin32AndDos = 3 };

// FILETIME (100 ns since 1601, UTC) as a local TDateTime; 0 when there is none or it does
// not fit the calendar. The offset from UTC is looked up once per hour of time (zone rules
// change on whole hours or half hours at most, never within a record's second), since a
// full local-time conversion per time stamp would dominate the walk over the MFT.
TDateTime fileTimeToDateTime(std::uint64_t ft)
{
    if (ft == 0 || (ft >> 63))
        return 0;
    constexpr Int64 kEpochDiffMs = 11644473600000LL;
    const Int64 ms = Int64(ft / 10000) - kEpochDiffMs;
    const Int64 halfHour = ms >= 0 ? ms / 1800000 : (ms - 1799999) / 1800000;
    // Time stamps of one volume cluster around a few moments: the half hour looked up last
    // is checked before the table.
    static thread_local Int64 lastHalfHour = std::numeric_limits<Int64>::min();
    static thread_local int lastOffset = 0;
    if (halfHour != lastHalfHour) {
        static thread_local QHash<Int64, int> offsets;
        auto it = offsets.constFind(halfHour);
        if (it == offsets.constEnd()) {
            const QDateTime utc = QDateTime::fromMSecsSinceEpoch(halfHour * 1800000, Qt::UTC);
            if (!utc.isValid())
                return 0;
            if (offsets.size() > 100000)
                offsets.clear();
            it = offsets.insert(halfHour, utc.toLocalTime().offsetFromUtc());
        }
        lastHalfHour = halfHour;
        lastOffset = *it;
    }
    const double days = double(ms + Int64(lastOffset) * 1000) / 86400000.0 + 25569.0;
    // Before day 0 the calendar type counts the time of day the other way.
    return days >= 0 ? days : DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
}

bool isMainDataStream(Bytes record, const TAttribute &a)
{
    if (a.NameLength == 0)
        return true;
    const QString name = a.Name(record).trimmed();
    return name.isEmpty() || name == QLatin1String("$DATA");
}

// The first signature row of an extension ("." + lower case), or -1.
int signatureRow(const QString &name)
{
    static QHash<QString, int> rows;
    static std::size_t builtFor = 0;
    if (builtFor != Signatures.size()) {
        rows.clear();
        for (std::size_t i = Signatures.size(); i-- > 0;)
            rows.insert(Signatures[i].Ext, int(i));
        builtFor = Signatures.size();
    }
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return -1;
    return rows.value(name.mid(dot).trimmed().toLower(), -1);
}

struct TFileNameInfo {
    QString Name;
    Byte NameSpace = 0;
    Int64 Parent = 0;
    Word ParentSequence = 0;
    Int64 RealSize = 0;
};

}  // namespace

TDateTime NtfsFileTimeToDateTime(std::uint64_t FileTime)
{
    return fileTimeToDateTime(FileTime);
}

// Sizes, compression and the prognosis from a file's main $DATA (its first extent). A
// deleted file with data in runs is judged by its type: while its name is not yet known
// (NameKnown false: the record walk meets $DATA before it has chosen among the names) the
// prognosis stays pending and true is returned, so that the caller looks the type up once
// the name is there. With CanCheckSignature the type's begin pattern is compared with the
// file's first data sector, or, for compressed data, with FirstBytes: the first bytes of
// the data as the file's reader gives them (its first sector on the disk holds LZNT1
// blocks, not the file's own bytes); empty when they could not be read.
static bool analyseDataAttribute(TFileInfo &f, const TDriveInfo &d, Bytes record, const TAttribute &a,
                                 Int64 MFTNumber, bool CanCheckSignature, bool NameKnown,
                                 const std::function<QByteArray()> &FirstBytes = {})
{
    f.Atributes.blnCompressed = a.Flags & afCompressed;
    f.Atributes.blnEncrypted = a.Flags & afEncrypted;
    if (!a.NonResident) {
        // The value's length is the size, also when it is 0.
        f.aSize = a.ValueLength;
        f.DefaultSize = f.aSize;
        if (!f.blnFolder)
            f.intPrognosis = prGood;
        return false;
    }
    f.aSize = a.RealSize;
    f.DefaultSize = f.aSize;
    if (f.blnFolder)
        return false;
    if (MFTNumber >= 0 && !f.blnDeleted) {
        f.intPrognosis = prGood;
        return false;
    }
    if (f.aSize == 0) {
        f.intPrognosis = prBad;
        return false;
    }
    const std::vector<TRun> runs = TNTFSWalk::DecodeRuns(d, record, a);
    Int64 firstCluster = -1;
    for (const TRun &r : runs)
        if (!r.Sparse()) {
            firstCluster = r.LCN;
            break;
        }
    if (runs.empty()) {
        f.intPrognosis = prBad;
        return false;
    }
    if (firstCluster >= 0)
        f.DataStartingSector = firstCluster * TNTFS::GetSectorsPerCluster(d);
    // A live file's runs hold the deleted file's first cluster now (e_uDeletedData.h). The
    // analysis's walk (MFTNumber 0 or more) has not yet met every live file: it tells this
    // once it has (JudgeAfterWalk).
    if (f.blnDeleted && firstCluster >= 0 && MFTNumber < 0
        && !DeletedFirstClusterProblem(firstCluster, NTFS.ClusterUse(f.aDriveNumber, firstCluster)).isEmpty()) {
        f.intPrognosis = prBad;
        return false;
    }
    if (!NameKnown)
        return true;
    const int row = signatureRow(f.strName);
    if (row < 0) {
        f.intPrognosis = prUncertain;
        return false;
    }
    if (!CanCheckSignature)
        return false;
    // Every cluster sparse: no data to look at, so nothing says the file is intact.
    if (f.DataStartingSector < 0) {
        f.intPrognosis = prBad;
        return false;
    }
    if (f.Atributes.blnCompressed && FirstBytes) {
        const QByteArray first = FirstBytes();
        f.intPrognosis = !first.isEmpty() && BeginMatches(Signatures[std::size_t(row)],
                                                          std::span(reinterpret_cast<const uint8_t *>(first.constData()),
                                                                    std::size_t(first.size())))
                             ? prGood
                             : prBad;
        return false;
    }
    std::vector<Byte> sector;
    if (TNTFSWalk::ReadVolume(d, f.aDriveNumber, f.DataStartingSector, 1, sector) <= 0) {
        f.intPrognosis = prBad;
        return false;
    }
    f.intPrognosis = BeginMatches(Signatures[std::size_t(row)], sector) ? prGood : prBad;
    return false;
}

bool TNTFS::AnalyseMFTRecord(const Byte *buf, Int64 bufSize, Int64 iStart, int aDriveNumber,
                             bool CanCheckForAnalysing, TFile &aFile, bool &HaveMainRecord, QString &sVolumeName,
                             Int64 MFTNumber, Int64 SectorNumber)
{
    HaveMainRecord = false;
    sVolumeName.clear();
    m_links.clear();
    m_lastParentSequence = 0;
    try {
        if (Drives.IsWrongNumber(aDriveNumber))
            return false;
        const TDriveInfo &d = Drives.List[aDriveNumber];
        const Int64 size = d.NTFSInfo.MFTRecordSize;
        if (!buf || size <= 0 || iStart < 0 || iStart > bufSize - size)
            return false;
        const Bytes raw(buf + iStart, std::size_t(size));
        // A record of the walk that gives no entry although it may hold one: its folder's
        // index may still name it (ListUnreadRecords).
        const auto unread = [&] {
            if (CanCheckForAnalysing && MayNameUserFile(d, MFTNumber))
                m_unreadRecords.push_back(MFTNumber);
            return false;
        };
        if (!ntfs::IsMFT(raw, 0))
            return unread();
        // Scratch buffers kept from record to record: the walk calls this once per record.
        static thread_local std::vector<Byte> record;
        static thread_local std::vector<TFileNameInfo> names;
        record.assign(raw.begin(), raw.end());
        names.clear();
        TFileInfo &f = aFile.FileInfo;
        TFiles::ClearInfo(f, aDriveNumber);
        // A torn record (a stride whose end does not match, as a power cut leaves it) is
        // read as it lies: the strides that were written give what they hold. So is one whose
        // update-sequence header is impossible. Its entry is listed, with a prognosis no
        // better than uncertain.
        TNTFSWalk::TTorn torn;
        TFixupState fixups;
        ApplyRecordFixups(record, fixups);
        if (fixups.Damaged())
            torn = {MFTNumber, fixups};
        TRecordHeader h;
        if (ParseRecordHeader(record, h) != TRecordResult::Ok)
            return unread();
        f.blnFolder = h.IsDirectory();
        f.blnDeleted = !h.InUse();
        f.strName.clear();
        f.FirstCluster = MFTNumber;
        if (SectorNumber >= 0)
            f.FirstSector = SectorNumber;
        HaveMainRecord = h.BaseRecord != 0;
        if (HaveMainRecord) {
            if (m_collectFolders && CanCheckForAnalysing && h.InUse()) {
                TAttributeWalker walker(record, h.FirstAttribute);
                TAttribute a;
                while (walker.Next(a)) {
                    const Bytes v = a.Value(record);
                    if (a.Type != atFileName || v.size() < 66 || v[65] == nsDos ||
                        !Fits(Int64(v.size()), 66, Int64(v[64]) * 2))
                        continue;
                    TExtensionName n;
                    n.Base = h.BaseRecord;
                    n.Parent = Int64(GetNumber(v, 0, 6));
                    n.Name = QString(v[64], Qt::Uninitialized);
                    for (int i = 0; i < v[64]; ++i)
                        n.Name[i] = QChar(Le16(v, 66 + 2 * Int64(i)));
                    m_extensionNames.push_back(std::move(n));
                }
            }
            return false;
        }
        Int64 indexBlockSize = 0;
        bool haveData = false;
        bool typePending = false;
        // On a cut volume the walk keeps each folder's index (see MarkDamagedFolders).
        const bool collect = m_collectFolders && CanCheckForAnalysing && f.blnFolder;
        TFolderIndex index;
        index.Record = MFTNumber;
        bool pastEnd = false;
        // The analysis gathers the runs of the live records: a deleted file whose first
        // cluster one of them holds was written over.
        TClusterOwners *const owners = CanCheckForAnalysing ? (h.InUse() ? m_walkOwners : m_walkDeleted) : nullptr;
        Int64 unplaced = -1;
        const auto result = TNTFSWalk::Walk(
            *this, d, aDriveNumber, MFTNumber, -1, record, [&](Bytes rec, const TAttribute &a) {
                if (owners)
                    AddOwnedRuns(*owners, d, rec, a, MFTNumber);
                if (collect)
                    NoteFolderIndex(d, aDriveNumber, rec, a, index);
                switch (a.Type) {
                case atStandardInformation: {
                    const Bytes v = a.Value(rec);
                    if (v.size() >= 36) {
                        f.TimeStamp.dtCreated = fileTimeToDateTime(GetNumber(v, 0, 8));
                        f.TimeStamp.dtModified = fileTimeToDateTime(GetNumber(v, 8, 8));
                        f.TimeStamp.dtAccessed = fileTimeToDateTime(GetNumber(v, 24, 8));
                        const Cardinal bits = Le32(v, 32);
                        f.Atributes.blnReadOnly = bits & 0x01;
                        f.Atributes.blnHidden = bits & 0x02;
                        f.Atributes.blnSystem = bits & 0x04;
                        f.Atributes.blnArchive = bits & 0x20;
                    }
                    break;
                }
                case atFileName: {
                    const Bytes v = a.Value(rec);
                    if (v.size() < 66)
                        break;
                    TFileNameInfo n;
                    n.Parent = Int64(GetNumber(v, 0, 6));
                    n.ParentSequence = Le16(v, 6);
                    // Only a damaged name holds a negative size: the size is then unknown.
                    n.RealSize = std::max<Int64>(Le64(v, 48), 0);
                    const int length = v[64];
                    n.NameSpace = v[65];
                    if (length == 0 || !Fits(Int64(v.size()), 66, Int64(length) * 2))
                        break;
                    n.Name = QString(length, Qt::Uninitialized);
                    QChar *out = n.Name.data();
                    const Byte *in = v.data() + 66;
                    for (int i = 0; i < length; ++i)
                        out[i] = QChar(char16_t(in[2 * i] | (in[2 * i + 1] << 8)));
                    names.push_back(std::move(n));
                    break;
                }
                case atData:
                    // Later extents carry no sizes; the first one describes the stream.
                    if (!haveData && a.FirstVCN == 0 && isMainDataStream(rec, a)) {
                        haveData = true;
                        typePending = analyseDataAttribute(f, d, rec, a, MFTNumber, false, false);
                    }
                    break;
                case atIndexRoot: {
                    const Bytes v = a.Value(rec);
                    if (f.blnFolder && v.size() >= 12 && Le32(v, 0) == atFileName)
                        indexBlockSize = Le32(v, 8);
                    break;
                }
                case atIndexAllocation:
                    if (f.blnFolder && indexBlockSize > 0 && d.NTFSInfo.SectorsPerCluster <= 0) {
                        const std::vector<TRun> runs = TNTFSWalk::DecodeRuns(d, rec, a);
                        if (!runs.empty() && !runs.front().Sparse())
                            GetSectorsPerClusterByIndex(Drives.List[aDriveNumber].NTFSInfo.SectorsPerCluster,
                                                        aDriveNumber, runs.front().LCN);
                    }
                    break;
                default:
                    break;
                }
                if (CanCheckForAnalysing && !blnAnalysing)
                    return TNTFSWalk::TVisit::Stop;
                return TNTFSWalk::TVisit::Next;
            },
            m_collectFolders && CanCheckForAnalysing ? &pastEnd : nullptr, &torn, &unplaced);
        if (result == TNTFSWalk::TResult::Stopped)
            return false;
        // An extension record the runs place where another record, or none, lies may be
        // found elsewhere in the MFT: the file is read again once the walk has met every record.
        if (result == TNTFSWalk::TResult::LaterUnreadable && unplaced >= 0 && m_deferBases && CanCheckForAnalysing &&
            aDriveNumber == m_walkingDrive) {
            m_deferredBases.push_back(MFTNumber);
            return false;
        }
        if (result != TNTFSWalk::TResult::Done)
            return h.InUse() ? unread() : false;
        if (pastEnd)
            m_pastEndRecords.push_back(MFTNumber);
        if (collect) {
            index.PastEnd = pastEnd;
            index.Deleted = f.blnDeleted;
            std::sort(index.AllocationRuns.begin(), index.AllocationRuns.end(),
                      [](const TRun &x, const TRun &y) { return x.VCN < y.VCN; });
            m_folderIndexes.push_back(std::move(index));
        }
        // The long name wins over the DOS one; parent and size come from the same
        // $FILE_NAME as the name, so a name is never paired with another link's folder.
        const TFileNameInfo *chosen = nullptr;
        for (const TFileNameInfo &n : names)
            if (n.NameSpace != nsDos || !chosen)
                chosen = &n;
        if (!chosen)
            return h.InUse() ? unread() : false;
        f.strName = chosen->Name;
        aFile.ParentCluster = chosen->Parent;
        m_lastParentSequence = chosen->ParentSequence;
        if (!haveData) {
            f.aSize = chosen->RealSize;
            f.DefaultSize = f.aSize;
        }
        // A deleted file of a type the signature table does not know cannot be checked; one
        // it knows stays pending until its first data sector is read (ChangeFilePrognosis).
        if (typePending && signatureRow(f.strName) < 0)
            f.intPrognosis = prUncertain;
        // What a torn record says of the file may be a mix of two writes: no better than
        // uncertain. A pending prognosis is capped when it is worked out, so that data
        // another file took still shows as bad.
        if ((torn.Record >= 0 || torn.Misnumbered >= 0) && !f.blnFolder && f.intPrognosis > prUncertain &&
            !(typePending && f.intPrognosis == prNotComputed))
            f.intPrognosis = prUncertain;
        if (!f.blnFolder)
            for (const TFileNameInfo &n : names) {
                if (&n == chosen || n.NameSpace == nsDos || n.Name.isEmpty())
                    continue;
                bool seen = n.Parent == chosen->Parent && n.Name == chosen->Name;
                for (const TLinkName &l : m_links)
                    seen = seen || (l.Parent == n.Parent && l.Name == n.Name);
                if (!seen)
                    m_links.push_back({n.Name, n.Parent, n.ParentSequence});
            }
        // A name of blanks only is a name NTFS keeps like any other.
        return !f.strName.isEmpty();
    } catch (...) {
        return false;
    }
}

std::shared_ptr<const TNTFS::TFileRecord> TNTFS::FileRecord(int aDriveNumber, Int64 Sector, Int64 Number)
{
    if (Drives.IsWrongNumber(aDriveNumber) || Sector < 0)
        return nullptr;
    const TDriveInfo &d = Drives.List[std::size_t(aDriveNumber)];
    if (d.BytesPerSector <= 0 || d.FirstSector < 0 || Sector > INT64_MAX / d.BytesPerSector - d.FirstSector)
        return nullptr;
    const std::shared_ptr<const TDriveAccess> access = GetDriveAccess(d.Drive, aDriveNumber);
    const TRecordPlace place{access, (d.FirstSector + Sector) * d.BytesPerSector, d.NTFSInfo.MFTRecordSize,
                             m_mapGeneration};
    const std::lock_guard<std::mutex> lock(m_recordLock);
    if (m_record && place.Same(m_recordPlace))
        return m_record;
    m_record.reset();
    auto record = std::make_shared<TFileRecord>();
    // The records are read a block of the MFT at a time, along its runs: the files of one
    // folder mostly lie together in the MFT, and a save asks for them one after another. A
    // record the block does not hold whole (a read that failed, the end of a cut image) is
    // read on its own.
    const TMftMap &map = MftMap(aDriveNumber);
    const Int64 bps = d.BytesPerSector, size = d.NTFSInfo.MFTRecordSize;
    const Int64 perBlock = bps > 0 ? kRecordBlockBytes / bps : 0;
    bool taken = false;
    if (perBlock > 0 && size > 0 && size % bps == 0 && size <= kRecordBlockBytes) {
        // Blocks are counted in the MFT's own sectors; a record no run of the MFT holds (its
        // runs unknown) is read from a block of the volume.
        const Int64 position = RecordPosition(aDriveNumber, Number);
        const Int64 inMft = map.MftSector(Sector, position >= 0 ? position * (size / bps) : -1);
        const Int64 at = inMft >= 0 ? inMft : Sector;
        const Int64 first = at - at % perBlock;
        const TRecordPlace block{access, (inMft >= 0 ? first : d.FirstSector + first) * bps, perBlock * bps,
                                 m_mapGeneration};
        if (!block.Same(m_blockPlace) || m_blockInMft != (inMft >= 0)) {
            m_blockPlace = block;
            m_blockInMft = inMft >= 0;
            m_block.resize(std::size_t(perBlock * bps));
            m_blockBytes = inMft >= 0 ? TNTFSWalk::ReadMFTData(d, aDriveNumber, map, first, perBlock, m_block.data())
                                      : TNTFSWalk::ReadVolumeInto(d, aDriveNumber, first, perBlock, m_block.data());
        }
        const Int64 offset = (at - first) * bps;
        if (offset + size <= m_blockBytes) {
            record->Bytes.assign(m_block.begin() + offset, m_block.begin() + offset + size);
            if (!TNTFSWalk::TakeRecord(record->Bytes, &record->Fixups))
                return nullptr;
            taken = true;
        }
    }
    if (!taken && !TNTFSWalk::ReadRecord(d, aDriveNumber, map, Sector, record->Bytes, &record->Fixups, nullptr,
                                         RecordPosition(aDriveNumber, Number)))
        return nullptr;
    m_recordPlace = place;
    m_record = record;
    return m_record;
}

TNTFSWalk::TResult TNTFS::WalkFile(const TFile &aFile, Int64 Sector, const TNTFSWalk::TVisitor &visit,
                                   TNTFSWalk::TTorn *Torn, Int64 *Unplaced)
{
    const int drive = aFile.FileInfo.aDriveNumber;
    if (Drives.IsWrongNumber(drive))
        return TNTFSWalk::TResult::FirstUnreadable;
    const TFileInfo &f = aFile.FileInfo;
    const std::shared_ptr<const TFileRecord> base = FileRecord(drive, Sector, f.FirstSector < 0 ? f.FirstCluster : -1);
    // The record read again for the file's number must still be its own: an analysis loaded
    // from a file has not walked the MFT that says so.
    if (base && f.FirstSector < 0 && PlaceOf(Drives.List[size_t(drive)], drive, base->Bytes, f.FirstCluster) == ntfs::TRecordPlace::Another)
        return TNTFSWalk::TResult::FirstUnreadable;
    if (base && base->Fixups.Damaged() && Torn && Torn->Record < 0)
        *Torn = {aFile.FileInfo.FirstCluster, base->Fixups};
    // A record that cannot be read is left to the walk, which says so.
    return TNTFSWalk::Walk(*this, Drives.List[std::size_t(drive)], drive, aFile.FileInfo.FirstCluster, Sector,
                           base ? Bytes(base->Bytes) : Bytes(), visit, nullptr, Torn, Unplaced);
}

void TNTFS::ChangeFilePrognosis(int FileIndex)
{
    try {
        if (Files.IsWrongNumber(FileIndex) || Files.List[std::size_t(FileIndex)].FileInfo.intPrognosis != prNotComputed)
            return;
        // While the analysis walks the drive, not every live file's runs are known.
        if (Files.List[std::size_t(FileIndex)].FileInfo.aDriveNumber == m_walkingDrive)
            return;
        const TFile file = Files.List[std::size_t(FileIndex)];
        Int64 sector = 0;
        if (!GetFileRecordSector(file, sector))
            return;
        const int drive = file.FileInfo.aDriveNumber;
        const TDriveInfo &d = Drives.List[drive];
        // The first sector of the data as a save would write it (decompressed).
        const auto firstBytes = [&file, &d] {
            const TReadBytes r = TFoundFileReader(file, -1, file.Id).Read(0, std::max(d.BytesPerSector, 512));
            return r.End.failed() ? QByteArray() : r.Data;
        };
        TNTFSWalk::TTorn torn;
        WalkFile(
            file, sector,
            [&](Bytes rec, const TAttribute &a) {
                if (a.Type == atData && a.FirstVCN == 0 && isMainDataStream(rec, a)) {
                    if (!Files.IsWrongNumber(FileIndex)) {
                        TFileInfo &f = Files.List[std::size_t(FileIndex)].FileInfo;
                        analyseDataAttribute(f, d, rec, a, -1, true, true, firstBytes);
                        if (torn.Record >= 0 && f.intPrognosis == prGood)
                            f.intPrognosis = prUncertain;
                    }
                    return TNTFSWalk::TVisit::Stop;
                }
                return TNTFSWalk::TVisit::Next;
            },
            &torn);
    } catch (...) {
    }
}

QString TNTFS::TornRecordReason(const TFile &aFile)
{
    try {
        Int64 sector = 0;
        if (aFile.FileInfo.aDeepAnalyse || !GetFileRecordSector(aFile, sector))
            return {};
        TNTFSWalk::TTorn torn;
        WalkFile(aFile, sector, [](Bytes, const TAttribute &) { return TNTFSWalk::TVisit::Next; }, &torn);
        if (torn.Record < 0 && torn.Misnumbered >= 0)
            return QStringLiteral("its MFT record %1 lies where the run list of the MFT and the other records of its "
                                  "cluster place it, but its header gives record %2: the record is damaged, and what "
                                  "it says of the file may be wrong")
                .arg(torn.Misnumbered)
                .arg(torn.Said);
        if (torn.Record < 0)
            return DamagedFolderReason(aFile);
        const TFixupState &f = torn.Fixups;
        if (f.BrokenHeader)
            return QStringLiteral("its MFT record %1 is damaged: its update-sequence header (offset %2, count %3) is "
                                  "impossible, so %4, and what it says of the file may be wrong")
                .arg(torn.Record)
                .arg(f.UsaOffset)
                .arg(f.UsaCount)
                .arg(f.Restored ? QStringLiteral("the ends of its sectors were restored from where that array lies "
                                                 "on sound records")
                                : QStringLiteral("its bytes are read as they lie"));
        const Int64 from = Int64(f.FirstTorn - 1) * FixupStride;
        return QStringLiteral("its MFT record %1 was written only in part (bytes %2 to %3 are from another write, "
                              "as a power cut leaves them), so what it says of the file may be wrong")
            .arg(torn.Record)
            .arg(from)
            .arg(from + FixupStride - 1);
    } catch (...) {
        return {};
    }
}

QString TNTFS::DamagedFolderReason(const TFile &aFile) const
{
    const int drive = aFile.FileInfo.aDriveNumber;
    const auto v = m_volumes.find(drive);
    if (v == m_volumes.end() || v->second.Renumbered.empty() || Drives.IsWrongNumber(drive))
        return {};
    // Up the folders it lies in, as far as the root (a loop of damaged records ends at the bound).
    const TFoundPaths &paths = FoundPathsOf(drive);
    Int64 folder = aFile.ParentCluster;
    for (int depth = 0; depth < 256 && folder >= 0 && folder != 5; ++depth) {
        if (Int64 said = -1; NumberDamaged(drive, folder, &said)) {
            const int entry = paths.EntryOf(folder);
            return QStringLiteral("its folder %1 is read from MFT record %2, which lies where the run list of the MFT "
                                  "and the other records of its cluster place it, but whose header gives record %3: "
                                  "that record is damaged, and what it says of the folder may be wrong")
                .arg(entry >= 0 ? paths.PathOf(entry) : QStringLiteral("of MFT record %1").arg(folder))
                .arg(folder)
                .arg(said);
        }
        const int entry = paths.EntryOf(folder);
        if (entry < 0)
            break;
        folder = Files.List[std::size_t(entry)].ParentCluster;
    }
    return {};
}

TADSDynArray TNTFS::FillADS(const TFile &aFile)
{
    TADSDynArray result;
    try {
        Int64 sector = 0;
        if (!GetFileRecordSector(aFile, sector))
            return result;
        WalkFile(aFile, sector, [&](Bytes rec, const TAttribute &a) {
            if (a.NonResident && a.FirstVCN != 0)
                return TNTFSWalk::TVisit::Next;
            TADS ads;
            ads.aType = a.Type;
            const bool mainData = a.Type == atData && isMainDataStream(rec, a);
            ads.aSize = mainData ? aFile.FileInfo.aSize : a.DataSize();
            ads.IsSystem = !(a.Type == atData && !mainData);
            ads.Name = a.Name(rec);
            result.push_back(ads);
            return TNTFSWalk::TVisit::Next;
        });
    } catch (...) {
    }
    return result;
}

QString TNTFS::GetAttributeNameByType(Int64 aType)
{
    switch (aType) {
    case 0x10: return QStringLiteral("$STANDARD_INFORMATION");
    case 0x20: return QStringLiteral("$ATTRIBUTE_LIST");
    case 0x30: return QStringLiteral("$FILE_NAME");
    case 0x40: return QStringLiteral("$OBJECT_ID");
    case 0x50: return QStringLiteral("$SECURITY_DESCRIPTOR");
    case 0x60: return QStringLiteral("$VOLUME_NAME");
    case 0x70: return QStringLiteral("$VOLUME_INFORMATION");
    case 0x80: return QStringLiteral("$DATA");
    case 0x90: return QStringLiteral("$INDEX_ROOT");
    case 0xA0: return QStringLiteral("$INDEX_ALLOCATION");
    case 0xB0: return QStringLiteral("$BITMAP");
    case 0xC0: return QStringLiteral("$REPARSE_POINT");
    case 0xD0: return QStringLiteral("$EA_INFORMATION");
    case 0xE0: return QStringLiteral("$EA");
    case 0x100: return QStringLiteral("$LOGGED_UTILITY_STREAM");
    default: return {};
    }
}

QString TNTFS::DeletedDataDoubt(const TFile &aFile)
{
    try {
        const TFileInfo &f = aFile.FileInfo;
        if (!f.blnDeleted || f.blnFolder || f.aDeepAnalyse || Drives.IsWrongNumber(f.aDriveNumber))
            return {};
        TStreamMap s;
        if (GetStreamMap(aFile, -1, s) != TStreamFind::Found || s.Resident)
            return {};
        const auto first = std::find_if(s.Runs.begin(), s.Runs.end(), [](const TRun &r) { return !r.Sparse(); });
        if (first == s.Runs.end())
            return {};
        return DeletedFirstClusterDoubt(first->LCN, ClusterUse(f.aDriveNumber, first->LCN));
    } catch (...) {
        return {};
    }
}
