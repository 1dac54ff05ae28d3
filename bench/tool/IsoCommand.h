#pragma once
// plendor-bench iso IMAGE OUT.iso: the analysed volumes' live top-level files and folders
// written into an ISO 9660 + Joliet image through the recovery wizard's own file tree,
// image and writer, names repaired as its "Replace characters" option repairs them. What the
// write page logs goes to stderr; a found file that is not in the image fails the command.
#include <QString>
#include <vector>

int IsoCommand(const std::vector<int> &Volumes, const QString &Out);
