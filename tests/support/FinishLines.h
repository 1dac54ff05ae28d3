#pragma once
// The finish page's list as a user reads it: the headings of its groups (bold, not selectable),
// or the lines under them (as shown, with marks, without the indent).
#include "recovery/uFinish.h"

#include <QListWidget>
#include <QStringList>

namespace plendor::test {

inline QStringList FinishListLines(const TfrmFinish &Page, bool Headings)
{
    QStringList out;
    for (int i = 0; i < Page.lvFailures->count(); ++i) {
        const QListWidgetItem *item = Page.lvFailures->item(i);
        const bool heading = !(item->flags() & Qt::ItemIsSelectable);
        if (heading == Headings)
            out << (Headings ? item->text() : item->text().trimmed());
    }
    return out;
}

}  // namespace plendor::test
