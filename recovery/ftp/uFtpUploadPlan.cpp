/*
 * Builds the upload rows from the link's selected files. A chosen file becomes a row under the
 * destination, and a chosen folder is walked breadth-first through the children the link records
 * for its first cluster. Every row is named through one helper that keeps a per-parent set of
 * case-folded names. The byte total adds up only the files that got a row.
 */
#include "recovery/ftp/uFtpUploadPlan.h"

#include "recovery/uSaveWalk.h"

#include <deque>
#include <map>
#include <set>

TFtpUploadPlan BuildUploadPlan(const TRecoveryMasterLink &Link, bool Folders, QChar UnknownSymbol)
{
    TFtpUploadPlan plan;
    TSelectedFiles selection;
    bool showExisting = true, showDeleted = true;
    Link.GetSelectedFiles(selection, showExisting, showDeleted);
    std::map<int, std::set<QString>> taken;  // parent row -> case-folded names
    // Returns the new row's index, or -1 when the repaired name, or its numbered proposal, is
    // empty. Names are compared case-folded, so "A.txt" and "a.TXT" under one parent clash and the
    // second gets a proposal.
    auto add = [&](int Parent, bool IsFolder, TFileId Id, QString Name, int Number = -1) {
        Name = RepairFileName(Name, UnknownSymbol);
        std::set<QString> &names = taken[Parent];
        if (names.count(Name.toCaseFolded()))
            Name = FileExistsProposal(Name, [&](const QString &n) { return names.count(n.toCaseFolded()) > 0; });
        if (Name.isEmpty())
            return -1;
        names.insert(Name.toCaseFolded());
        plan.Items.push_back({IsFolder, Id, Name, Parent, Number});
        return int(plan.Items.size()) - 1;
    };
    struct TQueued {
        int Number;
        int Row;
        bool Deleted;
        int Depth;
    };
    // Keyed by drive and first cluster and shared across the whole selection, so a folder reached
    // twice (chosen itself and inside a chosen parent) is walked only once.
    std::set<std::pair<int, Int64>> visited;
    for (const TSelectedFile &s : selection) {
        const int n = Link.GetFileNumber(s.Id);
        if (n < 0 || Link.IsFileWrongNumber(n))
            continue;
        if (!Link.GetFileIsFolder(n)) {
            if (Link.IsFiltered(n, s.blnDeleted, showExisting, showDeleted) && add(-1, false, s.Id, Link.GetFileName(n)) >= 0)
                plan.Size += Link.GetFileSize(n);
            continue;
        }
        std::deque<TQueued> queue;
        // With Folders false the row is -1, so every file of the walk lands in the destination and
        // clashes there get numbered.
        queue.push_back({n, Folders ? add(-1, true, 0, Link.GetFileName(n)) : -1, s.blnDeleted, 0});
        while (!queue.empty()) {
            const TQueued f = queue.front();
            queue.pop_front();
            const int drive = Link.GetFileDriveNumber(f.Number);
            const Int64 cluster = Link.GetFileFirstCluster(f.Number);
            if (!visited.insert({drive, cluster}).second || f.Depth > TSaveWalk::kMaxDepth)
                continue;
            for (const Int64 child : Link.GetParentClusters(drive, cluster)) {
                // The low 32 bits of a child entry give its file number; an entry naming the
                // folder itself is skipped.
                const int c = int(child & 0xFFFFFFFF);
                if (c == f.Number || Link.IsFileWrongNumber(c))
                    continue;
                const bool deleted = f.Deleted || Link.GetFileDeleted(c);
                if (Link.GetFileIsFolder(c)) {
                    // If a folder's name comes out empty, add returns -1 and its content falls
                    // back to the destination.
                    const int row = Folders ? add(f.Row, true, 0, Link.GetFileName(c)) : -1;
                    queue.push_back({c, row, deleted, f.Depth + 1});
                } else if (Link.IsFiltered(c, f.Deleted, showExisting, showDeleted)) {
                    if (add(f.Row, false, 0, Link.GetFileName(c), c) >= 0)
                        plan.Size += Link.GetFileSize(c);
                }
            }
        }
    }
    return plan;
}
