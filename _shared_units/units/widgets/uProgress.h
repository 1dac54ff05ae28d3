#pragma once
// Modal progress window. One long operation runs on the user-interface thread from the
// window's one-shot timer, inside the modal loop; the operation pumps events between its
// steps, which is how Cancel, repaints and progress reach the window while it runs.
#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TdwProgressBar;

// The work. Returns false when it failed; a work that throws has failed too.
using TProgressRunCode = std::function<bool()>;
// Called when the user cancels: sets the work's own stop flag.
using TProgressOnSetCancel = std::function<void()>;
// Progress of the work, a fraction from 0 to 1.
using TProgressOnProgressChanged = std::function<void(double NewPosition)>;

// How the operation ended. A cancel the user confirmed wins over the work's own result,
// except an exception, which is always a failure.
enum class TProgressResult { prDone, prCancelled, prFailed };

class TfProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TfProgress(QWidget *parent = nullptr);
    ~TfProgress() override;

    // Shows the window modally over `Sender` (the main window when null), runs the work and
    // returns when it has finished or stopped. `OnProgressChanged` receives the window's
    // SetProgress before the window shows. A call while the window is showing fails.
    TProgressResult ShowProgress(QWidget *Sender, const QString &sCaption, TProgressRunCode RunCode,
                                 TProgressOnSetCancel SetCancel, TProgressOnProgressChanged &OnProgressChanged,
                                 bool CanShowInTaskbar, bool CanAskOnClose);

    void SetProgress(double NewPosition);
    void ChangeLanguage();
    void ChangeColors(bool VistaStyle);

    QLabel *lblInfo = nullptr;
    TdwProgressBar *pbMain = nullptr;
    QLabel *lblProgress = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void tmrRunCodeTimer();
    void btnCancelClick();
    void FormClose();

    QFrame *shBorder = nullptr;
    QTimer *tmrRunCode = nullptr;
    bool FCanShowInTaskbar = false;
    bool FCanAskOnClose = false;
    TProgressRunCode OnRunCode;
    TProgressOnSetCancel OnSetCancel;
    int FLanguageHook = -1;
    bool FRunning = false;     // the work is inside OnRunCode
    bool FCancelled = false;   // the user confirmed Cancel
    bool FFailed = false;      // the work returned false
    bool FThrew = false;       // the work (or the window) raised an exception
};

extern TfProgress *fProgress;
