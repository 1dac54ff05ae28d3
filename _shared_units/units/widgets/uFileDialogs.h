#pragma once
// The program's open dialogs: installs a QFileDialog-based handler behind ChooseFilesToOpen.
#include "_shared_units/units/uFileChooser.h"

class QWidget;

// Installs the handler; dialogs are parented to the active window.
void InstallFileChooserHandler();

// Shows one request as a modal QFileDialog and returns the files chosen.
QStringList ShowOpenFileDialog(const TFileChooseRequest &request, QWidget *parent);
