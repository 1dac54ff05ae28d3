#pragma once
// plendor-bench iso IMAGE OUT.iso: the analysed volumes' live top-level files and folders
// written into an ISO 9660 + Joliet image through the recovery wizard's own file tree,
// image and writer.
#include <QString>
#include <vector>

int IsoCommand(const std::vector<int> &Volumes, const QString &Out);
