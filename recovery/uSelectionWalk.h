#pragma once
// The walk through the user's selection that the disc, image and upload outputs build their
// file trees from: every chosen entry in order, chosen folders breadth-first through their
// recorded children, files taken by the same filter that decided what the user saw. The
// walk knows nothing of what is built: it hands each folder and file to its handler with
// the token of the place it goes under, and the handler answers with the token of the
// folder's own place.
//
// Damaged folder records can name a folder as its own child or ancestor: each folder's
// children are listed once (a visited set by drive and first cluster), but for a live folder
// entry that names a listing walked already under another live name, nowhere above it, which
// is entered once more (each name is the folder's), and folders deeper than kMaxDepth below a
// chosen one are not entered: the files below them are handed back in the result (TooDeep),
// so that an output fails each with its reason.
#include "recovery/uRecoveryMasterLink.h"

#include <QString>
#include <functional>
#include <set>
#include <utility>
#include <vector>

// The name a folder takes in what an output writes. The program's own folders (lost and
// found, deep analysis, system data) are named "$", a no-break space and their text, so that
// no folder of a disk is mistaken for them; written out, the no-break spaces of such a name
// are plain ones. Every other name stays as it is.
QString OutputFolderName(const QString &Name);

struct TSelectionWalkHandler {
    // A folder reached (a chosen one with ParentToken = the walk's root token), with its
    // output name. Returns the token its entries go under, or -1 to leave the folder and
    // everything below it out.
    std::function<int(int FileNumber, const QString &Name, bool Deleted, int ParentToken)> Folder;
    // A file that passes the filter, to go under ParentToken.
    std::function<void(int FileNumber, int ParentToken)> File;
    // Before the entries of a folder, or the chosen entries under the walk's root token, are
    // handed on: all of them that will be (files that pass the filter, subfolders not too
    // deep), so that a handler can keep their own names for them.
    std::function<void(int Token, const std::vector<int> &FileNumbers)> Entries;
    // Asked after each entry: true stops the walk (the user cancelled). It may pump events.
    std::function<bool()> Stopped;
};

struct TSelectionWalkResult {
    bool ShowExisting = true, ShowDeleted = true;  // the show flags the selection came with
    int Chosen = 0;   // entries in the selection
    int Cleared = 0;  // chosen entries the engine no longer holds: left out, never read as another
    // The files that pass the filter below folders more than kMaxDepth below a chosen one,
    // which the walk does not enter: each with the token of the deepest place entered above it.
    std::vector<std::pair<int, int>> TooDeep;
    bool Stopped = false;
};

class TSelectionWalk {
public:
    static constexpr int kMaxDepth = 256;
    TSelectionWalk(const TRecoveryMasterLink &Link, TSelectionWalkHandler Handler);
    TSelectionWalkResult Run(int RootToken);
    // The files the walk would hand on from the folder FileNumber and below, filtered with the
    // show flags given; Pump, when set, is called between folders.
    static int CountFiles(const TRecoveryMasterLink &Link, int FileNumber, bool Deleted, bool ShowExisting,
                          bool ShowDeleted, const std::function<void()> &Pump = {});

private:
    bool WalkFolder(int FileNumber, bool Deleted, int ParentToken);
    // The files below the folder FileNumber, which is not entered, into FResult.TooDeep.
    void KeepTooDeep(int FileNumber, int Token, std::set<std::pair<int, Int64>> &Visited);
    bool Stop();

    const TRecoveryMasterLink &FLink;
    TSelectionWalkHandler FHandler;
    TSelectionWalkResult FResult;
};
