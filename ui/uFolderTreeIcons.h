#pragma once
// The folder tree's pictures (TTreeIcon numbers, which the drives also use as their
// DriveIcon) among the shared file images, so a folder, a drive or a library shows the same
// picture in the tree and in the file list.
#include <QIcon>

// The index among the shared file images (FileIcons) of a tree picture number.
int FolderTreeIconIndex(int ImageIndex);

// The picture itself; an unknown number gives the drive picture.
QIcon FolderTreeIcon(int ImageIndex);
