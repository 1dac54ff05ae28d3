#pragma once
// Makes the disk tools' dialogs (lost-partition search, virtual partition, image) and the hex
// viewer over the main window and sets the main window's slots that open them.
class TfMain;

void InstallDiskTools(TfMain *Main);
void RemoveDiskTools();
