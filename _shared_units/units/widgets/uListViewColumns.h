#pragma once
// Column widths and the sort arrow of a list's header. A list remembers the widths it last
// saw, so that a column resized by the user is noticed (and stored) one column at a time.
#include <vector>

class QHeaderView;

// Widths := the width of every section, in column order.
void GetListViewColumnWidths(const QHeaderView *Header, std::vector<int> &Widths);

// In the details layout, with at least one column and a width stored for each: the first
// column whose width differs from its stored one has the new width stored, and the result
// is true; otherwise false and nothing changes.
bool UpdateListViewColumnWidths(const QHeaderView *Header, bool DetailsLayout, std::vector<int> &Widths);

// Marks SortColumn as the sorted one, ascending or descending; every other column shows no arrow.
void SetListViewSortArrow(QHeaderView *Header, int SortColumn, bool Ascending);
