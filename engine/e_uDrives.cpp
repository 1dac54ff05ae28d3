// The drive list: list operations, predicates, captions, boot-sector recognition and the
// on-demand reading of a drive's file system. Every operation takes care of its own
// failures and answers with its neutral value (false, 0, -1 or empty).
#include "engine/e_uDrives.h"
#include "core/uLanguage.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "engine/e_uDriveTexts.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uOtherFileSystems.h"
#include "engine/e_uSectors.h"
#include "platform/DriveNodes.h"
#include "platform/LittleEndian.h"
#include "platform/RawSource.h"

#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cstring>

TDrives Drives;

using plendor::GetLE16;
using plendor::GetLE32;

namespace {

QString DrivesText(int Index)
{
    return DriveText(TDriveTextSection::e_Drives, Index);
}

QString MessageText(int Index)
{
    return DriveText(TDriveTextSection::e_Message, Index);
}

// Size in bytes of the medium behind a drive string; -1 when it cannot be opened.
Int64 MediumSize(const QString &Drive)
{
    auto src = plendor::RawSource::Open(plendor::DeviceNodeForDrive(Drive.toStdString()));
    return src ? src->Size() : -1;
}

// Runs a function and always restores IsUpdating afterwards.
struct TUpdatingGuard {
    bool &Flag;
    explicit TUpdatingGuard(bool &f) : Flag(f) { Flag = true; }
    ~TUpdatingGuard() { Flag = false; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// List operations

int TDrives::Count() const
{
    return static_cast<int>(List.size());
}

bool TDrives::IsWrongNumber(int aDriveNumber) const
{
    return List.empty() || aDriveNumber < 0 || aDriveNumber >= Count();
}

int TDrives::Add(const TDriveInfo &aDrive, bool CanAddToTreeView)
{
    List.push_back(aDrive);
    const int n = Count() - 1;
    ProcessMessages();
    if (CanAddToTreeView && OnAdded)
        OnAdded(n);
    return n;
}

void TDrives::ClearInfo(TDriveInfo &aDrive)
{
    aDrive = TDriveInfo{};
}

void TDrives::Clear()
{
    List.clear();
    VirtualPartitionsCount = 0;
    CloseDriveHandle();
}

namespace {

// Removes one drive record with everything that hangs on its number.
void DeleteOne(TDrives &d, int Number)
{
    if (DriveHooks::ClearDriveFiles)
        DriveHooks::ClearDriveFiles(Number);
    if (DriveHooks::DeleteRootGroupNode) {
        if (d.IsFound(Number))
            DriveHooks::DeleteRootGroupNode(-6);
        else if (d.IsMounted(Number))
            DriveHooks::DeleteRootGroupNode(-7);
    }
    if (d.OnBeforeDeleted)
        d.OnBeforeDeleted(Number);
    d.List.erase(d.List.begin() + Number);
    // The current drive keeps naming the same drive; once it is gone it names none until the
    // window selects another.
    if (d.Current == Number)
        d.Current = -1;
    else if (d.Current > Number)
        --d.Current;
    for (int i = Number; i < d.Count(); ++i)
        for (auto &f : d.List[i].NTFSInfo.UnknownFirstClusterFiles)
            f.aDriveNumber = i;
    CloseDriveHandle();
    if (d.OnDeleted)
        d.OnDeleted(Number);
}

}  // namespace

void TDrives::Delete(int Number)
{
    if (IsWrongNumber(Number))
        return;
    if (IsPhysical(Number)) {
        // A disk or a whole-disk image takes everything lying on it along: partitions, gaps,
        // matched volumes, virtual and found partitions. Those are removed one by one (never
        // cascading themselves, so a second record of the same disk cannot remove this one).
        const QString disk = List[Number].Drive;
        for (int i = Count() - 1; i >= 0; --i) {
            if (i == Number || i >= Count() || List[i].Drive != disk)
                continue;
            DeleteOne(*this, i);
            if (i < Number)
                --Number;
        }
    }
    DeleteOne(*this, Number);
}

void TDrives::ClearFound()
{
    FoundCount = 0;
    int lowest = -1;
    {
        TUpdatingGuard guard(IsUpdating);
        // Partitions an image's table lists (read with the image) stay with their image.
        for (int i = Count() - 1; i >= 0; --i) {
            if (i < Count() && IsFound(i) && List[i].ReceivedType != rtByMBR) {
                Delete(i);
                lowest = i;
            }
        }
    }
    if (lowest >= 0 && OnDeleted)
        OnDeleted(lowest);
}

int TDrives::CreateVirtual(int aDriveNumber, Int64 aFirstSector, Int64 SectorsCount)
{
    if (IsWrongNumber(aDriveNumber) || aFirstSector < 0 || SectorsCount < 0)
        return -1;
    TDriveInfo d;
    d.Caption = FormatText(DrivesText(19), {QString::number(VirtualPartitionsCount)});
    ++VirtualPartitionsCount;
    d.Drive = List[aDriveNumber].Drive;
    d.DriveType = dkVirtual;
    d.DriveIcon = DriveHooks::IconIndex(DriveHooks::diDrive);
    d.FirstSector = aFirstSector;
    d.SectorsCount = SectorsCount;
    const int n = Add(d, true);
    GetInfo(n, true, false, false);
    return n;
}

namespace {

// Deletes the drives after the user agreed; the numbers are deleted from the last element
// to the first, earlier numbers above a deleted one being lowered so that they stay right.
void CloseDrives(TDrives &d, std::vector<int> DriveNumbers, bool Images)
{
    if (DriveNumbers.empty())
        return;
    QString text;
    if (DriveNumbers.size() == 1) {
        const int n = DriveNumbers.front();
        const QString caption = d.IsWrongNumber(n) ? QString() : d.List[n].Caption;
        text = FormatText(MessageText(Images ? 16 : 11), {caption});
    } else {
        text = MessageText(Images ? 17 : 12);
    }
    TMsgRequest ask;
    ask.Text = text;
    ask.Icon = TMsgIcon::Question;
    ask.Buttons = mbOK | mbCancel;
    ask.Default = mbOK;
    if (AskUser(ask) != mbOK)
        return;

    auto deleteAll = [&] {
        for (int i = static_cast<int>(DriveNumbers.size()) - 1; i >= 0; --i) {
            const int n = DriveNumbers[i];
            if (Images && !d.IsWrongNumber(n)) {
                const QString drive = d.List[n].Drive;
                std::erase_if(d.VMwares, [&](const TVMwareInfo &v) { return v.Drive == drive; });
            }
            d.Delete(n);
            for (int j = 0; j < i; ++j)
                if (DriveNumbers[j] > n)
                    --DriveNumbers[j];
        }
    };
    if (!Images) {
        deleteAll();
        return;
    }
    {
        TUpdatingGuard guard(d.IsUpdating);
        deleteAll();
    }
    if (d.OnDeleted)
        d.OnDeleted(DriveNumbers.front());
}

}  // namespace

void TDrives::CloseVirtuals(std::vector<int> DriveNumbers)
{
    CloseDrives(*this, std::move(DriveNumbers), false);
}

void TDrives::UnmountImages(std::vector<int> DriveNumbers)
{
    CloseDrives(*this, std::move(DriveNumbers), true);
}

void TDrives::GetInfo(int aDriveNumber, bool CanGetFloppy, bool CanGetIfAnalyzed, bool CanFillClustersUsage)
{
    if (IsWrongNumber(aDriveNumber))
        return;
    if (IsFloppy(aDriveNumber) && !CanGetFloppy)
        return;
    TDriveInfo &d = List[aDriveNumber];
    if (!CanGetIfAnalyzed && d.BytesPerSector != 0)
        return;

    if (d.DriveSystem == dsUnknown) {
        // The boot sector, the FAT32 backup boot sector and the NTFS backup boot sector.
        std::vector<Int64> candidates{d.FirstSector, d.FirstSector + 6};
        if (d.SectorsCount > 0)
            candidates.push_back(d.FirstSector + d.SectorsCount - 1);
        QByteArray buf(512, '\0');
        for (Int64 s : candidates) {
            if (ReadSectors(d.Drive, s, 1, buf.data(), 512, aDriveNumber) != 512)
                continue;
            if (IsPartition(buf, 0)) {
                d.DriveSystem = DetectFileSystem(buf, 0);
                break;
            }
        }
    }
    // A volume in a file system the program does not read is named by its superblock.
    if (d.DriveSystem == dsUnknown && !IsPhysical(aDriveNumber)) {
        Int64 sectors = kOtherFileSystemHeadBytes / 512;
        if (d.SectorsCount > 0)
            sectors = std::min(sectors, d.SectorsCount);
        std::vector<Byte> head(size_t(sectors) * 512);
        const Int64 got = ReadSectors(d.Drive, d.FirstSector, int(sectors), head.data(), 512, aDriveNumber);
        head.resize(size_t(std::max<Int64>(got, 0)));
        d.RecognisedSystemName = OtherFileSystemName(head);
    }

    switch (d.DriveSystem) {
    case dsFAT12:
    case dsFAT16:
    case dsFAT32:
        if (DriveHooks::FATGetDriveInfo)
            DriveHooks::FATGetDriveInfo(d);
        break;
    case dsNTFS:
        if (DriveHooks::NTFSGetDriveInfo)
            DriveHooks::NTFSGetDriveInfo(d, CanFillClustersUsage, false);
        break;
    default:
        break;
    }
    if (d.BytesPerSector == 0 && d.SectorsCount > 0)
        d.BytesPerSector = 512;
    d.MissingBytes = DriveMissingBytes(aDriveNumber);
}

// The bytes the image file behind a drive holds, as its data source reads them (a
// compressed or VMware image's data, not its file's size); -1 when it cannot be opened.
Int64 TDrives::ImageBytes(int aDriveNumber, int &Error) const
{
    Error = 0;
    const std::unique_ptr<plendor::DataSource> source =
        OpenDriveAccess(GetDriveAccess(List[aDriveNumber].Drive, aDriveNumber), &Error);
    return source ? Int64(std::min<std::uint64_t>(source->Size(), std::uint64_t(INT64_MAX))) : -1;
}

Int64 TDrives::DriveMissingBytes(int aDriveNumber) const
{
    if (IsWrongNumber(aDriveNumber))
        return 0;
    const TDriveInfo &d = List[aDriveNumber];
    if (d.SectorsCount <= 0 || d.BytesPerSector <= 0 || d.FirstSector < 0
        || d.FirstSector > INT64_MAX / d.BytesPerSector - d.SectorsCount)
        return 0;
    // Only image files are cut short; the machine's devices are not opened for this.
    if (!QFileInfo(d.Drive).isFile())
        return 0;
    int error = 0;
    const Int64 size = ImageBytes(aDriveNumber, error);
    if (size < 0)
        return 0;
    const Int64 first = d.FirstSector * d.BytesPerSector;
    const Int64 end = first + d.SectorsCount * d.BytesPerSector;
    return std::max<Int64>(0, end - std::max(size, first));
}

TDriveExtent TDrives::HeldExtent(int aDriveNumber) const
{
    TDriveExtent e;
    if (IsWrongNumber(aDriveNumber)) {
        e.Problem = QStringLiteral("the drive is no longer in the drive list");
        return e;
    }
    const TDriveInfo &d = List[aDriveNumber];
    const bool wholeImage = (d.DriveType == dkDiskImage || d.DriveType == dkPartitionImage || d.DriveType == dkVMware)
        && d.FirstSector == 0 && !d.IsSubDrive;
    e.BytesPerSector = d.BytesPerSector > 0 ? d.BytesPerSector : 512;
    if (!wholeImage && (d.BytesPerSector <= 0 || d.SectorsCount <= 0 || d.FirstSector < 0
                        || d.FirstSector > INT64_MAX / d.BytesPerSector - d.SectorsCount)) {
        e.Problem = QStringLiteral("its place on the disk is not known (sector %1, %2 sectors of %3 bytes)")
                        .arg(d.FirstSector)
                        .arg(d.SectorsCount)
                        .arg(d.BytesPerSector);
        return e;
    }
    // Only image files are cut short or hold more than their boot sector says; the machine's
    // devices are not opened for this (the kernel gives their sizes), and a file that tells no
    // size (one of /proc) is taken at its record's word.
    const QFileInfo file(d.Drive);
    if (!file.isFile() || file.size() <= 0) {
        e.Bytes = wholeImage ? std::max<Int64>(0, d.SectorsCount) * e.BytesPerSector : d.SectorsCount * d.BytesPerSector;
        if (e.Bytes <= 0)
            e.Problem = file.isFile() ? QStringLiteral("the image %1 is empty").arg(d.Drive) : QStringLiteral("its size is not known");
        return e;
    }
    int error = 0;
    const Int64 size = ImageBytes(aDriveNumber, error);
    if (size < 0) {
        e.Problem = QStringLiteral("%1 cannot be opened: %2").arg(d.Drive, QString::fromLocal8Bit(std::strerror(error)));
        return e;
    }
    if (wholeImage) {
        e.Bytes = size;
    } else {
        const Int64 first = d.FirstSector * d.BytesPerSector;
        e.Bytes = std::clamp<Int64>(size - first, 0, d.SectorsCount * d.BytesPerSector);
    }
    if (e.Bytes <= 0)
        e.Problem = wholeImage ? QStringLiteral("the image %1 is empty").arg(d.Drive)
                               : QStringLiteral("%1 ends before the drive's first sector %2").arg(d.Drive).arg(d.FirstSector);
    return e;
}

// ---------------------------------------------------------------------------------------------
// Predicates

namespace {
bool KindIn(const TDrives &d, int n, std::initializer_list<int> kinds)
{
    if (d.IsWrongNumber(n))
        return false;
    const int k = d.List[n].DriveType;
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}
}  // namespace

bool TDrives::IsVolume(int n) const { return KindIn(*this, n, {0, 1, 2, 10}); }
bool TDrives::IsFound(int n) const { return KindIn(*this, n, {3, 4, 5}); }
bool TDrives::IsDeleted(int n) const { return KindIn(*this, n, {3, 4}); }
bool TDrives::IsPhysical(int n) const { return KindIn(*this, n, {6, 7, 8, 11}); }
bool TDrives::IsMounted(int n) const { return KindIn(*this, n, {8, 9, 11}); }
bool TDrives::IsVirtual(int n) const { return KindIn(*this, n, {10}); }
bool TDrives::IsVMware(int n) const { return KindIn(*this, n, {11}); }
bool TDrives::IsRemovable(int n) const { return KindIn(*this, n, {2}); }

bool TDrives::IsFloppy(int n) const
{
    return KindIn(*this, n, {0}) && (List[n].DriveLetter == u"A" || List[n].DriveLetter == u"B");
}

bool TDrives::IsReally(int n) const
{
    return KindIn(*this, n, {0, 1, 2, 6, 7}) && !List[n].IsSubDrive;
}

bool TDrives::IsSubDrive(int n) const
{
    return !IsWrongNumber(n) && List[n].IsSubDrive;
}

bool TDrives::HasSubDrives(int n) const
{
    return !IsWrongNumber(n) && !List[n].SubDrives.empty();
}

bool TDrives::IsParentDriveForSubDrive(int ParentDrive, int SubDrive) const
{
    if (IsWrongNumber(ParentDrive))
        return false;
    const auto &s = List[ParentDrive].SubDrives;
    return std::find(s.begin(), s.end(), SubDrive) != s.end();
}

bool TDrives::IsLibrary(int n)
{
    return n < 0;
}

bool TDrives::CanBeAnalysed(int n) const
{
    if (IsWrongNumber(n))
        return false;
    const TDriveSystem s = List[n].DriveSystem;
    return s == dsFAT12 || s == dsFAT16 || s == dsFAT32 || s == dsNTFS;
}

// ---------------------------------------------------------------------------------------------
// Queries and captions

int TDrives::GetAnalysedCount() const
{
    return static_cast<int>(std::count_if(List.begin(), List.end(),
                                          [](const TDriveInfo &d) { return d.Analysed != aiNone; }));
}

int TDrives::PartRecGetSubDrivesCount() const
{
    return 1;
}

QString TDrives::GetDriveTypeCaption(int aDriveNumber) const
{
    if (IsWrongNumber(aDriveNumber))
        return {};
    static const int captions[] = {5, 6, 7, 6, 7, 8, 9, 10, 11, 8, 13};
    const int k = List[aDriveNumber].DriveType;
    if (k < 0)
        return {};
    return DrivesText(k > 10 ? 12 : captions[k]);
}

QString TDrives::GetSystemNameBySystem(int aDriveNumber, bool CanGetUnknown) const
{
    if (IsWrongNumber(aDriveNumber))
        return {};
    return SystemName(List[aDriveNumber].DriveSystem, CanGetUnknown);
}

QString TDrives::GetSystemName(int aDriveNumber, bool CanGetUnknown) const
{
    if (IsWrongNumber(aDriveNumber))
        return {};
    const QString other = OtherSystemNameOf(List[aDriveNumber]);
    return other.isEmpty() ? GetSystemNameBySystem(aDriveNumber, CanGetUnknown) : other;
}

QString TDrives::SystemName(TDriveSystem System, bool CanGetUnknown)
{
    static const char *names[] = {"",      "FAT12",  "FAT16",  "FAT32", "NTFS", "Linux", "Solaris",
                                  "FreeBSD", "OpenBSD", "MacOSX", "NetBSD", "BSDI", "EFI", "VMware"};
    const int s = System;
    if (s > 0 && s <= dsVmware)
        return QString::fromLatin1(names[s]);
    return CanGetUnknown ? DriveText(TDriveTextSection::s_Properties, 4) : QString();
}

QString TDrives::GetVolumeName(int aDriveNumber) const
{
    if (IsWrongNumber(aDriveNumber))
        return {};
    const TDriveInfo &d = List[aDriveNumber];
    return d.VolumeName.isEmpty() ? d.Caption : d.VolumeName;
}

QString TDrives::GetVolumeLabel(int aDriveNumber) const
{
    if (IsWrongNumber(aDriveNumber))
        return {};
    const TDriveInfo &d = List[aDriveNumber];
    if (d.DriveType != dkPartitionImage || d.VolumeName != d.DriveLetter)
        return GetVolumeName(aDriveNumber);
    // The file system's reader fills the label of a record that has none; a record of its
    // own keeps the drive's tables as they are.
    TDriveInfo probe;
    probe.Drive = d.Drive;
    probe.DriveType = d.DriveType;
    probe.DriveSystem = d.DriveSystem;
    probe.FirstSector = d.FirstSector;
    probe.SectorsCount = d.SectorsCount;
    switch (d.DriveSystem) {
    case dsFAT12:
    case dsFAT16:
    case dsFAT32:
        if (DriveHooks::FATGetDriveInfo)
            DriveHooks::FATGetDriveInfo(probe);
        break;
    case dsNTFS:
        if (DriveHooks::NTFSGetDriveInfo)
            DriveHooks::NTFSGetDriveInfo(probe, false, false);
        break;
    default:
        break;
    }
    return probe.VolumeName.isEmpty() ? GetVolumeName(aDriveNumber) : probe.VolumeName;
}

Int64 TDrives::GetSize(int aDriveNumber, bool CanGetFloppy)
{
    if (IsWrongNumber(aDriveNumber))
        return 0;
    auto size = [&] { return List[aDriveNumber].SectorsCount * List[aDriveNumber].BytesPerSector; };
    const bool floppy = IsFloppy(aDriveNumber);
    if (size() == 0 && !(floppy && !CanGetFloppy))
        GetInfo(aDriveNumber, true, false, false);
    if (size() == 0 && floppy && CanGetFloppy)
        return std::max<Int64>(0, MediumSize(List[aDriveNumber].Drive));
    return std::max<Int64>(0, size());
}

Int64 TDrives::GetFreeSize(int aDriveNumber, bool CanGetFloppy)
{
    if (!IsReally(aDriveNumber))
        return 0;
    TDriveInfo &d = List[aDriveNumber];
    if (d.aFreeSize > 0)
        return d.aFreeSize;
    if (IsFloppy(aDriveNumber) && !CanGetFloppy)
        return d.aFreeSize;
    const QString letter = d.DriveLetter.trimmed();
    if (letter.isEmpty())
        return d.aFreeSize;
    d.aFreeSize = std::max<Int64>(0, plendor::FreeBytesOfDevice(plendor::DeviceNodeForDrive(letter.toStdString())));
    return d.aFreeSize;
}

bool TDrives::IsDiskIn(int aDriveNumber, bool CanShowMessages)
{
    if (IsWrongNumber(aDriveNumber))
        return true;
    const TDriveInfo &d = List[aDriveNumber];
    if (d.DriveLetter != u"A" && d.DriveLetter != u"B")
        return true;
    while (MediumSize(d.Drive) < 0) {
        if (!CanShowMessages)
            return false;
        const QString drive = d.Drive.isEmpty() ? QString() : d.Drive.left(1).toUpper() + u':';
        if (!AskOkCancel(FormatText(MessageText(1), {drive})))
            return false;
    }
    return true;
}

QByteArray TDrives::GetDriveData(int aDriveNumber, Int64 iStart, Int64 iSize)
{
    if (IsWrongNumber(aDriveNumber) || iStart < 0 || iSize <= 0)
        return {};
    if (iStart >= GetSize(aDriveNumber, false))
        return {};
    // Only what the read delivered is data: a short or failed read gives a shorter answer.
    return TDriveReader(aDriveNumber).Read(iStart, iSize).Data;
}

TDriveLibrary TDrives::GetLibrary(int aDriveNumber) const
{
    for (const auto &l : Libraries)
        if (l.Number == aDriveNumber)
            return l;
    return {};
}

QString TDrives::GetLibraryName(int aDriveNumber)
{
    int index;
    switch (aDriveNumber) {
    case -1: index = 9; break;
    case -2: index = 11; break;
    case -3: index = 13; break;
    case -4: index = 12; break;
    case -5: index = 14; break;
    default: return {};
    }
    return DriveText(TDriveTextSection::e_General, index);
}

QString TDrives::GetLibraryType(int aDriveNumber)
{
    return DrivesText(aDriveNumber == -1 ? 31 : 30);
}

// ---------------------------------------------------------------------------------------------
// Boot-sector recognition

namespace {
const Byte *BootSector(const QByteArray &buf, Int64 Start)
{
    if (Start < 0 || Start > buf.size() - 512)
        return nullptr;
    return reinterpret_cast<const Byte *>(buf.constData()) + Start;
}
}  // namespace

bool TDrives::IsPartition(const QByteArray &buf, Int64 Start)
{
    const Byte *b = BootSector(buf, Start);
    if (!b)
        return false;
    if (b[510] != 0x55 || b[511] != 0xAA)
        return false;
    const unsigned bytesPerSector = GetLE16(b + 11);  // BPB_BytsPerSec
    if (bytesPerSector == 0 || bytesPerSector % 512 != 0)
        return false;
    // Any even cluster factor passes, not only powers of two: damaged or unusual boot
    // sectors still get their chance with the file-system readers.
    const unsigned sectorsPerCluster = b[13];  // BPB_SecPerClus
    return sectorsPerCluster == 1 || (sectorsPerCluster != 0 && sectorsPerCluster % 2 == 0);
}

TDriveSystem TDrives::DetectFileSystem(const QByteArray &buf, Int64 Start)
{
    const Byte *b = BootSector(buf, Start);
    if (!b)
        return dsUnknown;
    // NTFS keeps bytes 14..20 (reserved sectors, FAT count, root entries, small sector
    // count) zero; every FAT volume has at least one reserved sector.
    if (std::all_of(b + 14, b + 21, [](Byte x) { return x == 0; }))
        return dsNTFS;
    const Int64 fatSize = GetLE16(b + 22);  // BPB_FATSz16: 0 on FAT32
    if (fatSize == 0)
        return dsFAT32;
    const Int64 sectorsPerCluster = b[13];
    if (sectorsPerCluster == 0)
        return dsUnknown;
    const Int64 bytesPerSector = GetLE16(b + 11);
    if (bytesPerSector == 0)
        return dsUnknown;
    const Int64 totalSectors = Int64(GetLE16(b + 19)) + Int64(GetLE32(b + 32));  // BPB_TotSec16 + BPB_TotSec32
    const Int64 reserved = GetLE16(b + 14);                                       // BPB_RsvdSecCnt
    const Int64 fatCount = b[16];                                                 // BPB_NumFATs
    const Int64 rootEntries = GetLE16(b + 17);                                    // BPB_RootEntCnt
    const Int64 rootSectors = (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
    const Int64 clusters = (totalSectors - reserved - fatCount * fatSize - rootSectors) / sectorsPerCluster;
    // The FAT standard's dividing line between 12- and 16-bit entries.
    return clusters >= 4085 ? dsFAT16 : dsFAT12;
}

TDriveSystem TDrives::PartitionTypeToSystem(int PartitionType)
{
    switch (PartitionType) {
    case 0x01: case 0x11:
        return dsFAT12;
    case 0x04: case 0x06: case 0x0E: case 0x14: case 0x16: case 0x1E:
        return dsFAT16;
    case 0x0B: case 0x0C: case 0x1B: case 0x1C:
        return dsFAT32;
    case 0x07:
        return dsNTFS;
    default:
        return dsUnknown;
    }
}
