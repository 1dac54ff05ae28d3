/*
 * Sets a list view's mode, flow and square icon size for one list style. The list style runs top
 * to bottom without a grid, tiles run left to right, and any other style becomes a static,
 * word-wrapped icon grid.
 */
#include "ui/uListViewStyle.h"

#include "ui/uFileListTypes.h"

#include <QListView>

void SetListViewLayout(QListView *View, int ViewStyle, int IconSide)
{
    View->setWrapping(true);
    View->setIconSize(QSize(IconSide, IconSide));
    switch (ViewStyle) {
    case lvsList:
        View->setViewMode(QListView::ListMode);
        View->setFlow(QListView::TopToBottom);
        // An invalid size clears any grid a previous style left behind.
        View->setGridSize(QSize());
        break;
    case lvsTile:
        View->setViewMode(QListView::ListMode);
        View->setFlow(QListView::LeftToRight);
        break;
    default:
        View->setViewMode(QListView::IconMode);
        View->setFlow(QListView::LeftToRight);
        View->setMovement(QListView::Static);
        View->setWordWrap(true);
        break;
    }
}
