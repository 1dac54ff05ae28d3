#pragma once
// The file tree the bench's iso and upload commands hand the recovery wizard's outputs: the
// top-level found files and folders of the volumes, live and deleted, and their lost-and-found
// folders, chosen as in the file list with both shown (the found tree, as save writes it),
// filled as the wizard fills it with "Replace characters not allowed in names" ticked (a name
// no file name may hold is repaired, a clash renamed "(2)"), so that every found file has its
// row.
#include "bench/tool/TopLevelEntries.h"
#include "core/uSettings.h"
#include "recovery/uRecoveryFileTree.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSaveWalk.h"
#include "recovery/uSelectionWalk.h"

#include <vector>

// Chooses the volumes' top-level found entries and fills Tree from them under a top row
// named Label.
inline void FillOutputTree(TRecoveryFileTree &Tree, const std::vector<int> &Volumes, const QString &Label)
{
    RecoveryMasterLink.ResetToDefaults();
    const TSelectedFiles chosen = TopLevelEntries(Volumes, IsChosenAtRoot);
    RecoveryMasterLink.OnGetSelectedFiles = [chosen](TSelectedFiles &s, bool &e, bool &d) {
        s = chosen;
        e = true;
        d = true;
    };
    Tree.CanReplaceSymbols = true;
    Tree.UnknownSymbol = ReplacementSymbol(Master_Recovery_UnknownSymbols);
    Tree.Environment.FileExists = [](const QString &, const QString &, const QString &, const QString &, QString &) {
        return rrRenameAll;
    };
    Tree.ClearTree(Label);
    Tree.WholeDrives = Volumes;
    Tree.AddFilesToList();
}

// How many files the selection walk hands an output from the chosen entries: what it should
// write.
inline int ChosenFiles()
{
    int files = 0;
    TSelectionWalkHandler count;
    count.Folder = [](int, const QString &, bool, int) { return 0; };
    count.File = [&files](int, int) { ++files; };
    TSelectionWalk(RecoveryMasterLink, count).Run(0);
    return files;
}
