/*
 * Turns what a file system reports about a deleted file's clusters into the text a user sees: a
 * problem that keeps the file from being written, or a doubt that goes with a written copy. The
 * first-cluster functions judge the cluster where the data starts. The claim functions build one
 * line per file: they sort the overlaps with other files by byte range, join neighbouring parts of
 * the same other file, and use time stamps to say which file likely wrote them last. The rest read
 * a file's prognosis from the global Files list, or compare a stored size with the bytes the
 * volume's data area holds.
 */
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
#include <tuple>

QString DeletedFirstClusterProblem(Int64 Cluster, TClusterUse Use, const QString &Owner)
{
    // Only InUse and Outside speak against the data; Free, MarkedOnly and Unknown fall through to
    // the empty string, which means nothing is against it.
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
    // QFileInfo::suffix takes the text after the last dot, so "a.tar.GZ" gives "gz".
    const QString ext = QFileInfo(Name).suffix().trimmed().toLower();
    return QStringLiteral("written, but its start does not begin as a .%1 does: it may hold another file's bytes").arg(ext);
}

TClaimAge ClaimAge(const TTimeStamp &Mine, const TTimeStamp &Theirs)
{
    // Each side's latest time (made or modified) stands for when it was written. For example, mine
    // (10, 20) gives 20 and theirs (15, 12) gives 15, so the result is Earlier. A time of 0 or
    // less on either side, or equal times, tells nothing.
    const TDateTime mine = std::max(Mine.dtCreated, Mine.dtModified);
    const TDateTime theirs = std::max(Theirs.dtCreated, Theirs.dtModified);
    if (mine <= 0 || theirs <= 0 || mine == theirs)
        return TClaimAge::Unknown;
    return theirs > mine ? TClaimAge::Later : TClaimAge::Earlier;
}

QString ClaimedClustersParts(std::vector<TClusterClaim> Claims, const std::function<QString(TClusterClaim &)> &Name,
                             TMoreParts More)
{
    if (Claims.empty() && !More.Any())
        return {};
    // In the file's order, and those that begin at one byte in the other files' order, so that
    // a line says the same whichever order its parts were gathered in.
    // (Thousands of records naming one cluster give each file thousands of parts: they come
    // mostly in order already.)
    const auto before = [](const TClusterClaim &a, const TClusterClaim &b) {
        // After FirstByte, the ties fall to Key and Live, so parts of one other file that start at
        // one byte end up side by side for the join below. LastByte settles what is left.
        return std::tie(a.FirstByte, a.Key, a.Live, a.LastByte) < std::tie(b.FirstByte, b.Key, b.Live, b.LastByte);
    };
    if (!std::is_sorted(Claims.begin(), Claims.end(), before))
        std::sort(Claims.begin(), Claims.end(), before);
    std::vector<TClusterClaim> joined;
    for (const TClusterClaim &c : Claims) {
        if (!joined.empty()) {
            TClusterClaim &last = joined.back();
            // Parts join when they have the same other file and the same Live, and the next part
            // starts no later than one byte past the last one's end. For example, 0–511 and
            // 512–1023 become 0–1023, and 0–511 with 300–900 becomes 0–900. The first part's Read,
            // Guessed and Age stand for the joined part.
            if (last.Key == c.Key && last.Live == c.Live && c.FirstByte <= last.LastByte + 1) {
                last.LastByte = std::max(last.LastByte, c.LastByte);
                continue;
            }
        }
        joined.push_back(c);
    }
    // A file in many pieces among many others, or one start many entries claim: the first
    // few name the kind of damage well enough, and the line stays one a user reads. (Said of
    // tens of thousands of files in a run: it is put together in one buffer.)
    QString line;
    line.reserve(1024);
    for (size_t i = 0; i < joined.size() && i < kClaimsNamed; ++i) {
        TClusterClaim &c = joined[i];
        // Name is asked only for the parts the line names. It takes the claim by reference, so it
        // can set Age before the wording below reads it.
        const QString owner = Name(c);
        if (i > 0)
            line += QLatin1String("; ");
        line += QLatin1String("bytes ");
        line += QString::number(c.FirstByte);
        line += QLatin1String(" to ");
        line += QString::number(c.LastByte);
        // A part a live file holds is worded the same whatever Read says; Read only picks the
        // wording for files that claim the clusters without holding them.
        if (c.Live) {
            line += QLatin1String(" lie in clusters that ");
            line += owner;
            line += QLatin1String(" holds now");
            continue;
        }
        switch (c.Read) {
        case TClaimRead::Rest:
        case TClaimRead::RestOneCopy:
            line += QLatin1String(" lie in clusters that ");
            line += owner;
            line += c.Read == TClaimRead::Rest ? QLatin1String("'s rest is read from: its chain ends in both copies")
                                               : QLatin1String("'s rest is read from: its chain ends in the FAT");
            continue;
        case TClaimRead::OtherCopy:
            line += QLatin1String(" lie in clusters that the deleted ");
            line += owner;
            line += QLatin1String(" is read from: the other copy of the FAT still holds its chain");
            continue;
        case TClaimRead::FreeStart:
        case TClaimRead::FreeStartOneCopy:
            line += QLatin1String(" lie in clusters that ");
            line += owner;
            line += c.Read == TClaimRead::FreeStart
                        ? QLatin1String(" is read from as contiguous: its chain is free from its first cluster in both copies")
                        : QLatin1String(" is read from as contiguous: its chain is free from its first cluster in the FAT");
            continue;
        case TClaimRead::Listing:
        case TClaimRead::ListingOneCopy:
            line += QLatin1String(" lie in clusters that ");
            line += owner;
            line += c.Read == TClaimRead::Listing
                        ? QLatin1String("'s listing is read from: its chain is free in both copies of the FAT")
                        : QLatin1String("'s listing is read from: its chain is free in the FAT");
            continue;
        case TClaimRead::LiveOtherCopy:
            line += QLatin1String(" lie in clusters that ");
            line += owner;
            line += QLatin1String("'s chain reaches only in the other copy of the FAT");
            continue;
        case TClaimRead::Walk:
            line += QLatin1String(" lie in clusters that the deleted ");
            line += owner;
            line += QLatin1String(" is read from too");
            continue;
        // Start is the default Read. It leaves the switch for the wording that follows, which
        // depends on Guessed and Age.
        case TClaimRead::Start:
            break;
        }
        line += QLatin1String(" lie in clusters that the deleted ");
        line += owner;
        // Another entry's start that is one of several may never have been its.
        line += c.Guessed ? QLatin1String(" may claim too") : QLatin1String(" claims too");
        if (c.Age == TClaimAge::Later)
            line += QLatin1String(", written later, so they likely hold its bytes");
        else if (c.Age == TClaimAge::Earlier)
            line += QLatin1String(", written earlier, so they likely hold this file's bytes");
    }
    const size_t named = std::min(joined.size(), kClaimsNamed);
    // The parts joined past those named, plus the caller's More.Count. For example, 6 joined parts
    // with More.Count 3 give 4 named parts and 2 + 3 = 5 counted: "; and 5 more parts".
    const size_t more = joined.size() - named + More.Count;
    if (more > 0 || More.AtLeast) {
        // When no part was named, as with an empty Claims and only More, the tail starts the line,
        // so there is no "; " before it.
        line += named > 0 ? QLatin1String("; and ") : QLatin1String("and ");
        // AtLeast with nothing counted has no number to give, so the line says "perhaps".
        if (More.AtLeast && more == 0) {
            line += QLatin1String("perhaps more parts");
        } else {
            if (More.AtLeast)
                line += QLatin1String("at least ");
            line += QString::number(more);
            line += QLatin1String(" more parts");
        }
    }
    return line;
}

