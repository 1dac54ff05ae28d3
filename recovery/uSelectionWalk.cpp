#include "recovery/uSelectionWalk.h"

#include <deque>
#include <set>
#include <utility>

QString OutputFolderName(const QString &Name)
{
    const QChar noBreakSpace(0x00A0);
    if (Name.size() < 2 || Name[0] != QLatin1Char('$') || Name[1] != noBreakSpace)
        return Name;
    QString plain = Name;
    plain.replace(noBreakSpace, QLatin1Char(' '));
    return plain;
}

TSelectionWalk::TSelectionWalk(const TRecoveryMasterLink &Link, TSelectionWalkHandler Handler)
    : FLink(Link), FHandler(std::move(Handler))
{
}

bool TSelectionWalk::Stop()
{
    if (!FResult.Stopped && FHandler.Stopped && FHandler.Stopped())
        FResult.Stopped = true;
    return FResult.Stopped;
}

TSelectionWalkResult TSelectionWalk::Run(int RootToken)
{
    FResult = {};
    TSelectedFiles selection;
    FLink.GetSelectedFiles(selection, FResult.ShowExisting, FResult.ShowDeleted);
    FResult.Chosen = int(selection.size());
    for (const TSelectedFile &s : selection) {
        const int n = FLink.GetFileNumber(s.Id);
        if (n < 0 || FLink.IsFileWrongNumber(n)) {
            ++FResult.Cleared;
        } else if (FLink.GetFileIsFolder(n)) {
            if (!WalkFolder(n, s.blnDeleted, RootToken))
                break;
        } else if (FLink.IsFiltered(n, s.blnDeleted, FResult.ShowExisting, FResult.ShowDeleted)) {
            if (FHandler.File)
                FHandler.File(n, RootToken);
        }
        if (Stop())
            break;
    }
    return FResult;
}

bool TSelectionWalk::WalkFolder(int FileNumber, bool Deleted, int ParentToken)
{
    struct TQueued {
        int FileNumber;
        bool Deleted;
        int ParentToken;
        int Depth;
    };
    std::deque<TQueued> queue{{FileNumber, Deleted, ParentToken, 0}};
    std::set<std::pair<int, Int64>> visited;
    while (!queue.empty()) {
        const TQueued f = queue.front();
        queue.pop_front();
        const int drive = FLink.GetFileDriveNumber(f.FileNumber);
        const Int64 cluster = FLink.GetFileFirstCluster(f.FileNumber);
        if (!visited.insert({drive, cluster}).second)
            continue;
        const int token = FHandler.Folder ? FHandler.Folder(f.FileNumber, OutputFolderName(FLink.GetFileName(f.FileNumber)),
                                                            f.Deleted, f.ParentToken)
                                          : f.ParentToken;
        if (token < 0)
            continue;
        for (const Int64 child : FLink.GetParentClusters(drive, cluster)) {
            const int n = int(child & 0xFFFFFFFF);
            if (n == f.FileNumber || FLink.IsFileWrongNumber(n))
                continue;
            if (FLink.GetFileIsFolder(n)) {
                if (f.Depth + 1 <= kMaxDepth)
                    queue.push_back({n, false, token, f.Depth + 1});
            } else if (FLink.IsFiltered(n, f.Deleted, FResult.ShowExisting, FResult.ShowDeleted) && FHandler.File) {
                FHandler.File(n, token);
                // A folder can hold thousands of files: a stop is taken between any two.
                if (Stop())
                    return false;
            }
        }
        if (Stop())
            return false;
    }
    return true;
}
