#pragma once
// The entries directly below the root of each volume, as if they were chosen in the file
// list: the selection the bench's save, iso and upload commands hand the recovery wizard's
// outputs.
#include "engine/e_uFoundPaths.h"
#include "engine/e_uFileInfo.h"

#include <functional>
#include <vector>

// Entries the engine made for its own tree (lost and found and its sub-folders) are not
// found files; the files under them are, and so is a deleted folder whose first cluster is
// unknown.
inline bool IsFoundEntry(const TFile &f)
{
    return (f.FileInfo.FirstCluster >= 0 || f.FileInfo.FirstCluster == pcUnknownFirstCluster) && f.ParentCluster != pcLostAndFound && !f.FileInfo.aDeepAnalyse;
}

// What a user who chooses everything at a volume's root chooses: its found entries and the
// lost-and-found folder, whose files the window's save writes below "$ Lost and found".
inline bool IsChosenAtRoot(const TFile &f)
{
    return IsFoundEntry(f) || f.FileInfo.FirstCluster == pcLostAndFound;
}

inline TSelectedFiles TopLevelEntries(const std::vector<int> &Volumes, const std::function<bool(const TFile &)> &Take)
{
    TSelectedFiles chosen;
    for (int v : Volumes) {
        const TFoundPaths paths(v);
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFile &f = Files.List[i];
            if (f.FileInfo.aDriveNumber == v && Take(f) && paths.IsTopLevel(int(i)))
                chosen.push_back({f.Id, f.FileInfo.blnDeleted});
        }
    }
    return chosen;
}
