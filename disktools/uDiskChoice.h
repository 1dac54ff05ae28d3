#pragma once
// What the disk tools share about choosing a disk: the disk a selected drive lies on, and the
// drop-down list of the physical drives (disks and whole-disk images).
class QComboBox;

// The disk a tool opened on aDriveNumber works on: the drive itself when it is physical (or
// not a valid drive), else the first physical drive with the same Drive string; OnVolume
// tells whether such a disk was found for a partition or volume.
int PhysicalDiskOf(int aDriveNumber, bool &OnVolume);

// Fills Box with every physical drive in list order (text: its caption; data: its number)
// and selects aDriveNumber's item, else the first. Signals are not sent.
void FillPhysicalDrives(QComboBox *Box, int aDriveNumber);

// The drive number, as the list stands now, of the disk selected in Box; -1 with no selection
// or when that disk has left the list.
int SelectedDrive(const QComboBox *Box);
