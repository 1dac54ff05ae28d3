#include "engine/e_uDeletedData.h"

#include "engine/e_uDriveInfo.h"
#include "engine/e_uFileInfo.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSignatures.h"
#include "engine/fat/e_uFATBootSector.h"
#include "engine/ntfs/e_NtfsRecordWalk.h"
#include "engine/ntfs/e_uNTFS.h"

#include <QFileInfo>
#include <QStringList>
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

TClaimAge ClaimAge(const TTimeStamp &Mine, const TTimeStamp &Theirs)
{
    const TDateTime mine = std::max(Mine.dtCreated, Mine.dtModified);
    const TDateTime theirs = std::max(Theirs.dtCreated, Theirs.dtModified);
    if (mine <= 0 || theirs <= 0 || mine == theirs)
        return TClaimAge::Unknown;
    return theirs > mine ? TClaimAge::Later : TClaimAge::Earlier;
}

QString ClaimedClustersDoubt(std::vector<TClusterClaim> Claims, const std::function<void(TClusterClaim &)> &Name,
                             size_t More, const std::vector<Int64> &Candidates, Int64 From)
{
    if (Claims.empty() && More == 0)
        return {};
    // In the file's order, and those that begin at one byte in the other files' order, so that
    // a line says the same whichever order its parts were gathered in.
    std::stable_sort(Claims.begin(), Claims.end(), [](const TClusterClaim &a, const TClusterClaim &b) {
        return a.FirstByte != b.FirstByte ? a.FirstByte < b.FirstByte : a.Key < b.Key;
    });
    std::vector<TClusterClaim> joined;
    for (TClusterClaim &c : Claims) {
        if (!joined.empty()) {
            TClusterClaim &last = joined.back();
            if (last.Key == c.Key && last.Live == c.Live && c.FirstByte <= last.LastByte + 1) {
                last.LastByte = std::max(last.LastByte, c.LastByte);
                continue;
            }
        }
        joined.push_back(std::move(c));
    }
    // A file in many pieces among many others, or one start many entries claim: the first
    // few name the kind of damage well enough, and the line stays one a user reads.
    QStringList parts;
    for (size_t i = 0; i < joined.size() && i < kClaimsNamed; ++i) {
        TClusterClaim &c = joined[i];
        if (Name)
            Name(c);
        const QString bytes = QStringLiteral("bytes %1 to %2").arg(c.FirstByte).arg(c.LastByte);
        if (c.Live) {
            parts << QStringLiteral("%1 lie in clusters that %2 holds now").arg(bytes, c.Owner);
            continue;
        }
        // Another entry's start that is one of several may never have been its.
        QString part = (c.Guessed ? QStringLiteral("%1 lie in clusters that the deleted %2 may claim too")
                                  : QStringLiteral("%1 lie in clusters that the deleted %2 claims too"))
                           .arg(bytes, c.Owner);
        if (c.Age == TClaimAge::Later)
            part += QStringLiteral(", written later, so they likely hold its bytes");
        else if (c.Age == TClaimAge::Earlier)
            part += QStringLiteral(", written earlier, so they likely hold this file's bytes");
        parts << part;
    }
    const size_t more = joined.size() - std::min(joined.size(), kClaimsNamed) + More;
    if (more > 0)
        parts << QStringLiteral("and %1 more parts").arg(more);
    QString line = QStringLiteral("written as it lies, but other files hold or claim its clusters: ") + parts.join(QStringLiteral("; "));
    if (Candidates.size() > 1) {
        QStringList starts;
        for (const Int64 c : Candidates)
            starts << QStringLiteral("0x%1").arg(c, 0, 16);
        line += QStringLiteral("; its own start is not known: it is one of the %1 clusters that may be it (%2), and it is "
                               "written from 0x%3")
                    .arg(Candidates.size())
                    .arg(starts.join(QStringLiteral(", ")))
                    .arg(From, 0, 16);
    }
    return line;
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
