#pragma once
// The folders the where-are-my-files dialog leads to. Each is a child of a drive's root node:
// the lost-and-found folder (files whose folder was lost) and the deep-analysis folder (files
// found by their content). The current drive's folder is taken; when it has none and the
// current drive has no normal analysis, that of the first other drive, in drive-number
// order, that has one: for the deep-analysis folder, one that a scan has read (every
// analysed drive has the folder, most of them unread). The main window's commands that show
// its small dialogs are in uMainDialogs.cpp.
#include "engine/e_uFolderTree.h"

TTreeNode *FindLostAndFoundNode();
TTreeNode *FindDeepScanNode();
// There is a lost-and-found folder to go to.
bool HasLostAndFound();
// There is a deep-analysis folder to go to and a deep analysis has read it.
bool HasDeepScanResults();
