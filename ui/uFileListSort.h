#pragma once
// Sort orders of the file list.
//
// File listings: folders before files, then the key of the sort column (0 name, 1 type,
// 2 size, 3 prognosis, 4 modified, 5 created), then the name; a negative direction turns
// every key round, the folder flag too, so files then come first. Equal rows keep their order.
// Names compare by the locale's collation with case; an empty name counts as one blank.
//
// Drives: by kind (mounted images 1, found partitions 2, disks 3, removable volumes 4, other
// volumes 5, higher first), then the sort column, then the drive letter or the caption,
// all without regard to case; a negative direction turns the whole result round.
#include "ui/uFileListTypes.h"

// Sorts shown found files in place.
void SortShownFiles(TShownItems &Items, int SortIndex, int SortRevers, bool AllFilesDeleted);

// Compares two drive rows given by their root-folder entries (<0, 0, >0).
int CompareDriveItems(int FileNumber1, int FileNumber2, int SortIndex, int SortRevers);
void SortShownDrives(TShownItems &Items, int SortIndex, int SortRevers);
