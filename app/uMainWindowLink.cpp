#include "app/uMainWindowLink.h"

#include "_shared_units/units/uMessages.h"
#include "app/uCommandChannel.h"
#include "app/uProgramMain.h"
#include "app/uSplash.h"
#include "preview/uDecoders.h"
#include "ui/uMain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QTimer>

void InstallMainWindowHooks()
{
    MainWindowHooks.CommandLineArgument = [] { return CommandLineArgument(); };
    MainWindowHooks.FirstShown = [] {
        // The decoding helpers load their libraries while the user finds a drive, not when
        // the first file is previewed.
        StartDecodersAhead();
        // The splash stays until a second has passed since start-up.
        const qint64 elapsed = StartTime.isValid() ? StartTime.msecsTo(QDateTime::currentDateTime()) : 1000;
        QTimer::singleShot(int(qBound<qint64>(qint64(0), 1000 - elapsed, qint64(1000))), [] {
            if (fSplash) {
                fSplash->close();
                fSplash->deleteLater();
                fSplash = nullptr;
            }
        });
    };
    MainWindowHooks.WatchCommands = [](QObject *Owner, std::function<void()> OnCommand) {
        auto *wait = new TEventWaitThread(Owner);
        QObject::connect(wait, &TEventWaitThread::FileCommand, Owner, [OnCommand] { OnCommand(); });
    };
    MainWindowHooks.ReadCommand = [] { return ReadMailslotCommand(); };
    MainWindowHooks.PendingCommands = [] { return CommandMailslot ? CommandMailslot->PendingCount() : 0; };
    MainWindowHooks.CloseCommandChannel = [] { CloseCommandMailslot(); };
    MainWindowHooks.RestartProgram = [] {
        // The window has closed, written the settings and given up the command channel: the
        // new copy starts as the first one. A copy that cannot start is said, not left unseen.
        const QString program = QCoreApplication::applicationFilePath();
        if (!QProcess::startDetached(program, {}))
            ShowError(QStringLiteral("Plendor could not be started again (%1). Start it once more to see it in the "
                                     "language you chose.").arg(program));
    };
}
