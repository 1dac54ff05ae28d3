/*
 * Deletes a remote folder tree. The public call resets the visited identities and seeds them with
 * the top folder's own identity. The private recursion lists a folder, handles its entries last to
 * first, recurses into unseen folders or sends DELE for everything else, and then removes the
 * folder. Each error message is prefixed with the path it concerns.
 */
#include "recovery/ftp/uFtpRemoteDelete.h"

#include "recovery/ftp/uFtpNames.h"

TFtpResult TFtpRemoteDelete::DeleteFolder(const QString &Path, const QByteArray &Unique)
{
    // Cleared on each call, so identities met in an earlier deletion never mark folders of this
    // one as already seen.
    FVisited.clear();
    if (!Unique.isEmpty())
        FVisited.insert(Unique);
    return DeleteFolder(Path, 0);
}

TFtpResult TFtpRemoteDelete::DeleteFolder(const QString &Path, int Depth)
{
    if (FClient.IsAborted())
        return {TFtpStatus::Aborted, QStringLiteral("stopped by the user")};
    if (Depth > kMaxDepth)
        return {TFtpStatus::Failed, QStringLiteral("%1 lies deeper than %2 folders").arg(Path).arg(kMaxDepth)};
    TFtpListing listing;
    TFtpResult r = FClient.ListForWalk(Path, listing);
    if (!r.ok())
        return {r.Status, QStringLiteral("%1: %2").arg(Path, r.Message)};
    for (auto it = listing.Entries.rbegin(); it != listing.Entries.rend(); ++it) {
        if (FClient.IsAborted())
            return {TFtpStatus::Aborted, QStringLiteral("stopped by the user")};
        const QString child = RemoteJoin(Path, it->FileName);
        // A folder already met on this walk (same identity) can only be reached again
        // through a link: the entry is that link.
        const bool seen = it->IsDirectory() && !it->Unique.isEmpty() && !FVisited.insert(it->Unique).second;
        if (it->IsDirectory() && !seen) {
            r = DeleteFolder(child, Depth + 1);
            if (!r.ok())
                return r;
        } else {
            r = FClient.Delete(child);
            if (!r.ok())
                return {r.Status, QStringLiteral("%1: %2").arg(child, r.Message)};
        }
    }
    r = FClient.RemoveDir(Path);
    if (!r.ok())
        return {r.Status, QStringLiteral("%1: %2").arg(Path, r.Message)};
    return r;
}
