#pragma once
// The layout a list view takes for one of the list styles other than details (icons, list,
// tiles, thumbnails), shared by the file list and the recovery list. Grid sizes of the tile
// and icon styles are the caller's; the list style has none.
class QListView;

void SetListViewLayout(QListView *View, int ViewStyle, int IconSide);
