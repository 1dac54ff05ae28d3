/*
 * Writes and reads the analysis file. It has a header (signature, version byte, thumbnails flag,
 * 23 reserved zero bytes), a drive block and a file block. Each block is a marker and a 4-byte
 * count followed by that many records. The writers append to a QByteArray through TDaiWriter, and
 * the reader walks a byte buffer through TDaiReader. Records carry no field tags, so each
 * Write*Record and its Read*Record must keep the same fields, sizes and order. A drive has a FAT
 * or NTFS block only when its system is one of those.
 */
#include "engine/e_uAnalysisFile.h"

#include "_shared_units/units/uArith.h"
#include "engine/e_uAnalysisFileBytes.h"

#include <cmath>
#include <limits>

namespace {

constexpr Int64 cMSecsPerDay = 86400000;
constexpr Int64 cDateDelta = 693594;  // days from 0001-01-01 to 1899-12-30, plus one

template <class T> void WriteList(TDaiWriter &w, const std::vector<T> &List, int N)
{
    // A list is a 4-byte count followed by each item as an N-byte number. ReadList and
    // ReadUnsignedList read the same layout.
    w.Unsigned(List.size(), 4);
    for (const T &v : List)
        w.Number(Int64(v), N);
}

template <class T> void WriteUnsignedList(TDaiWriter &w, const std::vector<T> &List, int N)
{
    w.Unsigned(List.size(), 4);
    for (const T &v : List)
        w.Unsigned(quint64(v), N);
}

template <class T> std::vector<T> ReadList(TDaiReader &r, int N, const char *Field)
{
    // The element size N goes to r.Count together with the field name.
    const std::size_t count = r.Count(std::size_t(N), Field);
    std::vector<T> list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(T(r.Signed(N, Field)));
    return list;
}

template <class T> std::vector<T> ReadUnsignedList(TDaiReader &r, int N, const char *Field)
{
    const std::size_t count = r.Count(std::size_t(N), Field);
    std::vector<T> list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(T(r.Unsigned(N, Field)));
    return list;
}

bool IsFATSystem(int System) { return System == dsFAT12 || System == dsFAT16 || System == dsFAT32; }

void WriteFATBlock(TDaiWriter &w, const TFATInfo &f)
{
    w.Number(f.SectorsPerCluster, 4);
    w.Number(f.FATCount, 4);
    w.Unsigned(f.FATFirstSector, 4);
    w.Unsigned(f.FATSize, 4);
    w.Unsigned(f.RootDirFirstSector, 4);
    w.Unsigned(f.RootDirFirstCluster, 4);
    w.Unsigned(f.RootDirMaxFiles, 4);
    w.Unsigned(f.DataFirstSector, 4);
    // The FAT table is stored in full, as 4-byte unsigned entries.
    WriteUnsignedList(w, f.FATTable, 4);
    w.Unsigned(f.LastSector, 4);
    w.Unsigned(f.LastCluster, 4);
    WriteList(w, f.WaitingSectors, 8);
}

void ReadFATBlock(TDaiReader &r, TFATInfo &f)
{
    f.SectorsPerCluster = int(r.Signed(4, "SectorsPerCluster"));
    f.FATCount = int(r.Signed(4, "FATCount"));
    f.FATFirstSector = Cardinal(r.Unsigned(4, "FATFirstSector"));
    f.FATSize = Cardinal(r.Unsigned(4, "FATSize"));
    f.RootDirFirstSector = Cardinal(r.Unsigned(4, "RootDirFirstSector"));
    f.RootDirFirstCluster = Cardinal(r.Unsigned(4, "RootDirFirstCluster"));
    f.RootDirMaxFiles = Cardinal(r.Unsigned(4, "RootDirMaxFiles"));
    f.DataFirstSector = Cardinal(r.Unsigned(4, "DataFirstSector"));
    f.FATTable = ReadUnsignedList<Cardinal>(r, 4, "FATTable");
    // UsedMap and OtherCopy are not stored. They are cleared, so no earlier values survive the
    // read.
    f.UsedMap.reset();
    f.OtherCopy.reset();
    f.LastSector = Cardinal(r.Unsigned(4, "LastSector"));
    f.LastCluster = Cardinal(r.Unsigned(4, "LastCluster"));
    f.WaitingSectors = ReadList<Int64>(r, 8, "WaitingSectors");
}

void WriteNTFSBlock(TDaiWriter &w, const TNTFSInfo &n)
{
    w.Number(n.SectorsPerCluster, 4);
    w.Number(n.MFTRecordSize, 4);
    w.Number(n.MFTFirstSector, 8);
    WriteList(w, n.MFTStructure, 8);
    // Each PartRecMFTStructure entry is two 8-byte numbers. The reader therefore asks for a count
    // of 16-byte items.
    w.Unsigned(n.PartRecMFTStructure.size(), 4);
    for (const TPartRecMFTEntry &e : n.PartRecMFTStructure) {
        w.Number(e.MFTNumber, 8);
        w.Number(e.SectorNumber, 8);
    }
    // The usage maps are stored one byte per item. ReadByteList takes them back in one bulk read.
    WriteUnsignedList(w, n.MFTUsage, 1);
    WriteUnsignedList(w, n.ClustersUsage, 1);
    w.Bool(n.IsMFTStructureFilled);
    w.Bool(n.IsClustersUsageFilled);
    w.Bool(n.SystemDataFolderAdded);
    w.Bool(n.CanBeTruncated);
    w.Number(n.LastMFTNumber, 8);
}

std::vector<Byte> ReadByteList(TDaiReader &r, const char *Field)
{
    const std::size_t count = r.Count(1, Field);
    const QByteArray bytes = r.Bytes(count, Field);
    return std::vector<Byte>(bytes.begin(), bytes.end());
}

void ReadNTFSBlock(TDaiReader &r, TNTFSInfo &n)
{
    n.SectorsPerCluster = int(r.Signed(4, "SectorsPerCluster"));
    n.MFTRecordSize = int(r.Signed(4, "MFTRecordSize"));
    n.MFTFirstSector = r.Signed(8, "MFTFirstSector");
    n.MFTStructure = ReadList<Int64>(r, 8, "MFTStructure");
    // The 16 bytes match the two 8-byte numbers written per entry.
    const std::size_t count = r.Count(16, "PartRecMFTStructure");
    n.PartRecMFTStructure.resize(count);
    for (TPartRecMFTEntry &e : n.PartRecMFTStructure) {
        e.MFTNumber = r.Signed(8, "PartRecMFTStructure");
        e.SectorNumber = r.Signed(8, "PartRecMFTStructure");
    }
    n.MFTUsage = ReadByteList(r, "MFTUsage");
    n.ClustersUsage = ReadByteList(r, "ClustersUsage");
    n.IsMFTStructureFilled = r.Bool("IsMFTStructureFilled");
    n.IsClustersUsageFilled = r.Bool("IsClustersUsageFilled");
    n.SystemDataFolderAdded = r.Bool("SystemDataFolderAdded");
    n.CanBeTruncated = r.Bool("CanBeTruncated");
    n.LastMFTNumber = r.Signed(8, "LastMFTNumber");
}

bool ReadDriveRecord(TDaiReader &r, TSavedDrive &s)
{
    TDriveInfo &d = s.Info;
    s.SavedNumber = int(r.Signed(4, "the drive number"));
    d.VolumeName = r.Text(2, "VolumeName");
    d.Caption = r.Text(2, "Caption");
    d.Drive = r.Text(1, "Drive");
    d.DriveLetter = r.Text(1, "DriveLetter");
    d.IsSystem = r.Bool("IsSystem");
    d.IsBoot = r.Bool("IsBoot");
    d.Serial = r.Text(2, "Serial");
    // Each enum is bounded by its last value, so an out-of-range byte is refused by the reader
    // rather than cast.
    d.DriveType = r.Ordinal(dkVMware, "DriveType");
    d.ReceivedType = TReceivedType(r.Ordinal(rtByUnallocatedSpace, "ReceivedType"));
    d.DriveSystem = TDriveSystem(r.Ordinal(dsVmware, "DriveSystem"));
    d.DriveIcon = int(r.Signed(4, "DriveIcon"));
    // DriveSystem decides which block follows, so a failure in the fields so far stops the read.
    // Going on would read the wrong block. The rest is checked only once, at the end.
    if (r.failed())
        return false;
    // A FAT12, FAT16 or FAT32 drive reads a FAT block and NTFS reads an NTFS block. Any other
    // system has no block here.
    if (IsFATSystem(d.DriveSystem))
        ReadFATBlock(r, d.FATInfo);
    else if (d.DriveSystem == dsNTFS)
        ReadNTFSBlock(r, d.NTFSInfo);
    d.FirstSector = r.Signed(8, "FirstSector");
    d.BytesPerSector = int(r.Signed(4, "BytesPerSector"));
    d.SectorsCount = r.Signed(8, "SectorsCount");
    d.aFreeSize = r.Signed(8, "aFreeSize");
    d.Analysed = TAnalyseInformation(r.Ordinal(aiFull, "Analysed"));
    d.DeepAnalysed = TAnalyseInformation(r.Ordinal(aiFull, "DeepAnalysed"));
    d.DiskGeometry.Cylinders = r.Signed(8, "Cylinders");
    d.DiskGeometry.MediaType = Cardinal(r.Unsigned(4, "MediaType"));
    d.DiskGeometry.TracksPerCylinder = Cardinal(r.Unsigned(4, "TracksPerCylinder"));
    d.DiskGeometry.SectorsPerTrack = Cardinal(r.Unsigned(4, "SectorsPerTrack"));
    d.DiskGeometry.SectorCount = r.Signed(8, "SectorCount");
    d.DiskGeometry.BytesPerSector = Cardinal(r.Unsigned(4, "BytesPerSector"));
    d.DiskImage.Compressed = r.Bool("Compressed");
    d.DiskImage.CompressedFileSize = r.Signed(8, "CompressedFileSize");
    d.DiskImage.Table = ReadList<Int64>(r, 8, "Table");
    d.RecycleBinFileNumbers = ReadList<int>(r, 4, "RecycleBinFileNumbers");
    d.DefaultSystem = TDriveSystem(r.Ordinal(dsVmware, "DefaultSystem"));
    d.DefaultFirstSector = r.Signed(8, "DefaultFirstSector");
    // DefaultBytesPerSector takes 8 bytes here, though BytesPerSector takes 4. This mirrors
    // WriteDriveRecord.
    d.DefaultBytesPerSector = r.Signed(8, "DefaultBytesPerSector");
    d.DefaultSectorsCount = r.Signed(8, "DefaultSectorsCount");
    d.DefaultSectorsPerCluster = r.Signed(8, "DefaultSectorsPerCluster");
    d.FileFirstClusters = ReadList<Int64>(r, 8, "FileFirstClusters");
    d.SubDrives = ReadList<int>(r, 4, "SubDrives");
    d.CanBeAnalysed = r.Bool("CanBeAnalysed");
    d.IsSubDrive = r.Bool("IsSubDrive");
    return !r.failed();
}

bool ReadFileRecord(TDaiReader &r, TSavedFile &s)
{
    TFileInfo &f = s.File.FileInfo;
    s.SavedNumber = int(r.Signed(4, "the file number"));
    s.File.ParentCluster = r.Signed(8, "ParentCluster");
    f.blnFolder = r.Bool("blnFolder");
    f.blnDeleted = r.Bool("blnDeleted");
    f.intPrognosis = int(r.Signed(4, "intPrognosis"));
    f.Atributes.blnReadOnly = r.Bool("blnReadOnly");
    f.Atributes.blnHidden = r.Bool("blnHidden");
    f.Atributes.blnSystem = r.Bool("blnSystem");
    f.Atributes.blnArchive = r.Bool("blnArchive");
    f.Atributes.blnCompressed = r.Bool("blnCompressed");
    f.Atributes.blnEncrypted = r.Bool("blnEncrypted");
    f.aDeepAnalyse = r.Bool("aDeepAnalyse");
    f.aDriveNumber = int(r.Signed(4, "aDriveNumber"));
    f.FirstCluster = r.Signed(8, "FirstCluster");
    f.aSize = r.Signed(8, "aSize");
    f.DefaultSize = r.Signed(8, "DefaultSize");
    f.strName = r.Text(2, "strName");
    f.FirstSector = r.Signed(8, "FirstSector");
    f.FirstClusterInfo = TFirstClusterInfo(r.Ordinal(fciUnknown, "FirstClusterInfo"));
    // The first clusters and the thumbnail are set only when the file holds something for them, so
    // empty ones leave the TFileInfo defaults as they were.
    std::vector<Int64> firstClusters = ReadList<Int64>(r, 8, "FirstClusters");
    if (!firstClusters.empty())
        f.EditFirstClusters() = std::move(firstClusters);
    f.FirstClustersChanged = r.Bool("FirstClustersChanged");
    f.DataStartingSector = r.Signed(8, "DataStartingSector");
    f.blnChecked = r.Bool("blnChecked");
    TThumbnail thumbnail;
    thumbnail.Received = r.Bool("Thumbnail.Received");
    thumbnail.Broken = r.Bool("Thumbnail.Broken");
    // The thumbnail fields are always present: a file written without thumbnails stores two false
    // flags, a zero length and an empty text.
    const std::size_t length = std::size_t(r.Unsigned(2, "the thumbnail length"));
    thumbnail.Image = r.Bytes(length, "the thumbnail");
    thumbnail.Text = r.Text(2, "Thumbnail.Text");
    if (thumbnail.Received || thumbnail.Broken || !thumbnail.Image.isEmpty() || !thumbnail.Text.isEmpty())
        f.EditThumbnail() = std::move(thumbnail);
    // The three stamps take 24 bytes, a 4-byte date and a 4-byte time each.
    if (!r.Need(24, "the time stamps"))
        return false;
    TDateTime *stamps[3] = {&f.TimeStamp.dtCreated, &f.TimeStamp.dtModified, &f.TimeStamp.dtAccessed};
    // A refused pair leaves that stamp and the ones after it at 0; all six numbers are read
    // either way so that the next record starts where it should.
    bool valid = true;
    for (TDateTime *t : stamps) {
        const Int64 date = r.Signed(4, "a time stamp");
        const Int64 time = r.Signed(4, "a time stamp");
        *t = 0;
        if (valid)
            valid = AnalysisStampToDateTime(date, time, *t);
    }
    return !r.failed();
}

bool Matches(TDaiReader &r, const Byte *Expected, std::size_t Size, const char *Field)
{
    // Only the bytes actually read are compared, after the read is checked. A short buffer fails
    // instead of matching.
    const QByteArray got = r.Bytes(Size, Field);
    if (r.failed())
        return false;
    for (std::size_t i = 0; i < Size; ++i)
        if (Byte(got[qsizetype(i)]) != Expected[i])
            return false;
    return true;
}

TAnalysisReadResult Result(TAnalysisReadStatus Status, const QString &Message)
{
    TAnalysisReadResult res;
    res.Status = Status;
    res.Message = Message;
    return res;
}

TAnalysisReadResult Damaged(const TDaiReader &r, const QString &Where)
{
    // The message names the place and the reader's error, as in "drive record 3: " followed by
    // that error.
    return Result(TAnalysisReadStatus::Damaged, Where + QStringLiteral(": ") + r.error());
}

}  // namespace

