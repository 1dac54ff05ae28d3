#pragma once
// What the status bar tells about the selection or the running work: a list of items, one
// per row, built from the engine's drive and found-file lists. The frame (uStatusBar) shows
// them; these routines only decide what the rows say.
//
// Rows 0 and 1 are headlines (caption and value shown as one text); the rows after them are
// parameters, a caption and a value or, when iSize is above 0, a used-space bar. Items past
// the last row are kept but not shown.
#include "engine/e_uFolderTree.h"
#include "engine/e_uTypes.h"

#include <QString>
#include <functional>
#include <vector>

struct TStatusItem {
    QString sCaption;
    QString sValue;
    Int64 iSize = 0;      // total bytes of a used-space bar; 0 for none
    Int64 iFreeSize = 0;  // free bytes of that bar
};
using TStatusItems = std::vector<TStatusItem>;

// Rows the frame shows, two to an information panel. A deleted picture in doubt, found by a
// search, has eleven: name, type, two dates, size, state, prognosis, the reasons it is not
// whole and may not be its own, its resolution and its folder.
constexpr int StatusRows = 12;
constexpr int StatusPanels = StatusRows / 2;

// The selection the status bar describes: the folder tree's and the file list's.
struct TStatusSelection {
    const TTreeNode *Node = nullptr;  // the tree's selected node
    std::vector<int> Items;           // file numbers of the list's selected items, first selected first
    int ItemCount = 0;                // items the list shows
    QString SearchingText;            // the find dialog's text
};

// Language texts carry one "%s" for their argument.
QString FormatStatusText(const QString &Text, const QString &Arg);

// The running analysis of the current drive: its caption, the found count, type, size, used
// space and file system.
void AddAnalysisInfo(TStatusItems &Items);

// One drive in full; several with their shared type, file system and totals.
void AddDriveInfo(TStatusItems &Items, const std::vector<int> &DriveNumbers);

// One found file or folder in full; several with their total size and time ranges.
// DeletedFolder: the folder holding them shows as deleted; ItemCount: the items a folder
// holds, -1 for none. IsPreviewedImage tells a picture the preview can show (unset: none
// is). Returns the row of the picture-resolution item, -1 when there is none.
int AddFileInfo(TStatusItems &Items, const std::vector<int> &FileNumbers, bool DeletedFolder, int ItemCount,
                const std::function<bool(const QString &FileName)> &IsPreviewedImage);

// My Computer: the node's caption, the computer's name, user and operating system.
void AddComputerInfo(TStatusItems &Items, const QString &NodeCaption);
