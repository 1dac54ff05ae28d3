#pragma once
// Binds the main window's preview pane to the file list's thumbnail run and the properties
// dialog's details, and creates the full-window preview behind the main window's slot.
class TfMain;

void InstallPreview(TfMain *Main);
// Before the main window goes.
void RemovePreview();
