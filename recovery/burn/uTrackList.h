#pragma once
// TfrmTrackList: the sessions page of the burn output, shown when the disc already holds
// data. The disc's sessions and tracks as a tree under the disc's row; the user picks the
// track whose files the new session carries on, or a new session without them. Only the
// new-session row and track rows can be chosen: a click on the disc or a session row keeps
// the previous choice, and Up and Down skip those rows.
#include "recovery/burn/uBurnDevice.h"
#include "recovery/burn/uBurnRules.h"

#include <QWidget>

#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

struct TTrackOptions {
    bool IsNewSession = true;
    int TrackNum = -1;  // from 1, into the page's track list
};

class TfrmTrackList : public QWidget {
public:
    explicit TfrmTrackList(QWidget *parent = nullptr);

    // Rebuilds the tree from the disc's tracks; the last track is chosen.
    void PrepareInfo(const std::vector<TDiscTrack> &Tracks);
    TTrackOptions TrackOptions() const;
    bool IsTrackSelected() const;
    // The chosen track, or null for a new session.
    const TDiscTrack *SelectedTrack() const;

    QString CurrentDevice;  // caption of the disc's row
    std::function<void(bool)> OnSetButtonNextEnabled;

    QTreeWidget *tvTracks = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void SelectRow(int Row);
    void CurrentChanged(QTreeWidgetItem *Item);
    std::vector<TDiscTrack> FTracks;
    std::vector<TTrackRow> FRows;
    std::vector<QTreeWidgetItem *> FItems;  // by row
    int FSelected = -1;                      // the last accepted row
    bool FSelecting = false;
};
