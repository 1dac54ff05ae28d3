#pragma once
// Downloading files and folders from the server into a local folder the user chose.
//
// Names from the server are repaired as any name from a disk (RepairFileName), so each one is
// a single plain name, and every path written lies inside the chosen folder: a local folder
// that is a link, or anything but a folder, is never written into. Each file is written to a
// new temporary file beside its target and renamed over it only when the whole file arrived,
// so a failed transfer leaves no half file and a local link is replaced, never followed; so
// does a transfer that a stop signal ends, before the process ends by the signal. A file
// may not grow past the size the listing gave, nor past the free space.
//
// Links on the server are never followed; folder walks keep a visited set (the server's
// "unique" identity) and a depth limit. A name that exists locally is settled with the
// file-exists answers of this run (Answer).
#include "_shared_units/units/widgets/uFileExists.h"
#include "recovery/ftp/uFtpConnection.h"
#include "recovery/uRecoveryMasterLink.h"

#include <QString>
#include <functional>
#include <set>

struct TFtpDownloadEnvironment {
    std::function<void(const QString &Text)> Log;
    // Name exists in Folder, Proposal offered; the answer and, for rrRename, the new name.
    std::function<TRenameResult(const QString &Name, const QString &Folder, const QString &Proposal, QString &NewName)>
        FileExists;
    // Why nothing may be written into Folder (it lies on a device the found files are read
    // from); empty when it may.
    std::function<QString(const QString &Folder)> CheckFolder;
    // Free bytes of the file system holding Folder.
    std::function<qint64(const QString &Folder)> FreeBytes;
};

// The program's environment: the folder output's source guard over the link's selection,
// statvfs, the shared file-exists prompt; Log is left to the caller.
TFtpDownloadEnvironment SystemFtpDownloadEnvironment(const TRecoveryMasterLink &Link);

class TFtpDownload {
public:
    TFtpDownload(TFtpClient &Client, TFtpDownloadEnvironment Environment);

    static constexpr int kMaxDepth = 64;

    // The remembered file-exists answer of this run.
    TRenameResult Answer = rrSkip;

    // Checks the chosen folder once before the run: a full path of an existing folder that
    // may be written into. Empty when it can be used, else why not.
    QString Begin(const QString &LocalFolder);
    // RemotePath into LocalFolder/LocalName (LocalName repaired); Size from the listing, -1
    // when unknown. False when it failed (logged); a skip is no failure.
    bool DownloadFile(const QString &RemotePath, const QString &LocalName, const QString &LocalFolder, qint64 Size);
    // RemotePath with everything in it into LocalParent/<its name>. Unique: its identity from
    // the parent listing. False when anything failed.
    bool DownloadFolder(const QString &RemotePath, const QString &LocalParent, const QByteArray &Unique = {});

    int Failures() const { return FFailures; }

private:
    bool Folder(const QString &RemotePath, const QString &LocalParent, int Depth);
    bool Inside(const QString &LocalPath) const;
    QString Normalized(const QString &Folder) const;
    void Log(const QString &Text);
    bool Fail(const QString &Text);

    TFtpClient &FClient;
    TFtpDownloadEnvironment FEnv;
    QString FRoot;  // the chosen folder, canonical
    std::set<QByteArray> FVisited;
    int FFailures = 0;
};
