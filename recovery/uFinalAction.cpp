/*
 * Runs and logs one write at a time. An image file goes through TIsoImageWriter, which the FPoll
 * timer follows; a burn or erase goes through TBurnRun, which reports by callbacks. PrepareInfo
 * resets the log and the flags before a run, and the Do methods log notes, left-out files and
 * doubts before starting it. When a run ends, the success flags are set and the owning pointer is
 * cleared, so IsWorking turns false; only then is Finished called.
 */
#include "recovery/uFinalAction.h"

#include "_shared_units/units/uNumbers.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uFileDoubtText.h"
#include "recovery/uIsoImageWriter.h"
#include "recovery/burn/uBurnRun.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>


TfrmFinalAction::TfrmFinalAction(QWidget *parent) : QWidget(parent)
{
    auto *l = new QVBoxLayout(this);
    lblProgress = new QLabel(this);
    auto *row = new QHBoxLayout;
    pbWrite = new QProgressBar(this);
    pbWrite->setRange(0, 100);
    pbWrite->setTextVisible(false);
    lblProcentValue = new QLabel(QStringLiteral("0%"), this);
    lblProcentValue->setMinimumWidth(40);
    row->addWidget(pbWrite, 1);
    row->addWidget(lblProcentValue);
    lblLog = new QLabel(this);
    lvLog = new TLogList(this);
    lvLog->horizontalHeader()->setStretchLastSection(false);
    lvLog->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    cbAutoClose = new QCheckBox(this);
    l->addWidget(lblProgress);
    l->addLayout(row);
    l->addWidget(lblLog);
    l->addWidget(lvLog, 1);
    l->addWidget(cbAutoClose);
    // clicked fires only on the user's click, so setChecked in PrepareInfo does not write the
    // setting back.
    connect(cbAutoClose, &QCheckBox::clicked, this, [](bool on) { Master_AutoClose = on; });
    FPoll = new QTimer(this);
    // Only DoActions starts the timer, once the writer is running.
    FPoll->setInterval(100);
    connect(FPoll, &QTimer::timeout, this, [this] { Poll(); });
}

TfrmFinalAction::~TfrmFinalAction() = default;

void TfrmFinalAction::PrepareInfo()
{
    lblProgress->setText(TextOr(MasterFinalAction[7], "Progress:"));
    lblLog->setText(TextOr(MasterFinalAction[8], "Log"));
    lvLog->SetTitles(TextOr(MasterFinalAction[8], "Log"), QStringLiteral("Time"));
    cbAutoClose->setText(TextOr(MasterFinish[2], "Close the wizard when the work is done"));
    cbAutoClose->setChecked(Master_AutoClose);
    SetWriteProgress(0);
    lvLog->Clear();
    FFinalSuccess = FWriteSucceeded = false;
    FNotRecovered = 0;
    FUnreadVolumes = false;
}

void TfrmFinalAction::LogRefused(const QStringList &Refused, const QStringList &UnreadVolumes)
{
    // Kept for LogNotRecovered and for the success flags; a left-out file or an unread volume
    // keeps FFinalSuccess false.
    FNotRecovered = int(Refused.size());
    FUnreadVolumes = !UnreadVolumes.isEmpty();
    // Unread volumes are logged before the files left out.
    for (const QString &line : UnreadVolumes)
        ActionEvent(line, litError);
    for (const QString &line : Refused)
        ActionEvent(line, litError);
}

// A doubt whose kind is not among SaveDoubtKinds is not logged.
void TfrmFinalAction::LogDoubts(const std::vector<TSaveDoubt> &Doubts)
{
    // Each kind together, as the finish page of the folder output groups them.
    for (const TFileDoubtKind kind : SaveDoubtKinds)
        for (const TSaveDoubt &d : Doubts)
            if (d.Kind == kind)
                ActionEvent(QStringLiteral("%1: %2").arg(d.Name, FileDoubtText({d.Kind, d.Reason})),
                            litWarning);
}

void TfrmFinalAction::LogNotRecovered()
{
    // Nothing is logged when no file was left out; one file takes the singular text.
    if (FNotRecovered == 1)
        ActionEvent(FormatText(TextOr(MasterFinalAction[15], "%s file could not be recovered: its data is known to be wrong."),
                               {QString::number(FNotRecovered)}),
                    litError);
    else if (FNotRecovered > 1)
        ActionEvent(FormatText(TextOr(MasterFinalAction[14], "%s files could not be recovered: their data is known to be wrong."),
                               {QString::number(FNotRecovered)}),
                    litError);
}

void TfrmFinalAction::ActionEvent(const QString &Message, TsbLogItemType Type)
{
    // litInfo, and any value other than litError and litWarning, logs as information.
    lvLog->Add(Message, Type == litError     ? TLogImage::Error
                        : Type == litWarning ? TLogImage::Warning
                                             : TLogImage::Information);
}

