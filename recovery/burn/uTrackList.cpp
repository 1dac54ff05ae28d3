/*
 * Turns the disc's tracks into rows (TrackRows) and builds a tree in which each row's Data says
 * what the row is. -1000 is the disc, 0 a new session, any other negative value a session numbered
 * by its negation, and a positive value a track counted from 1 into FTracks. FSelected holds the
 * last choosable row accepted. FSelecting marks changes the page makes itself, so CurrentChanged
 * ignores them and checks only the user's moves.
 */
#include "recovery/burn/uTrackList.h"

#include "_shared_units/units/uNumbers.h"
#include "core/uLanguage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>


TfrmTrackList::TfrmTrackList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTrackList"));
    auto *l = new QVBoxLayout(this);
    tvTracks = new QTreeWidget(this);
    tvTracks->setObjectName(QStringLiteral("tvTracks"));
    tvTracks->setHeaderHidden(true);
    tvTracks->setRootIsDecorated(false);
    tvTracks->setItemsExpandable(false);
    tvTracks->setSelectionMode(QAbstractItemView::SingleSelection);
    tvTracks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTracks->installEventFilter(this);
    l->addWidget(tvTracks);
    connect(tvTracks, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { CurrentChanged(item); });
}

void TfrmTrackList::PrepareInfo(const std::vector<TDiscTrack> &Tracks)
{
    // Set before clear, which itself changes the current item and would otherwise reach
    // CurrentChanged with stale rows.
    FSelecting = true;
    tvTracks->clear();
    FItems.clear();
    FTracks = Tracks;
    FRows = TrackRows(FTracks);
    const QIcon disc = style()->standardIcon(QStyle::SP_DriveCDIcon);
    const QIcon track = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon fresh = style()->standardIcon(QStyle::SP_FileDialogNewFolder);
    QTreeWidgetItem *top = nullptr, *session = nullptr;
    for (const TTrackRow &r : FRows) {
        QTreeWidgetItem *item = nullptr;
        if (r.Data == -1000) {
            item = top = new QTreeWidgetItem(tvTracks, {CurrentDevice});
            item->setIcon(0, disc);
        } else if (r.Data == 0) {
            item = new QTreeWidgetItem(top, {TextOr(MasterTrackList[3], "New session")});
            item->setIcon(0, fresh);
        } else if (r.Data < 0) {
            item = session = new QTreeWidgetItem(top, {TextOr(MasterTrackList[4], "Session %d")
                                                           .replace(QLatin1String("%d"), QString::number(-r.Data))});
            item->setIcon(0, disc);
        } else {
            // Tracks hang under the last session row made before them; the size is Blocks times
            // 2048 bytes, so 300 blocks give 614,400 bytes for FormatSize.
            const TDiscTrack &t = FTracks[size_t(r.Data - 1)];
            const QString text = TextOr(MasterTrackList[5], "Track %d").replace(QLatin1String("%d"), QString::number(t.Track))
                                 + TextOr(MasterTrackList[6], ", size %s")
                                       .replace(QLatin1String("%s"), FormatSize(true, t.Blocks * 2048));
            item = new QTreeWidgetItem(session, {text});
            item->setIcon(0, track);
        }
        item->setData(0, Qt::UserRole, r.Data);
        // Heading rows (the disc and the sessions) are drawn in the disabled text colour, though
        // they can still be clicked.
        if (r.Data < 0)
            item->setForeground(0, QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        FItems.push_back(item);
    }
    tvTracks->expandAll();
    FSelecting = false;
    // Reset so that no choice from the old disc survives; if InitialTrackRow gives a negative row,
    // SelectRow does nothing.
    FSelected = -1;
    SelectRow(InitialTrackRow(FRows));
}

void TfrmTrackList::SelectRow(int Row)
{
    if (Row < 0 || size_t(Row) >= FItems.size())
        return;
    FSelected = Row;
    FSelecting = true;
    // Guarded so that this change does not come back through CurrentChanged.
    tvTracks->setCurrentItem(FItems[size_t(Row)]);
    FSelecting = false;
    tvTracks->scrollToItem(FItems[size_t(Row)]);
    // Next goes on for the new-session row and for tracks, and off for headings.
    if (OnSetButtonNextEnabled)
        OnSetButtonNextEnabled(FRows[size_t(Row)].Data >= 0);
}

void TfrmTrackList::CurrentChanged(QTreeWidgetItem *Item)
{
    if (FSelecting)
        return;
    const auto at = std::find(FItems.begin(), FItems.end(), Item);
    const int row = at == FItems.end() ? -1 : int(at - FItems.begin());
    // The disc and session rows are headings: the choice stays where it was.
    if (row < 0 || FRows[size_t(row)].Data < 0) {
        // Queued, so the view finishes moving to the heading before the previous row is set back;
        // with no earlier choice (-1) SelectRow does nothing and the heading stays current.
        QMetaObject::invokeMethod(this, [this] { SelectRow(FSelected); }, Qt::QueuedConnection);
        return;
    }
    SelectRow(row);
}

bool TfrmTrackList::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == tvTracks && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The key is taken only where there is a row to go to.
            const int to = StepTrackRow(FRows, FSelected, key == Qt::Key_Up ? -1 : 1);
            // With no row to go to, the key passes on to the view; if that lands on a heading,
            // CurrentChanged sends the choice back.
            if (to >= 0)
                SelectRow(to);
            return to >= 0;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

TTrackOptions TfrmTrackList::TrackOptions() const
{
    // Anything other than a track (the new-session row or nothing chosen) gives the defaults: a
    // new session with TrackNum -1.
    if (IsTrackSelected())
        return {false, FRows[size_t(FSelected)].Data};
    return {};
}

bool TfrmTrackList::IsTrackSelected() const
{
    // Data > 0 leaves out the new-session row, whose Data is 0.
    return FSelected >= 0 && size_t(FSelected) < FRows.size() && FRows[size_t(FSelected)].Data > 0;
}

const TDiscTrack *TfrmTrackList::SelectedTrack() const
{
    // Data counts from 1, hence the -1 into FTracks.
    return IsTrackSelected() ? &FTracks[size_t(FRows[size_t(FSelected)].Data - 1)] : nullptr;
}
