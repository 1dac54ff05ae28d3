#pragma once
// The small modal window in which the file-system analysis of one drive runs: progress,
// the number found so far, and Cancel. It closes only once the analysis has returned, and
// tells apart an analysis that finished, one that was cancelled and one that failed.
#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

enum class TAnalyseResult { arNone, arFinished, arCancelled, arFailed };

class TfAnalyseProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TfAnalyseProgress(QWidget *parent = nullptr);

    int aDriveNumber = -1;
    // What became of the last run.
    TAnalyseResult LastResult = TAnalyseResult::arNone;

    void SetAnalyseProgress(double NewPosition);
    // Colours of the newer look (a tinted window with a dark-blue caption) or the classic one
    // (button face, texts from the palette's text colour).
    void ChangeColors(bool VistaStyle);
    bool IsRunning() const { return FRunning; }
    // Cancel as the user would after answering OK: stops the analysis; the window closes
    // when the analysis has returned.
    void RequestStop();

    QLabel *lblInfo = nullptr;
    QProgressBar *pgMain = nullptr;
    QLabel *lblFilesFound = nullptr;
    QPushButton *btnCancel = nullptr;
    QFrame *shBorder = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int r) override;

private:
    void tmrRunCodeTimer();
    void tmrAnalyseHintTimer();
    void btnCancelClick();

    QTimer *tmrRunCode = nullptr;
    QTimer *tmrAnalyseHint = nullptr;
    bool FRunning = false;
    bool FStopRequested = false;
};

// Created with the main window; shown for every normal analysis.
extern TfAnalyseProgress *fAnalyseProgress;
