/*
 * Runs start-up in a fixed order. The command-line argument is made absolute and offered to a copy
 * that already listens on the command channel; if that copy takes it, this process ends at once.
 * Otherwise the first copy opens the channel, shows the splash, loads settings and language,
 * creates the main form and its long-lived dialogs, wires them together and enters the event loop.
 * Afterwards the wiring is removed before the main form is deleted, and the channel is closed.
 * Failures before the application exists go to standard error, later ones to a message box.
 */
#include "app/uProgramMain.h"
#include "app/uPreviewWiring.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPaths.h"
#include "_shared_units/units/gui/uInertText.h"
#include "_shared_units/units/widgets/uFileDialogs.h"
#include "_shared_units/units/widgets/uFileExists.h"
#include "_shared_units/units/widgets/uMessageBoxes.h"
#include "_shared_units/units/widgets/uProgress.h"
#include "_shared_units/units/widgets/uRename.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "app/uCommandChannel.h"
#include "app/uDiskToolsLink.h"
#include "app/uMainWindowLink.h"
#include "ui/uChangeFirstCluster.h"
#include "app/uRecoveryLink.h"
#include "ui/uMain.h"
#include "ui/uProperties.h"
#include "ui/uStatusBarClock.h"
#include "app/uSplash.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uAnalysisFileSave.h"
#include "platform/MemoryAdvice.h"
#include "platform/StopSignals.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QThread>

#include <cstdio>
#include <exception>

QDateTime StartTime;

namespace {
// A function-local static is built on its first call, so reading it does not depend on the order
// in which globals of different files are initialised.
QString &ArgumentSlot()
{
    static QString value;
    return value;
}

const QLatin1String DiskFilePrefix("dsk_file ");

// error carries the message left by the channel-path lookup; an empty channelPath means that
// lookup failed.
int StartFirstCopy(QApplication &app, const QString &channelPath, QString error)
{
    // Start-up failures from here on are shown in a message box.
    InstallMessageBoxHandler();
    InstallFileChooserHandler();
    QApplication::setApplicationName(QStringLiteral("Plendor"));
    QApplication::setApplicationDisplayName(ProductCaption());

    if (channelPath.isEmpty()) {
        ShowError(QStringLiteral("Plendor cannot start: no private folder for its command channel.\n%1").arg(error));
        return 1;
    }
    CommandMailslot = new TCommandChannel(&app);
    switch (CommandMailslot->Open(channelPath, &error)) {
    case TChannelOpen::coListening:
        break;
    case TChannelOpen::coOtherCopyRunning: {
        // Another copy started at the same moment and won the channel: hand over to it once
        // it listens.
        TSendResult sent = TSendResult::srNoListener;
        // Up to 40 tries 50 ms apart, about two seconds, while the winning copy has not yet
        // started listening. srSent or srFailed ends the loop early.
        for (int attempt = 0; attempt < 40 && sent == TSendResult::srNoListener; ++attempt) {
            if (attempt > 0)
                QThread::msleep(50);
            sent = SendCommand(channelPath, CommandLineArgument(), &error);
        }
        if (sent != TSendResult::srSent)
            std::fprintf(stderr, "plendor: cannot hand the command over: %s\n", qPrintable(error));
        return sent == TSendResult::srSent ? 0 : 1;
    }
    case TChannelOpen::coFailed:
        ShowError(QStringLiteral("Plendor cannot start: %1").arg(error));
        return 1;
    }

    // This runs only after the channel is won, so a copy that merely hands over never changes its
    // directory; the argument was already made absolute.
    SetAppFolderAsCurrent();

    fSplash = new TfSplash;
    fSplash->show();
    fSplash->repaint();
    // Processing events lets the splash paint before the slower steps below hold up the event
    // loop.
    QApplication::processEvents();
    // StartTime is taken only once the splash is up, and the main window's one-second wait is
    // measured from it.
    StartTime = QDateTime::currentDateTime();

    if (!LoadSettings()) {
        ShowError(QStringLiteral("Plendor cannot start: the settings file %1 cannot be read.").arg(SettingsFileName()));
        return 1;
    }
    QString firstRunLanguage;
    // A first-run language choice overrides the stored one, and the right-to-left layout follows
    // whichever language results.
    if (GetFirstRunLanguage(firstRunLanguage))
        Main_Language = firstRunLanguage;
    blnRightToLeft = IsRightToLeftLanguage(Main_Language);
    if (blnRightToLeft)
        QApplication::setLayoutDirection(Qt::RightToLeft);

    // The long-lived forms, main form first; none is shown yet.
    InstallEngine();
    InstallMainWindowHooks();
    // The dialogs below are created over mainForm, so it must exist first.
    QMainWindow *mainForm = CreateMainForm();
    fRename = new TfRename(mainForm);
    fFileExists = new TfFileExists(mainForm);
    fChangeFirstCluster = new TfChangeFirstCluster(mainForm);
    fProgress = new TfProgress(mainForm);
    InstallDiskTools(static_cast<TfMain *>(mainForm));
    fProperties = new TfProperties(mainForm);
    // The Properties slot is set only when fMain is non-null. TClockPause is held for the whole
    // modal showing of the dialog.
    if (fMain)
        fMain->OpenSlots.Properties = [](const TPropertiesInfo &Info) {
            TClockPause pause;
            return fProperties && fProperties->ShowFor(Info);
        };
    InstallPreview(static_cast<TfMain *>(mainForm));
    if (auto *w = qobject_cast<TfMain *>(mainForm))
        InstallRecoveryMaster(w);
    // Saving and loading an analysis run inside the modal progress window over the main form.
    SaveAnalysisInfo.RunProgress = [mainForm](const QString &Caption, std::function<bool()> RunCode,
                                              std::function<void()> SetCancel,
                                              TProgressOnProgressChanged &OnProgressChanged) {
        // prFailed falls through to the final return, so any result other than done or cancelled
        // reports Failed.
        switch (fProgress->ShowProgress(mainForm, Caption, std::move(RunCode), std::move(SetCancel), OnProgressChanged,
                                        false, true)) {
        case TProgressResult::prDone: return TAnalysisRunResult::Done;
        case TProgressResult::prCancelled: return TAnalysisRunResult::Cancelled;
        case TProgressResult::prFailed: break;
        }
        return TAnalysisRunResult::Failed;
    };

    mainForm->show();
    const int result = app.exec();
    // Teardown clears the wiring before deleting mainForm, because the installed lambdas capture
    // the form and its panes.
    SaveAnalysisInfo.RunProgress = nullptr;
    RemoveDiskTools();
    RemoveRecoveryMaster();
    RemovePreview();
    delete mainForm;
    // The globals are cleared once mainForm is gone, so no later code reaches the dialogs that
    // were created over it.
    fRename = nullptr;
    fFileExists = nullptr;
    fChangeFirstCluster = nullptr;
    fProgress = nullptr;
    fProperties = nullptr;
    CloseCommandMailslot();
    return result;
}
}  // namespace

