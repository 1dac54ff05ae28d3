#pragma once
// The small icons of the preview's command strips and menus (pictures, the player, PDF pages
// and zoom, archive views), drawn by the program itself so they read the same on every
// desktop, with or without an icon theme. They are drawn in the palette's text colour (greyed
// when disabled), so a dark colour scheme shows them light.
#include <QIcon>

enum class TStripIcon {
    ChangeFirstCluster,
    RotateLeft,
    Rotate180,
    RotateRight,
    Rewind,
    Play,
    Pause,
    Forward,
    Stop,
    Volume,
    VolumeMuted,
    FirstPage,
    PreviousPage,
    NextPage,
    LastPage,
    ZoomOut,
    ZoomIn,
    FitWidth,
    FitPage,
    LargeIcons,
    Icons,
    List,
    Details,
};

QIcon StripIcon(TStripIcon Which);
