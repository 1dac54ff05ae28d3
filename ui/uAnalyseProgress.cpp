/*
 * Runs the file-system analysis of drive aDriveNumber from inside a small frameless modal dialog.
 * showEvent resets the display and starts a 1 ms single-shot timer, whose handler calls
 * AnalyseDrive synchronously from the dialog's own event loop. A 300 ms timer shows the found
 * count meanwhile. Cancel asks the user first; then RequestStop sets FStopRequested and clears the
 * global blnAnalysing. FRunning makes done and closeEvent ignore every attempt to close while the
 * driver runs, and tmrRunCodeTimer sets LastResult and closes the dialog once AnalyseDrive
 * returns.
 */
#include "ui/uAnalyseProgress.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/uColors.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

TfAnalyseProgress *fAnalyseProgress = nullptr;

// The size is fixed and there is no system frame, so the 1-pixel plain QFrame filling the dialog
// draws its border.
TfAnalyseProgress::TfAnalyseProgress(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fAnalyseProgress"));
    setModal(true);
    setFixedSize(320, 110);
    auto *frame = shBorder = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    frame->setLineWidth(1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    lblInfo = new QLabel(QStringLiteral("Analysing file system..."), frame);
    pgMain = new QProgressBar(frame);
    pgMain->setRange(0, 100);
    pgMain->setTextVisible(false);
    pgMain->setToolTip(QStringLiteral("0%"));
    lblFilesFound = new QLabel(QStringLiteral("0 files and folders found"), frame);
    lblFilesFound->hide();
    btnCancel = new QPushButton(QStringLiteral("Cancel"), frame);
    btnCancel->setDefault(true);
    layout->addWidget(lblInfo);
    layout->addWidget(pgMain);
    layout->addWidget(lblFilesFound);
    layout->addWidget(btnCancel, 0, Qt::AlignRight);
    connect(btnCancel, &QPushButton::clicked, this, &TfAnalyseProgress::btnCancelClick);

    tmrRunCode = new QTimer(this);
    tmrRunCode->setSingleShot(true);
    // The run is delayed to the first event-loop turn after showing, so the window is visible
    // before the analysis begins.
    tmrRunCode->setInterval(1);
    connect(tmrRunCode, &QTimer::timeout, this, &TfAnalyseProgress::tmrRunCodeTimer);
    tmrAnalyseHint = new QTimer(this);
    tmrAnalyseHint->setInterval(300);
    connect(tmrAnalyseHint, &QTimer::timeout, this, &TfAnalyseProgress::tmrAnalyseHintTimer);
}

// form fills the background through autoFillBackground; border is the frame line's colour; info
// and found colour the two labels.
void TfAnalyseProgress::ChangeColors(bool VistaStyle)
{
    const TColor btnFace = SystemColor(TSystemColor::BtnFace);
    const TColor tint = SystemColor(TSystemColor::GradientInactiveCaption);
    const TColor windowText = SystemColor(TSystemColor::WindowText);
    TColor form, border, info, found;
    if (VistaStyle) {
        form = DarkenColor(BlendColors(btnFace, tint, 70), -3);
        border = DarkenColor(tint, 15);
        info = 0x5B391E;
        found = DarkenColor(BlendColors(windowText, tint, 10), 45);
    } else {
        form = btnFace;
        border = DarkenColor(form, 30);
        info = DarkenColor(windowText, -15);
        found = DarkenColor(windowText, -30);
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(form));
    setPalette(p);
    setAutoFillBackground(true);
    // The plain frame is drawn in its text colour; the labels inside get their own.
    QPalette framePalette = shBorder->palette();
    framePalette.setColor(QPalette::WindowText, ToQColor(border));
    shBorder->setPalette(framePalette);
    // The pairs tie each label to its colour so both labels get the same palette change.
    for (auto [label, colour] : {std::pair{lblInfo, info}, std::pair{lblFilesFound, found}}) {
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, ToQColor(colour));
        label->setPalette(lp);
    }
}

void TfAnalyseProgress::SetAnalyseProgress(double NewPosition)
{
    if (!isVisible())
        return;
    if (NewPosition > 1)
        NewPosition = 1;
    if (!(NewPosition >= 0))  // also a value that is not a number
        NewPosition = 0;
    const int position = int(std::trunc(pgMain->maximum() * NewPosition));
    // Repeated calls within the same whole percent return here, so the bar and tooltip are only
    // touched on a visible change.
    if (position == pgMain->value())
        return;
    pgMain->setValue(position);
    pgMain->setToolTip(QStringLiteral("%1%").arg(int(std::trunc(NewPosition * 100))));
}