void TfrmFinalAction::SetWriteProgress(int Percent)
{
    // Values outside 0 to 100 are held to the nearest end.
    Percent = std::clamp(Percent, 0, 100);
    pbWrite->setValue(Percent);
    lblProcentValue->setText(QString::number(Percent) + QLatin1Char('%'));
}

bool TfrmFinalAction::IsWorking() const
{
    // Until the page has taken the run's end, not only until the worker stopped.
    return FWriter != nullptr || FBurnRun != nullptr;
}

void TfrmFinalAction::StartBurnRun(DiscWriter &Writer)
{
    // FNotRecovered and FUnreadVolumes are left as the caller set them: DoBurn logs the refused
    // files first, and DoErase clears both.
    FFinalSuccess = FWriteSucceeded = false;
    SetWriteProgress(0);
    FBurnRun = std::make_unique<TBurnRun>(Writer);
    FBurnRun->OnLog = [this](const TBurnMessage &m) {
        // Messages with no text are dropped.
        if (!m.Text.isEmpty())
            ActionEvent(m.Text, m.Type == bltError ? litError : m.Type == bltWarning ? litWarning : litInfo);
    };
    FBurnRun->OnProgress = [this](int Percent) { SetWriteProgress(Percent); };
    FBurnRun->OnFinished = [this](bool Ok) {
        FWriteSucceeded = Ok;
        // A burn that wrote counts as full success only with no file left out and every volume
        // read.
        FFinalSuccess = Ok && FNotRecovered == 0 && !FUnreadVolumes;
        if (!Ok)
            ActionEvent(TextOr(MasterFinalAction[5], "Writing failed."), litError);
        else
            LogNotRecovered();
        // The run object is let go once its own call has returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Reset before Finished, so IsWorking already answers false inside it.
                FBurnRun.reset();
                if (Finished)
                    Finished();
            },
            Qt::QueuedConnection);
    };
}

void TfrmFinalAction::DoBurn(DiscWriter &Writer, const TBurnOptions &Options, const QStringList &Notes,
                             const QStringList &Refused, const QStringList &UnreadVolumes,
                             const std::vector<TSaveDoubt> &Doubts)
{
    for (const QString &n : Notes)
        ActionEvent(n, litInfo);
    LogRefused(Refused, UnreadVolumes);
    LogDoubts(Doubts);
    // StartBurnRun comes first so the callbacks are in place before the run can report.
    StartBurnRun(Writer);
    FBurnRun->StartWrite(Options, true);
}

void TfrmFinalAction::DoErase(DiscWriter &Writer)
{
    // An erase has no files to leave out, so both counters of left-out work are cleared.
    FNotRecovered = 0;
    FUnreadVolumes = false;
    StartBurnRun(Writer);
    FBurnRun->StartErase();
}

void TfrmFinalAction::DoActions(TIsoImage &Image, const QString &Target, const QStringList &Notes)
{
    FFinalSuccess = FWriteSucceeded = false;
    FTarget = Target;
    SetWriteProgress(0);
    for (const QString &n : Notes)
        ActionEvent(n, litInfo);
    LogRefused(Image.Refused, Image.UnreadVolumes);
    LogDoubts(Image.Doubts);
    ActionEvent(QStringLiteral("Writing the image %1").arg(Target), litInfo);
    FWriter = std::make_unique<TIsoImageWriter>();
    // When the writer cannot start, its message is logged and Finished runs at once, with both
    // success flags false.
    if (!FWriter->Start(Image, Target)) {
        ActionEvent(FWriter->Message(), litError);
        FWriter.reset();
        if (Finished)
            Finished();
        return;
    }
    FPoll->start();
}

void TfrmFinalAction::Cancel()
{
    // Only asks the run to stop: its end still arrives through Poll or OnFinished, which set the
    // flags and call Finished.
    if (FWriter)
        FWriter->Cancel();
    else if (FBurnRun)
        FBurnRun->Cancel();
}

void TfrmFinalAction::Poll()
{
    if (!FWriter)
        return;
    // Progress stays at 99 until success; for 500 MB written of 1000 MB it shows 50.
    const Int64 total = FWriter->Total();
    // 100 % belongs to a finished success only.
    if (total > 0)
        SetWriteProgress(int(std::min<Int64>(99, FWriter->Written() * 100 / total)));
    if (!FWriter->Finished())
        return;
    FPoll->stop();
    // Waits for the worker thread before its result is read.
    FWriter->Wait();
    FWriteSucceeded = FWriter->Succeeded();
    FFinalSuccess = FWriteSucceeded && FNotRecovered == 0 && !FUnreadVolumes;
    if (FWriteSucceeded) {
        SetWriteProgress(100);
        ActionEvent(QStringLiteral("The image %1 has been written (%2).").arg(FTarget, FormatSize(true, total)), litInfo);
        LogNotRecovered();
    } else {
        ActionEvent(FWriter->Message(), litError);
        ActionEvent(TextOr(MasterFinalAction[5], "Writing failed."), litError);
    }
    // Dropped before Finished, so IsWorking is false there.
    FWriter.reset();
    if (Finished)
        Finished();
}