QString ClaimedClustersDoubt(std::vector<TClusterClaim> Claims, const std::function<QString(TClusterClaim &)> &Name,
                             TMoreParts More, const std::vector<Int64> &Candidates, Int64 From)
{
    // The same guard as in ClaimedClustersParts, so the heading is never written without any parts
    // after it.
    if (Claims.empty() && !More.Any())
        return {};
    QString line;
    line.reserve(1024);
    line += QLatin1String("written as it lies, but other files hold or claim its clusters: ");
    line += ClaimedClustersParts(std::move(Claims), Name, More);
    // A single candidate counts as a known start. Only with two or more does the line list them in
    // hex, along with the cluster it was written from.
    if (Candidates.size() > 1) {
        line += QLatin1String("; its own start is not known: it is one of the ");
        line += QString::number(Candidates.size());
        line += QLatin1String(" clusters that may be it (");
        for (size_t i = 0; i < Candidates.size(); ++i) {
            line += i > 0 ? QLatin1String(", 0x") : QLatin1String("0x");
            line += QString::number(Candidates[i], 16);
        }
        line += QLatin1String("), and it is written from 0x");
        line += QString::number(From, 16);
    }
    line.squeeze();  // an output keeps the line of each file it wrote
    return line;
}

bool StartNotOfItsType(int aFileNumber)
{
    if (Files.IsWrongNumber(aFileNumber))
        return false;
    const TFileInfo &f = Files.List[size_t(aFileNumber)].FileInfo;
    // Folders, files under deep analysis, live files, empty files and types the signature table
    // does not know never count, whatever their prognosis.
    if (f.blnFolder || f.aDeepAnalyse || !f.blnDeleted || f.aSize <= 0 || GetSignatureRowOfFileName(f.strName) < 0)
        return false;
    // The prognosis may still be pending, so it is worked out first; the entry is then read again
    // from the list rather than through f.
    UpdatePrognosis(aFileNumber);
    return Files.List[size_t(aFileNumber)].FileInfo.intPrognosis == prBad;
}

Int64 VolumeDataBytes(const TDriveInfo &d)
{
    // A sector size of 0 or less means the geometry is not known. The result 0 makes
    // SizeBeyondVolumeProblem report nothing.
    if (d.BytesPerSector <= 0)
        return 0;
    switch (d.DriveSystem) {
    case dsFAT12:
    case dsFAT16:
    case dsFAT32:
        if (d.FATInfo.SectorsPerCluster <= 0)
            return 0;
        // FAT numbers its data clusters from 2, so the last data cluster's number minus 1 is their
        // count. For example, a last cluster of 1001 gives 1000 clusters times the cluster's
        // bytes; the result never goes below 0.
        return std::max<Int64>(0, FATLastDataCluster(d) - 1) * FATClusterBytes(d);
    case dsNTFS:
        return TNTFSWalk::VolumeClusters(d) * TNTFS::GetSectorsPerCluster(d) * d.BytesPerSector;
    default:
        return 0;
    }
}

QString SizeBeyondVolumeProblem(const TDriveInfo &d, Int64 Size, Int64 Stored)
{
    // A Stored of -1 means the whole Size must lie on the volume; any other negative value is
    // treated the same way.
    if (Stored < 0)
        Stored = Size;
    const Int64 room = VolumeDataBytes(d);
    // A room of 0 or less is an unknown area and never flags an entry. The test uses Stored, but
    // the text reports Size.
    if (room <= 0 || Stored <= room)
        return {};
    return QStringLiteral("the entry is damaged: its size of %1 bytes is more than the volume's data area holds "
                          "(%2 bytes); the deep scan finds its data by content")
        .arg(Size)
        .arg(room);
}