void WriteAnalysisHeader(QByteArray &Out, bool Thumbnails)
{
    Out.append(reinterpret_cast<const char *>(cAnalysisSignature), sizeof cAnalysisSignature);
    Out.append(char(cAnalysisVersion));
    Out.append(char(Thumbnails ? 1 : 0));
    // The version and the thumbnails flag take a byte each. The 23 zero bytes are skipped by the
    // reader.
    Out.append(23, '\0');
}

void WriteAnalysisBlockStart(QByteArray &Out, Cardinal Count)
{
    Out.append(reinterpret_cast<const char *>(cAnalysisMarker), sizeof cAnalysisMarker);
    // The count comes before the records, so the caller must know how many records it will write.
    TDaiWriter(Out).Unsigned(Count, 4);
}

bool WriteDriveRecord(QByteArray &Out, int SavedNumber, const TDriveInfo &d, QString *Error)
{
    TDaiWriter w(Out);
    w.Number(SavedNumber, 4);
    w.Text(d.VolumeName, 2, "VolumeName");
    w.Text(d.Caption, 2, "Caption");
    // Drive and DriveLetter have a 1-byte length: an image path of 128 characters or more
    // cannot be stored, and the record is refused rather than written out of step.
    w.Text(d.Drive, 1, "Drive");
    w.Text(d.DriveLetter, 1, "DriveLetter");
    w.Bool(d.IsSystem);
    w.Bool(d.IsBoot);
    w.Text(d.Serial, 2, "Serial");
    // Each enum is stored as one byte. ReadDriveRecord bounds it again.
    w.Unsigned(Byte(d.DriveType), 1);
    w.Unsigned(Byte(d.ReceivedType), 1);
    w.Unsigned(Byte(d.DriveSystem), 1);
    w.Number(d.DriveIcon, 4);
    if (IsFATSystem(d.DriveSystem))
        WriteFATBlock(w, d.FATInfo);
    else if (d.DriveSystem == dsNTFS)
        WriteNTFSBlock(w, d.NTFSInfo);
    w.Number(d.FirstSector, 8);
    w.Number(d.BytesPerSector, 4);
    w.Number(d.SectorsCount, 8);
    w.Number(d.aFreeSize, 8);
    w.Unsigned(Byte(d.Analysed), 1);
    w.Unsigned(Byte(d.DeepAnalysed), 1);
    w.Number(d.DiskGeometry.Cylinders, 8);
    w.Unsigned(d.DiskGeometry.MediaType, 4);
    w.Unsigned(d.DiskGeometry.TracksPerCylinder, 4);
    w.Unsigned(d.DiskGeometry.SectorsPerTrack, 4);
    w.Number(d.DiskGeometry.SectorCount, 8);
    w.Unsigned(d.DiskGeometry.BytesPerSector, 4);
    w.Bool(d.DiskImage.Compressed);
    w.Number(d.DiskImage.CompressedFileSize, 8);
    WriteList(w, d.DiskImage.Table, 8);
    WriteList(w, d.RecycleBinFileNumbers, 4);
    w.Unsigned(Byte(d.DefaultSystem), 1);
    w.Number(d.DefaultFirstSector, 8);
    w.Number(d.DefaultBytesPerSector, 8);
    w.Number(d.DefaultSectorsCount, 8);
    w.Number(d.DefaultSectorsPerCluster, 8);
    WriteList(w, d.FileFirstClusters, 8);
    WriteList(w, d.SubDrives, 4);
    w.Bool(d.CanBeAnalysed);
    w.Bool(d.IsSubDrive);
    // A refused field leaves the writer failed. The message names the drive's saved number and
    // caption.
    if (w.failed() && Error)
        *Error = QStringLiteral("drive %1 (%2): %3").arg(SavedNumber).arg(d.Caption, w.error());
    return !w.failed();
}

