#pragma once
// Makes the recovery wizard over the main window, binds the recovery link to the engine and
// sets the main window's slot that opens the wizard for its selection.
class TfMain;

void InstallRecoveryMaster(TfMain *Main);
void RemoveRecoveryMaster();
