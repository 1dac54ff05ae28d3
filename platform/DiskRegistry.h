#pragma once
// The disks and volume nodes the drive list has handed out, each with the identity of the
// device it named then. A whole disk is named by a number that stays with the disk (by its
// WWN, serial, model and size) for as long as the program runs; a number is never given to
// another disk, so a drive of a disk that went away cannot read a disk that came later under
// its old node. Resolving a name checks the identity again before the node is opened.
#include "platform/BlockDevices.h"

#include <string>
#include <vector>

namespace plendor {

struct NumberedDisk {
    int Number = 0;
    BlockDisk Disk;
};

// Numbers the disks found now: a disk seen before keeps its number, a new one takes the next
// number never used (at most 255). With restart, numbering begins again at 0 (a full refresh).
std::vector<NumberedDisk> NumberDisks(const std::vector<BlockDisk> &disks, bool restart);

// Records that a volume node was listed as lying at Start512 on the numbered disk (or being
// the whole disk when Start512 is -1).
void RegisterVolumeNode(const std::string &node, int diskNumber, std::int64_t start512);

// When drive is a disk number or a registered volume node: true, and node is where that
// device is now (checked against its identity), or empty with *error set (ENODEV: gone,
// ESTALE: the node now names another device). False for names the registry does not know.
bool ResolveRegisteredDrive(const std::string &drive, std::string &node, int *error = nullptr);

// The disk number a registered volume node lies on; -1 when unknown.
int RegisteredVolumeDisk(const std::string &node, std::int64_t *start512 = nullptr);

// Forgets everything (tests).
void ClearDiskRegistry();

}  // namespace plendor