bool WriteFileRecord(QByteArray &Out, int SavedNumber, const TFile &aFile, bool Thumbnails, QString *Error)
{
    const TFileInfo &f = aFile.FileInfo;
    TDaiWriter w(Out);
    w.Number(SavedNumber, 4);
    w.Number(aFile.ParentCluster, 8);
    w.Bool(f.blnFolder);
    w.Bool(f.blnDeleted);
    w.Number(f.intPrognosis, 4);
    w.Bool(f.Atributes.blnReadOnly);
    w.Bool(f.Atributes.blnHidden);
    w.Bool(f.Atributes.blnSystem);
    w.Bool(f.Atributes.blnArchive);
    w.Bool(f.Atributes.blnCompressed);
    w.Bool(f.Atributes.blnEncrypted);
    w.Bool(f.aDeepAnalyse);
    w.Number(f.aDriveNumber, 4);
    w.Number(f.FirstCluster, 8);
    w.Number(f.aSize, 8);
    w.Number(f.DefaultSize, 8);
    w.Text(f.strName, 2, "strName");
    w.Number(f.FirstSector, 8);
    w.Unsigned(Byte(f.FirstClusterInfo), 1);
    WriteList(w, f.FirstClusters(), 8);
    w.Bool(f.FirstClustersChanged);
    w.Number(f.DataStartingSector, 8);
    w.Bool(f.blnChecked);
    if (Thumbnails) {
        const TThumbnail &thumbnail = f.Thumbnail();
        w.Bool(thumbnail.Received);
        w.Bool(thumbnail.Broken);
        // The length field has 2 bytes: a larger image is left out, as one that could not be
        // encoded would be.
        const QByteArray &image = thumbnail.Image;
        // An image is stored only when it was received, is not broken, is not empty and fits the
        // 2-byte length of at most 65535 bytes. The flags and text are stored either way.
        const bool withImage = thumbnail.Received && !thumbnail.Broken && !image.isEmpty() && image.size() <= 0xFFFF;
        w.Unsigned(withImage ? quint64(image.size()) : 0, 2);
        if (withImage)
            w.Bytes(image.constData(), image.size());
        w.Text(thumbnail.Text, 2, "Thumbnail.Text");
    } else {
        // Without thumbnails, two false flags, a zero image length and a zero text length keep the
        // record's layout the same, so the reader needs no special case.
        w.Unsigned(0, 1);
        w.Unsigned(0, 1);
        w.Unsigned(0, 2);
        w.Unsigned(0, 2);
    }
    // Each stamp becomes a 4-byte date and a 4-byte time. ReadFileRecord reads the three pairs in
    // the same order.
    for (const TDateTime t : {f.TimeStamp.dtCreated, f.TimeStamp.dtModified, f.TimeStamp.dtAccessed}) {
        Int64 date = 0, time = 0;
        DateTimeToAnalysisStamp(t, date, time);
        w.Number(date, 4);
        w.Number(time, 4);
    }
    if (w.failed() && Error)
        *Error = QStringLiteral("file %1 (%2): %3").arg(SavedNumber).arg(f.strName, w.error());
    return !w.failed();
}

