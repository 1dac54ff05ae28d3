#pragma once
// Saving the current analysis to an analysis file and loading one back into the live drive
// list and found-file list.
//
// Saving writes a temporary file beside the target and renames it over the target only when
// every record was written, so a cancelled or failed save keeps the old file. Loading reads
// and checks the whole file first and merges nothing when any part of it is wrong. A drive
// from the file that names a disk or image the live list does not hold is offered to the
// user before it is added: a file never makes the program read a source nobody confirmed.
//
// Both run inside the modal progress window, which the user interface binds through
// RunProgress; without it (tests, tools) the work runs directly.
#include "engine/e_uAnalysisFile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// True only while a load merges: the found-file model and the folder tree read it.
extern bool blnLoadingAnalysis;

struct TDriveAdded {
    int OldNumber = 0;  // the drive's number in the file
    int NewNumber = 0;  // its number in the live list
};

struct TFileAdded {
    int OldNumber = 0;
    int NewNumber = 0;
};

enum class TAnalysisRunResult { Done, Cancelled, Failed };

class TSaveAnalysisInfo {
public:
    using TProgressOnProgressChanged = std::function<void(double NewPosition)>;
    // Shows the progress window with Caption, runs RunCode in it and returns how it ended;
    // SetCancel is called when the user cancels, OnProgressChanged is filled by the window.
    using TProgressRunner = std::function<TAnalysisRunResult(const QString &Caption, std::function<bool()> RunCode,
                                                             std::function<void()> SetCancel,
                                                             TProgressOnProgressChanged &OnProgressChanged)>;

    QString FFileName;
    bool FCanSaveThumbnails = false;
    bool FWithThumbnailsOnly = false;
    bool FOperationResult = false;
    bool FIncorrectVersion = false;
    bool FCanAbort = false;
    std::vector<TDriveAdded> FDrivesAdded;
    std::vector<TFileAdded> FFilesAdded;
    QString FErrorText;  // what went wrong in the last operation, for the log and tests
    // The last load: the drives the file holds (sub-drives aside), and the disks and images
    // of them the user chose not to add, each named once.
    int FFileDrives = 0;
    QStringList FRefusedSources;

    TProgressOnProgressChanged OnProgressChanged;
    // Receives the live numbers of the drives taken from a loaded file.
    std::function<void(const std::vector<int> &Drives)> OnLoaded;

    TProgressRunner RunProgress;
    // Folder tree: collapse a drive's root node; refill a drive's nodes after loading; give a
    // loaded deep-scan folder a placeholder child when it is the tree's last folder; the
    // tree's DeepAnalyseDirAdded flag.
    std::function<void(int aDriveNumber)> OnCollapseDriveNode;
    std::function<void(int aDriveNumber)> OnFillDriveNodes;
    std::function<void(int aFileNumber)> OnAddNil;
    std::function<void(bool Value)> OnSetDeepAnalyseDirAdded;

    bool Save(const QString &FileName, bool CanSaveThumbnails);
    bool Load(const QString &FileName, bool WithThumbnailsOnly);
    static QString GetDefaultFileName(const QString &FileExt);

    // The workers, as the progress window runs them.
    bool SaveWorker();
    bool LoadWorker();

private:
    TAnalysisRunResult Run(const QString &Caption, bool (TSaveAnalysisInfo::*Worker)());
    void ShowResult(bool IsSave);
    bool ConfirmSources(const TAnalysisFileContents &Contents, std::vector<bool> &Skip);
    void Merge(TAnalysisFileContents &Contents, const std::vector<bool> &Skip);
};

extern TSaveAnalysisInfo SaveAnalysisInfo;
