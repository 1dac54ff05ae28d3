/*
 * Shows a main window that lists each command it receives. On its first show it sets the interface
 * language, schedules the splash to close, starts watching the command channel and runs the
 * command-line argument. Each later command raises the window and is run the same way. Closing
 * gives up the command channel and writes the settings. CreateMainForm is how start-up obtains
 * this window.
 */
#include "app/uMainPlaceholder.h"

#include "_shared_units/units/uMessages.h"
#include "app/core/uLanguage.h"
#include "app/core/uSettings.h"
#include "app/uCommandChannel.h"
#include "app/uProgramMain.h"
#include "app/uSplash.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

TfMainPlaceholder::TfMainPlaceholder(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(ProductCaption());
    resize(800, 600);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(QStringLiteral("Commands received:"), central));
    FCommands = new QListWidget(central);
    layout->addWidget(FCommands);
    setCentralWidget(central);
}

void TfMainPlaceholder::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // showEvent also fires on later shows, such as a restore after hiding, so FFirstShowDone
    // limits the start-up steps to the first one.
    if (FFirstShowDone)
        return;
    FFirstShowDone = true;
    SetLanguage(Main_Language);
    // The splash stays until a second has passed since it was shown.
    const qint64 elapsed = StartTime.isValid() ? StartTime.msecsTo(QDateTime::currentDateTime()) : 1000;
    // Example: shown 300 ms after StartTime gives a 700 ms delay, and shown 1500 ms after it gives
    // 0 after clamping. An invalid StartTime counts as 1000 ms elapsed, so the splash closes at
    // once.
    QTimer::singleShot(int(qBound<qint64>(qint64(0), 1000 - elapsed, qint64(1000))), this, [] {
        if (fSplash) {
            fSplash->close();
            fSplash->deleteLater();
            fSplash = nullptr;
        }
    });
    FEventWait = new TEventWaitThread(this);
    connect(FEventWait, &TEventWaitThread::FileCommand, this, &TfMainPlaceholder::WMFileCommand);
    if (!CommandLineArgument().isEmpty())
        RunCommand(CommandLineArgument());
}

void TfMainPlaceholder::closeEvent(QCloseEvent *event)
{
    CloseCommandMailslot();
    if (!SaveSettings())
        ShowError(QStringLiteral("The settings cannot be written to %1.").arg(SettingsFileName()));
    event->accept();
}

// The window comes forward before running, so the handed-over command is seen even when the window
// was minimized.
void TfMainPlaceholder::WMFileCommand()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    RunCommand(ReadMailslotCommand());
}

void TfMainPlaceholder::RunCommand(const QString &command)
{
    FCommands->addItem(command);
    // One line per command on standard error, which the hand-over tests read.
    qInfo().noquote() << "command:" << command;
}

QMainWindow *CreateMainForm()
{
    return new TfMainPlaceholder;
}