// Centres on the parent after the base class shows the dialog, then resets every per-run field so
// the previous run leaves nothing behind.
void TfAnalyseProgress::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    pgMain->setValue(0);
    pgMain->setToolTip(QStringLiteral("0%"));
    lblFilesFound->hide();
    if (!AnalyseProgress[0].isEmpty())
        lblInfo->setText(AnalyseProgress[0]);
    if (!e_Controls[1].isEmpty())
        btnCancel->setText(e_Controls[1]);
    btnCancel->setEnabled(true);
    LastResult = TAnalyseResult::arNone;
    FStopRequested = false;
    tmrRunCode->start();
    tmrAnalyseHint->start();
}

// FRunning is true for the whole call, so done and close requests made from events pumped inside
// AnalyseDrive are ignored. Any exception is swallowed and only recorded.
void TfAnalyseProgress::tmrRunCodeTimer()
{
    tmrRunCode->stop();
    FRunning = true;
    bool threw = false;
    try {
        AnalyseDrive(aDriveNumber);
    } catch (...) {
        threw = true;
    }
    FRunning = false;
    // The driver returns without a verdict: a stop request or the cleared flag means the user
    // cancelled; otherwise only a fully read drive counts as finished.
    const bool full = !Drives.IsWrongNumber(aDriveNumber) && Drives.List[size_t(aDriveNumber)].Analysed == aiFull;
    if (FStopRequested)
        LastResult = TAnalyseResult::arCancelled;
    else if (full && !threw)
        LastResult = TAnalyseResult::arFinished;
    else
        LastResult = TAnalyseResult::arFailed;
    // Only arFinished gives Accepted; cancelled and failed runs both give Rejected, so callers
    // tell them apart through LastResult.
    done(LastResult == TAnalyseResult::arFinished ? QDialog::Accepted : QDialog::Rejected);
}

void TfAnalyseProgress::tmrAnalyseHintTimer()
{
    const int found = Files.FoundCount;
    // Both %s and %d are replaced with the formatted count. The label stays hidden until at least
    // one item is found.
    const QString format = AnalyseProgress[1].isEmpty() ? QStringLiteral("%s files and folders found") : AnalyseProgress[1];
    QString text = format;
    text.replace(QLatin1String("%s"), FormatNumber(found)).replace(QLatin1String("%d"), FormatNumber(found));
    lblFilesFound->setText(text);
    lblFilesFound->setVisible(found > 0);
}

void TfAnalyseProgress::RequestStop()
{
    FStopRequested = true;
    blnAnalysing = false;
    // Disabling Cancel stops the question from being asked a second time while the driver winds
    // down.
    btnCancel->setEnabled(false);
    // Pumps pending events so the disabled button and the cleared flag take effect before
    // returning.
    ProcessMessages(true);
    // Closing waits for the driver: tmrRunCodeTimer closes the window when it returns.
    if (!FRunning && isVisible())
        done(QDialog::Rejected);
}

// Only OK stops the analysis; any other answer lets it go on untouched.
void TfAnalyseProgress::btnCancelClick()
{
    TMsgRequest q;
    q.Text = e_Message[4];
    q.Icon = TMsgIcon::Question;
    q.Buttons = mbOK | mbCancel;
    q.Default = mbOK;
    if (AskUser(q) == mbOK)
        RequestStop();
}

void TfAnalyseProgress::reject()
{
    // Esc and the window's close button are Cancel; the window never goes while the
    // analysis still runs.
    if (FRunning)
        btnCancelClick();
    else
        QDialog::reject();
}

// A close while the driver runs is refused. Otherwise the hint timer stops and the bar and count
// are reset for the next show.
void TfAnalyseProgress::closeEvent(QCloseEvent *event)
{
    if (FRunning) {
        event->ignore();
        return;
    }
    tmrAnalyseHint->stop();
    pgMain->setValue(0);
    lblFilesFound->hide();
    QDialog::closeEvent(event);
}

// Calls made while running return without closing. tmrRunCodeTimer calls done again after clearing
// FRunning, and that is the call that closes the dialog.
void TfAnalyseProgress::done(int r)
{
    if (FRunning)
        return;
    tmrRunCode->stop();
    tmrAnalyseHint->stop();
    pgMain->setValue(0);
    lblFilesFound->hide();
    QDialog::done(r);
}
