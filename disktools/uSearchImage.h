#pragma once
// TfrmSearchImage: the small picture that shows a search is running: a large file or drive
// icon with a magnifier circling over it. The circle's angle is one value for the whole
// program, so a new search goes on where the last one stopped. In a right-to-left interface
// it shows one still picture and nothing moves.
#include "_shared_units/units/uColors.h"

#include <QIcon>
#include <QPoint>
#include <QWidget>
#include <optional>

class QLabel;
class QTimer;

// Where the magnifier stands at an angle (radians): on a circle of 8 pixels around (8, 8).
QPoint SearchMagnifierPosition(double Angle);

class TfrmSearchImage : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSearchImage(QWidget *parent = nullptr);

    // Shows Icon (drawn at 48 pixels) under the magnifier and starts the circling; a null
    // Icon keeps the pictures shown before. BackColor fills the still right-to-left picture
    // (none: transparent).
    void StartSearch(const QIcon &Icon, std::optional<TColor> BackColor);
    // Stops the circling; the pictures stay.
    void StopSearch();
    bool IsRunning() const;

    // The angle every instance circles at; it starts at 3.85 and is never reset.
    static double Angle();

    QLabel *imgBack = nullptr;         // the icon
    QLabel *imgSearch = nullptr;       // the magnifier
    QLabel *imgRightToLeft = nullptr;  // the still picture
    QTimer *tmrMove = nullptr;

private:
    void tmrMoveTimer();
};
