#pragma once
// TfRecoveryMasterProgress: the small borderless window the recovery wizard shows modally
// while it does something short that has no page of its own (scanning for burners, filling
// the file tree of a disc or an image). It shows a text, a bar that bounces from side to
// side and, when the caller allows it, Cancel. The caller hands it the work (RunCode) and
// what stops it (StopCode); the work starts once the window is visible and the window
// closes when the work returns, unless the caller asked it to stay (SetAutoClose(false))
// for work that ends later on another thread.
#include <QDialog>
#include <QPoint>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The bouncing block of the busy dialog: a track with a block that moves 2 pixels a tick.
class TBusyBar : public QWidget {
public:
    explicit TBusyBar(QWidget *parent = nullptr);
    // One tick: the block moves 2 pixels and turns at either end of the track.
    void Step();
    int ProgressLeft = 0;
    bool IsProgressToRight = true;
    static constexpr int kTrackWidth = 302, kBlockWidth = 50, kHeight = 27;

protected:
    void paintEvent(QPaintEvent *) override;
};

class TfRecoveryMasterProgress : public QDialog {
public:
    explicit TfRecoveryMasterProgress(QWidget *parent = nullptr);

    std::function<void()> RunCode;
    std::function<void()> StopCode;
    // The point the window centres on, set once by the wizard.
    std::function<void(QPoint &)> OnGetParentCenter;

    // False: the window stays after RunCode returns; true: it closes now. Any thread: a call
    // from another thread is handed to the user-interface thread.
    void SetAutoClose(bool Value);
    void ChangeLanguage();
    // The user's Cancel: asks, and on OK stops the work and closes with Cancel.
    void btnCancelClick();

    QLabel *lblComments = nullptr;
    QPushButton *btnCancel = nullptr;
    TBusyBar *bar = nullptr;
    QTimer *tmrProgress = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;
    void reject() override;

private:
    void tmrRunCodeTimer();
    void Finish(int Result);
    bool aCanClose = false;
    bool FAutoClose = true;
    bool FWorkDone = false;
    QTimer *tmrRunCode = nullptr;
};

// The one busy dialog of the program, made on first use.
TfRecoveryMasterProgress *RecoveryMasterProgress();
