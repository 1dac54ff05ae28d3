#pragma once
// The texts of one row of the file list, computed on demand from the found-file and drive
// lists. Sub-items 0..4 fill the report columns 1..5; 5 and 6 feed the tile lines.
#include <QString>

// Texts of a found file or folder; AllFilesDeleted: the shown folder itself is deleted.
QString FileCaption(int FileNumber);
QString FileSubItem(int FileNumber, int SubItem, bool AllFilesDeleted);

// Texts of the drive whose root-folder entry is FileNumber.
QString DriveCaption(int FileNumber);
QString DriveSubItem(int FileNumber, int SubItem);
// "free of size" text of a drive's tile; empty when the size is unknown.
QString DriveUsageText(int aDriveNumber);

// Column captions of the current category.
QString FileListColumnCaption(int Column, bool DrivesCategory);
