/*
 * Runs the upload page. PrepareInfo must come before DoActions: it gives the client its
 * connection, sets the destination and byte total, and clears the previous outcome. DoActions
 * builds an environment whose callbacks send log lines to the log list, progress to the bar and
 * name conflicts to the file-exists dialog. It then runs a TFtpUploadRun on the stack and copies
 * its outcome into fields read by EndComment and the getters. AbortActions reaches the run only
 * through FRun, which is set just while Run is executing.
 */
#include "recovery/ftp/uFTPFinalAction.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>


TfrmFTPFinalAction::TfrmFTPFinalAction(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFTPFinalAction"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(TextOr(MasterFTPFinalAction[3], "Progress:"), this));
    auto *row = new QHBoxLayout;
    pbMain = new QProgressBar(this);
    // A range of 1000 gives a step of a tenth of a percent; SetProgress maps its 0 to 1 fraction
    // onto it.
    pbMain->setRange(0, 1000);
    pbMain->setTextVisible(false);
    lblProgressValie = new QLabel(QStringLiteral("0%"), this);
    row->addWidget(pbMain, 1);
    row->addWidget(lblProgressValie);
    l->addLayout(row);
    l->addWidget(new QLabel(TextOr(MasterFTPFinalAction[4], "Upload log:"), this));
    lvLog = new TLogList(this);
    lvLog->setObjectName(QStringLiteral("lvLog"));
    lvLog->SetTitles(TextOr(MasterFTPFinalAction[5], "Information"), TextOr(MasterFTPFinalAction[6], "Time"));
    lvLog->setColumnWidth(0, 450);
    lvLog->setColumnWidth(1, 90);
    l->addWidget(lvLog, 1);
    cbAutoClose = new QCheckBox(TextOr(MasterFTPFinalAction[7], "Automatic close Master when complete success"), this);
    l->addWidget(cbAutoClose);
    // The box writes straight into the global setting, and PrepareInfo reads it back for the next
    // run.
    connect(cbAutoClose, &QCheckBox::toggled, this, [](bool on) { Master_AutoClose = on; });
}

void TfrmFTPFinalAction::PrepareInfo(const TFtpConnection &Connection, const QString &RemoteDir, Int64 SizeToUpload)
{
    FClient.SetConnection(Connection);
    FRemoteDir = RemoteDir;
    FSizeToUpload = SizeToUpload;
    cbAutoClose->setChecked(Master_AutoClose);
    lvLog->Clear();
    FFinalSuccess = false;
    FNotRecovered = 0;
    FStopped = false;
    FUploaded = FFiles = 0;
    pbMain->setValue(0);
    lblProgressValie->setText(QStringLiteral("0%"));
}

void TfrmFTPFinalAction::AddLog(const QString &Text, TFtpLogKind Kind)
{
    lvLog->Add(Text, Kind == TFtpLogKind::Error     ? TLogImage::Error
                     : Kind == TFtpLogKind::Warning ? TLogImage::Warning
                                                    : TLogImage::Information);
    // The run executes on this thread, so pumping events after each line lets the log repaint and
    // a stop click reach AbortActions.
    ProcessMessages();
}

void TfrmFTPFinalAction::SetProgress(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    // For example, x = 0.4567 gives position 456 and the label 45%; when the position is unchanged
    // the repaint and event pump are skipped.
    const int position = int(pbMain->maximum() * x);
    if (position == pbMain->value())
        return;
    pbMain->setValue(position);
    lblProgressValie->setText(QStringLiteral("%1%").arg(int(x * 100)));
    ProcessMessages();
}

bool TfrmFTPFinalAction::DoActions(const TRecoveryMasterLink &Link, const std::vector<TFtpUploadItem> &Items,
                                   const QStringList &UnreadVolumes)
{
    // Unread volumes are logged before any upload starts; the isEmpty test below then fails the
    // run even when every file uploads.
    for (const QString &line : UnreadVolumes)
        AddLog(line, TFtpLogKind::Error);
    TFtpUploadEnvironment env;
    env.Log = [this](const QString &t, TFtpLogKind k) { AddLog(t, k); };
    env.Progress = [this](double x) { SetProgress(x); };
    env.FileExists = [](const QString &Name, const QString &Standing, const QString &Location,
                        const QString &Proposal, bool CanReplace, QString &NewName) {
        // Without the dialog every name conflict is answered with a skip.
        if (!fFileExists)
            return rrSkip;
        fFileExists->FillData(Name, Location, Proposal, CanReplace, Standing);
        fFileExists->exec();
        // NewName is only filled for a rename; every other answer is returned as it is.
        if (fFileExists->RenameResult == rrRename)
            NewName = fFileExists->NewFileName();
        return fFileExists->RenameResult;
    };
    TFtpUploadRun run(FClient, Link, env);
    run.RemoteDir = FRemoteDir;
    run.SizeToUpload = FSizeToUpload;
    // FRun points at the stack object and is cleared before returning, so AbortActions cannot
    // reach a run that no longer exists.
    FRun = &run;
    FWorking = true;
    FFinalSuccess = run.Run(Items) && UnreadVolumes.isEmpty();
    FNotRecovered = run.NotRecovered();
    FStopped = run.Aborted();
    FCompleted = run.Completed();
    FUploaded = run.FilesUploaded();
    FFiles = run.FilesToUpload();
    FWorking = false;
    FRun = nullptr;
    if (FStopped)
        lblProgressValie->setText(FormatText(TextOr(MasterFTPFinalAction[11], "Stopped at %s"),
                                             {QStringLiteral("%1%").arg(pbMain->value() * 100 / pbMain->maximum())}));
    return FFinalSuccess;
}

QString TfrmFTPFinalAction::EndComment() const
{
    // How many of the run's files arrived, said in the text for one file or for several.
    const auto arrived = [this](int Several, const char *SeveralText, int One, const char *OneText) {
        // The singular text is used only when the run had exactly one file; the two counts fill
        // the first two placeholders and leave the button names for the caller.
        return FormatText(FFiles == 1 ? TextOr(MasterFTPFinalAction[One], OneText)
                                      : TextOr(MasterFTPFinalAction[Several], SeveralText),
                          {FormatNumber(FUploaded), FormatNumber(FFiles)});
    };
    // The checks run in priority order: a stop wins over an incomplete run, which wins over files
    // left out, so a stopped run never reports its unrecovered files here.
    if (FStopped)
        return arrived(9,
                       "The upload was stopped: %s of %s files were uploaded. %s closes the wizard, %s returns to "
                       "the previous page.",
                       10,
                       "The upload was stopped: %s of %s file was uploaded. %s closes the wizard, %s returns to the "
                       "previous page.");
    // A failure that ended the run before its last file: how far it came, the log says why.
    if (!FCompleted)
        return arrived(12,
                       "The upload did not complete: %s of %s files were uploaded, and the log says why. %s closes "
                       "the wizard, %s returns to the previous page.",
                       13,
                       "The upload did not complete: %s of %s file was uploaded, and the log says why. %s closes the "
                       "wizard, %s returns to the previous page.");
    // This text carries no counts, only the two button placeholders.
    if (FNotRecovered > 0)
        return TextOr(MasterFTPFinalAction[8], "The upload has ended, but some files could not be recovered: the log "
                                               "says which and why. %s closes the wizard, %s returns to the previous page.");
    return TextOr(MasterFTPFinalAction[2], "The upload has ended. %s closes the wizard, %s returns to the previous page.");
}

void TfrmFTPFinalAction::AbortActions()
{
    // Outside a run FRun is null and the call does nothing.
    if (FRun)
        FRun->Abort();
}
