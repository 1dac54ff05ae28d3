#pragma once
// The file list's view for every style but details. In the drives view it shows the drives
// in groups: a header line per group ("Volumes (2)") with the group's drives below it.
// Groups follow each other in the order their first drive has in the list (so the drive
// sort's ranks keep the group order), and a click on a header folds the group away.
#include "ui/uDriveGroups.h"

#include <QListView>
#include <set>
#include <vector>

class TFileListIconView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

    // Groups on: items are placed by the view itself under their headers; the rows give
    // their group through the model's group role.
    void SetGrouped(bool On);
    bool IsGrouped() const { return FGrouped; }

    // Header texts by group id - 1 (a group whose text is empty still gets its band).
    void SetGroupHeaders(const TDriveGroupHeaders &Headers);
    const TDriveGroupHeaders &GroupHeaders() const { return FHeaders; }

    struct TGroupBand {
        int Group = 0;
        QRect Header;           // in contents coordinates
        std::vector<int> Rows;  // the group's rows in list order
    };
    // The groups as laid out now, top to bottom.
    const std::vector<TGroupBand> &GroupBands() const { return FBands; }
    void ToggleGroup(int Group);
    bool IsGroupCollapsed(int Group) const { return FCollapsed.count(Group) > 0; }
    // The band whose header lies under a point of the viewport; -1 when none.
    int GroupAtHeader(const QPoint &ViewportPos) const;
    // Contents coordinates minus this give viewport coordinates.
    QPoint ContentsOffset() const { return {horizontalOffset(), verticalOffset()}; }

    void doItemsLayout() override;
    // The colour of the group headers' texts: the palette's link colour, made readable on the
    // list's background where it is not.
    QColor GroupHeaderColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void LayoutGroups();
    bool FGrouped = false;
    TDriveGroupHeaders FHeaders;
    std::vector<TGroupBand> FBands;
    std::set<int> FCollapsed;
};
