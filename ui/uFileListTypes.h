#pragma once
// What the file list shows and how one shown row is kept: only the file number and the
// image; every text is computed from the found-file list when the view asks for it.
#include <vector>

enum TViewCategory : int { vcFiles, vcDrives, vcSubDrives, vcSearchResults };

// What the centre list shows now; changed only through TfrFileList::ChangeViewCategory.
extern TViewCategory CurrentViewCategory;

struct TShownItem {
    int FileNumber = -1;  // index into Files.List
    int ImageIndex = -1;  // index into the shared file images (TFileIcons)
};
using TShownItems = std::vector<TShownItem>;

// View styles, also the values stored under the settings key ViewStyle.
enum TListViewStyle : int {
    lvsLargeIcons = 0,
    lvsDetails = 1,
    lvsIcons = 2,
    lvsList = 3,
    lvsTile = 4,
    lvsThumbnails = 5,
};
