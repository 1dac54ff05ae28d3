#pragma once
// PLACEHOLDER main window. The real main window (ui/, TfMain) replaces this class: it
// then takes over what this one does on its first show (load the interface language,
// close the splash after its second, create TEventWaitThread, take the command line) and
// on close (close the command channel, write the settings). ProgramMain creates it through CreateMainForm.
#include <QMainWindow>

class QListWidget;
class TEventWaitThread;

class TfMainPlaceholder : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfMainPlaceholder(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void WMFileCommand();
    void RunCommand(const QString &command);

    bool FFirstShowDone = false;
    QListWidget *FCommands = nullptr;
    TEventWaitThread *FEventWait = nullptr;
};

// Creates the main form (the first form of start-up).
QMainWindow *CreateMainForm();