void DateTimeToAnalysisStamp(TDateTime t, Int64 &Date, Int64 &Time)
{
    // A date-time that does not fit a 4-byte date, or one the reader would refuse (on or
    // before 0001-01-01), is stored as "none": the reader would otherwise drop it and every
    // later stamp of the record.
    constexpr long double limit = 2.0e8L;  // days; far beyond any real date, far below overflow
    // A non-finite value, or one beyond the limit, is stored as 0. That gives Date 693594 and Time
    // 0.
    if (!std::isfinite(t) || std::fabs((long double)t) > limit)
        t = 0;
    const Int64 ms = RoundHalfEven((long double)t * cMSecsPerDay);
    if (ms >= 0) {
        Time = ms % cMSecsPerDay;
        Date = cDateDelta + ms / cMSecsPerDay;
    } else {
        Time = (-ms) % cMSecsPerDay;
        Date = cDateDelta - (-ms) / cMSecsPerDay;
    }
    // A date on or before day 0 becomes TDateTime 0 instead, which the reader accepts.
    if (Date <= 0) {
        Date = cDateDelta;
        Time = 0;
    }
}

bool AnalysisStampToDateTime(Int64 Date, Int64 Time, TDateTime &t)
{
    // Only a negative time or a date on or before day 0 is refused. A time of a full day or more
    // is not checked.
    if (Time < 0 || Date <= 0)
        return false;
    const long double days = (long double)(Date - cDateDelta);
    if (Date - cDateDelta < 0)
        t = TDateTime((days * cMSecsPerDay - Time) / cMSecsPerDay);
    else
        t = TDateTime((days * cMSecsPerDay + Time) / cMSecsPerDay);
    return true;
}

