#pragma once
// Paths of found entries from their volume's root, built from the flat found-file list:
// an entry's parent is the folder of the same drive whose FirstCluster is its
// ParentCluster (a live folder wins over a deleted one of the same cluster). Damaged
// volumes can make folders each other's parents; such a walk stops where it would repeat.
#include "engine/e_uFiles.h"

#include <QHash>
#include <QSet>
#include <QString>

class TFoundPaths {
public:
    explicit TFoundPaths(int aDriveNumber) : FDrive(aDriveNumber)
    {
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFile &f = Files.List[i];
            if (f.FileInfo.aDriveNumber != FDrive || !f.FileInfo.blnFolder)
                continue;
            const Int64 key = f.FileInfo.FirstCluster;
            auto it = FFolders.find(key);
            if (it == FFolders.end() || (Files.List[size_t(*it)].FileInfo.blnDeleted && !f.FileInfo.blnDeleted))
                FFolders.insert(key, int(i));
        }
    }

    // "a/b/c.txt" for an entry under the root; folders of the engine's own (lost and found)
    // appear by their names.
    QString PathOf(int FileNumber) const
    {
        QStringList parts;
        QSet<int> seen;
        int n = FileNumber;
        while (n >= 0 && !seen.contains(n)) {
            seen.insert(n);
            const TFile &f = Files.List[size_t(n)];
            parts.prepend(f.FileInfo.strName);
            if (f.ParentCluster == pcDriveRoot || f.ParentCluster == pcNoParent)
                break;
            auto it = FFolders.constFind(f.ParentCluster);
            n = it == FFolders.constEnd() ? -1 : *it;
        }
        return parts.join(QLatin1Char('/'));
    }

private:
    int FDrive;
    QHash<Int64, int> FFolders;
};
