#pragma once
// The drives view's groups. Every drive belongs to one group by its kind; a group's header
// is its language text with the number of drives in it.
#include <QString>
#include <array>

// Group ids, also the order the groups are made in.
enum TDriveGroupId : int {
    dgVolumes = 1,
    dgRemovable = 2,
    dgPhysical = 3,  // whole disks, images of a disk and every other drive
    dgFound = 4,
    dgMounted = 5,
    dgLibraries = 6,
};
constexpr int DriveGroupsCount = 6;

// Headers indexed by group id - 1.
using TDriveGroupHeaders = std::array<QString, DriveGroupsCount>;

// The group a drive is listed in: a volume is removable when it is a floppy or removable,
// else fixed; other drives are found partitions, mounted images or physical disks.
int DriveGroupOf(int aDriveNumber);

// The group's own text (no count); empty for an id outside 1..6.
QString DriveGroupCaption(int GroupId);

// Counts the drive list's drives per group (sub-drive volumes only with IncludeSubDrives;
// libraries from the drive list's libraries) and writes "text (n)", or "(n) text" right to left.
TDriveGroupHeaders DriveGroupHeaders(bool IncludeSubDrives, bool RightToLeft);
