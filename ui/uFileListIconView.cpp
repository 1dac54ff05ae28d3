#include "ui/uFileListIconView.h"

#include "_shared_units/units/widgets/uListItemBackground.h"

#include "ui/uFileListModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <map>

namespace {
constexpr int kHeaderPadding = 12;  // header line height = font height + this
constexpr int kGroupGap = 6;        // room between a group's last line and the next header
constexpr int kArrowSide = 12;
}  // namespace

void TFileListIconView::SetGrouped(bool On)
{
    if (On == FGrouped)
        return;
    FGrouped = On;
    FBands.clear();
    if (!On && model()) {
        // Folded groups leave no hidden rows behind in the other views.
        for (int r = 0; r < model()->rowCount(rootIndex()); ++r)
            if (isRowHidden(r))
                setRowHidden(r, false);
    }
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TFileListIconView::SetGroupHeaders(const TDriveGroupHeaders &Headers)
{
    FHeaders = Headers;
    viewport()->update();
}

void TFileListIconView::ToggleGroup(int Group)
{
    if (!FCollapsed.erase(Group))
        FCollapsed.insert(Group);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

int TFileListIconView::GroupAtHeader(const QPoint &ViewportPos) const
{
    const QPoint p = ViewportPos + QPoint(horizontalOffset(), verticalOffset());
    for (const TGroupBand &b : FBands)
        if (b.Header.contains(p))
            return b.Group;
    return -1;
}

void TFileListIconView::doItemsLayout()
{
    QListView::doItemsLayout();
    if (FGrouped)
        LayoutGroups();
}

void TFileListIconView::LayoutGroups()
{
    FBands.clear();
    QAbstractItemModel *m = model();
    if (!m)
        return;
    const int rows = m->rowCount(rootIndex());
    std::map<int, size_t> bandOf;
    for (int r = 0; r < rows; ++r) {
        const int g = m->index(r, modelColumn(), rootIndex()).data(TFileListModel::GroupRole).toInt();
        auto [it, added] = bandOf.emplace(g, FBands.size());
        if (added)
            FBands.push_back({g, {}, {}});
        FBands[it->second].Rows.push_back(r);
    }
    // A folded group's rows are hidden; setting a row hidden lays out again, so only rows
    // whose state differs are touched and the next layout finds nothing left to change.
    bool changed = false;
    for (const TGroupBand &b : FBands)
        for (int r : b.Rows)
            if (isRowHidden(r) != IsGroupCollapsed(b.Group)) {
                setRowHidden(r, IsGroupCollapsed(b.Group));
                changed = true;
            }
    if (changed)
        return;

    const int width = std::max(1, viewport()->width());
    const int headerHeight = fontMetrics().height() + kHeaderPadding;
    int y = 0;
    for (TGroupBand &b : FBands) {
        b.Header = QRect(0, y, width, headerHeight);
        y += headerHeight;
        if (IsGroupCollapsed(b.Group) || b.Rows.empty())
            continue;
        const QModelIndex first = m->index(b.Rows.front(), modelColumn(), rootIndex());
        const QSize cell = gridSize().isValid() ? gridSize() : sizeHintForIndex(first) + QSize(spacing(), spacing());
        int x = 0;
        for (int r : b.Rows) {
            if (x > 0 && x + cell.width() > width) {
                x = 0;
                y += cell.height();
            }
            setPositionForIndex(QPoint(x, y), m->index(r, modelColumn(), rootIndex()));
            x += cell.width();
        }
        y += cell.height() + kGroupGap;
    }
    updateGeometries();
    viewport()->update();
}

void TFileListIconView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (!FGrouped || FBands.empty())
        return;
    QPainter p(viewport());
    const QPoint offset(horizontalOffset(), verticalOffset());
    for (const TGroupBand &b : FBands) {
        const QRect r = b.Header.translated(-offset);
        if (!r.intersects(event->rect()) || b.Group < 1 || b.Group > DriveGroupsCount)
            continue;
        // Laid out left to right, then placed by the view's direction: right to left the
        // arrow stands at the right edge, the text right-aligned before it, the line to its left.
        const Qt::LayoutDirection direction = layoutDirection();
        const QRect arrowRect(r.left() + 4, r.center().y() - kArrowSide / 2, kArrowSide, kArrowSide);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = QStyle::visualRect(direction, r, arrowRect);
        const bool rtl = direction == Qt::RightToLeft;
        const QStyle::PrimitiveElement folded = rtl ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight;
        style()->drawPrimitive(IsGroupCollapsed(b.Group) ? folded : QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
        const QString text = FHeaders[size_t(b.Group - 1)];
        const int textLeft = arrowRect.right() + 6;
        const QRect textRect(textLeft, r.top(), r.right() - textLeft, r.height());
        p.setPen(GroupHeaderColor());
        p.drawText(QStyle::visualRect(direction, r, textRect), Qt::AlignLeading | Qt::AlignVCenter, text);
        const int lineLeft = textLeft + fontMetrics().horizontalAdvance(text) + 8;
        if (lineLeft < r.right() - 4) {
            const QRect line = QStyle::visualRect(direction, r, QRect(lineLeft, r.center().y(), r.right() - 4 - lineLeft, 1));
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(line.left(), line.top(), line.right(), line.top());
        }
    }
}

void TFileListIconView::mousePressEvent(QMouseEvent *event)
{
    if (FGrouped && event->button() == Qt::LeftButton) {
        const int g = GroupAtHeader(event->position().toPoint());
        if (g >= 0) {
            ToggleGroup(g);
            event->accept();
            return;
        }
    }
    QListView::mousePressEvent(event);
}

void TFileListIconView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second click on a header folds it back instead of opening anything.
    if (FGrouped && GroupAtHeader(event->position().toPoint()) >= 0) {
        mousePressEvent(event);
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

QColor TFileListIconView::GroupHeaderColor() const
{
    // Dark palettes often keep the light palette's dark-blue link colour.
    return ReadableTextColor(palette().color(QPalette::Link), viewport()->palette().color(viewport()->backgroundRole()));
}
