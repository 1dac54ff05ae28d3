/*
 * Runs one long operation inside a modal, frameless progress dialog. ShowProgress stores the work
 * and cancel callbacks, gives the caller a setter bound to SetProgress, centres the window and
 * enters exec. showEvent then starts a 1 ms single-shot timer whose handler runs the work inside
 * that modal loop. Cancel, Escape and closing all go through btnCancelClick, which sets
 * FCancelled, calls the cancel hook and ends the loop; FRunning decides whether it or the timer
 * handler resets the bar. ShowProgress reads FThrew, FCancelled and FFailed in that order to give
 * the result.
 */
#include "_shared_units/units/widgets/uProgress.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uTaskbarProgressBar.h"
#include "core/uLanguage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <cmath>

TfProgress *fProgress = nullptr;

TfProgress::TfProgress(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(300, 130);
    setModal(true);

    shBorder = new QFrame(this);
    shBorder->setGeometry(0, 0, 300, 130);
    shBorder->setFrameShape(QFrame::Box);
    shBorder->setLineWidth(1);

    lblInfo = new QLabel(QStringLiteral("Data stream is saving to file..."), this);
    // The caption may name a file or a drive.
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setGeometry(14, 14, 272, 25);
    lblInfo->setWordWrap(true);
    QFont bold = lblInfo->font();
    bold.setBold(true);
    lblInfo->setFont(bold);

    pbMain = new TdwProgressBar(this);
    pbMain->setGeometry(14, 53, 238, 17);

    lblProgress = new QLabel(QStringLiteral("0%"), this);
    lblProgress->setGeometry(254, 55, 30, 13);
    lblProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(209, 91, 75, 25);
    btnCancel->setDefault(true);
    connect(btnCancel, &QPushButton::clicked, this, &TfProgress::btnCancelClick);

    // Started from showEvent, so the work begins only once exec has shown the window and its loop
    // is running.
    tmrRunCode = new QTimer(this);
    tmrRunCode->setSingleShot(true);
    tmrRunCode->setInterval(1);
    connect(tmrRunCode, &QTimer::timeout, this, &TfProgress::tmrRunCodeTimer);

    // The hook id is kept so the destructor can unregister it and the hook never calls into a
    // destroyed dialog.
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); });
}

TfProgress::~TfProgress()
{
    RemoveChangeLanguageHook(FLanguageHook);
}

TProgressResult TfProgress::ShowProgress(QWidget *Sender, const QString &sCaption, TProgressRunCode RunCode,
                                         TProgressOnSetCancel SetCancel,
                                         TProgressOnProgressChanged &OnProgressChanged, bool CanShowInTaskbar,
                                         bool CanAskOnClose)
{
    // One operation at a time: the window is shared by the whole program.
    if (isVisible() || FRunning)
        return TProgressResult::prFailed;
    try {
        lblInfo->setText(sCaption);
        FCanShowInTaskbar = CanShowInTaskbar;
        FCanAskOnClose = CanAskOnClose;
        OnRunCode = std::move(RunCode);
        OnSetCancel = std::move(SetCancel);
        FCancelled = false;
        FFailed = false;
        FThrew = false;
        // The setter stays bound to this window after ShowProgress returns; SetProgress ignores
        // calls while the window is hidden, so late calls change nothing.
        OnProgressChanged = [this](double p) { SetProgress(p); };

        // Without a Sender the first top-level QMainWindow is used; when none is found the window
        // keeps its position.
        if (!Sender) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QMainWindow *>(w)) {
                    Sender = w;
                    break;
                }
        }
        if (Sender) {
            const QRect s = Sender->frameGeometry();
            move(s.left() + s.width() / 2 - width() / 2, s.top() + s.height() / 2 - height() / 2);
        }
        exec();
    } catch (...) {
        FThrew = true;
    }
    // The callbacks are dropped so that what they capture is released once the operation is over.
    OnRunCode = nullptr;
    OnSetCancel = nullptr;
    if (FThrew)
        return TProgressResult::prFailed;
    if (FCancelled)
        return TProgressResult::prCancelled;
    return FFailed ? TProgressResult::prFailed : TProgressResult::prDone;
}

void TfProgress::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    SetProgress(0);
    tmrRunCode->start();
    pbMain->SetShowInTaskbar(FCanShowInTaskbar);
}

void TfProgress::tmrRunCodeTimer()
{
    tmrRunCode->stop();
    if (OnRunCode && !FCancelled) {
        FRunning = true;
        try {
            if (!OnRunCode())
                FFailed = true;
        } catch (...) {
            FThrew = true;
        }
        // FRunning drops before the dialog ends, so from here on a Cancel resets the bar itself in
        // btnCancelClick.
        FRunning = false;
    }
    // A cancel that already closed the window has also ended the modal loop's wait.
    if (isVisible())
        done(QDialog::Accepted);
    FormClose();
}

void TfProgress::SetProgress(double NewPosition)
{
    if (!isVisible())
        return;
    if (!(NewPosition >= 0))  // also NaN
        NewPosition = 0;
    if (NewPosition > 1)
        NewPosition = 1;
    // Truncation, not rounding: with a maximum of 1000, 0.4567 gives position 456 and the text
    // "45%".
    const int position = int(std::trunc(pbMain->maximum() * NewPosition));
    if (pbMain->value() != position)
        pbMain->setValue(position);
    const QString text = QStringLiteral("%1%").arg(int(std::trunc(NewPosition * 100)));
    if (lblProgress->text() != text)
        lblProgress->setText(text);
}

void TfProgress::btnCancelClick()
{
    try {
        if (FCanAskOnClose) {
            const QString text = e_Message[4].isEmpty() ? QStringLiteral("Do you really want to cancel?") : e_Message[4];
            // OK is the question's default, so Enter confirms the cancel.
            const TMsgRequest question{text, ProductCaption(), TMsgIcon::Question, mbOK | mbCancel, mbOK};
            if (AskUser(question) != mbOK)
                return;
        }
        FCancelled = true;
        if (OnSetCancel)
            OnSetCancel();
        ProcessMessages(true);
        // The modal loop returns only after the work has come back from OnRunCode; a work
        // that has not started yet never starts.
        tmrRunCode->stop();
        if (isVisible())
            done(QDialog::Rejected);
        // While the work is still inside OnRunCode, tmrRunCodeTimer resets the bar when it
        // returns; otherwise it is reset here.
        if (!FRunning)
            FormClose();
    } catch (...) {
    }
}

void TfProgress::reject()
{
    // Escape is Cancel, with its question.
    btnCancelClick();
}

void TfProgress::closeEvent(QCloseEvent *event)
{
    // Closing the window by other means is a Cancel as well.
    event->ignore();
    btnCancelClick();
}

void TfProgress::FormClose()
{
    pbMain->SetShowInTaskbar(false);
    pbMain->setValue(0);
    lblProgress->setText(QStringLiteral("0%"));
}

void TfProgress::ChangeLanguage()
{
    if (!e_Controls[1].isEmpty())
        btnCancel->setText(e_Controls[1]);
}

void TfProgress::ChangeColors(bool VistaStyle)
{
    // The window takes the palette of the desktop theme; only the caption gets the
    // scheme's darker blue in the newer look.
    QPalette p = lblInfo->palette();
    // Without the newer look the label takes the dialog's own palette back, undoing the caption
    // colour an earlier call set.
    if (VistaStyle)
        p.setColor(QPalette::WindowText, QColor(0x1E, 0x39, 0x5B));
    else
        p = palette();
    lblInfo->setPalette(p);
}