QString CommandLineArgument()
{
    return ArgumentSlot();
}

// Example: "disk.img" naming an existing file while in /home/u becomes "dsk_file
// /home/u/disk.img". Text starting with "drive_" in any case is never treated as a bare path.
QString AbsoluteCommand(const QString &command)
{
    // A bare path naming a file (a user's "plendor disk.img") is that file's mount command.
    if (!command.isEmpty() && !command.startsWith(DiskFilePrefix, Qt::CaseInsensitive)
        && !command.startsWith(QLatin1String("drive_"), Qt::CaseInsensitive) && QFileInfo(command).isFile())
        return DiskFilePrefix + QFileInfo(command).absoluteFilePath();
    // A command no longer than the prefix has no path to resolve, so "dsk_file " alone comes back
    // unchanged.
    if (command.size() <= DiskFilePrefix.size() || !command.startsWith(DiskFilePrefix, Qt::CaseInsensitive))
        return command;
    const QString path = command.mid(DiskFilePrefix.size());
    // left() keeps the prefix in the letter case given, so "DSK_FILE x.img" run in /work becomes
    // "DSK_FILE /work/x.img".
    return command.left(DiskFilePrefix.size()) + QFileInfo(path).absoluteFilePath();
}

int ProgramMain(int argc, char **argv)
{
    KeepFreedBlocksForReuse();
    plendor::SetUpProcessSignals();
    try {
        // The argument is resolved against the starting directory now, because the receiving copy
        // or a later directory change would resolve it differently.
        ArgumentSlot() = AbsoluteCommand(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());

        // A copy already running takes the command; this one ends at once, without a window.
        QString error;
        // The hand-over is tried before QApplication exists, so a second copy never sets up the
        // GUI. An empty path skips to starting as first copy, which then shows error.
        const QString channelPath = CommandChannelPath({}, &error);
        if (!channelPath.isEmpty()) {
            switch (SendCommand(channelPath, ArgumentSlot(), &error)) {
            case TSendResult::srSent:
                return 0;
            case TSendResult::srFailed:
                std::fprintf(stderr, "plendor: cannot hand the command over: %s\n", qPrintable(error));
                return 1;
            case TSendResult::srNoListener:
                break;
            }
        }

        QApplication app(argc, argv);
        // A picture a laid-out text names that Qt's loader cannot read is answered blank, not
        // loaded by name (uInertText.h says what this does not cover).
        InstallInertTextLayout();
        // The inner handlers can show a message box because the application now exists; the outer
        // ones only reach standard error.
        try {
            return StartFirstCopy(app, channelPath, error);
        } catch (const std::exception &e) {
            ShowError(QStringLiteral("Plendor cannot start: %1").arg(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            ShowError(QStringLiteral("Plendor cannot start: an unexpected failure."));
        }
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "plendor: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "plendor: an unexpected failure during start-up\n");
    }
    return 1;
}
