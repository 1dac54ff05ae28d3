/*
 * Sorts drives into the view's groups and builds the group headers. DriveGroupHeaders counts
 * through DriveGroupOf, so both use the same ids 1..6.
 */
#include "ui/uDriveGroups.h"

#include "core/uLanguage.h"
#include "engine/e_uDrives.h"

int DriveGroupOf(int d)
{
    // Volume tests come first, so a volume that is also found or mounted is counted as a volume.
    if (Drives.IsVolume(d))
        return (Drives.IsFloppy(d) || Drives.IsRemovable(d)) ? dgRemovable : dgVolumes;
    // The partitions an image's own table lists belong to the mounted image; "found" are
    // those a search turned up.
    if (Drives.IsFound(d))
        return Drives.List[size_t(d)].DriveType == dkFoundOnImage && Drives.List[size_t(d)].ReceivedType == rtByMBR
                   ? dgMounted
                   : dgFound;
    if (Drives.IsMounted(d))
        return dgMounted;
    return dgPhysical;
}

QString DriveGroupCaption(int GroupId)
{
    switch (GroupId) {
    case dgVolumes: return e_Drives[0];
    case dgRemovable: return e_Drives[4];
    case dgPhysical: return e_Drives[1];
    case dgFound: return e_Drives[2];
    case dgMounted: return e_Drives[3];
    case dgLibraries: return e_General[10];
    default: return {};
    }
}

TDriveGroupHeaders DriveGroupHeaders(bool IncludeSubDrives, bool RightToLeft)
{
    std::array<int, DriveGroupsCount> counts{};
    for (int d = 0; d < int(Drives.List.size()); ++d) {
        if (Drives.IsVolume(d) && !IncludeSubDrives && Drives.IsSubDrive(d))
            continue;
        // Group ids start at 1, hence the - 1. DriveGroupOf never yields dgLibraries, so that slot
        // is written below from the library list.
        ++counts[size_t(DriveGroupOf(d) - 1)];
    }
    counts[size_t(dgLibraries - 1)] = int(Drives.Libraries.size());
    TDriveGroupHeaders headers;
    for (int g = 1; g <= DriveGroupsCount; ++g) {
        const QString text = DriveGroupCaption(g);
        const QString count = QString::number(counts[size_t(g - 1)]);
        // Example: a group of 3 reads "text (3)", or "(3) text" right to left.
        headers[size_t(g - 1)] = RightToLeft ? QStringLiteral("(%1) %2").arg(count, text)
                                             : QStringLiteral("%1 (%2)").arg(text, count);
    }
    return headers;
}
