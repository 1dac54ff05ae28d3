#pragma once
// The file list's thumbnail run asks the preview's thumbnail helper for each picture.
class TfMain;

void InstallThumbnails(TfMain *Main);
