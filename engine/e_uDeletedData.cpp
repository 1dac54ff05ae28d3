#include "engine/e_uDeletedData.h"

#include "engine/e_uDriveInfo.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSignatures.h"
#include "engine/fat/e_uFATBootSector.h"
#include "engine/ntfs/e_NtfsRecordWalk.h"
#include "engine/ntfs/e_uNTFS.h"

#include <QFileInfo>
#include <algorithm>

QString DeletedFirstClusterProblem(Int64 Cluster, TClusterUse Use, const QString &Owner)
{
    switch (Use) {
    case TClusterUse::InUse:
        if (!Owner.isEmpty())
            return QStringLiteral("its first cluster %1 belongs to %2 now: its data was written over").arg(Cluster).arg(Owner);
        return QStringLiteral("its first cluster %1 belongs to another file now: its data was written over").arg(Cluster);
    case TClusterUse::Outside:
        return QStringLiteral("its first cluster %1 lies outside the volume's data area").arg(Cluster);
    case TClusterUse::Free:
    case TClusterUse::MarkedOnly:
    case TClusterUse::Unknown:
        break;
    }
    return {};
}

QString DeletedFirstClusterDoubt(Int64 Cluster, TClusterUse Use)
{
    if (Use != TClusterUse::MarkedOnly)
        return {};
    return QStringLiteral("its first cluster %1 is marked in use in the volume's table, but no live file holds it: "
                          "written as it lies")
        .arg(Cluster);
}

QString NotItsTypeDoubt(const QString &Name)
{
    const QString ext = QFileInfo(Name).suffix().trimmed().toLower();
    return QStringLiteral("written, but its start does not begin as a .%1 does: it may hold another file's bytes").arg(ext);
}

bool StartNotOfItsType(int aFileNumber)
{
    if (Files.IsWrongNumber(aFileNumber))
        return false;
    const TFileInfo &f = Files.List[size_t(aFileNumber)].FileInfo;
    if (f.blnFolder || f.aDeepAnalyse || !f.blnDeleted || f.aSize <= 0 || GetSignatureRowOfFileName(f.strName) < 0)
        return false;
    UpdatePrognosis(aFileNumber);
    return Files.List[size_t(aFileNumber)].FileInfo.intPrognosis == prBad;
}

Int64 VolumeDataBytes(const TDriveInfo &d)
{
    if (d.BytesPerSector <= 0)
        return 0;
    switch (d.DriveSystem) {
    case dsFAT12:
    case dsFAT16:
    case dsFAT32:
        if (d.FATInfo.SectorsPerCluster <= 0)
            return 0;
        return std::max<Int64>(0, FATLastDataCluster(d) - 1) * FATClusterBytes(d);
    case dsNTFS:
        return TNTFSWalk::VolumeClusters(d) * TNTFS::GetSectorsPerCluster(d) * d.BytesPerSector;
    default:
        return 0;
    }
}

QString SizeBeyondVolumeProblem(const TDriveInfo &d, Int64 Size, Int64 Stored)
{
    if (Stored < 0)
        Stored = Size;
    const Int64 room = VolumeDataBytes(d);
    if (room <= 0 || Stored <= room)
        return {};
    return QStringLiteral("the entry is damaged: its size of %1 bytes is more than the volume's data area holds "
                          "(%2 bytes); the deep scan finds its data by content")
        .arg(Size)
        .arg(room);
}
