/*
 * Keeps a list's stored column widths in step with its QHeaderView and sets the header's sort
 * arrow. GetListViewColumnWidths fills the store, and UpdateListViewColumnWidths then reports one
 * changed column per call, so a caller repeats it until false to catch several.
 */
#include "_shared_units/units/widgets/uListViewColumns.h"

#include <QHeaderView>

void GetListViewColumnWidths(const QHeaderView *Header, std::vector<int> &Widths)
{
    Widths.clear();
    if (!Header)
        return;
    for (int c = 0; c < Header->count(); ++c)
        Widths.push_back(Header->sectionSize(c));
}

bool UpdateListViewColumnWidths(const QHeaderView *Header, bool DetailsLayout, std::vector<int> &Widths)
{
    if (!Header || !DetailsLayout || Header->count() < 1 || int(Widths.size()) < Header->count())
        return false;
    // With {100, 80} stored and the header at {120, 90}, the first call stores 120 and returns
    // true, the second stores 90, the third returns false.
    for (int c = 0; c < Header->count(); ++c)
        if (Header->sectionSize(c) != Widths[size_t(c)]) {
            Widths[size_t(c)] = Header->sectionSize(c);
            return true;
        }
    return false;
}

void SetListViewSortArrow(QHeaderView *Header, int SortColumn, bool Ascending)
{
    if (!Header)
        return;
    Header->setSortIndicatorShown(true);
    Header->setSortIndicator(SortColumn, Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}
