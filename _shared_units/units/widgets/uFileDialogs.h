#pragma once
// The program's open and save dialogs: installs a QFileDialog-based handler behind
// ChooseFilesToOpen and ChooseFileToSave.
#include "_shared_units/units/uFileChooser.h"

class QWidget;

// Installs the handler; dialogs are parented to the active window.
void InstallFileChooserHandler();

// Shows one request as a modal QFileDialog and returns the files chosen.
QStringList ShowOpenFileDialog(const TFileChooseRequest &request, QWidget *parent);

// Shows a save request as a modal QFileDialog, which asks before it replaces a file; the file
// chosen, or nothing.
QStringList ShowSaveFileDialog(const TFileChooseRequest &request, QWidget *parent);
