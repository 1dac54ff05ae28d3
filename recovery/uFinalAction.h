#pragma once
// The wizard's write page of the image output: the log of the run, its progress and the
// option to close the wizard after a successful run. The image is written on a worker
// thread; a timer on the user-interface thread follows it, so the window stays live without
// a nested event loop, and Finished is called once the run has ended.
#include "recovery/uLogList.h"
#include "recovery/uRecoveryMasterLink.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QTimer;
class TIsoImage;
class TIsoImageWriter;
class DiscWriter;
class TBurnRun;
struct TBurnOptions;

enum TsbLogItemType : int { litInfo, litError, litWarning };

class TfrmFinalAction : public QWidget {
public:
    explicit TfrmFinalAction(QWidget *parent = nullptr);
    ~TfrmFinalAction() override;

    void PrepareInfo();
    // Starts writing Image to Target; Finished runs when the run ends (also at once when it
    // cannot start). The files the image left out (TIsoImage::Refused) are listed first.
    void DoActions(TIsoImage &Image, const QString &Target, const QStringList &Notes);
    // Burns the session prepared on Writer's grabbed drive, or erases its disc; Finished
    // runs when the run ends. The drive stays locked from the grab until the run's end.
    // Refused: the files the session leaves out, with their reasons.
    void DoBurn(DiscWriter &Writer, const TBurnOptions &Options, const QStringList &Notes,
                const QStringList &Refused = {}, const QStringList &UnreadVolumes = {},
                const std::vector<TSaveDoubt> &Doubts = {});
    void DoErase(DiscWriter &Writer);
    void Cancel();
    bool IsWorking() const;
    void ActionEvent(const QString &Message, TsbLogItemType Type);
    void SetWriteProgress(int Percent);

    std::function<void()> Finished;
    // Every chosen file is on the disc or in the image.
    bool FFinalSuccess = false;
    // The image or disc was written, with or without files left out.
    bool FWriteSucceeded = false;
    // Files left out of the run because their data is known to be wrong.
    int FNotRecovered = 0;
    bool FUnreadVolumes = false;

    QProgressBar *pbWrite = nullptr;
    QLabel *lblProgress = nullptr, *lblProcentValue = nullptr, *lblLog = nullptr;
    TLogList *lvLog = nullptr;
    QCheckBox *cbAutoClose = nullptr;

private:
    void Poll();
    void StartBurnRun(DiscWriter &Writer);
    // Lists the files left out, before the run.
    // The files left out and the volumes that could not be read, as errors; either fails the run.
    void LogRefused(const QStringList &Refused, const QStringList &UnreadVolumes);
    // The files written that may not hold their own bytes, each with its reason, as warnings.
    void LogDoubts(const std::vector<TSaveDoubt> &Doubts);
    // Says how many files were left out, after a run that wrote the rest.
    void LogNotRecovered();
    std::unique_ptr<TIsoImageWriter> FWriter;
    std::unique_ptr<TBurnRun> FBurnRun;
    QTimer *FPoll = nullptr;
    QString FTarget;
};
