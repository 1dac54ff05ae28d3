#pragma once
// The upload run of the FTP output: log in, enter the destination folder, and for every row of
// the upload plan (parents before children) make the remote folder or send the file, read from
// the disk through the recovery link. Names are settled by the outputs' one road
// (uOutputNames): a name already on the server before the run goes to the file-exists
// answers of this run (compared without regard to case, the folder listed once); Replace
// writes over the file the server listed, under the server's spelling of its name, so a
// server whose names differ by case keeps no second file beside it. A name this run sent is
// never written over. A file sent under another name than its own is logged. A folder that
// cannot be listed, or whose listing leaves out what some of its entries are, is named in a
// warning, and each name is then asked of the server (SIZE, MDTM) before a file is sent under
// it, so that a file standing there gets the question too; where the server answers neither,
// the lines say what may have been, never that a file was replaced. Files skipped by the
// answers are counted in the last line. Every step is logged; the run ends at the first
// failure of a file, or when stopped. A file
// whose data is known to be wrong is not sent: its line says why and the run goes on.
// A stop signal (StopSignals.h) stops the run as Abort does: the file being sent is removed
// from the server, and the process then ends by the signal.
#include "_shared_units/units/widgets/uFileExists.h"
#include "recovery/ftp/uFtpConnection.h"
#include "recovery/uOutputNames.h"
#include "recovery/uRecoveryFileTree.h"
#include "recovery/uRecoveryMasterLink.h"

#include <QString>
#include <functional>
#include <map>
#include <vector>

// One row of the upload: a folder or a file, under the row Parent (-1: the destination).
struct TFtpUploadItem {
    bool IsFolder = false;
    TFileId FileId = 0;  // file rows: the found file, looked up again when it is read
    QString Name;        // the name on the server
    int Parent = -1;
    int FileNumber = -1;  // file rows without an id: the number in the found-file list
    QString FoundName;    // the name as found, when Name is another the user did not type
};

enum class TFtpLogKind { Information = 0, Error = 1, Warning = 2 };

struct TFtpUploadEnvironment {
    std::function<void(const QString &Text, TFtpLogKind Kind)> Log;
    std::function<void(double Fraction)> Progress;
    // Standing was on the server in Location before the run; Name, the file as found, heads
    // the question; Proposal offered; Replace offered with CanReplace. Returns the answer and,
    // for rrRename, the new name.
    std::function<TRenameResult(const QString &Name, const QString &Standing, const QString &Location,
                                const QString &Proposal, bool CanReplace, QString &NewName)>
        FileExists;
    // A file on the server written over by the run's Replace, by its path, once it stands;
    // Known: a file stood there. Where the server could not say (neither SIZE nor MDTM in a
    // folder it does not list), the name was taken as if one stood there, and none may have.
    std::function<void(const QString &Path, bool Known)> Replaced;
};

class TFtpUploadRun {
public:
    TFtpUploadRun(TFtpClient &Client, const TRecoveryMasterLink &Link, TFtpUploadEnvironment Environment);

    QString RemoteDir;     // the destination chosen in the browser; empty: where the login ends
    Int64 SizeToUpload = 0;

    // The whole run; true when it ended without failure and without a stop.
    bool Run(const std::vector<TFtpUploadItem> &Items);
    // From a button while Run pumps events: the running transfer ends, nothing more is sent.
    void Abort();
    bool FinalSuccess() const { return FFinalSuccess; }
    // Whether the last run was stopped (Abort or a stop signal), and how many of its files
    // reached the server whole.
    bool Aborted() const { return FAborted; }
    int FilesUploaded() const { return FUploaded; }
    int FilesToUpload() const { return FFiles; }
    // Whether the last run went through every row (files it left out or refused are said in
    // the log); false when a stop or a failure ended it early.
    bool Completed() const { return FCompleted; }
    // Files of the last run left out because their data is known to be wrong.
    int NotRecovered() const { return FRefused; }
    // Files of the last run not sent by the answer to the question about a name taken.
    int Skipped() const { return FSkipped; }

private:
    void Log(const QString &Text, TFtpLogKind Kind = TFtpLogKind::Information);
    bool EnterFolder(const QString &Path, bool First);
    // Enters the file's folder (making the folders above it not made yet) only once the file
    // is known to be sent.
    bool UploadFile(const TFtpUploadItem &Item, const std::function<bool(const TFtpUploadItem &)> &EnterItsFolder);
    // What the server listed under Name, compared without regard to case: the entry spelt
    // as Name, else the first file of that name, else the first entry. Null when none.
    struct TListed {
        QString Name;  // as the server spells it
        TFtpEntryKind Kind = TFtpEntryKind::File;
    };
    const TListed *Listed(const QString &Name) const;
    // What stands under Name in the current folder: by its listing, or, where it could not be
    // listed, asked of the server (a failed question is kept in FCheckFailure).
    TStanding Standing(const QString &Name);
    // Whether the server could not say whether anything stands under Name (a folder it does
    // not list, and neither SIZE nor MDTM answered): Name was taken as standing.
    bool Unsure(const QString &Name) const;
    // Whether the run is to end: aborted, or a stop signal came, which aborts it as Abort does.
    bool Stopped();

    TFtpClient &FClient;
    const TRecoveryMasterLink &FLink;
    TFtpUploadEnvironment FEnv;
    bool FFinalSuccess = false;
    bool FAborted = false;
    bool FCompleted = false;
    bool FLastLogError = false;
    QString FCurrentDir;
    QString FCachedDir;
    std::map<QString, std::vector<TListed>> FListing;  // FCachedDir's entries by case-folded name
    bool FUnlisted = false;                  // FCachedDir could not be listed: names are asked
    std::map<QString, TFtpNameState> FAsked;  // what the server answered for names of FCachedDir
    TFtpResult FCheckFailure;
    bool FUnknownSaid = false;  // the run said that names cannot be asked
    QString FOwnName;           // the name of the file being settled
    TOutputNames FNames;
    Int64 FUploadedSize = 0;
    int FRefused = 0;
    int FSkipped = 0;
    int FUploaded = 0;
    int FFiles = 0;
};

// The checked rows of an upload tree, each after its parent; the top row (the destination)
// is not one.
std::vector<TFtpUploadItem> FtpUploadItems(const TRecoveryFileTree &Tree);