TAnalysisReadResult ReadAnalysisFile(const Byte *Data, std::size_t Size, bool WithThumbnailsOnly,
                                     TAnalysisFileContents &Out, const std::function<bool(double)> &Progress)
{
    // Out is cleared first. On any failure it keeps what was read up to that point.
    Out = {};
    TDaiReader r(Data, Size);
    if (!Matches(r, cAnalysisSignature, sizeof cAnalysisSignature, "the signature"))
        return Result(TAnalysisReadStatus::NotAnalysisFile, QStringLiteral("the file is not an analysis file"));
    const quint64 version = r.Unsigned(1, "the version");
    if (r.failed())
        return Damaged(r, QStringLiteral("header"));
    if (version != cAnalysisVersion)
        return Result(TAnalysisReadStatus::WrongVersion, QStringLiteral("the file has version %1").arg(version));
    const quint64 thumbnails = r.Unsigned(1, "the thumbnails flag");
    Out.HasThumbnails = thumbnails != 0;
    // The thumbnails check is made only when the flag byte was actually read.
    if (!r.failed() && WithThumbnailsOnly && !Out.HasThumbnails)
        return Result(TAnalysisReadStatus::NoThumbnails, QStringLiteral("the file holds no thumbnails"));
    r.Skip(23, "the reserved field");
    if (r.failed())
        return Damaged(r, QStringLiteral("header"));

    // Running out of data and finding other bytes where the marker should be give different
    // messages.
    if (!Matches(r, cAnalysisMarker, sizeof cAnalysisMarker, "the drive block marker"))
        return r.failed() ? Damaged(r, QStringLiteral("drive block"))
                          : Result(TAnalysisReadStatus::Damaged, QStringLiteral("the drive block marker does not match"));
    // The count is read with the smallest record size, cMinDriveRecordSize.
    const std::size_t driveCount = r.Count(cMinDriveRecordSize, "the drive count");
    if (r.failed())
        return Damaged(r, QStringLiteral("drive block"));
    Out.Drives.resize(driveCount);
    for (std::size_t i = 0; i < driveCount; ++i)
        if (!ReadDriveRecord(r, Out.Drives[i]))
            return Damaged(r, QStringLiteral("drive record %1").arg(quint64(i)));

    if (!Matches(r, cAnalysisMarker, sizeof cAnalysisMarker, "the file block marker"))
        return r.failed() ? Damaged(r, QStringLiteral("file block"))
                          : Result(TAnalysisReadStatus::Damaged, QStringLiteral("the file block marker does not match"));
    const std::size_t fileCount = r.Count(cMinFileRecordSize, "the file count");
    if (r.failed())
        return Damaged(r, QStringLiteral("file block"));
    Out.Files.resize(fileCount);
    for (std::size_t i = 0; i < fileCount; ++i) {
        if (!ReadFileRecord(r, Out.Files[i]))
            return Damaged(r, QStringLiteral("file record %1").arg(quint64(i)));
        // Progress is asked about now and then, not per record: a call costs more than a record.
        if (Progress && (i % 1024) == 1023 && !Progress(double(i + 1) / double(fileCount)))
            return Result(TAnalysisReadStatus::Cancelled, QString());
    }
    // Any bytes after the last file record make the whole file count as damaged.
    if (r.remaining() != 0)
        return Result(TAnalysisReadStatus::Damaged,
                      QStringLiteral("%1 bytes follow the last file record").arg(quint64(r.remaining())));
    // Progress is called with 1.0 once at the end, even for a file with no records.
    if (Progress && !Progress(1.0))
        return Result(TAnalysisReadStatus::Cancelled, QString());
    // The default result stands for a complete read.
    return {};
}
