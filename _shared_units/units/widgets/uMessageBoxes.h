#pragma once
// The program's message boxes: installs a QMessageBox-based handler behind AskUser.
#include "_shared_units/units/uMessages.h"

class QWidget;

// Installs the handler; boxes are parented to the active window.
void InstallMessageBoxHandler();

// Shows one request as a modal QMessageBox and returns the button chosen; closing the box
// without a button answers Cancel when offered, else the request's default.
TMsgButton ShowMessageBox(const TMsgRequest &request, QWidget *parent);
