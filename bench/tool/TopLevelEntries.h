#pragma once
// The entries directly below the root of each volume, as if they were chosen in the file
// list: the selection the bench's save, iso and upload commands hand the recovery wizard's
// outputs.
#include "engine/e_uFoundPaths.h"
#include "engine/e_uFileInfo.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSelectionWalk.h"

#include <QStringList>
#include <functional>
#include <string>
#include <unordered_set>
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

// The found files of the volumes that the selection walk does not hand on from the entries
// Link gives (a folder too deep to enter, or one no chosen entry leads to), by their paths as
// analyse lists them: each one a file of the run that is not written, said and counted, never
// left out in silence. Files below a folder at the root that Take leaves out (the NTFS system
// data) are not the run's. With TooDeepSaid, the files below folders nested deeper than the
// walk enters are the output's to say (the save walk fails each), and are not named here.
inline QStringList UnreachedFiles(const std::vector<int> &Volumes, const TRecoveryMasterLink &Link,
                                  bool TooDeepSaid = false,
                                  const std::function<bool(const TFile &)> &Take = IsChosenAtRoot)
{
    std::vector<bool> reached(Files.List.size(), false);
    TSelectionWalkHandler h;
    h.Folder = [](int, const QString &, bool, int) { return 0; };
    h.File = [&reached](int n, int) {
        if (n >= 0 && size_t(n) < reached.size())
            reached[size_t(n)] = true;
    };
    const TSelectionWalkResult walked = TSelectionWalk(Link, h).Run(0);
    if (TooDeepSaid)
        for (const auto &[n, token] : walked.TooDeep)
            if (n >= 0 && size_t(n) < reached.size())
                reached[size_t(n)] = true;
    QStringList unreached;
    for (int v : Volumes) {
        const TFoundPaths paths(v);
        std::string path;
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFile &f = Files.List[i];
            if (f.FileInfo.aDriveNumber != v || f.FileInfo.blnFolder || !IsFoundEntry(f) || reached[i])
                continue;
            // Its folder at the root, the walk up bounded where folders are each other's parents.
            std::unordered_set<int> seen;
            int top = -1;
            for (int n = paths.ParentFolder(int(i)); n >= 0 && seen.insert(n).second; n = paths.ParentFolder(n))
                top = n;
            if (top >= 0 && !Take(Files.List[size_t(top)]))
                continue;
            path.clear();
            paths.AppendPathUtf8(int(i), path);
            unreached << QString::fromStdString(path);
        }
    }
    return unreached;
}
