/*
 * Draws the busy picture of a search: a 48-pixel icon, with a 32-pixel magnifier moved around a
 * small circle every 100 ms. The angle lives at file scope, so every instance shares it and it
 * carries over between searches. StartSearch sets the pictures and starts the timer. StopSearch
 * only stops the timer. In a right-to-left interface, one still picture composed from the same two
 * images replaces both labels.
 */
#include "disktools/uSearchImage.h"

#include "_shared_units/units/uArith.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <cmath>

namespace {

// This is shared by all instances and never reset. It is in radians.
double FAngle = 3.85;

QIcon MagnifierIcon()
{
    const QIcon fallback = QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView);
    // The magnifier comes from the theme's "system-search" icon, then "edit-find", then the
    // style's standard contents icon.
    return QIcon::fromTheme(QStringLiteral("system-search"), QIcon::fromTheme(QStringLiteral("edit-find"), fallback));
}

}  // namespace

QPoint SearchMagnifierPosition(double Angle)
{
    // The position is rounded and moved by 8: angle 0 gives (16, 8) and angle π/2 gives (8, 16). x
    // and y stay within 0 to 16, so the 32-pixel magnifier stays inside the 60 by 48 widget.
    return QPoint(int(RoundHalfEven(8 * std::cos(Angle))) + 8, int(RoundHalfEven(8 * std::sin(Angle))) + 8);
}

double TfrmSearchImage::Angle()
{
    return FAngle;
}

TfrmSearchImage::TfrmSearchImage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSearchImage"));
    setFixedSize(60, 48);
    imgBack = new QLabel(this);
    imgBack->setObjectName(QStringLiteral("imgBack"));
    // The icon stands at the right, at x 12. The magnifier starts over its lower left, and the
    // still picture covers the whole widget.
    imgBack->setGeometry(12, 0, 48, 48);
    imgSearch = new QLabel(this);
    imgSearch->setObjectName(QStringLiteral("imgSearch"));
    imgSearch->setGeometry(0, 12, 32, 32);
    imgRightToLeft = new QLabel(this);
    imgRightToLeft->setObjectName(QStringLiteral("imgRightToLeft"));
    imgRightToLeft->setGeometry(0, 0, 60, 48);
    imgRightToLeft->hide();
    for (QLabel *l : {imgBack, imgSearch, imgRightToLeft})
        l->setAttribute(Qt::WA_TranslucentBackground);
    tmrMove = new QTimer(this);
    // With 0.15 rad per 100 ms tick, a full circle takes about 42 ticks, a little over 4 seconds.
    tmrMove->setInterval(100);
    connect(tmrMove, &QTimer::timeout, this, &TfrmSearchImage::tmrMoveTimer);
}

void TfrmSearchImage::tmrMoveTimer()
{
    FAngle += 0.15;
    imgSearch->move(SearchMagnifierPosition(FAngle));
}

void TfrmSearchImage::StartSearch(const QIcon &Icon, std::optional<TColor> BackColor)
{
    if (!Icon.isNull()) {
        const QPixmap magnifier = MagnifierIcon().pixmap(32, 32);
        if (!blnRightToLeft) {
            // This also advances the shared angle by one step before the first tick.
            tmrMoveTimer();  // the magnifier stands in place before it shows
            imgBack->setPixmap(Icon.pixmap(48, 48));
            imgSearch->setPixmap(magnifier);
        } else {
            // Pictures are not mirrored by a right-to-left layout: drawn as they stand.
            QPixmap still(imgRightToLeft->size());
            // In a right-to-left interface, the magnifier is drawn where imgSearch last stood.
            // BackColor fills the picture, or it is left transparent.
            still.fill(BackColor ? ToQColor(*BackColor) : QColor(Qt::transparent));
            QPainter p(&still);
            p.drawPixmap(imgBack->pos(), Icon.pixmap(48, 48));
            p.drawPixmap(imgSearch->pos(), magnifier);
            p.end();
            imgRightToLeft->setPixmap(still);
        }
    }
    // The labels are switched to fit the layout direction even when a null Icon leaves the
    // pictures unchanged.
    imgBack->setVisible(!blnRightToLeft);
    imgSearch->setVisible(!blnRightToLeft);
    imgRightToLeft->setVisible(blnRightToLeft);
    if (!blnRightToLeft)
        tmrMove->start();
}

void TfrmSearchImage::StopSearch()
{
    tmrMove->stop();
}

bool TfrmSearchImage::IsRunning() const
{
    return tmrMove->isActive();
}
