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
    // The chosen entries that will be handed on, folders first marked as such.
    struct TChosen {
        int FileNumber;
        bool Deleted;
        bool Folder;
    };
    std::vector<TChosen> chosen;
    chosen.reserve(selection.size());
    for (const TSelectedFile &s : selection) {
        const int n = FLink.GetFileNumber(s.Id);
        if (n < 0 || FLink.IsFileWrongNumber(n))
            ++FResult.Cleared;
        else if (FLink.GetFileIsFolder(n))
            chosen.push_back({n, s.blnDeleted, true});
        else if (FLink.IsFiltered(n, s.blnDeleted, FResult.ShowExisting, FResult.ShowDeleted))
            chosen.push_back({n, s.blnDeleted, false});
    }
    if (FHandler.Entries) {
        std::vector<int> numbers;
        numbers.reserve(chosen.size());
        for (const TChosen &c : chosen)
            numbers.push_back(c.FileNumber);
        FHandler.Entries(RootToken, numbers);
    }
    for (const TChosen &c : chosen) {
        if (c.Folder) {
            if (!WalkFolder(c.FileNumber, c.Deleted, RootToken))
                break;
        } else if (FHandler.File) {
            FHandler.File(c.FileNumber, RootToken);
        }
        if (Stop())
            break;
    }
    return FResult;
}

int TSelectionWalk::CountFiles(const TRecoveryMasterLink &Link, int FileNumber, bool Deleted, bool ShowExisting,
                               bool ShowDeleted, const std::function<void()> &Pump)
{
    int files = 0;
    TSelectionWalkHandler count;
    count.Folder = [](int, const QString &, bool, int) { return 0; };
    count.File = [&files](int, int) { ++files; };
    count.Stopped = [&Pump] {
        if (Pump)
            Pump();
        return false;
    };
    TSelectionWalk walk(Link, count);
    walk.FResult.ShowExisting = ShowExisting;
    walk.FResult.ShowDeleted = ShowDeleted;
    walk.WalkFolder(FileNumber, Deleted, 0);
    return files;
}

bool TSelectionWalk::WalkFolder(int FileNumber, bool Deleted, int ParentToken)
{
    struct TQueued {
        int FileNumber;
        bool Deleted;
        int ParentToken;
        int Depth;
        int Above;  // the folder entered it was found in (walked, -1: none)
    };
    std::deque<TQueued> queue{{FileNumber, Deleted, ParentToken, 0, -1}};
    std::set<std::pair<int, Int64>> visited;
    // The folders entered: first cluster, and the one each was found in (walked index).
    std::vector<std::pair<Int64, int>> walked;
    std::set<int> again;  // live folders entered though their listing was walked already
    const auto above = [&walked](int From, Int64 Cluster) {
        for (int w = From; w >= 0; w = walked[size_t(w)].second)
            if (walked[size_t(w)].first == Cluster)
                return true;
        return false;
    };
    while (!queue.empty()) {
        const TQueued f = queue.front();
        queue.pop_front();
        const int drive = FLink.GetFileDriveNumber(f.FileNumber);
        const Int64 cluster = FLink.GetFileFirstCluster(f.FileNumber);
        // A listing is walked once, but for a live folder that names one walked already under
        // another live name, nowhere above it (both names are the folder's, each written with
        // its files; the engine says so of each), entered once more; a folder naming itself or
        // a folder above it is not entered.
        if (!visited.insert({drive, cluster}).second
            && (FLink.GetFileDeleted(f.FileNumber) || above(f.Above, cluster) || !again.insert(f.FileNumber).second))
            continue;
        walked.push_back({cluster, f.Above});
        const int here = int(walked.size() - 1);
        const int token = FHandler.Folder ? FHandler.Folder(f.FileNumber, OutputFolderName(FLink.GetFileName(f.FileNumber)),
                                                            f.Deleted, f.ParentToken)
                                          : f.ParentToken;
        if (token < 0)
            continue;
        // The entries handed on, in the order recorded: subfolders (negative: -1 - number)
        // go to the queue, files to the handler.
        std::vector<int> entries;
        for (const Int64 child : FLink.GetParentClusters(drive, cluster)) {
            const int n = int(child & 0xFFFFFFFF);
            if (n == f.FileNumber || FLink.IsFileWrongNumber(n))
                continue;
            if (FLink.GetFileIsFolder(n)) {
                if (f.Depth + 1 <= kMaxDepth)
                    entries.push_back(-1 - n);
                else
                    KeepTooDeep(n, token, visited);
            } else if (FLink.IsFiltered(n, f.Deleted, FResult.ShowExisting, FResult.ShowDeleted)) {
                entries.push_back(n);
            }
        }
        if (FHandler.Entries) {
            std::vector<int> numbers;
            numbers.reserve(entries.size());
            for (const int e : entries)
                numbers.push_back(e < 0 ? -1 - e : e);
            FHandler.Entries(token, numbers);
        }
        for (const int e : entries) {
            if (e < 0) {
                queue.push_back({-1 - e, false, token, f.Depth + 1, here});
            } else if (FHandler.File) {
                FHandler.File(e, token);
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

void TSelectionWalk::KeepTooDeep(int FileNumber, int Token, std::set<std::pair<int, Int64>> &Visited)
{
    std::deque<int> queue{FileNumber};
    while (!queue.empty()) {
        const int folder = queue.front();
        queue.pop_front();
        const int drive = FLink.GetFileDriveNumber(folder);
        const Int64 cluster = FLink.GetFileFirstCluster(folder);
        if (!Visited.insert({drive, cluster}).second)
            continue;
        for (const Int64 child : FLink.GetParentClusters(drive, cluster)) {
            const int n = int(child & 0xFFFFFFFF);
            if (n == folder || FLink.IsFileWrongNumber(n))
                continue;
            if (FLink.GetFileIsFolder(n))
                queue.push_back(n);
            else if (FLink.IsFiltered(n, false, FResult.ShowExisting, FResult.ShowDeleted))
                FResult.TooDeep.push_back({n, Token});
        }
    }
}
