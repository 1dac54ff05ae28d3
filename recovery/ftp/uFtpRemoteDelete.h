#pragma once
// Deleting a folder on the server with everything in it. The walk lists each folder before
// it sends anything there, deletes the entries from the last to the first, goes into
// sub-folders first and removes each folder (RMD) after its content, so the deepest entries
// go first. A link is deleted as a link (DELE of the link itself) and never entered, also
// when the server describes it as a folder: a folder whose identity was met before on this
// walk is such a link. The walk stops at a depth limit, at the first failure, or when the
// client is aborted.
#include "recovery/ftp/uFtpConnection.h"

#include <QString>
#include <set>

class TFtpRemoteDelete {
public:
    explicit TFtpRemoteDelete(TFtpClient &Client) : FClient(Client) {}

    // How deep folders go below the one deleted before the walk refuses to go on.
    static constexpr int kMaxDepth = 64;

    // Unique: the folder's identity from its parent's listing, empty when the server gives none.
    TFtpResult DeleteFolder(const QString &Path, const QByteArray &Unique = {});

private:
    TFtpResult DeleteFolder(const QString &Path, int Depth);

    TFtpClient &FClient;
    std::set<QByteArray> FVisited;
};
